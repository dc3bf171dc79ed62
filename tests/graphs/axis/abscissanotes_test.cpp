#include "graphs/axis/abscissanotes.h"

#include "graphs/axis/ticks.h"
#include "tests/graphs/axis/fakemeasurer.h"
#include "text/numberformat.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace
{

struct KindCase {
    int kind;
    const wchar_t* name;
    const wchar_t* unit;
};

TEST(AbscissaNotes, ConstantStepAxesByKind)
{
    const KindCase cases[] = {
        {kAbscissaTime, L"t", L"s"},
        {kAbscissaFrequency, L"f", L"Hz"},
        {kAbscissaQuefrency, L"q", L"s"},
        {kAbscissaNone, L"", L""},
        {17, L"", L""},
    };
    for (const KindCase& c : cases) {
        AbscissaSource source;
        source.kind = c.kind;
        source.pointCount = 4;
        source.firstX = 0;
        source.deltaX = 0.25;
        const std::unique_ptr<AxeNotes> notes = CreateAxeNotes(source);
        ASSERT_NE(dynamic_cast<AxeNotesCommon*>(notes.get()), nullptr) << c.kind;
        EXPECT_EQ(notes->name, CString(c.name)) << c.kind;
        EXPECT_EQ(notes->unit, CString(c.unit)) << c.kind;
        EXPECT_EQ(notes->count, 4u);
        const double values[] = {0, 0.25, 0.5, 0.75};
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_TRUE(notes->IsValidIndex(i));
            EXPECT_DOUBLE_EQ(notes->ValueAt(i), values[i]);
            EXPECT_EQ(notes->TextAt(i), FormatNumber(values[i], 6, true, true, true, false));
        }
        EXPECT_FALSE(notes->IsValidIndex(4));
    }
}

TEST(AbscissaNotes, SixSignificantDigits)
{
    const AxeNotesCommon notes(3, L"f", L"Hz", 10, 1.0 / 3);
    EXPECT_EQ(notes.TextAt(1), CString(L"10.3333"));
    EXPECT_EQ(notes.TextAt(0), CString(L"10"));
}

TEST(AbscissaNotes, OrderNumbersWithAndWithoutTheHalfOrder)
{
    AbscissaSource source;
    source.kind = kAbscissaOrders;
    source.orders.count = 10;
    source.orders.halfOrder = 0;
    std::unique_ptr<AxeNotes> notes = CreateAxeNotes(source);
    EXPECT_EQ(notes->count, 11u);
    EXPECT_EQ(notes->name, CString(L"n"));
    EXPECT_EQ(notes->unit, CString(L""));
    EXPECT_FALSE(notes->IsValidIndex(0));
    EXPECT_TRUE(notes->IsValidIndex(1));
    EXPECT_TRUE(notes->IsValidIndex(10));
    EXPECT_FALSE(notes->IsValidIndex(11));
    EXPECT_EQ(notes->TextAt(1), CString(L"1"));
    EXPECT_EQ(notes->TextAt(10), CString(L"10"));
    EXPECT_DOUBLE_EQ(notes->ValueAt(10), 10);

    source.orders.halfOrder = 1;
    notes = CreateAxeNotes(source);
    EXPECT_TRUE(notes->IsValidIndex(0));
    EXPECT_EQ(notes->TextAt(0), CString(L"1/2"));
    EXPECT_DOUBLE_EQ(notes->ValueAt(0), 0);

    // Without an orders parameter the default record: orders 1 to 10.
    AbscissaSource defaults;
    defaults.kind = kAbscissaOrders;
    EXPECT_EQ(CreateAxeNotes(defaults)->count, 11u);
}

TEST(AbscissaNotes, OctaveBandsShowTheirNominalFrequencies)
{
    AbscissaSource source;
    source.kind = kAbscissaOctave;
    source.bandCount = 3;
    source.bandsPerOctave = 3;
    source.bandCentres = {25.1189, 31.6228, 39.8107};
    std::unique_ptr<AxeNotes> notes = CreateAxeNotes(source);
    EXPECT_EQ(notes->count, 3u);
    EXPECT_EQ(notes->name, CString(L"f"));
    EXPECT_EQ(notes->unit, CString(L"Hz"));
    EXPECT_DOUBLE_EQ(notes->ValueAt(1), 31.6228);
    EXPECT_EQ(notes->TextAt(0), CString(L"25"));
    EXPECT_EQ(notes->TextAt(1), CString(L"31.5"));
    EXPECT_EQ(notes->TextAt(2), CString(L"40"));

    // A table shorter than the band count serves only its own bands.
    source.bandCount = 5;
    notes = CreateAxeNotes(source);
    EXPECT_EQ(notes->count, 3u);
    EXPECT_FALSE(notes->IsValidIndex(3));
}

} // namespace
