/*
 * Creates, copies and clears balancing projects as folders, leaving the storage itself to
 * AdvBalancerProject. Names are checked before a path is built from them, and a taken target name
 * is refused before anything is loaded or saved. The int32_t methods return 0 on success, 12 for
 * an unusable name, 9 for a taken one, or the code that Load, Save or SaveAs gave.
 */
#include "modules/advbalancer/advprojectmanager.h"

#include "core/fs/filesystem.h"
#include "modules/advbalancer/advproject.h"

namespace k7700
{

namespace
{

// A plain folder name: no separator, not "." or "..".
bool plain_name(const std::wstring& name)
{
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"/\\") == std::wstring::npos;
}

} // namespace

AdvBalancerProjectManager::AdvBalancerProjectManager(const BalancerRecord* record)
{
    // The lambda keeps the pointer, not a copy, so each new project sees the record's current
    // values; the record must outlive this manager.
    if (record != nullptr)
        defaults_ = [record] { return *record; };
}

int32_t AdvBalancerProjectManager::CreateProject(const std::wstring& name)
{
    if (!plain_name(name))
        return 12;
    if (exists(PathOf(name)))
        return 9;
    AdvBalancerSettings settings;
    if (defaults_)
        settings.FromBalancerRecord(defaults_());
    settings.Normalize();
    AdvBalancerProject project(settings);
    return project.SaveAs(PathOf(name));
}

int32_t AdvBalancerProjectManager::CopyProject(const std::wstring& source, const std::wstring& name)
{
    if (!plain_name(source) || !plain_name(name))
        return 12;
    if (exists(PathOf(name)))
        return 9;
    AdvBalancerProject from;
    if (const int code = from.Load(PathOf(source)); code != 0)
        return code;
    AdvBalancerProject copy(from.GetSettings());
    return copy.SaveAs(PathOf(name));
}

int32_t AdvBalancerProjectManager::ClearProject(const std::wstring& name)
{
    if (!plain_name(name))
        return 12;
    AdvBalancerProject project;
    if (const int code = project.Load(PathOf(name)); code != 0)
        return code;
    project.ClearRuns();
    return project.Save();
}

bool AdvBalancerProjectManager::HasContent(const std::wstring& name)
{
    if (!plain_name(name))
        return false;
    AdvBalancerProject project;
    return project.Load(PathOf(name)) == 0 && project.HasRuns();
}

} // namespace k7700
