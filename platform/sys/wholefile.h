#pragma once
// Whole-file reads and crash-safe whole-file replacement.
//
// A replacement writes the new content into a fresh file in the target's
// folder, flushes it to the disc, and renames it over the target; the folder
// is flushed afterwards. Whatever moment the process dies at, the target
// holds either its old or its new content, never a part. A process killed
// before the rename leaves its fresh file behind under a hidden name that
// remove_stale_replacements finds.

#include <string>

namespace sys
{

// Reads the whole file into `bytes`; 0 or the errno of the failure.
int read_whole_file(const std::wstring& path, std::string& bytes);

// Replaces (or creates) `path` with `bytes`; 0 or the errno of the failure,
// in which case the target is unchanged. A target that is a symbolic link is
// replaced where the link leads; the owner and permissions of an existing
// target are kept.
int replace_whole_file(const std::wstring& path, const std::string& bytes);

// Removes the fresh files that interrupted replacements of `path` left in
// its folder. Only for a file that no other process is replacing now.
// Returns how many were removed.
int remove_stale_replacements(const std::wstring& path);

} // namespace sys
