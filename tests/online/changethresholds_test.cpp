/*
 * Checks how a change threshold is taken from the regulator's texts. LookupUnitThreshold searches
 * a list of "unit,number" pieces, split at semicolons, for the asked unit and otherwise converts
 * the entry of a standard unit; LeadingRelThreshold reads just the number a text starts with. Both
 * give 0 when they find nothing usable.
 */
#include "online/changethresholds.h"

#include "online/onlinecfg.h"

#include <gtest/gtest.h>

namespace
{

using namespace k7700;

TEST(LookupUnitThreshold, OwnEntryOrTheFirstStandardUnitThatConverts)
{
    const std::wstring shortList = L"\u00b5m,10;mm/s,0.3";
    // The expected values further down rest on this default text, so a changed default changes
    // them too; 0.3 / 25.4 is 0.3 mm/s expressed in ips.
    const std::wstring defaultAbs = OnlineRegulatorSettings().abs;
    struct Case {
        Unit unit;
        const std::wstring* list;
        double expected;
    };
    const Case cases[] = {
        {units::um, &shortList, 10.0},
        {units::mm, &shortList, 0.01}, // 10 µm in mm
        {units::Hz, &shortList, 0.0},  // nothing converts into Hz
        {units::ips, &defaultAbs, 0.3 / 25.4},
        {units::RPM, &defaultAbs, 30.0},           // 0.5 Hz
        {units::m_s2, &defaultAbs, 0.5 * 9.80665}, // g is the first unit converting into m/s²
        {units::mV, &defaultAbs, 5.0},
        {units::V, &defaultAbs, 0.005},
        {units::degC, &defaultAbs, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(LookupUnitThreshold(&c.unit, *c.list), c.expected, 1e-9 * (1 + c.expected))
            << c.unit.id << "/" << c.unit.prefix;
    }
}

TEST(LookupUnitThreshold, IncompleteEntriesAndEmptyPiecesAreSkipped)
{
    // Here "µm," lacks its number and ",5" its unit. Blanks and tabs around a unit or number are
    // dropped, and "g,2,9" counts as 2 because the third field is ignored.
    const std::wstring list = L";;\u00b5m,;,5;mm/s \t, 0.3 \t;g,1;g,2,9;";
    EXPECT_DOUBLE_EQ(LookupUnitThreshold(&units::mm_s, list), 0.3);
    EXPECT_DOUBLE_EQ(LookupUnitThreshold(&units::gAcc, list), 2.0); // the later entry wins
    EXPECT_DOUBLE_EQ(LookupUnitThreshold(&units::um, list), 0.0);
    EXPECT_DOUBLE_EQ(LookupUnitThreshold(&units::um, L""), 0.0);
    // A missing unit is the default unit, whose text is "-".
    EXPECT_DOUBLE_EQ(LookupUnitThreshold(nullptr, L"-,4"), 4.0);
}

TEST(LeadingRelThreshold, TakesTheNumberAtTheStart)
{
    EXPECT_DOUBLE_EQ(LeadingRelThreshold(L"0.05,0.1,0.2,0.5"), 0.05);
    EXPECT_DOUBLE_EQ(LeadingRelThreshold(L"  0.2;x"), 0.2);
    EXPECT_DOUBLE_EQ(LeadingRelThreshold(L"x0.2"), 0.0);
    EXPECT_DOUBLE_EQ(LeadingRelThreshold(L""), 0.0);
}

} // namespace
