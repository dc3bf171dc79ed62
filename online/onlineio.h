#pragma once
// An IO board of the online system on a serial port. While the measurement
// engine runs, a thread of the board arms its watchdog ("INIT;", "RDY;",
// "WDT:%X;"), keeps the board's system relay on while every hardware module
// is healthy ("WDT:7d00;" drops it), and reads the binary inputs ("TBI;",
// answered by "BIN:<inputs>,<reset>;") for the binary-input listener.
//
// The board is driven through a SerialClient; the modules' health comes from
// a check the engine attaches. Lock order: exchangeLock_, then the client.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/serialclient.h"
#include "platform/sys/wintime.h"

struct OnlineIoSettings {
    int32_t wdt = 10000;             // "wdt": the watchdog value sent to the board
    bool keepVals = false;           // "keep vals": outputs stay when the program starts and ends
    bool turnOffWhenIcpError = true; // "turn off when icp error"

    // "wdt=%d, keepVals=%d, turnOffWhenICPError=%d"
    std::wstring ToString() const;
};

// One board of the configuration: its index, port and settings.
struct OnlineIoBoardConfig {
    uint32_t index = 0;
    sys::SerialPortSettings com;
    OnlineIoSettings io;
};

// Sections "ONLINE BOARD" and "ONLINE BOARD 2": none, one board (index 0)
// or two boards (indexes 1 and 2).
std::vector<OnlineIoBoardConfig> LoadOnlineIoBoards(const std::wstring& iniFile);

class OnlineIO
{
  public:
    // The outcome of the last input exchange.
    struct InputEntry {
        int32_t serialStatus = 0;
        int32_t errorCode = 0;
        uint32_t inputs = 0;
        uint32_t reset = 0;
    };
    struct StatusRecord {
        int32_t kind = 0;
        bool attached = false;
        InputEntry input;
    };
    // Whether every hardware module reports no error; `icpCounts`: an ICP
    // fault of a channel counts as an error too.
    using HealthCheck = std::function<bool(bool icpCounts)>;
    // The input word of a reading, for the binary-input processors.
    using InputListener =
        std::function<void(uint32_t word, bool processAll, const sys::FILETIME& time, int32_t bias)>;

    static constexpr uint32_t kStepMs = 100;

    explicit OnlineIO(std::unique_ptr<SerialClient> client);
    // Stops the thread and waits for it.
    ~OnlineIO();
    OnlineIO(const OnlineIO&) = delete;
    OnlineIO& operator=(const OnlineIO&) = delete;

    // Names the board, configures its client and clears the status; true
    // when the port number is 0 or more.
    bool Init(uint32_t index, const sys::SerialPortSettings& com, const OnlineIoSettings& io);
    void Attach(HealthCheck health, InputListener inputs);
    // Starts the board's thread unless it runs; a board stopped by
    // RequestStop runs again.
    void Start();
    void RequestStop();
    // Clears the run flag and waits for the thread to end.
    void StopAndWait();
    void SetStartTime(const sys::FILETIME& time, int32_t bias);

    const std::wstring& Name() const { return name_; }
    StatusRecord Status();
    bool IsAlive() const { return alive_; }

  private:
    void Run();
    bool Arm(bool skipInit);
    void ReadInputs();
    bool Healthy();
    // Sleeps `steps` times 100 ms, less when the run flag is cleared.
    void Pause(int steps);

    std::wstring name_;
    uint32_t index_ = 0;
    OnlineIoSettings settings_;
    std::unique_ptr<SerialClient> client_; // the board's thread (under exchangeLock_)
    HealthCheck health_;
    InputListener inputs_;
    bool relayOff_ = false; // the board was told to drop its system relay
    std::atomic<bool> run_{false};
    std::atomic<bool> alive_{false};
    std::atomic<bool> processAll_{false};
    std::thread thread_;

    std::mutex timeLock_; // guards startTime_, startBias_
    sys::FILETIME startTime_{};
    int32_t startBias_ = 0;
    std::mutex exchangeLock_; // serialises the exchange with the board
    std::mutex statusLock_;   // guards status_
    StatusRecord status_;
};
