#include "modules/balancer/balancerprojects.h"

#include <algorithm>

#include "core/fs/filesystem.h"
#include "model/project/project.h"
#include "modules/balancer/projectbalancer.h"
#include "platform/sys/cstring.h"
#include "platform/sys/safesave.h"

namespace k7700
{
namespace
{

// A project's name: a file name that is none of the names the save protocol
// gives the files it keeps beside a project.
bool is_project_name(const std::wstring& name)
{
    return is_valid_file_name(name) && !sys::is_save_protocol_name(name);
}

} // namespace

void BalancerProjectManager::ListProjects(IProjectList& list)
{
    DirEntries entries;
    if (list_files(entries, root, L"*") != 0)
        return;
    std::vector<std::wstring> names;
    names.reserve(entries.size());
    for (const auto& entry : entries)
        if (!sys::is_save_protocol_name(entry.cFileName))
            names.emplace_back(entry.cFileName);
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return CString(a).CompareNoCase(b.c_str()) < 0;
    });
    for (const std::wstring& name : names)
        AddToList(list, name);
}

int32_t BalancerProjectManager::CreateProject(const std::wstring& name)
{
    if (!is_project_name(name))
        return kProjectInvalidName;
    return ProjectBalancer::CreateProject(root, name, defaults);
}

int32_t BalancerProjectManager::CopyProject(const std::wstring& source, const std::wstring& name)
{
    if (!is_project_name(source) || !is_project_name(name))
        return kProjectInvalidName;
    return ProjectBalancer::CreateFromTemplate(root, name, source);
}

int32_t BalancerProjectManager::RenameProject(const std::wstring& oldName, const std::wstring& newName)
{
    if (!is_project_name(oldName) || !is_project_name(newName))
        return kProjectInvalidName;
    return ProjectBalancer::RenameProject(root, oldName, newName);
}

int32_t BalancerProjectManager::DeleteProject(const std::wstring& name)
{
    if (!is_project_name(name))
        return kProjectInvalidName;
    return ProjectBalancer::DeleteProject(root, name);
}

int32_t BalancerProjectManager::ClearProject(const std::wstring& name)
{
    if (!is_project_name(name))
        return kProjectInvalidName;
    return ProjectBalancer::ClearRunsOf(root, name);
}

bool BalancerProjectManager::HasContent(const std::wstring& name)
{
    return is_valid_file_name(name) && ProjectBalancer::HasMeasurements(root, name);
}

void BalancerProjectManager::ImportFromFlash()
{
    if (flashDisc != nullptr)
        flashDisc->ImportProjects(flashFolder, root);
}

bool BalancerProjectManager::CanExport(const std::wstring& name)
{
    return is_valid_file_name(name);
}

void BalancerProjectManager::Export(const std::vector<std::wstring>& names)
{
    if (flashDisc == nullptr)
        return;
    for (const std::wstring& name : names)
        if (is_valid_file_name(name))
            flashDisc->CopyDir(join_path(root, name), flashFolder);
}

void BalancerProjectManager::MarkOnFlash(const std::wstring& name)
{
    if (flashDisc != nullptr && is_valid_file_name(name))
        flashDisc->PrepareDir(flashFolder, name);
}

} // namespace k7700
