#pragma once
// The running program's own file and folder; child processes started from an
// argument vector (never through a shell), waited for with a time-out and
// ended; the machine's process list read from a /proc folder; and the
// requests to power off, restart or log off, made through a replaceable
// control so that tests see them and nothing happens.

#include <cstdint>
#include <string>
#include <vector>

namespace sys
{

// Full path of the program file (GetModuleFileName of the program), from
// /proc/self/exe; empty, with the last error set, when it cannot be read.
std::wstring module_file_name();
// The folder that holds the program file, without a trailing '/'.
std::wstring module_folder();

// ------------------------------------------------------- child processes

// A started child process. Destroying it neither waits for nor ends the
// child; a child that was waited for to its end leaves no zombie.
struct ChildProcess {
    int pid = -1;
};

// Starts argv[0] (looked up on PATH when it holds no '/') with the given
// arguments. `hidden`: the child's standard input, output and error go to
// /dev/null instead of the program's own. False, with the last error set,
// when the program cannot be started (argv empty, not found, not runnable).
bool start_process(const std::vector<std::wstring>& argv, bool hidden, ChildProcess& child);

enum class WaitResult { Finished, TimedOut, Failed };
// Waits for the child's end up to `timeout_ms` (measured with sys::clock()).
// Finished: `exitCode` is its exit status, or 128 + the signal that ended it.
// Failed sets the last error.
WaitResult wait_process(ChildProcess& child, uint32_t timeout_ms, uint32_t& exitCode);
// Ends the child (SIGKILL) and collects it. False, with the last error set,
// when it cannot be signalled.
bool kill_process(ChildProcess& child);

// ------------------------------------------------------- the process list

struct ProcessEntry {
    uint32_t pid = 0;
    std::wstring name; // the executable's file name
};

// The processes listed under `procRoot` ("/proc" on the machine; tests give
// a folder of their own), in ascending id order. The name is the file name
// of the "exe" link when it can be read, else the content of "comm". False,
// with the last error set, when the folder cannot be read.
bool list_processes(const std::string& procRoot, std::vector<ProcessEntry>& out);
// Ends the process with `signal`; false with the last error set.
bool signal_process(uint32_t pid, int signal);

// ------------------------------------------------ power off, restart, log off

// The machine-wide requests of the program. The default control asks the
// system's service manager (systemctl, loginctl); tests install their own.
class SystemControl
{
  public:
    virtual ~SystemControl() = default;
    // False, with the last error set, when the request could not be made.
    virtual bool RequestShutdown(bool reboot) = 0;
    virtual bool RequestLogOff() = 0;
    // Raises the program's scheduling priority.
    virtual bool RaisePriority() = 0;
    // Starts a program with its arguments and does not wait for it.
    virtual bool StartDetached(const std::vector<std::wstring>& argv, const std::wstring& workingDir) = 0;
};

SystemControl& system_control();
// Installs `control` (not owned); nullptr restores the default.
void set_system_control(SystemControl* control);

} // namespace sys
