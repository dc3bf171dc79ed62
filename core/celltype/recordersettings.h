#pragma once
// The recorder's settings: what is sampled (SignalSourceSettings) and how a
// record starts and how long it runs (RecordSettings). Preceded by a size
// word they form RecorderParams, the parameter record of the recording data
// type inside the data-cell type record; the recorder page and its dialog
// edit blocks of the same form. Each structure is stored as a block of its
// own; the word at +0 of either structure is not stored.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/paramenumtypes.h"
#include "platform/sys/cstring.h"

namespace k7700
{

class Stream;
class Param;
struct RecorderLimits;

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
};

struct RecordSettings {
    uint32_t size = 0;   // not stored
    float length = 0.0f; // in lengthTimeUnit; 0 records until stopped
    KR7_RecorderTrigger startOfRecording = KR7_REC_TRIGGER_FREERUN;
    float triggerLevel = 1.0f;       // in the unit of the trigger channel's sensor
    uint8_t triggerChannel = 0;      // AC channel index within the group
    float pretrigger = 0.0f;         // in pretriggerTimeUnit
    uint32_t lengthTimeUnit = 0;     // 0 minutes, 1 seconds
    uint32_t pretriggerTimeUnit = 0; // 0 minutes, 1 seconds

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    static constexpr uint32_t StoredSize() { return 29; }
};

// The parameter record of data type 25 (Record).
struct RecorderParams {
    // The rows that edit these settings (core/celltype/recorderlist.h);
    // this object must outlive them.
    std::vector<std::shared_ptr<Param>> ToParamList(const RecorderLimits& limits);
    // Every row valid and, with `requireChannel`, a channel on; with
    // `messages` every failure's message is appended, without it the check
    // stops at the first.
    bool Check(const RecorderLimits& limits, bool requireChannel, std::vector<CString>* messages) const;
    static bool Check(const SignalSourceSettings& source, const RecordSettings& record,
                      const RecorderLimits& limits, bool requireChannel, std::vector<CString>* messages);

    uint32_t size = 0; // in memory only
    SignalSourceSettings signalSource;
    RecordSettings recordSettings;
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

static_assert(sizeof(RecorderParams) == 76);
static_assert(offsetof(RecorderParams, signalSource) == 4);
static_assert(offsetof(RecorderParams, recordSettings) == 44);

} // namespace k7700
