#pragma once
// The start-up check of the data volume's file system. The volume's device
// (from the system's mount table) is checked read-only with the system's
// file-system checker, started from an argument vector; its outcome is told
// in a message box. Nothing on the volume is changed: a volume with errors
// is reported, and the user formats or repairs it on a PC.
//
// A data volume that is a plain folder (no mounted device of its own) is
// not checked.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How a run of the checker went.
enum class CheckRun {
    Ended,      // its exit code is known
    NotStarted, // the system's error code is known
    NoExitCode, // started, but its end or exit code could not be had
};

struct DiscCheckHooks {
    // Runs the program to its end: its exit code in `exitCode` when it
    // ended, the system's error code in `error` when it could not be
    // started. Default: the process runner of platform/sys, hidden.
    std::function<CheckRun(const std::vector<std::wstring>& argv, uint32_t& exitCode, int& error)> run;
    // An OK box; default: the main log only.
    std::function<void(const std::wstring& text)> show;
};

// The device mounted at `mountPoint` (an absolute path, without trailing
// '/') in the mount table of the volume sources; empty when none, or when
// what is mounted there last is a folder bound from inside a volume.
std::wstring MountedDevice(const std::wstring& mountPoint);

// Runs the read-only check of the volume at `root`; true when the checker
// ran and its exit code is in `exitCode`. An empty root shows
// "ChkDsk Error:\nbad argument".
bool RunCheckDisk(const std::wstring& root, uint32_t& exitCode, const DiscCheckHooks& hooks);

// The start-up check with its messages: none for a clean volume,
// "KR7_DISC errors could not be fixed\nPlease format KR7_DISC" when the
// checker found errors, "KR7ChkDsk Error:\ncannot call chkdsk.exe" when it
// could not check.
void CheckDataDisc(const std::wstring& root, const DiscCheckHooks& hooks);
// The same with the installed checker run (the system's checker unless
// SetDiscCheckHooks gave another); `show` tells the outcome (the window's
// OK box), the main log only when empty.
void CheckDataDisc(const std::wstring& root, const std::function<void(const std::wstring& text)>& show);
void SetDiscCheckHooks(DiscCheckHooks hooks);
