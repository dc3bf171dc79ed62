#include "platform/sys/safesave.h"

#include "platform/sys/codepage.h"
#include "platform/sys/wholefile.h"
#include "platform/sys/winerror.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys
{

namespace
{

std::atomic<const FallbackNotice*> g_notice{nullptr};
std::atomic<const OversizeNotice*> g_oversizeNotice{nullptr};
std::atomic<const SaveWriteHook*> g_writeHook{nullptr};
std::atomic<const SaveFlushHook*> g_flushHook{nullptr};

std::filesystem::path to_path(const std::wstring& path)
{
    return std::filesystem::path(wide_to_utf8(path));
}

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

std::filesystem::path folder_of(const std::filesystem::path& target)
{
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

void tell_flush(const std::filesystem::path& path)
{
    if (const SaveFlushHook* hook = g_flushHook.load())
        (*hook)(utf8_to_wide(path.string()));
}

void sync_dir(const std::filesystem::path& dir)
{
    tell_flush(dir);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
}

int write_all(int fd, const char* data, std::size_t size)
{
    const SaveWriteHook* hook = g_writeHook.load();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            hook != nullptr ? (*hook)(fd, data + done, size - done) : ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int write_all(int fd, const std::string& bytes)
{
    return write_all(fd, bytes.data(), bytes.size());
}

// A fresh file's name: "." + target name + ".tmp" + pid + "_" + counter.
// The pid of a fresh file of `name`, or -1 when `name` is none.
long fresh_file_pid(const std::string& name)
{
    if (name.size() < 2 || name[0] != '.')
        return -1;
    const std::size_t mark = name.rfind(".tmp");
    if (mark == std::string::npos || mark == 0)
        return -1;
    const std::size_t underscore = name.find('_', mark + 4);
    if (underscore == std::string::npos || underscore == mark + 4 || underscore + 1 == name.size())
        return -1;
    long pid = 0;
    for (std::size_t i = mark + 4; i < name.size(); ++i) {
        if (i == underscore)
            continue;
        if (name[i] < '0' || name[i] > '9')
            return -1;
        if (i < underscore && pid < 100000000)
            pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

bool process_gone(long pid)
{
    if (pid <= 0)
        return true;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the fresh files of ended processes in `dir`; with a non-empty
// `target`, only those of that file name.
int remove_stale(const std::filesystem::path& dir, const std::string& target)
{
    const std::string prefix = target.empty() ? std::string() : "." + target + ".tmp";
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!prefix.empty() && name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const long pid = fresh_file_pid(name);
        std::error_code rc;
        if (pid < 0 || !it->is_regular_file(rc) || !process_gone(pid))
            continue;
        if (std::filesystem::remove(it->path(), rc))
            ++removed;
    }
    return removed;
}

} // namespace

namespace
{

// Makes a fresh name for `target` in its folder (".<name>.tmp<pid>_<n>")
// and hands it to `make`, which creates something under it: 0, or the
// errno (EEXIST tries the next name). The errno of the last try.
template <class Make>
int make_fresh(const std::filesystem::path& target, std::filesystem::path& fresh, Make&& make)
{
    // Unique within the process by the counter, across processes by the pid;
    // the caller's exclusive creation guards against anything left over.
    static std::atomic<unsigned> counter{0};
    const std::string prefix = "." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "_";
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        fresh = folder_of(target) / (prefix + std::to_string(counter++));
        err = make(fresh);
    }
    return err;
}

// Creates the fresh file of `target` in its folder, open for writing; its
// name in `fresh`. The descriptor, or minus the errno of the failure.
int open_fresh(const std::filesystem::path& target, std::filesystem::path& fresh)
{
    int fd = -1;
    const int err = make_fresh(target, fresh, [&fd](const std::filesystem::path& name) {
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return fd >= 0 ? 0 : errno;
    });
    return err == 0 ? fd : -err;
}

// "<name>.damaged" for 0, else "<name>.damaged<n>".
std::wstring damaged_name(const std::wstring& path, int n)
{
    return path + kDamagedSuffix + (n == 0 ? std::wstring() : std::to_wstring(n));
}

// Renames `from` to `to` unless `to` exists; 0 or the errno (EEXIST for a
// name taken, even one taken meanwhile).
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
        // A file system without the flag: a second name, then the first one goes.
        rc = ::link(from.c_str(), to.c_str());
        if (rc == 0)
            (void)::unlink(from.c_str());
    }
    return rc == 0 ? 0 : errno;
}

// Whether the file `path` holds exactly `bytes` (its size is looked at first,
// so a huge file set aside before is not read).
bool holds_bytes(const std::filesystem::path& path, const std::string& bytes)
{
    struct stat st {
    };
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) != bytes.size())
        return false;
    const int fd = open_regular_file(utf8_to_wide(path.string()));
    if (fd < 0)
        return false;
    char chunk[16384];
    std::size_t at = 0;
    bool same = true;
    while (same) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            same = n == 0 && at == bytes.size();
            break;
        }
        same = at + static_cast<std::size_t>(n) <= bytes.size() &&
               std::memcmp(chunk, bytes.data() + at, static_cast<std::size_t>(n)) == 0;
        at += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return same;
}

// Copies the bytes of the file `from` into a fresh file beside `to` (with
// the permissions of `from`) and forces it to the disc: 0 with its name in
// `fresh`, or the errno of the failure, nothing left behind.
int copy_to_fresh(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::filesystem::path& fresh)
{
    // Only a regular file is copied, and its opening never waits.
    const int in = open_regular_file(utf8_to_wide(from.string()));
    if (in < 0)
        return -in;
    struct stat st {
    };
    if (::fstat(in, &st) != 0) {
        const int err = errno;
        ::close(in);
        return err;
    }
    const int out = open_fresh(to, fresh);
    if (out < 0) {
        ::close(in);
        return -out;
    }
    (void)::fchmod(out, st.st_mode & 07777);
    int err = 0;
    std::string chunk(size_t{1} << 16, '\0');
    for (;;) {
        const ssize_t n = ::read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            err = errno;
        if (n <= 0 || (err = write_all(out, chunk.data(), static_cast<std::size_t>(n))) != 0)
            break;
    }
    if (err == 0) {
        tell_flush(fresh);
        if (::fsync(out) != 0)
            err = errno;
    }
    if (::close(out) != 0 && err == 0)
        err = errno;
    ::close(in);
    if (err != 0)
        ::unlink(fresh.c_str());
    return err;
}

// Gives the damaged file `path` a second name under the first free damaged
// name while it keeps its own, so that its name holds a file until another
// one is renamed over it. A damaged name that already is this file (left by
// a rescue cut short) is taken as it is. 0 with the name in `keptAs`, or the
// errno (EPERM and its kin on a file system without second names).
int link_aside_damaged(const std::wstring& path, std::wstring* keptAs)
{
    const std::filesystem::path from = to_path(path);
    struct stat self {
    };
    if (::lstat(from.c_str(), &self) != 0)
        return errno;
    for (int i = 0; i < 10000; ++i) {
        const std::wstring name = damaged_name(path, i);
        const std::filesystem::path to = to_path(name);
        struct stat st {
        };
        const bool kept =
            ::lstat(to.c_str(), &st) == 0 && st.st_dev == self.st_dev && st.st_ino == self.st_ino;
        if (!kept && ::link(from.c_str(), to.c_str()) != 0) {
            if (errno != EEXIST)
                return errno;
            continue; // another damaged copy
        }
        if (keptAs != nullptr)
            *keptAs = name;
        return 0;
    }
    return EEXIST;
}

SaveResult save_protocol(const std::wstring& path, const std::string& bytes, const SaveOptions& options)
{
    struct stat old {
    };
    // A link replaced itself: nothing of where it leads is looked at.
    const bool linkReplaced =
        options.replaceLink && ::lstat(to_path(path).c_str(), &old) == 0 && S_ISLNK(old.st_mode);
    const std::filesystem::path target = linkReplaced ? to_path(path) : resolve_link(to_path(path));
    const std::filesystem::path dir = folder_of(target);

    const bool existed = !linkReplaced && ::stat(target.c_str(), &old) == 0;

    if (existed && S_ISDIR(old.st_mode))
        return {SaveStep::Create, EISDIR};
    if (existed && !S_ISREG(old.st_mode)) {
        // Never waiting: a named pipe without a reader refuses at once.
        const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return {SaveStep::Create, errno};
        int err = write_all(fd, bytes);
        if (::close(fd) != 0 && err == 0)
            err = errno;
        return err == 0 ? SaveResult{} : SaveResult{SaveStep::Write, err};
    }

    std::filesystem::path fresh;
    const int fd = open_fresh(target, fresh);
    if (fd < 0)
        return {SaveStep::Create, -fd};

    if (existed) {
        // Keep the owner and the permissions of the file being replaced.
        (void)::fchown(fd, old.st_uid, old.st_gid);
        (void)::fchmod(fd, old.st_mode & 07777);
    }
    SaveResult result;
    if (const int err = write_all(fd, bytes); err != 0)
        result = {SaveStep::Write, err};
    else if (options.flushFresh) {
        tell_flush(fresh);
        if (::fsync(fd) != 0)
            result = {SaveStep::Write, errno};
    }
    if (::close(fd) != 0 && result.Ok())
        result = {SaveStep::Write, errno};

    const std::wstring freshWide = utf8_to_wide(fresh.string());
    if (result.Ok() && options.verify && !options.verify(freshWide))
        result = {SaveStep::Verify, 0};

    bool kept = false;
    const std::filesystem::path previous = target.string() + wide_to_utf8(kPreviousSuffix);
    if (result.Ok() && options.keepPrevious && existed && S_ISREG(old.st_mode)) {
        // The previous file gets a second name first, so the target's name
        // holds a whole file at every moment.
        if (::unlink(previous.c_str()) != 0 && errno != ENOENT)
            result = {SaveStep::Keep, errno};
        else if (::link(target.c_str(), previous.c_str()) == 0)
            kept = true;
        else if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
            result = {SaveStep::Keep, errno};
        // A file system without second names keeps no previous version; the
        // rename below still replaces the target in one step.
    }
    if (result.Ok() && existed && options.beforeRename) {
        if (const int err = options.beforeRename(); err != 0)
            result = {SaveStep::Rename, err};
    }
    if (result.Ok() && ::rename(fresh.c_str(), target.c_str()) != 0)
        result = {SaveStep::Rename, errno};
    if (!result.Ok()) {
        ::unlink(fresh.c_str());
        // The second name of the unchanged target goes again, so nothing
        // is left beside it.
        if (kept)
            ::unlink(previous.c_str());
        return result;
    }
    if (options.flushFolder)
        sync_dir(dir);
    return result;
}

} // namespace

int keep_as_previous(const std::wstring& path)
{
    const std::filesystem::path target = resolve_link(to_path(path));
    const std::wstring targetWide = utf8_to_wide(target.string());
    // A copy of the bytes, never a second name of the same file: damage
    // done to the file in place (a partial overwrite, a bad sector) must
    // not reach its previous version.
    std::string bytes;
    if (const int err = read_whole_file(targetWide, bytes); err != 0)
        return err;
    SaveOptions options;
    options.keepPrevious = false;
    options.flushFolder = false;
    const SaveResult saved = save_protocol(targetWide + kPreviousSuffix, bytes, options);
    return saved.Errno();
}

int restore_previous(const std::wstring& path, bool keepPrevious, std::wstring* keptAs)
{
    const std::filesystem::path target = to_path(path);
    const std::filesystem::path previous = to_path(path + kPreviousSuffix);
    std::filesystem::path fresh;
    // The copy is made first. Where it cannot be made (a full disc), the
    // previous version itself takes the name: one whole file rather than
    // none.
    const bool copied = keepPrevious && copy_to_fresh(previous, target, fresh) == 0;
    struct stat st {
    };
    if (::lstat(target.c_str(), &st) == 0) {
        int err = link_aside_damaged(path, keptAs);
        // A file system without second names: the damaged file is moved
        // aside, and its name stays empty until the rename below.
        if (err != 0)
            err = set_aside_damaged(path, keptAs);
        if (err != 0) {
            if (copied)
                ::unlink(fresh.c_str());
            return err;
        }
    }
    // One rename: the damaged file's name holds either it or the whole copy.
    if (::rename((copied ? fresh : previous).c_str(), target.c_str()) != 0) {
        const int err = errno;
        if (copied)
            ::unlink(fresh.c_str());
        return err;
    }
    sync_dir(folder_of(target));
    return 0;
}

SaveResult safe_save(const std::wstring& path, const std::string& bytes, const SaveOptions& options)
{
    const SaveResult result = save_protocol(path, bytes, options);
    if (!result.Ok()) {
        // The errno and the thread's last error say why, right when the save
        // returns, for the callers that turn a failed save into a result
        // code and report the system's message with it (a refused check has
        // no errno: a general failure).
        errno = result.error;
        SetLastError(result.error != 0 ? win32_from_errno(result.error) : ERROR_GEN_FAILURE);
    }
    return result;
}

LoadResult safe_load_path(const std::wstring& path,
                          const std::function<bool(const std::wstring& file)>& whole, uint64_t limit)
{
    const std::filesystem::path target = to_path(path);
    // Saves of this file that were cut short left their fresh files.
    remove_stale(folder_of(target), target.filename().string());
    struct stat st {
    };
    if (::stat(target.c_str(), &st) != 0)
        return {LoadSource::None, errno};
    // Anything but a regular file (a named pipe, a device, a folder) is
    // neither read nor set aside: it is refused where it stands.
    if (!S_ISREG(st.st_mode)) {
        const int fd = open_regular_file(path);
        if (fd < 0)
            return {LoadSource::None, -fd};
        ::close(fd); // a regular file by now: read below
    }
    // A file beyond the limit is not read: it goes aside at once.
    const bool oversized = S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > limit;
    std::wstring keptAs;
    const bool setAside = oversized && set_aside_oversized(path, limit, &keptAs) == 0;
    if (oversized) {
        // Not read; the previous version is tried below.
    } else if (whole(path))
        return {LoadSource::Current, 0};
    // A target that cannot be opened now may well be whole: it is not set aside.
    else if (::access(target.c_str(), R_OK) != 0)
        return {LoadSource::None, errno};

    const std::wstring previous = path + kPreviousSuffix;
    const std::filesystem::path previousPath = to_path(previous);
    const int none = oversized ? EFBIG : 0;
    if (::access(previousPath.c_str(), R_OK) != 0)
        return {LoadSource::None, none};
    if (is_oversized(previous, limit)) {
        (void)set_aside_oversized(previous, limit);
        return {LoadSource::None, none};
    }
    if (!whole(previous))
        return {LoadSource::None, none};
    // The damaged file stays for inspection; a copy of the previous version
    // takes the target's name and the previous version keeps its own: two
    // files, so damage done to one in place never reaches the other.
    if (!oversized || setAside)
        (void)restore_previous(path, true, &keptAs);
    announce_fallback(path, keptAs);
    return {LoadSource::Previous, 0};
}

LoadResult safe_load(const std::wstring& path, std::string& bytes,
                     const std::function<bool(const std::string& bytes)>& whole, uint64_t limit)
{
    bytes.clear();
    int readError = 0;
    bool readFailed = false;
    const LoadResult result = safe_load_path(
        path,
        [&](const std::wstring& file) {
            std::string read;
            const int fd = open_regular_file(file);
            if (fd < 0) {
                readError = -fd;
                return false;
            }
            char chunk[16384];
            for (;;) {
                const ssize_t n = ::read(fd, chunk, sizeof chunk);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    readError = errno;
                    readFailed = true;
                    ::close(fd);
                    return false;
                }
                if (n == 0)
                    break;
                // One that grew past the limit since it was measured.
                if (read.size() + static_cast<std::size_t>(n) > limit) {
                    readError = EFBIG;
                    readFailed = true;
                    ::close(fd);
                    return false;
                }
                read.append(chunk, static_cast<std::size_t>(n));
            }
            ::close(fd);
            if (!whole(read))
                return false;
            bytes = std::move(read);
            return true;
        },
        limit);
    if (!result.Ok() && result.error == 0 && readError != 0)
        return {LoadSource::None, readError, readFailed};
    return result;
}

void set_fallback_notice(const FallbackNotice* notice)
{
    g_notice.store(notice);
}

void announce_fallback(const std::wstring& path, const std::wstring& keptAs)
{
    if (const FallbackNotice* notice = g_notice.load())
        (*notice)(path, keptAs);
}

void set_save_write_hook(const SaveWriteHook* hook)
{
    g_writeHook.store(hook);
}

void set_save_flush_hook(const SaveFlushHook* hook)
{
    g_flushHook.store(hook);
}

void flush_folder(const std::wstring& dir)
{
    sync_dir(to_path(dir));
}

int remove_stale_saves(const std::wstring& dir)
{
    return remove_stale(to_path(dir), std::string());
}

int set_aside_damaged(const std::wstring& path, std::wstring* keptAs)
{
    const std::filesystem::path from = to_path(path);
    for (int i = 0; i < 10000; ++i) {
        const std::wstring name = damaged_name(path, i);
        const int err = rename_no_replace(from, to_path(name));
        if (err == 0) {
            sync_dir(folder_of(from));
            if (keptAs != nullptr)
                *keptAs = name;
            return 0;
        }
        if (err != EEXIST)
            return err;
    }
    return EEXIST;
}

int keep_damaged_copy(const std::wstring& path, const std::string& bytes, std::wstring* keptAs)
{
    const std::filesystem::path target = to_path(path);
    std::filesystem::path fresh;
    bool written = false;
    int result = EEXIST;
    for (int i = 0; i < 10000; ++i) {
        const std::wstring name = damaged_name(path, i);
        const std::filesystem::path to = to_path(name);
        if (holds_bytes(to, bytes)) {
            if (keptAs != nullptr)
                *keptAs = name;
            result = 0;
            break;
        }
        struct stat st {
        };
        if (::lstat(to.c_str(), &st) == 0)
            continue; // another damaged copy
        if (!written) {
            const int fd = open_fresh(target, fresh);
            if (fd < 0)
                return -fd;
            int err = write_all(fd, bytes);
            if (err == 0) {
                tell_flush(fresh);
                if (::fsync(fd) != 0)
                    err = errno;
            }
            if (::close(fd) != 0 && err == 0)
                err = errno;
            if (err != 0) {
                ::unlink(fresh.c_str());
                return err;
            }
            written = true;
        }
        result = rename_no_replace(fresh, to);
        if (result == 0) {
            written = false;
            sync_dir(folder_of(target));
            if (keptAs != nullptr)
                *keptAs = name;
            break;
        }
        if (result != EEXIST)
            break;
    }
    if (written)
        ::unlink(fresh.c_str());
    return result;
}

bool is_oversized(const std::wstring& path, uint64_t limit)
{
    struct stat st {
    };
    return ::stat(to_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<uint64_t>(st.st_size) > limit;
}

int set_aside_oversized(const std::wstring& path, uint64_t limit, std::wstring* keptAs)
{
    std::wstring kept;
    const int err = set_aside_damaged(path, &kept);
    if (err == 0) {
        if (const OversizeNotice* notice = g_oversizeNotice.load())
            (*notice)(path, kept, limit);
        if (keptAs != nullptr)
            *keptAs = kept;
    }
    return err;
}

void set_oversize_notice(const OversizeNotice* notice)
{
    g_oversizeNotice.store(notice);
}

void remove_saved_file(const std::wstring& path)
{
    for (const std::wstring& name : {path, path + kPreviousSuffix, damaged_name(path, 0)})
        (void)::unlink(to_path(name).c_str());
    // The numbered damaged copies, up to the first one missing.
    for (int i = 1; ::unlink(to_path(damaged_name(path, i)).c_str()) == 0; ++i) {
    }
}

int rename_saved_file(const std::wstring& from, const std::wstring& to)
{
    if (::rename(to_path(from).c_str(), to_path(to).c_str()) != 0)
        return errno;
    const std::filesystem::path previous = to_path(from + kPreviousSuffix);
    if (::rename(previous.c_str(), to_path(to + kPreviousSuffix).c_str()) != 0)
        (void)::unlink(previous.c_str()); // no previous version rather than one of another name
    sync_dir(folder_of(to_path(to)));
    return 0;
}

bool is_save_protocol_name(const std::wstring& name)
{
    const auto ends_with = [&name](const wchar_t* suffix) {
        const std::wstring_view end(suffix);
        return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    // A damaged copy: "<name>.damaged", or numbered "<name>.damaged1", ...
    const auto damaged = [&name]() {
        size_t end = name.size();
        while (end > 0 && name[end - 1] >= L'0' && name[end - 1] <= L'9')
            --end;
        const std::wstring_view suffix(kDamagedSuffix);
        return end > suffix.size() && name.compare(end - suffix.size(), suffix.size(), suffix) == 0;
    };
    return ends_with(kPreviousSuffix) || damaged() || fresh_file_pid(wide_to_utf8(name)) >= 0;
}

} // namespace sys
