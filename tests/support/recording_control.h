#pragma once
// A system control that records the requests to power off, restart, log off,
// raise the priority and start a program instead of making them. Installed
// for the life of the object.

#include <string>
#include <vector>

#include "platform/sys/process.h"
#include "platform/sys/winerror.h"

namespace kr7test
{

// Records the requests instead of making them.
class RecordingControl final : public sys::SystemControl
{
  public:
    explicit RecordingControl(bool succeed = true) : succeed_(succeed) { sys::set_system_control(this); }
    ~RecordingControl() override { sys::set_system_control(nullptr); }

    bool RequestShutdown(bool reboot) override
    {
        requests.push_back(reboot ? L"reboot" : L"poweroff");
        return answer();
    }
    bool RequestLogOff() override
    {
        requests.push_back(L"logoff");
        return answer();
    }
    bool RaisePriority() override
    {
        requests.push_back(L"priority");
        return answer();
    }
    bool StartDetached(const std::vector<std::wstring>& argv, const std::wstring& dir) override
    {
        std::wstring line = L"start";
        for (const std::wstring& a : argv)
            line += L" [" + a + L"]";
        requests.push_back(line + L" in " + dir);
        return answer();
    }

    std::vector<std::wstring> requests;

  private:
    bool answer()
    {
        if (!succeed_)
            sys::SetLastError(sys::ERROR_ACCESS_DENIED);
        return succeed_;
    }
    bool succeed_;
};

} // namespace kr7test
