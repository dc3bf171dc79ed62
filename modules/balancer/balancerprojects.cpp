/*
 * Serves the project list by passing each request to ProjectBalancer for the files under root, or
 * to a disc exchange for the copies on the data disc. Names are checked here first, before they
 * become part of a path. A rename touches both places, the local file first, and is taken back if
 * the disc refuses it. Import, export and marking go through flashDisc, while renaming on the disc
 * goes through the separate pointer disc; either may be null.
 */
#include "modules/balancer/balancerprojects.h"

#include <algorithm>

#include "core/fs/filesystem.h"
#include "device/instrument/instrumentglobals.h"
#include "files/datadisc.h"
#include "model/project/project.h"
#include "modules/balancer/projectbalancer.h"
#include "platform/sys/cstring.h"
#include "platform/sys/safesave.h"
#include "platform/sys/wintime.h"
#include "text/datetexts.h"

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
    // When the folder cannot be listed, no row is added.
    if (list_files(entries, root, L"*") != 0)
        return;
    // Each project with the last change of its file, in local time.
    std::vector<std::pair<std::wstring, std::wstring>> rows;
    rows.reserve(entries.size());
    for (const auto& entry : entries) {
        // The files that saving keeps beside a project are not projects and get no row.
        if (sys::is_save_protocol_name(entry.cFileName))
            continue;
        sys::FILETIME local{};
        const bool converted = sys::FileTimeToLocalFileTime(entry.ftLastWriteTime, local);
        // A time that cannot be converted leaves the sub text empty, and the project is still
        // listed.
        rows.emplace_back(entry.cFileName, converted ? FileTimeToText(&local).str() : std::wstring());
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return CString(a.first).CompareNoCase(b.first.c_str()) < 0;
    });
    for (const auto& [name, time] : rows)
        // The project's time under its name's line, as a row's sub text.
        list.AddRow(name, std::wstring(), time, std::wstring());
}

int32_t BalancerProjectManager::CreateProject(const std::wstring& name)
{
    if (!is_project_name(name))
        return kProjectInvalidName;
    // The name is checked before this call because it becomes a file name under root.
    return ProjectBalancer::CreateProject(root, name, defaults);
}

int32_t BalancerProjectManager::CopyProject(const std::wstring& source, const std::wstring& name)
{
    // Both names are checked, since the source is opened by its name as well.
    if (!is_project_name(source) || !is_project_name(name))
        return kProjectInvalidName;
    return ProjectBalancer::CreateFromTemplate(root, name, source);
}

int32_t BalancerProjectManager::RenameProject(const std::wstring& oldName, const std::wstring& newName)
{
    if (!is_project_name(oldName) || !is_project_name(newName))
        return kProjectInvalidName;
    const int32_t code = ProjectBalancer::RenameProject(root, oldName, newName);
    // The local result is final when the local rename failed, when there is no disc, or when the
    // disc reports success. Only a refusal by the disc goes on to the undo below.
    if (code != 0 || disc == nullptr || disc->RenameProject(flashFolder, oldName, newName))
        return code;
    // The two copies keep one name: the local rename goes back.
    ProjectBalancer::RenameProject(root, newName, oldName);
    return kProjectFailed;
}

int32_t BalancerProjectManager::DeleteProject(const std::wstring& name)
{
    if (!is_project_name(name))
        return kProjectInvalidName;
    // Acts on root alone; nothing is asked of the disc from here.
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
    // An invalid name counts as having no content, without any file being looked at.
    return is_valid_file_name(name) && ProjectBalancer::HasMeasurements(root, name);
}

void BalancerProjectManager::ImportFromFlash()
{
    if (flashDisc != nullptr)
        flashDisc->ImportProjects(flashFolder, root);
}

bool BalancerProjectManager::CanExport(const std::wstring& name)
{
    // Judges the form of the name only, not whether the project exists.
    return is_valid_file_name(name);
}

void BalancerProjectManager::Export(const std::vector<std::wstring>& names)
{
    if (flashDisc == nullptr)
        return;
    // A failed or cancelled copy ends the export: the user has been told.
    for (const std::wstring& name : names)
        if (is_valid_file_name(name) && !flashDisc->CopyDir(join_path(root, name), flashFolder))
            return;
}

void BalancerProjectManager::MarkOnFlash(const std::wstring& name)
{
    if (flashDisc != nullptr && is_valid_file_name(name))
        flashDisc->PrepareDir(flashFolder, name);
}

void BalancerDiscExchange::ImportProjects(const std::wstring& flashFolder, const std::wstring& target)
{
    ImportFilesFromFlashDisc(flashFolder, target);
}

bool BalancerDiscExchange::CopyDir(const std::wstring& source, const std::wstring& flashFolder)
{
    // Either slash ends the folder part: "/projects/Fan" is split into "/projects" and "Fan". A
    // path without a slash names no folder and is refused.
    const size_t cut = source.find_last_of(L"/\\");
    if (cut == std::wstring::npos)
        return false;
    return CopyDirToFlashDisc(flashFolder, source.substr(0, cut), {source.substr(cut + 1)});
}

bool BalancerDiscExchange::RenameProject(const std::wstring& flashFolder, const std::wstring& oldName,
                                         const std::wstring& newName)
{
    // Nothing needs renaming when the disc is not in use, and true keeps the manager from undoing
    // its local rename. The disc's path is not asked for in that case.
    if (!GlobalSettings().useFlash || !UseFlashDisc())
        return true;
    const std::wstring disc = GetFlashDiscPathPrompt();
    if (disc.empty())
        return false;
    const std::wstring from = join_path3(disc, flashFolder, oldName);
    const std::wstring to = join_path3(disc, flashFolder, newName);
    if (!exists(from))
        return true;
    // The target is looked for first so that the move cannot replace another project on the disc.
    return !exists(to) && move_file(nullptr, from, to);
}

void BalancerDiscExchange::PrepareDir(const std::wstring& flashFolder, const std::wstring& name)
{
    // The folder comes from this object's own root, not from the manager. It must be set
    // beforehand, or nothing is copied.
    if (!root.empty() && is_valid_file_name(name))
        CopyDirToFlashDisc(flashFolder, root, {name});
}

} // namespace k7700
