#pragma once
// The graph container's view of the time state it shares with the trend
// graphs (graphs/axis/trendtime.h): live or history mode, and in history
// mode the time cursor with the range of the stored records, as tick counts
// for the container's stepping arithmetic. Touched only in the
// user-interface thread.

#include <cstdint>

struct HistoryTicks {
    int mode = 0; // kTrendLive or kTrendHistory
    uint64_t cursor = 0;
    // The stored records; the empty range is start = all bits set, end = 0.
    uint64_t dataStart = UINT64_MAX;
    uint64_t dataEnd = 0;
    uint64_t homeStart = 0;
    uint64_t homeEnd = 0;

    // The shared state's fields, and their return into it.
    static HistoryTicks Load();
    void Store() const;
};
