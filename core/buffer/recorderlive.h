#pragma once
// The live values of a running recorder, written by the recording side
// under the recorder buffer's lock and read by its displays under the same
// lock: the time recorded so far, whether it waits for its start trigger,
// the speed, and the newest values of the first four DC and AC channels.

#include <array>
#include <cstdint>
#include <vector>

#include "core/base/units.h"

namespace k7700
{

struct RecorderDcLive {
    bool present = false;
    uint8_t channel = 0; // 0-based channel number
    double raw = 0.0;
    Unit unit;
    double zero = 0.0;
    double span = 1.0;
    bool overload = false;
};

struct RecorderAcLive {
    bool present = false;
    std::vector<double> samples; // the last block
    Unit unit;
    double minimum = 0.0;
    double maximum = 0.0;
    bool icpError = false;
    bool overload = false;
};

// Only the first four channels of each kind have live values.
constexpr size_t kRecorderLiveChannels = 4;

struct RecorderLive {
    int64_t recordedTime = 0; // 100-ns ticks
    bool waitingForTrigger = false;
    bool highSpeed = false;
    bool speedPresent = false;
    double speed = 0.0; // Hz
    std::array<RecorderDcLive, kRecorderLiveChannels> dc;
    std::array<RecorderAcLive, kRecorderLiveChannels> ac;
};

} // namespace k7700
