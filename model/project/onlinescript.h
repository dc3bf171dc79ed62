#pragma once
// The online script: what an online-monitoring instrument measures and with
// which hardware set-up. One settings record per hardware module, the list of
// measurements, and header fields (interval, flags, an extra record, relay
// alarms, current loops, measurement conditions, the name) that are carried
// through reading, writing and comparison. Stored as "script.q52": a format
// version word 1, the header block, the module blocks and the measurement
// blocks, all versioned blocks (a field beyond the end of an older block
// keeps its default, a newer block's tail is skipped).
//
// Results are the streams' codes (StreamError) plus kScriptBadVersion and
// kScriptVerifyFailed.

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "model/project/item.h"
#include "model/project/measpoint.h"
#include "model/project/relaydef.h"

namespace k7700
{

class Stream;

constexpr int32_t kScriptBadVersion = 3;    // the file's format version is not 1
constexpr int32_t kScriptVerifyFailed = 19; // the file read back differs from what was written

// A condition of a measurement: a text, a threshold, a kind and an upper
// limit (DBL_MAX: none). Reals compare equal when both are NaN.
struct OnlineCondition {
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t StoredSize() const; // 28 + 2 x the text's UTF-16 units
    bool operator==(const OnlineCondition& other) const;

    std::wstring text;
    double threshold = 0.0;
    int32_t kind = 0;
    double upperLimit = DBL_MAX;
};

// One measurement of the script coupled with its condition.
struct OnlineConditionMeas {
    // A meas item (Wideband, enabled, ANSI code page) and the default condition.
    static const OnlineConditionMeas& Default();

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t StoredSize() const; // 4 + the item's block + the condition's block
    bool operator==(const OnlineConditionMeas& other) const;

    k7700_item meas;
    OnlineCondition condition;
};

// Values of the script's extra record; carried, not interpreted.
struct OnlineScriptExtra {
    static constexpr uint32_t kBytes = 200;
    static constexpr uint32_t kStoredSize = 223;

    bool Read(Stream& stream);
    // Always all 200 bytes, with the byte count 200.
    bool Write(Stream& stream) const;
    // Values A to F, the byte count, and as many bytes as it names (at most 200).
    bool operator==(const OnlineScriptExtra& other) const;

    int32_t valueA = -1;
    int32_t valueB = 0;
    uint8_t valueC = 0;
    int32_t valueD = 0;
    uint8_t valueE = 0;
    uint8_t valueF = 0;
    uint32_t byteCount = kBytes;
    uint8_t bytes[kBytes] = {};
};

// The relay-alarm record of the script is the IO board's relay definition.
using RelayAlarmSetting = RelayDef;

// One current-loop output; carried, not interpreted.
struct CurrentLoopSetting {
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t StoredSize() const; // 61 + 4 + 2 x the text's UTF-16 units
    bool operator==(const CurrentLoopSetting& other) const;

    bool enabled = false;
    int32_t outputNumber = 0;
    int32_t value3 = 0;
    double lowValue = 0.0;
    double highValue = 32.0;
    double real3 = 4.0;
    double real4 = 20.0;
    double real5 = 3.5;
    double real6 = 24.0;
    std::wstring text;
};

// A node of the machine tree the online administrator sends with the
// script: a machine or machine part with its children, or (point flag 1) a
// measuring point whose id is the item id of its buffer.
struct OnlineScriptNode {
    int32_t id = 0;
    std::string name; // UTF-8
    uint8_t point = 0;
    std::vector<OnlineScriptNode> children;
};

// The settings of one hardware module.
struct OnlineScriptModule {
    static constexpr int kAcInputs = 4;
    static constexpr int kDcInputs = 4;
    static constexpr int kNameBytes = 32;

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t StoredSize() const; // the point settings' block + 45
    bool operator==(const OnlineScriptModule& other) const;

    MeasPointSettings point;
    // Enable bytes are kept as stored (a 2 stays 2).
    uint8_t acEnabled[kAcInputs] = {};
    uint8_t dcEnabled[kDcInputs] = {};
    uint8_t tachoEnabled = 0;
    uint8_t name[kNameBytes] = {};
};

class OnlineScript
{
  public:
    static constexpr uint32_t kFormatVersion = 1;
    static constexpr uint32_t kReservedBytes = 32;

    // Empties the module records and the measurements; the other header
    // fields stay.
    void Clear();
    // Clear, then that many default module records and default measurements.
    void SetCounts(int32_t modules, int32_t meases);
    // An index outside the list is ignored.
    void SetModule(int32_t index, const OnlineScriptModule& module);
    void SetMeas(int32_t index, const k7700_item& item);

    // 0 or the code of the first failure. Writing takes the two counts from
    // the lists and the extra record's byte count as 200.
    int32_t Read(Stream& stream);
    int32_t Write(Stream& stream);
    // Clear, read the file (a damaged one gives way to its previous
    // version); a failure leaves the script cleared. A script that does not
    // compare equal to itself (a NaN where reals compare exactly) could
    // never be saved: it is refused with kScriptVerifyFailed.
    int32_t LoadFromFile(const std::wstring& path);
    // Replaces the file by the safe save: the fresh file must pass
    // VerifyFile before it takes the name; a refused or failed save leaves
    // the previous file as it was.
    int32_t SaveToFile(const std::wstring& path);
    // Reads the file into a fresh script: kScriptVerifyFailed when it differs
    // from this one, the load's code when it cannot be read, else 0.
    int32_t VerifyFile(const std::wstring& path) const;

    bool HeaderEquals(const OnlineScript& other) const;
    bool operator==(const OnlineScript& other) const;

    int32_t moduleCount = 0;
    int32_t measCount = 0;
    uint32_t interval = 0;
    bool flag1 = true;
    bool flag2 = false;
    bool flag3 = false;
    bool flag4 = false;
    uint8_t reserved[kReservedBytes] = {};
    OnlineScriptExtra extra;
    std::vector<RelayAlarmSetting> relayAlarms;
    std::vector<CurrentLoopSetting> currentLoops;
    std::vector<OnlineConditionMeas> conditions;
    bool flag5 = false;
    std::wstring name;
    bool engineFlag = false;
    std::vector<OnlineScriptModule> modules;
    std::vector<k7700_item> meases;
    // The machines, as handed over with the script; not part of its file.
    std::vector<OnlineScriptNode> machineTree;

  private:
    uint32_t HeaderStoredSize() const;
    bool ReadHeader(Stream& stream);
    bool WriteHeader(Stream& stream) const;
};

} // namespace k7700
