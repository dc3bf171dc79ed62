/*
 * Opens an FTDI converter, sets its time-outs, buffers and latency, and gathers its byte stream
 * into full blocks. Connecting by serial number or by description leads through the same opening
 * and configuring steps, and a step that fails closes the converter again. StartTransfer sizes the
 * block ring and starts the reading, which asks ReadBlock for one block after another. The reading
 * uses handle_ without a lock, so it must have ended before the handle is closed or the ring is
 * sized anew. status_ keeps the result of the last driver call whose outcome matters to the
 * caller.
 */
#include "engine/sources/signalsourceftdi.h"

#include <algorithm>
#include <mutex>

#include "core/log/logger.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/links/ftdidriver.h"
#include "device/status/instrumentstatus.h"
#include "engine/sources/boardtable.h"
#include "engine/sources/signalsource.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wintime.h"

SignalSourceFtdi::~SignalSourceFtdi()
{
    // The reading thread calls the subclasses' overrides: they stop it in
    // their destructors; this one closes.
    StopReading();
    // Close returns at once when no converter is open, so it cannot take over the stop above.
    Close();
}

namespace
{

// The device error code of a sample rate the source lacks.
constexpr int32_t kErrorIncompatibleRate = 4;

} // namespace

// The latency timer decides how long the converter holds back a partly filled USB packet. The long
// time lets packets fill up while data streams; the short command latency brings small answers
// back quickly. RestoreCommandLatency is the counterpart after streaming.
bool SignalSourceFtdi::SetStreamLatency()
{
    status_ = FtdiDriver::FT_SetLatencyTimer(handle_, kStreamLatencyMs);
    if (status_ == FT_OK)
        return true;
    MainLog.LogFormat(0, L"%s: OnReadingStart ERROR FT_SetLatencyTimer = %d", name_.c_str(), status_);
    return false;
}

// Without a module all four AC channels count as present. ICP is off here; a subclass that
// controls the supplies sets icpAllowed and the sensor flags in the request it gets back.
boardlink::SetupRequest SignalSourceFtdi::ChannelRequest() const
{
    boardlink::SetupRequest request;
    request.sampleRate = settings_.sampleRate;
    request.codecCanceller = settings_.flag;
    const InstrumentGlobals& globals = GlobalSettings();
    request.alwaysAllChannels = globals.alwaysAllChannels;
    request.fastMultipleChannels = globals.fastMultipleChannels;
    request.icpAllowed = false;
    request.acChannelCount = modul_ != nullptr ? modul_->acChannels : 4;
    for (int32_t i = 0; i < 4; ++i) {
        request.acOn[i] = settings_.acOn[i];
        request.dcOn[i] = settings_.dcOn[i];
    }
    return request;
}

boardlink::SetupPacket SignalSourceFtdi::DescribeStream(const boardlink::SetupRequest& request)
{
    // A fresh header drops whatever an earlier set-up left, such as channels that are off now. It
    // happens before the rate is checked, so a throw leaves a header with only rate and group
    // count filled.
    header_ = k7700::RecordHeader{};
    header_.sampleRate = settings_.sampleRate;
    header_.groups = kBlockGroups;
    boardlink::SetupPacket setup;
    if (!boardlink::BuildSetup(request, setup)) {
        MainLog.LogFormat(0, L"%s setup error: incompatible fs (%d Hz)", name_.c_str(), settings_.sampleRate);
        throw SignalSourceError(kErrorIncompatibleRate, "incompatible sample rate");
    }
    boardInfo_.rateCode = static_cast<uint32_t>(setup.rateCode);
    // The channels are taken from the finished set-up and not from settings_, so the header
    // describes the stream the board is told to send.
    for (int32_t i = 0; i < 4; ++i)
        header_.channelOn[i] = setup.acEnabled[i] ? 1 : 0;
    CopyModulRecords();
    return setup;
}

void SignalSourceFtdi::RestoreCommandLatency()
{
    status_ = FtdiDriver::FT_SetLatencyTimer(handle_, kCommandLatencyMs);
    if (status_ != FT_OK)
        MainLog.LogFormat(0, L"%s: OnReadingStop ERROR FT_SetLatencyTimer = %d", name_.c_str(), status_);
}

bool SignalSourceFtdi::IsAcChannelAvailable(int32_t channel)
{
    if (modul_ == nullptr || channel < 0 || channel > 3)
        return false;
    const k7700::Sensor* sensor = modul_->GetSensor(static_cast<uint32_t>(channel));
    return sensor != nullptr && sensor->GetKind() == k7700::kSourceTypeOwn;
}

// The settings are stored before the check, so settings_ and the header's rate change even when
// the result is false.
bool SignalSourceFtdi::SetChannels(const k7700::SignalSourceSettings& settings)
{
    settings_ = settings;
    header_.sampleRate = settings.sampleRate;
    return CheckChannels(settings);
}

bool SignalSourceFtdi::ConnectBySerial(const std::string& serialNumber)
{
    return Open(serialNumber, FT_OPEN_BY_SERIAL_NUMBER, L"serial");
}

bool SignalSourceFtdi::ConnectByDescriptor(const std::string& description)
{
    return Open(description, FT_OPEN_BY_DESCRIPTION, L"descriptor");
}

bool SignalSourceFtdi::Open(const std::string& key, uint32_t flags, const wchar_t* how)
{
    if (!FtdiDriver::IsLoaded())
        return false;
    // An object holds one converter at a time: connecting again first ends the reading and closes
    // the earlier one.
    Close();
    // The key serves as the log name only if no name was given before; a name set by a subclass
    // stays.
    if (name_.empty())
        name_ = sys::wformat(L"%hs", key.c_str());
    MainLog.LogFormat(-1, L"%s: connecting by %s %hs...", name_.c_str(), how, key.c_str());
    FT_HANDLE handle = nullptr;
    {
        // The guard is created unlocked, so sources built without serialiseOpen pass through
        // without waiting for the shared lock.
        std::unique_lock<std::recursive_mutex> guard(FtdiOpenLock(), std::defer_lock);
        if (serialiseOpen_)
            guard.lock();
        status_ = FtdiDriver::FT_OpenEx(const_cast<char*>(key.c_str()), flags, &handle);
        // A driver that reports a failure and still hands out a handle.
        if (status_ != FT_OK && handle != nullptr)
            FtdiDriver::FT_Close(handle);
    }
    handle_ = status_ == FT_OK ? handle : nullptr;
    return ConfigureDevice();
}

// Judges the status and handle that Open left, then makes the calls in a fixed order. The else-if
// chain stops at the first failure, so `failed` names that call and status_ holds its code.
bool SignalSourceFtdi::ConfigureDevice()
{
    if (status_ != FT_OK) {
        MainLog.LogFormat(0, L"%s: connect ERROR Cannot Open (Status = %d)", name_.c_str(), status_);
        handle_ = nullptr;
        return false;
    }
    if (handle_ == nullptr) {
        MainLog.LogFormat(0, L"%s: connect ERROR (Handle)", name_.c_str());
        return false;
    }
    MainLog.LogFormat(-1, L"%s: connect OK (handle = %p)", name_.c_str(), handle_);
    status_ = FtdiDriver::FT_SetTimeouts(handle_, kReadTimeoutMs, kWriteTimeoutMs);
    const wchar_t* failed = nullptr;
    if (status_ != FT_OK) {
        failed = L"FT_SetTimeouts";
    } else if ((status_ = FtdiDriver::FT_SetUSBParameters(handle_, kUsbInSize, kUsbOutSize)) != FT_OK) {
        failed = L"FT_SetUSBParameters";
    } else if ((status_ = FtdiDriver::FT_SetLatencyTimer(handle_, kCommandLatencyMs)) != FT_OK) {
        failed = L"FT_SetLatencyTimer";
    } else {
        failed = ConfigureLine();
    }
    if (failed != nullptr) {
        MainLog.LogFormat(0, L"%s: connect ERROR %s = %d", name_.c_str(), failed, status_);
        // Closing also stops the reading, which may change status_. The code is put back
        // afterwards so that GetLastStatus still tells why connecting failed.
        const FT_STATUS status = status_;
        Close();
        status_ = status;
        return false;
    }
    return true;
}

void SignalSourceFtdi::Close()
{
    if (handle_ == nullptr)
        return;
    MainLog.LogFormat(-1, L"%s: disconnect - FT_CLOSE (handle = %p)...", name_.c_str(), handle_);
    // The reading must be over before FT_Close, or a read could run on a handle that is already
    // closed.
    StopReading();
    {
        std::unique_lock<std::recursive_mutex> guard(FtdiOpenLock(), std::defer_lock);
        if (serialiseOpen_)
            guard.lock();
        FtdiDriver::FT_Close(handle_);
    }
    handle_ = nullptr;
    MainLog.LogFormat(-1, L"%s: disconnect - FT_CLOSE OK", name_.c_str());
}

void SignalSourceFtdi::AllocLiveBlocks()
{
    // A negative rate would become a huge number as unsigned, so it is held at 0, which still
    // gives one block.
    const uint32_t rate = static_cast<uint32_t>(std::max(settings_.sampleRate, 0));
    // The bytes of one second in whole blocks, plus one block for the remainder. With blocks of
    // 1024 samples, 65536 Hz would give 64 + 1 = 65 blocks.
    const uint32_t rtmin = DataBlockLength() * (rate / DataBlockSamples() + 1);
    AllocBlocks(kLiveBlockLength, kLiveTotalBytes, rtmin, 2 * rtmin);
}

void SignalSourceFtdi::PrepareTransfer(uint64_t untilMs, const std::atomic<bool>& run)
{
    AllocLiveBlocks();
    TouchBlocks(untilMs, run);
}

bool SignalSourceFtdi::StartTransfer(int32_t)
{
    // The ring may be allocated anew below, so no thread may still be writing into it.
    StopReading();
    AllocLiveBlocks();
    return StartReading();
}

// Only clears the running flag and does not wait: ReadBlock notices it before its next read, so a
// read under way can last until its time-out.
void SignalSourceFtdi::StopTransfer()
{
    ClearRunning();
    MainLog.LogFormat(-1, L"%s: stop transfer", name_.c_str());
}

// Gives true only for a block filled to the last byte. A short read is no error; the loop asks for
// the rest. A block of 10000 bytes takes reads of 4096, 4096 and 1808 bytes when each is served in
// full.
bool SignalSourceFtdi::ReadBlock(uint8_t* buffer, uint32_t length)
{
    uint32_t filled = 0;
    while (filled < length) {
        // A stop is seen at the next read; the part read is not delivered.
        if (!IsRunning())
            return false;
        uint32_t received = 0;
        const uint64_t start = sys::GetTickCount64();
        // In pieces: a read waits until its bytes came, and a stop is seen
        // between reads; 4096 bytes take 40 ms at the slowest stream
        // (one channel at 32768 Hz).
        const uint32_t piece = std::min(length - filled, kReadPiece);
        status_ = FtdiDriver::FT_Read(handle_, buffer + filled, piece, &received);
        if (status_ != FT_OK) {
            ReportReadError(L"%s: reading ERROR (status = %d)", status_);
            return false;
        }
        // FT_Read reports success with no bytes when its time-out passes, so silence on the line
        // shows up here and not as a status.
        if (received == 0) {
            OnEmptyRead(sys::GetTickCount64() - start);
            // Must come before ClearRunning, because ReportReadError says nothing once the running
            // flag is off.
            ReportReadError(L"%s: reading ERROR (dwReturned = %d)", received);
            ClearRunning();
            // The block is only partly filled (the rest is zeros or an older
            // block's bytes): it ends the reading instead of being handed on.
            return false;
        }
        filled += received;
    }
    return true;
}

// `form` has to take the name first and then one number. After a stop a failing read is no news,
// so neither the error flag, the log nor the listener hears of it.
void SignalSourceFtdi::ReportReadError(const wchar_t* form, uint32_t value)
{
    if (!IsRunning())
        return;
    SetReadError();
    MainLog.LogFormat(0, form, name_.c_str(), value);
    if (listener_ != nullptr)
        listener_->SetError(InstrumentStatus::ERROR_READ, false, std::wstring());
}

bool SignalSourceFtdi::OnInputBufferFull()
{
    MainLog.LogFormat(0, L"%s: input buffer full", name_.c_str());
    return false;
}
