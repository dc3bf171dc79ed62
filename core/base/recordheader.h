#pragma once
// The header record of a recorder record: what the raw block decoder and
// the raw-data listeners read of it (sample rate, channel switches, slot
// order, group count, pulse delay, sensors, tacho parameters and channel
// factors). The project storage keeps its stored form; this holds the fields
// in memory. Every value may come from a file, so the decoder checks them
// before it uses them.

#include <cstdint>

#include "core/base/sensor.h"

namespace k7700
{

struct RecordHeader {
    static constexpr int32_t kChannels = 4;

    // The number of switched-on channels.
    int32_t ChannelsOn() const;
    // channels on · 24 + 1: eight 3-byte frames per channel and a pulse byte.
    uint32_t BytesPerGroup() const { return static_cast<uint32_t>(ChannelsOn()) * 24u + 1u; }
    uint64_t DataBytes() const { return static_cast<uint64_t>(BytesPerGroup()) * groups; }
    uint64_t SamplesPerBlock() const { return static_cast<uint64_t>(groups) * 8u; }

    int32_t sampleRate = 65536;                          // Hz
    uint8_t channelOn[kChannels] = {};                   // non-zero: on
    uint32_t groups = 128;                               // groups per raw block
    int32_t pulseDelay = 0;                              // samples
    int32_t slots[kChannels] = {0, 1, 2, 3};             // channel index of each slot
    Sensor sensors[kChannels];                           // icp also enables the fault bit
    double tacho[3] = {};                                // for the internal tacho evaluator
    float factors[kChannels] = {1.0f, 1.0f, 1.0f, 1.0f}; // per-channel correction
};

} // namespace k7700
