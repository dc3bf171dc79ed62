/*
 * Turns dates, clock times, durations and time stamps into texts for display, for axis labels and
 * for file names. A FILETIME is first broken down into a SYSTEMTIME, whose fields then run through
 * DateText and ClockFields; these two ask the settings for the date format at each call and choose
 * the field order and the 12 or 24 hour clock by it. Durations and file name stamps do not depend
 * on that format. Among the functions taking a pointer, null gives the missing value text, while a
 * FILETIME beyond the calendar gives a different one.
 */
#include "text/datetexts.h"

#include <cmath>

#include "core/base/textconv.h"
#include "core/log/logger.h"
#include "text/counttexts.h"
#include "text/datatypetexts.h"
#include "text/formatdetail.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/timespan.h"

namespace
{

// A date format other than these two values means day first with dots and the 24 hour clock.
constexpr int32_t kYearMonthDay = 1;
constexpr int32_t kMonthDayYear = 2; // also the 12-hour clock

int32_t DateFormat()
{
    return CurrentFormatSettings().dateFormat;
}

// Breaks a FILETIME down as it is; false when it is beyond the calendar.
bool BreakDown(const sys::FILETIME& time, sys::SYSTEMTIME& st)
{
    return sys::FileTimeToSystemTime(time, st);
}

// A clock text of 1 to 4 fields (hour; minute; second; millisecond) on the
// clock of the date format.
void ClockFields(CString& out, int fields, int32_t hour, int32_t minute, int32_t second, int32_t millisecond)
{
    // Stays empty on the 24 hour clock, so the formats below can end in %s in both cases.
    const wchar_t* suffix = L"";
    if (DateFormat() == kMonthDayYear) {
        // Hour 0 becomes 12 a.m. and hour 12 stays 12 p.m.; from 13 on 12 is taken off. So 0:05
        // reads "12:05a.m." and 15:30 reads "03:30p.m.", without a space before the suffix.
        if (hour < 12) {
            suffix = L"a.m.";
            if (hour == 0)
                hour = 12;
        } else {
            suffix = L"p.m.";
            if (hour != 12)
                hour -= 12;
        }
    }
    switch (fields) {
    case 1:
        out.Format(L"%02d%s", hour, suffix);
        break;
    case 2:
        out.Format(L"%02d:%02d%s", hour, minute, suffix);
        break;
    case 3:
        out.Format(L"%02d:%02d:%02d%s", hour, minute, second, suffix);
        break;
    default:
        out.Format(L"%02d:%02d:%02d.%03d%s", hour, minute, second, millisecond, suffix);
        break;
    }
}

} // namespace

// Years 0 to 99 are moved into 2000 to 2099, so 24 prints as 2024; the year 100 is left alone and
// prints as 0100. Every date text that goes through here gets this shift, whatever type the date
// came from.
void DateText(CString& out, int32_t year, int32_t month, int32_t day)
{
    // The test is unsigned: a negative year stays as it is.
    if (static_cast<uint32_t>(year) <= 99)
        year += 2000;
    switch (DateFormat()) {
    case kYearMonthDay:
        out.Format(L"%04d/%02d/%02d", year, month, day);
        break;
    case kMonthDayYear:
        out.Format(L"%02d/%02d/%04d", month, day, year);
        break;
    default:
        out.Format(L"%02d.%02d.%04d", day, month, year);
        break;
    }
}

CString DateText(int32_t year, int32_t month, int32_t day)
{
    CString text;
    DateText(text, year, month, day);
    return text;
}

void SystemTimeDateText(CString& out, const sys::SYSTEMTIME* time)
{
    if (time == nullptr)
        out = MissingValueText();
    else
        DateText(out, time->wYear, time->wMonth, time->wDay);
}

CString SystemTimeDateText(const sys::SYSTEMTIME* time)
{
    CString text;
    SystemTimeDateText(text, time);
    return text;
}

void FileTimeDateText(CString& out, const sys::FILETIME* time)
{
    sys::SYSTEMTIME st;
    // The order of the tests matters: null is ruled out before the pointer is followed, and st is
    // read only after BreakDown has succeeded. The time and the combined forms below keep the same
    // order.
    if (time == nullptr)
        out = MissingValueText();
    else if (!BreakDown(*time, st))
        out = k7700::no_value_text();
    else
        SystemTimeDateText(out, &st);
}

CString FileTimeDateText(const sys::FILETIME* time)
{
    CString text;
    FileTimeDateText(text, time);
    return text;
}

void TimeText(CString& out, int32_t hour, int32_t minute, int32_t second)
{
    // The millisecond argument is a filler; the form with three fields does not print it.
    ClockFields(out, 3, hour, minute, second, 0);
}

CString TimeText(int32_t hour, int32_t minute, int32_t second)
{
    CString text;
    TimeText(text, hour, minute, second);
    return text;
}

void HourText(CString& out, int32_t hour)
{
    ClockFields(out, 1, hour, 0, 0, 0);
}

CString HourText(int32_t hour)
{
    CString text;
    HourText(text, hour);
    return text;
}

void HourMinuteText(CString& out, int32_t hour, int32_t minute)
{
    ClockFields(out, 2, hour, minute, 0, 0);
}

CString HourMinuteText(int32_t hour, int32_t minute)
{
    CString text;
    HourMinuteText(text, hour, minute);
    return text;
}

void TimeMsText(CString& out, int32_t hour, int32_t minute, int32_t second, int32_t millisecond)
{
    ClockFields(out, 4, hour, minute, second, millisecond);
}

CString TimeMsText(int32_t hour, int32_t minute, int32_t second, int32_t millisecond)
{
    CString text;
    TimeMsText(text, hour, minute, second, millisecond);
    return text;
}

void SystemTimeTimeText(CString& out, const sys::SYSTEMTIME* time)
{
    if (time == nullptr)
        out = MissingValueText();
    else
        TimeText(out, time->wHour, time->wMinute, time->wSecond);
}

CString SystemTimeTimeText(const sys::SYSTEMTIME* time)
{
    CString text;
    SystemTimeTimeText(text, time);
    return text;
}

void FileTimeTimeText(CString& out, const sys::FILETIME* time)
{
    sys::SYSTEMTIME st;
    if (time == nullptr)
        out = MissingValueText();
    else if (!BreakDown(*time, st))
        out = k7700::no_value_text();
    else
        SystemTimeTimeText(out, &st);
}

CString FileTimeTimeText(const sys::FILETIME* time)
{
    CString text;
    FileTimeTimeText(text, time);
    return text;
}

void DateTimeText(CString& out, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                  int32_t second)
{
    // Both parts follow the date format on their own. For 5 March 2024, 15:30:00, month first
    // gives "03/05/2024 03:30:00p.m." and day first gives "05.03.2024 15:30:00".
    const CString date = DateText(year, month, day);
    const CString time = TimeText(hour, minute, second);
    out.Format(L"%s %s", date, time);
}

CString DateTimeText(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    CString text;
    DateTimeText(text, year, month, day, hour, minute, second);
    return text;
}

void DateTimeText(CString& out, const sys::SYSTEMTIME* time)
{
    if (time == nullptr)
        out = MissingValueText();
    else
        DateTimeText(out, time->wYear, time->wMonth, time->wDay, time->wHour, time->wMinute, time->wSecond);
}

CString DateTimeText(const sys::SYSTEMTIME* time)
{
    CString text;
    DateTimeText(text, time);
    return text;
}

void FileTimeToText(CString& out, const sys::FILETIME* time)
{
    sys::SYSTEMTIME st;
    if (time == nullptr)
        out = MissingValueText();
    else if (!BreakDown(*time, st))
        out = k7700::no_value_text();
    else
        DateTimeText(out, &st);
}

CString FileTimeToText(const sys::FILETIME* time)
{
    CString text;
    FileTimeToText(text, time);
    return text;
}

void DateTimeText(CString& out, const k7700::DateTime* time)
{
    if (time == nullptr)
        out = MissingValueText();
    else
        DateTimeText(out, time->year, time->month, time->day, time->hour, time->minute, time->second);
}

CString DateTimeText(const k7700::DateTime* time)
{
    CString text;
    DateTimeText(text, time);
    return text;
}

void AmPmText(CString& out, const int32_t* value)
{
    // Only the value 1 means p.m.; any other number gives a.m. The text does not depend on the
    // date format setting.
    if (value == nullptr)
        out = MissingValueText();
    else
        out = *value == 1 ? L"p.m." : L"a.m.";
}

CString AmPmText(const int32_t* value)
{
    CString text;
    AmPmText(text, value);
    return text;
}

// Describes the format number it is given, not the one in force. Unlike DateText, which treats an
// unlisted number as day first, it answers a number outside 0 to 2 with the unknown value text.
void DateFormatPatternText(CString& out, const int32_t* value)
{
    if (value == nullptr) {
        out = MissingValueText();
        return;
    }
    const std::wstring& year = lang::DateFormat::YearShortcut();
    const std::wstring& month = lang::DateFormat::MonthShortcut();
    const std::wstring& day = lang::DateFormat::DayShortcut();
    switch (*value) {
    case 0:
        out.Format(L"%s.%s.%s", day.c_str(), month.c_str(), year.c_str());
        break;
    case 1:
        out.Format(L"%s/%s/%s", year.c_str(), month.c_str(), day.c_str());
        break;
    case 2:
        out.Format(L"%s/%s/%s", month.c_str(), day.c_str(), year.c_str());
        break;
    default:
        out = UnknownValueText();
        break;
    }
}

CString DateFormatPatternText(const int32_t* value)
{
    CString text;
    DateFormatPatternText(text, value);
    return text;
}

// The level runs from fine to coarse: 0 shows seconds with milliseconds, 6 shows the year alone.
// Each label holds only the units near its level, so neighbouring labels stay short.
CString TimeAxisLabelText(const sys::FILETIME* time, uint32_t level)
{
    if (time == nullptr)
        return MissingValueText();
    sys::SYSTEMTIME st;
    if (!BreakDown(*time, st))
        return k7700::no_value_text();
    // Only year first is set apart; the other two formats share the dotted forms. At level 4, 5
    // March reads "03/05" with year first and "05.03" otherwise.
    const bool yearFirst = DateFormat() == kYearMonthDay;
    CString text;
    switch (level) {
    case 0:
        text.Format(L"%02d.%03d", st.wSecond, st.wMilliseconds);
        break;
    case 1:
        text.Format(L"%02d:%02d", st.wMinute, st.wSecond);
        break;
    case 2:
        HourMinuteText(text, st.wHour, st.wMinute);
        break;
    // The hour comes from HourText and so follows the clock of the date format: the 5th at 15
    // hours reads "05/15", or "05/03p.m." with month first.
    case 3:
        text.Format(L"%02d/%s", st.wDay, HourText(st.wHour));
        break;
    case 4:
        if (yearFirst)
            text.Format(L"%02d/%02d", st.wMonth, st.wDay);
        else
            text.Format(L"%02d.%02d", st.wDay, st.wMonth);
        break;
    case 5:
        if (yearFirst)
            text.Format(L"%04d/%02d", st.wYear, st.wMonth);
        else
            text.Format(L"%02d.%04d", st.wMonth, st.wYear);
        break;
    case 6:
        text.Format(L"%04d", st.wYear);
        break;
    default:
        text = UnknownValueText();
        break;
    }
    return text;
}

namespace
{

// Reads up to `count` integers separated by '_' as "%d_%d_..." matches them:
// blanks may precede a number, the underscores must follow directly.
int ReadUnderscoreNumbers(const std::wstring& s, int32_t* values, int count)
{
    size_t pos = 0;
    int read = 0;
    while (read < count) {
        // Every number but the first needs its underscore. A trailing one does no harm: "2024_"
        // finds no digits after it and returns 1.
        if (read > 0) {
            if (pos >= s.size() || s[pos] != L'_')
                break;
            ++pos;
        }
        while (pos < s.size() && (s[pos] == L' ' || s[pos] == L'\t' || s[pos] == L'\n' || s[pos] == L'\r'))
            ++pos;
        bool negative = false;
        if (pos < s.size() && (s[pos] == L'+' || s[pos] == L'-'))
            negative = s[pos++] == L'-';
        int64_t value = 0;
        size_t digits = 0;
        for (; pos < s.size() && s[pos] >= L'0' && s[pos] <= L'9'; ++pos, ++digits) {
            // Stops adding digits once the value is past the int range, while the loop still steps
            // over the rest. The value can reach 21474836489 at most, which fits in 64 bits and is
            // refused below. The limit itself is let through because -2147483648 is a valid int.
            if (value <= 2147483648LL)
                value = value * 10 + (s[pos] - L'0');
        }
        if (digits == 0)
            break;
        if (negative)
            value = -value;
        // A number beyond the int range is no field of a time stamp.
        if (value > 2147483647LL || value < -2147483648LL)
            break;
        values[read++] = static_cast<int32_t>(value);
    }
    return read;
}

} // namespace

// Accepts a text that yields exactly 6 numbers, for one time, or 12, for two; any other count
// returns false and leaves out as it was. "2024_03_05_15_30_00" gives one date and time. Text
// after the sixth number is ignored unless an underscore and another number follow.
bool TimeStampRangeText(CString& out, const CString& text)
{
    int32_t v[12] = {};
    const int read = ReadUnderscoreNumbers(text.str(), v, 12);
    if (read == 6) {
        DateTimeText(out, v[0], v[1], v[2], v[3], v[4], v[5]);
        return true;
    }
    if (read == 12) {
        const CString first = DateTimeText(v[0], v[1], v[2], v[3], v[4], v[5]);
        const CString second = DateTimeText(v[6], v[7], v[8], v[9], v[10], v[11]);
        out.Format(L"%s (%s)", first, second);
        return true;
    }
    return false;
}

void DurationHmsText(CString& out, const int64_t* span)
{
    if (span == nullptr) {
        out = MissingValueText();
        return;
    }
    int32_t h = 0, m = 0, s = 0;
    k7700::split_hms(*span, h, m, s);
    // The width of two is a minimum, so 100 hours print as "100:00:00".
    out.Format(L"%02d:%02d:%02d", h, m, s);
}

CString DurationHmsText(const int64_t* span)
{
    CString text;
    DurationHmsText(text, span);
    return text;
}

void DurationHmsMsText(CString& out, const int64_t* span)
{
    if (span == nullptr) {
        out = MissingValueText();
        return;
    }
    int32_t h = 0, m = 0, s = 0, ms = 0;
    k7700::split_hmsms(*span, h, m, s, ms);
    out.Format(L"%02d:%02d:%02d.%03d", h, m, s, ms);
}

CString DurationHmsMsText(const int64_t* span)
{
    CString text;
    DurationHmsMsText(text, span);
    return text;
}

void DurationUnitsText(CString& out, const int64_t* span)
{
    if (span == nullptr) {
        out = MissingValueText();
        return;
    }
    int32_t h = 0, m = 0, s = 0;
    k7700::split_hms(*span, h, m, s);
    const wchar_t* hs = lang::Common::hourShortcut().c_str();
    const wchar_t* ms = lang::Common::minuteShortcut().c_str();
    const wchar_t* ss = lang::Common::secondShortcut().c_str();
    // Leading units that are zero are left out, but a zero after the first shown unit stays. With
    // the shortcuts h, m and s, one full hour gives "01h00m00s", 1 minute and 5 seconds give
    // "01m05s", and an empty span gives "00s".
    if (h > 0)
        out.Format(L"%02d%s%02d%s%02d%s", h, hs, m, ms, s, ss);
    else if (m > 0)
        out.Format(L"%02d%s%02d%s", m, ms, s, ss);
    else
        out.Format(L"%02d%s", s, ss);
}

CString DurationUnitsText(const int64_t* span)
{
    CString text;
    DurationUnitsText(text, span);
    return text;
}

void DurationUnitsMsText(CString& out, const int64_t* span)
{
    if (span == nullptr) {
        out = MissingValueText();
        return;
    }
    int32_t h = 0, m = 0, s = 0, milli = 0;
    k7700::split_hmsms(*span, h, m, s, milli);
    const wchar_t* hs = lang::Common::hourShortcut().c_str();
    // Here ms is the shortcut for minutes; the milliseconds are in milli. Mixing them up would put
    // a number where the format expects a text.
    const wchar_t* ms = lang::Common::minuteShortcut().c_str();
    const wchar_t* ss = lang::Common::secondShortcut().c_str();
    if (h > 0)
        out.Format(L"%02d%s%02d%s%02d.%03d%s", h, hs, m, ms, s, milli, ss);
    else if (m > 0)
        out.Format(L"%02d%s%02d.%03d%s", m, ms, s, milli, ss);
    else
        out.Format(L"%02d.%03d%s", s, milli, ss);
}

CString DurationUnitsMsText(const int64_t* span)
{
    CString text;
    DurationUnitsMsText(text, span);
    return text;
}

int32_t DurationClass(double seconds)
{
    if (seconds < 1.0)
        return 0;
    if (seconds < 60.0)
        return 1;
    if (seconds < 3600.0)
        return 2;
    return 3;
}

void AxisDurationText(CString& out, double x, int32_t rangeClass, int32_t stepClass)
{
    const int32_t whole = fmtdetail::TruncToInt(x);
    // Only the hours run on without limit; minutes and seconds are taken within their parent unit.
    // A whole of 3725 gives 1 hour, 62 % 60 = 2 minutes and 5 seconds.
    const int32_t hours = whole / 3600;
    const int32_t minutes = whole / 60 % 60;
    const int32_t seconds = whole % 60;
    const int32_t milli = fmtdetail::TruncToInt((x - whole) * 1000.0);
    const wchar_t* h = lang::Common::hourShortcut().c_str();
    const wchar_t* m = lang::Common::minuteShortcut().c_str();
    const wchar_t* s = lang::Common::secondShortcut().c_str();

    // The step class sets the finest unit shown and the range class the coarsest. With step 1 and
    // the shortcuts h, m and s, 3725 reads "01h02m05s" for range 3 but "02m05s" for range 2, where
    // the hours are dropped.
    if (stepClass <= 0) {
        // Prints x itself and not the split parts, so a value of 75.5 stays "75.500" with the
        // shortcut after it and is not reduced to the seconds within its minute.
        if (rangeClass <= 1)
            out.Format(L"%.3f%s", x, s);
        else if (rangeClass == 2)
            out.Format(L"%02d%s%02d.%03d%s", minutes, m, seconds, milli, s);
        else
            out.Format(L"%02d%s%02d%s%02d.%03d%s", hours, h, minutes, m, seconds, milli, s);
    } else if (stepClass == 1) {
        if (rangeClass <= 1)
            out.Format(L"%02d%s", seconds, s);
        else if (rangeClass == 2)
            out.Format(L"%02d%s%02d%s", minutes, m, seconds, s);
        else
            out.Format(L"%02d%s%02d%s%02d%s", hours, h, minutes, m, seconds, s);
    } else if (stepClass == 2) {
        // Every range class other than 2 leads with the hours at this step.
        if (rangeClass == 2)
            out.Format(L"%02d%s", minutes, m);
        else
            out.Format(L"%02d%s%02d%s", hours, h, minutes, m);
    } else {
        out.Format(L"%02d%s", hours, h);
    }
}

CString AxisDurationText(double seconds, int32_t rangeClass, int32_t stepClass)
{
    CString text;
    AxisDurationText(text, seconds, rangeClass, stepClass);
    return text;
}

// The sign is tested before the cast to 64 bits without sign, where -1 would become
// 18446744073709551615.
void SecondsToClockText(CString& out, int32_t seconds)
{
    // Counted in 64 bits: a 32-bit count of milliseconds would wrap after
    // about 49.7 days and show a wrong duration.
    if (seconds < 0)
        out = k7700::no_value_text();
    else
        out = ClockText(static_cast<uint64_t>(seconds), false, true);
}

CString SecondsToClockText(int32_t seconds)
{
    CString text;
    SecondsToClockText(text, seconds);
    return text;
}

// Returns 0 both for a text that cannot be read and for a duration under one second. The message
// is written only on failure, so a caller that needs to tell the two apart must pass one that is
// empty beforehand.
uint32_t DurationTextToSeconds(const CString& text, CString* message)
{
    TimeSpan span;
    try {
        span.Parse(text);
    } catch (const NumberTextError& error) {
        // The error's own text already quotes the input and names what was expected, so the log
        // and the caller's message carry the same report.
        const CString report = CString(L"Duration not read: ") + CString(error.what());
        MainLog.Log(0, report.str());
        if (message != nullptr)
            *message = report;
        return 0;
    }
    // The division drops the part of a second: 1999 milliseconds give 1.
    return span.Milliseconds() / 1000;
}

void FileTimeStampText(CString& out, sys::FILETIME time)
{
    sys::SYSTEMTIME st;
    if (!BreakDown(time, st)) {
        out = k7700::no_value_text();
        return;
    }
    // The fields run from the year down with fixed widths and leading zeros, so sorting such names
    // as text also sorts them by time. An example is "2024_03_05_15_30_00_250".
    out.Format(L"%04d_%02d_%02d_%02d_%02d_%02d_%03d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
               st.wSecond, st.wMilliseconds);
}

CString FileTimeStampText(sys::FILETIME time)
{
    CString text;
    FileTimeStampText(text, time);
    return text;
}

namespace
{

CString WithoutCharacters(const CString& text, const wchar_t* characters)
{
    // Works on a copy, so the caller's name keeps its characters.
    CString copy = text;
    for (const wchar_t* c = characters; *c; ++c)
        copy.Remove(*c);
    return copy;
}

// Both sets cover the characters Windows forbids in file names; the second one removes the dot as
// well. Spaces are in neither and stay in the name.
constexpr const wchar_t* kShortSet = L"/\\|?*<>:\"";
constexpr const wchar_t* kFullSet = L"./\\|?*<>:\"";

} // namespace

CString TypeFileName(const CString& typeName, int32_t number)
{
    CString text;
    // The number is padded to at least three digits, and longer ones are kept whole: "order time"
    // with 7 gives "order time_007", with 1234 "order time_1234".
    text.Format(L"%s_%03d", WithoutCharacters(typeName, kFullSet), number);
    return text;
}

void TypeTimeFileName(const CString& typeName, int32_t number, sys::FILETIME time, CString& out)
{
    // Here the number has no padding, and dots in the type name survive: "order time" and 7 give
    // "order time_7_" followed by the time stamp. A time that cannot be broken down puts the no
    // value text in the place of the stamp.
    out.Format(L"%s_%d_%s", WithoutCharacters(typeName, kShortSet), number, FileTimeStampText(time));
}

CString TypeFileName(k7700::DataType type, int32_t number)
{
    // The name comes from DataTypeText, so for most types the file name changes with the user's
    // language. Code that looks for such a file has to build the name under the same language.
    return TypeFileName(DataTypeText(type), number);
}

void TypeTimeFileName(k7700::DataType type, int32_t number, sys::FILETIME time, CString& out)
{
    TypeTimeFileName(DataTypeText(type), number, time, out);
}

void LocalTimeFileName(CString& out, const CString& prefix)
{
    sys::SYSTEMTIME st;
    sys::GetLocalTime(st);
    // The h in %hd fits the 16 bit fields of SYSTEMTIME. The prefix goes in as it is, without the
    // character filter used above, so the caller must pass one that suits a file name. Seconds are
    // the finest part, so two calls with the same prefix within one second give the same name.
    out.Format(L"%s_%hd_%02hd_%02hd_%02hd_%02hd_%02hd", prefix, st.wYear, st.wMonth, st.wDay, st.wHour,
               st.wMinute, st.wSecond);
}
