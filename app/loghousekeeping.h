#pragma once
// Keeps the log folder within a number of entries and bytes: entries older
// than an age go from its sub-folders at every start, and when the folder
// crosses a limit, old entries go first and then the oldest ones until the
// folder is down to the kept counts. Failed deletions are skipped. Only the
// program's own log files are counted and deleted (".log" files, the crash
// dump "dump.dmp", folders holding nothing else); links and the user's
// files stay, and no link is followed.

#include <cstdint>
#include <string>

// 100 days in 100-ns units: the age the start-up passes.
constexpr uint64_t kLogAge100Days = 100ull * 24 * 3600 * 10'000'000;

// Deletes every own log entry of the folder (files and folders of log
// files alike) whose last write lies more than `age` (100-ns units) before
// now. Both times are UTC.
void DeleteEntriesOlderThan(const std::wstring& folder, uint64_t age);

void LogDirHousekeeping(const std::wstring& folder, uint32_t filesKept, uint32_t filesLimit,
                        uint64_t bytesKept, uint64_t bytesLimit, uint64_t age);

// Copies the files of the log folder (not its sub-folders, not links) into
// `target` (the folder "Log" on the data disc). The copies are made in a
// stage inside `target` and take their names only when all are whole; then
// what the export wrote there before (log files, the crash dump) and this
// export does not hold goes. Everything else in it (a user's file or
// folder, a link) stays, is named in the main log and is not overwritten.
// A link in the place of `target` is removed as a link and a folder made.
// A copy that fails (a full or read-only disc) stops the export with
// "Log" as it was.
struct LogExportResult {
    int code = 0;             // the core code of the failed step, 0 when done
    uint32_t systemError = 0; // the system's error of that step (Win32)
    std::wstring failed;      // the path it failed at
};
LogExportResult ExportLogFiles(const std::wstring& logDir, const std::wstring& target);
