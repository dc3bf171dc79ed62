#pragma once
// The online configuration: whether the online interface and its packet
// queue are used, the sizes of the queue, and the regulator's decision
// parameters, globally ("online.cfg", sections [Queue] and [Regulator]) and
// per group of measurement ids ("regulators_<project>.cfg", one section per
// group, the section name being the comma-separated id list). The program
// only reads these files.
//
// The one global instance is loaded while the measurement engine initialises
// and the online interface is built, before any measurement or server thread
// runs; afterwards it is only read, so it has no lock.

#include <cstdint>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// A number in the classic format at the start of `text` (leading blanks
// skipped, anything after it ignored), as the configuration reads its values
// and the regulator its threshold texts; nothing when none can be read. A
// bool takes only 0 and 1.
template <typename T> std::optional<T> ReadLeadingNumber(const std::wstring& text)
{
    std::wistringstream stream(text);
    stream.imbue(std::locale::classic());
    T value{};
    if (!(stream >> value))
        return std::nullopt;
    return value;
}

// The regulator's parameters; each field is the key named beside it in the
// [Regulator] section (and in every group section of the regulators file).
struct OnlineRegulatorSettings {
    bool allReadings = false;                                    // "all readings"
    bool checkHeads = true;                                      // "check heads"
    uint32_t shortDynamicMaxSamples = 4096;                      // "short dynamic max samples"
    int64_t staticsIntervalSave = 21600;                         // "statics interval save", seconds
    int64_t shortDynamicsIntervalSave = 21600;                   // "short dynamics interval save", seconds
    int64_t longDynamicsIntervalSave = 21600;                    // "long dynamics interval save", seconds
    int64_t intervalCheckChanges = 21600;                        // "interval check changes"
    int64_t intervalCheckRunups = 86400;                         // "interval check runups"
    int64_t minInterval = 0;                                     // "min interval [sec]"
    bool adaptive = true;                                        // "adaptive": check changes
    bool alwaysSaveFirstAfterCondition = false;                  // "always save first after condtion"
    std::wstring rel = L"0.05,0.1,0.2,0.5";                      // "rel": relative changes
    std::wstring abs = L"\u00b5m,10;mm/s,0.3;g,0.5;mV,5;Hz,0.5"; // "abs": unit,change;...
    std::wstring min = L"\u00b5m,5;mm/s,0.5;g,0.3;mV,5;Hz,0.01"; // "min": unit,value;...
    uint32_t nMaxAbs = 50;                                       // "n max abs"
    double nMaxRel = 0.15;                                       // "n max rel"
    double nMinRel = 0.3;                                        // "n min rel"
    double signsRel = 0.2;                                       // "signs rel"
    uint32_t runupsMax = 5;                                      // "runups max"
    uint32_t runupsMin = 2;                                      // "runups min"
    uint32_t delayAfterMin = 0;                                  // "delay after min [sec]"
    int32_t log = 0;                                             // "log"
    int32_t logLines = 5000;                                     // "log lines"
    int32_t param = 1;                                           // "param"
    int32_t summaryInterval = 86400;                             // "summary interval [sec]"

    bool operator==(const OnlineRegulatorSettings&) const = default;
};

class OnlineQueueCfg
{
  public:
    // One group of the regulators file: its ids and its settings.
    struct Group {
        std::vector<int32_t> ids;
        OnlineRegulatorSettings settings;
    };

    // The queue values and the global settings go back to their defaults,
    // then take what "online.cfg" at `path` names; the groups stay. A missing
    // file, section or key, or a value that does not start with a number,
    // leaves the default.
    void Load(const std::wstring& path);
    // Replaces the groups by the sections of the regulators file at `path`,
    // each starting from the global settings and taking the keys its section
    // names. A file that cannot be read is logged and leaves no group.
    void loadIds(const std::wstring& path);

    // "use queue" or "use opc" above 1: the engine builds the online interface.
    bool UseOnline() const { return useQueue > 1 || useOpc > 1; }
    // "use queue" above 1: the interface builds the packet queue.
    bool UseQueue() const { return useQueue > 1; }

    // The settings of the first group (in file order) that lists `id`, or
    // the global settings.
    const OnlineRegulatorSettings& FindSettings(int32_t id) const;

    OnlineRegulatorSettings regulator;
    std::vector<Group> groups;
    int32_t useQueue = 1;               // "use queue"
    int32_t useOpc = 1;                 // "use opc"
    uint32_t optimalPacket = 50000000;  // "optimal packet", bytes
    uint32_t memoryPackets = 10;        // "memory packets"
    uint32_t filePackets = 200;         // "file packets"
    uint32_t reportingInterval = 86400; // "reporting interval [sec]"

    // Section [Server]: where the TCP servers listen and whom they serve.
    std::wstring listenAddress = L"0.0.0.0"; // "listen address"
    // "monitoring address": the one address (or range "a.b.c.d/n") served
    // besides the loopback range; empty for none.
    std::wstring monitoringAddress;
    uint32_t maxClients = 4;       // "max clients", per port
    uint32_t idleTimeoutSec = 300; // "idle timeout [sec]"
};

// The program's one online configuration.
OnlineQueueCfg& TheOnlineQueueCfg();
