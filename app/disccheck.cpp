#include "app/disccheck.h"

#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "platform/sys/codepage.h"
#include "platform/sys/cstring.h"
#include "platform/sys/process.h"
#include "platform/sys/sync.h"
#include "platform/sys/wholefile.h"
#include "platform/sys/winerror.h"
#include "text/langtexts.h"

#include <sstream>

namespace
{

// fsck's exit bits: errors left uncorrected, operational error, usage
// error, cancelled.
constexpr uint32_t kErrorsLeft = 4;
// The FAT checker's "recoverable errors detected" (the data disc is a FAT
// volume as a PC writes it). Elsewhere 1 means errors corrected, which a
// check that changes nothing never does: either way the disc has errors.
constexpr uint32_t kErrorsFound = 1;

DiscCheckHooks& installed()
{
    static DiscCheckHooks hooks;
    return hooks;
}

CheckRun run_hidden(const std::vector<std::wstring>& argv, uint32_t& exitCode, int& error)
{
    sys::ChildProcess child;
    if (!sys::start_process(argv, true, child)) {
        error = static_cast<int>(sys::GetLastError());
        return CheckRun::NotStarted;
    }
    if (sys::wait_process(child, sys::INFINITE, exitCode) != sys::WaitResult::Finished)
        return CheckRun::NoExitCode;
    return CheckRun::Ended;
}

void show(const DiscCheckHooks& hooks, const std::wstring& text)
{
    if (hooks.show)
        hooks.show(text);
    else
        MainLog.Log(0, text.c_str());
}

// The mount table's escapes (\040 for a blank) undone.
std::string unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string octal = text.substr(i + 1, 3);
            if (octal.size() == 3 && octal.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(octal, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

std::wstring MountedDevice(const std::wstring& mountPoint)
{
    std::string table;
    if (sys::read_whole_file(k7700::volume_sources().mountInfo, table) != 0)
        return {};
    const std::string wanted = sys::wide_to_utf8(mountPoint);
    std::istringstream lines(table);
    std::string line;
    std::wstring device;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options ... - type source ...
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point;
        if (!(fields >> id >> parent >> numbers >> root >> point))
            continue;
        if (unescape(point) != wanted)
            continue;
        std::string field;
        while (fields >> field && field != "-") {
        }
        // The last mount over the point wins. A bind mount of a folder
        // inside a volume (its root is not "/") is no volume of its own:
        // the device it lies on holds more than the data disc.
        std::string type, source;
        const bool whole = root == "/" && fields >> type >> source && source.rfind("/dev/", 0) == 0;
        device = whole ? sys::utf8_to_wide(unescape(source)) : std::wstring();
    }
    return device;
}

bool RunCheckDisk(const std::wstring& root, uint32_t& exitCode, const DiscCheckHooks& hooks)
{
    if (root.empty()) {
        show(hooks, L"ChkDsk Error:\nbad argument");
        return false;
    }
    std::wstring point = root;
    while (point.size() > 1 && point.back() == L'/')
        point.pop_back();
    const std::wstring device = MountedDevice(point);
    if (device.empty()) {
        MainLog.LogFormat(0, L"Check disk: %s is no mounted volume, not checked", point.c_str());
        exitCode = 0;
        return true;
    }
    MainLog.LogFormat(0, L"Executing check disk (%s)...", L"check");
    // -n: answer every question no, change nothing.
    const std::vector<std::wstring> argv{L"fsck", L"-n", device};
    int error = 0;
    const auto& run = hooks.run ? hooks.run : run_hidden;
    const CheckRun outcome = run(argv, exitCode, error);
    if (outcome == CheckRun::NotStarted) {
        CString text;
        text.Format(L"KR7ChkDsk Error:\ncannot process chkdsk (error code = %d)", error);
        MainLog.Log(0, text.GetString());
        show(hooks, text.GetString());
        return false;
    }
    if (outcome == CheckRun::NoExitCode) {
        show(hooks, L"KR7ChkDsk Error:\ncannot obtain exit code");
        return false;
    }
    MainLog.LogFormat(0, L"Check disk done (code=%d)", static_cast<int>(exitCode));
    return true;
}

void CheckDataDisc(const std::wstring& root, const DiscCheckHooks& hooks)
{
    uint32_t code = 0;
    if (!RunCheckDisk(root, code, hooks) || code == 0)
        return;
    if (code == kErrorsLeft || code == kErrorsFound)
        show(hooks, lang::Messages::CheckingDiskErrorNotFixed());
    else
        show(hooks, L"KR7ChkDsk Error:\ncannot call chkdsk.exe");
}

void CheckDataDisc(const std::wstring& root, const std::function<void(const std::wstring& text)>& show)
{
    DiscCheckHooks hooks = installed();
    if (show)
        hooks.show = show;
    CheckDataDisc(root, hooks);
}

void SetDiscCheckHooks(DiscCheckHooks hooks)
{
    installed() = std::move(hooks);
}
