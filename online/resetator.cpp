/*
 * Turns the settings section into a handle that power-cycles boards over a serial port. Open
 * reserves the port, Reset sends the command and Release gives the port back; Reset reserves
 * nothing itself, so the calls belong in that order. The opening counter and the reset times lie
 * in a ResetHistory, shared by default and touched under its lock. A disabled handle answers true
 * from Open, CheckInterval and Reset without traffic.
 */
#include "online/resetator.h"

#include <algorithm>
#include <cwctype>

#include "core/log/logger.h"
#include "platform/sys/profile.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wintime.h"

namespace
{

constexpr const wchar_t* kSection = L"RESETATOR";

std::wstring ReadText(const std::wstring& iniFile, const wchar_t* key)
{
    return sys::GetPrivateProfileStringW(kSection, key, L"", iniFile.c_str());
}

void ReadInt(const std::wstring& iniFile, const wchar_t* key, int32_t& value)
{
    sys::ReadProfileInt(kSection, key, value, iniFile.c_str());
}

// text is taken by value because it is lowered in place; word is compared as it stands, so it must
// be given in lower case.
bool SameNoCase(std::wstring text, const wchar_t* word)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text == word;
}

} // namespace

ResetatorSettings ResetatorSettings::Read(const std::wstring& iniFile)
{
    ResetatorSettings s;
    ReadInt(iniFile, L"port", s.port);
    ReadInt(iniFile, L"baud", s.baud);
    ReadInt(iniFile, L"hold[ms]", s.holdMs);
    // ReadInt fills an int32_t, so the flag goes through one, seeded with the default: a missing
    // key leaves it unchanged.
    int32_t allow = s.enableSystemReset ? 1 : 0;
    ReadInt(iniFile, L"enable system reset", allow);
    s.enableSystemReset = allow != 0;
    const std::wstring disable = ReadText(iniFile, L"disable");
    if (SameNoCase(disable, L"on") || SameNoCase(disable, L"true"))
        s.disable = true;
    else if (SameNoCase(disable, L"off") || SameNoCase(disable, L"false"))
        s.disable = false;
    return s;
}

std::shared_ptr<ResetHistory> ResetHistory::Process()
{
    static const std::shared_ptr<ResetHistory> history = std::make_shared<ResetHistory>();
    return history;
}

int32_t ResetHistory::Counter()
{
    std::lock_guard lock(lock_);
    return counter_;
}

Resetator::Resetator(const std::wstring& name, const ResetatorSettings& settings,
                     std::unique_ptr<SerialClient> client, int32_t multiplexerPort,
                     std::shared_ptr<ResetHistory> history)
    : settings_(settings), client_(std::move(client)), multiplexerPort_(multiplexerPort),
      history_(std::move(history))
{
    // HoldTime and Reset cast holdMs to unsigned, so no negative value may get past here: -5
    // becomes 0, 12000 becomes 10000.
    settings_.holdMs = std::clamp(settings_.holdMs, 0, kMaxHoldMs);
    if (settings_.disable)
        settings_.port = -1;
    if (client_)
        client_->Configure(name, sys::SerialPortSettings{settings_.port, settings_.baud});
}

Resetator::~Resetator() = default;

bool Resetator::Open(bool log, bool count)
{
    if (settings_.disable)
        return true;
    if (client_ && client_->IsOpen()) {
        MainLog.LogFormat(0, L"%s: reopen", client_->Name().c_str());
        client_->Release(true);
    }
    if (count) {
        bool restart = false;
        {
            std::lock_guard lock(history_->lock_);
            const int32_t n = history_->counter_;
            MainLog.LogFormat(0, L"Resetator counter: %d", n + 1);
            // The twentieth counted opening leaves the counter at 20; the next one finds n = 20,
            // sets it back to 0 and asks for the restart. With restarts disabled it goes on to
            // open the port as usual.
            if (n >= kRestartCount) {
                history_->counter_ = 0;
                restart = settings_.enableSystemReset;
                if (!restart)
                    MainLog.LogFormat(0, L"Too many resetator calls, system restart disabled");
            } else {
                history_->counter_ = n + 1;
            }
        }
        // The lock is already given back here, so other handles are not held up while the restart
        // is requested.
        if (restart) {
            MainLog.LogFormat(0, L"Too many resetator calls -> system restart");
            RequestSystemRestart(L"Too many resetator calls");
            return false;
        }
    }
    if (settings_.port < 0 || !client_) {
        MainLog.LogFormat(0, L"Resetator: port is not configured");
        return false;
    }
    return client_->Reserve(log, log, settings_.port != multiplexerPort_);
}

void Resetator::Release()
{
    if (!settings_.disable && client_)
        client_->Release(true);
}

bool Resetator::CheckInterval(int32_t address)
{
    if (settings_.disable)
        return true;
    std::lock_guard lock(history_->lock_);
    const auto it = history_->lastReset_.find(address);
    if (it == history_->lastReset_.end())
        return true;
    const uint64_t passed = sys::GetTickCount64() - it->second;
    if (passed >= kMinIntervalMs)
        return true;
    MainLog.LogFormat(0, L"Resetator: short time passed for addr %d (%d ms)", address,
                      static_cast<int32_t>(passed));
    return false;
}

bool Resetator::Reset(int32_t address)
{
    if (settings_.disable)
        return true;
    const std::wstring name = client_ ? client_->Name() : std::wstring();
    MainLog.LogFormat(0, L"%s reseting %d ...", name.c_str(), address);
    if (!CheckInterval(address) || !client_)
        return false;
    // The address is decimal, the hold time hexadecimal: address 3 with 5000 ms gives
    // "RST:3,1388;".
    const std::string command = sys::format("RST:%d,%x;", address, static_cast<unsigned>(settings_.holdMs));
    if (!client_->SendExpectAck(command, true, true, false))
        return false;
    // Marked only after the acknowledgement, so a failed command does not start the 30 s interval.
    // MarkReset takes the lock itself and the mutex is not recursive, so it must not be held here.
    MarkReset(address);
    return true;
}

void Resetator::MarkReset(int32_t address)
{
    std::lock_guard lock(history_->lock_);
    history_->lastReset_[address] = sys::GetTickCount64();
}
