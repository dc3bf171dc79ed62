/*
 * Polls a measuring source in its statistics mode on a worker thread, while a screen object steers
 * and watches it. Parameters go in through params_ and values come out through values_, each
 * copied whole under its own lock. No lock is held during a device call, so a slow device does not
 * block the screen. TestStatRun keeps the screen's own copies, which follow the engine only when
 * Tick is called.
 */
#include "modules/calibration/statengine.h"

StatEngine::StatEngine(ModulSettings* modul) : modul_(modul) {}

StatEngine::~StatEngine()
{
    // Run uses the locks, the source and the records of this object, so the worker must have ended
    // before they are destroyed. The stop request comes first, or the join would wait on a loop
    // that is still polling.
    Stop();
    Join();
}

void StatEngine::SetParams(const StatParams& params)
{
    std::lock_guard guard(paramLock_);
    params_ = params;
}

StatValues StatEngine::GetValues()
{
    std::lock_guard guard(valueLock_);
    return values_;
}

std::string StatEngine::GetErrorText()
{
    std::lock_guard guard(errorLock_);
    return error_;
}

void StatEngine::SetError(const char* text)
{
    std::lock_guard guard(errorLock_);
    error_ = text;
}

void StatEngine::Run()
{
    if (!source_.SetModul(modul_) || !source_.Connect()) {
        SetError("Error while connecting.");
        return;
    }
    // Copied only after connecting, so parameters changed in the meantime already go out with the
    // start command.
    StatParams sent;
    {
        std::lock_guard guard(paramLock_);
        sent = params_;
    }
    // Only the low byte decides: 256 counts as off, 257 as on.
    const auto mode = [](const StatParams& p) { return static_cast<uint8_t>(p.mode) != 0; };
    // A failed start or set ends the thread at once, without the stop
    // command; the device is released all the same.
    bool stop = false;
    if (!source_.StartStatistics(mode(sent), sent.value)) {
        SetError("Error while starting.");
    } else {
        stop = true;
        // Filled privately and published only after a successful read, so a failed poll leaves the
        // previous values and their count in place.
        StatValues working;
        while (worker.KeepRunning()) {
            ++working.count;
            uint16_t counts[3] = {};
            if (!source_.ReadStatistics(working.a, counts)) {
                SetError("Error while reading values.");
                break;
            }
            working.b = counts[0];
            working.c = counts[1];
            working.d = counts[2];
            {
                std::lock_guard guard(valueLock_);
                values_ = working;
            }
            StatParams now;
            {
                std::lock_guard guard(paramLock_);
                now = params_;
            }
            // Compares with what was last sent, so the device gets a command only on a change; a
            // mode going from 1 to 257 has the same low byte and sends nothing.
            if (static_cast<uint8_t>(now.mode) == static_cast<uint8_t>(sent.mode) && now.value == sent.value)
                continue;
            sent = now;
            if (!source_.SetStatistics(mode(sent), sent.value)) {
                SetError("Error while setting.");
                stop = false;
                break;
            }
        }
    }
    if (stop)
        source_.StopStatistics();
    source_.Disconnect();
}

bool TestStatRun::Start()
{
    values_ = StatValues{};
    // Must precede the start, since Run takes its start command from the engine's copy.
    engine_.SetParams(params_);
    return engine_.Start();
}

void TestStatRun::Stop()
{
    engine_.Stop();
}

void TestStatRun::Tick()
{
    values_ = engine_.GetValues();
}

void TestStatRun::SetParams(const StatParams& params)
{
    // The own copy is kept as well because Start hands it to the engine again.
    params_ = params;
    engine_.SetParams(params);
}
