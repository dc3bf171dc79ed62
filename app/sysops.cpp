/*
 * Runs programs, looks processes up by name and asks for a shutdown through the sys layer, and
 * reduces each outcome to true or false. RunProcess goes from the start to the wait and then to
 * one of three results, ending the child itself when the wait did not see it finish. The two
 * functions that take a process name read a fresh listing on each call and compare through
 * same_name. Nothing is kept between calls, so they need no particular order.
 */
#include "app/sysops.h"

#include <csignal>

#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "platform/sys/cstring.h"
#include "platform/sys/process.h"
#include "platform/sys/winerror.h"

namespace
{

// The argument vector as one line for the log, each argument quoted when it
// holds a blank, so the line shows where arguments begin and end.
std::wstring command_text(const std::vector<std::wstring>& argv)
{
    // The arguments cp, "a b" and c give the line: cp "a b" c. This text goes only to the log; the
    // process is started from the vector itself.
    std::wstring text;
    for (const std::wstring& a : argv) {
        if (!text.empty())
            text += L' ';
        if (a.find_first_of(L" \t") != std::wstring::npos)
            text += L'"' + a + L'"';
        else
            text += a;
    }
    return text;
}

bool same_name(const std::wstring& a, const std::wstring& b)
{
    // Equal lengths keep b[i] in range in the loop below, and a name that is only the beginning of
    // the other is no match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (sys::to_lower(a[i]) != sys::to_lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

bool RunProcess(const std::vector<std::wstring>& argv, uint32_t timeout_ms, bool hidden)
{
    const std::wstring command = command_text(argv);
    sys::ChildProcess child;
    if (!sys::start_process(argv, hidden, child)) {
        // Fetched before the log call, because later system calls could overwrite the last error.
        const uint32_t code = sys::GetLastError();
        MainLog.LogFormat(0, L"RunProcess %s CreateProcess error %d. %s", command.c_str(),
                          static_cast<int>(code), GetWinErrorText(code).c_str());
        return false;
    }
    uint32_t exitCode = 0;
    switch (sys::wait_process(child, timeout_ms, exitCode)) {
    case sys::WaitResult::Finished:
        if (exitCode != 0) {
            MainLog.LogFormat(0, L"RunProcess %s error exit code %d", command.c_str(),
                              static_cast<int>(exitCode));
            return false;
        }
        MainLog.LogFormat(1, L"RunProcess %s ok", command.c_str());
        return true;
    case sys::WaitResult::TimedOut:
        MainLog.LogFormat(0, L"RunProcess %s timeout error", command.c_str());
        // The child is local to this function, so the caller could not end it later.
        sys::kill_process(child);
        return false;
    case sys::WaitResult::Failed: {
        const uint32_t code = sys::GetLastError();
        MainLog.LogFormat(0, L"RunProcess %s failed error %d. %s", command.c_str(), static_cast<int>(code),
                          GetWinErrorText(code).c_str());
        // Not left running behind the caller's back.
        sys::kill_process(child);
        return false;
    }
    }
    // Reached only with a result outside the three cases; it counts as a failure.
    return false;
}

bool IsProcessRunning(const std::wstring& name, const std::string& procRoot)
{
    std::vector<sys::ProcessEntry> processes;
    // A failed listing gives the same false as a name that is not found, so false alone does not
    // prove that the process is absent.
    if (!sys::list_processes(procRoot, processes))
        return false;
    for (const sys::ProcessEntry& p : processes) {
        if (same_name(p.name, name))
            return true;
    }
    return false;
}

bool TerminateProcessByName(const std::wstring& name, const std::string& procRoot)
{
    MainLog.LogFormat(0, L"TerminateProcess %s", name.c_str());
    std::vector<sys::ProcessEntry> processes;
    if (!sys::list_processes(procRoot, processes)) {
        MainLog.LogWinError(L"TerminateProcess: error while creating snapshot");
        return false;
    }
    for (const sys::ProcessEntry& p : processes) {
        if (!same_name(p.name, name))
            continue;
        // SIGKILL cannot be caught, so the process gets no chance to save or clean up.
        if (sys::signal_process(p.pid, SIGKILL))
            MainLog.Log(0, L"TerminateProcess: ok");
        else
            MainLog.LogWinError(L"TerminateProcess: error while terminating process");
        // The walk ends at the first match; further processes of the same name keep running.
        return true;
    }
    MainLog.Log(0, L"TerminateProcess: process not found");
    return false;
}

bool ShutdownSystem(bool reboot)
{
    MainLog.LogFormat(0, L"System Shutdown: reboot = %d", reboot ? 1 : 0);
    if (!sys::system_control().RequestShutdown(reboot)) {
        LogLastError(L"Error while InitiateSystemShutdown");
        return false;
    }
    return true;
}
