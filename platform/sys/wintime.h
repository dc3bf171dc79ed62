#pragma once
// Windows time records and the program's clock. FILETIME counts 100 ns since
// 1601-01-01; SYSTEMTIME is the broken-down form. The clock and the sleep that
// every prescribed wait uses are injectable, so tests run in milliseconds.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace sys
{

struct FILETIME {
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;
};

struct SYSTEMTIME {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;     // 1-12
    uint16_t wDayOfWeek = 0; // 0 = Sunday
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};

uint64_t filetime_to_u64(const FILETIME& ft);
FILETIME u64_to_filetime(uint64_t ticks);

// False (output untouched) for out-of-range fields or years outside 1601-30827.
bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME& ft);
bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME& st);
// Local <-> UTC with the machine's time zone (daylight saving of the instant).
bool FileTimeToLocalFileTime(const FILETIME& utc, FILETIME& local);
bool LocalFileTimeToFileTime(const FILETIME& local, FILETIME& utc);

// Time-zone bias in minutes with the Windows sign: UTC = local + bias
// (Central Europe in winter gives -60, in summer -120). The bias in force now
// (by the program's clock), or at the given UTC instant.
int32_t time_zone_bias_minutes();
int32_t time_zone_bias_minutes(const FILETIME& utc);

// The program's clock: wall time and the millisecond tick. Tests install a
// fake (sys::FakeClock, platform/sys/fakeclock.h); the default is the
// system's (CLOCK_REALTIME, CLOCK_MONOTONIC, real sleeps).
struct Clock {
    virtual ~Clock() = default;
    virtual FILETIME now_utc() = 0; // GetSystemTimeAsFileTime
    virtual uint64_t tick_ms() = 0; // monotonic milliseconds
    virtual void sleep_ms(uint32_t ms) = 0;
};

Clock& clock();
// Installs `c` (not owned) as the program's clock; nullptr restores the system
// clock. Uninstall a clock before destroying it.
void set_clock(Clock* c);

// Timed waits of this layer (events, named locks) measure their time-outs with
// clock(). With the system clock they block on the system's timer; with an
// installed clock they register as waiters while they wait and re-check their
// deadline whenever the clock calls notify_clock_waiters() (and, for clocks
// that never call it, every few real milliseconds).
void notify_clock_waiters();
// Number of threads now inside a timed wait measured with an installed clock.
std::size_t clock_waiter_count();

void GetSystemTime(SYSTEMTIME& st);
void GetLocalTime(SYSTEMTIME& st);
void GetSystemTimeAsFileTime(FILETIME& ft);
// Milliseconds since an arbitrary start, wrapping at 2^32 like GetTickCount.
uint32_t GetTickCount();
uint64_t GetTickCount64();
void Sleep(uint32_t ms);

} // namespace sys
