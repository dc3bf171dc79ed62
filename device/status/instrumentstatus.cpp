/*
 * Holds the live state of one instrument: error, overloads, measuring phase, countdowns and a few
 * flags, written by the measurement and read by others. Reset prepares it for a new measurement;
 * after that the setters change single values and call Changed, mostly when something really
 * differs. Plain fields are guarded by lock_, while the per-channel bytes are atomic so that they
 * can be set and tested without it. The phase in state_ is moved by several setters, some of which
 * refuse to leave STATE_TERMINATED. GetRecord and GetTimes copy related values under one lock.
 */
#include "device/status/instrumentstatus.h"

#include <mutex>

#include "core/log/logger.h"

namespace
{

// One callback for the whole process, shared by the status objects; null means that no report is
// requested.
std::atomic<InstrumentStatus::CpuReportRequest> cpu_report_request{nullptr};

bool valid_channel(int32_t channel)
{
    return channel >= 0 && channel < InstrumentStatus::kChannels;
}

} // namespace

InstrumentStatus::InstrumentStatus() = default;

void InstrumentStatus::SetCpuReportRequest(CpuReportRequest request)
{
    cpu_report_request = request;
}

void InstrumentStatus::Reset(bool board, int32_t modulIndex, const std::wstring& displayName,
                             const std::wstring& name)
{
    std::lock_guard lock(lock_);
    // The settings pointers are dropped, so SetSettingsPointers has to be called after Reset, not
    // before it.
    trigger_ = nullptr;
    startMode_ = nullptr;
    triggerSensor_ = nullptr;
    board_ = board;
    modulIndex_ = modulIndex;
    displayName_ = displayName;
    name_ = name;
    report_ = false;
    readingCountValid_ = true;
    reconnected_ = false;
    errorCode_ = ERROR_NONE;
    flagWord_ = 0;
    behindRealTime_ = false;
    for (int32_t c = 0; c < kChannels; ++c) {
        icpError_[c] = 0;
        acOverload_[c] = 0;
        dcOverload_[c] = 0;
    }
    startSpeedOutside_ = false;
    startDelay_ = false;
    sourceFinished_ = false;
    stoppedBySaveError_ = false;
    negativeAveraging_ = false;
    readingCount_ = 0;
    // A fresh status counts as measuring until a setter says otherwise. The battery level and the
    // remaining times are not touched here; the times have a meaning only while settling or while
    // a start delay is set.
    state_ = STATE_MEASURING;
    drainingNow_ = 0;
    drainingInitial_ = 0;
    Changed();
}

void InstrumentStatus::SetError(int32_t code, bool report, const std::wstring& text)
{
    std::lock_guard lock(lock_);
    // The first error wins: later ones are dropped, with their text, until ClearError or Reset, so
    // the original cause is not hidden by its consequences.
    if (errorCode_ != ERROR_NONE)
        return;
    report_ = report;
    errorText_ = text;
    errorCode_ = code;
    MainLog.LogFormat(0, L"%s: error (%d)", name_.c_str(), code);
    Changed();
}

void InstrumentStatus::ClearError()
{
    std::lock_guard lock(lock_);
    if (errorCode_ == ERROR_NONE)
        return;
    // Only the code is cleared; text and report flag stay until the next SetError or Reset
    // replaces them, so readers should look at the code first.
    errorCode_ = ERROR_NONE;
    MainLog.LogFormat(0, L"%s: ok", name_.c_str());
    Changed();
}

bool InstrumentStatus::AnySet(const ChannelBytes& bytes)
{
    // The bytes are read one after another without the lock, so this is no snapshot: a channel set
    // just after it was passed shows up in the next call.
    for (const auto& b : bytes)
        if (b.load() != 0)
            return true;
    return false;
}

bool InstrumentStatus::ChannelByte(const ChannelBytes& bytes, int32_t channel)
{
    // The range test comes first and guards the index; a channel outside the range reads as not
    // set.
    return valid_channel(channel) && bytes[channel].load() != 0;
}

void InstrumentStatus::SetChannelByte(ChannelBytes& bytes, int32_t channel, bool flag,
                                      const wchar_t* onFormat, const wchar_t* offFormat)
{
    if (!valid_channel(channel))
        return;
    const uint8_t value = flag ? 1 : 0;
    // The exchange stores the flag and tells in one atomic step whether it changed. Repeated
    // reports of the same state end here without the lock, and if two threads report the same
    // change, one of them logs it.
    if (bytes[channel].exchange(value) == value)
        return;
    // The loop thread calls this without the lock; the lock is taken only
    // for the name, which Reset may change.
    std::lock_guard lock(lock_);
    // Both formats take the name and then the channel number, so a new pair of texts must keep
    // that order.
    MainLog.LogFormat(0, flag ? onFormat : offFormat, name_.c_str(), channel);
    Changed();
}

void InstrumentStatus::SetIcpError(int32_t channel, bool flag)
{
    SetChannelByte(icpError_, channel, flag, L"%s: icp err %d", L"%s: icp ok %d");
}

void InstrumentStatus::SetAcOverload(int32_t channel, bool flag)
{
    SetChannelByte(acOverload_, channel, flag, L"%s: overload ac %d", L"%s: overload ac ok %d");
}

void InstrumentStatus::SetDcOverload(int32_t channel, bool flag)
{
    SetChannelByte(dcOverload_, channel, flag, L"%s: overload dc %d", L"%s: overload dc ok %d");
}

void InstrumentStatus::SetRealTime(bool behind)
{
    std::lock_guard lock(lock_);
    if (behindRealTime_ == behind)
        return;
    behindRealTime_ = behind;
    if (behind) {
        MainLog.LogFormat(0, L"%s: error nonRT", name_.c_str());
        // The pointer is loaded once, so a concurrent SetCpuReportRequest cannot turn it null
        // between test and call. The callback runs with lock_ held, at the change to "behind" and
        // not again while that lasts; it should be short, as other threads wait for the lock
        // meanwhile.
        if (CpuReportRequest request = cpu_report_request.load())
            request();
    } else {
        MainLog.LogFormat(0, L"%s: RT", name_.c_str());
    }
    Changed();
}

void InstrumentStatus::SetConnecting()
{
    std::lock_guard lock(lock_);
    if (state_ == STATE_CONNECTING)
        return;
    // Stays set after the connection is back, until Reset, so it tells that the measurement was
    // interrupted at some time.
    reconnected_ = true;
    state_ = STATE_CONNECTING;
    Changed();
}

void InstrumentStatus::SetSettling(int64_t time)
{
    std::lock_guard lock(lock_);
    // A repeated call while settling does not restart the countdown; the time left is kept.
    if (state_ == STATE_SETTLING)
        return;
    state_ = STATE_SETTLING;
    remaining_ = time;
    Changed();
}

void InstrumentStatus::CountDown(int64_t time)
{
    std::lock_guard lock(lock_);
    // A late countdown must not bring a terminated measurement back to settling. From other states
    // the call enters settling itself.
    if (state_ == STATE_TERMINATED)
        return;
    state_ = STATE_SETTLING;
    // Stops at zero: with 5000 left, CountDown(2000) leaves 3000 and a following CountDown(4000)
    // leaves 0, not -1000.
    remaining_ = remaining_ - time > 0 ? remaining_ - time : 0;
    Changed();
}

void InstrumentStatus::SetWaitingSignal()
{
    std::lock_guard lock(lock_);
    // Neither a terminated measurement nor a repeated call changes anything here, so the method
    // can be called in a loop without raising further changes.
    if (state_ == STATE_TERMINATED || state_ == STATE_WAITING_SIGNAL)
        return;
    state_ = STATE_WAITING_SIGNAL;
    Changed();
}

void InstrumentStatus::SetMeasuring()
{
    std::lock_guard lock(lock_);
    if (state_ == STATE_MEASURING || state_ == STATE_TERMINATED)
        return;
    state_ = STATE_MEASURING;
    Changed();
}

void InstrumentStatus::SetTerminated()
{
    std::lock_guard lock(lock_);
    // Set without a condition. Afterwards CountDown, SetWaitingSignal and SetMeasuring have no
    // effect, while Reset and the other phase setters can still replace this state.
    state_ = STATE_TERMINATED;
    Changed();
}

void InstrumentStatus::SetFinished()
{
    std::lock_guard lock(lock_);
    state_ = STATE_FINISHED;
    Changed();
}

void InstrumentStatus::SetDraining(int32_t blocksLeft)
{
    std::lock_guard lock(lock_);
    int32_t value = blocksLeft;
    if (state_ == STATE_DRAINING) {
        // The first count on entering the state is the reference for progress, and later counts
        // are capped by it: after 40 blocks, 30 is stored as 30 but 50 as 40, so the share left
        // does not exceed the whole. Leaving the state and entering it again takes a new
        // reference.
        if (drainingInitial_ < value)
            value = drainingInitial_;
    } else {
        state_ = STATE_DRAINING;
        drainingInitial_ = value;
    }
    drainingNow_ = value;
    Changed();
}

void InstrumentStatus::SetState(int32_t state)
{
    std::lock_guard lock(lock_);
    if (state_ == state)
        return;
    // Sets the state as given, without the guard for STATE_TERMINATED and without touching the
    // draining counts or the remaining time.
    state_ = state;
    Changed();
}

void InstrumentStatus::SetBattery(int32_t percentage)
{
    std::lock_guard lock(lock_);
    if (battery_ == percentage)
        return;
    battery_ = percentage;
    Changed();
}

void InstrumentStatus::SetNegativeAveraging(bool flag)
{
    std::lock_guard lock(lock_);
    negativeAveraging_ = flag;
    Changed();
}

void InstrumentStatus::SetStartSpeedOutside(bool flag)
{
    std::lock_guard lock(lock_);
    startSpeedOutside_ = flag;
    Changed();
}

void InstrumentStatus::SetStartDelay(bool flag, int64_t remaining)
{
    std::lock_guard lock(lock_);
    startDelay_ = flag;
    // The time is taken over only while the delay is on; switching it off keeps the last value.
    if (flag && startDelayRemaining_ != remaining)
        startDelayRemaining_ = remaining;
    Changed();
}

void InstrumentStatus::SetStartConditionLate(bool flag)
{
    std::lock_guard lock(lock_);
    // Bit 0 of the flag word holds this condition and the other bits are preserved: 6 becomes 7
    // when set and 6 again when cleared. The whole word goes into the record.
    flagWord_ = flag ? (flagWord_ | 1u) : (flagWord_ & ~1u);
    Changed();
}

void InstrumentStatus::SetStoppedBySaveError(bool flag)
{
    std::lock_guard lock(lock_);
    stoppedBySaveError_ = flag;
    Changed();
}

void InstrumentStatus::SetSourceFinished(bool flag)
{
    std::lock_guard lock(lock_);
    sourceFinished_ = flag;
    Changed();
}

void InstrumentStatus::SetSettingsPointers(const k7700::TriggerParam* trigger, const int32_t* startMode,
                                           const k7700::Sensor* triggerSensor)
{
    std::lock_guard lock(lock_);
    // Only the addresses are kept, so the three objects must live until Reset or another call
    // replaces them.
    trigger_ = trigger;
    startMode_ = startMode;
    triggerSensor_ = triggerSensor;
}

void InstrumentStatus::GetTimes(int32_t& state, int32_t& drainingNow, int32_t& drainingInitial,
                                int64_t& remaining)
{
    std::lock_guard lock(lock_);
    // The four values are copied under one lock, so a state is not paired with counts from another
    // phase.
    state = state_;
    drainingNow = drainingNow_;
    drainingInitial = drainingInitial_;
    remaining = remaining_;
}

InstrumentStatusRecord InstrumentStatus::GetRecord()
{
    std::lock_guard lock(lock_);
    InstrumentStatusRecord record;
    record.errorCode = static_cast<uint32_t>(errorCode_.load());
    record.flags = flagWord_;
    for (int32_t c = 0; c < kChannels; ++c) {
        // The channel bytes can be changed without lock_, so a flag may switch while the loop
        // runs; the fields written under the lock belong together.
        record.icpError[c] = icpError_[c];
        record.acOverload[c] = acOverload_[c];
        record.dcOverload[c] = dcOverload_[c];
    }
    record.behindRealTime = behindRealTime_ ? 1 : 0;
    return record;
}

std::wstring InstrumentStatus::GetName()
{
    std::lock_guard lock(lock_);
    // Returned as a copy, made under the lock, because Reset may replace the string as soon as the
    // lock is gone.
    return name_;
}

std::wstring InstrumentStatus::GetDisplayName()
{
    std::lock_guard lock(lock_);
    return displayName_;
}

std::wstring InstrumentStatus::GetErrorText()
{
    std::lock_guard lock(lock_);
    return errorText_;
}

bool InstrumentStatus::GetReportFlag()
{
    std::lock_guard lock(lock_);
    return report_;
}

int32_t InstrumentStatus::GetModulIndex()
{
    std::lock_guard lock(lock_);
    return modulIndex_;
}

bool InstrumentStatus::IsBoard()
{
    std::lock_guard lock(lock_);
    return board_;
}

bool InstrumentStatus::IsReconnected()
{
    std::lock_guard lock(lock_);
    return reconnected_;
}

bool InstrumentStatus::IsReadingCountValid()
{
    std::lock_guard lock(lock_);
    return readingCountValid_;
}

int32_t InstrumentStatus::GetBattery()
{
    std::lock_guard lock(lock_);
    return battery_;
}

bool InstrumentStatus::IsStartSpeedOutside()
{
    std::lock_guard lock(lock_);
    return startSpeedOutside_;
}

bool InstrumentStatus::GetStartDelay(int64_t& remaining)
{
    std::lock_guard lock(lock_);
    // Written even when the result is false; the time is then a leftover from an earlier delay and
    // should be ignored.
    remaining = startDelayRemaining_;
    return startDelay_;
}

bool InstrumentStatus::IsStoppedBySaveError()
{
    std::lock_guard lock(lock_);
    return stoppedBySaveError_;
}

bool InstrumentStatus::IsNegativeAveraging()
{
    std::lock_guard lock(lock_);
    return negativeAveraging_;
}

bool InstrumentStatus::IsStartConditionLate()
{
    std::lock_guard lock(lock_);
    return (flagWord_ & 1u) != 0;
}

const k7700::TriggerParam* InstrumentStatus::GetTrigger()
{
    std::lock_guard lock(lock_);
    // The lock covers the pointer, not the object behind it. The result can be null after Reset,
    // and the caller must not keep it beyond the life of the settings; the next two getters work
    // the same way.
    return trigger_;
}

const int32_t* InstrumentStatus::GetStartMode()
{
    std::lock_guard lock(lock_);
    return startMode_;
}

const k7700::Sensor* InstrumentStatus::GetTriggerSensor()
{
    std::lock_guard lock(lock_);
    return triggerSensor_;
}
