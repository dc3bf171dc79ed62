#include "engine/sources/signalsourcetremix.h"

#include <cstring>

#include "core/base/helpers.h"
#include "core/log/logger.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/links/ftdidriver.h"
#include "engine/sources/boardcommand.h"
#include "engine/sources/signalsourceerror.h"
#include "platform/sys/wformat.h"

namespace
{

constexpr uint8_t kSignature[3] = {'K', 'R', '7'};
constexpr uint32_t kHeader = 16;
// The device error code of a sample rate the instrument lacks.
constexpr int32_t kErrorIncompatibleRate = 4;

// Logs a whole header whose check byte is wrong.
void CheckXor(const uint8_t* header)
{
    const uint8_t computed = XorChecksum(header, 15);
    if (computed != header[15])
        MainLog.LogFormat(0, L"SignalSourceTremix xor = %x, obtained = %x", computed, header[15]);
}

} // namespace

SignalSourceTremix::SignalSourceTremix() : SignalSourceFtdi(false)
{
    name_ = L"TREMIX";
}

SignalSourceTremix::~SignalSourceTremix()
{
    // The reading thread calls this class's overrides: it ends first.
    StopReading();
}

uint32_t SignalSourceTremix::FindHeader(const uint8_t* buffer, uint32_t length)
{
    for (uint32_t p = 0; p < length; ++p) {
        bool match = true;
        for (uint32_t i = 0; i < 3 && p + i < length; ++i)
            match = match && buffer[p + i] == kSignature[i];
        if (!match)
            continue;
        if (p + kHeader <= length)
            CheckXor(buffer + p);
        return p;
    }
    return length;
}

bool SignalSourceTremix::CheckHeader(const uint8_t* buffer, uint32_t length)
{
    if (length < 3 || std::memcmp(buffer, kSignature, 3) != 0)
        return false;
    if (length >= kHeader)
        CheckXor(buffer);
    return true;
}

const wchar_t* SignalSourceTremix::ConfigureLine()
{
    if ((status_ = FtdiDriver::FT_SetBaudRate(handle_, kBaudRate)) != FT_OK)
        return L"FT_SetBaudRate";
    if ((status_ = FtdiDriver::FT_SetDataCharacteristics(handle_, FT_BITS_8, FT_STOP_BITS_1,
                                                         FT_PARITY_NONE)) != FT_OK)
        return L"FT_SetDataCharacteristics";
    return nullptr;
}

void SignalSourceTremix::OnEmptyRead(uint64_t elapsedMs)
{
    MainLog.LogFormat(0, L"SignalSourceTremix: Reading error %d elapsed", static_cast<int32_t>(elapsedMs));
}

bool SignalSourceTremix::ApplySettings()
{
    // The channel rules are the boards' (fill-up, DC channels, channel 0 when
    // none is on); ICP supplies are not the instrument's to switch.
    boardlink::SetupRequest request;
    request.sampleRate = settings_.sampleRate;
    const InstrumentGlobals& globals = GlobalSettings();
    request.alwaysAllChannels = globals.alwaysAllChannels;
    request.fastMultipleChannels = globals.fastMultipleChannels;
    request.icpAllowed = false;
    request.acChannelCount = modul_ != nullptr ? modul_->acChannels : 4;
    for (int32_t i = 0; i < 4; ++i) {
        request.acOn[i] = settings_.acOn[i];
        request.dcOn[i] = settings_.dcOn[i];
    }
    header_ = k7700::RecordHeader{};
    header_.sampleRate = settings_.sampleRate;
    header_.groups = kBlockGroups;
    boardlink::SetupPacket setup;
    if (!boardlink::BuildSetup(request, setup)) {
        MainLog.LogFormat(0, L"%s setup error: incompatible fs (%d Hz)", name_.c_str(), settings_.sampleRate);
        throw SignalSourceError(kErrorIncompatibleRate, "incompatible sample rate");
    }
    boardInfo_.rateCode = 0;
    for (int32_t i = 0; i < 4; ++i) {
        header_.channelOn[i] = setup.acEnabled[i] ? 1 : 0;
        if (modul_ != nullptr)
            if (const k7700::Sensor* sensor = modul_->GetSensor(static_cast<uint32_t>(i)))
                header_.sensors[i] = *sensor;
    }
    return true;
}

bool SignalSourceTremix::OnReadingStart()
{
    status_ = FtdiDriver::FT_SetLatencyTimer(handle_, kStreamLatencyMs);
    if (status_ != FT_OK) {
        MainLog.LogFormat(0, L"%s: OnReadingStart ERROR FT_SetLatencyTimer = %d", name_.c_str(), status_);
        return false;
    }
    uint8_t buffer[kHeader];
    uint32_t missing = kHeader;
    uint32_t total = 0;
    while (IsRunning()) {
        uint32_t received = 0;
        status_ = FtdiDriver::FT_Read(handle_, buffer + kHeader - missing, missing, &received);
        total += received;
        if (status_ != FT_OK) {
            ReportReadError(L"%s: reading ERROR (status = %d)", status_);
            return false;
        }
        if (received != missing) {
            ReportReadError(L"%s: reading ERROR (dwReturned = %d)", received);
            return false;
        }
        const uint32_t p = FindHeader(buffer, kHeader);
        if (p != 0) {
            if (p < kHeader)
                std::memmove(buffer, buffer + p, kHeader - p);
            missing = p;
            continue;
        }
        MainLog.LogFormat(0, L"total = %d", total);
        std::wstring head = L"zz head: ";
        for (uint8_t byte : buffer)
            head += sys::wformat(L"%02x ", byte);
        MainLog.Log(0, head);
        break;
    }
    return true;
}
