// Version numbers read from an update file's name.

#include <gtest/gtest.h>

#include "files/updateversion.h"

TEST(UpdateVersion, DigitsAfterTheFirstUnderscoreInPairs)
{
    struct Case {
        const wchar_t* name;
        std::vector<int> version;
    } cases[] = {
        {L"abc_028410.up2", {2, 84, 10}},
        {L"ab1_0284105.up2", {2, 84, 10, 5}}, // digits before the underscore are ignored
        {L"x_v12.3", {12}},                   // the run stops at the point
        {L"a_b_0102", {1, 2}},                // non-digits after the underscore are skipped
        {L"abc028410.up2", {}},
        {L"abc_.up", {}},
        {L"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseUpdateVersion(c.name), c.version) << c.name;
}

TEST(UpdateVersion, SplitDigitGroupsAppendsAndKeepsAShortLastGroup)
{
    std::vector<int> out{9};
    SplitDigitGroups(L"007", 2, out);
    EXPECT_EQ(out, (std::vector<int>{9, 0, 7}));
    SplitDigitGroups(L"", 2, out);
    EXPECT_EQ(out.size(), 3u);
}
