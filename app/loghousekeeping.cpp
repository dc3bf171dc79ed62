#include "app/loghousekeeping.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "core/base/filetimes.h"
#include "core/fs/exportstage.h"
#include "core/fs/filesystem.h"
#include "core/fs/ownentries.h"
#include "core/log/logger.h"
#include "platform/sys/winerror.h"

namespace
{

bool is_own_log_entry(const std::wstring& path, const sys::WIN32_FIND_DATAW& entry);

// A folder (not a link) holding nothing but the program's log files.
bool holds_only_log_files(const std::wstring& folder)
{
    k7700::DirIterator it(folder);
    while (it.Next()) {
        if (!is_own_log_entry(it.GetPath(), it.GetFindData()))
            return false;
    }
    return !it.Failed();
}

// What the housekeeping may delete: a file the program's loggers write (a
// ".log" file with its numbered rotations) or its crash dump, or a folder
// holding only such files. Links and everything else in the log folder are
// the user's and stay.
bool is_own_log_entry(const std::wstring& path, const sys::WIN32_FIND_DATAW& entry)
{
    if (k7700::is_link_entry(entry))
        return false;
    if (k7700::is_dir_entry(entry))
        return holds_only_log_files(path);
    const std::wstring name = entry.cFileName;
    return k7700::has_suffix(name, L".log") || name == L"dump.dmp";
}

// What the log export writes in the disc's "Log": copies of the log files
// and of the crash dump, and what a copy cut short leaves of one
// ("<name>.err", "<name>.<n>.err").
class ExportedLogFiles : public k7700::OwnEntries
{
  public:
    bool IsOwnFile(const std::wstring&, const std::wstring& name) const override
    {
        std::wstring base = name;
        if (k7700::has_suffix(base, k7700::kUnvalidatedSuffix)) {
            base.resize(base.size() - std::wstring_view(k7700::kUnvalidatedSuffix).size());
            const size_t dot = base.find_last_of(L'.');
            if (dot != std::wstring::npos && dot + 1 < base.size() &&
                base.find_first_not_of(L"0123456789", dot + 1) == std::wstring::npos)
                base.resize(dot);
        }
        return k7700::has_suffix(base, L".log") || base == L"dump.dmp";
    }
    const k7700::OwnEntries* OwnFolder(const std::wstring&, const std::wstring&) const override
    {
        return nullptr;
    }
};

k7700::DirEntries list_all(const std::wstring& folder)
{
    k7700::DirEntries entries;
    k7700::list_dir(entries, folder, L"*");
    return entries;
}

// The program's own log entries, less the main log this run has open: with
// the clock behind the older logs' times (a real-time clock that was reset)
// it would count as the oldest of all.
k7700::DirEntries list_own(const std::wstring& folder)
{
    k7700::DirEntries entries = list_all(folder);
    const std::wstring open = MainLog.CurrentPath();
    std::erase_if(entries, [&](const sys::WIN32_FIND_DATAW& entry) {
        const std::wstring path = k7700::join_path(folder, entry.cFileName);
        return path == open || !is_own_log_entry(path, entry);
    });
    return entries;
}

// The bytes and the number of the folder's own log entries: what the
// housekeeping can act on, so a user's file never drives it to delete logs.
void measure(const std::wstring& folder, uint64_t& bytes, uint64_t& count)
{
    bytes = 0;
    const k7700::DirEntries entries = list_own(folder);
    for (const sys::WIN32_FIND_DATAW& entry : entries)
        bytes += k7700::entry_size(k7700::join_path(folder, entry.cFileName), entry);
    count = entries.size();
}

} // namespace

void DeleteEntriesOlderThan(const std::wstring& folder, uint64_t age)
{
    // The entries' times are UTC, so now is taken in UTC too: a local now
    // would shift every age by the time-zone offset.
    k7700::FILETIME now;
    k7700::now_utc(now);
    const uint64_t nowTicks = sys::filetime_to_u64(now);
    for (const sys::WIN32_FIND_DATAW& entry : list_own(folder)) {
        const uint64_t written = sys::filetime_to_u64(entry.ftLastWriteTime);
        if (nowTicks > written && nowTicks - written > age)
            k7700::delete_any(k7700::join_path(folder, entry.cFileName), nullptr);
    }
}

void LogDirHousekeeping(const std::wstring& folder, uint32_t filesKept, uint32_t filesLimit,
                        uint64_t bytesKept, uint64_t bytesLimit, uint64_t age)
{
    // Sub-folders, never links: a link leads out of the log folder.
    for (const sys::WIN32_FIND_DATAW& entry : list_all(folder)) {
        if (k7700::is_dir_entry(entry))
            DeleteEntriesOlderThan(k7700::join_path(folder, entry.cFileName), age);
    }

    uint64_t bytes = 0;
    uint64_t count = 0;
    measure(folder, bytes, count);
    if (bytes > bytesLimit || count > filesLimit)
        DeleteEntriesOlderThan(folder, age);

    measure(folder, bytes, count);
    if (bytes <= bytesLimit && count <= filesLimit)
        return;
    k7700::DirEntries entries = list_own(folder);
    k7700::sort_dir_entries_by_time(entries);
    for (const sys::WIN32_FIND_DATAW& entry : entries) {
        if (bytes <= bytesKept && count <= filesKept)
            break;
        const std::wstring path = k7700::join_path(folder, entry.cFileName);
        const uint64_t size = k7700::entry_size(path, entry);
        if (k7700::delete_any(path, nullptr) != 0)
            continue;
        bytes -= std::min(size, bytes);
        --count;
    }
}

LogExportResult ExportLogFiles(const std::wstring& logDir, const std::wstring& target)
{
    LogExportResult result;
    auto fail = [&](int code, const std::wstring& at) {
        result.code = code;
        result.systemError = sys::GetLastError();
        result.failed = at;
        return result;
    };
    // A link in the place of "Log" goes as a link; a "Log" folder keeps
    // what the export never writes there.
    if (k7700::is_link(target))
        k7700::delete_dir_code(target, nullptr);
    if (!k7700::is_real_dir(target))
        if (const int code = k7700::create_dirs(target); code != 0)
            return fail(code, target);
    k7700::ExportStage stage;
    if (const int code = stage.Open(target); code != 0) {
        result = fail(code, target);
        result.systemError = stage.SystemError();
        return result;
    }
    const ExportedLogFiles rule;
    std::set<std::wstring> copied;
    k7700::DirEntries entries;
    k7700::list_files(entries, logDir, L"*");
    for (const sys::WIN32_FIND_DATAW& entry : entries) {
        if (k7700::is_link_entry(entry))
            continue;
        const std::wstring name = entry.cFileName;
        const std::wstring to = k7700::join_path(target, name);
        const k7700::ExportNameUse there = k7700::export_name_use(to);
        // A name the user keeps there is not copied over.
        if (there != k7700::ExportNameUse::Free &&
            !(there == k7700::ExportNameUse::File && rule.IsOwnFile(target, name)))
            continue;
        if (!k7700::copy_file(nullptr, k7700::join_path(logDir, name), stage.In(name), false, nullptr))
            return fail(k7700::win_error_code(k7700::kResultFailure), to);
        copied.insert(name);
    }
    if (const int code = stage.Commit(true); code != 0) {
        result = fail(code, stage.FailedName());
        result.systemError = stage.SystemError();
        return result;
    }
    // The earlier export's files that this one does not hold go; the rest
    // of what stands in "Log" is named.
    std::vector<std::wstring> own;
    std::vector<std::wstring> foreign;
    k7700::sort_own_entries(target, rule, own, foreign);
    for (const std::wstring& path : own)
        if (!copied.count(k7700::file_name(path)))
            k7700::delete_any(path, nullptr);
    k7700::log_left_entries(foreign, L"log export");
    return result;
}
