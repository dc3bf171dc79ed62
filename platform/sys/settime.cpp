/*
 * Converts a local date and time to seconds since the epoch and sets the machine's real-time clock
 * with them, unless a replacement function is installed, which then handles the whole request.
 */
#include "platform/sys/settime.h"

#include "platform/sys/winerror.h"

#include <ctime>

namespace sys
{
namespace
{

LocalTimeSetter& setter()
{
    static LocalTimeSetter installed;
    return installed;
}

bool set_system_clock(const SYSTEMTIME& st)
{
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    tm.tm_year = st.wYear - 1900;
    tm.tm_mon = st.wMonth - 1;
    tm.tm_mday = st.wDay;
    tm.tm_hour = st.wHour;
    tm.tm_min = st.wMinute;
    tm.tm_sec = st.wSecond;
    tm.tm_isdst = -1;
    const std::time_t when = std::mktime(&tm);
    if (when == static_cast<std::time_t>(-1)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const timespec ts{when, 0};
    if (clock_settime(CLOCK_REALTIME, &ts) != 0) {
        set_last_error_from_errno();
        return false;
    }
    return true;
}

} // namespace

bool SetLocalTime(const SYSTEMTIME& st)
{
    if (setter())
        return setter()(st);
    return set_system_clock(st);
}

void set_local_time_setter(LocalTimeSetter s)
{
    setter() = std::move(s);
}

} // namespace sys
