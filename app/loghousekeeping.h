#pragma once
// Keeps the log folder within a number of entries and bytes: entries older
// than an age go from its sub-folders at every start, and when the folder
// crosses a limit, old entries go first and then the oldest ones until the
// folder is down to the kept counts. Failed deletions are skipped.

#include <cstdint>
#include <string>

// 100 days in 100-ns units: the age the start-up passes.
constexpr uint64_t kLogAge100Days = 100ull * 24 * 3600 * 10'000'000;

// Deletes every entry of the folder (files and folder trees alike) whose
// last write lies more than `age` (100-ns units) before now. Both times are
// UTC.
void DeleteEntriesOlderThan(const std::wstring& folder, uint64_t age);

void LogDirHousekeeping(const std::wstring& folder, uint32_t filesKept, uint32_t filesLimit,
                        uint64_t bytesKept, uint64_t bytesLimit, uint64_t age);
