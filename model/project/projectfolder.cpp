// Operations on whole project folders: creating, renaming and deleting them,
// and reading the root item or the data folders without opening the project.

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "core/base/textconv.h"
#include "core/fs/filesystem.h"
#include "core/io/datarecordheader.h"
#include "core/io/stream.h"
#include "model/buffer/databuffer.h"
#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/codepage.h"
#include "platform/sys/safesave.h"
#include "platform/sys/wholefile.h"

namespace k7700
{

// Both names are checked before either is joined to `rootDir`, so the move stays inside that
// folder. Renaming an existing folder to its own name gives `kProjectNameExists`, since the target
// is then already there.
int32_t Project::RenameDir(const std::wstring& rootDir, const std::wstring& newName,
                           const std::wstring& oldName)
{
    if (!is_valid_file_name(newName) || !is_valid_file_name(oldName))
        return kProjectInvalidName;
    const std::wstring target = join_path(rootDir, newName);
    if (exists(target))
        return kProjectNameExists;
    return sys::rename_synced(join_path(rootDir, oldName), target) == 0 ? kProjectOk : kProjectFailed;
}

// Builds the project in memory around a copy of `root`, lets `fill` add to it and saves it. `fill`
// may be empty; it gets the caller's `root`, not the stored copy. The folder is made by this call,
// so a failed save can delete it whole without touching older data.
int32_t ProjectAnalyser::CreateNew(const std::wstring& rootDir, const std::wstring& name,
                                   const k7700_item& root,
                                   const std::function<void(ProjectAnalyser&, const k7700_item&)>& fill)
{
    if (!is_valid_file_name(name))
        return kProjectInvalidName;
    const std::wstring folder = join_path(rootDir, name);
    // A name taken by a folder is refused: a new script there would replace
    // the tree of the project (or whatever folder) that holds it.
    if (exists(folder))
        return kProjectNameExists;
    const int created = create_dirs(folder);
    if (created != 0)
        return created;
    ProjectAnalyser project;
    project.root_ = rootDir;
    project.name_ = name;
    auto copy = std::make_unique<k7700_item>(root);
    // The root is its own parent: with id 1 its parent becomes 1, whatever the caller's item held.
    copy->parent = copy->id;
    project.PushBack(std::move(copy));
    if (fill)
        fill(project, root);
    const int32_t result = project.Save();
    project.Close();
    if (result != kProjectOk)
        delete_dir_code(folder, nullptr);
    return result;
}

// Reads just the start of the script: two 32-bit words, 8 bytes, the first being the version, then
// one item, the root. The version is checked before the item is read. Use `root` only when the
// result is true.
bool ProjectAnalyser::ReadRootItem(const std::wstring& folder, k7700_item& root)
{
    StreamFileBuffered stream;
    if (!stream.OpenRead(join_path(folder, kScriptName)))
        return false;
    uint32_t header[2] = {};
    if (!stream.Read(header, sizeof header) || ClassifyScriptVersion(header[0]) != kProjectOk)
        return false;
    return root.Read(stream);
}

// A script that cannot be read gives `Meas`, so the result alone does not tell an unreadable
// project from one with a root of that kind.
uint32_t ProjectAnalyser::GetRootKindOf(const std::wstring& rootDir, const std::wstring& name)
{
    k7700_item root;
    if (!ReadRootItem(join_path(rootDir, name), root))
        return static_cast<uint32_t>(ItemKind::Meas);
    return static_cast<uint32_t>(root.data.kind);
}

// True for the root kinds 0 and 1; an unreadable script gives false.
bool ProjectAnalyser::IsMachineTreeDir(const std::wstring& rootDir, const std::wstring& name)
{
    k7700_item root;
    return ReadRootItem(join_path(rootDir, name), root) && static_cast<uint32_t>(root.data.kind) < 2;
}

bool ProjectAnalyser::HasDataFolders(const std::wstring& rootDir, const std::wstring& name)
{
    const std::wstring folder = join_path(rootDir, name);
    if (is_dir(project_data_dir(folder)) || is_dir(project_records_dir(folder)) ||
        is_dir(project_images_dir(folder)))
        return true;
    // Reached only when none of the three fixed folders exists. The scan ends at the first match,
    // and a plain file with a timestamp name does not count.
    DirIterator it(folder);
    while (it.Next()) {
        if (it.IsDirectory() && is_timestamp_name(it.GetName().c_str()))
            return true;
    }
    return false;
}

int32_t ProjectAnalyser::CopyStructure(const std::wstring& rootDir, const std::wstring& newName,
                                       const std::wstring& sourceName)
{
    if (!is_valid_file_name(newName))
        return kProjectInvalidName;
    // The source is loaded before the target folder is made, so a source that fails to load leaves
    // no empty folder behind.
    ProjectAnalyser source;
    const int32_t loaded = source.Load(rootDir, sourceName, true);
    if (loaded != kProjectOk)
        return loaded;
    const std::wstring folder = join_path(rootDir, newName);
    // An existing folder is accepted, unlike in `CreateNew`. It may hold an old summary, which
    // `GetProjectInfo` would return without looking at the new script, hence the removal after the
    // save.
    if (!is_dir(folder)) {
        const int created = create_dirs(folder);
        if (created != 0)
            return created;
    }
    ProjectAnalyser copy;
    copy.root_ = rootDir;
    copy.name_ = newName;
    for (const auto& item : source.items_) {
        const bool meas = item->data.kind == ItemKind::Meas;
        if (meas && !item->data.definition.active)
            continue;
        // The source's item keeps its values. An item with id 7, link id 3 and cell id 12 is
        // passed on with id 7 and two zeros; its parent id is kept too, so the tree holds
        // together.
        auto cleared = std::make_unique<k7700_item>(*item);
        cleared->link_id = 0;
        cleared->cell_id = 0;
        if (meas)
            cleared->data.definition.ClearOwned();
        copy.PushBack(std::move(cleared));
    }
    const int32_t saved = copy.Save();
    if (saved != kProjectOk)
        return saved;
    // The copy has no summary of its own yet.
    sys::remove_saved_file(join_path(folder, kInfoName));
    copy_file_code(source.GetExtensionPath(), copy.GetExtensionPath(), false, nullptr, nullptr);
    return kProjectOk;
}

// A stored summary is taken as it is and ends the call. Otherwise it is worked out from the script
// and stored for the next call. Without an accepted script nothing is written, so a later call
// tries again.
void ProjectAnalyser::GetProjectInfo(const std::wstring& rootDir, const std::wstring& name, ProjectInfo& info)
{
    info = ProjectInfo{};
    const std::wstring folder = join_path(rootDir, name);
    if (!is_dir(folder) || ReadInfo(folder, info))
        return;
    StreamFileBuffered stream;
    if (!stream.OpenRead(join_path(folder, kScriptName)))
        return;
    uint32_t header[2] = {};
    if (!stream.Read(header, sizeof header) || ClassifyScriptVersion(header[0]) != kProjectOk)
        return;
    k7700_item item;
    if (item.Read(stream))
        info.root_kind = static_cast<uint32_t>(item.data.kind);
    // Status 0 stands for a project without data folders, and its remaining items are not read.
    // The root was consumed above, so the tally starts with the second item.
    info.status = 0;
    if (HasDataFolders(rootDir, name)) {
        MeasuredTally tally;
        while (item.Read(stream)) {
            if (item.data.kind == ItemKind::Meas)
                tally.Add(item.data.definition.state);
        }
        info.status = tally.Status(1);
    }
    WriteInfo(folder, info);
}

// The notices file is found through the root's id, so the script must be read first; if that
// fails, the file is not looked for.
bool ProjectAnalyser::RootHasNotices(const std::wstring& rootDir, const std::wstring& name)
{
    const std::wstring folder = join_path(rootDir, name);
    k7700_item root;
    return ReadRootItem(folder, root) && is_file(project_notices_file(folder, root.id));
}

int32_t ProjectAnalyser::ClearProjectChecks(const std::wstring& rootDir, const std::wstring& name)
{
    ProjectAnalyser project;
    int32_t result = project.Load(rootDir, name, false);
    if (result != kProjectOk)
        return result;
    result = project.ClearAllChecks();
    // The script is written only when the clearing changed something, so otherwise the file stays
    // as it was.
    if (result == kProjectOk && (project.IsStructureModified() || project.IsContentModified()))
        result = project.Save();
    project.Close();
    return result;
}

int32_t ProjectAnalyser::ClearProjectMeasurements(const std::wstring& rootDir, const std::wstring& name)
{
    ProjectAnalyser project;
    int32_t result = project.Load(rootDir, name, false);
    if (result != kProjectOk)
        return result;
    result = project.ClearMeasurements(true, false);
    if (result == kProjectOk && (project.IsStructureModified() || project.IsContentModified()))
        result = project.Save();
    // The extension has its own change mark and is saved apart from the script. It is left
    // unwritten when the clearing or the script's save failed.
    if (result == kProjectOk && project.IsExtensionModified())
        result = project.SaveExtension();
    project.Close();
    return result;
}

void ProjectAnalyser::DumpScript() const
{
    // Without both parts there is no project folder to write the listing to.
    if (root_.empty() || name_.empty())
        return;
    std::FILE* file = open_write(join_path(Folder(), L"script.txt"));
    if (file == nullptr)
        return;
    for (uint32_t position = 0; position < items_.size(); ++position) {
        const k7700_item& item = *items_[position];
        std::fprintf(file, "%2d", static_cast<int>(position));
        // The indentation follows the kind, not the depth of the parent chain: kind 2 gives 10
        // spaces.
        for (int level = 0; level < static_cast<int>(item.data.kind); ++level)
            std::fputs("     ", file);
        char idText[100] = {};
        item.GetIdTextFull(idText, sizeof idText);
        const bool valid = item.data.kind != ItemKind::Meas || item.data.definition.active;
        // The length is bounded by the size of the array, so a name that fills it without a
        // terminating zero is not read past its end.
        std::fprintf(file, "%.*s, id: %5d, cell id: %5d, parent: %5d, valid: %d, flags: %d, %s\n",
                     static_cast<int>(strnlen(item.name, sizeof item.name)), item.name, item.id, item.cell_id,
                     item.parent, valid ? 1 : 0, GetSubtreeStatus(item.id), idText);
    }
    close_file(file);
}

// Items are compared pairwise in stored order, so the same items in another order count as
// different. Whether a measurement has data is asked of each project separately.
bool ProjectAnalyser::IsSameAs(const ProjectAnalyser& other) const
{
    if (items_.size() != other.items_.size())
        return false;
    for (size_t i = 0; i < items_.size(); ++i) {
        const k7700_item& mine = *items_[i];
        const k7700_item& theirs = *other.items_[i];
        if (mine != theirs)
            return false;
        if (mine.data.kind == ItemKind::Meas && HasData(mine.id, true) != other.HasData(theirs.id, true))
            return false;
    }
    // The presence of the two files is compared, not their content; a file missing on both sides
    // counts as equal.
    for (const wchar_t* marker : {L"script.kr7", L"error.kr7"}) {
        if (exists(join_path(Folder(), marker)) != exists(join_path(other.Folder(), marker)))
            return false;
    }
    return true;
}

// Makes a new script from what lies on disk: a default root, then one measurement for each usable
// data file or records folder, all directly below the root. `root_` and `name_` must be set before
// the call. The items are freed whatever the save returned, so the project must be loaded again
// before use.
int32_t ProjectAnalyser::RebuildFromData()
{
    FreeItems();
    auto root = std::make_unique<k7700_item>();
    k7700_item::MakeDefaultMeasPlace(*root);
    root->SetName(sys::wide_to_utf8(name_).c_str(), 65001);
    root->parent = root->id;
    // Kept aside because `root` is null after the move below.
    const int32_t rootId = root->id;
    PushBack(std::move(root));

    const std::wstring dataDir = project_data_dir(Folder());
    DirEntries files;
    list_files(files, dataDir, L"*");
    // The order decides which file wins when two carry the same id: the first one.
    sort_dir_entries(files);
    for (const auto& entry : files) {
        StreamFileBuffered stream;
        if (!stream.OpenRead(join_path(dataDir, entry.cFileName)))
            continue;
        // The first record of a data file always carries its type record.
        DataRecordHeader header;
        DataCellTypeParam type;
        if (!DataBuffer::ReadFirstHeader(stream, header, type))
            continue;
        const auto id = static_cast<int32_t>(header.cellId);
        // A file of the root's id or a second file of one id would give two
        // items one id.
        if (Contains(id))
            continue;
        auto meas = std::make_unique<k7700_item>();
        k7700_item::MakeDefaultMeas(*meas);
        meas->id = id;
        meas->parent = rootId;
        meas->data.definition.cell_type = type;
        PushBack(std::move(meas));
    }

    // A measurement that recorded signals keeps them in "Records_<id>": the
    // first record there that opens gives a recording measurement of that id
    // with the record's channels, sampling and recorder settings.
    const std::wstring recordsDir = project_records_dir(Folder());
    DirEntries folders;
    list_subdirs(folders, recordsDir, nullptr, L"*");
    sort_dir_entries(folders);
    for (const auto& folder : folders) {
        const std::wstring folderName = folder.cFileName;
        const size_t underscore = folderName.find(L'_');
        if (underscore == std::wstring::npos)
            continue;
        // The id follows the first underscore: in "Records_12" that is index 7, so parsing starts
        // at index 8 and gives 12. Text that is no number, as in "Records_x", gives 0 and is
        // skipped. An id already taken from a data file is skipped too, so data files have
        // precedence.
        const auto id = static_cast<int32_t>(std::wcstol(folderName.c_str() + underscore + 1, nullptr, 10));
        if (id == 0 || Contains(id))
            continue;
        const std::wstring recordDir = join_path(recordsDir, folderName);
        DirEntries records;
        list_subdirs(records, recordDir, nullptr, L"*");
        sort_dir_entries(records);
        for (const auto& record : records) {
            ProjectRecorder recorder;
            if (recorder.Open(recordDir, record.cFileName) != 0)
                continue;
            auto meas = std::make_unique<k7700_item>();
            k7700_item::MakeDefaultMeas(*meas);
            meas->id = id;
            meas->parent = rootId;
            DataCellTypeParam& type = meas->data.definition.cell_type;
            type.SetType(DT_RECORD, 0, true);
            type.params.recorder.signalSource = recorder.GetInfo().header.GetSource();
            type.params.recorder.recordSettings = recorder.GetInfo().settings;
            PushBack(std::move(meas));
            // One record is enough; another would add a second item with the same id. If no record
            // opens, the folder adds nothing.
            break;
        }
    }

    const int32_t result = Save();
    FreeItems();
    return result;
}

int32_t ProjectAnalyser::DeleteProjectDir(const std::wstring& rootDir, const std::wstring& name)
{
    // Checked before the join, because an empty name or ".." would turn the deletion on the root
    // folder or the one above it.
    if (!is_valid_file_name(name))
        return kProjectInvalidName;
    return delete_dir_code(join_path(rootDir, name), nullptr);
}

} // namespace k7700
