/*
 * Manages the project folders of one module on disk. analyzer_mode turns a module number into a
 * folder name, an order file and display words, and the constructor derives from it the root under
 * which the later calls look. ListNames finds the projects and ReadRow gathers what the list shows
 * for one of them, both reading the disk anew each time. Operations that change a project check
 * names first, and rename, delete and clear also refuse a locked project before passing the work
 * on. Those that can fail return a code, with the reason for a refusal.
 */
#include "modules/analyzer/analyzerprojects.h"

#include <algorithm>

#include "core/fs/filesystem.h"
#include "device/instrument/instrument.h"
#include "device/instrument/pointsettings.h"
#include "files/datadisc.h"
#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "platform/sys/codepage.h"
#include "text/langtexts.h"

using k7700::ItemKind;
using k7700::k7700_item;
using k7700::ProjectAnalyser;

namespace
{

// The module types of the page (the main dialog's numbers).
constexpr int32_t kAnalyzer = 1, kRoute = 2, kRunup = 3, kOctave = 9;

// ListNames deletes a file of this name when it finds one left in a project folder.
constexpr const wchar_t* kImportScript = L"script.qlx";
// While this file lies in a project's copy on the disc, IsNotOnDisc treats that copy as not there.
constexpr const wchar_t* kChangeMark = L"script.kr7";

// Joins words with commas: "A" and then "B" give "A, B". An empty word changes nothing, so no
// stray comma appears.
void join_word(std::wstring& text, const std::wstring& word)
{
    if (word.empty())
        return;
    if (!text.empty())
        text += L", ";
    text += word;
}

} // namespace

// Each known module sets one flag with its folder and words. For any other number only `modul` is
// filled in and the rest keeps its defaults.
AnalyzerMode analyzer_mode(int32_t modul)
{
    AnalyzerMode mode;
    mode.modul = modul;
    switch (modul) {
    case kAnalyzer:
        mode.isAnalyzer = true;
        mode.folder = L"KR7analyser";
        mode.orderFile = L"analyzer.txt";
        mode.listTitle = lang::MenuProject::ProjectList();
        mode.itemWord = lang::Menu::Project();
        mode.moduleTitle = lang::Moduls::Analyzer();
        break;
    case kRoute:
        mode.isRoute = true;
        mode.folder = L"KR7route";
        mode.orderFile = L"route.txt";
        mode.listTitle = lang::Analyzer::RouteList();
        mode.itemWord = lang::Menu::Route();
        mode.moduleTitle = lang::Moduls::Route();
        break;
    case kRunup:
        mode.isRunup = true;
        mode.folder = L"KR7runup";
        mode.orderFile = L"runup.txt";
        mode.listTitle = lang::Analyzer::SetList();
        mode.itemWord = lang::Menu::Set();
        mode.moduleTitle = lang::Moduls::Runup();
        break;
    case kOctave:
        mode.isSound = true;
        mode.folder = L"KR7octave";
        mode.orderFile = L"sound.txt";
        mode.listTitle = lang::Analyzer::SetList();
        mode.itemWord = lang::Menu::Set();
        mode.moduleTitle = lang::Moduls::Octave();
        break;
    default:
        break;
    }
    return mode;
}

// Bit 1 means all measured, bit 2 flagged and bit 4 some measured. So 1 or 5 gives the check mark,
// 4 the bullet, and 3 or 6 the exclamation mark. 2 alone gives nothing, because a flag counts only
// once something is measured.
std::wstring measured_state_mark(uint8_t status)
{
    const bool all = (status & 1) != 0, flagged = (status & 2) != 0, some = (status & 4) != 0;
    if (!all && !some)
        return std::wstring();
    if (flagged)
        return L"!";
    return all ? L"\u2713" : L"\u2022";
}

// `mode.folder` is dereferenced here, so it must not be null. An empty one leaves the root empty,
// and ListNames then returns no names.
AnalyzerProjects::AnalyzerProjects(const AnalyzerMode& mode, const std::wstring& dataDir) : mode_(mode)
{
    root = *mode.folder != 0 ? k7700::join_path(dataDir, mode.folder) : std::wstring();
    flashFolder = mode.folder;
}

bool AnalyzerProjects::IsProjectFolder(const std::wstring& name) const
{
    // A project's script, or one of its working copies: the previous version
    // (a save or a rescue cut short may have left only that, and opening it
    // restores it) and the temporary copy of a save (kept when whole, for
    // the user to recover). Older-format projects, and those the PC program
    // wrote, keep their script under the same name.
    const std::wstring script = k7700::join_path3(root, name, k7700::kScriptName);
    return k7700::is_file(script) || k7700::is_file(script + k7700::kScriptBackupSuffix) ||
           k7700::is_file(script + k7700::kScriptTmpSuffix);
}

// An empty root or a failed directory read gives an empty list, so the caller cannot tell these
// from a folder without projects. Listing also has a side effect: it removes leftover import
// scripts.
std::vector<std::wstring> AnalyzerProjects::ListNames() const
{
    std::vector<std::wstring> names;
    k7700::DirEntries entries;
    if (root.empty() || k7700::list_subdirs(entries, root, nullptr, L"*") != 0)
        return names;
    for (const auto& entry : entries) {
        // A folder the user keeps beside the projects is no project: listed,
        // it could only fail to open.
        if (!IsProjectFolder(entry.cFileName))
            continue;
        names.emplace_back(entry.cFileName);
        // Reached only for folders that passed the project test, so a file of this name in any
        // other folder stays. The name is already in the list and remains there whatever becomes
        // of the deletion.
        const std::wstring leftover = k7700::join_path3(root, names.back(), kImportScript);
        if (k7700::exists(leftover))
            k7700::delete_file(nullptr, leftover);
    }
    // Case is ignored, so "b", "A", "c" become "A", "b", "c".
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return CString(a).CompareNoCase(b.c_str()) < 0;
    });
    return names;
}

// Without a disc there is nothing to compare with, so the answer is false and no row gets the
// cross. Otherwise it is true when the project's folder is missing there or carries the change
// mark.
bool AnalyzerProjects::IsNotOnDisc(const std::wstring& name) const
{
    const std::wstring disc = GetFlashDiscPath();
    if (disc.empty())
        return false;
    const std::wstring folder = k7700::join_path3(disc, mode_.folder, name);
    return !k7700::is_dir(folder) || k7700::exists(k7700::join_path(folder, kChangeMark));
}

AnalyzerProjectRow AnalyzerProjects::ReadRow(const std::wstring& name) const
{
    AnalyzerProjectRow row;
    row.name = name;
    const std::wstring folder = k7700::join_path(root, name);
    k7700::DirEntries script;
    // The row shows when the script was last written. A folder accepted for its backup or
    // temporary copy alone has no script, and its row gets the present time instead.
    if (k7700::list_files(script, folder, k7700::kScriptName) == 0 && !script.empty())
        row.time = script.front().ftLastWriteTime;
    else
        sys::GetSystemTimeAsFileTime(row.time);
    // Routes show their measured state and whether the disc lacks them, analyser projects the kind
    // of their top item. The other modules get neither, only the time and the lock.
    if (mode_.isRoute) {
        k7700::ProjectInfo info;
        ProjectAnalyser::GetProjectInfo(root, name, info);
        row.mark = measured_state_mark(info.status);
        if (IsNotOnDisc(name))
            row.info = L"\u2717";
    } else if (mode_.isAnalyzer) {
        k7700_item first;
        // If the top item cannot be read, the info stays empty and the row is still returned.
        if (ProjectAnalyser::ReadRootItem(folder, first)) {
            switch (first.data.kind) {
            case ItemKind::Root:
                row.info = lang::MenuAnalyzer::Level2Shortcut();
                break;
            case ItemKind::Machine:
                row.info = lang::MenuAnalyzer::Level1Shortcut();
                break;
            case ItemKind::MeasPlace:
                row.info = lang::MenuAnalyzer::SetShortcut();
                if (first.data.point.bump_test)
                    join_word(row.info, lang::Moduls::BumpTest());
                break;
            default:
                break;
            }
        }
    }
    // Comes last, so the lock word follows whatever is there already, or stands alone without a
    // comma in a row with no other info.
    row.locked = ProjectAnalyser::IsLocked(root, name);
    if (row.locked)
        join_word(row.info, lang::MenuAnalyzer::locked());
    return row;
}

// The item is reset before the type is looked at, so a false return leaves a default item and
// empty texts. `bump` changes only the title: the item itself is not made a bump test here, so the
// caller has to see to that.
bool AnalyzerProjects::PrepareNewItem(int type, bool bump, k7700_item& item, CString& title,
                                      CString& prompt) const
{
    item = k7700_item::Default();
    const bool route = mode_.isRoute;
    switch (type) {
    case 0:
        item.data.kind = ItemKind::Root;
        title = route ? lang::Menu::Route() : lang::Menu::Level2();
        prompt = route ? lang::Messages::EnterRouteName() : lang::Messages::EnterL2Name();
        return true;
    case 1:
        item.data.kind = ItemKind::Machine;
        title = route ? lang::Menu::Machine() : lang::Menu::Level1();
        prompt = route ? lang::Messages::EnterMachineName() : lang::Messages::EnterL1Name();
        return true;
    case 2:
        k7700_item::MakeDefaultMeasPlace(item);
        // Puts the instrument's current settings over the defaults, and therefore has to follow
        // MakeDefaultMeasPlace.
        GetCurrentPointSettings(GlobalInstrument(), item.data.point);
        title = bump ? lang::Moduls::BumpTest() : route ? lang::Menu::Point() : lang::Menu::Set();
        prompt = route ? lang::Messages::EnterPointName() : lang::Messages::EnterSetName();
        return true;
    case 3:
        k7700_item::MakeDefaultMeas(item);
        title = lang::Menu::Meas();
        prompt = lang::Messages::EnterMeasName();
        return true;
    default:
        title.Empty();
        prompt.Empty();
        return false;
    }
}

// The name, the level and a clash with an existing folder are checked before anything is written.
// `stopped` becomes true only when `edit` declines; the code is then kProjectFailed, and the flag
// lets the caller tell the user's own choice from a real failure.
int32_t AnalyzerProjects::CreateLevel(const std::wstring& name, int level, bool bump, const EditRoot& edit,
                                      const FillProject& fill, bool* stopped)
{
    if (stopped != nullptr)
        *stopped = false;
    const int32_t check = k7700::check_project_name(name);
    if (check != 0)
        return check;
    k7700_item templ;
    CString title, prompt;
    // Level 3, a measurement, gets through PrepareNewItem but cannot be the top of a project, so
    // it is refused here.
    if (!PrepareNewItem(level, bump, templ, title, prompt) || level > 2)
        return k7700::kProjectKindMismatch;
    if (k7700::exists(k7700::join_path(root, name)))
        return k7700::kProjectNameExists;
    // The module's folder may not exist before its first project. Once made, it stays even if
    // `edit` then declines.
    if (!k7700::is_dir(root)) {
        const int made = k7700::create_dirs(root);
        if (made != 0)
            return made;
    }
    // Set before `edit` runs, so the callback sees the named item. The folder is called `name`
    // whatever the callback does to the item.
    templ.SetName(sys::wide_to_utf8(name).c_str(), sys::CP_UTF8);
    if (edit && !edit(templ)) {
        if (stopped != nullptr)
            *stopped = true;
        return k7700::kProjectFailed;
    }
    return ProjectAnalyser::CreateNew(root, name, templ, fill);
}

int32_t AnalyzerProjects::CreateProject(const std::wstring& name)
{
    // A new route starts from a root item, level 0; in the other modules a project starts from a
    // measuring point, level 2.
    return CreateLevel(name, mode_.isRoute ? 0 : 2, false);
}

int32_t AnalyzerProjects::RenameProject(const std::wstring& oldName, const std::wstring& newName)
{
    const int32_t check = k7700::check_project_name(newName);
    if (check != 0)
        return check;
    if (IsLocked(oldName))
        return k7700::kProjectLocked;
    // The qualified call reaches the base class; without the qualifier this method would call
    // itself endlessly.
    return ProjectManagerForDirectories::RenameProject(oldName, newName);
}

int32_t AnalyzerProjects::DeleteProject(const std::wstring& name)
{
    // The name has to be checked separately, because IsLocked answers false for an invalid one and
    // would let it pass on to the deletion.
    if (!k7700::is_valid_file_name(name))
        return k7700::kProjectInvalidName;
    if (IsLocked(name))
        return k7700::kProjectLocked;
    return ProjectAnalyser::DeleteProjectDir(root, name);
}

// The lock protects the measurements as well as the project itself, so clearing passes the same
// two checks as deleting.
int32_t AnalyzerProjects::ClearProject(const std::wstring& name)
{
    if (!k7700::is_valid_file_name(name))
        return k7700::kProjectInvalidName;
    if (IsLocked(name))
        return k7700::kProjectLocked;
    return ProjectAnalyser::ClearProjectMeasurements(root, name);
}

bool AnalyzerProjects::HasContent(const std::wstring& name)
{
    return k7700::is_valid_file_name(name) && ProjectAnalyser::HasDataFolders(root, name);
}

// False can also mean that the name is invalid, so it does not show that such a project exists.
bool AnalyzerProjects::IsLocked(const std::wstring& name) const
{
    return k7700::is_valid_file_name(name) && ProjectAnalyser::IsLocked(root, name);
}

// The present state is not looked at first, so locking a locked project gives whatever code
// CreateLock returns.
int32_t AnalyzerProjects::SetLocked(const std::wstring& name, bool locked)
{
    if (!k7700::is_valid_file_name(name))
        return k7700::kProjectInvalidName;
    return locked ? ProjectAnalyser::CreateLock(root, name) : ProjectAnalyser::RemoveLock(root, name);
}

// Returns the kind of the top item as a number, or 3 when the name is invalid or the item cannot
// be read. `bump` may be null; otherwise it is cleared first, so it is false on that path too.
int AnalyzerProjects::RootLevel(const std::wstring& name, bool* bump) const
{
    k7700_item first;
    if (bump != nullptr)
        *bump = false;
    if (!k7700::is_valid_file_name(name) ||
        !ProjectAnalyser::ReadRootItem(k7700::join_path(root, name), first))
        return 3;
    // The bump test belongs to the point settings, so it is read only when the top item is a
    // measuring point.
    if (bump != nullptr)
        *bump = first.data.kind == ItemKind::MeasPlace && first.data.point.bump_test != nullptr;
    return static_cast<int>(first.data.kind);
}
