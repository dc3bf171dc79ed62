#pragma once
// Resets (power-cycles) measurement boards by address through the resetter,
// a small serial device of the online system ("RST:%d,%x;" with the address
// and the hold time). A Resetator is one user's handle on it; every handle
// shares one history (the last reset per address and a counter of counted
// openings). Too many counted openings ask the system runner for a restart
// when that is allowed.
//
// The board watchdog of each device holds one handle: CheckInterval, Open
// (counted), Reset, Release, then it waits the hold time.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "online/serialclient.h"

// Section "RESETATOR" of the settings file.
struct ResetatorSettings {
    int32_t port = -1; // not configured
    int32_t baud = 115200;
    int32_t holdMs = 5000;         // "hold[ms]", used within 0 to 10000
    bool disable = false;          // "disable": "on"/"true" or "off"/"false"
    bool enableSystemReset = true; // "enable system reset": any number but 0

    // Reads the section; a missing or unreadable value keeps the default.
    static ResetatorSettings Read(const std::wstring& iniFile);
};

// What all handles share: the last reset per address and the counter.
class ResetHistory
{
  public:
    // The history of the program's handles.
    static std::shared_ptr<ResetHistory> Process();

    int32_t Counter();

  private:
    friend class Resetator;
    std::mutex lock_;                       // guards counter_ and lastReset_
    int32_t counter_ = 0;                   // counted openings since the last restart decision
    std::map<int32_t, uint64_t> lastReset_; // address → tick (ms)
};

class Resetator
{
  public:
    static constexpr uint64_t kMinIntervalMs = 30000;
    // The counted opening after this many asks for the system restart.
    static constexpr int32_t kRestartCount = 20;
    static constexpr int32_t kMaxHoldMs = 10000;

    // `client` is configured with `name` and the port; `multiplexerPort` is
    // the multiplexer's COM number (no settling wait after opening a port
    // shared with it).
    Resetator(const std::wstring& name, const ResetatorSettings& settings,
              std::unique_ptr<SerialClient> client, int32_t multiplexerPort = -1,
              std::shared_ptr<ResetHistory> history = ResetHistory::Process());
    ~Resetator();
    Resetator(const Resetator&) = delete;
    Resetator& operator=(const Resetator&) = delete;

    // Reserves the port for one exchange; with `count`, counts the opening
    // and decides on the system restart first.
    bool Open(bool log, bool count);
    void Release();
    // False when the address was reset less than 30 s ago or the device did
    // not acknowledge.
    bool Reset(int32_t address);
    bool CheckInterval(int32_t address);
    // Takes now as the address's last reset, without any traffic.
    void MarkReset(int32_t address);
    uint32_t HoldTime() const { return static_cast<uint32_t>(settings_.holdMs); }
    int32_t Port() const { return settings_.port; }

  private:
    ResetatorSettings settings_;
    std::unique_ptr<SerialClient> client_;
    int32_t multiplexerPort_;
    std::shared_ptr<ResetHistory> history_;
};
