#pragma once
// Setting the machine's clock from a local date and time, as the date and
// time dialog does. The setter is replaceable, so tests see what was asked
// and the machine's clock stays as it is.

#include "platform/sys/wintime.h"

#include <functional>

namespace sys
{

// Sets the clock to the local time `st` (its day of week and milliseconds
// are not used); false with the thread's last error set when the system
// refused (setting the clock needs the right to do so).
bool SetLocalTime(const SYSTEMTIME& st);

using LocalTimeSetter = std::function<bool(const SYSTEMTIME&)>;
// Replaces the system call; an empty function puts it back.
void set_local_time_setter(LocalTimeSetter setter);

} // namespace sys
