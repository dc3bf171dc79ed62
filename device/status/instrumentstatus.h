#pragma once
// The live status of one device: the phase of its measuring loop, the time
// left until measuring starts, the first error of a pass, the per-channel ICP
// faults and overloads, whether processing keeps up with real time, and a few
// start-condition indications. The measuring loop, the data handler, the
// signal source and the hardware module write it; the status texts of the
// measuring pages and the online monitoring read it.
//
// Threads: the loop thread, the source's reading thread and the engine write;
// the user-interface timer and the online threads read. lock_ guards every
// member below it. The per-channel fault and overload bytes, the changed flag,
// the error code, the source-finished and behind-real-time flags, the state
// and the reading count are atomics as well, so that the setters that the
// loop thread calls without the lock and the readers that do not take it
// never race with a writer.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/sys/sync.h"

namespace k7700
{
struct Sensor;
struct TriggerParam;
} // namespace k7700

// The packed status record as the status display and the online monitoring
// exchange it (33 bytes).
#pragma pack(push, 1)
struct InstrumentStatusRecord {
    uint32_t size = 33;
    uint64_t timeStamp = 0; // stays zero
    uint32_t errorCode = 0; // 0: no error
    uint8_t icpError[4] = {};
    uint32_t flags = 0; // bit 0: a start condition has not been met for too long
    uint8_t acOverload[4] = {};
    uint8_t dcOverload[4] = {};
    uint8_t behindRealTime = 0;
};
#pragma pack(pop)
static_assert(sizeof(InstrumentStatusRecord) == 33);

class InstrumentStatus
{
  public:
    static constexpr int32_t kChannels = 4;

    // The phases of a device.
    enum State : int32_t {
        STATE_CONNECTING = 0,
        STATE_SETTLING = 1,
        STATE_WAITING_SIGNAL = 2,
        STATE_MEASURING = 3,
        STATE_DRAINING = 4,
        STATE_TERMINATED = 5,
        STATE_FINISHED = 6,
        STATE_ADAPTER_NOT_FOUND = 7,
        STATE_WIFI_NOT_AVAILABLE = 8,
        STATE_DRIVER_NOT_FOUND = 9,
        STATE_HOTSPOT_NOT_CREATED = 10,
        STATE_DEVICE_NOT_FOUND = 11,
        STATE_DISCONNECTED = 12,
    };

    // Error codes of devices and signal sources (their texts are the device
    // error texts).
    enum ErrorCode : int32_t {
        ERROR_NONE = 0,
        ERROR_NO_READER = 1,     // no record or WAV reader to connect
        ERROR_CONNECT = 2,       // connecting failed five times or more
        ERROR_UTILS = 4,         // a utility error during a pass
        ERROR_SETUP_FIRST = 5,   // 5 to 8: a set-up command of the board failed
        ERROR_SETUP_LAST = 8,    //
        ERROR_FILE_OPEN = 10,    // record, WAV or generator file cannot be opened
        ERROR_START = 11,        // start command failed
        ERROR_THREAD = 12,       // reading thread could not be started
        ERROR_READ = 14,         // a read failed
        ERROR_BLOCK_HEADER = 17, // bad data-block header
        ERROR_NO_MEMORY = 19,    // out of memory
        ERROR_OTHER = 20,        // any other exception
    };

    InstrumentStatus();
    InstrumentStatus(const InstrumentStatus&) = delete;
    InstrumentStatus& operator=(const InstrumentStatus&) = delete;

    // The status lock, for readers that need a consistent picture around
    // TakeChanged and their reads.
    sys::CriticalSection& Lock() { return lock_; }

    void Reset(bool board, int32_t modulIndex, const std::wstring& displayName, const std::wstring& name);

    // Only the first error of a pass is kept; ClearError lets the next in.
    void SetError(int32_t code, bool report, const std::wstring& text);
    void ClearError();

    // Channel 0 to 3; another index changes nothing.
    void SetIcpError(int32_t channel, bool flag);
    void SetAcOverload(int32_t channel, bool flag);
    void SetDcOverload(int32_t channel, bool flag);

    void SetRealTime(bool behind);

    void SetConnecting();
    void SetSettling(int64_t time);
    void CountDown(int64_t time);
    void SetWaitingSignal();
    void SetMeasuring();
    void SetTerminated();
    void SetFinished();
    void SetDraining(int32_t blocksLeft);
    void SetReadingCount(int32_t count) { readingCount_ = count; }
    void SetState(int32_t state);
    void SetBattery(int32_t percentage);

    void SetNegativeAveraging(bool flag);
    void SetStartSpeedOutside(bool flag);
    void SetStartDelay(bool flag, int64_t remaining);
    void SetStartConditionLate(bool flag);
    void SetStoppedBySaveError(bool flag);
    // The source ended its data by itself; the loop does not run again.
    void SetSourceFinished(bool flag);

    // The settings records the status texts name, set by the hardware module:
    // the module's working trigger record and start mode, and the sensor
    // record of the trigger channel (null when the module has none).
    void SetSettingsPointers(const k7700::TriggerParam* trigger, const int32_t* startMode,
                             const k7700::Sensor* triggerSensor);

    // Returns the changed flag and clears it.
    bool TakeChanged() { return changed_.exchange(false); }
    void GetTimes(int32_t& state, int32_t& drainingNow, int32_t& drainingInitial, int64_t& remaining);

    bool HasIcpError() const { return AnySet(icpError_); }
    bool HasAcOverload() const { return AnySet(acOverload_); }
    bool HasDcOverload() const { return AnySet(dcOverload_); }
    bool IcpError(int32_t channel) const { return ChannelByte(icpError_, channel); }
    bool AcOverload(int32_t channel) const { return ChannelByte(acOverload_, channel); }
    bool DcOverload(int32_t channel) const { return ChannelByte(dcOverload_, channel); }
    bool IsMeasuring() const { return state_ == STATE_MEASURING; }

    int32_t GetErrorCode() const { return errorCode_; }
    bool IsSourceFinished() const { return sourceFinished_; }
    bool IsBehindRealTime() const { return behindRealTime_; }
    int32_t GetReadingCount() const { return readingCount_; }
    int32_t GetState() const { return state_; }
    // The 33-byte record as it stands now.
    InstrumentStatusRecord GetRecord();

    // Under the lock.
    std::wstring GetName();
    std::wstring GetDisplayName();
    std::wstring GetErrorText();
    bool GetReportFlag();
    int32_t GetModulIndex();
    bool IsBoard();
    bool IsReconnected();
    bool IsReadingCountValid();
    int32_t GetBattery();
    bool IsStartSpeedOutside();
    bool GetStartDelay(int64_t& remaining);
    bool IsStoppedBySaveError();
    bool IsNegativeAveraging();
    bool IsStartConditionLate();
    const k7700::TriggerParam* GetTrigger();
    const int32_t* GetStartMode();
    const k7700::Sensor* GetTriggerSensor();

    // What a change to "behind real time" asks the application for: its
    // report of the processes' CPU usage (which limits itself to one report
    // in ten minutes). Process-wide; null for none.
    using CpuReportRequest = void (*)();
    static void SetCpuReportRequest(CpuReportRequest request);

  private:
    using ChannelBytes = std::array<std::atomic<uint8_t>, kChannels>;
    static bool AnySet(const ChannelBytes& bytes);
    static bool ChannelByte(const ChannelBytes& bytes, int32_t channel);
    void SetChannelByte(ChannelBytes& bytes, int32_t channel, bool flag, const wchar_t* onFormat,
                        const wchar_t* offFormat);
    void Changed() { changed_ = true; }

    sys::CriticalSection lock_;
    std::wstring name_;
    std::wstring displayName_;
    int32_t modulIndex_ = 0;
    bool board_ = false;
    bool report_ = false;
    std::wstring errorText_;
    bool readingCountValid_ = true;
    bool reconnected_ = false;
    uint32_t flagWord_ = 0;
    bool startSpeedOutside_ = false;
    bool startDelay_ = false;
    int64_t startDelayRemaining_ = 0; // 100 ns
    bool stoppedBySaveError_ = false;
    bool negativeAveraging_ = false;
    int32_t battery_ = -1;
    int32_t drainingNow_ = 0;
    int32_t drainingInitial_ = 0;
    int64_t remaining_ = 0; // settling time left, 100 ns
    const k7700::TriggerParam* trigger_ = nullptr;
    const int32_t* startMode_ = nullptr;
    const k7700::Sensor* triggerSensor_ = nullptr;

    // Written under the lock (or, for the channel bytes, by the loop thread
    // alone) and read without it.
    std::atomic<bool> changed_{false};
    std::atomic<int32_t> errorCode_{0};
    std::atomic<int32_t> state_{STATE_MEASURING};
    std::atomic<bool> sourceFinished_{false};
    std::atomic<bool> behindRealTime_{false};
    std::atomic<int32_t> readingCount_{0};
    ChannelBytes icpError_{};
    ChannelBytes acOverload_{};
    ChannelBytes dcOverload_{};
};
