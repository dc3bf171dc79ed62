/*
 * Sorts a folder's contents into entries the program owns and entries it has to leave alone, as
 * judged by a rule that can hand out a further rule for each subfolder. `walk` classifies the
 * direct entries; holds_only_own and sort_own_entries recurse on top of it, so a folder is taken
 * whole when everything inside is own and split into its parts otherwise. Deleting builds on the
 * finished lists. A folder that cannot be listed to the end counts as foreign.
 */
#include "core/fs/ownentries.h"

#include <utility>

#include "core/fs/exportstage.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "platform/sys/fileapi.h"
#include "platform/sys/safesave.h"

namespace k7700
{

namespace
{

enum class Kind { File, Folder, Other };

// What the entry is itself: a link, a pipe or a device is "other".
Kind kind_of(const std::wstring& path)
{
    switch (export_name_use(path)) {
    case ExportNameUse::File:
        return Kind::File;
    case ExportNameUse::Folder:
        return Kind::Folder;
    default:
        return Kind::Other;
    }
}

// Walks `folder`; `onOwn` gets each own entry (with the rule inside it for
// a folder), `onForeign` each other one. False when the listing failed.
template <typename OnOwn, typename OnForeign>
bool walk(const std::wstring& folder, const OwnEntries& rule, OnOwn onOwn, OnForeign onForeign)
{
    DirIterator it(folder);
    while (it.Next()) {
        const std::wstring& path = it.GetPath();
        // A `continue` in here goes on to the next entry, while a `break` only leaves the switch
        // and reaches onForeign below.
        switch (kind_of(path)) {
        case Kind::File:
            if (rule.IsOwnFile(folder, it.GetName())) {
                onOwn(path, nullptr);
                continue;
            }
            break;
        case Kind::Folder:
            // Null means the folder is not the program's. OwnFolder gets the folder's own path,
            // whereas IsOwnFile gets the path of the folder around the file.
            if (const OwnEntries* inside = rule.OwnFolder(path, it.GetName())) {
                onOwn(path, inside);
                continue;
            }
            break;
        case Kind::Other:
            break;
        }
        onForeign(path);
    }
    // Next ends the loop both at the end and on an error; only Failed tells them apart. The
    // callbacks have already run for the entries seen before an error.
    return !it.Failed();
}

// Owns files and folders at every depth, since OwnFolder returns the same rule again. Links and
// devices remain foreign even so: `walk` sorts them out without asking the rule.
class AnyOwnEntries : public OwnEntries
{
  public:
    bool IsOwnFile(const std::wstring&, const std::wstring&) const override { return true; }
    const OwnEntries* OwnFolder(const std::wstring&, const std::wstring&) const override { return this; }
};

} // namespace

const OwnEntries& any_own_entries()
{
    static const AnyOwnEntries rule;
    return rule;
}

NamedEntries::NamedEntries(std::vector<std::wstring> files, std::vector<Folder> folders)
    : files_(std::move(files)), folders_(std::move(folders))
{
}

bool NamedEntries::IsOwnFile(const std::wstring&, const std::wstring& name) const
{
    for (const std::wstring& base : files_) {
        if (is_saved_name_of(name, base))
            return true;
    }
    return false;
}

const OwnEntries* NamedEntries::OwnFolder(const std::wstring&, const std::wstring& name) const
{
    for (const Folder& folder : folders_) {
        // Folders match by their exact name only; derived names are accepted for files alone.
        if (name == folder.name)
            return folder.rule;
    }
    return nullptr;
}

bool is_saved_name_of(const std::wstring& name, const std::wstring& base)
{
    if (name == base)
        return true;
    // For base "a.ini" the name must begin with "a.ini." (6 characters) or ".a.ini." (7), so
    // "a.ini2" fails. The prefix alone is not enough: the save protocol has to recognise the name
    // too.
    const bool derived = name.compare(0, base.size() + 1, base + L".") == 0 ||
                         name.compare(0, base.size() + 2, L"." + base + L".") == 0;
    return derived && sys::is_save_protocol_name(name);
}

bool holds_only_own(const std::wstring& folder, const OwnEntries& rule)
{
    if (kind_of(folder) != Kind::Folder)
        return false;
    bool only = true;
    const bool listed = walk(
        folder, rule,
        [&](const std::wstring& path, const OwnEntries* inside) {
            // `inside` is null for a file, which needs no further look. Once `only` is false no
            // more subfolders are searched. An empty folder gives true.
            if (only && inside != nullptr && !holds_only_own(path, *inside))
                only = false;
        },
        [&](const std::wstring&) { only = false; });
    return listed && only;
}

void sort_own_entries(const std::wstring& folder, const OwnEntries& rule, std::vector<std::wstring>& own,
                      std::vector<std::wstring>& foreign)
{
    if (kind_of(folder) != Kind::Folder) {
        foreign.push_back(folder);
        return;
    }
    std::vector<std::wstring> mixed; // own folders holding something foreign
    std::vector<const OwnEntries*> mixedRules;
    const bool listed = walk(
        folder, rule,
        [&](const std::wstring& path, const OwnEntries* inside) {
            if (inside == nullptr || holds_only_own(path, *inside)) {
                own.push_back(path);
                return;
            }
            mixed.push_back(path);
            mixedRules.push_back(inside);
        },
        [&](const std::wstring& path) { foreign.push_back(path); });
    if (!listed) {
        // What could not be listed is not known to be the program's.
        foreign.push_back(folder);
        return;
    }
    for (size_t i = 0; i < mixed.size(); ++i)
        sort_own_entries(mixed[i], *mixedRules[i], own, foreign);
}

void log_left_entries(const std::vector<std::wstring>& foreign, const wchar_t* what)
{
    for (const std::wstring& path : foreign)
        MainLog.LogFormat(0, L"%s is not the program's; left as it is (%s)", path.c_str(), what);
}

int delete_own_entries(const std::wstring& folder, const OwnEntries& rule, const wchar_t* what)
{
    std::vector<std::wstring> own;
    std::vector<std::wstring> foreign;
    // Sorting is finished before the first delete, so no folder changes while it is being listed.
    sort_own_entries(folder, rule, own, foreign);
    log_left_entries(foreign, what);
    for (const std::wstring& path : own) {
        const int code = delete_any(path, nullptr);
        if (code != kResultOk)
            return code;
    }
    // Foreign entries left behind are no failure; a caller learns of them only from the log.
    return kResultOk;
}

} // namespace k7700
