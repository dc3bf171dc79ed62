// The engine's multiplexer positions and peripherals: which modules measure
// at a position, how the worker moves through the positions, the switching
// of the external multiplexer, and the IO boards and the temperature board
// that run beside the modules.

#include <algorithm>

#include "core/base/filetimes.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/modulsettings.h"
#include "device/links/multiplexer.h"
#include "device/links/serialcom.h"
#include "device/links/temperatureboard.h"
#include "device/status/instrumentstatus.h"
#include "engine/hwmodul.h"
#include "engine/measengine.h"
#include "engine/onlineioboard.h"
#include "online/onlineio.h"
#include "platform/sys/wintime.h"

namespace
{

// A failed multiplexer switch is tried again after this many waits of
// 100 ms (5 s).
constexpr int kSwitchRetrySteps = 50;

int32_t address_of(HwModul& device)
{
    return device.Modul() != nullptr ? static_cast<int32_t>(device.Modul()->mpxPosition) : 0;
}

int32_t start_mode_of(HwModul& device)
{
    return device.Modul() != nullptr ? device.Modul()->startMode : 0;
}

} // namespace

void MeasEngine::SetMeasStart()
{
    sys::FILETIME now{};
    int32_t bias = 0;
    k7700::now_local_bias(now, bias);
    for (Device& d : devices_)
        d.device->SetMeasStart(sys::filetime_to_u64(now), bias);
    for (const std::unique_ptr<OnlineIoBoard>& board : ioBoards_)
        board->Board().SetStartTime(now, bias);
}

bool MeasEngine::FreeCycling() const
{
    if (!ioBoards_.empty() && devices_.empty())
        return false;
    return std::none_of(devices_.begin(), devices_.end(),
                        [](const Device& d) { return start_mode_of(*d.device) != 0; });
}

bool MeasEngine::MorePending() const
{
    const bool waiting = std::any_of(devices_.begin(), devices_.end(),
                                     [](const Device& d) { return start_mode_of(*d.device) != 0; });
    if (waiting || (!ioBoards_.empty() && devices_.empty()))
        return positions_.size() >= 2;
    // Modules of two or more positions still have readings to take.
    std::vector<int32_t> open;
    for (const Device& d : devices_) {
        const int32_t address = address_of(*d.device);
        if (!d.device->IsDone() && std::find(open.begin(), open.end(), address) == open.end())
            open.push_back(address);
    }
    return open.size() >= 2;
}

bool MeasEngine::NextPosition(bool& wrapped)
{
    wrapped = false;
    const size_t count = positions_.size();
    // One cycle through the positions is logged at the default level; the
    // next ones stay out of the log.
    auto advance = [&](size_t index) {
        if (++index < count)
            return index;
        wrapped = true;
        MainLog.SetDefaultLevel(999);
        return size_t(0);
    };
    if (!FreeCycling() || count == 0) {
        positionIndex_ = count == 0 ? 0 : advance(positionIndex_);
        return true;
    }
    const size_t from = positionIndex_;
    size_t index = from;
    do {
        index = advance(index);
        const int32_t address = positions_[index];
        const bool open = std::any_of(devices_.begin(), devices_.end(), [&](const Device& d) {
            return address_of(*d.device) == address && !d.device->IsDone();
        });
        if (open) {
            positionIndex_ = index;
            return true;
        }
    } while (index != from);
    return false; // every module of every position is done
}

void MeasEngine::SwitchMultiplexer(int32_t position)
{
    Instrument& instrument = instrument_ != nullptr ? *instrument_ : GlobalInstrument();
    std::array<uint8_t, Multiplexer::kAcChannels> flags{};
    if (instrument.GetBoardCount() == 1)
        for (const Device& d : devices_)
            if (address_of(*d.device) == position) {
                flags = d.device->Modul()->GetChannelFlags();
                break;
            }
    DeviceLoopSettings& settings = device_loop_settings();
    const auto boards = static_cast<int32_t>(instrument.GetBoardCount());
    while (loop_ && !multiplexer_->Switch(position, boards, flags)) {
        settings.multiplexerSwitching = true;
        for (int i = 0; i < kSwitchRetrySteps && loop_; ++i)
            sys::Sleep(100);
    }
    settings.multiplexerSwitching = false;
}

void MeasEngine::SwitchPosition()
{
    positionDevices_.clear();
    const int32_t position = positions_.empty() ? 0 : positions_[positionIndex_];
    if (multiplexer_ && !positions_.empty())
        SwitchMultiplexer(position);
    const bool more = MorePending();
    const bool free = FreeCycling();
    for (Device& d : devices_) {
        if (!loop_)
            break;
        HwModul& device = *d.device;
        if (free && device.IsDone())
            continue;
        if (device.Modul() == nullptr || address_of(device) != position)
            continue;
        device.multiplexed = more;
        // A failed pass starts the next one by itself only where the engine
        // does not cycle through positions; there the engine comes back to
        // the module on its next cycle, and the other positions go first.
        device.restart = !device_loop_settings().multiplexerCycling;
        if (!device.Start())
            continue;
        positionDevices_.push_back(&device);
        // A stop that came while the device started finds it here.
        if (!loop_)
            device.StopModul(false, false);
    }
}

void MeasEngine::CreatePeripherals(Instrument& instrument)
{
    ClosePeripherals();
    const std::wstring ini = peripheralsIni_.empty() ? k7700::app_paths().ini_file : peripheralsIni_;
    for (const OnlineIoBoardConfig& config : LoadOnlineIoBoards(ini)) {
        auto board =
            std::make_unique<OnlineIoBoard>(std::make_unique<OnlineIO>(std::make_unique<SerialCmdDevice>()));
        board->Board().Init(config.index, config.com, config.io);
        // The system relay stays on while every module measures without an
        // error (and, when the board says so, without an ICP fault).
        board->AttachHealth([this](bool icpCounts) {
            std::lock_guard guard(devicesLock_);
            return std::all_of(devices_.begin(), devices_.end(), [icpCounts](const Device& d) {
                const InstrumentStatus& status = d.device->Status();
                return status.GetErrorCode() == InstrumentStatus::ERROR_NONE &&
                       !(icpCounts && status.HasIcpError());
            });
        });
        std::lock_guard guard(devicesLock_);
        ioBoards_.push_back(std::move(board));
        firstIo_ = ioBoards_.front().get();
        secondIo_ = ioBoards_.back().get();
    }
    temperature_ = TemperatureBoard::Create(ini, k7700::app_paths().log_dir);
    if (instrument.HasHwModul())
        multiplexer_ = Multiplexer::Create();
}

void MeasEngine::ClosePeripherals()
{
    // The boards' threads end with them, outside the devices lock that
    // their health check takes; StopAll finds the list empty meanwhile.
    StopIoBoards();
    std::vector<std::unique_ptr<OnlineIoBoard>> boards;
    {
        std::lock_guard guard(devicesLock_);
        boards.swap(ioBoards_);
        firstIo_ = secondIo_ = nullptr;
    }
    boards.clear();
    multiplexer_.reset();
    if (temperature_)
        TemperatureBoard::StopAndWait(temperature_.get());
    temperature_.reset();
    device_loop_settings().multiplexerSwitching = false;
    device_loop_settings().multiplexerCycling = false;
}

void MeasEngine::ConnectTemperatureBoard(Instrument& instrument)
{
    if (!temperature_ || temperature_->GetDcChannel() < 0)
        return;
    const uint32_t perModul = std::max<uint32_t>(instrument.GetDcPerModul(), 1);
    const auto channel = static_cast<uint32_t>(temperature_->GetDcChannel());
    const ModulSettings* modul = instrument.GetModul(channel / perModul);
    for (Device& d : devices_) {
        if (modul == nullptr || d.device->Modul() != modul)
            continue;
        MainLog.LogFormat(-1, L"Setting temperature board as dc source / modul = %d / ch = %d",
                          static_cast<int32_t>(channel / perModul), static_cast<int32_t>(channel % perModul));
        d.device->Handler().SetDcSource(static_cast<int32_t>(channel % perModul),
                                        temperature_->GetValueHolder());
    }
}

void MeasEngine::StartIoBoards()
{
    for (const std::unique_ptr<OnlineIoBoard>& board : ioBoards_)
        board->Board().Start();
}

void MeasEngine::WaitIoBoards()
{
    for (const std::unique_ptr<OnlineIoBoard>& board : ioBoards_)
        while (board->Board().IsAlive())
            sys::Sleep(100);
}

void MeasEngine::StopIoBoards()
{
    // Only the page's thread changes the list (BeginInit and Close, under
    // the devices lock); StopAll on other threads only reads it.
    for (const std::unique_ptr<OnlineIoBoard>& board : ioBoards_)
        board->Board().StopAndWait();
}

namespace
{

std::mutex loopsLogLock; // guards loops_log_settings()

LoopsLogSettings& loops_log_settings()
{
    static LoopsLogSettings settings;
    return settings;
}

} // namespace

void MeasEngine::SetLoopsLogSettings(const LoopsLogSettings& settings)
{
    std::lock_guard guard(loopsLogLock);
    loops_log_settings() = settings;
}

LoopsLogSettings MeasEngine::GetLoopsLogSettings()
{
    std::lock_guard guard(loopsLogLock);
    return loops_log_settings();
}

bool MeasEngine::SetRelays(const std::vector<k7700::RelayDef>& relays)
{
    std::lock_guard guard(devicesLock_);
    return firstIo_ != nullptr && firstIo_->SetRelays(relays);
}

bool MeasEngine::SetLoops(const std::vector<k7700::CurrentLoopSetting>& loops)
{
    std::lock_guard guard(devicesLock_);
    if (secondIo_ == nullptr)
        return false;
    const LoopsLogSettings settings = GetLoopsLogSettings();
    if (!loops.empty() && settings.on && !loopsLog_) {
        const std::wstring folder =
            settings.directory.empty() ? k7700::app_paths().log_dir : settings.directory;
        loopsLog_ = std::make_unique<Logger>();
        loopsLog_->Open(k7700::join_path(folder, L"loops.log"), settings.lines, settings.files);
    }
    return secondIo_->SetLoops(loops, loopsLog_.get());
}
