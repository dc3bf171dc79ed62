#pragma once
// The system operations of the application: running a program and waiting
// for it with a time-out, finding and ending a process by its executable
// name, and shutting the machine down or restarting it. Every failing step
// is written to the main log; none of these throws.
//
// Programs are started from an argument vector, never from a command text
// that a shell would parse: outside text in an argument stays one argument.

#include <cstdint>
#include <string>
#include <vector>

// True only when the program ran to its end within the time-out and its exit
// code was 0. A program still running at the time-out is ended and gives
// false. `hidden`: its standard streams go to /dev/null.
bool RunProcess(const std::vector<std::wstring>& argv, uint32_t timeout_ms, bool hidden);
// A running process has this executable name (ignoring letter case).
bool IsProcessRunning(const std::wstring& name, const std::string& procRoot = "/proc");
// Ends the first process (lowest id) of that executable name; true when one
// was found, whether or not ending it succeeded.
bool TerminateProcessByName(const std::wstring& name, const std::string& procRoot = "/proc");
// Asks the system control (sys::system_control) to power off or restart;
// true when the request was made.
bool ShutdownSystem(bool reboot);
