#include "app/loghousekeeping.h"

#include <algorithm>

#include "core/base/filetimes.h"
#include "core/fs/filesystem.h"

namespace
{

k7700::DirEntries list_all(const std::wstring& folder)
{
    k7700::DirEntries entries;
    k7700::list_dir(entries, folder, L"*");
    return entries;
}

void measure(const std::wstring& folder, uint64_t& bytes, uint64_t& count)
{
    bytes = 0;
    k7700::dir_size(bytes, folder);
    count = list_all(folder).size();
}

} // namespace

void DeleteEntriesOlderThan(const std::wstring& folder, uint64_t age)
{
    // The entries' times are UTC, so now is taken in UTC too: a local now
    // would shift every age by the time-zone offset.
    k7700::FILETIME now;
    k7700::now_utc(now);
    const uint64_t nowTicks = sys::filetime_to_u64(now);
    for (const sys::WIN32_FIND_DATAW& entry : list_all(folder)) {
        const uint64_t written = sys::filetime_to_u64(entry.ftLastWriteTime);
        if (nowTicks > written && nowTicks - written > age)
            k7700::delete_any(k7700::join_path(folder, entry.cFileName), nullptr);
    }
}

void LogDirHousekeeping(const std::wstring& folder, uint32_t filesKept, uint32_t filesLimit,
                        uint64_t bytesKept, uint64_t bytesLimit, uint64_t age)
{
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
    k7700::DirEntries entries = list_all(folder);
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
