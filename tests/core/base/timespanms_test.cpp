// Durations in milliseconds: read from colon-separated texts, formatted
// with and without their zero hours or seconds.

#include "core/base/timespanms.h"

#include <gtest/gtest.h>

namespace
{

TEST(TimeSpanMs, ReadsHoursMinutesAndSecondsSeparatedByColons)
{
    // The first field is hours, so "0.5" is half an hour, 1800000 ms. A fourth field is dropped,
    // unreadable hours count as zero in "x:2", and "-1" gives 0. Fractions of a millisecond round
    // to the nearest one, and 100000 hours, too many for 32 bits, stop at 4294967295.
    const struct {
        const wchar_t* text;
        uint32_t ms;
    } cases[] = {
        {L"1:30", 5400000},   {L"0:0:2.5", 2500},       {L"0.5", 1800000}, {L"", 0},
        {L"0:1:2:99", 62000}, {L"x:2", 120000},         {L"-1", 0},        {L"0:0:0.0004", 0},
        {L"0:0:0.0006", 1},   {L"100000", 4294967295u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeSpanMs::FromText(c.text).ms, c.ms) << std::wstring(c.text).size();
    EXPECT_EQ(TimeSpanMs::FromParts(1, 2, 3, 4).ms, 3723004u);
    EXPECT_EQ(TimeSpanMs::FromParts(1, 2, 3, 4).Seconds(), 3723u);
}

TEST(TimeSpanMs, FormatsWithTheFieldsItMayOmit)
{
    // omitSeconds drops the seconds only when they are zero: 3601000 ms keeps its ":01" with the
    // flag set.
    const struct {
        uint32_t ms;
        bool omitHours, omitSeconds;
        const wchar_t* text;
    } cases[] = {
        {3600000, false, true, L"01:00"},    {3601000, false, true, L"01:00:01"},
        {61000, true, false, L"01:01"},      {61000, false, false, L"00:01:01"},
        {3600000, true, false, L"01:00:00"}, {0, true, true, L"00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeSpanMs{c.ms}.Format(c.omitHours, c.omitSeconds), c.text) << c.ms;
}

TEST(DurationText, DropsZeroHoursOnly)
{
    EXPECT_EQ(DurationText(59999), L"00:59");
    EXPECT_EQ(DurationText(3600000), L"01:00:00");
    // A started second is cut, not rounded up, so 3599999 ms stays below the hour and gains no
    // hours field.
    EXPECT_EQ(DurationText(3599999), L"59:59");
}

} // namespace
