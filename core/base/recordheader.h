#pragma once
// The header record of a recorder record: what the raw block decoder and
// the raw-data listeners read of it (sample rate, channel switches, slot
// order, group count, pulse delay, sensors, tacho parameters and channel
// factors), and the rest of the header that a record folder stores in its
// "header" file (the other signal-source switches, block-header size, start
// time, DC sensor types, calibration). Every value may come from a file, so
// the decoder checks them before it uses them.

#include <cstdint>

#include "core/base/filetimes.h"
#include "core/base/recordsource.h"
#include "core/base/sensor.h"
#include "core/base/sensorcalib.h"

namespace k7700
{

class Stream;

struct RecordHeader {
    static constexpr int32_t kChannels = 4;

    // The stored default: 1024 groups per block, the construction time as
    // start time, one signal channel, no tacho. The decoder's own
    // construction keeps its smaller group count.
    static const RecordHeader& Default();

    // The number of switched-on channels.
    int32_t ChannelsOn() const;
    // channels on · 24 + 1: eight 3-byte frames per channel and a pulse byte.
    uint32_t BytesPerGroup() const { return static_cast<uint32_t>(ChannelsOn()) * 24u + 1u; }
    uint64_t DataBytes() const { return static_cast<uint64_t>(BytesPerGroup()) * groups; }
    uint64_t SamplesPerBlock() const { return static_cast<uint64_t>(groups) * 8u; }

    // The signal-source settings held in this header (sample rate, signal
    // channel switches and the fields below), and their replacement.
    SignalSourceSettings GetSource() const;
    void SetSource(const SignalSourceSettings& settings);

    // Stored form: the source block, four words, start time, channel
    // numbers, four sensors, four sensor types, calibration, factors, two
    // floats and the time-zone bias. Read starts from Default().
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t GetStoredSize() const;

    int32_t GetChannelCount() const { return ChannelsOn(); }
    int32_t GetDcChannelCount() const;
    bool HasTacho() const { return tachoOn; }
    bool IsChannelOn(int32_t i) const { return i >= 0 && i < kChannels && channelOn[i] != 0; }
    bool IsDcChannelOn(int32_t i) const { return i >= 0 && i < kChannels && dcOn[i]; }
    bool IsTachoOn(int32_t i) const { return i == 0 && tachoOn; }
    uint32_t GetSampleRate() const { return static_cast<uint32_t>(sampleRate); }
    uint32_t GetGroupSize() const { return BytesPerGroup(); }
    uint64_t GetBlockDataSize() const { return DataBytes(); }
    uint64_t GetBlockSize() const { return DataBytes() + blockHeaderSize; }
    uint64_t GetBlockSamples() const { return SamplesPerBlock(); }
    // 100-ns ticks of one block; 0 for a sample rate of 0.
    uint64_t GetBlockDuration() const;
    uint32_t GetBlocksInSeconds(uint32_t seconds) const;
    int32_t GetPreviewValueCount() const;
    int32_t GetPreviewPointSize() const { return 4 * GetPreviewValueCount(); }

    bool operator==(const RecordHeader& other) const;
    bool operator!=(const RecordHeader& other) const { return !(*this == other); }

    int32_t sampleRate = 65536;                          // Hz
    uint8_t channelOn[kChannels] = {};                   // non-zero: on
    uint32_t groups = 128;                               // groups per raw block
    int32_t pulseDelay = 0;                              // samples; decoder only, not stored
    int32_t slots[kChannels] = {0, 1, 2, 3};             // channel index of each slot
    Sensor sensors[kChannels];                           // icp also enables the fault bit
    double tacho[3] = {};                                // for the internal tacho evaluator; not stored
    float factors[kChannels] = {1.0f, 1.0f, 1.0f, 1.0f}; // per-channel correction

    // The remaining signal-source fields.
    bool sourceFlag = true;
    uint32_t acCount = 4;
    uint32_t dcCount = 4;
    uint32_t tachoCount = 1;
    bool dcOn[kChannels] = {};
    bool tachoOn = false;
    uint32_t sourceGroup = 0;

    uint32_t sourceWord = 2;       // taken over from the signal source
    uint32_t blockHeaderSize = 16; // bytes before or after each block's groups
    uint32_t layoutWord = 0;       // 9 after converting an older header
    FILETIME startTime;            // local time
    SensorType sensorTypes[kChannels];
    SensorCalib calib;
    float floats[2] = {1.0f, 1.0f};
    int32_t bias = 0; // time-zone bias of the start time, minutes
};

// Values of one preview point: min and max of each signal channel, each DC
// value and the speed.
int32_t preview_value_count(bool tacho, int32_t dcChannels, int32_t channels);
int32_t preview_point_size(bool tacho, int32_t dcChannels, int32_t channels);

} // namespace k7700
