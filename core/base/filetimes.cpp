/*
 * Does arithmetic, rounding and calendar conversion on FILETIME stamps. The two 32-bit halves are
 * joined into one 64-bit count of 100 ns ticks, worked on as a plain integer and split again;
 * spans between stamps are signed tick counts. Calendar fields go through SYSTEMTIME in both
 * directions, and a stamp or date that does not convert is reported by a false result.
 */
#include "core/base/filetimes.h"

#include <cmath>
#include <iomanip>
#include <ostream>
#include <string>

namespace k7700
{

namespace
{

uint64_t ticks(const FILETIME& stamp)
{
    return sys::filetime_to_u64(stamp);
}

constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;

// Two characters wide, padded with zeros, without the stream's locale
// (a grouping locale must not touch the digits).
std::string two_digits(int32_t value)
{
    // 7 becomes "07"; a longer number is left whole.
    std::string text = std::to_string(value);
    if (text.size() < 2)
        text.insert(0, 2 - text.size(), '0');
    return text;
}

} // namespace

uint64_t make_u64(uint32_t low, uint32_t high)
{
    // The cast comes before the shift because shifting a 32-bit value by 32 is undefined; high 1
    // and low 2 give 4294967298.
    return (uint64_t(high) << 32) | low;
}

bool operator==(const FILETIME& a, const FILETIME& b)
{
    return ticks(a) == ticks(b);
}
bool operator!=(const FILETIME& a, const FILETIME& b)
{
    return ticks(a) != ticks(b);
}
bool operator<(const FILETIME& a, const FILETIME& b)
{
    return ticks(a) < ticks(b);
}
bool operator<=(const FILETIME& a, const FILETIME& b)
{
    return ticks(a) <= ticks(b);
}
bool operator>(const FILETIME& a, const FILETIME& b)
{
    return ticks(a) > ticks(b);
}
bool operator>=(const FILETIME& a, const FILETIME& b)
{
    return ticks(a) >= ticks(b);
}

int64_t operator-(const FILETIME& a, const FILETIME& b)
{
    // The unsigned difference wraps and the cast makes it negative again: 5 - 8 gives -3. This
    // holds while the stamps lie less than 2^63 ticks apart.
    return static_cast<int64_t>(ticks(a) - ticks(b));
}

FILETIME operator+(const FILETIME& stamp, int64_t span)
{
    // A negative span works through the same wraparound: 100 plus -30 gives 70. A result below
    // zero would wrap to a very late stamp, so the caller keeps the sum in range.
    return sys::u64_to_filetime(ticks(stamp) + static_cast<uint64_t>(span));
}

FILETIME& operator+=(FILETIME& stamp, int64_t span)
{
    stamp = stamp + span;
    return stamp;
}

FILETIME& operator-=(FILETIME& stamp, int64_t span)
{
    stamp = sys::u64_to_filetime(ticks(stamp) - static_cast<uint64_t>(span));
    return stamp;
}

FILETIME add_seconds(double seconds, const FILETIME& stamp)
{
    // The limit tested next lies just under the largest int64, about 9.223e18, so the later cast
    // is defined.
    const double span = seconds * double(kTicksPerSecond);
    // Beyond the 64-bit range (or NaN) there is no stamp to move to.
    if (!(std::fabs(span) < 9.2e18))
        return stamp;
    return stamp + static_cast<int64_t>(span); // truncates toward zero
}

double seconds_between(const FILETIME& a, const FILETIME& b)
{
    return span_seconds(a - b);
}

double span_seconds(int64_t span)
{
    return double(span) / double(kTicksPerSecond);
}

// 3725 seconds split into 1, 2 and 5. Hours are not wrapped at 24, and a negative span gives parts
// that are negative or zero.
void split_hms(int64_t span, int32_t& hours, int32_t& minutes, int32_t& seconds)
{
    const int64_t whole = span / kTicksPerSecond;
    const int64_t allMinutes = whole / 60;
    hours = static_cast<int32_t>(allMinutes / 60);
    minutes = static_cast<int32_t>(allMinutes % 60);
    seconds = static_cast<int32_t>(whole % 60);
}

void split_hmsms(int64_t span, int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& milliseconds)
{
    split_hms(span, hours, minutes, seconds);
    // 10,000 ticks make a millisecond: 12,345,678 ticks are 1234 ms, which leaves 234 beside the 1
    // second.
    milliseconds = static_cast<int32_t>((span / 10'000) % 1000);
}

// Goes down to a multiple of the step, not to the nearest: 27 with step 10 becomes 20. A step of
// zero or less changes nothing.
void filetime_round(FILETIME& stamp, int64_t step)
{
    if (step <= 0)
        return;
    const uint64_t s = static_cast<uint64_t>(step);
    stamp = sys::u64_to_filetime(ticks(stamp) / s * s);
}

FILETIME filetime_floor(const FILETIME& stamp, int64_t step)
{
    if (step <= 0)
        return stamp;
    return sys::u64_to_filetime(ticks(stamp) - ticks(stamp) % static_cast<uint64_t>(step));
}

int64_t span_margin(const FILETIME& a, const FILETIME& b)
{
    if (!(a < b))
        return 0;
    // Multiplying first keeps short spans from vanishing: 39 ticks give 195 / 100 = 1, where
    // dividing first would give 0.
    return (b - a) * 5 / 100;
}

// Both ends are computed before either output is written, so the outputs may be the same variables
// as a and b. An interval from 1000 to 2000 becomes 950 to 2050; an empty or reversed one keeps
// its ends.
void widen_interval(const FILETIME& a, const FILETIME& b, FILETIME& widenedA, FILETIME& widenedB)
{
    const int64_t margin = span_margin(a, b);
    FILETIME first = a;
    first -= margin;
    const FILETIME second = b + margin;
    widenedA = first;
    widenedB = second;
}

void copy_filetime(FILETIME& dst, const FILETIME& src)
{
    dst = src;
}

bool is_zero_filetime(const FILETIME& stamp)
{
    return stamp.dwLowDateTime == 0 && stamp.dwHighDateTime == 0;
}

void now_local(FILETIME& stamp)
{
    SYSTEMTIME st;
    sys::GetLocalTime(st);
    sys::SystemTimeToFileTime(st, stamp);
}

void now_utc(FILETIME& stamp)
{
    SYSTEMTIME st;
    sys::GetSystemTime(st);
    sys::SystemTimeToFileTime(st, stamp);
}

void now_local_bias(FILETIME& stamp, int32_t& bias)
{
    // The local time and the bias both belong to one reading of the clock, so
    // a change of daylight saving between two readings cannot split them.
    SYSTEMTIME st;
    sys::GetSystemTime(st);
    FILETIME utc;
    FILETIME local;
    if (!sys::SystemTimeToFileTime(st, utc) || !sys::FileTimeToLocalFileTime(utc, local)) {
        now_local(stamp);
        bias = sys::time_zone_bias_minutes();
        return;
    }
    stamp = local;
    // UTC minus local, so a zone two hours ahead of UTC gives -120.
    bias = static_cast<int32_t>((utc - local) / kTicksPerMinute);
}

// On failure dt keeps its old contents. Milliseconds are dropped on success.
bool to_datetime(const FILETIME& stamp, DateTime& dt)
{
    SYSTEMTIME st;
    if (!sys::FileTimeToSystemTime(stamp, st))
        return false;
    to_datetime(st, dt);
    return true;
}

void to_datetime(const SYSTEMTIME& st, DateTime& dt)
{
    dt.year = st.wYear;
    dt.month = st.wMonth;
    dt.day = st.wDay;
    dt.hour = st.wHour;
    dt.minute = st.wMinute;
    dt.second = st.wSecond;
}

bool to_filetime(const DateTime& dt, FILETIME& stamp)
{
    // Fields that a SYSTEMTIME cannot hold must not wrap into valid ones.
    for (int32_t field : {dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second}) {
        // Without this test a month of 65537 would be cut to 1 and pass as January.
        if (field < 0 || field > 0xFFFF)
            return false;
    }
    SYSTEMTIME st;
    to_systemtime(dt, st);
    // to_systemtime leaves this field alone, so it must be set here for equal dates to give equal
    // stamps.
    st.wMilliseconds = 0;
    return sys::SystemTimeToFileTime(st, stamp);
}

// The casts keep only the low 16 bits; to_filetime checks the range before calling, and other
// callers must do the same.
void to_systemtime(const DateTime& dt, SYSTEMTIME& st)
{
    st.wYear = static_cast<uint16_t>(dt.year);
    st.wMonth = static_cast<uint16_t>(dt.month);
    st.wDay = static_cast<uint16_t>(dt.day);
    st.wHour = static_cast<uint16_t>(dt.hour);
    st.wMinute = static_cast<uint16_t>(dt.minute);
    st.wSecond = static_cast<uint16_t>(dt.second);
}

void write_datetime(const DateTime& dt, std::ostream& out)
{
    // The year goes out as a string so that a grouping locale cannot turn 2024 into 2,024.
    out << std::setw(4) << std::to_string(dt.year);
    out << '-' << two_digits(dt.month) << '-' << two_digits(dt.day) << ' ' << two_digits(dt.hour) << ':'
        << two_digits(dt.minute) << ':' << two_digits(dt.second);
    out.fill(' ');
}

// Writes nothing at all when the stamp has no calendar date.
void write_filetime(const FILETIME& stamp, std::ostream& out)
{
    DateTime dt;
    if (to_datetime(stamp, dt))
        write_datetime(dt, out);
}

} // namespace k7700
