/*
 * Checks the Windows-style time functions: conversion between SYSTEMTIME fields and FILETIME ticks
 * of 100 ns since 1601, conversion between UTC and local time, and the clock, tick count and sleep
 * calls. Expected values are mostly built with make_time and ticks_of, so the table of known
 * instants, which holds literal tick counts, is what anchors the rest. The zone tests change TZ
 * and the clock tests install a replacement clock; both are process-wide, and the fixtures restore
 * them after each test.
 */
#include "platform/sys/wintime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>

#include "platform/sys/fakeclock.h"

namespace
{

using sys::FILETIME;
using sys::SYSTEMTIME;

// Does no range checks, so month 13 or 1000 milliseconds pass through for the rejection tests. The
// day of the week is not set here; tests that need it compare with a separate value.
SYSTEMTIME make_time(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    SYSTEMTIME st;
    st.wYear = static_cast<uint16_t>(y);
    st.wMonth = static_cast<uint16_t>(mo);
    st.wDay = static_cast<uint16_t>(d);
    st.wHour = static_cast<uint16_t>(h);
    st.wMinute = static_cast<uint16_t>(mi);
    st.wSecond = static_cast<uint16_t>(s);
    st.wMilliseconds = static_cast<uint16_t>(ms);
    return st;
}

// Uses EXPECT because the fatal ASSERT macros need a function returning void. A failed conversion
// is recorded, but a value is still returned and the caller goes on.
uint64_t ticks_of(const SYSTEMTIME& st)
{
    FILETIME ft;
    EXPECT_TRUE(sys::SystemTimeToFileTime(st, ft));
    return sys::filetime_to_u64(ft);
}

struct KnownInstant {
    SYSTEMTIME time;
    uint16_t day_of_week; // 0 = Sunday
    uint64_t ticks;
};

// Days from 1601-01-01 x 864000000000 + time of day in 100 ns units.
const KnownInstant kKnownInstants[] = {
    {make_time(1601, 1, 1), 1, 0},
    {make_time(1970, 1, 1), 4, 116'444'736'000'000'000},
    // 154561 days, then 07:08:09.045.
    {make_time(2024, 3, 5, 7, 8, 9, 45), 2, 133'540'960'890'450'000},
    {make_time(2000, 2, 29), 2, 125'962'560'000'000'000},
    // 1900 is not a leap year: 28 February is followed by 1 March.
    {make_time(1900, 2, 28), 3, 94'404'960'000'000'000},
    {make_time(1900, 3, 1), 4, 94'405'824'000'000'000},
    {make_time(30827, 12, 31, 23, 59, 59, 999), 5, 9'223'149'887'999'990'000},
};

// For 2024-03-05, 154561 days x 864000000000 plus 25689.045 s x 10000000 gives 133540960890450000.
// Its weekday is (154561 + 1) % 7 = 2, a Tuesday, since day 0 was a Monday.
TEST(WinTimeConversion, KnownInstantsBothWays)
{
    for (const KnownInstant& c : kKnownInstants) {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(ticks_of(c.time), c.ticks);

        SYSTEMTIME back;
        // Fatal, because the fields of back mean nothing if the conversion fails.
        ASSERT_TRUE(sys::FileTimeToSystemTime(sys::u64_to_filetime(c.ticks), back));
        EXPECT_EQ(back.wYear, c.time.wYear);
        EXPECT_EQ(back.wMonth, c.time.wMonth);
        EXPECT_EQ(back.wDay, c.time.wDay);
        EXPECT_EQ(back.wDayOfWeek, c.day_of_week);
        EXPECT_EQ(back.wHour, c.time.wHour);
        EXPECT_EQ(back.wMinute, c.time.wMinute);
        EXPECT_EQ(back.wSecond, c.time.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
    }
}

// A FILETIME is two 32-bit halves; joining them again must give the full 64-bit count without
// losing or swapping bits.
TEST(WinTimeConversion, FiletimeHalvesSplitAt32Bits)
{
    const FILETIME ft = sys::u64_to_filetime(133'540'960'890'450'000ull);
    EXPECT_EQ(ft.dwHighDateTime, 133'540'960'890'450'000ull >> 32);
    EXPECT_EQ(ft.dwLowDateTime, static_cast<uint32_t>(133'540'960'890'450'000ull));
    EXPECT_EQ(sys::filetime_to_u64(ft), 133'540'960'890'450'000ull);
}

TEST(WinTimeConversion, LeapYearRules)
{
    struct Case {
        int year;
        bool has_29_february;
    };
    // 1900 and 2100 are divisible by 100 but not by 400, so they have no 29 February, while 2000
    // has one. 1604 is the first leap year after the 1601 epoch.
    const Case cases[] = {{1900, false}, {2000, true},  {2024, true},
                          {2023, false}, {2100, false}, {1604, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        FILETIME ft;
        // Checks the rule from the field side; the step below checks it from the tick side by
        // adding one day of 864000000000 ticks to 28 February.
        EXPECT_EQ(sys::SystemTimeToFileTime(make_time(c.year, 2, 29), ft), c.has_29_february);
        // The day after 28 February is 29 February or 1 March.
        SYSTEMTIME next;
        ASSERT_TRUE(sys::FileTimeToSystemTime(
            sys::u64_to_filetime(ticks_of(make_time(c.year, 2, 28)) + 864'000'000'000ull), next));
        EXPECT_EQ(next.wMonth, c.has_29_february ? 2 : 3);
        EXPECT_EQ(next.wDay, c.has_29_february ? 29 : 1);
    }
}

TEST(WinTimeConversion, InvalidFieldsAreRejectedAndOutputUntouched)
{
    // Each row has a single field out of range and the others valid, so a missing check for that
    // field shows up on its own.
    const SYSTEMTIME invalid[] = {
        make_time(1600, 12, 31),
        make_time(30828, 1, 1),
        make_time(2024, 0, 1),
        make_time(2024, 13, 1),
        make_time(2024, 1, 0),
        make_time(2024, 4, 31),
        make_time(2023, 2, 29),
        make_time(2024, 1, 1, 24),
        make_time(2024, 1, 1, 0, 60),
        make_time(2024, 1, 1, 0, 0, 60),
        make_time(2024, 1, 1, 0, 0, 0, 1000),
    };
    for (const SYSTEMTIME& st : invalid) {
        SCOPED_TRACE(testing::Message() << st.wYear << "-" << st.wMonth << "-" << st.wDay << " " << st.wHour
                                        << ":" << st.wMinute << ":" << st.wSecond << "." << st.wMilliseconds);
        // The 42 is a marker: a rejected conversion must leave the caller's value as it was.
        FILETIME ft = sys::u64_to_filetime(42);
        EXPECT_FALSE(sys::SystemTimeToFileTime(st, ft));
        EXPECT_EQ(sys::filetime_to_u64(ft), 42u);
    }
}

TEST(WinTimeConversion, FiletimesBeyondTheLastYearAreRejected)
{
    // The first value is one millisecond (10000 ticks) past the last accepted one. It is still
    // below 0x8000000000000000, so a test of the top bit alone would not reject it.
    const uint64_t beyond[] = {
        9'223'149'887'999'990'000ull + 10'000, // 30828-01-01 00:00:00.000
        0x8000'0000'0000'0000ull,
        ~0ull,
    };
    for (uint64_t ticks : beyond) {
        // A valid date beforehand shows that a failed call does not write its output.
        SYSTEMTIME st = make_time(1999, 9, 9);
        EXPECT_FALSE(sys::FileTimeToSystemTime(sys::u64_to_filetime(ticks), st)) << ticks;
        EXPECT_EQ(st.wYear, 1999);
    }
}

TEST(WinTimeConversion, RoundTripKeepsEveryMillisecond)
{
    // The fixed seed repeats the same draws on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937_64 random(7);
    // Draws whole milliseconds and scales them by 10000 ticks, because SYSTEMTIME cannot hold
    // anything finer and other values would not survive the round trip. Both ends of the range can
    // be drawn.
    std::uniform_int_distribution<uint64_t> any_ms(0, 9'223'149'887'999'990'000ull / 10'000);
    for (int i = 0; i < 20'000; ++i) {
        const uint64_t ticks = any_ms(random) * 10'000;
        SYSTEMTIME st;
        ASSERT_TRUE(sys::FileTimeToSystemTime(sys::u64_to_filetime(ticks), st)) << ticks;
        // The 1 is added because day 0, 1 January 1601, was a Monday and Sunday counts as 0.
        ASSERT_EQ(ticks_of(st), ticks);
        // Day of the week advances with the day count.
        ASSERT_EQ(st.wDayOfWeek, (ticks / 864'000'000'000ull + 1) % 7) << ticks;
    }
}

// The value lies 19999 ticks, or 1.9999 ms, after the start of 1970. It must read as 1 ms;
// rounding would give 2.
TEST(WinTimeConversion, SubMillisecondTicksAreTruncated)
{
    SYSTEMTIME st;
    ASSERT_TRUE(sys::FileTimeToSystemTime(sys::u64_to_filetime(116'444'736'000'019'999ull), st));
    EXPECT_EQ(st.wSecond, 0);
    EXPECT_EQ(st.wMilliseconds, 1);
}

// Sets TZ for one test and puts the previous value back. POSIX rule strings
// need no zone files on the machine; "CET-1CEST,M3.5.0,M10.5.0/3" is the
// Central European rule (Berlin) in force since 1996.
class WinTimeZoneTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Copied into a string at once, since the pointer from getenv may not survive the later
        // setenv.
        if (const char* old = std::getenv("TZ"))
            saved_ = old;
    }
    void TearDown() override
    {
        // An unset TZ is not the same as an empty one, so a variable that was absent is removed
        // again instead of being set to "".
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps its own parsed copy of the zone, so changing the variable is not
        // enough without tzset.
        tzset();
        sys::set_clock(nullptr);
    }
    // May be called several times in one test, as each call replaces the zone for the whole
    // process.
    static void use_zone(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }

  private:
    // Empty when TZ was not set before the test.
    std::optional<std::string> saved_;
};

// POSIX offsets are what is added to local time to reach UTC, so "-1" means one hour ahead of it.
// Summer time runs from the last Sunday in March at 02:00 to the last Sunday in October at 03:00,
// which in 2024 are 31 March and 27 October.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kUsEastern = "EST5EDT,M3.2.0,M11.1.0";

TEST_F(WinTimeZoneTest, UtcToLocalAndBiasSign)
{
    struct Case {
        const char* tz;
        SYSTEMTIME utc;
        SYSTEMTIME local;
        // In minutes, with UTC = local + bias, so zones ahead of UTC are negative: 12:00 UTC shown
        // as 13:00 gives -60, and as 07:00 gives 300.
        int32_t bias;
    };
    // Covers winter and summer on both sides of UTC. The row for 31 December carries the hour into
    // the next day, month and year.
    const Case cases[] = {
        {kCentralEurope, make_time(2024, 1, 15, 12), make_time(2024, 1, 15, 13), -60},
        {kCentralEurope, make_time(2024, 7, 15, 12), make_time(2024, 7, 15, 14), -120},
        {kCentralEurope, make_time(2024, 12, 31, 23, 30), make_time(2025, 1, 1, 0, 30), -60},
        {kUsEastern, make_time(2024, 1, 15, 12), make_time(2024, 1, 15, 7), 300},
        {kUsEastern, make_time(2024, 7, 15, 12), make_time(2024, 7, 15, 8), 240},
        {"UTC0", make_time(2024, 7, 15, 12), make_time(2024, 7, 15, 12), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tz << " " << c.utc.wMonth);
        use_zone(c.tz);
        const FILETIME utc = sys::u64_to_filetime(ticks_of(c.utc));
        FILETIME local;
        ASSERT_TRUE(sys::FileTimeToLocalFileTime(utc, local));
        EXPECT_EQ(sys::filetime_to_u64(local), ticks_of(c.local));
        EXPECT_EQ(sys::time_zone_bias_minutes(utc), c.bias);
        // UTC = local + bias.
        EXPECT_EQ(sys::filetime_to_u64(utc),
                  sys::filetime_to_u64(local) + static_cast<int64_t>(c.bias) * 60 * 10'000'000);

        FILETIME back;
        // The way back must be exact here because none of the rows falls into a repeated local
        // hour.
        ASSERT_TRUE(sys::LocalFileTimeToFileTime(local, back));
        EXPECT_EQ(sys::filetime_to_u64(back), sys::filetime_to_u64(utc));
    }
}

TEST_F(WinTimeZoneTest, RoundTripThroughAYearOfHours)
{
    use_zone(kCentralEurope);
    const uint64_t hour = 36'000'000'000ull;
    // The extra 0.1234567 s shows that the zone conversions keep ticks that a SYSTEMTIME could not
    // hold.
    const uint64_t start = ticks_of(make_time(2024, 1, 1)) + 1'234'567; // off the whole second
    // The first pass of the repeated night hour (01:00-02:00 UTC on 27 October
    // is 02:00-03:00 summer time) reads back as the later, standard-time pass.
    const uint64_t repeated_from = ticks_of(make_time(2024, 10, 27, 0));
    // 2024 is a leap year, so 366 days give 8784 hourly steps, crossing both clock changes.
    for (uint64_t t = start; t < start + 366 * 24 * hour; t += hour) {
        FILETIME local;
        FILETIME back;
        ASSERT_TRUE(sys::FileTimeToLocalFileTime(sys::u64_to_filetime(t), local));
        ASSERT_TRUE(sys::LocalFileTimeToFileTime(local, back));
        // Exactly one step lies in the window. It maps to 02:00 local, which is read back with the
        // standard offset and so lands one hour later.
        const uint64_t expected = t >= repeated_from && t < repeated_from + hour ? t + hour : t;
        ASSERT_EQ(sys::filetime_to_u64(back), expected) << t;
    }
}

TEST_F(WinTimeZoneTest, AmbiguousAndSkippedLocalTimes)
{
    use_zone(kCentralEurope);
    struct Case {
        SYSTEMTIME local;
        SYSTEMTIME utc;
    };
    // The last two rows are an hour and a second apart on the local clock but only one second
    // apart in UTC, because the hour between them was skipped.
    const Case cases[] = {
        // Repeated hour in autumn: read as standard time (+1).
        {make_time(2024, 10, 27, 2, 30), make_time(2024, 10, 27, 1, 30)},
        // Skipped hour in spring: read with the offset before the change, so
        // 02:30 is 03:30 summer time.
        {make_time(2024, 3, 31, 2, 30), make_time(2024, 3, 31, 1, 30)},
        {make_time(2024, 3, 31, 1, 59, 59), make_time(2024, 3, 31, 0, 59, 59)},
        {make_time(2024, 3, 31, 3, 0), make_time(2024, 3, 31, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.local.wMonth << " " << c.local.wHour << ":" << c.local.wMinute);
        FILETIME utc;
        ASSERT_TRUE(sys::LocalFileTimeToFileTime(sys::u64_to_filetime(ticks_of(c.local)), utc));
        EXPECT_EQ(sys::filetime_to_u64(utc), ticks_of(c.utc));
    }
}

TEST_F(WinTimeZoneTest, ConversionsThatLeaveTheRangeFail)
{
    use_zone(kUsEastern);
    // One marker value serves all three failing calls; the check at the end shows that none of
    // them wrote to it.
    FILETIME out = sys::u64_to_filetime(42);
    // Local time before 1601 does not exist as a FILETIME.
    EXPECT_FALSE(sys::FileTimeToLocalFileTime(sys::u64_to_filetime(0), out));
    // East of Greenwich the danger is in the other direction: local 0 minus one hour would lie
    // before 1601, and an unsigned count would wrap to a huge value.
    use_zone(kCentralEurope);
    EXPECT_FALSE(sys::LocalFileTimeToFileTime(sys::u64_to_filetime(0), out));
    EXPECT_FALSE(sys::FileTimeToLocalFileTime(sys::u64_to_filetime(0x8000'0000'0000'0000ull), out));
    EXPECT_EQ(sys::filetime_to_u64(out), 42u);
}

TEST_F(WinTimeZoneTest, CurrentBiasAndLocalTimeFollowTheProgramClock)
{
    use_zone(kCentralEurope);
    // Declared before the ScopedClock, so it is destroyed after it and the installed clock never
    // points to a dead object.
    sys::FakeClock fake(ticks_of(make_time(2024, 7, 15, 12, 0, 5, 250)));
    sys::ScopedClock installed(fake);
    // The form without an argument takes the instant from the installed clock, so the July date
    // gives summer time whatever the machine's date is.
    EXPECT_EQ(sys::time_zone_bias_minutes(), -120);

    SYSTEMTIME local;
    sys::GetLocalTime(local);
    EXPECT_EQ(local.wHour, 14);
    EXPECT_EQ(local.wSecond, 5);
    EXPECT_EQ(local.wMilliseconds, 250);
    SYSTEMTIME utc;
    sys::GetSystemTime(utc);
    EXPECT_EQ(utc.wHour, 12);
    EXPECT_EQ(utc.wDayOfWeek, 1);

    // Moving the same clock to January changes the answer, so the bias must not be cached from the
    // first call.
    fake.set_utc(ticks_of(make_time(2024, 1, 15, 12)));
    EXPECT_EQ(sys::time_zone_bias_minutes(), -60);
}

class WinTimeFakeClockTest : public testing::Test
{
  protected:
    // Drops an installed clock even when a test stops early, so that later tests do not run on it.
    void TearDown() override { sys::set_clock(nullptr); }
};

TEST_F(WinTimeFakeClockTest, TickCountWrapsAt32Bits)
{
    // The second argument is the starting tick count, ten milliseconds short of the 32-bit wrap.
    // Adding 20 gives 0x10000000A, whose low half is 10.
    sys::FakeClock fake(sys::FakeClock::kDefaultUtcTicks, 0xFFFF'FFFFull - 9);
    sys::ScopedClock installed(fake);
    EXPECT_EQ(sys::GetTickCount(), 0xFFFF'FFF6u);
    fake.advance(20);
    EXPECT_EQ(sys::GetTickCount(), 10u);
    EXPECT_EQ(sys::GetTickCount64(), 0x1'0000'000Aull);
    // The difference of two 32-bit ticks still gives the elapsed time.
    EXPECT_EQ(sys::GetTickCount() - 0xFFFF'FFF6u, 20u);
}

TEST_F(WinTimeFakeClockTest, SleepMovesTheFakeTimeInsteadOfWaiting)
{
    sys::FakeClock fake;
    sys::ScopedClock installed(fake);
    const uint64_t tick = sys::GetTickCount64();
    FILETIME before;
    sys::GetSystemTimeAsFileTime(before);

    // Both times must move together: the tick count by 3600000 ms, and the wall clock by 3600 s x
    // 10000000 = 36000000000 ticks.
    sys::Sleep(3'600'000); // an hour, at once
    EXPECT_EQ(sys::GetTickCount64(), tick + 3'600'000);
    FILETIME after;
    sys::GetSystemTimeAsFileTime(after);
    EXPECT_EQ(sys::filetime_to_u64(after) - sys::filetime_to_u64(before), 36'000'000'000ull);
}

TEST_F(WinTimeFakeClockTest, SetClockNullRestoresTheSystemClock)
{
    // Lives outside the inner block so that its address can still be compared after the
    // ScopedClock has gone.
    sys::FakeClock fake;
    {
        sys::ScopedClock installed(fake);
        EXPECT_EQ(&sys::clock(), &fake);
    }
    EXPECT_NE(&sys::clock(), &fake);

    // The system clock's wall time uses the 1601 epoch.
    FILETIME now;
    sys::GetSystemTimeAsFileTime(now);
    // 11644473600 is the number of seconds in the 134774 days from 1601 to 1970. The cast to a
    // signed type comes before the subtraction, so a time before 1970 would turn negative and not
    // wrap.
    const int64_t unix_now = static_cast<int64_t>(sys::filetime_to_u64(now) / 10'000'000) - 11'644'473'600;
    // The two clocks are read one after the other, so a few seconds of difference are allowed.
    EXPECT_LE(std::llabs(unix_now - static_cast<int64_t>(std::time(nullptr))), 5);

    const uint64_t t1 = sys::GetTickCount64();
    const uint64_t t2 = sys::GetTickCount64();
    // Equal values are fine, since both reads can fall within the same millisecond; only a step
    // backwards fails.
    EXPECT_LE(t1, t2);
}

} // namespace
