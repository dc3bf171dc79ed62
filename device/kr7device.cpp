/*
 * Runs the measurement of one module on its own thread: settles the bound signal source, cuts its
 * data into checked blocks and passes them to the On... hooks. Init or InitWithSource binds the
 * source and StartMeasLoop starts the thread, where MeasLoop repeats RunPass until a stop or a
 * failure without restart. The controlling side steers the loop through flags such as run_,
 * stopRequested_ and draining_, and the outcome goes into the shared status_. A board also gets a
 * watchdog thread, which resets it when the loop's kicks stay away too long.
 */
#include "device/kr7device.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

#include "core/base/filetimes.h"
#include "core/fs/apppaths.h"
#include "core/log/logger.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/instrumentsettings.h"
#include "device/instrument/modulsettings.h"
#include "device/links/playbackpacer.h"
#include "device/links/serialcom.h"
#include "engine/sources/signalsource.h"
#include "model/buffer/rawchannelblock.h"
#include "online/resetator.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wintime.h"
#include "text/errortexts.h"
#include "text/langtexts.h"

namespace
{

std::mutex hooks_lock; // guards the process-wide hooks below
KR7Device::SourceFactory source_factory;
KR7Device::UsbPendingQuery usb_pending;
KR7Device::BoardPresence board_presence;

// False only when the program's discovery found no board.
bool boards_present()
{
    KR7Device::BoardPresence presence;
    {
        // Only the copy is made under the lock; the hook itself runs outside it, so a slow query
        // does not hold up the others. Without a hook the boards count as present.
        std::lock_guard lock(hooks_lock);
        presence = board_presence;
    }
    return !presence || presence();
}

bool usb_command_pending()
{
    // The query runs with hooks_lock held, so it must not call one of the Set... functions for
    // these hooks: the mutex is not recursive.
    std::lock_guard lock(hooks_lock);
    return usb_pending && usb_pending();
}

// The source kinds that are not a board.
bool is_file_or_other_kind(int32_t kind)
{
    // SOURCE_UNUSED (7) lies between the two parts of the test and so counts as a board, as does a
    // value outside the enumeration.
    return (kind >= SOURCE_RECORD && kind <= SOURCE_MATH) || kind == SOURCE_TREMIX;
}

// Needs a header of at least 16 readable bytes; null is not accepted, which is why CheckHead
// treats that case before it logs.
std::wstring header_bytes(const uint8_t* header)
{
    std::wstring text = L" ";
    for (int i = 0; i < 16; ++i)
        text += sys::wformat(L"%02x ", header[i]);
    return text;
}

// The resetter handle of a board's watchdog when none was given: section
// "RESETATOR" of "hw.ini", the handles sharing the program's reset history.
std::shared_ptr<Resetator> board_resetator(uint32_t board)
{
    return std::make_shared<Resetator>(sys::wformat(L"Resetator (board %d)", static_cast<int32_t>(board)),
                                       ResetatorSettings::Read(k7700::GetHwIniPath()),
                                       std::make_unique<SerialCmdDevice>(), GlobalMultiplexerSettings().port);
}

} // namespace

DeviceLoopSettings& device_loop_settings()
{
    static DeviceLoopSettings settings;
    return settings;
}

void KR7Device::SetSourceFactory(SourceFactory factory)
{
    std::lock_guard lock(hooks_lock);
    source_factory = std::move(factory);
}

void KR7Device::SetUsbPendingQuery(UsbPendingQuery query)
{
    std::lock_guard lock(hooks_lock);
    usb_pending = std::move(query);
}

void KR7Device::SetBoardPresence(BoardPresence presence)
{
    std::lock_guard lock(hooks_lock);
    board_presence = std::move(presence);
}

bool KR7Device::BoardsPresent()
{
    return boards_present();
}

// ---------------------------------------------------------------- watchdog

KR7Device::Watchdog::Watchdog(uint32_t board, std::shared_ptr<Resetator> resetator)
    : board_(board), resetator_(std::move(resetator))
{
}

KR7Device::Watchdog::~Watchdog()
{
    Stop();
}

void KR7Device::Watchdog::Start()
{
    if (worker.IsRunning())
        return;
    // Set before the thread starts: a kick left from an earlier run would otherwise look like a
    // timeout at once.
    lastKick_ = sys::GetTickCount64();
    Thread::Start();
}

void KR7Device::Watchdog::Stop()
{
    // Asks the thread to end, then waits for it. After the join no reset of this watchdog's thread
    // is under way, and the members it uses may go.
    Thread::Stop();
    Join();
}

void KR7Device::Watchdog::Restart()
{
    Stop();
    Start();
}

void KR7Device::Watchdog::Kick()
{
    // Relaxed order is enough, since the time itself is all that is passed between the threads.
    lastKick_.store(sys::GetTickCount64(), std::memory_order_relaxed);
}

void KR7Device::Watchdog::Run()
{
    // Waits until a minute has passed since the last kick (a stop ends the
    // wait); a kick within it moves the end on.
    while (worker.KeepRunning()) {
        const uint64_t now = sys::GetTickCount64();
        const uint64_t last = lastKick_.load(std::memory_order_relaxed);
        // A kick can land between the two reads and make last the later one; the unsigned
        // difference would then wrap to a huge value and trigger a reset.
        const uint64_t since = now > last ? now - last : 0;
        // With a kick 20 s old the thread waits the remaining 40 s, then looks again at the newest
        // kick.
        if (since < kWatchdogTimeoutMs) {
            WaitForStop(static_cast<uint32_t>(kWatchdogTimeoutMs - since));
            continue;
        }
        MainLog.SetDefaultLevel(0);
        MainLog.LogFormat(0, L"Board Watchdog %d: watchdog timeout", board_);
        ResetNow();
        // The next minute counts from the end of the reset sequence.
        lastKick_.store(std::max(lastKick_.load(std::memory_order_relaxed), sys::GetTickCount64()),
                        std::memory_order_relaxed);
    }
}

// Reached from the watchdog's thread and, after a failure, from the measuring loop. The interval
// check makes repeated calls harmless to a board that was reset a short time ago: they return
// without a reset.
void KR7Device::Watchdog::ResetNow()
{
    const auto address = static_cast<int32_t>(board_);
    bool reset = false;
    {
        // Held for the whole sequence from check to release, so that the two threads cannot both
        // pass the interval check. It is dropped before the hold time is waited out.
        std::lock_guard lock(resetLock_);
        if (!resetator_ || !resetator_->CheckInterval(address))
            return;
        if (!resetator_->Open(true, true)) {
            // Not again before the interval is over.
            resetator_->MarkReset(address);
            return;
        }
        reset = resetator_->Reset(address);
        resetator_->Release();
    }
    // The board needs its hold time; a stop request ends the wait.
    if (reset)
        WaitForStop(resetator_->HoldTime());
}

// ------------------------------------------------------------------ device

KR7Device::KR7Device() : status_(std::make_shared<InstrumentStatus>())
{
    int32_t bias = 0;
    sys::FILETIME stamp{};
    k7700::now_local_bias(stamp, bias);
    const uint64_t now = sys::filetime_to_u64(stamp);
    // All three times start at the moment of construction, so they are usable before the source
    // has delivered times of its own.
    dataTime_ = secondTime_ = measStart_ = now;
    dataBias_ = secondBias_ = measStartBias_ = bias;
}

KR7Device::~KR7Device()
{
    // The loop uses the source and the watchdog, so it has to end before either is destroyed.
    StopMeasLoop();
    source_.reset();
    watchdog_.reset();
}

std::wstring KR7Device::Name()
{
    return status_->GetName();
}

// Replaces the source without stopping the loop, so the loop must not be running. A false return
// leaves the device without source and module, with the code in errorCode and its text appended to
// errors.
bool KR7Device::Init(ModulSettings* modul, bool keyFlag, int32_t keyNumber, bool multiplexer,
                     int32_t& errorCode, std::vector<CString>& errors)
{
    multiplexer_ = false;
    initBlockCount = 0;
    initFullLevelBlocks = 0;
    icpSettlingTime = 0;
    // The old source goes before the new one is made, so the two do not exist side by side.
    source_.reset();
    std::unique_ptr<SignalSource> source;
    if (modul != nullptr) {
        const bool board = !is_file_or_other_kind(modul->sourceKind);
        if (board && !boards_present()) {
            // Said at once: a connection to a board that is not there would
            // only time out.
            modul_ = nullptr;
            errorCode = 9; // the signal source
            errors.push_back(CString(lang::Messages::SignalBoardNotConnected().c_str()));
            return false;
        }
        if (board && keyFlag) {
            if (keyNumber == 0) {
                modul_ = nullptr;
                errorCode = 11;
                errors.push_back(DeviceErrorText(11));
                return false;
            }
        } else {
            SourceFactory factory;
            {
                // Copied under the lock and called outside it: making a source may take time or
                // use the hooks itself.
                std::lock_guard lock(hooks_lock);
                factory = source_factory;
            }
            if (factory)
                source = factory(*modul);
            if (board && source)
                multiplexer_ = multiplexer;
        }
    }
    // A null module, an absent factory and a factory that returned nothing all arrive here with an
    // empty source and end as error 9.
    return BindSource(modul, std::move(source), errorCode, errors);
}

// Takes ownership of a ready-made source and bypasses the factory and the board checks. The error
// details are dropped; only the result tells of a failure.
bool KR7Device::InitWithSource(ModulSettings* modul, std::unique_ptr<SignalSource> source)
{
    multiplexer_ = false;
    initBlockCount = 0;
    initFullLevelBlocks = 0;
    icpSettlingTime = 0;
    source_.reset();
    int32_t code = 0;
    std::vector<CString> errors;
    return BindSource(modul, std::move(source), code, errors);
}

// The common end of both Init functions. The source must accept the module before anything of the
// device is changed to it; a refused source is destroyed on return.
bool KR7Device::BindSource(ModulSettings* modul, std::unique_ptr<SignalSource> source, int32_t& errorCode,
                           std::vector<CString>& errors)
{
    if (!source || modul == nullptr || !source->SetModul(modul)) {
        source_.reset();
        modul_ = nullptr;
        errorCode = 9;
        errors.push_back(DeviceErrorText(9));
        return false;
    }
    modul_ = modul;
    source_ = std::move(source);
    CString displayName;
    CString name;
    source_->GetDisplayName(displayName);
    source_->GetName(name);
    // The status is reset with the new names before the source gets it as listener, so that
    // reports of the new source are not wiped out.
    status_->Reset(source_->IsBoard(), static_cast<int32_t>(modul->modulIndex), displayName, name);
    source_->SetListener(status_.get());
    // A board gets a new watchdog; any other source none, so that no
    // watchdog of an earlier board resets a board this device no longer uses.
    watchdog_.reset();
    if (source_->IsBoard())
        watchdog_ = std::make_unique<Watchdog>(modul->boardNumber,
                                               resetator_ ? resetator_ : board_resetator(modul->boardNumber));
    return true;
}

bool KR7Device::StartMeasLoop()
{
    // Assigning to a std::thread that is still joinable ends the program, so an earlier loop is
    // joined first. It also keeps the flags below from being changed under a running loop.
    StopMeasLoop();
    triggerArm_ = false;
    controlKey_ = true;
    // Set before the thread exists: the thread clears it as its last step, and setting it
    // afterwards could overwrite that.
    alive_ = true;
    stopRequested_ = false;
    newPass_ = false;
    run_ = true;
    draining_ = false;
    // Takes back the StopTaking of an earlier stop; it must come before the loop asks for its
    // first block.
    if (source_)
        source_->AllowTaking();
    try {
        // On Linux the nice value belongs to a single thread, so the kernel's thread number lowers
        // this loop alone and not the whole program.
        loopThread_ = std::thread([this] {
            // Below normal priority: the user interface comes first.
            setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
            MeasLoop();
            alive_ = false;
        });
    } catch (const std::system_error&) {
        alive_ = false;
        run_ = false;
        MainLog.LogFormat(0, L"StartMeasLoop ERROR Thread");
        return false;
    }
    return true;
}

// Returns after the loop has ended, except when the loop's own thread calls it. Does nothing when
// no loop was started.
void KR7Device::StopMeasLoop()
{
    if (!loopThread_.joinable())
        return;
    MainLog.LogFormat(-1, L"%s: StopMeasLoop Begin", Name().c_str());
    // Set before run_ is cleared: the end of a pass may set run_ again for a restart, and this
    // flag still ends the loop then.
    stopRequested_ = true;
    run_ = false;
    restartAfterFailure_ = false;
    // The loop sees run cleared at its next chunk or wait step; a wait for
    // data of an empty ring ends at once.
    if (source_)
        source_->StopTaking();
    // A thread cannot join itself; std::thread reports that as an error. A stop from within the
    // loop therefore detaches, and the loop ends after the call has returned to it.
    if (loopThread_.get_id() != std::this_thread::get_id())
        loopThread_.join();
    else
        loopThread_.detach();
    MainLog.LogFormat(-1, L"%s: StopMeasLoop End", Name().c_str());
}

// Ends a measurement without waiting for the thread. With keepBuffered, and only while measuring
// behind real time, the transfer stops but the loop goes on through the data already buffered;
// otherwise the loop is told to end at once.
bool KR7Device::Terminate(bool keepBuffered)
{
    if (!source_)
        return true;
    MainLog.LogFormat(-1, L"%s: user termination", Name().c_str());
    restartAfterFailure_ = false;
    if (keepBuffered && status_->GetState() == InstrumentStatus::STATE_MEASURING &&
        status_->IsBehindRealTime()) {
        // Set before the transfer stops, so that the loop, when its data runs out, finds the flag
        // and takes this as the normal end.
        draining_ = true;
        source_->StopTransfer();
        return true;
    }
    status_->SetTerminated();
    stopRequested_ = true;
    run_ = false;
    source_->StopTransfer();
    return true;
}

void KR7Device::PressControl()
{
    triggerArm_ = true;
    controlKey_ = true;
}

void KR7Device::SetMeasStart(uint64_t time, int32_t bias)
{
    // Time and bias belong together; the lock keeps a reader that takes it from seeing one new and
    // one old.
    std::lock_guard lock(timeLock_);
    measStart_ = time;
    measStartBias_ = bias;
}

bool KR7Device::WaitSteps(uint32_t n)
{
    return WaitStepsFrom(sys::GetTickCount64(), n);
}

// Waits n steps of 100 ms and looks at run_ before each, so a stop is noticed within about one
// step. Due times count from begin: with begin 1000 and n 3 they are 1100, 1200 and 1300, and a
// call at 1250 sleeps only 50 ms.
bool KR7Device::WaitStepsFrom(uint64_t begin, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        if (!run_)
            return false;
        const uint64_t due = begin + 100u * (i + 1u);
        const uint64_t now = sys::GetTickCount64();
        if (due > now)
            sys::Sleep(static_cast<uint32_t>(due - now));
    }
    return run_;
}

bool KR7Device::ExtraWait(uint64_t& beginMs, uint64_t& endMs) const
{
    // The end first: a begin read after it belongs to the same wait or to a
    // later one, whose end is still unset.
    endMs = extraWaitEnd_;
    beginMs = extraWaitBegin_;
    // The comparison also rejects the end of an earlier wait paired with the begin of a newer one.
    return beginMs != kNoWait && endMs != kNoWait && endMs >= beginMs;
}

bool KR7Device::WaitSeconds(uint32_t n)
{
    return WaitSecondsFrom(sys::GetTickCount64(), n);
}

bool KR7Device::WaitSecondsFrom(uint64_t begin, uint32_t n)
{
    if (n == 0 || !run_)
        return run_;
    // Every second counted from the start of the wait, not from the end of
    // the one before.
    for (uint32_t i = 0; i < n; ++i) {
        // Each second is ten steps with its own start time. If begin lies 1.5 s back and n is 4,
        // the first second passes at once and the whole wait takes 2.5 s.
        const bool running = WaitStepsFrom(begin + 1000u * i, 10);
        // Counted down also for seconds that were already over, so a full wait takes exactly n
        // seconds off the status.
        status_->CountDown(kTicksPerSecond);
        if (!running)
            break;
    }
    return run_;
}

void KR7Device::ReportRemainingBlocks()
{
    // Hands on the count of buffered bytes, capped so that the conversion to a signed 32-bit value
    // cannot turn it negative.
    if (source_)
        status_->SetDraining(
            static_cast<int32_t>(std::min<uint32_t>(source_->GetBufferedBytes(), INT32_MAX)));
}

void KR7Device::Disconnect()
{
    if (!source_)
        return;
    MainLog.LogFormat(-1, L"%s: Disconnect Begin", Name().c_str());
    source_->StopTransfer();
    source_->Disconnect();
    MainLog.LogFormat(-1, L"%s: Disconnect End", Name().c_str());
}

void KR7Device::KickWatchdog()
{
    if (watchdog_)
        watchdog_->Kick();
}

// Does nothing while the status holds no error, so it may be called at the end of a pass whatever
// the outcome. The data handler hears of the error first, then the device's hook.
void KR7Device::NotifyFailure()
{
    if (status_->GetErrorCode() == InstrumentStatus::ERROR_NONE)
        return;
    handler_.NotifyError();
    OnDeviceError(status_->IsSourceFinished());
}

void KR7Device::ResetBoardAfterFailure()
{
    MainLog.SetDefaultLevel(0);
    // A source without a watchdog only waits. The wait of up to 5 s follows in both cases and
    // spaces out the attempts; a stop cuts it short.
    if (watchdog_)
        watchdog_->ResetNow();
    WaitSteps(50);
}

void KR7Device::ReadTimes()
{
    source_->GetTimes(dataTime_, dataBias_, secondTime_, secondBias_);
}

// ------------------------------------------------------------ the loop

bool KR7Device::Connect()
{
    MainLog.LogFormat(-1, L"%s: connect begin", Name().c_str());
    // Looks again every 1.5 s for as long as a USB command is pending; only a stop ends this wait
    // early.
    while (run_ && usb_command_pending()) {
        MainLog.LogFormat(-1, L"%s: waiting for usb", Name().c_str());
        WaitSteps(15);
    }
    // Read before the attempts, since they can set an error themselves.
    const int32_t previousError = status_->GetErrorCode();
    MainLog.LogFormat(-1, L"%s: connecting...", Name().c_str());
    int32_t failures = 0;
    while (run_) {
        // Connecting may go on for long; without a kick for each attempt the watchdog would take
        // that for a hanging board.
        KickWatchdog();
        if (source_->Connect()) {
            // A board that already transferred in this loop, or that comes back after an error,
            // gets 5 s before its set-up begins.
            if (source_->IsBoard() && (transferStarted_ || previousError != 0))
                WaitSteps(50);
            return run_;
        }
        // A simulated source is asked again each second, with no failure count, no error and no
        // reset.
        if (source_->IsSimulated()) {
            WaitSteps(10);
            continue;
        }
        // The first four failures stay unreported. From the fifth on each one sets and reports the
        // error, while the attempts go on until a stop.
        if (++failures >= 5) {
            status_->SetError(InstrumentStatus::ERROR_CONNECT, false, std::wstring());
            NotifyFailure();
        }
        ResetBoardAfterFailure();
    }
    return false;
}

bool KR7Device::Setup()
{
    MainLog.LogFormat(-1, L"%s: setup begin", Name().c_str());
    // The source takes its settings before the data handler is set up from it; if the source
    // refuses, the handler's set-up is not run.
    const bool applied = source_->ApplySettings();
    // The board settles (its codec canceller, its ICP supply) from its
    // set-up answer on: the device's own set-up below runs within that time.
    setupAnsweredMs_ = sys::GetTickCount64();
    if (!applied || !handler_.Setup(*source_, status_.get(), &trigger_, true)) {
        MainLog.LogFormat(0, L"%s: setup ERROR (device setup)", Name().c_str());
        ResetBoardAfterFailure();
        return false;
    }
    OnSetupDone();
    MainLog.LogFormat(-1, L"%s: setup OK", Name().c_str());
    return true;
}

bool KR7Device::StartTransfer()
{
    if (!run_)
        return false;
    MainLog.LogFormat(-1, L"%s: start transfer begin", Name().c_str());
    // The lower limit of 1 keeps the division below from dividing by zero.
    const int32_t factor = std::max(handler_.RateFactor(), 1);
    // Only the first transfer of a loop passes on the init blocks, divided in whole numbers (10
    // blocks with factor 4 give 2); later passes give 0.
    const int32_t argument = transferStarted_ ? 0 : static_cast<int32_t>(passInitBlocks_) / factor;
    if (!source_->StartTransfer(argument)) {
        MainLog.LogFormat(0, L"%s: start transfer ERROR", Name().c_str());
        return false;
    }
    MainLog.LogFormat(-1, L"%s: start transfer OK", Name().c_str());
    return true;
}

// Works out how long the start of a pass lasts: n init blocks of d ticks, which InitLoop takes
// from the data, and extra seconds, which are waited out here before the transfer. d must be above
// 0, as RunPass ensures. Returns false when a stop came meanwhile.
bool KR7Device::SettlingTime(int64_t d)
{
    const std::wstring name = Name();
    uint64_t n = initBlockCount;
    status_->ClearError();
    int64_t t = d * static_cast<int64_t>(n);
    MainLog.LogFormat(-1, L"%s: init interval (filters) %d sec", name.c_str(),
                      static_cast<int32_t>(t / kTicksPerSecond));
    const int32_t delay = device_loop_settings().measurementDelay;
    if (delay > 0) {
        // The delay is a minimum, not an addition. The time is then cut to whole blocks: 10 s with
        // blocks of 0.3 s give n = 33 and t = 9.9 s.
        t = std::max<int64_t>(t, delay * kTicksPerSecond);
        n = static_cast<uint64_t>(t / d);
        t = static_cast<int64_t>(n) * d;
        MainLog.LogFormat(-1, L"%s: init interval (meas delay) %d sec", name.c_str(),
                          static_cast<int32_t>(t / kTicksPerSecond));
    }
    const uint32_t prolong = modul_ != nullptr ? modul_->settlingProlongation : 0;
    if (prolong != 0) {
        // The prolongation is added to what the filters and the delay gave, then cut to whole
        // blocks in the same way.
        t += static_cast<int64_t>(prolong) * kTicksPerSecond;
        n = static_cast<uint64_t>(t / d);
        t = static_cast<int64_t>(n) * d;
        MainLog.LogFormat(-1, L"%s: init interval (settling prolong) %d sec", name.c_str(),
                          static_cast<int32_t>(t / kTicksPerSecond));
    }
    const int64_t filters = handler_.InitSeconds() * kTicksPerSecond;
    // The handler's own need is again a minimum. Here only the block count is rounded down: 3 s
    // with blocks of 0.4 s give n = 7, while t stays 3 s.
    if (filters > t) {
        t = filters;
        n = static_cast<uint64_t>(t / d);
        MainLog.LogFormat(-1, L"%s: init interval (dc calceler + linearization) %d sec", name.c_str(),
                          static_cast<int32_t>(t / kTicksPerSecond));
    }
    // Blocks longer than a second would give 0, so at least 1 is passed on.
    handler_.SetBlocksPerSecond(static_cast<int32_t>(std::max<int64_t>(kTicksPerSecond / d, 1)));
    passInitBlocks_ = static_cast<uint32_t>(std::min<uint64_t>(n, UINT32_MAX));

    uint32_t extra = 0;
    if (source_->IsIcpSettling()) {
        MainLog.LogFormat(-1, L"%s: init icp", name.c_str());
        // The ICP supply and the codec canceller settle at the same time, so the longer time
        // counts and not the sum: 3 s and 4 s give 4 s.
        extra = icpSettlingTime;
    }
    if (source_->NeedsCodecCanceller()) {
        MainLog.LogFormat(-1, L"%s: init codec calceler", name.c_str());
        extra = std::max<uint32_t>(extra, 4);
    }
    // Added to the time shown to the user but not to passInitBlocks_, because no data is taken
    // during these seconds.
    t += static_cast<int64_t>(extra) * kTicksPerSecond;
    MainLog.LogFormat(-1, L"%s: init interval (extra time) %d sec", name.c_str(),
                      static_cast<int32_t>(t / kTicksPerSecond));
    settlingTime_.store(t, std::memory_order_relaxed);
    status_->SetSettling(t);
    // Both are unset before the new wait, so ExtraWait does not go on reporting the one of an
    // earlier pass.
    extraWaitEnd_ = kNoWait;
    extraWaitBegin_ = kNoWait;
    if (extra > 0) {
        // The loop waits from here; the seconds count from the board's
        // set-up answer, so that the device's set-up after it (the data
        // handler, the inputs) takes part of the wait instead of adding to
        // it. The source prepares its transfer within the wait, which it
        // does not lengthen either.
        const uint64_t now = sys::GetTickCount64();
        const uint64_t begin = std::min(setupAnsweredMs_, now);
        extraWaitBegin_ = now;
        source_->PrepareTransfer(begin + 1000u * static_cast<uint64_t>(extra), run_);
        WaitSecondsFrom(begin, extra);
        extraWaitEnd_ = sys::GetTickCount64();
    }
    return run_;
}

// Takes the raw block the handler has just completed. The header is checked before the data is
// distributed, so a damaged block does not reach the channels. BLOCK_PART means that more raw
// blocks are needed before the handler has a full one.
KR7Device::BlockResult KR7Device::ProcessBlock()
{
    if (!CheckHead())
        return BLOCK_BAD_HEAD;
    handler_.Distribute();
    // Also counts parts of a block: PauseBeforeRestart only needs to know whether the source gave
    // anything.
    ++passBlocks_;
    // "stop if icp error": the loop ends and does not start again.
    if (GlobalSettings().stopIfIcpError && status_->HasIcpError()) {
        run_ = false;
        restartAfterFailure_ = false;
        return BLOCK_ICP_STOP;
    }
    return handler_.HasFullBlock() ? BLOCK_FULL : BLOCK_PART;
}

namespace
{

// Samples `windowed` to `windowed + m` of the fade of a start of `total`
// samples into `weights`.
void form_fade(double* weights, uint64_t windowed, uint32_t m, uint64_t total)
{
    // The weights are the rising half of a Hann window of 2 * total samples, from 0 to just under
    // 1. With total 3 the denominator is 5 and the weights are 0, about 0.35 and about 0.90.
    const double denominator = 2.0 * static_cast<double>(total) - 1.0;
    for (uint32_t j = 0; j < m; ++j) {
        const double k = static_cast<double>(windowed + j);
        weights[j] = (1.0 - std::cos(2.0 * M_PI * k / denominator)) / 2.0;
    }
}

void multiply_channels(double* const channels[], int32_t count, uint32_t m, const double* weights)
{
    for (int32_t c = 0; c < count; ++c) {
        double* samples = channels[c];
        // A channel without samples is passed over.
        if (samples == nullptr)
            continue;
        for (uint32_t j = 0; j < m; ++j)
            samples[j] *= weights[j];
    }
}

} // namespace

void apply_init_window(double* const channels[], int32_t count, uint32_t n, uint64_t windowed, uint64_t total,
                       std::vector<double>& scratch)
{
    if (windowed >= total)
        return;
    // The fade may end inside a block: with n 256, windowed 900 and total 1000 the first 100
    // samples are weighted and the other 156 keep their level.
    const uint32_t m = static_cast<uint32_t>(std::min<uint64_t>(n, total - windowed));
    scratch.resize(m);
    form_fade(scratch.data(), windowed, m, total);
    multiply_channels(channels, count, m, scratch.data());
}

// Does the same as apply_init_window with weights formed beforehand; the vector's size takes the
// place of total.
void apply_init_fade(double* const channels[], int32_t count, uint32_t n, uint64_t windowed,
                     const std::vector<double>& fade)
{
    if (windowed >= fade.size())
        return;
    const uint32_t m = static_cast<uint32_t>(std::min<uint64_t>(n, fade.size() - windowed));
    multiply_channels(channels, count, m, fade.data() + windowed);
}

// Gives the weights of a whole fade, shared by the devices of the process and kept for later
// starts. Null means that the fade is too long to keep, and the caller forms the weights block by
// block.
std::shared_ptr<const std::vector<double>> init_fade(uint64_t total)
{
    if (total > kKeptFadeSamples)
        return nullptr;
    static std::mutex lock;
    static std::map<uint64_t, std::shared_ptr<const std::vector<double>>> fades;
    // Held while the weights are formed, so two devices starting together with the same length
    // form them once.
    std::lock_guard guard(lock);
    // A new length inserts an empty pointer, which is filled below. If the memory runs out before
    // that, it stays empty and the next call tries again.
    std::shared_ptr<const std::vector<double>>& fade = fades[total];
    if (!fade) {
        auto weights = std::make_shared<std::vector<double>>(static_cast<size_t>(total));
        form_fade(weights->data(), 0, static_cast<uint32_t>(total), total);
        fade = std::move(weights);
    }
    return fade;
}

void KR7Device::ApplyInitWindow(uint64_t& windowed, uint64_t total)
{
    const uint32_t n = handler_.SamplesPerBlock();
    double* channels[BoardDataHandler::kChannels];
    for (int32_t c = 0; c < BoardDataHandler::kChannels; ++c)
        channels[c] = handler_.Samples(c);
    // Looked up again only when the length changes. For a fade too long to keep the pointer stays
    // null, and each block takes the second way below.
    if (!initFade_ || initFade_->size() != total)
        initFade_ = init_fade(total);
    if (initFade_)
        apply_init_fade(channels, BoardDataHandler::kChannels, n, windowed, *initFade_);
    else
        apply_init_window(channels, BoardDataHandler::kChannels, n, windowed, total, initWindow_);
    // Goes on counting after the end of the fade; the apply functions then return at once.
    windowed += n;
}

// Consumes the init blocks: they are checked, faded in and shown to OnInitBlock, but not measured.
// Returns true when measuring may begin, and false after a stop or a failure, with run_ cleared.
bool KR7Device::InitLoop()
{
    MainLog.LogFormat(-1, L"%s: init loop running", Name().c_str());
    const uint64_t n = passInitBlocks_;
    // About two seconds of blocks beyond the init blocks: with blocks of 0.25 s and n = 10 the
    // limit is 8 + 10 = 18. From there on the status says that a signal is awaited.
    const uint64_t settleLimit = static_cast<uint64_t>(2 * kTicksPerSecond / blockDuration_) + n;
    // The fade spans the init blocks before those left at full level.
    const uint64_t total = (n - std::min<uint64_t>(n, initFullLevelBlocks)) * handler_.SamplesPerBlock();
    uint64_t done = 0;
    uint64_t windowed = 0;
    bool failed = false;
    while (run_ && !failed) {
        // Looked at between chunks only, so the remaining blocks of a chunk still count as init
        // blocks and done can pass n. The handler can hold the loop here beyond n for as long as
        // it needs settling.
        if (done >= n && !handler_.NeedsSettling())
            break;
        KickWatchdog();
        if (!source_->GetBlock(chunk_, chunkLength_)) {
            // A stop that ended the wait for data is no failure of the board.
            if (!source_->IsTakingStopped()) {
                // The cause is noted before it is reported, because NotifyFailure says nothing
                // without an error in the status. Noting it also sets storedDataDamaged_, which
                // the test below reads.
                NoteReadFailure();
                NotifyFailure();
                // Stored data needs no board reset and no wait for one.
                if (!storedDataDamaged_)
                    ResetBoardAfterFailure();
            }
            run_ = false;
            break;
        }
        // One chunk can complete several blocks; Append is called until it has no further one.
        while (handler_.Append(chunk_, chunkLength_)) {
            const BlockResult result = ProcessBlock();
            if (result == BLOCK_BAD_HEAD) {
                NotifyFailure();
                // Stored data needs no board reset and no wait for one.
                if (!storedDataDamaged_)
                    ResetBoardAfterFailure();
                run_ = false;
            }
            if (result == BLOCK_BAD_HEAD || result == BLOCK_ICP_STOP) {
                failed = true;
                break;
            }
            if (result == BLOCK_PART)
                continue;
            // Fades the samples in place, so OnInitBlock already sees the weighted block.
            ApplyInitWindow(windowed, total);
            OnInitBlock();
            ++done;
            if (done <= n)
                status_->CountDown(blockDuration_);
            else if (done >= settleLimit && handler_.NeedsSettling())
                status_->SetWaitingSignal();
            // Moves on by one block after the hook, so that during the hook the time is that of
            // the block's start.
            dataTime_ += static_cast<uint64_t>(blockDuration_);
        }
    }
    MainLog.LogFormat(-1, L"%s: init loop stopped", Name().c_str());
    return run_;
}

// The measuring part of a pass. Leaves with run_ cleared after the end of the data, a damaged
// block or an ICP stop; a new pass leaves run_ set, so that MeasLoop goes round again.
void KR7Device::DataProcessing()
{
    MainLog.LogFormat(-1, L"%s: data processing running", Name().c_str());
    bool failed = false;
    while (run_ && !failed) {
        KickWatchdog();
        if (!source_->GetBlock(chunk_, chunkLength_)) {
            // While draining, the end of the data is what was waited for, so no failure is noted
            // or reported.
            if (!draining_) {
                NoteReadFailure();
                NotifyFailure();
            }
            run_ = false;
            break;
        }
        while (handler_.Append(chunk_, chunkLength_)) {
            const BlockResult result = ProcessBlock();
            if (result == BLOCK_BAD_HEAD) {
                NotifyFailure();
                run_ = false;
            }
            if (result == BLOCK_BAD_HEAD || result == BLOCK_ICP_STOP) {
                failed = true;
                break;
            }
            if (result == BLOCK_PART)
                continue;
            // The key press is used up by one block and marks its first sample. Without a manual
            // trigger the exchange is not reached and the press stays pending.
            if (trigger_.manual && triggerArm_.exchange(false))
                handler_.TriggerStream()[0] = 1;
            OnBlock();
            dataTime_ += static_cast<uint64_t>(blockDuration_);
            // The rest of the chunk is left: it belongs to the pass that ends here.
            if (newPass_)
                break;
        }
        if (newPass_)
            break;
        if (draining_)
            ReportRemainingBlocks();
    }
    MainLog.LogFormat(-1, L"%s: data processing stopped", Name().c_str());
}

void KR7Device::LogHead(int32_t level, const std::wstring& text)
{
    MainLog.Log(level, text + header_bytes(handler_.BlockHeader()));
}

// Checks the header's form and then the running number of the blocks. A failed check sets the
// error, counts the block as dropped and returns false, whereupon both loops end the pass.
bool KR7Device::CheckHead()
{
    const uint8_t* header = handler_.BlockHeader();
    const std::wstring name = Name();
    int32_t result = header != nullptr ? k7700::RawChannelBlock::CheckHeaderAt(header) : HEAD_SIGN;
    const uint8_t obtained = header != nullptr ? header[3] : 0;
    // Kept for the log, as the member may move on below.
    const uint8_t expected = expectedNumber_;
    // A repeating source is not checked for order, and a header that is already bad does not touch
    // the expected number.
    if (!source_->IsRepeat() && result == HEAD_OK) {
        if (!firstBlockSeen_) {
            // The first block of a pass sets the count, whatever its number. The cast keeps it to
            // a byte, so 255 is followed by 0.
            expectedNumber_ = static_cast<uint8_t>(obtained + 1);
            firstBlockSeen_ = true;
        } else if (obtained != expectedNumber_) {
            result = HEAD_NR;
        } else {
            ++expectedNumber_;
        }
    }
    // Handled apart from the switch, whose log lines read the header's bytes.
    if (header == nullptr) {
        MainLog.LogFormat(0, L"%s: HEAD ERROR SIGN", name.c_str());
        SetHeadError();
        ++droppedBlocks_;
        return false;
    }
    switch (result) {
    case HEAD_OK:
        if (device_loop_settings().logDataHeads)
            LogHead(0, sys::wformat(L"%s: HEAD OK ", name.c_str()));
        return true;
    case HEAD_SIGN:
        LogHead(0, sys::wformat(L"%s: HEAD ERROR SIGN ", name.c_str()));
        break;
    case HEAD_CHSUM: {
        uint8_t x = 0;
        // The check byte is the exclusive or of the first 15 bytes; it is formed again here only
        // to show it beside the one received.
        for (int i = 0; i < 15; ++i)
            x ^= header[i];
        LogHead(0, sys::wformat(L"%s: HEAD ERROR CHSUM (%02X calculated, %02X obtained) ", name.c_str(), x,
                                header[15]));
        break;
    }
    case HEAD_NR:
        LogHead(0, sys::wformat(L"%s: HEAD ERROR NR (%02X expected, %02X obtained, %02X) ", name.c_str(),
                                expected, obtained,
                                static_cast<int32_t>(obtained) - static_cast<int32_t>(expected)));
        break;
    default:
        LogHead(0, sys::wformat(L"%s: HEAD ERROR UNKNOWN", name.c_str()));
        break;
    }
    SetHeadError();
    ++droppedBlocks_;
    return false;
}

void KR7Device::SetHeadError()
{
    std::wstring damage;
    // Only a source that can name the damaged place counts as stored data. Any other gets a plain
    // header error, which leaves the restart decision as it was.
    if (!source_->DescribeDamagedBlock(damage)) {
        status_->SetError(InstrumentStatus::ERROR_BLOCK_HEADER, false, std::wstring());
        return;
    }
    // The source would meet the same block at every start: the loop ends
    // here, with the place named to the user.
    StopOnStoredFault(InstrumentStatus::ERROR_BLOCK_HEADER, damage);
}

void KR7Device::NoteReadFailure()
{
    std::wstring failure;
    // If neither description applies, no error is set here and the status keeps what the source
    // may have reported itself.
    if (source_->DescribeReadFailure(failure))
        StopOnStoredFault(InstrumentStatus::ERROR_READ, failure);
    // Stored data that end short of where they should are damaged at
    // their end, as a block whose header fails is.
    else if (source_->DescribeShortData(failure))
        StopOnStoredFault(InstrumentStatus::ERROR_BLOCK_HEADER, failure);
}

void KR7Device::StopOnStoredFault(int32_t code, const std::wstring& text)
{
    MainLog.LogFormat(0, L"%s: %s", Name().c_str(), text.c_str());
    status_->SetError(code, true, text);
    // Also tells InitLoop, through the flag below, to leave out the board reset. Both are set anew
    // at the start of each pass.
    restartAfterFailure_ = false;
    storedDataDamaged_ = true;
}

void KR7Device::MeasLoop()
{
    transferStarted_ = false;
    startPauseMs_ = 0;
    // A stop that comes while a pass begins or ends is not undone by the
    // pass's restart decision below: stopRequested_ ends the loop.
    while (run_ && !stopRequested_) {
        // Runs before the source is tested, so whatever it does to the source is seen by this
        // pass.
        Prepare();
        if (!source_) {
            MainLog.LogFormat(0, L"%s: MeasLoop error null dev", Name().c_str());
            run_ = false;
            break;
        }
        CString kind;
        source_->GetKindText(kind);
        MainLog.LogFormat(-1, L"%s: MeasLoop BEGIN (%s)", Name().c_str(), static_cast<const wchar_t*>(kind));
        // A restart needs the device's own permission and either an unpaced source or the user's
        // setting. Terminate, a stop and lasting errors take it back during the pass.
        restartAfterFailure_ = restart && (source_->IsUnpaced() || GlobalSettings().remeasuring);
        draining_ = false;
        passBlocks_ = 0;
        storedDataDamaged_ = false;
        status_->SetConnecting();
        // Started with each pass and stopped at its end, so the pauses between passes do not count
        // as a hanging board.
        if (watchdog_)
            watchdog_->Restart();
        // An exception that left the thread would end the program. Each kind becomes an error in
        // the status instead, with no restart, and the clean-up below runs in every case.
        try {
            RunPass();
        } catch (const std::bad_alloc&) {
            status_->SetError(InstrumentStatus::ERROR_NO_MEMORY, true, std::wstring());
            restartAfterFailure_ = false;
        } catch (const SignalSourceError& e) {
            status_->SetError(e.GetCode(), true, std::wstring());
            restartAfterFailure_ = false;
        } catch (const BoardSetupError& e) {
            status_->SetError(InstrumentStatus::ERROR_UTILS, true,
                              e.texts().empty() ? L"" : e.texts().front());
            restartAfterFailure_ = false;
        } catch (...) {
            status_->SetError(InstrumentStatus::ERROR_OTHER, true, std::wstring());
            restartAfterFailure_ = false;
        }
        NotifyFailure();
        // Clean-up follows the report, so the handler still has its data when it is told of the
        // error.
        handler_.Clear();
        Disconnect();
        // The exchange uses the request up; a stop that came meanwhile has priority over it.
        const bool newPass = newPass_.exchange(false) && !stopRequested_;
        // InitLoop and DataProcessing clear run_ at a failure; this line sets it again when
        // another pass is to follow.
        if (!singlePass_)
            run_ = newPass || (restartAfterFailure_ && !status_->IsSourceFinished());
        if (watchdog_)
            watchdog_->Stop();
        // A pass that was asked for starts without delay; only restarts may have to wait.
        if (run_ && !newPass && !stopRequested_)
            PauseBeforeRestart();
    }
    OnLoopEnd();
    MainLog.LogFormat(-1, L"%s: MeasLoop END", Name().c_str());
}

void KR7Device::PauseBeforeRestart()
{
    // A pass that gave blocks ran: the next one starts at once, as always.
    if (passBlocks_ > 0) {
        if (startPauseMs_ != 0)
            MainLog.LogFormat(0, L"%s: the source started again", Name().c_str());
        startPauseMs_ = 0;
        return;
    }
    // The source gave no block: starting it again at once would only fail
    // again, as fast as it can. The pauses grow to a limit, and the log says
    // so once.
    if (startPauseMs_ == 0) {
        startPauseMs_ = kFirstStartPauseMs;
        MainLog.LogFormat(0,
                          L"%s: the source gives no data; the next passes wait %u s, then longer, up to %u s",
                          Name().c_str(), kFirstStartPauseMs / 1000u, kLastStartPauseMs / 1000u);
    } else {
        // Each further pass without data doubles the pause until the limit is reached; one pass
        // with data sets it back.
        startPauseMs_ = std::min(startPauseMs_ * 2u, kLastStartPauseMs);
    }
    // Waited in steps of 100 ms, so a stop need not sit out a long pause.
    WaitSteps(startPauseMs_ / 100u);
}

// One pass from connection to end of data. The order is fixed: the block length and sample rate
// are read after Setup, and StartTransfer needs the init blocks that SettlingTime works out. An
// early return leaves the clean-up and the restart decision to MeasLoop.
void KR7Device::RunPass()
{
    if (!Connect() || !run_)
        return;
    if (!Setup())
        return;
    const int64_t d = block_duration_ticks(handler_.SamplesPerBlock(), source_->GetRecordHeader().sampleRate);
    if (d <= 0) {
        // No block duration: nothing could be timed or counted.
        MainLog.LogFormat(0, L"%s: setup ERROR (device setup)", Name().c_str());
        return;
    }
    if (!SettlingTime(d))
        return;
    // Emptied right before the transfer, so the first block of this pass does not meet remains of
    // the last one.
    handler_.ResetForStart();
    if (!StartTransfer())
        return;
    // The source may number its blocks anew after a start, so the first one is accepted with any
    // number.
    firstBlockSeen_ = false;
    transferStarted_ = true;
    blockDuration_ = d;
    // Read once for the init phase and again after it: the second reading replaces the time that
    // InitLoop counted up block by block.
    ReadTimes();
    OnStartTime();
    if (!InitLoop())
        return;
    status_->SetMeasuring();
    ReadTimes();
    OnStartTime();
    OnInitDone();
    DataProcessing();
}

// Needs a bound source and a handler that is set up. The record gets the handler's own sample
// pointers, not copies, so it describes the present block only.
void KR7Device::FillPacerRecord(PacerModuleRecord& record, float rateDivisor)
{
    const k7700::RecordHeader& header = source_->GetRecordHeader();
    record.samplingRate = static_cast<int32_t>(header.GetSampleRate());
    record.rateDivisor = rateDivisor;
    record.blockLength = handler_.SamplesPerBlock();
    record.sampleCount = handler_.SamplesPerBlock();
    // Both lists are emptied first, so a record can be filled again for each block; afterwards
    // they hold one entry per channel, in the same order.
    record.samples.clear();
    record.sensitivity.clear();
    for (int32_t c = 0; c < BoardDataHandler::kChannels; ++c) {
        record.samples.push_back(handler_.Samples(c));
        record.sensitivity.push_back(header.sensors[static_cast<size_t>(c)].GetSensitivity());
    }
}
