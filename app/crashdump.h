#pragma once
// The crash dump: when a fatal signal reaches the program, the back-trace of
// the failing thread goes into "dump.dmp" (replacing an older one) in the
// root of the data volume, else in the log folder, else in "/"; then the
// system's own handling of the signal follows, normally the end of the
// process. Best effort: a file that cannot be made gives no dump.

#include <string>

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT.
void InstallCrashDumpFilter();
// The folders the dump goes to; the first non-empty one is taken. Set at
// start-up, as soon as they are known (the handler can compute nothing).
void SetCrashDumpFolders(const std::wstring& dataVolumeRoot, const std::wstring& logFolder);
// The file a crash would write now.
std::string CrashDumpPath();
