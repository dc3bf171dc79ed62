/*
 * Answers Win32-style file calls with POSIX ones. Attribute queries and folder searches both get
 * their data from read_facts, which turns statx results into attribute bits, size and times; a
 * search tests the name against the pattern first and looks up only the names that match. Open
 * files work apart from that: CreateFileW hands out a pointer to a heap FileObject, the other
 * handle calls get it back through object_of, and CloseHandle frees it, after which the handle
 * must not be used. A search starts with First, which drops any earlier one, and goes on with Next
 * until that returns false. Errors arrive in errno and must be translated before another system
 * call replaces them.
 */
#include "platform/sys/fileapi.h"

#include <cerrno>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/codepage.h"
#include "platform/sys/winerror.h"

namespace sys
{

namespace
{

// 100 ns ticks between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ull;

// Works in signed ticks so that times before 1970 come out right: -1 s and 500000000 ns give
// -5000000 ticks, half a second before the Unix epoch. Nanoseconds below a full 100 are dropped.
FILETIME to_filetime(int64_t seconds, int64_t nanoseconds)
{
    const int64_t ticks = seconds * 10000000 + nanoseconds / 100;
    return u64_to_filetime(static_cast<uint64_t>(static_cast<int64_t>(kUnixEpochTicks) + ticks));
}

// The facts of a find record and of the attribute data, from statx.
struct EntryFacts {
    uint32_t attributes = 0;
    uint64_t size = 0;
    FILETIME created;
    FILETIME accessed;
    FILETIME written;
};

// `name` is resolved relative to `dirFd`, or to the working directory with AT_FDCWD. On false,
// errno still holds the cause from statx, and the callers that report errors read it from there.
bool read_facts(int dirFd, const char* name, EntryFacts& facts)
{
    struct stat linkStat {
    };
    // The statx call below follows links, so its mode can no longer tell that the name was one;
    // this separate look without following keeps that fact.
    const bool isLink =
        ::fstatat(dirFd, name, &linkStat, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(linkStat.st_mode);
    struct statx st {
    };
    if (::statx(dirFd, name, AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        // A link whose target is gone: report the link itself.
        if (errno != ENOENT || ::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                                       STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
            return false;
    }
    const bool isDir = S_ISDIR(st.stx_mode);
    facts.attributes = isDir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Only the owner's write bit counts, whoever runs the program, and folders are judged the same
    // way.
    if ((st.stx_mode & S_IWUSR) == 0)
        facts.attributes |= FILE_ATTRIBUTE_READONLY;
    if (isLink)
        facts.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    facts.size = isDir ? 0 : st.stx_size;
    facts.accessed = to_filetime(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
    facts.written = to_filetime(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
    // The file system may keep no birth time, and the returned mask says whether the field was
    // filled. The fallback needs facts.written, so that must be set first.
    facts.created =
        (st.stx_mask & STATX_BTIME) ? to_filetime(st.stx_btime.tv_sec, st.stx_btime.tv_nsec) : facts.written;
    return true;
}

// Works on the text alone: "a/b" gives "a", "b" gives "." and "/b" gives "/", where cutting at the
// slash would leave an empty path.
std::wstring parent_of(const std::wstring& path)
{
    const auto slash = path.find_last_of(L'/');
    if (slash == std::wstring::npos)
        return L".";
    if (slash == 0)
        return L"/";
    return path.substr(0, slash);
}

// What a HANDLE points to. It owns the descriptor from CreateFileW until CloseHandle.
struct FileObject {
    int fd = -1;
};

// Only null and INVALID_HANDLE_VALUE are caught here. Any other value is cast unchecked, so it
// must come from CreateFileW and not have been closed yet.
FileObject* object_of(HANDLE file)
{
    if (file == nullptr || file == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return static_cast<FileObject*>(file);
}

} // namespace

std::string native_path(const std::wstring& path)
{
    return wide_to_utf8(path);
}

uint32_t set_last_error_for_path(int err, const std::wstring& path)
{
    uint32_t code = 0;
    if (err == ENOENT) {
        struct stat st {
        };
        // The stat of the parent may overwrite errno, which does no harm because the caller's
        // error came in by value.
        const std::string parent = native_path(parent_of(path));
        const bool folderThere = ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        code = folderThere ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    } else if (err == EISDIR) {
        // open reports EISDIR when a folder is opened for writing; CreateFileW gives the same code
        // for a folder opened for reading.
        code = ERROR_ACCESS_DENIED;
    } else {
        code = win32_from_errno(err);
    }
    SetLastError(code);
    return code;
}

uint32_t GetFileAttributesW(const std::wstring& path)
{
    EntryFacts facts;
    if (!read_facts(AT_FDCWD, native_path(path).c_str(), facts)) {
        set_last_error_for_path(errno, path);
        return INVALID_FILE_ATTRIBUTES;
    }
    return facts.attributes;
}

bool GetFileAttributesExW(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data)
{
    EntryFacts facts;
    if (!read_facts(AT_FDCWD, native_path(path).c_str(), facts)) {
        set_last_error_for_path(errno, path);
        return false;
    }
    data.dwFileAttributes = facts.attributes;
    data.ftCreationTime = facts.created;
    data.ftLastAccessTime = facts.accessed;
    data.ftLastWriteTime = facts.written;
    // The size is split into two 32-bit halves: 5368709120 bytes (5 GiB) give high 1 and low
    // 1073741824.
    data.nFileSizeHigh = static_cast<uint32_t>(facts.size >> 32);
    data.nFileSizeLow = static_cast<uint32_t>(facts.size);
    return true;
}

bool wildcard_match(std::wstring_view pattern, std::wstring_view name)
{
    // Only this exact pattern is widened; "a.*" still needs a dot in the name.
    if (pattern == L"*.*")
        pattern = L"*";
    // Iterative match with one back-tracking point for the last '*'.
    size_t p = 0, n = 0, star = std::wstring_view::npos, mark = 0;
    // On a mismatch the last '*' takes one more character and matching resumes behind it. With
    // "*ab" and "aab", the star first takes nothing, 'b' fails against the second 'a', the star
    // then takes one character and "ab" fits the rest. Earlier stars need no retry, since the
    // later one can absorb whatever they leave.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == L'?' || std::towlower(pattern[p]) == std::towlower(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::wstring_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run, so "ab*" accepts "ab"; any other remaining pattern
    // character means the name was too short.
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

// ------------------------------------------------------------------ FindFile

FindFile::~FindFile()
{
    Close();
}

void FindFile::Close()
{
    if (dir_ != nullptr) {
        ::closedir(static_cast<DIR*>(dir_));
        // Lets Close run again, from First or the destructor, without closing the stream twice.
        dir_ = nullptr;
    }
}

bool FindFile::First(const std::wstring& pathWithPattern, WIN32_FIND_DATAW& data)
{
    Close();
    const auto slash = pathWithPattern.find_last_of(L'/');
    std::wstring folder;
    if (slash == std::wstring::npos) {
        folder = L".";
        pattern_ = pathWithPattern;
    } else {
        folder = slash == 0 ? std::wstring(L"/") : pathWithPattern.substr(0, slash);
        pattern_ = pathWithPattern.substr(slash + 1);
    }
    folder_ = native_path(folder);
    DIR* dir = ::opendir(folder_.c_str());
    if (dir == nullptr) {
        const int err = errno;
        SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : win32_from_errno(err));
        return false;
    }
    dir_ = dir;
    if (Advance(data))
        return true;
    // Reaching the end during the first step means that nothing matched. A genuine read error
    // keeps its own code.
    if (GetLastError() == ERROR_NO_MORE_FILES)
        SetLastError(ERROR_FILE_NOT_FOUND);
    // A failed search leaves nothing open, so IsOpen is false and a following Next reports
    // ERROR_INVALID_HANDLE.
    Close();
    return false;
}

bool FindFile::Next(WIN32_FIND_DATAW& data)
{
    if (dir_ == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return Advance(data);
}

// Reads on until an entry passes the filters; `data` is written only then, so a false return
// leaves it untouched.
bool FindFile::Advance(WIN32_FIND_DATAW& data)
{
    DIR* dir = static_cast<DIR*>(dir_);
    // This descriptor belongs to the directory stream and must not be closed on its own.
    const int dirFd = ::dirfd(dir);
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared on each pass because the calls further down may have set it.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            SetLastError(errno == 0 ? ERROR_NO_MORE_FILES : win32_from_errno(errno));
            return false;
        }
        const std::wstring name = utf8_to_wide(entry->d_name);
        // At most 259 characters pass, which leaves room in cFileName for the terminating zero.
        if (!wildcard_match(pattern_, name) || name.size() >= MAX_PATH)
            continue;
        EntryFacts facts;
        // An entry removed between the listing and this look is passed over.
        if (!read_facts(dirFd, entry->d_name, facts))
            continue;
        data = WIN32_FIND_DATAW();
        data.dwFileAttributes = facts.attributes;
        data.ftCreationTime = facts.created;
        data.ftLastAccessTime = facts.accessed;
        data.ftLastWriteTime = facts.written;
        data.nFileSizeHigh = static_cast<uint32_t>(facts.size >> 32);
        data.nFileSizeLow = static_cast<uint32_t>(facts.size);
        name.copy(data.cFileName, name.size());
        data.cFileName[name.size()] = 0;
        return true;
    }
}

// -------------------------------------------------------------- file handles

HANDLE CreateFileW(const wchar_t* path, uint32_t access, uint32_t /*shareMode*/, void* /*security*/,
                   uint32_t disposition, uint32_t /*flags*/, HANDLE /*templateFile*/)
{
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC;
    const bool reading = (access & GENERIC_READ) != 0;
    const bool writing = (access & GENERIC_WRITE) != 0;
    // With neither access bit the file is opened O_RDONLY, and the folder check below lets such a
    // handle refer to a folder.
    flags |= reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW:
        // O_EXCL makes the open fail when the file already exists, in one step with the creation.
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::wstring widePath(path);
    const int fd = ::open(native_path(widePath).c_str(), flags, 0666);
    if (fd < 0) {
        set_last_error_for_path(errno, widePath);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {
    };
    // POSIX lets a folder be opened for reading, so the refusal has to be made here, and the
    // descriptor closed before returning.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && (reading || writing)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Ownership passes to the caller, who must return it through CloseHandle.
    auto* object = new FileObject;
    object->fd = fd;
    return object;
}

bool ReadFile(HANDLE file, void* buffer, uint32_t count, uint32_t* done, void* /*overlapped*/)
{
    if (done != nullptr)
        *done = 0;
    FileObject* object = object_of(file);
    if (object == nullptr)
        return false;
    uint32_t total = 0;
    auto* bytes = static_cast<char*>(buffer);
    // One read may deliver less than asked, so the loop goes on until the count is met or read
    // returns 0. Asking for 10 bytes with 4 left gives 4, then 0, and the call succeeds with *done
    // = 4.
    while (total < count) {
        const ssize_t n = ::read(object->fd, bytes + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // EBADF here is what a handle opened without read access gives, hence access denied.
            SetLastError(errno == EBADF ? ERROR_ACCESS_DENIED : win32_from_errno(errno));
            if (done != nullptr)
                *done = total;
            return false;
        }
        if (n == 0)
            break;
        total += static_cast<uint32_t>(n);
    }
    if (done != nullptr)
        *done = total;
    return true;
}

bool WriteFile(HANDLE file, const void* buffer, uint32_t count, uint32_t* done, void* /*overlapped*/)
{
    if (done != nullptr)
        *done = 0;
    FileObject* object = object_of(file);
    if (object == nullptr)
        return false;
    uint32_t total = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    // Continues after a partial write from where it stopped. On an error *done tells how many
    // bytes had already gone out.
    while (total < count) {
        const ssize_t n = ::write(object->fd, bytes + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(errno == EBADF ? ERROR_ACCESS_DENIED : win32_from_errno(errno));
            if (done != nullptr)
                *done = total;
            return false;
        }
        total += static_cast<uint32_t>(n);
    }
    if (done != nullptr)
        *done = total;
    return true;
}

bool SetFilePointerEx(HANDLE file, int64_t distance, int64_t* newPosition, uint32_t origin)
{
    FileObject* object = object_of(file);
    if (object == nullptr)
        return false;
    int whence = SEEK_SET;
    if (origin == FILE_CURRENT)
        whence = SEEK_CUR;
    else if (origin == FILE_END)
        whence = SEEK_END;
    else if (origin != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const off_t position = ::lseek(object->fd, static_cast<off_t>(distance), whence);
    if (position < 0) {
        // whence is already known to be valid, so EINVAL is taken as a target before the start:
        // position 10 with distance -20 from FILE_CURRENT.
        SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : win32_from_errno(errno));
        return false;
    }
    if (newPosition != nullptr)
        *newPosition = position;
    return true;
}

bool GetFileSizeEx(HANDLE file, int64_t* size)
{
    FileObject* object = object_of(file);
    if (object == nullptr)
        return false;
    struct stat st {
    };
    if (::fstat(object->fd, &st) != 0) {
        set_last_error_from_errno();
        return false;
    }
    if (size != nullptr)
        *size = st.st_size;
    return true;
}

bool FlushFileBuffers(HANDLE file)
{
    FileObject* object = object_of(file);
    if (object == nullptr)
        return false;
    // A handle opened for reading only cannot be flushed on Windows.
    const int mode = ::fcntl(object->fd, F_GETFL);
    // If fcntl itself fails, the check is skipped and fsync reports the bad descriptor.
    if (mode >= 0 && (mode & O_ACCMODE) == O_RDONLY) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // EINVAL and EROFS mean that the descriptor does not support syncing, as with a pipe; that
    // counts as success.
    if (::fsync(object->fd) != 0 && errno != EINVAL && errno != EROFS) {
        set_last_error_from_errno();
        return false;
    }
    return true;
}

bool SetEndOfFile(HANDLE file)
{
    FileObject* object = object_of(file);
    if (object == nullptr)
        return false;
    // Seeking by 0 reads the position without moving it. ftruncate can also lengthen: position 100
    // in a 40-byte file adds 60 zero bytes.
    const off_t position = ::lseek(object->fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(object->fd, position) != 0) {
        set_last_error_from_errno();
        return false;
    }
    return true;
}

bool CloseHandle(HANDLE file)
{
    FileObject* object = object_of(file);
    if (object == nullptr)
        return false;
    const int result = ::close(object->fd);
    // Saved at once because the delete may change errno.
    const int err = errno;
    delete object;
    // On Linux the descriptor is already released when close reports EINTR, so this counts as
    // closed; a second close could hit a descriptor another thread has just opened.
    if (result != 0 && err != EINTR) {
        SetLastError(win32_from_errno(err));
        return false;
    }
    return true;
}

} // namespace sys
