/*
 * Does the program's file and folder work with POSIX calls while reporting failures as Win32 error
 * codes. The steps in fs_detail ask step_allowed first and leave their failure in the last error;
 * the boolean functions above them fill in the optional FsError, and the integer-coded wrappers
 * turn the last error into a small result number. Nothing may therefore change the last error
 * between a failed step and its reader. Folder walks go through DirIterator, and copying, clearing
 * and summing do not follow the links they meet inside a folder. Long operations share an
 * ILongProcessListener for progress and cancelling.
 */
#include "core/fs/filesystem.h"

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "core/fs/fsinternal.h"
#include "core/log/logger.h"
#include "platform/sys/cstring.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wholefile.h"
#include "platform/sys/winerror.h"

namespace k7700
{

using sys::native_path;

// ================================================================ internals

namespace fs_detail
{

namespace
{

// Only the pointer is kept, so the FsHooks object must outlive its use here; null means no hooks.
std::atomic<const FsHooks*> g_hooks{nullptr};

} // namespace

const FsHooks* hooks()
{
    // Pairs with the release store in set_fs_hooks, so a thread that sees the pointer also sees
    // the fields filled in before it was set.
    return g_hooks.load(std::memory_order_acquire);
}

// Lets an installed hook fail a step before the system is touched: a code other than 0 becomes the
// last error, and the step returns as if the system had refused it.
bool step_allowed(FsStep step, const std::wstring& path)
{
    const FsHooks* h = hooks();
    if (h == nullptr || !h->beforeStep)
        return true;
    const uint32_t code = h->beforeStep(step, path);
    if (code == 0)
        return true;
    sys::SetLastError(code);
    return false;
}

// Must run straight after the failure, since it reads the last error that the failed step left.
void record(FsError* err, const char* function, const std::wstring& paths, std::source_location where)
{
    if (err == nullptr)
        return;
    err->error = sys::GetLastError();
    err->function = function;
    err->line = static_cast<int32_t>(where.line());
    err->file = "k7700_filesystem";
    err->paths = paths;
}

bool make_dir(const std::wstring& path)
{
    if (!step_allowed(FsStep::CreateDir, path))
        return false;
    if (::mkdir(native_path(path).c_str(), 0777) == 0)
        return true;
    // A missing parent must come out as ERROR_PATH_NOT_FOUND: create_dirs looks for exactly that
    // code before it builds the parents.
    const int err = errno;
    if (err == EEXIST)
        sys::SetLastError(sys::ERROR_ALREADY_EXISTS);
    else if (err == ENOENT || err == ENOTDIR)
        sys::SetLastError(sys::ERROR_PATH_NOT_FOUND);
    else
        sys::SetLastError(sys::win32_from_errno(err));
    return false;
}

bool remove_dir(const std::wstring& path)
{
    if (!step_allowed(FsStep::RemoveDir, path))
        return false;
    if (::rmdir(native_path(path).c_str()) == 0)
        return true;
    const int err = errno;
    // rmdir refuses a link as well as a file with ENOTDIR, so a link never takes its target folder
    // along.
    if (err == ENOTDIR)
        sys::SetLastError(sys::ERROR_DIRECTORY);
    else
        sys::set_last_error_for_path(err, path);
    return false;
}

bool remove_file(const std::wstring& path)
{
    if (!step_allowed(FsStep::DeleteFile, path))
        return false;
    // A real folder is refused up front as access denied; a link to a folder passes and is
    // unlinked itself.
    if (is_real_dir(path)) {
        sys::SetLastError(sys::ERROR_ACCESS_DENIED);
        return false;
    }
    if (::unlink(native_path(path).c_str()) == 0)
        return true;
    sys::set_last_error_for_path(errno, path);
    return false;
}

bool rename_entry(const std::wstring& src, const std::wstring& dst, bool replace)
{
    if (!step_allowed(FsStep::Rename, arrow_text(src, dst)))
        return false;
    const std::string from = native_path(src);
    const std::string to = native_path(dst);
    struct stat st {
    };
    // Looking at the source first lets a missing source be reported against src rather than dst,
    // and lstat accepts a link whose target is gone.
    if (::lstat(from.c_str(), &st) != 0) {
        sys::set_last_error_for_path(errno, src);
        return false;
    }
    // Needed because rename itself lets a folder take the place of an empty folder.
    const bool targetIsDir = is_real_dir(dst);
    if (replace) {
        if (targetIsDir) { // Windows never replaces a folder
            sys::SetLastError(sys::ERROR_ACCESS_DENIED);
            return false;
        }
        if (::rename(from.c_str(), to.c_str()) == 0)
            return true;
        sys::set_last_error_for_path(errno, dst);
        return false;
    }
    // The flag makes the test for a free name and the rename one step, so an entry created
    // meanwhile is kept and reported as existing.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the no-replace rename: test, then rename.
        if (::lstat(to.c_str(), &st) == 0) {
            err = EEXIST;
        } else if (::rename(from.c_str(), to.c_str()) == 0) {
            return true;
        } else {
            err = errno;
        }
    }
    if (err == EEXIST)
        sys::SetLastError(sys::ERROR_ALREADY_EXISTS);
    else
        sys::set_last_error_for_path(err, dst);
    return false;
}

} // namespace fs_detail

using namespace fs_detail;

namespace
{

constexpr uint32_t kDefaultChunk = 1u << 20;

// Keeps a descriptor until the end of a scope.
class Fd
{
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now; false with the last error set when closing fails.
    bool Close()
    {
        const int fd = fd_;
        // Cleared before closing so that the destructor does not close the number again, which
        // another thread may have received by then. EINTR counts as closed because Linux has
        // released the descriptor by that point.
        fd_ = -1;
        if (::close(fd) == 0 || errno == EINTR)
            return true;
        sys::set_last_error_from_errno();
        return false;
    }

  private:
    int fd_;
};

// Removes a temporary file without disturbing the last error of the failure
// that made it necessary.
void discard(const std::wstring& path)
{
    const uint32_t saved = sys::GetLastError();
    ::unlink(native_path(path).c_str());
    sys::SetLastError(saved);
}

// Opens a new temporary file for the copy into dst: dst + ".err", or
// dst + ".<n>.err" when that name is taken, never touching an existing file.
int open_temporary(const std::wstring& dst, std::wstring& tmp)
{
    for (int n = 0; n < 100; ++n) {
        tmp =
            n == 0 ? dst + kUnvalidatedSuffix : sys::wformat(L"%s.%d%s", dst.c_str(), n, kUnvalidatedSuffix);
        if (!step_allowed(FsStep::CreateFile, tmp))
            return -1;
        // O_EXCL makes the creation fail on a taken name, a link included, which moves the loop on
        // to the next candidate. After 100 taken names, the plain one and those numbered 1 to 99,
        // the function gives up.
        const int fd = ::open(native_path(tmp).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            sys::set_last_error_for_path(errno, tmp);
            return -1;
        }
    }
    sys::SetLastError(sys::ERROR_FILE_EXISTS);
    return -1;
}

bool write_all(int fd, const char* data, size_t count)
{
    while (count > 0) {
        // A write may take fewer bytes than asked: of 1000 bytes with 600 written, the loop goes
        // on at offset 600 with 400 left.
        const ssize_t n = ::write(fd, data, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            sys::set_last_error_from_errno();
            return false;
        }
        data += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// The copy loop of copy_file and copy_dir, with the progress routine of the
// listener: a set cancel flag aborts the copy (ERROR_REQUEST_ABORTED),
// otherwise `current` follows the bytes written and OnProgress is called.
// False with the last error set; a failed copy leaves no file behind.
bool copy_one(const std::wstring& src, const std::wstring& dst, bool failIfExists,
              ILongProcessListener* listener)
{
    // Only a regular file is copied: a named pipe would wait for a writer,
    // a device give bytes without end. A folder is refused as access denied.
    const int opened = sys::open_regular_file(src);
    if (opened < 0) {
        sys::set_last_error_for_path(-opened, src);
        return false;
    }
    Fd in(opened);
    struct stat st {
    };
    if (::fstat(in.get(), &st) != 0) {
        sys::set_last_error_from_errno();
        return false;
    }
    // An early answer that spares the copying; the rename without replacing at the end decides,
    // since dst may appear in the meantime.
    if (failIfExists && exists(dst)) {
        sys::SetLastError(sys::ERROR_FILE_EXISTS);
        return false;
    }
    if (is_real_dir(dst)) {
        sys::SetLastError(sys::ERROR_ACCESS_DENIED);
        return false;
    }

    std::wstring tmp;
    Fd out(open_temporary(dst, tmp));
    if (out.get() < 0)
        return false;

    uint64_t transferred = 0;
    auto progress = [&]() {
        if (listener == nullptr)
            return true;
        if (listener->cancel.load()) {
            sys::SetLastError(sys::ERROR_REQUEST_ABORTED);
            return false;
        }
        listener->current = transferred;
        listener->OnProgress();
        return true;
    };
    // Every failure after the temporary file exists goes through here, so the file is removed and
    // the last error of the cause survives.
    auto fail = [&]() {
        discard(tmp);
        return false;
    };

    if (!progress())
        return fail();
    const FsHooks* h = hooks();
    std::vector<char> buffer(h != nullptr && h->copyChunk != 0 ? h->copyChunk : kDefaultChunk);
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            sys::set_last_error_from_errno();
            return fail();
        }
        if (n == 0)
            break;
        if (!step_allowed(FsStep::CopyData, dst) ||
            !write_all(out.get(), buffer.data(), static_cast<size_t>(n)))
            return fail();
        transferred += static_cast<uint64_t>(n);
        if (!progress())
            return fail();
    }
    // The copy keeps the source's times, as the Windows copy does.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.get(), times);
    // The content must be on the disc before it takes the target's name.
    if (::fsync(out.get()) != 0 && errno != EINVAL && errno != EROFS) {
        sys::set_last_error_from_errno();
        return fail();
    }
    // Closed before the rename because an error of a delayed write may show up only here, while
    // the old dst is still untouched.
    if (!out.Close())
        return fail();
    if (!step_allowed(FsStep::CopyCommit, dst))
        return fail();
    // Both names lie in the same folder, so the rename swaps the complete file in at once: a
    // reader opening dst gets the old content or the new, not a part.
    const std::string from = native_path(tmp);
    const std::string to = native_path(dst);
    if (!failIfExists) {
        if (::rename(from.c_str(), to.c_str()) != 0) {
            sys::set_last_error_for_path(errno, dst);
            return fail();
        }
        return true;
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int err = errno;
    // Without support for the flag the name is tested by hand; lstat also counts a dangling link
    // as taken.
    if (err == EINVAL || err == ENOSYS) {
        struct stat target {
        };
        if (::lstat(to.c_str(), &target) == 0)
            err = EEXIST;
        else if (::rename(from.c_str(), to.c_str()) == 0)
            return true;
        else
            err = errno;
    }
    if (err == EEXIST)
        sys::SetLastError(sys::ERROR_FILE_EXISTS);
    else
        sys::set_last_error_for_path(err, dst);
    return fail();
}

// An installed diskSpace hook replaces the system's answer entirely, its failure included.
bool query_space(const std::wstring& dir, uint64_t& freeBytes, uint64_t& totalBytes)
{
    const FsHooks* h = hooks();
    if (h != nullptr && h->diskSpace)
        return h->diskSpace(dir, freeBytes, totalBytes);
    struct statvfs st {
    };
    if (::statvfs(native_path(dir).c_str(), &st) != 0) {
        sys::set_last_error_for_path(errno, dir);
        return false;
    }
    // f_bavail leaves out the blocks reserved for the superuser. The cast keeps the product in 64
    // bits: 1000 blocks of 4096 bytes give 4096000.
    freeBytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
    return true;
}

uint64_t record_size(const sys::WIN32_FIND_DATAW& entry)
{
    // The cast must come before the shift: a high part of 1 and a low part of 5 give 4294967301.
    return (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
}

// The name rules of create_dirs and create_file_new.
bool breaks_name_rules(const std::wstring& path)
{
    // The empty test comes first because back needs a character. A path ending in a blank or a dot
    // is refused, such as "log.", and so is one that ends in two dots.
    return path.empty() || std::iswspace(path.back()) || path.back() == L'.';
}

// The walk of clear_dir and delete_dir. Entries are judged without following
// links: a real sub-folder is deleted with delete_dir, anything else (a
// file, a link to a folder or to a file) is unlinked, so nothing outside
// dir is ever touched.
bool clear_dir_impl(FsError* err, const std::wstring& dir, const std::wstring* keepName,
                    ILongProcessListener* listener)
{
    if (is_link(dir)) {
        // Clearing a link would empty the folder it leads to.
        sys::SetLastError(sys::ERROR_DIRECTORY);
        record(err, "k7700::clear_dir", dir);
        return false;
    }
    DirIterator it(dir);
    while (it.Next()) {
        // A cancel returns true although entries remain, so the caller has to look at the flag to
        // tell a cancel from a finished walk.
        if (listener != nullptr && listener->cancel.load())
            return true;
        // The name is kept at this level alone: delete_dir clears a sub-folder without passing
        // keepName on, so an equal name further down is deleted.
        if (keepName != nullptr && it.NameIs(*keepName))
            continue;
        if (it.IsDirectory()) {
            if (!delete_dir(err, it.GetPath(), listener))
                return false;
            continue;
        }
        // Links add nothing, which matches sum_dir_size, so a total taken there and the progress
        // made here count the same entries.
        if (listener != nullptr && !it.IsLink())
            listener->done += record_size(it.GetFindData());
        if (!remove_file(it.GetPath())) {
            record(err, "k7700::delete_file", it.GetPath());
            return false;
        }
        if (listener != nullptr)
            listener->OnProgress();
    }
    // Next also returns false on a read error, so the end of the loop alone does not prove that
    // the folder was read through.
    if (it.Failed()) {
        record(err, "k7700::clear_dir", dir);
        return false;
    }
    return true;
}

} // namespace

// ============================================================ result codes

int win_error_code(int fallback)
{
    // Codes without a case of their own become fallback. Call it before anything else can change
    // the last error.
    switch (sys::GetLastError()) {
    case sys::ERROR_PATH_NOT_FOUND:
        return kResultPathNotFound;
    case sys::ERROR_FILE_EXISTS:
    case sys::ERROR_ALREADY_EXISTS:
        return kResultExists;
    case sys::ERROR_DISK_FULL:
        return kResultNoSpace;
    case sys::ERROR_INVALID_NAME:
        return kResultInvalidName;
    default:
        return fallback;
    }
}

// ======================================================= progress receiver

void ILongProcessListener::Reset(uint64_t newTotal)
{
    total = newTotal;
    done = 0;
    current = 0;
}

void ILongProcessListener::AddDone(uint64_t n)
{
    done += n;
    OnProgress();
}

void ILongProcessListener::SetDone(uint64_t n)
{
    if (done.load() == n)
        return;
    done = n;
    OnProgress();
}

void ILongProcessListener::AddTotal(uint64_t n)
{
    total += n;
}

int ILongProcessListener::Percent() const
{
    const uint64_t t = total.load();
    // A total of 0 would divide by zero. With total 200, done 50 and current 30 the result is 40.
    if (t == 0)
        return 0;
    return static_cast<int>((done.load() + current.load()) * 100 / t);
}

void set_fs_hooks(const FsHooks* h)
{
    fs_detail::g_hooks.store(h, std::memory_order_release);
}

// ========================================================== folder iterator

DirIterator::DirIterator(const std::wstring& dir) : dir_(dir)
{
    // Opening the search already yields the first entry; pending_ holds it back for the first
    // Next. A folder that cannot be opened sets failed_, which tells it from an empty one.
    if (find_.First(join_path(dir, L"*"), data_))
        pending_ = true;
    else
        failed_ = true;
}

bool DirIterator::Next()
{
    for (;;) {
        if (pending_) {
            pending_ = false;
        } else {
            if (!find_.IsOpen())
                return false;
            if (!find_.Next(data_)) {
                // Running out of entries is the normal end; another code marks the walk as broken
                // off.
                if (sys::GetLastError() != sys::ERROR_NO_MORE_FILES)
                    failed_ = true;
                find_.Close();
                return false;
            }
        }
        name_ = data_.cFileName;
        // Both names must be skipped, or the recursive walks would enter the folder itself and its
        // parent.
        if (is_dot(name_) || is_dot_dot(name_))
            continue;
        path_ = join_path(dir_, name_);
        return true;
    }
}

bool DirIterator::IsDirectory() const
{
    return is_real_dir(path_);
}

bool DirIterator::IsFile() const
{
    return is_file(path_);
}

// ======================================================= boolean primitives

bool copy_file(FsError* err, const std::wstring& src, const std::wstring& dst, bool failIfExists,
               ILongProcessListener* listener)
{
    if (copy_one(src, dst, failIfExists, listener))
        return true;
    record(err, "k7700::copy_file", arrow_text(src, dst));
    return false;
}

bool move_file(FsError* err, const std::wstring& src, const std::wstring& dst)
{
    // A file at dst is replaced, a folder there is refused. Since this is a plain rename, a move
    // to another volume fails instead of copying.
    if (rename_entry(src, dst, true))
        return true;
    record(err, "k7700::move_file", arrow_text(src, dst));
    return false;
}

bool delete_file(FsError* err, const std::wstring& path)
{
    if (remove_file(path))
        return true;
    record(err, "k7700::delete_file", path);
    return false;
}

bool create_dir(FsError* err, const std::wstring& path)
{
    if (make_dir(path))
        return true;
    record(err, "k7700::create_dir", path);
    return false;
}

bool create_dir_inoexist(FsError* err, const std::wstring& path)
{
    if (!exists(path))
        return create_dir(err, path);
    if (is_dir(path))
        return true;
    sys::SetLastError(sys::ERROR_FILE_EXISTS);
    record(err, "k7700::create_dir_inoexist", path);
    return false;
}

bool copy_dir(FsError* err, const std::wstring& src, const std::wstring& dst, bool createDst,
              ILongProcessListener* listener)
{
    // With createDst the target must be new, as create_dir fails on an existing one. Sub-folders
    // are copied with it set, so a sub-folder that dst already has stops the copy; what was copied
    // before stays.
    if (createDst && !create_dir(err, dst))
        return false;
    if (!createDst && is_link(dst)) {
        // Copying into a link would write where it leads.
        sys::SetLastError(sys::ERROR_DIRECTORY);
        record(err, "k7700::copy_dir", arrow_text(src, dst));
        return false;
    }
    DirIterator it(src);
    while (it.Next()) {
        // Cancelling between entries returns true, while cancelling within a file makes copy_one
        // fail with ERROR_REQUEST_ABORTED, so callers tell a cancel by the flag, not by the
        // result.
        if (listener != nullptr && listener->cancel.load())
            return true;
        // A link is not part of the folder's content: following it could copy
        // a folder into itself or pull in what lies outside.
        if (it.IsLink())
            continue;
        const std::wstring target = join_path(dst, it.GetName());
        if (it.IsDirectory()) {
            if (!copy_dir(err, it.GetPath(), target, true, listener))
                return false;
            continue;
        }
        // Nor is what holds no data of its own (a named pipe, a device, a
        // socket): it is passed over in words, and the rest is copied.
        if (const sys::FileKind kind = sys::file_kind(it.GetPath()); kind != sys::FileKind::Regular) {
            if (kind != sys::FileKind::Missing)
                MainLog.LogFormat(0, L"%s is %s, not a file; not copied", it.GetPath().c_str(),
                                  sys::file_kind_words(kind).c_str());
            continue;
        }
        if (!copy_one(it.GetPath(), target, true, listener)) {
            record(err, "k7700::copy_file", arrow_text(it.GetPath(), target));
            return false;
        }
        if (listener != nullptr) {
            // While the file was copied, current held its bytes; it is cleared before done takes
            // them over so that Percent does not count them twice.
            listener->current = 0;
            listener->done += file_size(target);
            listener->OnProgress();
        }
    }
    if (it.Failed()) {
        record(err, "k7700::copy_dir", arrow_text(src, dst));
        return false;
    }
    return true;
}

bool clear_dir(FsError* err, const std::wstring& dir, ILongProcessListener* listener)
{
    return clear_dir_impl(err, dir, nullptr, listener);
}

bool clear_dir(FsError* err, const std::wstring& dir, const std::wstring& keepName,
               ILongProcessListener* listener)
{
    return clear_dir_impl(err, dir, &keepName, listener);
}

bool delete_dir(FsError* err, const std::wstring& dir, ILongProcessListener* listener)
{
    // Only the link is removed. Following it would delete the contents of a folder elsewhere.
    if (is_link(dir)) {
        if (remove_file(dir))
            return true;
        record(err, "k7700::delete_dir", dir);
        return false;
    }
    // clear_dir and delete_dir call each other down the tree, since rmdir takes only an empty
    // folder.
    if (!clear_dir(err, dir, listener))
        return false;
    if (remove_dir(dir))
        return true;
    record(err, "k7700::delete_dir", dir);
    return false;
}

// Adds to what sum already holds, so the caller sets the start value; after a failure sum keeps
// the part counted so far.
bool sum_dir_size(FsError* err, const std::wstring& dir, uint64_t& sum)
{
    DirIterator it(dir);
    while (it.Next()) {
        if (it.IsLink())
            continue; // never followed, so a link cannot loop the walk
        if (is_dir_entry(it.GetFindData())) {
            if (!sum_dir_size(err, it.GetPath(), sum))
                return false;
            continue;
        }
        sum += record_size(it.GetFindData());
    }
    if (it.Failed()) {
        record(err, "k7700::sum_dir_size", dir);
        return false;
    }
    return true;
}

bool space(FsError* err, const std::wstring& dir, uint64_t& freeBytes)
{
    uint64_t totalBytes = 0;
    if (query_space(dir, freeBytes, totalBytes))
        return true;
    record(err, "k7700::space", dir);
    return false;
}

bool dir_size(uint64_t& sum, const std::wstring& path)
{
    return sum_dir_size(nullptr, path, sum);
}

bool free_space(const std::wstring& path, uint64_t* freeBytes, uint64_t* totalBytes)
{
    // A file is answered for by the folder that holds it. The results go to local variables first,
    // so the caller's values stay as they were on failure, and either pointer may be null.
    const std::wstring dir = is_file(path) ? parent_path(path) : path;
    uint64_t f = 0, t = 0;
    if (!query_space(dir, f, t))
        return false;
    if (freeBytes != nullptr)
        *freeBytes = f;
    if (totalBytes != nullptr)
        *totalBytes = t;
    return true;
}

// ================================================================= queries

bool exists(const std::wstring& path)
{
    // access follows links, so a link whose target is gone counts as missing; is_link sees such a
    // link.
    return ::access(native_path(path).c_str(), F_OK) == 0;
}

bool exists(const wchar_t* path)
{
    return path != nullptr && exists(std::wstring(path));
}

bool exists(const CString& path)
{
    return exists(path.str());
}

bool is_dir(const std::wstring& path)
{
    const uint32_t attributes = sys::GetFileAttributesW(path);
    return attributes != sys::INVALID_FILE_ATTRIBUTES && (attributes & sys::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace
{

// The entry itself, not followed: a path ending in a separator would make
// the system resolve a link at its end.
bool entry_stat(const std::wstring& path, struct stat& st)
{
    std::string native = native_path(path);
    // The size test keeps the root "/" from becoming an empty path.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return ::lstat(native.c_str(), &st) == 0;
}

} // namespace

bool is_real_dir(const std::wstring& path)
{
    struct stat st {
    };
    return entry_stat(path, st) && S_ISDIR(st.st_mode);
}

bool is_link(const std::wstring& path)
{
    struct stat st {
    };
    return entry_stat(path, st) && S_ISLNK(st.st_mode);
}

bool is_file(const std::wstring& path)
{
    const uint32_t attributes = sys::GetFileAttributesW(path);
    return attributes != sys::INVALID_FILE_ATTRIBUTES && (attributes & sys::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool is_dot(const std::wstring& name)
{
    return name == L".";
}

bool is_dot_dot(const std::wstring& name)
{
    return name == L"..";
}

bool is_dir_empty(const std::wstring& path)
{
    if (!exists(path))
        return true;
    DirIterator it(path);
    return !it.Next();
}

uint64_t file_size(const std::wstring& path)
{
    sys::WIN32_FILE_ATTRIBUTE_DATA data;
    // 0 stands for a file that cannot be queried as well as for an empty one.
    if (!sys::GetFileAttributesExW(path, data))
        return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void add_path_size(uint64_t& sum, const std::wstring& path)
{
    if (!exists(path))
        return;
    if (is_real_dir(path))
        sum_dir_size(nullptr, path, sum);
    else
        sum += file_size(path);
}

bool exists_in(const std::wstring& dir, const std::wstring& name)
{
    return exists(join_path(dir, name));
}

bool is_dir_entry(const sys::WIN32_FIND_DATAW& entry)
{
    // The link test keeps a walk out of an entry that carries the directory bit and the link bit
    // together.
    return (entry.dwFileAttributes & sys::FILE_ATTRIBUTE_DIRECTORY) != 0 && !is_link_entry(entry);
}

bool is_link_entry(const sys::WIN32_FIND_DATAW& entry)
{
    return (entry.dwFileAttributes & sys::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

uint64_t entry_size(const std::wstring& path, const sys::WIN32_FIND_DATAW& entry)
{
    if (is_link_entry(entry))
        return 0; // a link's target is not counted: it lies outside the folder
    if (!is_dir_entry(entry))
        return record_size(entry);
    uint64_t sum = 0;
    sum_dir_size(nullptr, path, sum);
    return sum;
}

// =================================================== integer-coded wrappers

int copy_file_code(const std::wstring& src, const std::wstring& dst, bool failIfExists,
                   ILongProcessListener* listener, FsError* err)
{
    if (!copy_file(err, src, dst, failIfExists, listener))
        return win_error_code(kResultFailure);
    // copy_file leaves done alone; this wrapper books the finished file, clearing current first as
    // copy_dir does.
    if (listener != nullptr) {
        listener->current = 0;
        listener->done += file_size(src);
        listener->OnProgress();
    }
    return kResultOk;
}

int copy_file_code(const std::wstring& src, const std::wstring& dst, ILongProcessListener* listener,
                   FsError* err)
{
    return copy_file_code(src, dst, true, listener, err);
}

int copy_dir_code(const std::wstring& src, const std::wstring& dst, ILongProcessListener* listener,
                  FsError* err)
{
    return copy_dir(err, src, dst, false, listener) ? kResultOk : win_error_code(kResultFailure);
}

int clear_dir_code(const std::wstring& dir, const std::wstring& keepName, FsError* err,
                   ILongProcessListener* listener)
{
    return clear_dir(err, dir, keepName, listener) ? kResultOk : win_error_code(kResultFailure);
}

int delete_dir_code(const std::wstring& dir, ILongProcessListener* listener)
{
    return delete_dir(nullptr, dir, listener) ? kResultOk : win_error_code(kResultFailure);
}

int delete_file_code(const std::wstring& path, ILongProcessListener* listener)
{
    // The size has to be read before the file is gone.
    const uint64_t size = listener != nullptr ? file_size(path) : 0;
    if (!delete_file(nullptr, path))
        return kResultFailure;
    if (listener != nullptr)
        listener->AddDone(size);
    return kResultOk;
}

int delete_any(const std::wstring& path, ILongProcessListener* listener)
{
    struct stat st {
    };
    // lstat finds a dangling link too. What is not there needs no deleting and counts as success.
    if (::lstat(native_path(path).c_str(), &st) != 0)
        return kResultOk;
    // A link is removed itself, never the folder it leads to.
    if (S_ISDIR(st.st_mode))
        return delete_dir_code(path, listener);
    return delete_file_code(path, listener);
}

int delete_dir_if_empty(const std::wstring& path)
{
    // A link is no folder of the program's, empty or not.
    if (is_link(path) || !is_dir_empty(path))
        return kResultOk;
    return delete_dir(nullptr, path, nullptr) ? kResultOk : win_error_code(kResultFailure);
}

int delete_in(const std::wstring& dir, const std::wstring& name)
{
    const std::wstring path = join_path(dir, name);
    // A name that is missing from an existing folder is success; a missing folder has its own
    // code, and the codes of a failed deletion are folded into kResultFailure.
    if (exists(path))
        return delete_any(path, nullptr) == kResultOk ? kResultOk : kResultFailure;
    return exists(dir) ? kResultOk : kResultContainingDirMissing;
}

int require_path(const std::wstring& path)
{
    return exists(path) ? kResultOk : kResultPathNotFound;
}

int create_dirs(const std::wstring& path)
{
    if (breaks_name_rules(path))
        return kResultInvalidName;
    if (make_dir(path))
        return kResultOk;
    // For /a/b/c with only /a present, the first try fails, the call for /a/b succeeds and the
    // second try creates c. A path without a parent ends the recursion.
    if (sys::GetLastError() == sys::ERROR_PATH_NOT_FOUND) {
        const std::wstring parent = parent_path(path);
        if (!parent.empty() && parent != path && create_dirs(parent) == kResultOk)
            return create_dirs(path);
        // The attempt on the parent may have left an error of its own, for instance that a file
        // stands there; the caller gets the code for the path it asked for.
        sys::SetLastError(sys::ERROR_PATH_NOT_FOUND);
    }
    return win_error_code(kResultFailure);
}

bool ensure_dir(const std::wstring& path)
{
    return ensure_dir_code(path) == kResultOk;
}

int ensure_dir_code(const std::wstring& path)
{
    // create_dirs reports an existing folder as kResultExists, so that case is settled first. A
    // file under the name falls through and yields that code.
    if (exists(path) && !is_file(path))
        return kResultOk;
    return create_dirs(path);
}

int create_file_new(const std::wstring& path)
{
    if (breaks_name_rules(path))
        return kResultInvalidName;
    if (!step_allowed(FsStep::CreateFile, path))
        return win_error_code(kResultFailure);
    // CREATE_NEW refuses a taken name, so an existing file is never emptied; the handle is closed
    // at once because only the empty file is wanted.
    sys::HANDLE file =
        sys::CreateFileW(path.c_str(), 0, 0, nullptr, sys::CREATE_NEW, sys::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == sys::INVALID_HANDLE_VALUE)
        return win_error_code(kResultFailure);
    sys::CloseHandle(file);
    return kResultOk;
}

std::FILE* open_read(const std::wstring& path)
{
    // A regular file alone: a named pipe or a device is not waited on.
    const int fd = sys::open_regular_file(path);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "r");
    // On success the stream owns the descriptor and close_file releases both; when fdopen fails
    // the descriptor must be closed here.
    if (file == nullptr)
        ::close(fd);
    return file;
}

std::FILE* open_write(const std::wstring& path)
{
    return std::fopen(native_path(path).c_str(), "w");
}

void close_file(std::FILE* file)
{
    if (file != nullptr)
        std::fclose(file);
}

// ============================================================ path helpers

std::wstring join_path(const std::wstring& a, const std::wstring& b)
{
    // An empty part adds no separator, so an empty a leaves b as it is. A separator already at the
    // end of a is not merged.
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    std::wstring out;
    out.reserve(a.size() + 1 + b.size());
    out += a;
    out += kPathSeparator;
    out += b;
    return out;
}

std::wstring join_path3(const std::wstring& a, const std::wstring& b, const std::wstring& c)
{
    return join_path(a, join_path(b, c));
}

std::wstring join_path4(const std::wstring& a, const std::wstring& b, const std::wstring& c,
                        const std::wstring& d)
{
    return join_path(a, join_path(b, join_path(c, d)));
}

void make_path(const wchar_t* dir, const wchar_t* name, std::wstring& out)
{
    out = join_path(dir != nullptr ? dir : L"", name != nullptr ? name : L"");
}

void append_path(std::wstring& path, const std::wstring& part)
{
    // Unlike join_path this adds the separator even to an empty path, so "" and "x" give "/x".
    path += kPathSeparator;
    path += part;
}

void append_path(std::wstring& path, const std::wstring& a, const std::wstring& b)
{
    path += kPathSeparator;
    path += a;
    path += kPathSeparator;
    path += b;
}

std::wstring append_path(const std::wstring& a, const std::wstring& b)
{
    return a + kPathSeparator + b;
}

std::wstring parent_path(const std::wstring& path)
{
    // For example "/a/b" gives "/a", "/a/b/" gives "/a/b", and a bare name gives an empty text.
    const auto slash = path.rfind(kPathSeparator);
    if (slash == std::wstring::npos)
        return std::wstring();
    // The root keeps its separator: it is the folder of "/x".
    if (slash == 0)
        return path.size() > 1 ? std::wstring(1, kPathSeparator) : std::wstring();
    return path.substr(0, slash);
}

std::wstring file_name(const std::wstring& path)
{
    const auto slash = path.rfind(kPathSeparator);
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring stem(const std::wstring& path)
{
    const std::wstring name = file_name(path);
    // The last dot counts: "a.tar.gz" gives "a.tar", and ".cfg" gives an empty text.
    const auto dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring arrow_text(const std::wstring& a, const std::wstring& b)
{
    return a + L" -> " + b;
}

std::wstring with_suffix(const std::wstring& text, const std::wstring& suffix)
{
    // Everything from the first occurrence of suffix on is replaced: with "_copy", "plan" gives
    // "plan_copy" and "plan_copy3" gives "plan_copy" again, so suffixes do not pile up.
    const auto at = text.find(suffix);
    if (at == std::wstring::npos)
        return text + suffix;
    return text.substr(0, at) + suffix;
}

std::wstring copy_name(const std::wstring& text)
{
    return with_suffix(text, L"_copy");
}

std::wstring unique_name(const std::wstring& dir, const std::wstring& base)
{
    constexpr size_t kMaxName = 255;
    // For the base "run" the candidates are run01, run02 and so on, with run100 after run99;
    // beside a two-digit number a base keeps at most 253 characters. The name is tested, not
    // reserved, so the caller still has to create it.
    for (unsigned n = 1;; ++n) {
        const std::wstring number = sys::wformat(L"%02u", n);
        // A base too long for the number is cut so that the number, which
        // makes each candidate differ, always stays whole.
        const std::wstring candidate = base.substr(0, kMaxName - std::min(kMaxName, number.size())) + number;
        const std::wstring path = join_path(dir, candidate);
        if (!exists(path))
            return path;
    }
}

namespace
{

bool has_nonblank(const std::wstring& name)
{
    return std::any_of(name.begin(), name.end(), [](wchar_t c) { return !std::iswspace(c); });
}

} // namespace

namespace
{

// A control character (a line break above all) would split the name
// wherever it is written a line at a time: the main log, the lists.
bool holds_control_character(const std::wstring& name)
{
    return std::any_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
}

} // namespace

bool is_valid_name(const std::wstring& name)
{
    // Dots are refused altogether, so neither an extension nor the names "." and ".." can pass.
    return !name.empty() && !holds_control_character(name) && has_nonblank(name) &&
           name.find_first_of(L"./\\|?*<>:\"") == std::wstring::npos;
}

bool is_valid_file_name(const std::wstring& name)
{
    // Here "a.txt" passes, but a name whose first visible character is a dot does not, with or
    // without leading blanks, which also shuts out "." and "..".
    return !name.empty() && !holds_control_character(name) && has_nonblank(name) &&
           !first_nonblank_is(name.data(), name.size(), L'.') &&
           name.find_first_of(L"/\\|?*<>:\"") == std::wstring::npos;
}

bool is_blank(const wchar_t* chars, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (!std::iswspace(chars[i]))
            return false;
    }
    return true;
}

bool first_nonblank_is(const wchar_t* chars, size_t count, wchar_t ch)
{
    for (size_t i = 0; i < count; ++i) {
        if (!std::iswspace(chars[i]))
            return chars[i] == ch;
    }
    // Without a visible character the answer is false, whatever ch is.
    return false;
}

std::wstring analyser_dir(const std::wstring& base)
{
    // This and the four functions after it only build the path; nothing is created.
    return join_path(base, L"KR7analyser");
}

std::wstring balancer_dir(const std::wstring& base)
{
    return join_path(base, L"KR7balancer");
}

std::wstring recorder_dir(const std::wstring& base)
{
    return join_path(base, L"KR7recorder");
}

std::wstring route_dir(const std::wstring& base)
{
    return join_path(base, L"KR7route");
}

std::wstring runup_dir(const std::wstring& base)
{
    return join_path(base, L"KR7runup");
}

bool read_text_line(std::FILE* file, std::string& line)
{
    line.clear();
    int c = 0;
    bool any = false;
    // The result of fgetc stays an int so that a byte 0xFF is not taken for EOF. any tells an
    // empty line, which returns true, from the end of the file; a last line without a line break
    // is still returned.
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}

} // namespace k7700
