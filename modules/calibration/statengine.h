#pragma once
// The statistics engine of the self-test screens: a thread that puts the
// first measuring board into its statistics mode and polls the board's
// statistics words until it is stopped, keeping the last values for the
// screen. Parameter changes made while it runs are sent on the next poll.
//
// Whatever ends the thread after the board entered the statistics mode (a
// stop, or a failed read or set), the stop command is sent and the board is
// disconnected, so the board never stays in the statistics mode.
//
// Threads: Run on the engine's worker; SetParams and GetValues from the
// screen, each under its own lock, copying whole records.

#include <cstdint>
#include <mutex>
#include <string>

#include "app/threads/workerthread.h"
#include "engine/sources/signalsourcehw.h"

class ModulSettings;

struct StatParams {
    int32_t mode = 0; // only the low byte is sent
    float value = 0.0f;
};

struct StatValues {
    uint32_t count = 0; // polls since the start
    uint32_t a = 0;     // answer bytes 30-33
    uint16_t b = 0;     // answer bytes 18-19
    uint16_t c = 0;     // answer bytes 26-27
    uint16_t d = 0;     // answer bytes 28-29
};

class StatEngine : public Thread
{
  public:
    // `modul`: the first module's settings, or null without modules.
    explicit StatEngine(ModulSettings* modul);
    ~StatEngine() override;

    void Run() override;
    void SetParams(const StatParams& params);
    StatValues GetValues();
    std::string GetErrorText();
    // The worker's thread exists and has not ended.
    bool IsRunning() const { return worker.IsRunning(); }

  private:
    void SetError(const char* text);

    ModulSettings* modul_;
    SignalSourceHw source_;
    std::mutex errorLock_; // guards error_
    std::string error_;
    std::mutex paramLock_; // guards params_
    StatParams params_;
    std::mutex valueLock_; // guards values_
    StatValues values_;
};

// The run of a statistics test screen without its window: the screen's
// parameter and value copies and the engine's start, stop and tick.
class TestStatRun
{
  public:
    explicit TestStatRun(ModulSettings* modul) : engine_(modul) {}

    bool IsRunning() const { return engine_.IsRunning(); }
    // Clears the value copy, hands the parameters to the engine, starts it.
    bool Start();
    // Asks the engine to stop; the run ends on a later tick.
    void Stop();
    // Refreshes the value copy from the engine.
    void Tick();
    // Changes the parameters; a running engine sends them on its next poll.
    void SetParams(const StatParams& params);

    const StatValues& Values() const { return values_; }
    void ClearValues() { values_ = StatValues{}; }
    StatEngine& Engine() { return engine_; }

  private:
    StatEngine engine_;
    StatParams params_;
    StatValues values_;
};
