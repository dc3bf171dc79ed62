/*
 * Paths come in as wide strings and are turned into UTF-8 for the system calls; results go back as
 * 0 or an errno. read_whole_file gets its descriptor from open_regular_file, which checks the kind
 * of file before and after opening, and then checks the size before and during the read.
 * Replacements go through safe_save, while write_file_synced, sync_file and rename_synced are the
 * single steps for callers that order them themselves: content flushed first, then the rename. The
 * state shared between calls is the installed notice, which refuse calls on the thread that tried
 * the open.
 */
#include "platform/sys/wholefile.h"

#include "platform/sys/codepage.h"
#include "platform/sys/safesave.h"

#include <atomic>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys
{

namespace
{

std::filesystem::path to_path(const std::wstring& path)
{
    return std::filesystem::path(wide_to_utf8(path));
}

// write may take fewer bytes than asked, so each round goes on from done: 10000 bytes taken as
// 4096 and then 5904 need two rounds. Empty bytes give 0 without a call.
int write_all(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// The hidden name prefix of the fresh files of a replacement of `target`.
std::string fresh_prefix(const std::filesystem::path& target)
{
    return "." + target.filename().string() + ".tmp";
}

// canonical fails on a link that leads nowhere; the path of the link itself is then kept.
std::filesystem::path resolve_link(std::filesystem::path target)
{
    std::error_code ec;
    if (std::filesystem::is_symlink(target, ec)) {
        auto resolved = std::filesystem::canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    return target;
}

// A renamed entry lives in its folder, so the folder needs its own flush. This is best effort:
// failures are not reported.
void sync_dir(const std::filesystem::path& dir)
{
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
}

// Just the pointer is atomic. The function it points to must outlive every open that may still
// call it.
std::atomic<const NotRegularNotice*> g_notRegularNotice{nullptr};

FileKind kind_of_mode(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Pipe;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    return FileKind::Device;
}

// The refusal of `path`, found to be of `kind` (no regular file): told to
// the notice, and the errno returned.
int refuse(const std::wstring& path, FileKind kind)
{
    // Loaded once, so a removal by another thread cannot make the pointer null between the test
    // and the call.
    if (const NotRegularNotice* notice = g_notRegularNotice.load())
        (*notice)(path, kind);
    switch (kind) {
    case FileKind::Folder:
        return EISDIR;
    case FileKind::DanglingLink:
        return ENOENT;
    default:
        return kNotRegularFile;
    }
}

} // namespace

FileKind file_kind(const std::wstring& path)
{
    const std::filesystem::path native = to_path(path);
    struct stat st {
    };
    if (::stat(native.c_str(), &st) == 0)
        return kind_of_mode(st.st_mode);
    const int err = errno;
    // ENOENT from stat fits both an absent name and a link whose target is gone; lstat looks at
    // the name itself and tells them apart.
    if (err == ELOOP || (err == ENOENT && ::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode)))
        return FileKind::DanglingLink;
    return FileKind::Missing;
}

std::wstring file_kind_words(FileKind kind)
{
    switch (kind) {
    case FileKind::Folder:
        return L"a folder";
    case FileKind::Pipe:
        return L"a named pipe (FIFO)";
    case FileKind::Device:
        return L"a device";
    case FileKind::Socket:
        return L"a socket";
    case FileKind::DanglingLink:
        return L"a link that leads nowhere";
    case FileKind::Missing:
    case FileKind::Regular:
        break;
    }
    return {};
}

int open_regular_file(const std::wstring& path)
{
    const std::filesystem::path native = to_path(path);
    // What is no regular file is not even opened: opening a device can
    // act on it (a tape rewinds), a named pipe waits for its writer.
    struct stat st {
    };
    if (::stat(native.c_str(), &st) != 0) {
        const int err = errno;
        // Only a dangling link counts as a refusal here. Other failures, such as EACCES, keep
        // their own errno and do not reach the notice.
        const FileKind kind = err == ENOENT || err == ELOOP ? file_kind(path) : FileKind::Missing;
        return -(kind == FileKind::DanglingLink ? refuse(path, kind) : err);
    }
    if (!S_ISREG(st.st_mode))
        return -refuse(path, kind_of_mode(st.st_mode));
    // Without waiting, should the name have been given to a pipe or a
    // device since: what was opened is looked at again before a read.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    if (::fstat(fd, &st) != 0) {
        // Saved before close, which may overwrite errno.
        const int err = errno;
        ::close(fd);
        return -err;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return -refuse(path, kind_of_mode(st.st_mode));
    }
    // O_NONBLOCK was wanted for the open alone. If the flags cannot be read they are left alone,
    // as masking -1 would set nearly every other flag.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

void set_not_regular_notice(const NotRegularNotice* notice)
{
    g_notRegularNotice.store(notice);
}

int read_whole_file(const std::wstring& path, std::string& bytes, uint64_t limit)
{
    bytes.clear();
    const int fd = open_regular_file(path);
    if (fd < 0)
        return -fd;
    struct stat st {
    };
    if (::fstat(fd, &st) == 0) {
        // Tested before the reserve, so an oversized file costs no memory. A file of exactly limit
        // bytes passes.
        if (static_cast<uint64_t>(st.st_size) > limit) {
            ::close(fd);
            return EFBIG;
        }
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
    char chunk[16384];
    // The stated size is only a hint; the end of the file ends the loop. With a limit of 20000,
    // chunks of 16384 and 4000 bytes make 20384, and the second gives EFBIG.
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            bytes.clear();
            return err;
        }
        if (n == 0)
            break;
        // A file that grows while it is read, or one of no stated size.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            ::close(fd);
            bytes.clear();
            bytes.shrink_to_fit();
            return EFBIG;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return 0;
}

int read_bounded_file(const std::wstring& path, std::string& bytes, uint64_t limit)
{
    const int err = read_whole_file(path, bytes, limit);
    // The read has closed its descriptor by now. EFBIG is returned whether or not setting the file
    // aside succeeds.
    if (err == EFBIG)
        (void)set_aside_oversized(path, limit);
    return err;
}

int replace_whole_file(const std::wstring& path, const std::string& bytes)
{
    SaveOptions options;
    options.keepPrevious = false;
    return safe_save(path, bytes, options).Errno();
}

int replace_kept_file(const std::wstring& path, const std::string& bytes)
{
    return safe_save(path, bytes).Errno();
}

int read_kept_file(const std::wstring& path, std::string& bytes,
                   const std::function<bool(const std::string& bytes)>& whole)
{
    // An empty whole means the default test, which accepts any content but none at all.
    const LoadResult result = safe_load(
        path, bytes, [&whole](const std::string& read) { return whole ? whole(read) : !read.empty(); });
    if (result.Ok())
        return 0;
    if (result.error != 0)
        return result.error;
    // No whole previous version: the file is read as it stands.
    return read_whole_file(path, bytes);
}

int write_file_synced(const std::wstring& path, const std::string& bytes)
{
    // The old content is gone from this open on, so this suits a fresh name that rename_synced
    // then moves into place.
    const int fd = ::open(to_path(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int err = write_all(fd, bytes);
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    // close can report a late write error, but the first error is the one kept.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    return err;
}

int sync_file(const std::wstring& path)
{
    const int fd = ::open(to_path(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int err = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    return err;
}

int rename_synced(const std::wstring& from, const std::wstring& to)
{
    if (::rename(to_path(from).c_str(), to_path(to).c_str()) != 0)
        return errno;
    // The rename is already done, so a failed folder flush does not turn it into an error.
    sync_folder_of(to);
    return 0;
}

int keep_copy_as(const std::wstring& from, const std::wstring& to)
{
    // A copy of the bytes, never a second name of the same file: damage
    // done to one of them in place must not reach the other. A missing
    // source costs the target nothing.
    std::string bytes;
    if (const int err = read_whole_file(from, bytes); err != 0)
        return err;
    return replace_whole_file(to, bytes);
}

void sync_folder_of(const std::wstring& path)
{
    const std::filesystem::path target = to_path(path);
    // A bare name such as "a.txt" has no parent path and means the current folder.
    sync_dir(target.has_parent_path() ? target.parent_path() : ".");
}

int remove_stale_replacements(const std::wstring& path)
{
    // Fresh files lie beside the real target: for a link to /data/app.ini the search is in /data,
    // for names that begin with ".app.ini.tmp".
    const std::filesystem::path target = resolve_link(to_path(path));
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    const std::string prefix = fresh_prefix(target);
    int removed = 0;
    std::error_code ec;
    // A folder that cannot be listed ends the loop at once, and the count so far is returned.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || !it->is_regular_file())
            continue;
        // A separate code, so that one failed removal does not end the walk through ec.
        std::error_code rc;
        if (std::filesystem::remove(it->path(), rc))
            ++removed;
    }
    return removed;
}

} // namespace sys
