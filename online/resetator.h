#pragma once
// Resets measurement boards by cutting their supply over the online IO
// board's serial line ("RST:%d,%x;" with the board and the hold time). Keeps
// at most one reset of a board per 30 s, counts resets, and from the 20th
// on asks the system runner for a restart when that is allowed.
//
// The serial line itself is a ResetLine the program installs; without one,
// opening fails. The watchdog thread and the loop thread of a device share a
// resetator: lock_ guards the counter and the reset times.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// The serial line to the IO board.
class ResetLine
{
  public:
    virtual ~ResetLine() = default;
    virtual bool Open(int32_t port, int32_t baud) = 0;
    // Sends a command and takes its acknowledgement.
    virtual bool Send(const std::string& command) = 0;
    virtual void Close() = 0;
};

// Section "RESETATOR" of "hw.ini".
struct ResetatorSettings {
    int32_t port = -1; // not configured
    int32_t baud = 115200;
    int32_t holdMs = 5000; // 0 to 10000
    bool disable = false;
    bool enableSystemReset = true;

    // Reads the section; missing keys keep the defaults.
    static ResetatorSettings Read(const std::wstring& iniFile);
};

class Resetator
{
  public:
    static constexpr uint64_t kMinIntervalMs = 30000;
    static constexpr int32_t kRestartCount = 20;

    Resetator(const std::wstring& name, const ResetatorSettings& settings, std::shared_ptr<ResetLine> line);

    // False when the same board was reset less than 30 s ago; true when
    // resets are disabled.
    bool MayReset(uint32_t board);
    // Counts the reset, asks for a system restart from the 20th on, then
    // opens the line; false when no port is configured or it cannot open.
    bool Open();
    bool Reset(uint32_t board);
    void Close();
    uint32_t HoldMs() const { return static_cast<uint32_t>(settings_.holdMs); }
    // Records an attempt, so that the next one waits 30 s.
    void Mark(uint32_t board);
    int32_t Counter();

  private:
    std::wstring name_;
    ResetatorSettings settings_;
    std::shared_ptr<ResetLine> line_;
    std::mutex lock_;
    int32_t counter_ = 0;
    std::map<uint32_t, uint64_t> lastReset_; // board → tick (ms)
};
