/*
 * Checks a set of small helpers for graphs: angle wrapping, correction of dates and hours,
 * centring and line fitting, disc space, text splitting and a duration label. Most tests run a
 * table of inputs and expected results through one function, with the input streamed into the
 * failure message to identify the row. Several helpers change their arguments in place or write to
 * output parameters, so the tests pass fresh copies or deliberately wrong starting values. The
 * label tests share a fixture, where the order of SetDuration, SetValue and ResetText determines
 * the text.
 */
#include "graphs/axis/graphutils.h"

#include "tests/graphs/axis/fakemeasurer.h"
#include "tests/support/fixtures.h"
#include "text/formatsettings.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace
{

struct AngleCase {
    double in;
    double out;
};

TEST(GraphUtilsAngles, NormalizeAngle180)
{
    // Results lie above -180 and up to 180 inclusive, so -180 becomes 180 and 190 becomes 190 -
    // 360 = -170. DBL_MAX passes through unchanged.
    const AngleCase cases[] = {
        {180, 180},       {-180, 180}, {540, 180}, {190, -170}, {-190, 170},        {0, 0},
        {-179.5, -179.5}, {360, 0},    {-360, 0},  {725, 5},    {DBL_MAX, DBL_MAX},
    };
    for (const AngleCase& c : cases)
        EXPECT_DOUBLE_EQ(NormalizeAngle180(c.in), c.out) << c.in;
}

// Does no range check, so the cases can build impossible dates such as 31 February or month 13.
sys::SYSTEMTIME Time(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
    sys::SYSTEMTIME st;
    st.wYear = static_cast<uint16_t>(year);
    st.wMonth = static_cast<uint16_t>(month);
    st.wDay = static_cast<uint16_t>(day);
    st.wHour = static_cast<uint16_t>(hour);
    st.wMinute = static_cast<uint16_t>(minute);
    st.wSecond = static_cast<uint16_t>(second);
    return st;
}

// The numbers after hours24 are the expected fields after correction. The year is not compared.
struct DateCase {
    const char* name;
    sys::SYSTEMTIME in;
    bool hours24;
    int month, day, hour, minute, second;
};

TEST(GraphUtilsDates, ValidateDateTime)
{
    const sys::SYSTEMTIME fallback = Time(2024, 6, 1, 0);
    // The day limit follows the leap year rule: 2024 and 2000 allow 29 February, 2100 only 28. An
    // invalid month is taken from the fallback before the day is limited, so month 13 with day 31
    // becomes 30 June.
    const DateCase cases[] = {
        {"31 February 2024", Time(2024, 2, 31, 10), true, 2, 29, 10, 0, 0},
        {"31 February 2100", Time(2100, 2, 31, 10), true, 2, 28, 10, 0, 0},
        {"31 February 2000", Time(2000, 2, 31, 10), true, 2, 29, 10, 0, 0},
        {"31 April", Time(2023, 4, 31, 10), true, 4, 30, 10, 0, 0},
        {"month 13", Time(2023, 13, 31, 10), true, 6, 30, 10, 0, 0},
        {"month 0", Time(2023, 0, 15, 10), true, 6, 15, 10, 0, 0},
        {"day 0", Time(2023, 1, 0, 10), true, 1, 1, 10, 0, 0},
        {"hour 24", Time(2023, 1, 5, 24, 60, 75), true, 1, 5, 23, 59, 59},
        {"12-hour, hour 0", Time(2023, 1, 5, 0), false, 1, 5, 1, 0, 0},
        {"12-hour, hour 13", Time(2023, 1, 5, 13), false, 1, 5, 12, 0, 0},
    };
    for (const DateCase& c : cases) {
        sys::SYSTEMTIME st = c.in;
        EXPECT_EQ(ValidateDateTime(st, fallback, c.hours24), c.hour) << c.name;
        EXPECT_EQ(st.wMonth, c.month) << c.name;
        EXPECT_EQ(st.wDay, c.day) << c.name;
        EXPECT_EQ(st.wHour, c.hour) << c.name;
        EXPECT_EQ(st.wMinute, c.minute) << c.name;
        EXPECT_EQ(st.wSecond, c.second) << c.name;
    }
    // A fallback without a valid month: the day is held to 30.
    sys::SYSTEMTIME st = Time(2023, 14, 31, 1);
    // Neither month 14 nor the fallback's month 0 can give a month length.
    ValidateDateTime(st, Time(2023, 0, 1, 0), true);
    EXPECT_EQ(st.wDay, 30);
}

struct HourCase {
    int hour24;
    int hour12;
    bool pm;
};

TEST(GraphUtilsDates, TwelveAndTwentyFourHourClocks)
{
    const HourCase cases[] = {
        {0, 12, false}, {1, 1, false}, {11, 11, false}, {12, 12, true}, {13, 1, true}, {23, 11, true},
    };
    for (const HourCase& c : cases) {
        sys::SYSTEMTIME st = Time(2023, 1, 1, c.hour24);
        // Starts as the opposite of the expected flag, so the check fails if Hour24To12 leaves it
        // unwritten.
        bool pm = !c.pm;
        Hour24To12(st, pm);
        EXPECT_EQ(st.wHour, c.hour12) << c.hour24;
        EXPECT_EQ(pm, c.pm) << c.hour24;
        // Feeds the converted hour and flag straight back, so each row must also survive the round
        // trip.
        EXPECT_EQ(Hour12To24(st, pm), c.hour24) << c.hour24;
        EXPECT_EQ(st.wHour, c.hour24) << c.hour24;
    }
    sys::SYSTEMTIME st = Time(2023, 1, 1, 30);
    bool pm = false;
    Hour24To12(st, pm); // above 23: 23
    EXPECT_EQ(st.wHour, 11);
    EXPECT_TRUE(pm);
    st.wHour = 15; // above 12 on the 12-hour clock: 12
    // The hour is held to 12, and 12 without pm is midnight, hence 0.
    EXPECT_EQ(Hour12To24(st, false), 0);
    st.wHour = 0; // 0 on the 12-hour clock: 1
    EXPECT_EQ(Hour12To24(st, true), 13);
}

// The centre functions accept this local type, so they depend on the member names and not on a
// particular rectangle class.
struct RectLike {
    int left, top, right, bottom;
};

TEST(GraphUtilsGeometry, CentringAndLines)
{
    EXPECT_EQ(CenteredStart(0, 100, 20), 40);
    EXPECT_EQ(CenteredStart(10, 21, 5), 13); // 5 + 10 - 2
    // An item wider than the space starts before it: 5 - 15 = -10.
    EXPECT_EQ(CenteredStart(0, 10, 30), -10);
    const RectLike r{10, 20, 31, 41};
    // The middle of 10 and 31 is 20.5, and the half is dropped.
    EXPECT_EQ(RectCenterX(r), 20);
    EXPECT_EQ(RectCenterY(r), 30);

    double slope = 0, offset = 0;
    // Both x values come first, then both y values: slope (20 - 10) / (3 - 1) = 5, offset 10 - 5 *
    // 1 = 5.
    LinearCoefficients(1, 3, 10, 20, slope, offset);
    EXPECT_DOUBLE_EQ(slope, 5);
    EXPECT_DOUBLE_EQ(offset, 5);
    LinearCoefficients(2, 2, 7, 9, slope, offset); // one x: the level through the first
    EXPECT_DOUBLE_EQ(slope, 0);
    EXPECT_DOUBLE_EQ(offset, 7);
}

TEST(GraphUtilsDisc, SpaceOfTheVolumeOfAFolder)
{
    kr7test::TempDir dir;
    double total = 0, free = 0, used = 0, freePercent = 0, usedPercent = 0;
    ASSERT_TRUE(DiskSpaceGiB(dir.path().wstring(), total, free, used, freePercent, usedPercent));
    EXPECT_GT(total, 0);
    // The disc's real figures are unknown here, so only the relations between the outputs are
    // checked.
    EXPECT_DOUBLE_EQ(used, total - free);
    EXPECT_DOUBLE_EQ(usedPercent, 100 - freePercent);
    const int percent = UsedSpacePercent(dir.path().wstring());
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);

    const std::wstring missing = (dir.path() / "no" / "such" / "folder").wstring();
    // The variables still hold the figures of the successful call, so the zeros below show that a
    // failing call clears its outputs.
    EXPECT_FALSE(DiskSpaceGiB(missing, total, free, used, freePercent, usedPercent));
    EXPECT_EQ(total, 0);
    EXPECT_EQ(usedPercent, 0);
    EXPECT_EQ(UsedSpacePercent(missing), 0);
}

struct SplitCase {
    const wchar_t* text;
    const wchar_t* separator;
    bool keepEmpty;
    std::vector<CString> pieces;
};

TEST(GraphUtilsText, SplitText)
{
    // An empty text gives no piece even when empty pieces are kept, while a trailing separator
    // then gives one. An empty separator leaves the text whole.
    const SplitCase cases[] = {
        {L"a;;b", L";", false, {L"a", L"b"}},
        {L"a;;b", L";", true, {L"a", L"", L"b"}},
        {L"", L";", true, {}},
        {L"one", L";", false, {L"one"}},
        {L"a; b;  c", L";", false, {L"a", L" b", L"c"}}, // only the rest loses its blanks
        {L"a;", L";", false, {L"a"}},
        {L"a;", L";", true, {L"a", L""}},
        {L"x--y--z", L"--", false, {L"x", L"y", L"z"}},
        {L"no separator", L"", false, {L"no separator"}},
    };
    for (const SplitCase& c : cases) {
        // The entry already present must survive, because SplitText appends to the list.
        std::vector<CString> list{L"kept"};
        SplitText(c.text, c.separator, list, c.keepEmpty);
        // Stops the test on a wrong size, since the loop below indexes the list by the expected
        // pieces.
        ASSERT_EQ(list.size(), c.pieces.size() + 1) << sys::wide_to_utf8(c.text);
        EXPECT_EQ(list[0], CString(L"kept"));
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(list[i + 1], c.pieces[i]) << sys::wide_to_utf8(c.text) << " #" << i;
    }
}

// The precision setting of graph numbers is 3 digits by default.
class DurationLabel : public ::testing::Test
{
  protected:
    // Declared before the label, so the settings are constructed first and destroyed last.
    ScopedFormatSettings settings{FormatSettings()};
    FormattedLabel label;
};

TEST_F(DurationLabel, ShowsTheTotalAndWhileMeasuringTheElapsedSeconds)
{
    EXPECT_TRUE(label.Text().IsEmpty());
    label.SetDuration(12.5);
    EXPECT_EQ(label.valueText(), CString(L"12.5"));
    EXPECT_EQ(label.Text(), CString(L" T:12.5s"));
    EXPECT_EQ(label.runningFormat(), CString(L" T:%2ds/%ss")); // two digits
    // SetValue returns true when the value differs from the last one. The format pads 3 to the two
    // digits of 12, which keeps the text the same length while the seconds run.
    EXPECT_TRUE(label.SetValue(3));
    EXPECT_EQ(label.Text(), CString(L" T: 3s/12.5s"));
    EXPECT_FALSE(label.SetValue(3));
    EXPECT_TRUE(label.SetValue(11));
    EXPECT_EQ(label.Text(), CString(L" T:11s/12.5s"));
    label.ResetText();
    EXPECT_EQ(label.Text(), CString(L" T:12.5s"));
    EXPECT_TRUE(label.SetValue(11)); // forgotten by the reset
}

struct DigitsCase {
    double seconds;
    const wchar_t* format;
};

TEST_F(DurationLabel, DigitsOfTheWholeSeconds)
{
    // The field width is the digit count of the whole seconds: 9.99 needs one digit, 10 needs two,
    // and 0.5 still gets one.
    const DigitsCase cases[] = {
        {0.5, L" T:%1ds/%ss"}, {9.99, L" T:%1ds/%ss"}, {10, L" T:%2ds/%ss"},
        {999, L" T:%3ds/%ss"}, {1000, L" T:%4ds/%ss"}, {3600, L" T:%4ds/%ss"},
    };
    for (const DigitsCase& c : cases) {
        label.SetDuration(c.seconds);
        EXPECT_EQ(label.runningFormat(), CString(c.format)) << c.seconds;
    }
}

TEST_F(DurationLabel, NoDurationEmptiesEveryText)
{
    label.SetDuration(12.5);
    EXPECT_TRUE(label.SetValue(3));
    label.SetDuration(0);
    EXPECT_TRUE(label.Text().IsEmpty());
    EXPECT_TRUE(label.valueText().IsEmpty());
    EXPECT_TRUE(label.runningFormat().IsEmpty());
    EXPECT_TRUE(label.SetValue(3)); // SetDuration forgot the last value
    // The true above reports a new value, not a new text: without a duration the text stays empty.
    EXPECT_TRUE(label.Text().IsEmpty());
}

} // namespace
