#pragma once
// The program's file and folder operations over the core's file layer.
// Failures become a utils::UtilsError whose headline is a translated text
// with the path in parentheses and whose logged detail is an English
// sentence with the path. Also the program's rules for a new file name that
// overwrites nothing, whole text files, and the housekeeping of start-up and
// shutdown.

#include <string>
#include <vector>

#include "platform/sys/fileapi.h"

namespace utils
{

// Holds one file handle of sys::CreateFileW (empty: INVALID_HANDLE_VALUE)
// and closes it when the holder goes, so that no return or throw between
// opening and closing leaves the file open.
class HandleHolder
{
  public:
    HandleHolder() = default;
    ~HandleHolder() { Close(); }
    HandleHolder(const HandleHolder&) = delete;
    HandleHolder& operator=(const HandleHolder&) = delete;

    // Holds `handle`; a handle held before is closed first.
    void Set(sys::HANDLE handle)
    {
        Close();
        handle_ = handle;
    }
    sys::HANDLE Get() const { return handle_; }
    void Close() { TryClose(); }
    // Closes a held handle and empties the holder: true when it closed or
    // none was held, false when closing failed (the holder is empty all the
    // same: a failing close still frees the handle).
    bool TryClose()
    {
        if (handle_ == sys::INVALID_HANDLE_VALUE)
            return true;
        const bool closed = sys::CloseHandle(handle_);
        handle_ = sys::INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    sys::HANDLE handle_ = sys::INVALID_HANDLE_VALUE;
};

// Replaces an existing destination. Throws UtilsErrorWinError.
void MoveFile(const std::wstring& source, const std::wstring& destination);
// Linux keeps no settable creation time, so this fails at its third step
// after checking that the file can be opened. Throws UtilsErrorWinError.
void SetFileCreationToCurrentTime(const std::wstring& path);
// A folder with its missing parents; an existing folder is no error.
void CreateDirectory(const std::wstring& path);
// The same made directly with system calls (the logger uses it for its file).
void CreateDirectoryTree(const std::wstring& path);
// A file, or a folder with everything in it; a missing path is no error.
void DeletePath(const std::wstring& path);
// Changes `name` when needed so that directory / name + extension names no
// existing entry: name_(01), name_(02) ...
void MakeUniquePath(const std::wstring& directory, std::wstring& name, const std::wstring& extension);
// The whole file (text mode, CR LF read as LF) in the ANSI code page.
void ReadWholeFile(const std::wstring& path, std::wstring& text);

// Appends the file's lines. A byte-order mark selects UTF-16LE or UTF-8; a
// file without one is in the ANSI code page, as WriteTextLines writes it.
// False, with the list emptied, when the file cannot be read.
bool ReadTextLines(const std::wstring& path, std::vector<std::wstring>& lines);
// One line per element, CR LF ends, in the ANSI code page; when a character
// does not fit it, the whole file in UTF-8 with a byte-order mark. The file
// is replaced through a temporary file, so it is never left half-written.
// `keepPrevious` keeps the replaced file as its previous version
// ("<name>.backup"), for a reader that falls back to it.
bool WriteTextLines(const std::wstring& path, const std::vector<std::wstring>& lines,
                    bool keepPrevious = false);

std::wstring BackupName(const std::wstring& path); // path + ".backup"
std::wstring TmpName(const std::wstring& path);    // path + ".tmp"

// Removes the sub-folders (first level only) whose files hold no bytes.
void RemoveEmptySubdirectories(const std::wstring& directory);
// Imports the first folder (by name; not a link) whose name begins with
// "SKIN" at the top of `discRoot` into `skinDir`; the folder stays on the
// disc (it is the user's). A picture is copied only where the copy in
// `skinDir` is missing or differs from it in size or time; what the import
// made before and the skin no longer holds goes. `skinDir` keeps its own
// list of what the import made ("skin.imported"); everything else in it (a
// user's file or folder, a link) stays and is named in the main log, and a
// picture of the same name is not copied over it. A file above the limit of
// whole reads, or one that is no file (a pipe, a device), is not imported:
// its words ("<file> was not imported: <why>. It stays on KR7_DISC.") go to
// the main log and to `refusals`. Links are left out. False, with a log
// line, when a step failed or `skinDir` is a link; false without one when
// there is no such folder.
bool ImportSkinFolder(const std::wstring& discRoot, const std::wstring& skinDir,
                      std::vector<std::wstring>* refusals = nullptr);
// Deletes every sub-folder (not a link) that holds a sub-folder "tmp" and
// otherwise only what a recording makes (an unfinished record), logging
// each; a "tmp" entry of any other kind is left with a log line.
void DeleteTmpDirectories(const std::wstring& directory);

// The peer's IPv4 address of a connected socket as dotted text; "???" when
// it cannot be told (one log line).
std::wstring GetPeerAddress(int socket);

} // namespace utils

// The folder exists or was created with its parents; otherwise an error box
// and false.
bool CreateDirOrShowError(const std::wstring& path);
