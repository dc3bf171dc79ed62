#pragma once
// Time stamps as FILETIME (100 ns since 1601-01-01; UTC or local as taken),
// spans as signed 64-bit counts of 100 ns, and the broken-down date records.
// Arithmetic wraps like unsigned 64-bit arithmetic.

#include <compare>
#include <cstdint>
#include <iosfwd>

#include "platform/sys/wintime.h"

namespace k7700
{

using sys::FILETIME;
using sys::SYSTEMTIME;

// 100-nanosecond units per second.
constexpr int64_t kTicksPerSecond = 10'000'000;

// Year, month (1-12), day (1-31), hour, minute, second; no milliseconds.
// Compared field by field from year to second.
struct DateTime {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;

    friend bool operator==(const DateTime&, const DateTime&) = default;
    friend std::strong_ordering operator<=>(const DateTime&, const DateTime&) = default;
};
static_assert(sizeof(DateTime) == 24);

struct Date {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;

    friend bool operator==(const Date&, const Date&) = default;
};
static_assert(sizeof(Date) == 12);

uint64_t make_u64(uint32_t low, uint32_t high);

// Stamps compare as their 64-bit values.
bool operator==(const FILETIME& a, const FILETIME& b);
bool operator!=(const FILETIME& a, const FILETIME& b);
bool operator<(const FILETIME& a, const FILETIME& b);
bool operator<=(const FILETIME& a, const FILETIME& b);
bool operator>(const FILETIME& a, const FILETIME& b);
bool operator>=(const FILETIME& a, const FILETIME& b);

// a - b as a span.
int64_t operator-(const FILETIME& a, const FILETIME& b);
FILETIME operator+(const FILETIME& stamp, int64_t span);
FILETIME& operator+=(FILETIME& stamp, int64_t span);
FILETIME& operator-=(FILETIME& stamp, int64_t span);

// stamp + seconds, the product truncated toward zero to whole 100 ns units.
FILETIME add_seconds(double seconds, const FILETIME& stamp);
double seconds_between(const FILETIME& a, const FILETIME& b); // (a - b) in s
double span_seconds(int64_t span);
// Whole seconds only; integer division throughout.
void split_hms(int64_t span, int32_t& hours, int32_t& minutes, int32_t& seconds);
void split_hmsms(int64_t span, int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& milliseconds);
// stamp = (stamp / step) * step. A step of 0 or less leaves the stamp.
void filetime_round(FILETIME& stamp, int64_t step);
// stamp - (stamp mod step). A step of 0 or less gives the stamp.
FILETIME filetime_floor(const FILETIME& stamp, int64_t step);
// Five per cent of b - a when a is earlier than b, else 0.
int64_t span_margin(const FILETIME& a, const FILETIME& b);
// The interval a..b widened by span_margin on both sides.
void widen_interval(const FILETIME& a, const FILETIME& b, FILETIME& widenedA, FILETIME& widenedB);
void copy_filetime(FILETIME& dst, const FILETIME& src);
bool is_zero_filetime(const FILETIME& stamp);

// The program's clock (sys::clock), in milliseconds.
void now_local(FILETIME& stamp);
void now_utc(FILETIME& stamp);
// Local time and the time-zone bias in minutes, Windows sign (UTC = local +
// bias; Central Europe in summer gives -120).
void now_local_bias(FILETIME& stamp, int32_t& bias);

// False when the stamp or the fields are not a valid date (outputs then as
// they were).
bool to_datetime(const FILETIME& stamp, DateTime& dt);
void to_datetime(const SYSTEMTIME& st, DateTime& dt);
bool to_filetime(const DateTime& dt, FILETIME& stamp);
// Day of the week and milliseconds of `st` stay.
void to_systemtime(const DateTime& dt, SYSTEMTIME& st);

// "YYYY-MM-DD hh:mm:ss": the year four wide padded with the stream's fill
// character, the other fields two wide padded with zeros. The fill character
// is a blank afterwards.
void write_datetime(const DateTime& dt, std::ostream& out);
// FileTimeToSystemTime, then the form above; nothing for an invalid stamp.
void write_filetime(const FILETIME& stamp, std::ostream& out);

} // namespace k7700
