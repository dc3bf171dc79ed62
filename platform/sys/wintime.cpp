#include "platform/sys/wintime.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/sys/clockwait.h"

namespace sys
{

namespace
{

constexpr int64_t kTicksPerMs = 10'000;
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerDay = 864'000'000'000;
// 1601-01-01 to 1970-01-01.
constexpr int64_t kDaysFrom1601To1970 = 134'774;
constexpr int64_t kSecondsFrom1601To1970 = kDaysFrom1601To1970 * 86'400;
constexpr uint64_t kMaxTicks = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
constexpr int kMinYear = 1601;
constexpr int kMaxYear = 30827;

bool is_leap_year(int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned days_in_month(int64_t y, unsigned m)
{
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap_year(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (the eras of 400 years
// repeat exactly, so the count is done within one era).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146'097 + doe - 719'468;
}

void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719'468;
    const int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const int64_t doe = z - era * 146'097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// Floor division for the seconds of an instant (ticks are never negative
// here, but the seconds since 1970 may be).
int64_t unix_seconds(int64_t ticks)
{
    return ticks / kTicksPerSecond - kSecondsFrom1601To1970;
}

struct ZoneOffset {
    int64_t seconds = 0; // local = UTC + seconds
    bool daylight = false;
};

// The zone's offset at a UTC instant (seconds since 1970). The zone is read
// once per process (tzset): calling tzset on every conversion would rewrite
// glibc's zone globals from every thread that converts a time. The program
// never changes TZ while it runs; code that does (tests) calls tzset itself.
bool zone_offset_at(int64_t unix_time, ZoneOffset& out)
{
    const time_t t = static_cast<time_t>(unix_time);
    struct tm parts {
    };
    static std::once_flag zoneRead;
    std::call_once(zoneRead, [] { tzset(); });
    if (localtime_r(&t, &parts) == nullptr)
        return false;
    out.seconds = parts.tm_gmtoff;
    out.daylight = parts.tm_isdst > 0;
    return true;
}

class SystemClock final : public Clock
{
  public:
    FILETIME now_utc() override
    {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        const int64_t ticks =
            (static_cast<int64_t>(ts.tv_sec) + kSecondsFrom1601To1970) * kTicksPerSecond + ts.tv_nsec / 100;
        return u64_to_filetime(static_cast<uint64_t>(ticks < 0 ? 0 : ticks));
    }

    uint64_t tick_ms() override
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1'000'000u;
    }

    void sleep_ms(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

std::atomic<Clock*> g_installed_clock{nullptr};

} // namespace

namespace detail
{

Clock& system_clock()
{
    // Never destroyed: a thread still waiting or reading the time while the
    // program's statics are torn down at exit keeps a live clock.
    static SystemClock* const instance = new SystemClock;
    return *instance;
}

} // namespace detail

uint64_t filetime_to_u64(const FILETIME& ft)
{
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME u64_to_filetime(uint64_t ticks)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<uint32_t>(ticks);
    ft.dwHighDateTime = static_cast<uint32_t>(ticks >> 32);
    return ft;
}

bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME& ft)
{
    if (st.wYear < kMinYear || st.wYear > kMaxYear)
        return false;
    if (st.wMonth < 1 || st.wMonth > 12)
        return false;
    if (st.wDay < 1 || st.wDay > days_in_month(st.wYear, st.wMonth))
        return false;
    if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999)
        return false;
    // The day of the week is not read, as on Windows.
    const int64_t days = days_from_civil(st.wYear, st.wMonth, st.wDay) + kDaysFrom1601To1970;
    const int64_t ticks = days * kTicksPerDay +
                          ((st.wHour * 60 + st.wMinute) * int64_t{60} + st.wSecond) * kTicksPerSecond +
                          st.wMilliseconds * kTicksPerMs;
    ft = u64_to_filetime(static_cast<uint64_t>(ticks));
    return true;
}

bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME& st)
{
    const uint64_t raw = filetime_to_u64(ft);
    if (raw > kMaxTicks)
        return false;
    const auto ticks = static_cast<int64_t>(raw);
    const int64_t days = ticks / kTicksPerDay;
    int64_t in_day = ticks % kTicksPerDay;
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civil_from_days(days - kDaysFrom1601To1970, year, month, day);
    if (year > kMaxYear)
        return false;

    SYSTEMTIME out;
    out.wYear = static_cast<uint16_t>(year);
    out.wMonth = static_cast<uint16_t>(month);
    out.wDay = static_cast<uint16_t>(day);
    out.wDayOfWeek = static_cast<uint16_t>((days + 1) % 7); // 1601-01-01 was a Monday
    out.wHour = static_cast<uint16_t>(in_day / (3600 * kTicksPerSecond));
    in_day %= 3600 * kTicksPerSecond;
    out.wMinute = static_cast<uint16_t>(in_day / (60 * kTicksPerSecond));
    in_day %= 60 * kTicksPerSecond;
    out.wSecond = static_cast<uint16_t>(in_day / kTicksPerSecond);
    in_day %= kTicksPerSecond;
    out.wMilliseconds = static_cast<uint16_t>(in_day / kTicksPerMs);
    st = out;
    return true;
}

bool FileTimeToLocalFileTime(const FILETIME& utc, FILETIME& local)
{
    const uint64_t raw = filetime_to_u64(utc);
    if (raw > kMaxTicks)
        return false;
    const auto ticks = static_cast<int64_t>(raw);
    ZoneOffset offset;
    if (!zone_offset_at(unix_seconds(ticks), offset))
        return false;
    const int64_t shift = offset.seconds * kTicksPerSecond;
    if (shift > 0 ? ticks > std::numeric_limits<int64_t>::max() - shift : ticks < -shift)
        return false;
    local = u64_to_filetime(static_cast<uint64_t>(ticks + shift));
    return true;
}

// A local time may be ambiguous (the repeated hour when daylight saving ends)
// or missing (the hour skipped when it begins). The offsets in force a day
// before and a day after are the candidates: one that maps back to the same
// local time is taken, standard time when both do; a skipped local time is
// read with the offset in force before the change (02:30 in a spring-forward
// night becomes 03:30 daylight time).
bool LocalFileTimeToFileTime(const FILETIME& local, FILETIME& utc)
{
    const uint64_t raw = filetime_to_u64(local);
    if (raw > kMaxTicks)
        return false;
    const auto ticks = static_cast<int64_t>(raw);
    const int64_t local_seconds = unix_seconds(ticks);

    ZoneOffset before;
    ZoneOffset after;
    if (!zone_offset_at(local_seconds - 86'400, before) || !zone_offset_at(local_seconds + 86'400, after))
        return false;

    bool found = false;
    ZoneOffset chosen = before;
    for (const ZoneOffset& candidate : {before, after}) {
        ZoneOffset actual;
        if (!zone_offset_at(local_seconds - candidate.seconds, actual))
            return false;
        if (actual.seconds != candidate.seconds)
            continue;
        if (!found || (chosen.daylight && !actual.daylight))
            chosen = actual;
        found = true;
    }

    const int64_t shift = chosen.seconds * kTicksPerSecond;
    if (shift > 0 ? ticks < shift : ticks > std::numeric_limits<int64_t>::max() + shift)
        return false;
    utc = u64_to_filetime(static_cast<uint64_t>(ticks - shift));
    return true;
}

int32_t time_zone_bias_minutes(const FILETIME& utc)
{
    const uint64_t raw = filetime_to_u64(utc);
    ZoneOffset offset;
    if (raw > kMaxTicks || !zone_offset_at(unix_seconds(static_cast<int64_t>(raw)), offset))
        return 0;
    return static_cast<int32_t>(-offset.seconds / 60);
}

int32_t time_zone_bias_minutes()
{
    return time_zone_bias_minutes(clock().now_utc());
}

Clock& clock()
{
    Clock* installed = g_installed_clock.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : detail::system_clock();
}

void set_clock(Clock* c)
{
    g_installed_clock.store(c, std::memory_order_release);
    // Waits on the old clock carry their remaining time over to the new one.
    notify_clock_waiters();
}

void GetSystemTimeAsFileTime(FILETIME& ft)
{
    ft = clock().now_utc();
}

void GetSystemTime(SYSTEMTIME& st)
{
    FileTimeToSystemTime(clock().now_utc(), st);
}

void GetLocalTime(SYSTEMTIME& st)
{
    const FILETIME utc = clock().now_utc();
    FILETIME local;
    if (!FileTimeToLocalFileTime(utc, local))
        local = utc;
    FileTimeToSystemTime(local, st);
}

uint32_t GetTickCount()
{
    return static_cast<uint32_t>(clock().tick_ms());
}

uint64_t GetTickCount64()
{
    return clock().tick_ms();
}

void Sleep(uint32_t ms)
{
    clock().sleep_ms(ms);
}

} // namespace sys
