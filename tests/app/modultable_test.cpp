// The module table: every key reaches its own type, the keys without a
// page and unknown keys reach the launcher, and the start-module setting's
// key and argument.

#include "app/modultable.h"

#include <gtest/gtest.h>

namespace
{

// Each row is checked in both directions that callers use: key to type, then type to whether a
// page exists. A new module needs a row here with its number written out, so that a renumbered
// constant is noticed.
TEST(ModulTable, EveryKeyReachesItsType)
{
    const struct {
        const wchar_t* key;
        int32_t type;
        // False for types 15 to 17: their keys still resolve to their own type, but ModulHasPage
        // denies them a page.
        bool page;
    } cases[] = {
        {L"analyzer", 1, true},
        {L"route", 2, true},
        {L"runup", 3, true},
        {L"octave", 9, true},
        {L"calib", 10, true},
        {L"owx", 12, true},
        {L"tests", 13, true},
        {L"ultrasound", 14, true},
        {L"thermo", 15, false},
        {L"camera", 16, false},
        {L"galery", 17, false},
        {L"mcsa", 18, true},
        {L"advanced balancer", 19, true},
        {L"wav animation", 20, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModulKeyToType(c.key), c.type);
        EXPECT_EQ(ModulHasPage(c.type), c.page) << c.type;
    }
    // Exact comparison: callers lower the case first.
    EXPECT_EQ(ModulKeyToType(L"Analyzer"), MODUL_MAIN);
    EXPECT_EQ(ModulKeyToType(L"nonsense"), MODUL_MAIN);
    EXPECT_FALSE(ModulHasPage(MODUL_MAIN));
    // 20 is the highest type in the table above, so 21 and -1 lie just outside it. The answer is a
    // null pointer, which a caller has to check before it reads a field.
    EXPECT_EQ(ModulInfoOf(21), nullptr);
    EXPECT_EQ(ModulInfoOf(-1), nullptr);
    EXPECT_TRUE(ModulInfoOf(MODUL_ROUTE)->takesArgument);
    EXPECT_FALSE(ModulInfoOf(MODUL_OCTAVE)->takesArgument);
    EXPECT_STREQ(ModulInfoOf(MODUL_ADVBALANCER)->logText, L"opening advbalancer");
}

TEST(ModulTable, TheStartSettingGivesKeyAndArgument)
{
    const struct {
        const wchar_t* setting;
        int32_t type;
        const wchar_t* argument;
    } cases[] = {
        {L"  ROUTE / Plant 7 ", MODUL_ROUTE, L"Plant 7"},
        {L"analyzer", MODUL_ANALYZER, L""},
        {L"Advanced Balancer/rotor", MODUL_ADVBALANCER, L"rotor"},
        {L"", MODUL_MAIN, L""},
        {L"/x", MODUL_MAIN, L"x"},
    };
    for (const auto& c : cases) {
        // For "  ROUTE / Plant 7 " the part before the slash is trimmed and matched without regard
        // to case, while the argument is trimmed but keeps its capitals. "/x" has an empty key, so
        // the type falls back to MODUL_MAIN and the argument "x" survives.
        const StartModule start = ParseStartModule(c.setting);
        EXPECT_EQ(start.type, c.type);
        EXPECT_EQ(start.argument, c.argument);
    }
}

} // namespace
