#pragma once
// The one time state that the trend graphs and the graph container share:
// live or history mode, and in history mode the time cursor with the range
// of the stored records. Touched only in the user-interface thread.

#include "platform/sys/wintime.h"

#include <cstdint>

struct TrendTimeState {
    int mode = 0;             // 0 live, 1 history
    bool elapsedAxis = false; // times shown as elapsed from dataStart
    uint64_t cursor = 0;      // FILETIME ticks
    // The stored records; the empty range is start = all bits set, end = 0.
    uint64_t dataStart = UINT64_MAX;
    uint64_t dataEnd = 0;
    uint64_t homeStart = 0;
    uint64_t homeEnd = 0;
};

TrendTimeState& trend_time_state();
