#pragma once
// Win32-shaped file calls over POSIX: attributes and find records of files
// and folders, the search of a folder with a Windows wildcard, and file
// handles. Paths are wide in the program and UTF-8 for the system.
//
// Failures return the Win32 result (false, INVALID_HANDLE_VALUE,
// INVALID_FILE_ATTRIBUTES) and set the thread's last error (sys::GetLastError)
// to the Win32 code of the cause. A path that is missing gives
// ERROR_FILE_NOT_FOUND when its folder exists and ERROR_PATH_NOT_FOUND when
// the folder itself is missing, as on Windows.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sys/wintime.h"

namespace sys
{

// Win32 codes this layer reports beyond those of winerror.h.
constexpr uint32_t ERROR_NO_MORE_FILES = 18;
constexpr uint32_t ERROR_NEGATIVE_SEEK = 131;
constexpr uint32_t ERROR_DIRECTORY = 267;
constexpr uint32_t ERROR_REQUEST_ABORTED = 1235;

constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
// A symbolic link (with FILE_ATTRIBUTE_DIRECTORY when it leads to a folder).
constexpr uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

constexpr std::size_t MAX_PATH = 260;

// One entry of a folder. The creation time is the file system's birth time
// where it keeps one, else the last-write time. Size and times of a symbolic
// link are those of its target (of the link itself when the target is gone).
struct WIN32_FIND_DATAW {
    uint32_t dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    uint32_t nFileSizeHigh = 0;
    uint32_t nFileSizeLow = 0;
    wchar_t cFileName[MAX_PATH] = {};
};

struct WIN32_FILE_ATTRIBUTE_DATA {
    uint32_t dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    uint32_t nFileSizeHigh = 0;
    uint32_t nFileSizeLow = 0;
};

// The UTF-8 form of a path for the system calls.
std::string native_path(const std::wstring& path);
// The last error for an errno value met at `path`: ENOENT gives
// ERROR_PATH_NOT_FOUND when the folder of `path` is missing (or is not a
// folder), else ERROR_FILE_NOT_FOUND; EISDIR gives ERROR_ACCESS_DENIED; every
// other value its win32_from_errno code. Returns the code set.
uint32_t set_last_error_for_path(int err, const std::wstring& path);

uint32_t GetFileAttributesW(const std::wstring& path);
bool GetFileAttributesExW(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data);

// Windows wildcard match: '*' any run of characters, '?' one character,
// letters compared without regard to case; "*.*" matches every name.
bool wildcard_match(std::wstring_view pattern, std::wstring_view name);

// A search of one folder for the names that match the last part of a path
// ("dir/*", "dir/*.up2"). The folder's own "." and ".." entries are reported
// as the system lists them, so callers skip them as on Windows.
class FindFile
{
  public:
    FindFile() = default;
    ~FindFile();
    FindFile(const FindFile&) = delete;
    FindFile& operator=(const FindFile&) = delete;

    // The first match. False when the folder cannot be read (last error
    // ERROR_PATH_NOT_FOUND for a missing folder) or holds no match
    // (ERROR_FILE_NOT_FOUND).
    bool First(const std::wstring& pathWithPattern, WIN32_FIND_DATAW& data);
    // The next match; false with ERROR_NO_MORE_FILES at the end, or with the
    // code of a read error.
    bool Next(WIN32_FIND_DATAW& data);
    void Close();
    bool IsOpen() const { return dir_ != nullptr; }

  private:
    bool Advance(WIN32_FIND_DATAW& data);

    void* dir_ = nullptr; // DIR*
    std::string folder_;  // UTF-8, for the attributes of each entry
    std::wstring pattern_;
};

// ------------------------------------------------------------ file handles

using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

constexpr uint32_t GENERIC_READ = 0x80000000u;
constexpr uint32_t GENERIC_WRITE = 0x40000000u;
constexpr uint32_t FILE_WRITE_ATTRIBUTES = 0x100;

// Sharing modes are accepted and not enforced: Linux files carry no
// mandatory sharing locks.
constexpr uint32_t FILE_SHARE_READ = 0x1;
constexpr uint32_t FILE_SHARE_WRITE = 0x2;
constexpr uint32_t FILE_SHARE_DELETE = 0x4;

constexpr uint32_t CREATE_NEW = 1;
constexpr uint32_t CREATE_ALWAYS = 2;
constexpr uint32_t OPEN_EXISTING = 3;
constexpr uint32_t OPEN_ALWAYS = 4;
constexpr uint32_t TRUNCATE_EXISTING = 5;

constexpr uint32_t FILE_BEGIN = 0;
constexpr uint32_t FILE_CURRENT = 1;
constexpr uint32_t FILE_END = 2;

// Opens or creates a file. With no read or write access the file is opened
// for its attributes only (CREATE_NEW still creates it).
HANDLE CreateFileW(const wchar_t* path, uint32_t access, uint32_t shareMode, void* security,
                   uint32_t disposition, uint32_t flags, HANDLE templateFile);
// True with *done < count at the end of the file.
bool ReadFile(HANDLE file, void* buffer, uint32_t count, uint32_t* done, void* overlapped);
bool WriteFile(HANDLE file, const void* buffer, uint32_t count, uint32_t* done, void* overlapped);
bool SetFilePointerEx(HANDLE file, int64_t distance, int64_t* newPosition, uint32_t origin);
bool GetFileSizeEx(HANDLE file, int64_t* size);
bool FlushFileBuffers(HANDLE file);
// The file ends at the handle's current position.
bool SetEndOfFile(HANDLE file);
// Closes a handle of CreateFileW; a failing close still frees the handle.
bool CloseHandle(HANDLE file);

} // namespace sys
