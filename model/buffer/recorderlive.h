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
    // The DC sensor type's offset (mV) and sensitivity (mV per unit).
    double zero = 0.0;
    double span = 1.0;
    bool overload = false;
    bool overloadSticky = false; // set once a block had the overload
};

struct RecorderAcLive {
    bool present = false;
    uint8_t channel = 0;         // 0-based channel number
    std::vector<double> samples; // the last block
    Unit unit;
    double minimum = 0.0;
    double maximum = 0.0;
    bool icpError = false;
    bool overload = false;
    // Set once a block had the flag.
    bool icpErrorSticky = false;
    bool overloadSticky = false;
};

// Only the first four channels of each kind have live values.
constexpr size_t kRecorderLiveChannels = 4;

struct RecorderLive {
    int64_t recordedTime = 0; // 100-ns ticks, pretrigger included
    int64_t lengthLimit = 0;  // 100-ns ticks; 0: records until stopped
    bool hasData = false;
    bool finished = false;
    bool doubleMark = false; // two trigger marks fell in one sample of the last block
    bool waitingForTrigger = false;
    // The record could not be written (a full disc, a failing device): the
    // recording ended; the record keeps the whole blocks written before.
    bool writeError = false;
    // The Win32 code of the first failed write's cause (0: none known).
    uint32_t writeErrorCause = 0;
    bool highSpeed = false;
    bool speedPresent = false;
    double speed = 0.0; // Hz
    // The thread CPU time the recording side took so far (100-ns ticks).
    int64_t writerCpuTime = 0;
    std::array<RecorderDcLive, kRecorderLiveChannels> dc;
    std::array<RecorderAcLive, kRecorderLiveChannels> ac;
};

} // namespace k7700
