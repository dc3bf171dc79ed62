/*
 * Builds an export out of sight in a uniquely named folder inside the target and then renames its
 * entries into place. Open creates that folder, the writers fill it, and Commit walks its entries
 * twice: the first pass only looks for names that cannot be taken, the second moves. Both passes
 * follow the same rules, blocker for the look and move_in for the move, so a conflict that is
 * already there is found before the target changes. stage_ is non-empty exactly while a stage is
 * open, and Abandon, which Open, Commit and the destructor call, ends it.
 */
#include "core/fs/exportstage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "core/fs/filesystem.h"
#include "core/fs/fsinternal.h"
#include "platform/sys/fileapi.h"
#include "platform/sys/winerror.h"

namespace k7700
{

namespace
{

// What stands at `path`, the path itself (a link is not followed).
ExportNameUse use_of(const std::wstring& path)
{
    struct stat st {
    };
    if (::lstat(sys::native_path(path).c_str(), &st) != 0)
        return ExportNameUse::Free;
    if (S_ISREG(st.st_mode))
        return ExportNameUse::File;
    if (S_ISDIR(st.st_mode))
        return ExportNameUse::Folder;
    return ExportNameUse::Foreign;
}

// The list is complete before a caller moves anything, so the moves cannot disturb the walk, and
// sorting fixes which blocker is reported first.
std::vector<std::wstring> names_in(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    DirIterator it(folder);
    while (it.Next())
        if (!it.NameIs(L".") && !it.NameIs(L".."))
            names.push_back(it.GetName());
    std::sort(names.begin(), names.end());
    return names;
}

// The first path below `to` that keeps `from` (a staged entry) from moving
// there; empty when nothing does.
std::wstring blocker(const std::wstring& from, const std::wstring& to, bool replace)
{
    const ExportNameUse there = use_of(to);
    if (there == ExportNameUse::Free)
        return {};
    if (!replace || there == ExportNameUse::Foreign)
        return to;
    const ExportNameUse mine = use_of(from);
    if (mine != there)
        return to;
    // Two real folders merge, so the conflict may lie deeper: a staged file rep/a against an
    // existing folder rep/a yields the path of the inner a, not of rep.
    if (mine == ExportNameUse::Folder)
        for (const std::wstring& name : names_in(from))
            if (std::wstring found = blocker(join_path(from, name), join_path(to, name), true);
                !found.empty())
                return found;
    return {};
}

// Moves `from` to `to` by the rules Blocker checked: 0 or the code of the
// failed step, with `failed` naming it.
int move_in(const std::wstring& from, const std::wstring& to, bool replace, std::wstring& failed)
{
    const ExportNameUse there = use_of(to);
    // The staged folder itself stays behind, emptied; Abandon removes it later.
    if (there == ExportNameUse::Folder && use_of(from) == ExportNameUse::Folder) {
        for (const std::wstring& name : names_in(from))
            if (const int code = move_in(join_path(from, name), join_path(to, name), replace, failed);
                code != 0)
                return code;
        return 0;
    }
    // A free name is taken without replacing (an entry made meanwhile
    // stops the move); a file is replaced only where it was agreed.
    if (fs_detail::rename_entry(from, to, replace && there == ExportNameUse::File))
        return 0;
    failed = to;
    return win_error_code(kResultFailure);
}

} // namespace

ExportNameUse export_name_use(const std::wstring& path)
{
    return use_of(path);
}

ExportStage::~ExportStage()
{
    Abandon();
}

int ExportStage::Open(const std::wstring& targetDir)
{
    Abandon();
    static std::atomic<unsigned> counter{0};
    target_ = targetDir;
    failed_.clear();
    // The process id separates programs and the counter separates the stages of one program, as in
    // .export-4211-1 and .export-4211-2 before the suffix.
    const std::wstring stage = join_path(targetDir, L".export-" + std::to_wstring(::getpid()) + L"-" +
                                                        std::to_wstring(++counter) + kTempSuffix);
    systemError_ = 0;
    if (!create_dir(nullptr, stage)) {
        systemError_ = sys::GetLastError();
        return win_error_code(kResultFailure);
    }
    // Set only once the folder exists, so that Abandon never deletes a folder this object did not
    // make.
    stage_ = stage;
    return 0;
}

std::wstring ExportStage::In(const std::wstring& name) const
{
    return join_path(stage_, name);
}

std::vector<std::wstring> ExportStage::Entries() const
{
    return stage_.empty() ? std::vector<std::wstring>() : names_in(stage_);
}

int ExportStage::Rename(const std::wstring& from, const std::wstring& to)
{
    if (from == to)
        return 0;
    if (exists_in(stage_, to))
        return kResultExists;
    return fs_detail::rename_entry(In(from), In(to), false) ? 0 : win_error_code(kResultFailure);
}

std::wstring ExportStage::Blocker(const std::wstring& name, bool replace) const
{
    return blocker(In(name), join_path(target_, name), replace);
}

int ExportStage::Commit(bool replace)
{
    if (stage_.empty())
        return kResultFailure;
    failed_.clear();
    systemError_ = 0;
    const std::vector<std::wstring> entries = Entries();
    for (const std::wstring& name : entries)
        if (std::wstring found = Blocker(name, replace); !found.empty()) {
            failed_ = found;
            Abandon();
            return kResultExists;
        }
    int code = 0;
    for (const std::wstring& name : entries) {
        code = move_in(In(name), join_path(target_, name), replace, failed_);
        if (code != 0) {
            // Read before Abandon, whose deletions may overwrite the last error.
            systemError_ = sys::GetLastError();
            break;
        }
    }
    Abandon();
    return code;
}

void ExportStage::Abandon()
{
    if (stage_.empty())
        return;
    // The result is ignored. target_ and failed_ are kept, so Target and FailedName still answer
    // after a commit.
    delete_dir(nullptr, stage_, nullptr);
    stage_.clear();
}

} // namespace k7700
