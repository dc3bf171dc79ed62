/*
 * Carries out the project operations directly on the sub-folders of `root`, without opening a
 * project script. The operations that take a name check it first and only then build a path with
 * `PathOf`, which does no checking itself. `root` must be set before use, as must `flashFolder`
 * where a data disc is given. Copies to and from the disc are handed to `flashDisc`, while the
 * rest goes to the file system functions, whose error codes are partly passed on unchanged.
 */
#include "model/project/projectmanager.h"

#include <algorithm>

#include "core/fs/filesystem.h"
#include "model/project/project.h"
#include "platform/sys/cstring.h"

namespace k7700
{

void ProjectManager::AddToList(IProjectList& list, const std::wstring& name)
{
    list.AddRow(name, std::wstring(), std::wstring(), std::wstring());
}

std::wstring ProjectManagerForDirectories::PathOf(const std::wstring& name) const
{
    return join_path(root, name);
}

void ProjectManagerForDirectories::ListProjects(IProjectList& list)
{
    DirEntries entries;
    // If listing fails, the list gets no rows.
    if (list_subdirs(entries, root, nullptr, L"*") != 0)
        return;
    std::vector<std::wstring> names;
    names.reserve(entries.size());
    for (const auto& entry : entries)
        names.emplace_back(entry.cFileName);
    // Ignoring case puts "alpha" before "Beta"; a plain comparison would put the capital first.
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return CString(a).CompareNoCase(b.c_str()) < 0;
    });
    for (const std::wstring& name : names)
        AddToList(list, name);
}

int32_t ProjectManagerForDirectories::CreateProject(const std::wstring& name)
{
    if (!is_valid_file_name(name))
        return kProjectInvalidName;
    const std::wstring path = PathOf(name);
    if (exists(path))
        return kProjectNameExists;
    return create_dirs(path);
}

int32_t ProjectManagerForDirectories::CopyProject(const std::wstring& source, const std::wstring& name)
{
    if (!is_valid_file_name(source) || !is_valid_file_name(name))
        return kProjectInvalidName;
    const std::wstring path = PathOf(name);
    if (exists(path))
        return kProjectNameExists;
    // The target was just found to be missing, so the folder removed after a failed copy is the
    // one made here.
    const int created = create_dirs(path);
    if (created != 0)
        return created;
    const int copied = copy_dir_code(PathOf(source), path, nullptr, nullptr);
    // A half copy would show up as a project of its own.
    if (copied != 0)
        delete_dir_code(path, nullptr);
    return copied;
}

int32_t ProjectManagerForDirectories::RenameProject(const std::wstring& oldName, const std::wstring& newName)
{
    if (!is_valid_file_name(oldName) || !is_valid_file_name(newName))
        return kProjectInvalidName;
    // `RenameDir` takes the new name before the old one, the reverse of this method's order.
    return Project::RenameDir(root, newName, oldName);
}

int32_t ProjectManagerForDirectories::DeleteProject(const std::wstring& name)
{
    if (!is_valid_file_name(name))
        return kProjectInvalidName;
    return delete_dir_code(PathOf(name), nullptr);
}

int32_t ProjectManagerForDirectories::ClearProject(const std::wstring& name)
{
    if (!is_valid_file_name(name))
        return kProjectInvalidName;
    const std::wstring path = PathOf(name);
    // A missing folder is a failure here; it is not created.
    if (!is_dir(path))
        return kProjectFailed;
    return clear_dir(nullptr, path, nullptr) ? 0 : kProjectFailed;
}

bool ProjectManagerForDirectories::HasContent(const std::wstring& name)
{
    if (!is_valid_file_name(name))
        return false;
    const std::wstring path = PathOf(name);
    // A missing folder and an empty one both give false.
    return is_dir(path) && !is_dir_empty(path);
}

void ProjectManagerForDirectories::ImportFromFlash()
{
    if (flashDisc != nullptr)
        flashDisc->ImportProjects(flashFolder, root);
}

void ProjectManagerForDirectories::Export(const std::vector<std::wstring>& names)
{
    if (flashDisc == nullptr)
        return;
    // An invalid name is passed over, but a failed copy ends the export. With "A", "..", "B", "C"
    // and a failure at "B", "A" has been copied, ".." skipped and "C" is not tried.
    for (const std::wstring& name : names) {
        if (is_valid_file_name(name) && !flashDisc->CopyDir(PathOf(name), flashFolder))
            return;
    }
}

void ProjectManagerForDirectories::MarkOnFlash(const std::wstring& name)
{
    if (flashDisc != nullptr && is_valid_file_name(name))
        flashDisc->PrepareDir(flashFolder, name);
}

} // namespace k7700
