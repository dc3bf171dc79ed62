// The crash-safe protocols of the file-system layer, the listings that tidy
// up after interrupted operations, and the space checks.
//
// The disc carries the state: a folder holding the marker "error.kr7" is
// unfinished (being filled or deleted); a file name ending in ".err" is on
// its way out or incomplete; ".tmp" and ".bck" names belong to a file being
// replaced. A listing deletes the marked folders and ".err" files it meets,
// and nothing else: it never deletes a user's sub-folder, and never goes
// through a link.

#include <algorithm>
#include <cwctype>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

#include "core/fs/filesystem.h"
#include "core/fs/fsinternal.h"
#include "core/io/stream.h"
#include "platform/sys/winerror.h"

namespace k7700
{

using namespace fs_detail;

namespace
{

// Commits the folder's entries (renames and new names) to the disc, so that
// removing its marker afterwards cannot overtake them.
void sync_dir(const std::wstring& dir)
{
    const int fd = ::open(sys::native_path(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Walks a listing from its last entry to the first and drops those for which
// `drop` answers true; the entries that stay keep their order.
template <typename Drop> void drop_entries(DirEntries& entries, Drop drop)
{
    for (size_t i = entries.size(); i-- > 0;) {
        if (drop(entries[i]))
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// The next UTF-16 code unit of a wide text at `i` (surrogates for characters
// above U+FFFF), advancing `i` and `pendingLow`.
uint16_t next_utf16_unit(const wchar_t* text, size_t& i, uint16_t& pendingLow)
{
    if (pendingLow != 0) {
        const uint16_t unit = pendingLow;
        pendingLow = 0;
        ++i;
        return unit;
    }
    const uint32_t c = static_cast<uint32_t>(text[i]);
    if (c > 0xFFFF) {
        const uint32_t v = c - 0x10000;
        pendingLow = static_cast<uint16_t>(0xDC00 + (v & 0x3FF));
        return static_cast<uint16_t>(0xD800 + (v >> 10));
    }
    ++i;
    return static_cast<uint16_t>(c);
}

bool utf16_less(const wchar_t* a, const wchar_t* b)
{
    size_t i = 0, j = 0;
    uint16_t lowA = 0, lowB = 0;
    for (;;) {
        const bool endA = a[i] == 0 && lowA == 0;
        const bool endB = b[j] == 0 && lowB == 0;
        if (endA || endB)
            return endA && !endB;
        const uint16_t ua = next_utf16_unit(a, i, lowA);
        const uint16_t ub = next_utf16_unit(b, j, lowB);
        if (ua != ub)
            return ua < ub;
    }
}

} // namespace

// ====================================================== markers and suffixes

int touch_file(const std::wstring& dir, const std::wstring& name)
{
    const std::wstring path = join_path(dir, name);
    // A link in the marker's place is not written through, even when it
    // leads nowhere yet: that would make a file where it leads.
    if (is_link(path)) {
        sys::SetLastError(sys::ERROR_DIRECTORY);
        return kResultOpenFailure;
    }
    if (exists(path))
        return kResultOk;
    if (!step_allowed(FsStep::CreateFile, path))
        return kResultOpenFailure;
    StreamFile file;
    if (!file.OpenTruncate(path))
        return file.error;
    file.Close();
    return kResultOk;
}

int mark_kept_folder(const std::wstring& dir)
{
    const std::wstring path = join_path(dir, kMarkerName);
    if (is_link(path)) {
        sys::SetLastError(sys::ERROR_DIRECTORY);
        return kResultOpenFailure;
    }
    if (!step_allowed(FsStep::CreateFile, path))
        return kResultOpenFailure;
    StreamFile file;
    if (!file.OpenTruncate(path))
        return file.error;
    // On the disc before anything of the folder is removed: an empty marker
    // would let a listing delete the folder whole.
    const uint32_t length = sizeof kKeptFolderMark - 1;
    if (!file.Write(kKeptFolderMark, length) || file.Flush() != 0) {
        const int code = file.error != 0 ? file.error : kResultFailure;
        file.Close();
        return code;
    }
    file.Close();
    sync_dir(dir);
    return kResultOk;
}

bool marked_as_kept(const std::wstring& dir)
{
    StreamFile file;
    if (!file.OpenRead(join_path(dir, kMarkerName)))
        return false;
    char bytes[sizeof kKeptFolderMark] = {};
    const uint32_t length = sizeof kKeptFolderMark - 1;
    return file.Size() == length && file.Read(bytes, length) &&
           std::string_view(bytes, length) == std::string_view(kKeptFolderMark, length);
}

int prepare_dir(const std::wstring& dir, FsError* err)
{
    if (!exists(dir)) {
        // A new folder takes its name only when it already holds the marker,
        // so an interruption never leaves an unmarked, empty target.
        if (dir.empty() || std::iswspace(dir.back()) || dir.back() == L'.')
            return kResultInvalidName;
        const std::wstring parent = parent_path(dir);
        int code = parent.empty() ? kResultOk : ensure_dir_code(parent);
        if (code != kResultOk)
            return code;
        const std::wstring fresh = dir + kUnvalidatedSuffix;
        if (exists(fresh) && (code = delete_any(fresh, nullptr)) != kResultOk)
            return code;
        if ((code = create_dirs(fresh)) != kResultOk || (code = touch_file(fresh, kMarkerName)) != kResultOk)
            return code;
        return rename_entry(fresh, dir, false) ? kResultOk : win_error_code(kResultFailure);
    }
    // A link in the target's place is not emptied and marked: that would
    // work in the folder it leads to.
    if (is_link(dir)) {
        sys::SetLastError(sys::ERROR_DIRECTORY);
        return kResultFailure;
    }
    // Marked before anything is removed, so an interruption leaves a folder
    // that the next listing recognises as unfinished.
    const int code = touch_file(dir, kMarkerName);
    if (code != kResultOk)
        return code;
    if (!clear_dir(err, dir, kMarkerName, nullptr))
        return win_error_code(kResultFailure);
    return kResultOk;
}

int validate_dir(const std::wstring& dir)
{
    if (exists(dir))
        sync_dir(dir);
    return delete_in(dir, kMarkerName);
}

int delete_path(const std::wstring& dir, ILongProcessListener* listener)
{
    if (!exists(dir))
        return kResultOk;
    if (!is_real_dir(dir))
        return remove_file(dir) ? kResultOk : win_error_code(kResultFailure);
    const int code = touch_file(dir, kMarkerName);
    if (code != kResultOk)
        return code;
    if (!clear_dir(nullptr, dir, kMarkerName, listener))
        return win_error_code(kResultFailure);
    // Removes the marker last, then the folder.
    if (!delete_dir(nullptr, dir, listener))
        return win_error_code(kResultFailure);
    return kResultOk;
}

int delete_file_safe(const std::wstring& path, ILongProcessListener* listener)
{
    if (!exists(path))
        return kResultOk;
    const uint64_t size = listener != nullptr ? file_size(path) : 0;
    std::wstring doomed = path;
    if (!has_suffix(path, kUnvalidatedSuffix)) {
        const int code = mark_file(path, doomed, kUnvalidatedSuffix);
        if (code != kResultOk)
            return code;
    }
    if (!delete_file(nullptr, doomed))
        return kResultFailure;
    if (listener != nullptr)
        listener->AddDone(size);
    return kResultOk;
}

int delete_path_safe(const std::wstring& path, ILongProcessListener* listener)
{
    if (!exists(path))
        return kResultOk;
    if (is_real_dir(path))
        return delete_path(path, listener);
    return delete_file_safe(path, listener);
}

int validate_file(const std::wstring& dst)
{
    const std::wstring unvalidated = dst + kUnvalidatedSuffix;
    if (!exists(unvalidated))
        return kResultOk;
    return move_file(nullptr, unvalidated, dst) ? kResultOk : kResultFailure;
}

bool has_suffix(const std::wstring& path, const std::wstring& suffix)
{
    return path.size() >= suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int mark_file(const std::wstring& path, std::wstring& marked, const std::wstring& suffix)
{
    if (!exists(path) || has_suffix(path, suffix))
        return kResultOk;
    marked = path + suffix;
    if (exists(marked) && !delete_file(nullptr, marked))
        return kResultFailure;
    return move_file(nullptr, path, marked) ? kResultOk : kResultFailure;
}

int unmark_file(const std::wstring& path, const std::wstring& suffix)
{
    if (!exists(path) || !has_suffix(path, suffix))
        return kResultOk;
    const std::wstring plain = path.substr(0, path.size() - suffix.size());
    return move_file(nullptr, path, plain) ? kResultOk : kResultFailure;
}

// ======================================================== safe replacement

void cleanup_safe_copy(const std::wstring& dst)
{
    const std::wstring tmp = dst + kTempSuffix;
    const std::wstring bck = dst + kBackupSuffix;
    if (exists(dst)) {
        if (exists(tmp))
            delete_file(nullptr, tmp);
        if (exists(bck))
            delete_file(nullptr, bck);
        return;
    }
    if (exists(bck)) {
        // The old content comes back.
        if (exists(tmp))
            delete_file(nullptr, tmp);
        move_file(nullptr, bck, dst);
        return;
    }
    // A complete new copy (copies take their name only when whole).
    if (exists(tmp))
        move_file(nullptr, tmp, dst);
}

int copy_file_safe(const std::wstring& src, const std::wstring& dst, ILongProcessListener* listener)
{
    // Settle an earlier interrupted run first: a target that sits in its
    // ".bck" name is put back before anything else happens to it.
    cleanup_safe_copy(dst);
    if (!exists(dst))
        return copy_file_code(src, dst, listener, nullptr);

    const std::wstring tmp = dst + kTempSuffix;
    const std::wstring bck = dst + kBackupSuffix;
    int result = kResultFailure;
    if (copy_file_code(src, tmp, listener, nullptr) == kResultOk && move_file(nullptr, dst, bck) &&
        move_file(nullptr, tmp, dst)) {
        result = kResultOk;
        delete_file(nullptr, bck);
    }
    cleanup_safe_copy(dst);
    return result;
}

// ================================================================ listings

int list_dir(DirEntries& entries, const std::wstring& dir, const std::wstring& pattern)
{
    if (!exists(dir))
        return kResultDirMissing;
    sys::FindFile find;
    sys::WIN32_FIND_DATAW data;
    if (!find.First(join_path(dir, pattern), data))
        return kResultOk;
    do {
        const std::wstring name = data.cFileName;
        if (!is_dot(name) && !is_dot_dot(name))
            entries.push_back(data);
    } while (find.Next(data));
    return kResultOk;
}

namespace
{

// The common part of the three tidying listings: dir listed, a link to a
// folder left out (it is no folder of dir), no link ever deleted, and what
// the program marked as unfinished deleted and left out: a real sub-folder
// holding the marker (one marked as keeping what is not the program's only
// left out) and, with `tidyFiles`, a file ending in ".err". `keep`
// decides about every other entry (a link to a file among them).
template <typename Keep>
int list_tidied(DirEntries& entries, const std::wstring& dir, const std::wstring& pattern, bool tidyFiles,
                Keep keep)
{
    entries.clear();
    const int code = list_dir(entries, dir, pattern);
    if (code != kResultOk)
        return code;
    drop_entries(entries, [&](const sys::WIN32_FIND_DATAW& entry) {
        const std::wstring path = join_path(dir, entry.cFileName);
        if (is_link_entry(entry))
            return (entry.dwFileAttributes & sys::FILE_ATTRIBUTE_DIRECTORY) != 0 || !keep(entry, path);
        if (is_dir_entry(entry) && exists_in(path, kMarkerName)) {
            // A folder that keeps what is not the program's is only left out.
            if (!marked_as_kept(path))
                delete_path(path, nullptr);
            return true;
        }
        if (tidyFiles && !is_dir_entry(entry) && has_suffix(path, kUnvalidatedSuffix)) {
            remove_file(path);
            return true;
        }
        return !keep(entry, path);
    });
    return kResultOk;
}

} // namespace

int list_subdirs(DirEntries& entries, const std::wstring& dir, const wchar_t* requiredName,
                 const std::wstring& pattern)
{
    return list_tidied(
        entries, dir, pattern, false, [&](const sys::WIN32_FIND_DATAW& entry, const std::wstring& path) {
            return is_dir_entry(entry) && (requiredName == nullptr || exists_in(path, requiredName));
        });
}

int list_entries(DirEntries& entries, const std::wstring& dir, const std::wstring& pattern)
{
    return list_tidied(entries, dir, pattern, true,
                       [](const sys::WIN32_FIND_DATAW&, const std::wstring&) { return true; });
}

int list_files(DirEntries& entries, const std::wstring& dir, const std::wstring& pattern)
{
    // Sub-folders are left out of the result and left on the disc.
    return list_tidied(
        entries, dir, pattern, true,
        [](const sys::WIN32_FIND_DATAW& entry, const std::wstring&) { return !is_dir_entry(entry); });
}

void sort_dir_entries(DirEntries& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const sys::WIN32_FIND_DATAW& a, const sys::WIN32_FIND_DATAW& b) {
                         return utf16_less(a.cFileName, b.cFileName);
                     });
}

void sort_dir_entries_by_time(DirEntries& entries)
{
    std::stable_sort(
        entries.begin(), entries.end(), [](const sys::WIN32_FIND_DATAW& a, const sys::WIN32_FIND_DATAW& b) {
            return sys::filetime_to_u64(a.ftLastWriteTime) < sys::filetime_to_u64(b.ftLastWriteTime);
        });
}

// ========================================================= space and sizes

bool enough_space(const std::wstring& src, const std::wstring& dst)
{
    uint64_t needed = 0;
    add_path_size(needed, src);
    if (needed == 0)
        return true;
    return has_space(needed, dst);
}

bool has_space(uint64_t size, const std::wstring& path)
{
    // The volume of a target that does not exist yet is that of its nearest
    // existing folder.
    std::wstring dir = path;
    while (!dir.empty() && !exists(dir))
        dir = parent_path(dir);
    if (is_file(dir))
        dir = parent_path(dir);
    uint64_t freeBytes = 0;
    // A volume whose free space cannot be read is not assumed to have room.
    if (!free_space(dir, &freeBytes, nullptr))
        return false;
    return freeBytes > size + kSpaceReserve;
}

bool fits_fat32(const std::wstring& path)
{
    if (!exists(path))
        return true;
    if (!is_real_dir(path))
        return file_size(path) < kFat32FileLimit;
    DirIterator it(path);
    while (it.Next()) {
        const sys::WIN32_FIND_DATAW& entry = it.GetFindData();
        if (it.IsLink())
            continue;
        if (is_dir_entry(entry)) {
            if (!fits_fat32(it.GetPath()))
                return false;
            continue;
        }
        if (entry_size(it.GetPath(), entry) >= kFat32FileLimit)
            return false;
    }
    return true;
}

} // namespace k7700
