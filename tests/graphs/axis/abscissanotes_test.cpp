/*
 * Checks the axis labelling that CreateAxeNotes produces: for each point of an abscissa, whether
 * its index is valid, its value and its text, plus the axis name, unit and point count. The first
 * group of tests fills an AbscissaSource by hand or constructs the notes directly, so the rules
 * for steps, orders and octave bands are tested without a buffer. The second group builds real
 * data buffers from a cell type record and follows the longer path, where the kind, count and step
 * are taken from the buffer. Expected texts are literal strings except where the shared number
 * formatter is the reference.
 */
#include "graphs/axis/abscissanotes.h"

#include "graphs/axis/ticks.h"
#include "tests/graphs/axis/fakemeasurer.h"
#include "tests/model/buffer/databuffer_support.h"
#include "text/numberformat.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace
{

// One abscissa kind with the axis name and unit it must produce; the numeric part of the source is
// the same for all rows.
struct KindCase {
    int kind;
    const wchar_t* name;
    const wchar_t* unit;
};

TEST(AbscissaNotes, ConstantStepAxesByKind)
{
    // The bare 17 must still yield working notes with an empty name and unit, just as
    // kAbscissaNone does. The kind changes only the labels here, not the positions.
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
        // The cast checks the concrete class and, as a null pointer also casts to null, stops the
        // test before notes is dereferenced below.
        ASSERT_NE(dynamic_cast<AxeNotesCommon*>(notes.get()), nullptr) << c.kind;
        EXPECT_EQ(notes->name, CString(c.name)) << c.kind;
        EXPECT_EQ(notes->unit, CString(c.unit)) << c.kind;
        EXPECT_EQ(notes->count, 4u);
        // Point i lies at firstX + i * deltaX, so index 3 gives 0 + 3 * 0.25 = 0.75.
        const double values[] = {0, 0.25, 0.5, 0.75};
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_TRUE(notes->IsValidIndex(i));
            EXPECT_DOUBLE_EQ(notes->ValueAt(i), values[i]);
            EXPECT_EQ(notes->TextAt(i), FormatNumber(values[i], 6, true, true, true, false));
        }
        // The count is an exclusive bound: with 4 points the last valid index is 3.
        EXPECT_FALSE(notes->IsValidIndex(4));
    }
}

TEST(AbscissaNotes, SixSignificantDigits)
{
    // Index 1 lies at 10 + 1/3 and is cut to six significant digits, "10.3333"; the whole number
    // 10 shows neither a decimal point nor trailing zeros.
    const AxeNotesCommon notes(3, L"f", L"Hz", 10, 1.0 / 3);
    EXPECT_EQ(notes.TextAt(1), CString(L"10.3333"));
    EXPECT_EQ(notes.TextAt(0), CString(L"10"));
}

TEST(AbscissaNotes, OrderNumbersWithAndWithoutTheHalfOrder)
{
    // For orders the index is the order number itself, so 10 orders need 11 slots. Slot 0 is kept
    // for the half order and counts even when that order is switched off.
    AbscissaSource source;
    source.kind = kAbscissaOrders;
    source.orders.count = 10;
    source.orders.halfOrder = 0;
    std::unique_ptr<AxeNotes> notes = CreateAxeNotes(source);
    EXPECT_EQ(notes->count, 11u);
    EXPECT_EQ(notes->name, CString(L"n"));
    EXPECT_EQ(notes->unit, CString(L""));
    // Slot 0 is within the count of 11 yet invalid, so a loop over the points must ask
    // IsValidIndex and not rely on the count alone.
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
    // The half order is drawn at position 0, not 0.5; only its text says "1/2".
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
    // These are exact band centres. ValueAt returns them unchanged, while TextAt gives the
    // customary rounded name: 31.6228 is shown as "31.5".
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

// ------------------------------------------------- notes of real buffers

using buftest::make_buffer;
using buftest::type_record;

// A data type with its inner type and the abscissa kind expected from the pair. The inner type
// matters in the DT_MIN_MAX row, where the kind is that of the inner spectrum.
struct BufferKindCase {
    int type;
    int inner;
    int kind;
};

TEST(AbscissaNotesOfBuffers, KindFollowsTheDataType)
{
    const BufferKindCase cases[] = {
        {k7700::DT_TIME, 1, kAbscissaTime},
        {k7700::DT_ORBIT, 1, kAbscissaTime},
        {k7700::DT_SPEC, 1, kAbscissaFrequency},
        {k7700::DT_FRESP, 1, kAbscissaFrequency},
        {k7700::DT_ORDERS, 1, kAbscissaOrders},
        {k7700::DT_FILTERED_ORBIT, 1, kAbscissaOrders},
        {k7700::DT_OCTAVE_SPECTRUM, 1, kAbscissaOctave},
        {k7700::DT_CEPSTRUM, 1, kAbscissaQuefrency},
        {k7700::DT_WIDEBAND, 1, kAbscissaNone},
        {k7700::DT_MIN_MAX, k7700::DT_SPEC, kAbscissaFrequency}, // by the inner type
        {k7700::DT_DENSITY, k7700::DT_SPEC, kAbscissaNone},      // a histogram, not a spectrum
    };
    for (const BufferKindCase& c : cases) {
        const std::unique_ptr<k7700::DataBuffer> buffer = make_buffer(type_record(c.type, c.inner));
        ASSERT_NE(buffer, nullptr) << c.type;
        EXPECT_EQ(GetAbscissaKind(*buffer), c.kind) << c.type << " " << c.inner;
    }
}

struct OctaveBufferCase {
    k7700::OctResolutions resolution;
    k7700::OctRanges range;
    unsigned bands;
    double highest;          // centre of the last band, Hz
    const wchar_t* lowText;  // text of the first band
    const wchar_t* highText; // text of the last band
};

// Bands are counted over the whole range: 1 to 500 Hz in whole octaves is 1, 2, 4, 8, 16, 31.5,
// 63, 125, 250, 500, so 10 bands. In thirds, each of the 11 octaves from 16 to 16000 Hz has three
// bands, 33 in all, and the outer ones reach 12.5 and 20000 Hz.
TEST(AbscissaNotesOfBuffers, OctaveBandsOfTheBuffersRangeAndResolution)
{
    const OctaveBufferCase cases[] = {
        {k7700::OCT_RES_1_3, k7700::OCT_RANGE_16_16000, 33, 20158.7, L"12.5", L"20000"},
        {k7700::OCT_RES_1_1, k7700::OCT_RANGE_16_16000, 11, 16000.0, L"16", L"16000"},
        {k7700::OCT_RES_1_1, k7700::OCT_RANGE_1_1000, 11, 1000.0, L"1", L"1000"},
        {k7700::OCT_RES_1_1, k7700::OCT_RANGE_1_500, 10, 500.0, L"1", L"500"},
    };
    for (const OctaveBufferCase& c : cases) {
        k7700::DataCellTypeParam type = type_record(k7700::DT_OCTAVE_SPECTRUM);
        type.params.octave.octResolution = c.resolution;
        type.params.octave.octRange = c.range;
        const std::unique_ptr<k7700::DataBuffer> buffer = make_buffer(type);
        ASSERT_NE(dynamic_cast<k7700::DataBufferOctave*>(buffer.get()), nullptr);

        const std::unique_ptr<AxeNotes> notes = CreateAxeNotes(*buffer);
        ASSERT_NE(dynamic_cast<AxeNotesOctave*>(notes.get()), nullptr) << c.range;
        EXPECT_EQ(notes->count, c.bands) << c.range;
        EXPECT_EQ(notes->name, CString(L"f"));
        EXPECT_EQ(notes->unit, CString(L"Hz"));
        EXPECT_TRUE(notes->IsValidIndex(c.bands - 1));
        EXPECT_FALSE(notes->IsValidIndex(c.bands));
        // The tolerance covers the one decimal given in the table. The top third-octave centre is
        // 16000 * 2^(1/3), about 20158.7 Hz, though its text is the nominal "20000".
        EXPECT_NEAR(notes->ValueAt(c.bands - 1), c.highest, 0.05) << c.range;
        EXPECT_EQ(notes->TextAt(0), CString(c.lowText)) << c.range;
        EXPECT_EQ(notes->TextAt(c.bands - 1), CString(c.highText)) << c.range;
    }
}

TEST(AbscissaNotesOfBuffers, OctaveBandsAreBoundedByTheDescriptor)
{
    k7700::DataCellTypeParam type = type_record(k7700::DT_OCTAVE_SPECTRUM);
    type.params.octave.octResolution = k7700::OCT_RES_1_3;
    const std::unique_ptr<k7700::DataBuffer> buffer = make_buffer(type);
    // A record header with a damaged band count.
    buffer->currentHeader->valueCount = 0xFFFFFFF0u;
    const std::unique_ptr<AxeNotes> notes = CreateAxeNotes(*buffer);
    // The 33 bands follow from the cell type's resolution and range. A count believed from the
    // record header would be 4294967280.
    EXPECT_EQ(notes->count, 33u);
    EXPECT_FALSE(notes->IsValidIndex(33));
}

TEST(AbscissaNotesOfBuffers, OtherKindsTakeTheRecordAndDescriptor)
{
    // A time signal of 4 samples: one point per sample, the sampling period
    // apart.
    const std::unique_ptr<k7700::DataBuffer> time = make_buffer(buftest::time_type(4));
    std::unique_ptr<AxeNotes> notes = CreateAxeNotes(*time);
    ASSERT_NE(dynamic_cast<AxeNotesCommon*>(notes.get()), nullptr);
    EXPECT_EQ(notes->name, CString(L"t"));
    EXPECT_EQ(notes->unit, CString(L"s"));
    EXPECT_EQ(notes->count, 4u);
    EXPECT_DOUBLE_EQ(notes->ValueAt(0), 0);
    EXPECT_DOUBLE_EQ(notes->ValueAt(3), 3 * time->currentType->GetDeltaX());
    // Needed besides the check above, which would also hold if the step and every value were zero.
    EXPECT_GT(notes->ValueAt(1), 0);

    // Orders up to the highest order of the descriptor, with the half order.
    k7700::DataCellTypeParam orders = type_record(k7700::DT_ORDERS);
    orders.params.orda.orders.count = 6;
    orders.params.orda.orders.halfOrder = 1;
    // The buffer is a temporary destroyed at the end of this statement, while the notes are used
    // afterwards, so notes must hold their own data and not refer back to the buffer.
    notes = CreateAxeNotes(*make_buffer(orders));
    ASSERT_NE(dynamic_cast<AxeNotesOrda*>(notes.get()), nullptr);
    // Six orders plus slot 0 for the half order.
    EXPECT_EQ(notes->count, 7u);
    EXPECT_TRUE(notes->IsValidIndex(0));
    EXPECT_EQ(notes->TextAt(0), CString(L"1/2"));
    EXPECT_EQ(notes->TextAt(6), CString(L"6"));

    // One value per record: no abscissa and no points.
    notes = CreateAxeNotes(*make_buffer(type_record(k7700::DT_WIDEBAND)));
    ASSERT_NE(dynamic_cast<AxeNotesCommon*>(notes.get()), nullptr);
    EXPECT_EQ(notes->name, CString(L""));
    EXPECT_EQ(notes->count, 0u);
}

} // namespace
