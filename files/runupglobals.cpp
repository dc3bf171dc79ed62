/*
 * Converts the stored run-up limits into bytes and 100-ns steps and gives all callers one shared
 * record, built on first use and returned by reference.
 */
#include "files/runupglobals.h"

#include <algorithm>

void RunupGlobals::ResetDefaults()
{
    const int32_t keep = maxReadings;
    *this = RunupGlobals();
    maxReadings = keep;
}

uint64_t RunupGlobals::MaxMemoryBytes() const
{
    constexpr uint64_t kMebibyte = 1048576;
    // The cast comes before the limit, so -1 becomes 4294967295 and ends at 10000, while 0 is
    // raised to 1.
    const uint32_t megabytes = std::clamp<uint32_t>(static_cast<uint32_t>(maxMemorySize), 1, 10000);
    return megabytes * kMebibyte;
}

uint64_t RunupGlobals::LengthIn100ns() const
{
    uint64_t unit = 864000000000ULL; // a day; also for any unknown unit
    if (timeUnit == 1)
        unit = 36000000000ULL;
    else if (timeUnit == 2)
        unit = 600000000ULL;
    return static_cast<uint64_t>(static_cast<uint32_t>(length)) * unit;
}

bool RunupGlobals::MaxReadingsReached(int32_t readings, uint32_t currentModulType) const
{
    return maxReadings > 0 && currentModulType == kRunupModulType && readings > maxReadings;
}

RunupGlobals& GlobalRunupSettings()
{
    static RunupGlobals globals;
    return globals;
}
