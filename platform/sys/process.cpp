/*
 * Wraps POSIX process calls and reports their failures as a Win32 last error. Children start in
 * spawn, which builds the argument vector and file actions; start_process hands the caller a pid,
 * which wait_process or kill_process then collects and sets to -1. The power and log-off requests
 * build on these: run_and_wait starts a tool, waits for it and judges its exit code.
 * system_control returns the installed control, or the default one when none is installed.
 */
#include "platform/sys/process.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sys/codepage.h"
#include "platform/sys/sync.h"
#include "platform/sys/wholefile.h"
#include "platform/sys/winerror.h"
#include "platform/sys/wintime.h"

extern char** environ;

namespace sys
{

namespace
{

std::string read_link(const char* path)
{
    std::string buffer(256, '\0');
    for (;;) {
        // readlink writes no terminating NUL and cuts a long target without an error, so only a
        // result shorter than the buffer is known to be whole.
        const ssize_t n = readlink(path, buffer.data(), buffer.size());
        if (n < 0) {
            set_last_error_from_errno();
            return {};
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        // Possibly cut: try again with more room.
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::wstring module_file_name()
{
    std::string path = read_link("/proc/self/exe");
    // A program file replaced while running (an update) reads as
    // "<path> (deleted)"; the path is still the program's.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted))
        path.resize(path.size() - kDeleted.size());
    return utf8_to_wide(path);
}

std::wstring module_folder()
{
    const std::wstring file = module_file_name();
    const std::size_t slash = file.rfind(L'/');
    if (slash == std::wstring::npos)
        return {};
    // A program directly in the root folder, such as "/prog", has its slash at 0, where substr
    // would give an empty text.
    return slash == 0 ? std::wstring(L"/") : file.substr(0, slash);
}

// ------------------------------------------------------- child processes

namespace
{

bool spawn(const std::vector<std::wstring>& argv, bool hidden, const std::wstring& workingDir, int& pid)
{
    if (argv.empty() || argv[0].empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::vector<std::string> args;
    args.reserve(argv.size());
    for (const std::wstring& a : argv)
        args.push_back(wide_to_utf8(a));
    // The pointers aim into the strings of args, so they are taken once that vector is complete,
    // and args must live until the spawn call has returned.
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (hidden) {
        for (int fd = 0; fd <= 2; ++fd)
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    const std::string dir = wide_to_utf8(workingDir);
    if (!dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t child = -1;
    // posix_spawnp returns its error number instead of promising to set errno, which is why err
    // itself is translated.
    const int err = posix_spawnp(&child, args[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        SetLastError(win32_from_errno(err));
        return false;
    }
    pid = child;
    return true;
}

void pause_briefly()
{
    const timespec step{0, 2'000'000};
    nanosleep(&step, nullptr);
}

} // namespace

bool start_process(const std::vector<std::wstring>& argv, bool hidden, ChildProcess& child)
{
    return spawn(argv, hidden, std::wstring(), child.pid);
}

WaitResult wait_process(ChildProcess& child, uint32_t timeout_ms, uint32_t& exitCode)
{
    if (child.pid <= 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WaitResult::Failed;
    }
    // Polls with WNOHANG and sleeps 2 ms between looks, because waitpid has no time-out of its
    // own. The child is checked before the clock, so a time-out of 0 still notices one that has
    // already ended.
    const uint64_t start = clock().tick_ms();
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(child.pid, &status, WNOHANG);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            set_last_error_from_errno();
            return WaitResult::Failed;
        }
        if (r == child.pid) {
            // Once collected, the id may go to a new process; -1 makes a later wait or kill fail
            // with ERROR_INVALID_HANDLE instead of hitting a stranger.
            child.pid = -1;
            // A child that exits with 3 gives 3; one ended by SIGKILL, signal 9, gives 128 + 9 =
            // 137.
            exitCode = WIFEXITED(status) ? static_cast<uint32_t>(WEXITSTATUS(status))
                                         : 128u + static_cast<uint32_t>(WTERMSIG(status));
            return WaitResult::Finished;
        }
        if (timeout_ms != INFINITE && clock().tick_ms() - start >= timeout_ms)
            return WaitResult::TimedOut;
        pause_briefly();
    }
}

bool kill_process(ChildProcess& child)
{
    if (child.pid <= 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (kill(child.pid, SIGKILL) != 0) {
        set_last_error_from_errno();
        return false;
    }
    int status = 0;
    // SIGKILL cannot be caught, so a blocking wait is used here; it is repeated when a signal
    // interrupts it.
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.pid = -1;
    return true;
}

// ------------------------------------------------------- the process list

bool list_processes(const std::string& procRoot, std::vector<ProcessEntry>& out)
{
    out.clear();
    DIR* dir = opendir(procRoot.c_str());
    if (!dir) {
        set_last_error_from_errno();
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        // Entries such as "self" or "meminfo" are passed over. Ten digits are enough for the
        // largest 32-bit id, 4294967295.
        if (name.empty() || name.size() > 10 ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const unsigned long pid = std::strtoul(entry->d_name, nullptr, 10);
        if (pid == 0 || pid > 0xFFFFFFFFul)
            continue;
        const std::string base = procRoot + "/" + entry->d_name;
        ProcessEntry process;
        process.pid = static_cast<uint32_t>(pid);
        std::string exe = read_link((base + "/exe").c_str());
        // The exe link cannot be read for kernel threads or, without the rights, for other users'
        // processes. The fallback "comm" holds a shorter name, which the kernel cuts to 15
        // characters for ordinary programs.
        if (!exe.empty()) {
            constexpr std::string_view kDeleted = " (deleted)";
            if (exe.size() > kDeleted.size() && exe.ends_with(kDeleted))
                exe.resize(exe.size() - kDeleted.size());
            process.name = utf8_to_wide(exe.substr(exe.rfind('/') + 1));
        } else {
            std::string comm;
            if (read_whole_file(utf8_to_wide(base + "/comm"), comm) != 0)
                continue; // the process ended meanwhile
            while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\r'))
                comm.pop_back();
            process.name = utf8_to_wide(comm);
        }
        out.push_back(std::move(process));
    }
    closedir(dir);
    std::sort(out.begin(), out.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return true;
}

bool signal_process(uint32_t pid, int signal)
{
    // kill takes 0 as the caller's own process group and negative ids as groups or a broadcast, so
    // 0 and ids that would turn negative in pid_t are refused.
    if (pid == 0 || pid > 0x7FFFFFFFu) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (kill(static_cast<pid_t>(pid), signal) != 0) {
        set_last_error_from_errno();
        return false;
    }
    return true;
}

// ------------------------------------------------ power off, restart, log off

namespace
{

bool run_and_wait(const std::vector<std::wstring>& argv)
{
    ChildProcess child;
    if (!start_process(argv, true, child))
        return false;
    uint32_t code = 0;
    switch (wait_process(child, 30000, code)) {
    case WaitResult::Finished:
        if (code == 0)
            return true;
        SetLastError(ERROR_GEN_FAILURE);
        return false;
    case WaitResult::TimedOut:
        // The kill comes first because it can set the last error itself; ERROR_TIMEOUT is what the
        // caller should see.
        kill_process(child);
        SetLastError(ERROR_TIMEOUT);
        return false;
    case WaitResult::Failed:
        return false;
    }
    return false;
}

class ServiceManagerControl final : public SystemControl
{
  public:
    bool RequestShutdown(bool reboot) override
    {
        return run_and_wait({L"systemctl", reboot ? L"reboot" : L"poweroff"});
    }
    bool RequestLogOff() override
    {
        const char* session = std::getenv("XDG_SESSION_ID");
        if (!session || !*session) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return false;
        }
        return run_and_wait({L"loginctl", L"terminate-session", utf8_to_wide(session)});
    }
    bool RaisePriority() override
    {
        // The 0 means the calling process. Lowering the nice value usually needs a privilege, so
        // the caller must expect this to fail.
        if (setpriority(PRIO_PROCESS, 0, -10) != 0) {
            set_last_error_from_errno();
            return false;
        }
        return true;
    }
    bool StartDetached(const std::vector<std::wstring>& argv, const std::wstring& workingDir) override
    {
        int pid = -1;
        return spawn(argv, false, workingDir, pid);
    }
};

ServiceManagerControl default_control;
SystemControl* installed_control = nullptr;

} // namespace

SystemControl& system_control()
{
    return installed_control ? *installed_control : default_control;
}

void set_system_control(SystemControl* control)
{
    // A bare pointer without a lock: the control must outlive its installation, and the exchange
    // must not run while another thread calls system_control.
    installed_control = control;
}

} // namespace sys
