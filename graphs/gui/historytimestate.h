#pragma once
// The graph container's history state: live or history mode, and in history
// mode the time cursor with the range of the stored records. Touched only in
// the user-interface thread. The trend graphs keep their own time state
// (graphs/axis/trendtime.h); the two are still to become one.

#include "platform/sys/wintime.h"

#include <cstdint>

struct HistoryTimeState {
    int mode = 0;             // 0 live, 1 history
    bool elapsedAxis = false; // times shown as elapsed from dataStart
    uint64_t cursor = 0;      // FILETIME ticks
    // The stored records; the empty range is start = all bits set, end = 0.
    uint64_t dataStart = UINT64_MAX;
    uint64_t dataEnd = 0;
    uint64_t homeStart = 0;
    uint64_t homeEnd = 0;
};

HistoryTimeState& history_time_state();
