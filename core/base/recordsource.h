#pragma once
// The recorder's settings: what is sampled (SignalSourceSettings) and how a
// record starts and how long it runs (RecordSettings). The data-cell type of
// a recording and a record folder's "header" store them. Each structure is
// stored as a block of its own; the word at +0 of either structure is not
// stored.

#include <cstddef>
#include <cstdint>

#include "core/base/paramenumtypes.h"

namespace k7700
{

class Stream;
struct LimitCheckContext;

// The longest pretrigger the recorder settings accept.
constexpr float kMaxRecordPretrigger = 10.0f;

#pragma pack(push, 4)

struct SignalSourceSettings {
    uint32_t size = 0;          // not stored
    int32_t sampleRate = 65536; // Hz
    bool flag = true;           // carried along; nothing here interprets it
    // The sizes of the three channel-flag arrays that follow; the writer
    // stores 4, 4 and 1 whatever they held.
    uint32_t acCount = 4;
    uint32_t dcCount = 4;
    uint32_t tachoCount = 1;
    bool acOn[4] = {true, false, false, false}; // AC channels 1-4 of the group
    bool dcOn[4] = {false, false, false, false};
    bool tachoOn = false;
    uint32_t group = 0; // the board, counted from 0

    // Starts from the defaults; flags above 1 read as 1.
    bool Read(Stream& stream);
    // Sets the three array sizes to 4, 4 and 1 first.
    bool Write(Stream& stream);
    static constexpr uint32_t StoredSize() { return 34; }

    int32_t GetChannelCount() const;
    int32_t GetDcChannelCount() const;
    bool HasTacho() const { return tachoOn; }
    // Any signal or DC channel, or the tacho, switched on.
    bool HasAnyChannel() const;

    // The sample rate must be one the recorder offers (32 Hz to 65536 Hz in
    // powers of two, or 196608 Hz): else {1, 106}, or 65536 when repairing.
    bool CheckLimits(LimitCheckContext& context);

    // Every stored field.
    bool operator==(const SignalSourceSettings& other) const;
    bool operator!=(const SignalSourceSettings& other) const { return !(*this == other); }
};

struct RecordSettings {
    uint32_t size = 0;   // not stored
    float length = 0.0f; // minutes (shown in lengthTimeUnit); 0 records until stopped
    KR7_RecorderTrigger startOfRecording = KR7_REC_TRIGGER_FREERUN;
    float triggerLevel = 1.0f;       // in the unit of the trigger channel's sensor
    uint8_t triggerChannel = 0;      // AC channel index within the group
    float pretrigger = 0.0f;         // minutes (shown in pretriggerTimeUnit)
    uint32_t lengthTimeUnit = 0;     // shown in: 0 minutes, 1 seconds
    uint32_t pretriggerTimeUnit = 0; // shown in: 0 minutes, 1 seconds

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    static constexpr uint32_t StoredSize() { return 29; }

    // The length in 100-ns ticks, truncated.
    int64_t GetDurationTicks() const;
    // The pretrigger in 100-ns ticks, truncated.
    int64_t GetPretriggerTicks() const;

    // Length and pretrigger not negative ({9, 112}, {9, 116}), a known start
    // ({1, 113}), a pretrigger not above `maxPretrigger` ({4, 116} with the
    // maximum) and, for the amplitude start, a trigger level other than 0
    // ({10, 114}) on a channel below 4 ({1, 115}). Repairing gives a field its
    // default when that passes; every check runs.
    bool CheckLimits(LimitCheckContext& context, float maxPretrigger);

    // Every stored field.
    bool operator==(const RecordSettings& other) const;
    bool operator!=(const RecordSettings& other) const { return !(*this == other); }
};

#pragma pack(pop)

static_assert(sizeof(SignalSourceSettings) == 40);
static_assert(offsetof(SignalSourceSettings, sampleRate) == 4);
static_assert(offsetof(SignalSourceSettings, flag) == 8);
static_assert(offsetof(SignalSourceSettings, acCount) == 12);
static_assert(offsetof(SignalSourceSettings, dcCount) == 16);
static_assert(offsetof(SignalSourceSettings, tachoCount) == 20);
static_assert(offsetof(SignalSourceSettings, acOn) == 24);
static_assert(offsetof(SignalSourceSettings, dcOn) == 28);
static_assert(offsetof(SignalSourceSettings, tachoOn) == 32);
static_assert(offsetof(SignalSourceSettings, group) == 36);

static_assert(sizeof(RecordSettings) == 32);
static_assert(offsetof(RecordSettings, length) == 4);
static_assert(offsetof(RecordSettings, startOfRecording) == 8);
static_assert(offsetof(RecordSettings, triggerLevel) == 12);
static_assert(offsetof(RecordSettings, triggerChannel) == 16);
static_assert(offsetof(RecordSettings, pretrigger) == 20);
static_assert(offsetof(RecordSettings, lengthTimeUnit) == 24);
static_assert(offsetof(RecordSettings, pretriggerTimeUnit) == 28);

} // namespace k7700
