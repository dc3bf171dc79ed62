/*
 * Checks the file time helpers: tick arithmetic, splitting and rounding of spans, interval
 * margins, conversion to calendar records, text output and clock readings. Stamps are mostly built
 * from calendar fields and compared as tick counts or as text. The arithmetic and text tests need
 * no setup. The clock test first fixes the time zone through its fixture and then installs a fake
 * clock for each case, so its results do not depend on the machine.
 */
#include "core/base/filetimes.h"

#include "platform/sys/fakeclock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>

namespace
{

using namespace k7700;

// A FILETIME counts steps of 100 ns, so one second is ten million ticks.
constexpr int64_t kSecond = 10'000'000;

FILETIME stamp_of(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    SYSTEMTIME st;
    st.wYear = uint16_t(y);
    st.wMonth = uint16_t(mo);
    st.wDay = uint16_t(d);
    st.wHour = uint16_t(h);
    st.wMinute = uint16_t(mi);
    st.wSecond = uint16_t(s);
    st.wMilliseconds = uint16_t(ms);
    FILETIME ft;
    // EXPECT and not ASSERT, because the ASSERT macros can be used only in functions returning
    // void. A bad date is therefore reported, but the function still returns a stamp.
    EXPECT_TRUE(sys::SystemTimeToFileTime(st, ft));
    return ft;
}

std::string text_of(const FILETIME& ft)
{
    std::ostringstream out;
    write_filetime(ft, out);
    return out.str();
}

// Central European time with its summer rule, whatever the machine's zone.
class FileTimeClockTest : public testing::Test
{
  protected:
    // The offset in a POSIX zone string counts westward, so CET-1 lies one hour ahead of UTC.
    // tzset is needed after the change to make the C library take up the new zone. The old value
    // is copied into a string because setenv may invalidate what getenv returned.
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            savedTz_ = tz;
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
    void TearDown() override
    {
        if (savedTz_)
            ::setenv("TZ", savedTz_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    // Empty if TZ was not set before the test. TearDown then removes the variable, since an unset
    // TZ and an empty one do not mean the same.
    std::optional<std::string> savedTz_;
};

TEST(FileTimeArithmeticTest, SecondsBetweenStamps)
{
    const FILETIME a = stamp_of(2024, 3, 7, 9, 5, 0);
    // Multiplied before dividing to stay exact in integers: 150,000,000 / 10 gives 15,000,000
    // ticks, or 1.5 s.
    const FILETIME b = a + 15 * kSecond / 10;
    EXPECT_EQ(seconds_between(a, a), 0.0);
    EXPECT_EQ(seconds_between(b, a), 1.5);
    EXPECT_EQ(seconds_between(a, b), -1.5);
    EXPECT_EQ(b - a, 15'000'000);
    EXPECT_EQ(span_seconds(-25'000'000), -2.5);
    EXPECT_TRUE(a < b && a <= b && b > a && b >= a && a != b);
    EXPECT_TRUE(a == stamp_of(2024, 3, 7, 9, 5, 0));
    FILETIME c = a;
    c += kSecond;
    c -= kSecond;
    EXPECT_TRUE(c == a);
    // The low half comes first: 2 x 2^32 + 1.
    EXPECT_EQ(make_u64(1, 2), 0x200000001ull);
    EXPECT_TRUE(is_zero_filetime(FILETIME{}));
    // Only the high half is set, so a test of the low half alone would wrongly report zero.
    EXPECT_FALSE(is_zero_filetime(FILETIME{0, 1}));
}

TEST(FileTimeArithmeticTest, AddSecondsTruncatesTowardZero)
{
    const FILETIME base = sys::u64_to_filetime(1'000'000'000);
    struct Case {
        double seconds;
        int64_t ticks;
    };
    // One tick is 1e-7 s. 2.5e-7 s is 2.5 ticks and gives 2, its negative gives -2 and not -3, and
    // 1e-8 s is a tenth of a tick and vanishes.
    const Case cases[] = {
        {1.5, 15'000'000}, {-1.5, -15'000'000}, {1e-8, 0}, {2.5e-7, 2}, {-2.5e-7, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(add_seconds(c.seconds, base) - base, c.ticks);
    }
}

TEST(FileTimeArithmeticTest, SplittingSpans)
{
    struct Case {
        int64_t span;
        int32_t h, m, s, ms;
    };
    // Hours are not wrapped at 24, and milliseconds carry into the seconds: 25 h 1 min 1 s plus
    // 1234 ms splits into 25, 1, 2 and 234.
    const Case cases[] = {
        {36'610 * kSecond, 10, 10, 10, 0},
        {599 * kSecond / 10, 0, 0, 59, 900},
        {(3600 * 25 + 61) * kSecond + 1234 * 10'000, 25, 1, 2, 234},
        {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        // Starting at -1 shows that the outputs are written even where the result is 0.
        int32_t h = -1, m = -1, s = -1, ms = -1;
        split_hms(c.span, h, m, s);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(s, c.s);
        split_hmsms(c.span, h, m, s, ms);
        EXPECT_EQ(ms, c.ms);
    }
}

TEST(FileTimeArithmeticTest, RoundingToAGrid)
{
    FILETIME t = stamp_of(2024, 3, 7, 12, 34, 56, 700);
    // Taken before the next call, which changes t in place. Both cut down to the grid: 12:34:56.7
    // becomes 12:34:00, not the nearer 12:35:00.
    const FILETIME floored = filetime_floor(t, 60 * kSecond);
    filetime_round(t, 60 * kSecond);
    EXPECT_EQ(text_of(t), "2024-03-07 12:34:00");
    EXPECT_TRUE(floored == t);
    // A step of 0 cannot divide; the stamp stays.
    FILETIME u = stamp_of(2024, 3, 7, 12, 34, 56);
    filetime_round(u, 0);
    EXPECT_TRUE(u == stamp_of(2024, 3, 7, 12, 34, 56));
    EXPECT_TRUE(filetime_floor(u, 0) == u);
}

TEST(FileTimeArithmeticTest, MarginsOfIntervals)
{
    const FILETIME a = stamp_of(2024, 1, 1, 0, 0, 0);
    const FILETIME b = a + 100 * kSecond;
    EXPECT_EQ(span_margin(a, b), 5 * kSecond);
    // A reversed interval has no margin, so widening it below returns its ends unchanged.
    EXPECT_EQ(span_margin(b, a), 0);
    FILETIME wa, wb;
    widen_interval(a, b, wa, wb);
    EXPECT_EQ(a - wa, 5 * kSecond);
    EXPECT_EQ(wb - b, 5 * kSecond);
    widen_interval(b, a, wa, wb);
    EXPECT_TRUE(wa == b && wb == a);
    FILETIME copy{};
    copy_filetime(copy, a);
    EXPECT_TRUE(copy == a);
}

TEST(FileTimeConversionTest, DateTimeRecords)
{
    DateTime dt;
    ASSERT_TRUE(to_datetime(stamp_of(2024, 3, 7, 9, 5, 1, 999), dt));
    EXPECT_EQ(dt, (DateTime{2024, 3, 7, 9, 5, 1}));
    FILETIME back;
    ASSERT_TRUE(to_filetime(dt, back));
    EXPECT_TRUE(back == stamp_of(2024, 3, 7, 9, 5, 1)) << "milliseconds are dropped";

    // The fields must be checked before they are narrowed to 16 bits: month 65537 would turn into
    // a valid 1, and hour -1 into 65535. 30 February fails even in the leap year 2024.
    for (const DateTime& bad : {DateTime{2024, 13, 1, 0, 0, 0}, DateTime{2024, 2, 30, 0, 0, 0},
                                DateTime{2024, 65537, 1, 0, 0, 0}, DateTime{2024, 1, 1, -1, 0, 0}}) {
        SCOPED_TRACE(bad.month);
        FILETIME untouched{1, 1};
        EXPECT_FALSE(to_filetime(bad, untouched));
    }

    SYSTEMTIME st;
    // Set beforehand to show that only the date and time fields are written. 31 December 2023 was
    // a Sunday, day 0, so a computed weekday would not be 4.
    st.wDayOfWeek = 4;
    st.wMilliseconds = 321;
    to_systemtime(DateTime{2023, 12, 31, 23, 59, 58}, st);
    EXPECT_EQ(st.wYear, 2023);
    EXPECT_EQ(st.wSecond, 58);
    EXPECT_EQ(st.wDayOfWeek, 4) << "kept";
    EXPECT_EQ(st.wMilliseconds, 321) << "kept";
}

TEST(FileTimeConversionTest, DateTimeComparesFieldByField)
{
    const DateTime midnight{2024, 1, 1, 0, 0, 0};
    EXPECT_LT(midnight, (DateTime{2024, 1, 1, 0, 0, 1}));
    // The first field that differs decides: the year wins here although all the later fields of
    // the other record are larger or equal.
    EXPECT_GT(midnight, (DateTime{2023, 12, 31, 23, 59, 59}));
    EXPECT_LE(midnight, midnight);
    EXPECT_GE(midnight, midnight);
    EXPECT_EQ(midnight, (DateTime{2024, 1, 1, 0, 0, 0}));
    EXPECT_NE((Date{2024, 1, 1}), (Date{2024, 1, 2}));
}

TEST(FileTimeTextTest, FixedInstants)
{
    struct Case {
        DateTime dt;
        const char* text;
    };
    // The year is padded to four places with the stream's fill, here a blank, and a fifth digit is
    // not cut off. The other fields are padded with zeros to two digits.
    const Case cases[] = {
        {{2024, 3, 7, 9, 5, 0}, "2024-03-07 09:05:00"},
        {{1999, 12, 31, 23, 59, 59}, "1999-12-31 23:59:59"},
        {{980, 1, 2, 3, 4, 5}, " 980-01-02 03:04:05"},
        {{10000, 10, 10, 10, 10, 10}, "10000-10-10 10:10:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream out;
        write_datetime(c.dt, out);
        EXPECT_EQ(out.str(), c.text);
    }
    EXPECT_EQ(text_of(stamp_of(2024, 3, 7, 9, 5, 0)), "2024-03-07 09:05:00");
}

TEST(FileTimeTextTest, YearUsesTheStreamsFillAndLeavesABlank)
{
    std::ostringstream out;
    out << std::setfill('*');
    write_datetime(DateTime{42, 1, 1, 0, 0, 0}, out);
    // Prints 7 in three places to reveal the fill left behind: it is a blank, not the star set
    // before the call.
    out << std::setw(3) << 7;
    EXPECT_EQ(out.str(), "**42-01-01 00:00:00  7");
}

// Digit grouping of a locale must not reach the stored text.
TEST(FileTimeTextTest, GroupingLocaleDoesNotTouchTheDigits)
{
    struct Grouping : std::numpunct<char> {
        char do_thousands_sep() const override { return '.'; }
        // The character with the value 3 asks for groups of three digits, which would turn the
        // year into 2.024.
        std::string do_grouping() const override { return "\3"; }
    };
    std::ostringstream out;
    // The locale takes over the facet and deletes it, so there is no delete here.
    out.imbue(std::locale(std::locale::classic(), new Grouping));
    write_datetime(DateTime{2024, 3, 7, 9, 5, 0}, out);
    EXPECT_EQ(out.str(), "2024-03-07 09:05:00");
}

TEST_F(FileTimeClockTest, ClockReadingsFollowTheInjectedClock)
{
    struct Case {
        const char* what;
        FILETIME utc;
        const char* local;
        int32_t bias;
    };
    const Case cases[] = {
        {"winter", stamp_of(2024, 1, 15, 10, 0, 0, 250), "2024-01-15 11:00:00", -60},
        {"summer", stamp_of(2024, 7, 1, 10, 0, 0), "2024-07-01 12:00:00", -120},
        {"across the turn of the year", stamp_of(2023, 12, 31, 23, 30, 0), "2024-01-01 00:30:00", -60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the scope object that installs it, so it is destroyed after that object
        // and the installed clock never dangles.
        sys::FakeClock clock(sys::filetime_to_u64(c.utc));
        sys::ScopedClock installed(clock);

        FILETIME utc;
        now_utc(utc);
        // The part below one millisecond, 10,000 ticks, is cut off. The conversion to a signed
        // type comes before the minus, as negating the unsigned value would wrap around.
        EXPECT_EQ(utc - c.utc, -int64_t(sys::filetime_to_u64(c.utc) % 10'000)) << "whole milliseconds";
        FILETIME local;
        now_local(local);
        EXPECT_EQ(text_of(local), c.local);
        FILETIME localWithBias;
        int32_t bias = 0;
        now_local_bias(localWithBias, bias);
        EXPECT_EQ(text_of(localWithBias), c.local);
        EXPECT_EQ(bias, c.bias);
        // The bias is in minutes and is what must be added to local time to get UTC: in the winter
        // case 10:00 minus 11:00 is -60 minutes.
        EXPECT_EQ(utc - localWithBias, int64_t(bias) * 60 * kSecond);
    }
}

} // namespace
