// Removing items with their files and extension entries, making measurements
// inactive while their data exist, and deleting measured data.

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/base/filetimes.h"
#include "platform/sys/codepage.h"

#include "core/fs/filesystem.h"
#include "core/fs/ownentries.h"
#include "core/log/logger.h"
#include "model/project/project.h"
#include "model/project/projectentries.h"
#include "model/project/projectnames.h"

namespace k7700
{

namespace
{

constexpr int32_t kOperationFailed = 24;

// Deletes a file or folder tree and then its folder when that is empty.
void delete_and_prune(const std::wstring& path, const std::wstring& folder)
{
    // The folder itself goes only with its last entry, so what other items still keep there stays.
    delete_any(path, nullptr);
    if (is_dir(folder) && is_dir_empty(folder))
        delete_dir_if_empty(folder);
}

} // namespace

ProjectAnalyser::DeleteOptions ProjectAnalyser::AllOptions()
{
    return DeleteOptions{true, true, true, true, true, true, true, true, true};
}

void ProjectAnalyser::DeleteItemFiles(const std::wstring& folder, int32_t id)
{
    // Nothing is deleted through a link: a project folder, or a "data",
    // "records" or "images" folder of it, that is one leads out of the
    // project to what is not the program's.
    if (is_link(folder))
        return;
    const std::pair<std::wstring, std::wstring> places[] = {
        {project_data_file(folder, id), project_data_dir(folder)},
        {project_records_subdir(folder, id), project_records_dir(folder)},
        {project_images_subdir(folder, id), project_images_dir(folder)},
    };
    // Each parent is tested on its own: with "images" a link, the item's entries in "data" and
    // "records" still go.
    for (const auto& [path, parent] : places) {
        if (!is_link(parent))
            delete_and_prune(path, parent);
    }
}

// Changes only the item passed in, not its files or the project's list. With dropPrevious and not
// dropKept, a valid last value is stored as the kept value before it is lost; dropKept counts only
// together with dropPrevious.
void ProjectAnalyser::ResetMeasurement(k7700_item& item, bool dropPrevious, bool dropKept)
{
    MeasDefinition& definition = item.data.definition;
    if (dropPrevious) {
        definition.FreePreviousValue();
        if (dropKept)
            definition.FreeKeptValue();
        else if (is_valid_entry(definition.last_value))
            definition.SetKeptValue(definition.last_value);
    }
    definition.state = 0;
    // Reset at the end, because SetKeptValue above still needs the last value.
    definition.ResetLastValue();
}

void ProjectAnalyser::DropMember(const char* member, int32_t id)
{
    if (!extension_.isObject() || !extension_.isMember(member))
        return;
    Json::Value& entries = extension_[member];
    const std::string key = std::to_string(id);
    if (entries.isObject() && entries.isMember(key)) {
        entries.removeMember(key);
        extension_modified_ = true;
    }
}

// Applies the options to the items at positions from first up to, but not including, end. With
// remove unset the items stay and are rewritten through ReplaceAt. With it set, the data files,
// reference, notices and extension entries go whatever the other flags say, since no item would
// refer to them any more.
void ProjectAnalyser::DeleteRange(uint32_t first, uint32_t end, const DeleteOptions& options)
{
    if (end == 0)
        return;
    const std::wstring folder = Folder();
    const bool keep = !options.remove;
    // Walks from the back, so RemoveAt never shifts a position still to come: first 2 and end 5
    // give 4, 3, 2. The comparison precedes the decrement, so with first 0 the body never sees a
    // wrapped position.
    for (uint32_t position = end; position-- > first;) {
        if (position >= items_.size())
            break;
        k7700_item& item = *items_[position];
        const int32_t id = item.id;
        if (item.data.kind == ItemKind::Meas) {
            // For an item that stays, clearing the status alone sets the state to 0 and keeps the
            // files. When delete_data is set as well, the next branch takes over and resets more
            // than the state.
            if (options.clear_status && !options.delete_data) {
                if (keep) {
                    k7700_item copy = item;
                    copy.data.definition.state = 0;
                    ReplaceAt(copy, position, false);
                } else {
                    DeleteItemFiles(folder, id);
                }
            } else if (options.delete_data || !keep) {
                if (keep) {
                    k7700_item copy = item;
                    ResetMeasurement(copy, options.drop_previous, options.drop_kept);
                    ReplaceAt(copy, position, false);
                }
                DeleteItemFiles(folder, id);
            }
            if (options.delete_reference || !keep)
                delete_and_prune(project_ref_file(folder, id), project_ref_dir(folder));
            if (options.drop_borders || !keep)
                DropMember("borders", id);
            if (options.drop_limits || !keep)
                DropMember("limits", id);
        }
        if (options.delete_notices || !keep)
            delete_and_prune(project_notices_file(folder, id), project_notices_dir(folder));
        if (!keep)
            RemoveAt(position);
    }
}

int32_t ProjectAnalyser::DeleteItem(int32_t parentId, int32_t id, const DeleteOptions& options)
{
    const uint32_t position = IndexOf(id);
    if (position >= items_.size())
        return kProjectNoItem;
    if (items_[position]->parent != parentId)
        return kProjectBadParent;
    // The range runs from the item to the end of its subtree, so the options also reach the
    // measurements below it.
    DeleteRange(position, SubtreeEnd(position), options);
    return kProjectOk;
}

int32_t ProjectAnalyser::DeleteItemFully(int32_t parentId, int32_t id)
{
    return DeleteItem(parentId, id, AllOptions());
}

// An item without data is removed outright. One with data is only marked inactive, so its results
// stay until PurgeInactive removes it; `out` is then set to the project's item, but is left
// untouched on the earlier returns.
int32_t ProjectAnalyser::DeleteMeasurement(int32_t parentId, int32_t id, k7700_item** out)
{
    if (!HasData(id, false))
        return DeleteItemFully(parentId, id);
    k7700_item* stored = GetItem(id);
    if (stored == nullptr)
        return kProjectNoItem;
    if (stored->data.kind != ItemKind::Meas)
        return kProjectKindMismatch;
    if (stored->parent != parentId)
        return kProjectBadParent;
    k7700_item copy = *stored;
    copy.data.definition.active = false;
    const int32_t result = UpdateItem(copy, true);
    if (out != nullptr)
        *out = GetItem(id);
    return result;
}

int32_t ProjectAnalyser::DeleteMeasurementData(int32_t parentId, int32_t id, bool dropPrevious)
{
    DeleteOptions options;
    options.clear_status = true;
    options.delete_data = true;
    options.drop_previous = dropPrevious;
    return DeleteItem(parentId, id, options);
}

int32_t ProjectAnalyser::PurgeInactive(int32_t id)
{
    // The ids are collected first because DeleteItemFully changes the item list, and the pointers
    // from GetSubtree must not be used after that.
    std::vector<std::pair<int32_t, int32_t>> inactive;
    for (const k7700_item* item : GetSubtree(id)) {
        if (item->data.kind == ItemKind::Meas && !item->data.definition.active)
            inactive.emplace_back(item->parent, item->id);
    }
    for (const auto& [parent, meas] : inactive) {
        const int32_t result = DeleteItemFully(parent, meas);
        if (result != kProjectOk)
            return result;
    }
    return kProjectOk;
}

std::wstring ProjectAnalyser::GetClearLogPath() const
{
    return join_path(Folder(), L"clearchecks");
}

// Appends one entry of the form time;what;result around the call of `clear`. The part before the
// result is flushed first, so an interrupted clearing leaves an entry without "ok" or "err".
int32_t ProjectAnalyser::LogClearing(const std::string& what, const std::function<int32_t()>& clear)
{
    sys::SYSTEMTIME st{};
    sys::GetLocalTime(st);
    sys::FILETIME now{};
    sys::SystemTimeToFileTime(st, now);
    const std::string path = sys::wide_to_utf8(GetClearLogPath());
    std::ofstream log(path, std::ios::binary | std::ios::app);
    if (!log)
        return kOperationFailed;
    // The separator goes before an entry, not after it, so the first entry starts the file and the
    // result can still be added to the last line.
    if (file_size(GetClearLogPath()) > 0)
        log << '\n';
    write_filetime(now, log);
    log << ';' << what << ';';
    log.flush();
    // No record, no clearing: `clear` has not run when this returns.
    if (!log)
        return kOperationFailed;
    const int32_t result = clear();
    log << (result != kProjectOk ? "err" : "ok");
    log.flush();
    return result;
}

int32_t ProjectAnalyser::ClearChecks(int32_t parentId, int32_t id)
{
    return LogClearing(std::to_string(id), [&] {
        DeleteOptions options;
        options.clear_status = true;
        return DeleteItem(parentId, id, options);
    });
}

int32_t ProjectAnalyser::ClearAllChecks()
{
    return LogClearing("-", [&] {
        DeleteOptions options;
        options.clear_status = true;
        DeleteRange(0, Count(), options);
        return kProjectOk;
    });
}

// Sorts the folder's entries into two lists first and deletes afterwards, so the directory is not
// changed while it is read. A failed deletion returns false at once, with the folders before it
// already gone.
bool ProjectAnalyser::RemoveMeasuredFolders(const std::wstring& rootDir, const std::wstring& name)
{
    // The folders of measured data ("data", "images", "records") and the
    // trend sub-projects go with what the program wrote in them; the kept
    // folders, the project's files and whatever the program never writes (a
    // user's folder or file inside those, a link) stay.
    const std::wstring folder = join_path(rootDir, name);
    const OwnEntries& rule = project_entries();
    std::vector<std::wstring> doomed;
    std::vector<std::wstring> foreign;
    DirIterator it(folder);
    while (it.Next()) {
        const std::wstring& entry = it.GetName();
        // Tested before IsDirectory, so that a link to a folder is neither entered nor deleted.
        if (it.IsLink()) {
            foreign.push_back(it.GetPath());
            continue;
        }
        if (!it.IsDirectory() || entry == kRefFolder || entry == kBordersFolder || entry == kNoticesFolder)
            continue;
        // No rule means an unknown folder, which stays. One holding only known entries goes whole;
        // a mixed one is split entry by entry into both lists.
        const OwnEntries* inside = rule.OwnFolder(it.GetPath(), entry);
        if (inside == nullptr)
            foreign.push_back(it.GetPath());
        else if (holds_only_own(it.GetPath(), *inside))
            doomed.push_back(it.GetPath());
        else
            sort_own_entries(it.GetPath(), *inside, doomed, foreign);
    }
    log_left_entries(foreign, L"Clear measurements");
    for (const std::wstring& path : doomed) {
        if (delete_any(path, nullptr) != kResultOk)
            return false;
    }
    return true;
}

// Works from disc to memory: the clearing log, then the folders, then the items. A failure on disc
// returns before DeleteRange, so the measurement definitions then still hold their values.
int32_t ProjectAnalyser::ClearMeasurements(bool dropPrevious, bool dropKept)
{
    // A project that is a link is not the program's to clear: its data
    // lie elsewhere.
    if (is_link(Folder())) {
        MainLog.LogFormat(0, L"%s is a link; not followed, left as it is (Clear measurements)",
                          Folder().c_str());
        return kOperationFailed;
    }
    const std::wstring log = GetClearLogPath();
    if (exists(log) && !delete_file(nullptr, log))
        return kOperationFailed;
    if (!RemoveMeasuredFolders(root_, name_))
        return kOperationFailed;
    DeleteOptions options;
    options.clear_status = true;
    options.delete_data = true;
    options.drop_previous = dropPrevious;
    options.drop_kept = dropKept;
    DeleteRange(0, Count(), options);
    return kProjectOk;
}

// `item` is reset even when UpdateItem refuses it. The files are deleted only after the project
// has taken the reset item, so a refusal costs no measured data on disc.
int32_t ProjectAnalyser::ResetAndDeleteData(k7700_item& item, bool dropPrevious, bool dropKept)
{
    ResetMeasurement(item, dropPrevious, dropKept);
    const int32_t result = UpdateItem(item, false);
    if (result != kProjectOk)
        return result;
    DeleteItemFiles(Folder(), item.id);
    return kProjectOk;
}

} // namespace k7700
