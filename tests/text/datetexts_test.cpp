// Dates and clock times in the three date formats, durations, axis labels,
// file-name time stamps and the clock texts of durations.

#include "platform/sys/fakeclock.h"
#include "tests/support/time_testutil.h"
#include "tests/text/fmt_support.h"
#include "text/counttexts.h"
#include "text/datetexts.h"
#include "text/timespan.h"

namespace
{

// Runs the date, clock and duration formatters over fixed inputs and compares the results with
// literal texts. Tests whose output depends on the date format call DateFormat first; the
// formatters take no format argument and work from the settings applied there. Stamps are built
// from given calendar parts, and the file-name test for the local time installs a fake clock and
// must remove it again. Durations arrive in 100-ns units, milliseconds or seconds, depending on
// the function called.
class FmtDates : public fmttest::FmtSettings
{
  protected:
    // Applies a default FormatSettings with one field changed, so a call also puts the other
    // settings back to their defaults.
    void DateFormat(int format)
    {
        FormatSettings s;
        s.dateFormat = format;
        Apply(s);
    }
};

// 100-ns units.
constexpr int64_t kSecond = 10'000'000;
// 1 ms is 10,000 units of 100 ns, and 1,000 of these make one kSecond.
constexpr int64_t kMs = 10'000;

TEST_F(FmtDates, DatesFollowTheDateFormat)
{
    struct Case {
        int format;
        int y, m, d;
        const wchar_t* expected;
    };
    // Format 0 puts the day first, 1 the year, 2 the month; the unknown format 7 gives the text of
    // format 0. Years 5 and 99 are read as 2005 and 2099, while 100 is taken as it stands and
    // padded to 0100. A negative year is not moved into the 2000s, and its sign counts towards the
    // four characters: -005.
    const Case cases[] = {
        {0, 5, 3, 9, L"09.03.2005"},  {1, 5, 3, 9, L"2005/03/09"},      {2, 5, 3, 9, L"03/09/2005"},
        {7, 5, 3, 9, L"09.03.2005"},  {0, 1999, 12, 31, L"31.12.1999"}, {0, 100, 1, 1, L"01.01.0100"},
        {0, 99, 1, 1, L"01.01.2099"}, {0, -5, 1, 1, L"01.01.-005"},
    };
    for (const Case& c : cases) {
        DateFormat(c.format);
        EXPECT_EQ(DateText(c.y, c.m, c.d), c.expected) << c.format << " " << c.y;
    }
}

TEST_F(FmtDates, ClockTimesOn24And12HourClocks)
{
    struct Case {
        int format;
        int h, m, s;
        const wchar_t* expected;
    };
    // On the 12-hour clock of format 2 both hour 0 and hour 12 show as 12, and the suffix alone
    // tells them apart; hour 13 becomes 01. Formats 0 and 1 share the 24-hour clock.
    const Case cases[] = {
        {2, 0, 0, 0, L"12:00:00a.m."},    {2, 0, 30, 0, L"12:30:00a.m."}, {2, 11, 59, 59, L"11:59:59a.m."},
        {2, 12, 0, 0, L"12:00:00p.m."},   {2, 12, 5, 0, L"12:05:00p.m."}, {2, 13, 0, 0, L"01:00:00p.m."},
        {2, 23, 59, 59, L"11:59:59p.m."}, {0, 0, 0, 0, L"00:00:00"},      {0, 12, 0, 0, L"12:00:00"},
        {0, 23, 59, 59, L"23:59:59"},     {1, 23, 59, 59, L"23:59:59"},
    };
    for (const Case& c : cases) {
        DateFormat(c.format);
        EXPECT_EQ(TimeText(c.h, c.m, c.s), c.expected) << c.format << " " << c.h << ":" << c.m;
    }
    // The suffix follows the last part shown, whichever that is: directly after the hour in
    // 12a.m., and after the milliseconds in 12:00:01.007p.m.
    DateFormat(2);
    EXPECT_EQ(HourText(0), L"12a.m.");
    EXPECT_EQ(HourMinuteText(13, 5), L"01:05p.m.");
    EXPECT_EQ(TimeMsText(12, 0, 1, 7), L"12:00:01.007p.m.");
    DateFormat(0);
    EXPECT_EQ(HourMinuteText(13, 5), L"13:05");
    EXPECT_EQ(TimeMsText(9, 8, 7, 6), L"09:08:07.006");
}

TEST_F(FmtDates, DateAndTimeOfStampsAndRecords)
{
    // The last argument is 6 ms, which the date and time texts below leave out.
    const sys::FILETIME ft = kr7test::calendar_time(2024, 1, 2, 15, 4, 5, 6);
    DateFormat(2);
    EXPECT_EQ(FileTimeToText(&ft), L"01/02/2024 03:04:05p.m.");
    EXPECT_EQ(FileTimeDateText(&ft), L"01/02/2024");
    EXPECT_EQ(FileTimeTimeText(&ft), L"03:04:05p.m.");
    DateFormat(1);
    // Same day as ft but hour 3 instead of 15, so the text of this record differs from that of the
    // converted stamp below.
    const k7700::DateTime dt{2024, 1, 2, 3, 4, 5};
    EXPECT_EQ(DateTimeText(&dt), L"2024/01/02 03:04:05");
    sys::SYSTEMTIME st;
    // An assertion, because the three checks after it would otherwise read an st that was not
    // filled.
    ASSERT_TRUE(sys::FileTimeToSystemTime(ft, st));
    EXPECT_EQ(DateTimeText(&st), L"2024/01/02 15:04:05");
    EXPECT_EQ(SystemTimeDateText(&st), L"2024/01/02");
    EXPECT_EQ(SystemTimeTimeText(&st), L"15:04:05");

    EXPECT_EQ(FileTimeToText(nullptr), L"???");
    // The cast picks the overload, since DateTimeText also takes a pointer to a SYSTEMTIME.
    EXPECT_EQ(DateTimeText(static_cast<const k7700::DateTime*>(nullptr)), L"???");
    const sys::FILETIME beyond{0xFFFFFFFFu, 0xFFFFFFFFu}; // beyond the calendar
    EXPECT_EQ(FileTimeToText(&beyond), L"-");
}

TEST_F(FmtDates, HalfOfDayAndDateFormatPatterns)
{
    // The values serve both functions: 0 and 1 are halves of the day for AmPmText and date formats
    // for DateFormatPatternText, so am and pm also stand for formats 0 and 1 below.
    const int32_t pm = 1, am = 0, two = 2, three = 3;
    EXPECT_EQ(AmPmText(&pm), L"p.m.");
    EXPECT_EQ(AmPmText(&am), L"a.m.");
    EXPECT_EQ(AmPmText(nullptr), L"???");
    EXPECT_EQ(DateFormatPatternText(&am), L"dd.mm.yyyy");
    EXPECT_EQ(DateFormatPatternText(&pm), L"yyyy/mm/dd");
    EXPECT_EQ(DateFormatPatternText(&two), L"mm/dd/yyyy");
    EXPECT_EQ(DateFormatPatternText(&three), L"???");
    EXPECT_EQ(DateFormatPatternText(nullptr), L"???");
}

TEST_F(FmtDates, TimeAxisLabelsByLevel)
{
    const sys::FILETIME ft = kr7test::calendar_time(2024, 3, 9, 14, 5, 6, 70);
    struct Case {
        int format;
        unsigned level;
        const wchar_t* expected;
    };
    // A higher level shows coarser parts of 9 March 2024, 14:05:06.070: seconds with milliseconds,
    // minutes and seconds, hours and minutes, day and hour, day and month, month and year, year.
    // In 09/14 the 14 is therefore the hour, not a month or day. At level 4 format 2 gives the
    // same text as format 0, and level 7 has no label.
    const Case cases[] = {
        {0, 0, L"06.070"},    {0, 1, L"05:06"}, {0, 2, L"14:05"}, {2, 2, L"02:05p.m."}, {0, 3, L"09/14"},
        {2, 3, L"09/02p.m."}, {0, 4, L"09.03"}, {1, 4, L"03/09"}, {2, 4, L"09.03"},     {0, 5, L"03.2024"},
        {1, 5, L"2024/03"},   {0, 6, L"2024"},  {0, 7, L"???"},
    };
    for (const Case& c : cases) {
        DateFormat(c.format);
        EXPECT_EQ(TimeAxisLabelText(&ft, c.level), c.expected) << c.format << " level " << c.level;
    }
}

TEST_F(FmtDates, TimeStampRanges)
{
    DateFormat(0);
    CString out = L"unchanged";
    // Six numbers make one stamp and twelve make a range, whose second stamp goes in brackets. An
    // accepted text replaces what out held.
    EXPECT_TRUE(TimeStampRangeText(out, L"2024_1_2_3_4_5"));
    EXPECT_EQ(out, L"02.01.2024 03:04:05");
    EXPECT_TRUE(TimeStampRangeText(out, L"2024_1_2_3_4_5_2024_1_3_4_5_6"));
    EXPECT_EQ(out, L"02.01.2024 03:04:05 (03.01.2024 04:05:06)");
    // Gives the refusals a known text to leave alone. Three or seven numbers, a plain name and a
    // seconds field too large for 32 bits return false, and the check at the end shows that none
    // of them wrote to out.
    out = L"unchanged";
    EXPECT_FALSE(TimeStampRangeText(out, L"2024_1_2"));
    EXPECT_FALSE(TimeStampRangeText(out, L"2024_1_2_3_4_5_6"));
    EXPECT_FALSE(TimeStampRangeText(out, L"name"));
    EXPECT_FALSE(TimeStampRangeText(out, L"2024_1_2_3_4_99999999999"));
    EXPECT_EQ(out, L"unchanged");
}

TEST_F(FmtDates, DurationsAsClocksAndWithUnitLetters)
{
    struct Case {
        int64_t span;
        const wchar_t* hms;
        const wchar_t* hmsMs;
        const wchar_t* units;
        const wchar_t* unitsMs;
    };
    // Hours run on past 24, so 30 hours stay 30:00:00. 3723 s is 1 h, 2 min and 3 s. The clock
    // forms keep three fields, while the unit forms drop leading zero units: 125 s is 00:02:05 but
    // 02m05s. The seconds remain even for a zero span. Forms without milliseconds simply cut them
    // off.
    const Case cases[] = {
        {30 * 3600 * kSecond, L"30:00:00", L"30:00:00.000", L"30h00m00s", L"30h00m00.000s"},
        {3723 * kSecond + 4 * kMs, L"01:02:03", L"01:02:03.004", L"01h02m03s", L"01h02m03.004s"},
        {125 * kSecond + 9 * kMs, L"00:02:05", L"00:02:05.009", L"02m05s", L"02m05.009s"},
        {5 * kSecond + 250 * kMs, L"00:00:05", L"00:00:05.250", L"05s", L"05.250s"},
        {0, L"00:00:00", L"00:00:00.000", L"00s", L"00.000s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DurationHmsText(&c.span), c.hms);
        EXPECT_EQ(DurationHmsMsText(&c.span), c.hmsMs);
        EXPECT_EQ(DurationUnitsText(&c.span), c.units);
        EXPECT_EQ(DurationUnitsMsText(&c.span), c.unitsMs);
    }
    EXPECT_EQ(DurationHmsText(nullptr), L"???");
}

TEST_F(FmtDates, DurationUnitLettersFollowTheLanguage)
{
    // These entries replace h, m and s in both duration functions; the replacements may be longer
    // than one letter.
    LoadLanguage(L"[Common]\r\nhourShortcut=st\r\nminuteShortcut=mi\r\nsecondShortcut=se\r\n");
    const int64_t span = 3723 * kSecond;
    EXPECT_EQ(DurationUnitsText(&span), L"01st02mi03se");
    EXPECT_EQ(AxisDurationText(75.5, 2, 0), L"01mi15.500se");
}

TEST_F(FmtDates, AxisDurationsByRangeAndStep)
{
    struct Case {
        double seconds;
        int range, step;
        const wchar_t* expected;
    };
    // The range sets the largest unit shown and the step the smallest. Units above the range are
    // dropped, not carried down: 75.5 s with range 1 and step 1 gives 15s, and 3725 s with range 2
    // and step 2 gives 02m, not 62m. What lies below the step is cut, not rounded, so 15.5 becomes
    // 15.
    const Case cases[] = {
        {12.345, 1, 0, L"12.345s"}, {75.5, 2, 0, L"01m15.500s"}, {3725.25, 3, 0, L"01h02m05.250s"},
        {75.5, 1, 1, L"15s"},       {75.5, 2, 1, L"01m15s"},     {3725.0, 3, 1, L"01h02m05s"},
        {3725.0, 2, 2, L"02m"},     {3725.0, 3, 2, L"01h02m"},   {7200.0, 3, 3, L"02h"},
        {0.25, 0, 0, L"0.250s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AxisDurationText(c.seconds, c.range, c.step), c.expected) << c.seconds;
    // A class starts at its lower bound: exactly 1 s, 60 s and 3600 s already belong to classes 1,
    // 2 and 3. The first rows above use the same numbers as ranges.
    EXPECT_EQ(DurationClass(0.999), 0);
    EXPECT_EQ(DurationClass(1.0), 1);
    EXPECT_EQ(DurationClass(59.9), 1);
    EXPECT_EQ(DurationClass(60.0), 2);
    EXPECT_EQ(DurationClass(3600.0), 3);
}

TEST_F(FmtDates, SecondsAsClockTexts)
{
    // Zero seconds are left out, so a text with two fields means hours and minutes, and 59 s needs
    // all three. In the large case below, 1193 hours take 4294800 s, and the remaining 168 s are
    // 02:48.
    EXPECT_EQ(SecondsToClockText(3600), L"01:00");
    EXPECT_EQ(SecondsToClockText(3601), L"01:00:01");
    EXPECT_EQ(SecondsToClockText(59), L"00:00:59");
    EXPECT_EQ(SecondsToClockText(0), L"00:00");
    // Beyond 49.7 days a 32-bit count of milliseconds would wrap.
    EXPECT_EQ(SecondsToClockText(4294968), L"1193:02:48");
    // A negative count gives a dash, not a clock text with a sign.
    EXPECT_EQ(SecondsToClockText(-1), L"-");

    // TimeSpan counts milliseconds. With the first flag set, 61 s lose their zero hour and read
    // 01:01 as minutes and seconds; with both set, a full hour loses its zero seconds and reads
    // 01:00 as hours and minutes.
    EXPECT_EQ(TimeSpan(90061000).ToText(false, false), L"25:01:01");
    EXPECT_EQ(TimeSpan(61000).ToText(true, false), L"01:01");
    EXPECT_EQ(TimeSpan(3600000).ToText(true, true), L"01:00");
}

TEST_F(FmtDates, ClockTextsReadBackAndRefusalsAreReported)
{
    // Two fields are read as hours and minutes, matching SecondsToClockText, which drops zero
    // seconds. Blanks around the fields are accepted: 7200 + 1800 + 15 = 9015.
    EXPECT_EQ(DurationTextToSeconds(L"01:00"), 3600u);
    EXPECT_EQ(DurationTextToSeconds(L"01:00:01"), 3601u);
    EXPECT_EQ(DurationTextToSeconds(L" 2 : 30 : 15 "), 9015u);
    EXPECT_EQ(DurationTextToSeconds(SecondsToClockText(4000000)), 4000000u);
    // No text, letters, a fourth field, an empty field and a sign are refused. So is 5000:00:00,
    // whose 18,000,000,000 ms do not fit in 32 bits.
    const wchar_t* refused[] = {L"", L"ab:cd", L"1:2:3:4", L"1::2", L"5000:00:00", L"-1:00"};
    for (const wchar_t* text : refused) {
        CString message;
        // The result 0 could also stand for a clock text of zero length, so the message is what
        // marks a refusal.
        EXPECT_EQ(DurationTextToSeconds(text, &message), 0u) << fmttest::Utf8(text);
        EXPECT_NE(message.Find(L"is not a clock time"), -1) << fmttest::Utf8(message.str());
    }
    // Parse reports a refusal by throwing, where DurationTextToSeconds returns 0 with a message.
    TimeSpan span(5000);
    EXPECT_THROW(span.Parse(L"x"), NumberTextError);
    EXPECT_EQ(span.Milliseconds(), 5000u); // unchanged after a refusal
}

TEST_F(FmtDates, FileNameStampsIgnoreSettingsAndLanguage)
{
    const sys::FILETIME ft = kr7test::calendar_time(2024, 1, 2, 3, 4, 5, 6);
    for (int format : {0, 1, 2}) {
        DateFormat(format);
        // The order from year down to milliseconds and the zero padding are what the comparisons
        // below rest on; without padding, second 10 would sort before second 9.
        EXPECT_EQ(FileTimeStampText(ft), L"2024_01_02_03_04_05_006");
    }
    // The stamps sort in time order as texts.
    EXPECT_LT(FileTimeStampText(kr7test::calendar_time(2024, 1, 2, 3, 4, 5, 999)),
              FileTimeStampText(kr7test::calendar_time(2024, 1, 2, 3, 4, 6, 0)));
    // Month 12 and day 31 are larger than 01 and 02, but the year comes first and decides.
    EXPECT_LT(FileTimeStampText(kr7test::calendar_time(2023, 12, 31, 23, 59, 59, 0)), FileTimeStampText(ft));

    // The dot and the characters Windows forbids in file names are removed, not replaced, and the
    // number is padded to three digits.
    EXPECT_EQ(TypeFileName(L"a.b/c\\d|e?f*g<h>i:j\"k", 7), L"abcdefghijk_007");
    CString name;
    // Here the number 12 is written without padding, and the stamp follows it.
    TypeTimeFileName(L"spec.trum/x", 12, ft, name);
    EXPECT_EQ(name, L"spec.trumx_12_2024_01_02_03_04_05_006");
}

TEST_F(FmtDates, LocalTimeFileNamesUseTheProgramsClock)
{
    sys::FakeClock clock;
    sys::set_clock(&clock);
    sys::SYSTEMTIME now;
    // Reads the same fake clock as LocalTimeFileName, so the expected name can be built from it.
    sys::GetLocalTime(now);
    CString name;
    LocalTimeFileName(name, L"rec");
    // The fake clock is a local object, so it must be taken out before the test ends, or the
    // program would keep a pointer to a destroyed clock.
    sys::set_clock(nullptr);
    CString expected;
    // Parts below the year have two digits, and unlike FileTimeStampText the name carries no
    // milliseconds.
    expected.Format(L"rec_%d_%02d_%02d_%02d_%02d_%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
                    now.wMinute, now.wSecond);
    EXPECT_EQ(name, expected);
}

} // namespace
