#pragma once
// Shared between the source files of the file-system layer: the system calls
// that change the disc, each passing the test hook first and setting the
// thread's last Win32 error on failure, and the error-record writer.

#include <source_location>
#include <string>

#include "core/fs/filesystem.h"

namespace k7700::fs_detail
{

// False, with the hook's code as last error, when a test hook refuses the step.
bool step_allowed(FsStep step, const std::wstring& path);
const FsHooks* hooks();

// Fills the record (when given) from the current last error.
void record(FsError* err, const char* function, const std::wstring& paths,
            std::source_location where = std::source_location::current());

// mkdir: an existing entry gives ERROR_ALREADY_EXISTS, a missing parent
// ERROR_PATH_NOT_FOUND.
bool make_dir(const std::wstring& path);
// rmdir of an empty folder.
bool remove_dir(const std::wstring& path);
// unlink of a file or a link; a real folder gives ERROR_ACCESS_DENIED.
bool remove_file(const std::wstring& path);
// rename, replacing an existing file (never an existing folder) when asked;
// without replacing, an existing target gives ERROR_ALREADY_EXISTS.
bool rename_entry(const std::wstring& src, const std::wstring& dst, bool replace);

} // namespace k7700::fs_detail
