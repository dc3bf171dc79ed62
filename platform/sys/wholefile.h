#pragma once
// Whole-file reads and crash-safe whole-file replacement.
//
// A replacement writes the new content into a fresh file in the target's
// folder, flushes it to the disc, and renames it over the target; the folder
// is flushed afterwards. Whatever moment the process dies at, the target
// holds either its old or its new content, never a part. A process killed
// before the rename leaves its fresh file behind under a hidden name that
// remove_stale_replacements finds.

#include "platform/sys/safesave.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

namespace sys
{

// What stands under a name where the program expects a file.
enum class FileKind {
    Missing,      // nothing: no entry of that name
    Regular,      // a regular file, or a link to one
    Folder,       // a folder, or a link to one
    Pipe,         // a named pipe (FIFO): a read would wait for a writer
    Device,       // a character or block device: reads may never end
    Socket,       // a local socket: it cannot be opened
    DanglingLink, // a symbolic link that leads nowhere (or round in a loop)
};

// The kind of `path`, following links.
FileKind file_kind(const std::wstring& path);
// The words for a kind that is not a regular file: "a named pipe (FIFO)",
// "a folder", "a device", "a socket", "a link that leads nowhere"; empty
// for Missing and Regular.
std::wstring file_kind_words(FileKind kind);

// The errno for a name that holds something other than a regular file or
// a folder (a named pipe, a device, a socket): one that no open or read of
// a regular file gives (Win32: ERROR_BAD_FILE_TYPE).
inline constexpr int kNotRegularFile = EMEDIUMTYPE;

// The one way the program opens a file to read it: only a regular file (or
// a link to one) is opened, and never in a way that waits. Anything else is
// refused before a byte is read and left as it is: a folder with EISDIR, a
// named pipe, a device or a socket with kNotRegularFile, a link that leads
// nowhere with ENOENT; such a refusal (not a plain missing file) is told to
// the installed notice. The descriptor returned (close-on-exec, blocking
// again) or -errno.
int open_regular_file(const std::wstring& path);

// Called when open_regular_file refused `path` for what it is; the
// application installs one that records it. Not owned; null removes it.
using NotRegularNotice = std::function<void(const std::wstring& path, FileKind kind)>;
void set_not_regular_notice(const NotRegularNotice* notice);

// Reads the whole file into `bytes`; 0 or the errno of the failure. A file
// of more than `limit` bytes is not read: EFBIG, `bytes` empty. Anything but
// a regular file is refused as open_regular_file does.
int read_whole_file(const std::wstring& path, std::string& bytes, uint64_t limit = kWholeFileLimit);

// As read_whole_file, for a file the program keeps for the user: one of
// more than `limit` bytes is set aside at once (set_aside_oversized) and
// EFBIG returned.
int read_bounded_file(const std::wstring& path, std::string& bytes, uint64_t limit = kWholeFileLimit);

// Replaces (or creates) `path` with `bytes`; 0 or the errno of the failure,
// in which case the target is unchanged. A target that is a symbolic link is
// replaced where the link leads; the owner and permissions of an existing
// target are kept.
int replace_whole_file(const std::wstring& path, const std::string& bytes);

// As replace_whole_file, keeping the replaced file as its previous version
// ("<name>.backup", see safesave.h) for read_kept_file.
int replace_kept_file(const std::wstring& path, const std::string& bytes);
// Reads `path` as read_whole_file does. A file that `whole` refuses (by
// default: one of no bytes, as only a write cut short leaves it) gives way
// to its previous version, which is announced; without a whole previous
// version it is read as it stands. 0, or the errno of the failed read (EFBIG
// for a file beyond kWholeFileLimit, set aside without a whole previous
// version).
int read_kept_file(const std::wstring& path, std::string& bytes,
                   const std::function<bool(const std::string& bytes)>& whole = {});

// Removes the fresh files that interrupted replacements of `path` left in
// its folder. Only for a file that no other process is replacing now.
// Returns how many were removed.
int remove_stale_replacements(const std::wstring& path);

// Creates or truncates `path`, writes `bytes` and flushes them to the disc
// before closing; 0 or the errno of the failure.
int write_file_synced(const std::wstring& path, const std::string& bytes);

// Flushes a written file to the disc; 0 or the errno of the failure.
int sync_file(const std::wstring& path);

// Renames `from` to `to`, replacing `to`, and flushes the folder; 0 or the
// errno of the failure.
int rename_synced(const std::wstring& from, const std::wstring& to);

// Makes `to` a copy of the bytes of `from` (read whole, at most
// kWholeFileLimit) while `from` stays in place: two files, never two names
// of one. `to` is replaced as replace_whole_file does. 0 or the errno.
int keep_copy_as(const std::wstring& from, const std::wstring& to);

// Flushes the folder holding `path`, so that renames in it reach the disc.
void sync_folder_of(const std::wstring& path);

} // namespace sys
