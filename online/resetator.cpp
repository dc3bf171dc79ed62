#include "online/resetator.h"

#include <algorithm>

#include "core/log/logger.h"
#include "platform/sys/profile.h"
#include "platform/sys/systemrunner.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wintime.h"

ResetatorSettings ResetatorSettings::Read(const std::wstring& iniFile)
{
    ResetatorSettings s;
    const wchar_t* file = iniFile.c_str();
    s.port = static_cast<int32_t>(sys::GetPrivateProfileIntW(L"RESETATOR", L"port", s.port, file));
    s.baud = static_cast<int32_t>(sys::GetPrivateProfileIntW(L"RESETATOR", L"baud", s.baud, file));
    s.holdMs = static_cast<int32_t>(sys::GetPrivateProfileIntW(L"RESETATOR", L"hold[ms]", s.holdMs, file));
    s.disable = sys::GetPrivateProfileIntW(L"RESETATOR", L"disable", 0, file) != 0;
    s.enableSystemReset = sys::GetPrivateProfileIntW(L"RESETATOR", L"enable system reset", 1, file) != 0;
    return s;
}

Resetator::Resetator(const std::wstring& name, const ResetatorSettings& settings,
                     std::shared_ptr<ResetLine> line)
    : name_(name), settings_(settings), line_(std::move(line))
{
    settings_.holdMs = std::clamp(settings_.holdMs, 0, 10000);
}

bool Resetator::MayReset(uint32_t board)
{
    if (settings_.disable)
        return true;
    std::lock_guard lock(lock_);
    const auto it = lastReset_.find(board);
    if (it == lastReset_.end())
        return true;
    const uint64_t passed = sys::GetTickCount64() - it->second;
    if (passed >= kMinIntervalMs)
        return true;
    MainLog.LogFormat(0, L"Resetator: short time passed for addr %d (%d ms)", board,
                      static_cast<int32_t>(passed));
    return false;
}

bool Resetator::Open()
{
    bool restart = false;
    {
        std::lock_guard lock(lock_);
        ++counter_;
        MainLog.LogFormat(0, L"Resetator counter: %d", counter_);
        if (counter_ >= kRestartCount) {
            counter_ = 0;
            restart = true;
        }
    }
    if (restart) {
        if (settings_.enableSystemReset) {
            MainLog.LogFormat(0, L"Too many resetator calls -> system restart");
            sys::system_runner().RestartSystem(L"Too many resetator calls");
        } else {
            MainLog.LogFormat(0, L"Too many resetator calls, system restart disabled");
        }
    }
    if (settings_.port < 0 || !line_) {
        MainLog.LogFormat(0, L"Resetator: port is not configured");
        return false;
    }
    return line_->Open(settings_.port, settings_.baud);
}

bool Resetator::Reset(uint32_t board)
{
    MainLog.LogFormat(0, L"%s reseting %d ...", name_.c_str(), board);
    Mark(board);
    if (!line_)
        return false;
    return line_->Send(sys::format("RST:%d,%x;", board, settings_.holdMs));
}

void Resetator::Close()
{
    if (line_)
        line_->Close();
}

void Resetator::Mark(uint32_t board)
{
    std::lock_guard lock(lock_);
    lastReset_[board] = sys::GetTickCount64();
}

int32_t Resetator::Counter()
{
    std::lock_guard lock(lock_);
    return counter_;
}
