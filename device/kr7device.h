#pragma once
// The common base of everything that drives one signal source through a
// measuring loop of its own (the hardware module and the other engines). A
// device owns its source, its status, its data handler, the loop thread and,
// for a board, a watchdog thread that resets the board when data stop
// arriving.
//
// Threads: the caller (engine or page), the loop thread and the watchdog
// thread. The loop flags are atomics written by the caller and polled by the
// loop; timeLock_ guards the engine's start time. Every wait of the loop and
// the watchdog is measured with the program's clock (sys::clock), so tests
// run them with a fake clock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/threads/workerthread.h"
#include "device/boarddatahandler.h"
#include "device/status/instrumentstatus.h"
#include "model/celltype/recordersettings.h"
#include "platform/sys/cstring.h"
#include "platform/sys/sync.h"

class ModulSettings;
class Resetator;
class SignalSource;
struct PacerModuleRecord;

// Fades a start's first `total` samples in: sample k counted from the start
// is multiplied by (1 - cos(2πk / (2·total - 1))) / 2 in every channel. The n
// samples of each of the `count` channels (null ones are skipped) follow the
// `windowed` samples already done; samples from `total` on stay as they are.
// The window of the block is formed once in `scratch`.
void apply_init_window(double* const channels[], int32_t count, uint32_t n, uint64_t windowed, uint64_t total,
                       std::vector<double>& scratch);

// The same fade with the whole window at hand: `fade` holds the weights of
// the start's samples (from init_fade), samples from fade.size() on stay.
void apply_init_fade(double* const channels[], int32_t count, uint32_t n, uint64_t windowed,
                     const std::vector<double>& fade);

// The weights of a start of `total` samples, formed once per process for
// each total and kept: every start of a measurement would otherwise take a
// cosine per sample again. Null above kKeptFadeSamples (a long measuring
// delay: its weights are formed block by block); thread-safe.
constexpr uint64_t kKeptFadeSamples = uint64_t{1} << 20;
std::shared_ptr<const std::vector<double>> init_fade(uint64_t total);

// Process-wide settings the measuring loop reads at every pass or block.
// ("remeasuring" and "stop if icp error" are read from the global settings
// record itself, which the settings dialog edits.)
struct DeviceLoopSettings {
    std::atomic<bool> logDataHeads{false};    // "log data heads" of section "LOG"
    std::atomic<int32_t> measurementDelay{0}; // seconds; set by the self-test pages
    // A failed multiplexer switch is being retried.
    std::atomic<bool> multiplexerSwitching{false};
    // The running engine cycles through two or more multiplexer positions.
    std::atomic<bool> multiplexerCycling{false};
};
DeviceLoopSettings& device_loop_settings();

class KR7Device
{
  public:
    // Makes the source of a module settings record by its source kind.
    // Null when no source can be made. Installed by the program. A board
    // kind is asked for only where the installed presence (SetBoardPresence)
    // found a board; without the board driver the discovery finds none.
    using SourceFactory = std::function<std::unique_ptr<SignalSource>(ModulSettings& modul)>;
    static void SetSourceFactory(SourceFactory factory);
    // Tells whether the key board's USB manager has a command pending.
    using UsbPendingQuery = std::function<bool()>;
    static void SetUsbPendingQuery(UsbPendingQuery query);
    // Tells whether the board discovery found a board to measure with.
    // Installed by the program: a module on the board then refuses to start
    // at once, saying so, where no board was found. Without it every board
    // is tried (and its connection times out as a board's does).
    using BoardPresence = std::function<bool()>;
    static void SetBoardPresence(BoardPresence presence);
    // False only where the installed presence says no board was found: the
    // check a board module's start makes, for the pages that measure from
    // the boards alone.
    static bool BoardsPresent();

    // Header checks.
    enum HeadCheck : int32_t { HEAD_OK = 0, HEAD_SIGN = 1, HEAD_CHSUM = 2, HEAD_NR = 3 };

    static constexpr uint32_t kWatchdogTimeoutMs = 60000;
    static constexpr int64_t kTicksPerSecond = 10'000'000;

    // Resets the board when no kick arrives for 60 s; also runs the reset
    // sequence on the caller's thread when the loop asks for it. Its thread
    // sleeps on the stop event of its worker (Thread::WaitForStop), so a
    // stop ends every wait at once.
    class Watchdog : public Thread
    {
      public:
        Watchdog(uint32_t board, std::shared_ptr<Resetator> resetator);
        ~Watchdog() override;

        // Notes the time of the kick; the watchdog's thread looks at it
        // when its wait ends, so a kick (one per chunk of data) never wakes
        // that thread.
        void Kick();
        // Starts the thread unless it runs.
        void Start();
        // Asks the thread to end and joins it.
        void Stop();
        void Restart();
        void ResetNow();
        uint32_t Board() const { return board_; }

      private:
        void Run() override;

        uint32_t board_;
        std::shared_ptr<Resetator> resetator_;
        // One reset sequence at a time: the watchdog's thread and the loop
        // both run it, and the resetator's port is one user's at a time.
        std::mutex resetLock_;
        // The program clock's milliseconds at the last kick (or the start).
        std::atomic<uint64_t> lastKick_{0};
    };

    KR7Device();
    virtual ~KR7Device();
    KR7Device(const KR7Device&) = delete;
    KR7Device& operator=(const KR7Device&) = delete;

    // The hooks of the implementations; every default does nothing.
    virtual bool IsCtrlStart() { return false; }
    virtual void Prepare() {}
    virtual void OnSetupDone() {}
    virtual void OnDeviceError(bool /*sourceFinished*/) {}
    virtual void OnBlock() {}
    virtual void OnInitBlock() {}
    virtual void OnStartTime() {}
    virtual void OnInitDone() {}
    virtual void OnLoopEnd() {}

    // Binds the module settings record and makes its source. On failure:
    // code 9 (no source) or 11 (the channel key is missing) with the device
    // error text appended to `errors`.
    bool Init(ModulSettings* modul, bool keyFlag, int32_t keyNumber, bool multiplexer, int32_t& errorCode,
              std::vector<CString>& errors);
    // Uses `source` instead of one made by the factory (the engines that
    // make their own sources, and tests).
    bool InitWithSource(ModulSettings* modul, std::unique_ptr<SignalSource> source);
    // The resetator the board watchdogs use (none: resets are not possible).
    void SetResetator(std::shared_ptr<Resetator> resetator) { resetator_ = std::move(resetator); }

    bool StartMeasLoop();
    void StopMeasLoop();
    bool Terminate(bool keepBuffered);
    void PressControl();
    void SetMeasStart(uint64_t time, int32_t bias);
    bool WaitSeconds(uint32_t n);
    void ReportRemainingBlocks();
    void Disconnect();

    // The steps of one pass; public for implementations that run them
    // themselves.
    bool Connect();
    bool Setup();
    bool StartTransfer();
    bool InitLoop();
    void DataProcessing();
    bool CheckHead();
    // The thread body: passes while run is set.
    void MeasLoop();

    InstrumentStatus& Status() { return *status_; }
    std::shared_ptr<InstrumentStatus> StatusShare() { return status_; }
    SignalSource* Source() { return source_.get(); }
    const SignalSource* Source() const { return source_.get(); }
    BoardDataHandler& Handler() { return handler_; }
    const BoardDataHandler& Handler() const { return handler_; }
    // What a playback pacer reads of this device: the record header's rate,
    // `rateDivisor`, the block length and every channel's samples and
    // sensitivity.
    void FillPacerRecord(PacerModuleRecord& record, float rateDivisor);
    Watchdog* GetWatchdog() { return watchdog_.get(); }
    TriggerInput& Trigger() { return trigger_; }
    k7700::SignalSourceSettings& SourceRequest() { return sourceRequest_; }
    ModulSettings* Modul() { return modul_; }

    bool IsAlive() const { return alive_; }
    bool IsRunning() const { return run_; }
    bool IsDraining() const { return draining_; }
    int64_t BlockDuration() const { return blockDuration_; }
    uint64_t BlockTime() const { return dataTime_; }
    // Of the last pass: its init blocks and settling time (100 ns).
    uint32_t PassInitBlocks() const { return passInitBlocks_; }
    // Read by other threads while the loop runs.
    int64_t SettlingTicks() const { return settlingTime_.load(std::memory_order_relaxed); }
    // Blocks refused by their header (never distributed).
    uint32_t DroppedBlocks() const { return droppedBlocks_; }
    // The extra wait of the last pass (ICP settling, codec canceller) as it
    // passed: its begin (the loop beginning to wait, after the device's
    // set-up; the wait's seconds count from the board's set-up answer) and
    // end in the program clock's milliseconds (sys::GetTickCount64); false
    // when the pass did not wait or still waits.
    bool ExtraWait(uint64_t& beginMs, uint64_t& endMs) const;

    std::atomic<bool> restart{true};
    // Asks the loop, from a hook on the loop's thread, to end the pass after
    // the current block and run a new one (Prepare, set-up, settling) on a
    // fresh source set-up; a stop still ends the loop.
    void RequestNewPass() { newPass_ = true; }
    uint32_t initBlockCount = 0;
    // The last of the init blocks that the start's fade leaves at full
    // level, for filters whose first reading needs the full signal for a
    // while before it (the octave banks' low octaves); the fade spans the
    // blocks before them. 0: it spans every init block.
    uint32_t initFullLevelBlocks = 0;
    uint32_t icpSettlingTime = 0; // seconds

  protected:
    // Waits n × 100 ms, leaving early when run clears; false when it cleared.
    bool WaitSteps(uint32_t n);

  private:
    // WaitSteps with the steps due at 100 ms, 200 ms, ... after `begin`
    // (the tick count in ms): the loop's own time between the steps does
    // not lengthen the wait.
    bool WaitStepsFrom(uint64_t begin, uint32_t n);
    // WaitSeconds with its seconds counted from `begin`.
    bool WaitSecondsFrom(uint64_t begin, uint32_t n);
    void RunPass();
    // Before a pass that follows a failed one: none after a pass that gave
    // blocks, else a pause that grows from pass to pass.
    void PauseBeforeRestart();
    bool SettlingTime(int64_t blockDuration);
    bool BindSource(ModulSettings* modul, std::unique_ptr<SignalSource> source, int32_t& errorCode,
                    std::vector<CString>& errors);
    void NotifyFailure();
    void ResetBoardAfterFailure();
    void KickWatchdog();
    void ReadTimes();
    std::wstring Name();
    void LogHead(int32_t level, const std::wstring& text);
    // The status error of a block whose header failed its check; a source
    // that plays stored data names the block, and the loop ends for good.
    void SetHeadError();
    // After the source gave no block: a source whose stored data could not
    // be read sets the status error with its words, and the loop ends for
    // good (the data are not at their end; playing them again would fail
    // at the same place).
    void NoteReadFailure();
    // A fault of the stored data the source would meet again at every
    // start: logged, shown with `text`, and the run not started again.
    void StopOnStoredFault(int32_t code, const std::wstring& text);
    void ApplyInitWindow(uint64_t& windowed, uint64_t total);
    // What became of the block the handler just completed.
    enum BlockResult { BLOCK_FULL, BLOCK_PART, BLOCK_BAD_HEAD, BLOCK_ICP_STOP };
    BlockResult ProcessBlock();

    TriggerInput trigger_;
    k7700::SignalSourceSettings sourceRequest_;
    bool multiplexer_ = false;
    std::unique_ptr<SignalSource> source_;
    ModulSettings* modul_ = nullptr;
    std::shared_ptr<InstrumentStatus> status_;
    BoardDataHandler handler_;
    int64_t blockDuration_ = 0;
    uint64_t dataTime_ = 0;
    int32_t dataBias_ = 0;
    uint64_t secondTime_ = 0;
    int32_t secondBias_ = 0;
    uint64_t measStart_ = 0;
    int32_t measStartBias_ = 0;
    sys::CriticalSection timeLock_; // guards measStart_ and measStartBias_
    std::atomic<bool> alive_{false};
    std::atomic<bool> run_{false};
    std::atomic<bool> restartAfterFailure_{false};
    // Set by a stop (Terminate, StopMeasLoop) and cleared only by the next
    // StartMeasLoop: a restart decided by the loop never overrides it.
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> newPass_{false};
    bool singlePass_ = false;
    std::atomic<bool> draining_{false};
    std::atomic<bool> triggerArm_{false};
    std::atomic<bool> controlKey_{false};
    const uint8_t* chunk_ = nullptr;
    uint32_t chunkLength_ = 0;
    std::shared_ptr<const std::vector<double>> initFade_;
    std::vector<double> initWindow_;
    std::thread loopThread_;
    uint8_t expectedNumber_ = 0;
    bool firstBlockSeen_ = false;
    bool transferStarted_ = false;
    // Blocks of the current pass that passed their check.
    uint64_t passBlocks_ = 0;
    // The current pass met a damaged block of stored data (the loop's own).
    bool storedDataDamaged_ = false;
    // The pause before the next pass after passes that gave no block (0:
    // none); it doubles from the first to the last.
    static constexpr uint32_t kFirstStartPauseMs = 1000;
    static constexpr uint32_t kLastStartPauseMs = 32000;
    uint32_t startPauseMs_ = 0;
    uint32_t passInitBlocks_ = 0;
    std::atomic<int64_t> settlingTime_{0};
    // The program clock's ms at the board's last set-up answer (the loop's own).
    uint64_t setupAnsweredMs_ = 0;
    std::atomic<uint32_t> droppedBlocks_{0};
    static constexpr uint64_t kNoWait = UINT64_MAX;
    std::atomic<uint64_t> extraWaitBegin_{kNoWait};
    std::atomic<uint64_t> extraWaitEnd_{kNoWait};
    std::shared_ptr<Resetator> resetator_;
    std::unique_ptr<Watchdog> watchdog_;
};
