#pragma once
// The run-up module's global limits and trend display, kept in the settings
// file's section "RUNUP GLOBALS" (the comment after each field is its key).

#include <cstdint>

struct RunupGlobals {
    // Module type of the run-up page.
    static constexpr uint32_t kRunupModulType = 3;

    // The first five fields back to their defaults; maxReadings stays.
    void ResetDefaults();
    // maxMemorySize as an unsigned number limited to 1..10000, in bytes of
    // mebibytes.
    uint64_t MaxMemoryBytes() const;
    // length as an unsigned 32-bit number of timeUnit, in 100-ns steps.
    uint64_t LengthIn100ns() const;
    // A limit above 0 passed by `readings` while the run-up page is open.
    bool MaxReadingsReached(int32_t readings, uint32_t currentModulType) const;

    bool operator==(const RunupGlobals&) const = default;

    int32_t maxMemorySize = 1000;   // "max memory size", mebibytes
    int32_t timeUnit = 0;           // "time unit": 0 day, 1 hour, 2 minute
    int32_t length = 0;             // "length", in timeUnit
    int32_t trendAxe = 0;           // "trend axe"
    int32_t onlineTrendMinutes = 0; // "online trend minutes"
    int32_t maxReadings = -1;       // "max readings"; 0 or less: no limit
};

// The one global record.
RunupGlobals& GlobalRunupSettings();
