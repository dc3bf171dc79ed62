/*
 * Finds the removable volume, asks the user for it when it should be there, and runs copies,
 * imports, conversions and deletions against it. Work on the volume generally starts with
 * GetFlashDiscPathPrompt and gives up on an empty root, while exports go through GetExportRoot,
 * which can fall back to the data folder. Transfers build a long process and hand it to
 * run_long_process, which uses the registered window side or runs it directly. The settings and
 * the window pointer are shared state that the lookups read on each call. Marker entries in
 * project folders decide what may be overwritten or cleared.
 */
#include "files/datadisc.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/base/stamptext.h"
#include "core/base/textconv.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/fs/longprocess.h"
#include "core/fs/ownentries.h"
#include "core/fs/pathutils.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "device/instrument/instrumentglobals.h"
#include "files/fsutils.h"
#include "files/utilserror.h"
#include "model/project/projectentries.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wintime.h"
#include "text/langtexts.h"

namespace
{

DataDiscUi* g_ui = nullptr;

// The marker entries of a project folder: a project of the instrument, one
// that the PC database software prepared for import, an unfinished copy.
constexpr const wchar_t* kProjectMarkers[] = {L"script", L"script.kr7", L"script.qlx", L"error.kr7"};

// Module folders whose obsolete projects the clearing removes.
constexpr const wchar_t* kClearedModules[] = {L"KR7analyser", L"KR7route", L"KR7runup"};

// The module folders whose projects go to the volume.
constexpr const wchar_t* kProjectModules[] = {L"KR7analyser", L"KR7octave", L"KR7route", L"KR7runup"};

// Polls after each OK of the "Disconnect USB Cable." box.
constexpr int kPolls = 21;
constexpr uint32_t kPollMs = 200;

// A progress receiver for a long process run without a dialog.
class QuietListener : public k7700::ILongProcessListener
{
  public:
    void OnProgress() override {}
};

// Returns the process's result code, which callers here compare with 0 for success. The listener
// lives on this stack frame, and callers pass addresses of their own locals to the process, so a
// window side must not return while the process still runs.
int run_long_process(k7700::LongProcess& process, const std::wstring& title, bool waitForUsb)
{
    QuietListener listener;
    process.SetListener(&listener);
    if (g_ui)
        return g_ui->RunLongProcess(process, listener, title, waitForUsb);
    return process.Run();
}

// Seconds since 1970 of a FILETIME.
int64_t unix_seconds(const sys::FILETIME& time)
{
    // A FILETIME counts 100 ns ticks from 1601. For example, 116444736000000000 ticks divide to
    // 11644473600 seconds, and taking off the offset gives 0, the start of 1970.
    constexpr int64_t kTicksPerSecond = 10000000;
    constexpr int64_t kEpochSeconds = 11644473600; // 1601 to 1970
    return static_cast<int64_t>(sys::filetime_to_u64(time)) / kTicksPerSecond - kEpochSeconds;
}

} // namespace

void DataDiscSettings::SetObsoleteProjectSpace(int percent)
{
    // The bounds keep ClearFlashDisc's threshold off the extremes: 5 becomes 10, 95 becomes 90. A
    // threshold of 0 would stop project clearing altogether, since it needs a free percentage
    // below the setting.
    obsoleteProjectSpace = std::clamp(percent, 10, 90);
}

void DataDiscSettings::SetObsoleteProjectDays(int days)
{
    // A floor only: 3 becomes 5, 400 stays. With a zero or negative span, markers written moments
    // ago would count as obsolete.
    obsoleteProjectDays = std::max(days, 5);
}

void DataDiscSettings::SetUpdatePath(const std::wstring& path)
{
    updatePath = path.substr(0, 259);
}

// Goes through the setters so that their bounds also hold for configured values. discConfigured
// and extensionBoard are left as they are. maxUpdateFiles is taken unbounded; ClearFlashDisc
// treats zero and below as no limit.
void DataDiscSettings::TakeGlobals(const InstrumentGlobals& globals)
{
    useFlash = globals.useFlash;
    SetUpdatePath(globals.updatePath);
    maxUpdateFiles = globals.maxUpdateFiles;
    SetObsoleteProjectSpace(globals.obsoleteProjectSpace);
    SetObsoleteProjectDays(globals.obsoleteProjectDays);
}

DataDiscSettings& data_disc_settings()
{
    static DataDiscSettings settings;
    return settings;
}

void set_data_disc_ui(DataDiscUi* ui)
{
    g_ui = ui;
}

bool UseFlashDisc()
{
    const DataDiscSettings& settings = data_disc_settings();
    // A configured volume counts as in use even while it is missing, which is what lets the prompt
    // ask for it. Otherwise the answer follows a new search and can change between two calls.
    return settings.useFlash && (settings.discConfigured || !k7700::find_data_disc().empty());
}

std::wstring GetFlashDiscPath()
{
    return UseFlashDisc() ? k7700::find_data_disc() : std::wstring();
}

// Blocks the calling thread while it alternates between the box and polling, until a root turns up
// or the user cancels.
std::wstring GetFlashDiscPathPrompt()
{
    std::wstring root = GetFlashDiscPath();
    if (!UseFlashDisc() || !root.empty() || !g_ui || !data_disc_settings().discConfigured)
        return root;
    // The first two boxes (showing 0 and 1) offer no Cancel; from the third on (showing 2) the
    // user can give up, which returns an empty root.
    for (int showing = 0;; ++showing) {
        if (!g_ui->AskDisconnectUsb(showing >= 2))
            return std::wstring();
        // A volume back after 600 ms is found on about the third poll. When all 21 polls of 200 ms
        // fail, some 4.2 seconds, the box is shown again.
        for (int poll = 0; poll < kPolls && root.empty(); ++poll) {
            sys::Sleep(kPollMs);
            root = GetFlashDiscPath();
        }
        if (!root.empty())
            return root;
    }
}

bool ExistsOnFlashDisc(const std::wstring& name)
{
    const std::wstring root = GetFlashDiscPath();
    return !root.empty() && k7700::exists(k7700::join_path(root, name));
}

std::wstring GetExportRoot()
{
    // Tested before the prompt because an empty root has two meanings: a volume not in use, where
    // the data folder serves instead, and a configured one that is still missing, where the export
    // has to stop.
    if (!UseFlashDisc())
        return k7700::app_paths().data_dir;
    const std::wstring root = GetFlashDiscPathPrompt();
    if (root.empty())
        ReportExportFailure(lang::Messages::KR7DiscNotFound(), std::wstring());
    return root;
}

std::wstring GetExportDir(const std::wstring& folder)
{
    const std::wstring root = GetExportRoot();
    if (root.empty())
        return root;
    const std::wstring path = k7700::join_path(root, folder);
    return CreateExportFolder(path) ? path : std::wstring();
}

bool CreateExportFolder(const std::wstring& path)
{
    if (k7700::is_dir(path))
        return true;
    if (const int code = k7700::create_dirs(path); code != 0) {
        ReportExportFailure(utils::InterfaceErrorText(14), path + L"\n" + utils::InterfaceErrorText(code));
        return false;
    }
    return true;
}

void LogExportFailure(const std::wstring& headline, const std::wstring& cause)
{
    // Works on a copy, as ReportExportFailure still shows the cause with its line breaks in the
    // box.
    std::wstring line = cause;
    std::replace_if(
        line.begin(), line.end(), [](wchar_t c) { return c == L'\n' || c == L'\r'; }, L' ');
    MainLog.LogFormat(0, L"Export failed: %s%s%s", headline.c_str(), line.empty() ? L"" : L": ",
                      line.c_str());
}

void ReportExportFailure(const std::wstring& headline, const std::wstring& cause)
{
    LogExportFailure(headline, cause);
    utils::ShowMessage(headline, cause);
}

void ReportExportCancelled(const std::wstring& what)
{
    MainLog.LogFormat(0, L"Export cancelled: %s", what.c_str());
}

std::wstring ExportErrorText(int code, uint32_t systemError)
{
    std::wstring text = utils::InterfaceErrorText(code);
    if (systemError != 0)
        text += L"\n" + FormatSystemMessage(systemError);
    return text;
}

std::wstring GetFlashDiscDir(const std::wstring& name)
{
    const std::wstring root = GetFlashDiscPathPrompt();
    if (root.empty())
        return root;
    const std::wstring path = k7700::join_path(root, name);
    return CreateDirOrShowError(path) ? path : std::wstring();
}

// Failures end quietly, without a result or a box for a folder that cannot be made. The marker
// comes last, once its folder is there; IsFlashDiscProjectFree and ExportProjectsToFlashDisc look
// for it before they let a project be written over.
void PrepareFlashDiscDir(const std::wstring& folder, const std::wstring& subFolder)
{
    const std::wstring root = GetFlashDiscPathPrompt();
    if (root.empty())
        return;
    const std::wstring p = k7700::join_path(root, folder);
    if (!k7700::exists(p) && k7700::create_dirs(p) != 0)
        return;
    const std::wstring q = k7700::join_path(p, subFolder);
    if (!k7700::exists(q) && k7700::create_dirs(q) != 0)
        return;
    k7700::touch_file(q, L"script.kr7");
}

bool IsFlashDiscProjectFree(const std::wstring& moduleFolder, const std::wstring& name)
{
    const std::wstring root = GetFlashDiscPathPrompt();
    if (root.empty())
        return false;
    const std::wstring p = k7700::join_path3(root, moduleFolder, name);
    // An existing folder without script.kr7 blocks the name, as it may be the user's. A missing
    // root gives false too, so the result alone does not tell a taken name from an absent volume.
    return !k7700::exists(p) || k7700::exists(k7700::join_path(p, L"script.kr7"));
}

bool RenameOnFlashDisc(const std::wstring& folder, const std::wstring& oldName, const std::wstring& newName)
{
    // Nothing of a page without a folder of its own is kept on the volume.
    if (!UseFlashDisc() || folder.empty())
        return true;
    const std::wstring root = GetFlashDiscPathPrompt();
    if (root.empty())
        return false;
    const std::wstring d = k7700::join_path(root, folder);
    if (!k7700::exists(d)) {
        const int code = k7700::create_dirs(d);
        if (code != 0) {
            utils::ShowMessage(utils::InterfaceErrorText(code), std::wstring());
            return false;
        }
    }
    const std::wstring from = k7700::join_path(d, oldName);
    const std::wstring to = k7700::join_path(d, newName);
    if (!k7700::exists(from))
        return true;
    // The new name is tested before the move, so an entry already there is refused whatever
    // move_file does with an existing target. Both failures show the same message.
    if (k7700::exists(to) || !k7700::move_file(nullptr, from, to)) {
        utils::ShowMessage(utils::InterfaceErrorText(24), std::wstring());
        return false;
    }
    return true;
}

namespace
{

// root/folder, created when missing; empty (the code shown) when it cannot
// be, or without a volume.
std::wstring volume_folder(const std::wstring& folder)
{
    const std::wstring root = GetFlashDiscPathPrompt();
    if (root.empty())
        return root;
    const std::wstring target = k7700::join_path(root, folder);
    if (!k7700::exists(target)) {
        const int code = k7700::create_dirs(target);
        if (code != 0) {
            utils::ShowMessage(utils::InterfaceErrorText(code), std::wstring());
            return std::wstring();
        }
    }
    return target;
}

} // namespace

bool CopyDirToFlashDisc(const std::wstring& folder, const std::wstring& sourceDir,
                        const std::vector<std::wstring>& names)
{
    const std::wstring target = volume_folder(folder);
    if (target.empty())
        return false;
    k7700::Copier copier(sourceDir, target, &names, true, nullptr);
    return run_long_process(copier, lang::Messages::SavingToQLx(), true) == 0;
}

// Takes its target from GetExportDir rather than volume_folder, so a machine without the volume
// converts into its data folder. The code is passed on unchanged, which lets the caller tell a
// cancellation from a failure.
int ConvertForExport(const std::wstring& sourceDir, const std::wstring& folder,
                     const std::vector<std::wstring>& names, k7700::ConverterCreator& creator)
{
    const std::wstring target = GetExportDir(folder);
    if (target.empty())
        return k7700::kResultDirMissing;
    k7700::Conversion conversion(sourceDir, target, names, creator, nullptr);
    return run_long_process(conversion, lang::Messages::SavingToQLx(), true);
}

// Works in two stages: the loop only checks folders and queues source and target pairs, then one
// long process copies them. An error thrown while queuing ends the export before any project is
// copied, though module folders may already have been made.
bool ExportProjectsToFlashDisc(const std::wstring& dataDir)
{
    const std::wstring root = GetFlashDiscPathPrompt();
    if (root.empty())
        return false;
    k7700::CopierEx copier(nullptr);
    copier.checkFat32 = true;
    // A project on the volume keeps what the program does not write there.
    copier.ownInTarget = &k7700::project_entries();
    try {
        for (const wchar_t* module : kProjectModules) {
            const std::wstring source = k7700::join_path(dataDir, module);
            const std::wstring target = k7700::join_path(root, module);
            k7700::DirEntries entries;
            k7700::list_dir(entries, source, L"*");
            for (const auto& entry : entries) {
                if (!k7700::is_dir_entry(entry))
                    continue;
                // Nothing is written through a link: it leads off the volume.
                if (k7700::is_link(target)) {
                    const std::wstring detail =
                        sys::wformat(L"%s is a link; no project is written through it", target.c_str());
                    utils::UtilsError error(
                        sys::wformat(L"%s (%s)", lang::Messages::ErrCreatDir().c_str(), target.c_str()),
                        detail);
                    error.AddText(detail);
                    // A linked project folder is merely skipped, but a linked module folder ends
                    // the whole export, because every project of the module would go through it.
                    throw error;
                }
                const std::wstring to = k7700::join_path(target, entry.cFileName);
                // A folder of that name that is not a project of the
                // instrument is left alone, and so is a link.
                if (k7700::is_link(to)) {
                    MainLog.LogFormat(0, L"%s is a link; the project is not written through it", to.c_str());
                    continue;
                }
                // A project whose copy was cut short (its marker kept with
                // the user's entries) is the instrument's still.
                if (k7700::exists(to) && !k7700::exists(k7700::join_path(to, L"script.kr7")) &&
                    !k7700::marked_as_kept(to))
                    continue;
                copier.items.emplace_back(k7700::join_path(source, entry.cFileName), to);
                // Made only once a project is queued, so a module without projects gets no empty
                // folder on the volume.
                utils::CreateDirectory(target);
            }
        }
    } catch (const utils::UtilsError& error) {
        error.Show();
        return false;
    }
    return run_long_process(copier, lang::Messages::SavingToQLx(), true) == 0;
}

namespace
{

// The folder on the volume that imports are read from, made when missing;
// empty (and logged) when no volume is there.
std::wstring ImportSourceFolder(const std::wstring& folder)
{
    const std::wstring root = GetFlashDiscPathPrompt();
    if (root.empty()) {
        MainLog.Log(0, L"flash path empty");
        return std::wstring();
    }
    const std::wstring source = k7700::join_path(root, folder);
    if (!k7700::exists(source))
        k7700::create_dirs(source);
    return source;
}

} // namespace

void ImportFilesFromFlashDisc(const std::wstring& folder, const std::wstring& targetDir)
{
    const std::wstring source = ImportSourceFolder(folder);
    if (source.empty())
        return;
    k7700::DirEntries entries;
    k7700::list_dir(entries, source, L"*.import");
    if (entries.empty())
        return;
    std::vector<std::wstring> titles;
    for (const auto& entry : entries) {
        const std::wstring title = k7700::GetFileTitle(entry.cFileName);
        MainLog.LogFormat(0, L"To import: %s", title.c_str());
        titles.push_back(title);
    }
    k7700::ImporterFiles importer(source, targetDir, &titles, nullptr);
    run_long_process(importer, lang::Messages::LoadingFromQlx(), true);
}

void ImportProjectsFromFlashDisc(const std::wstring& folder, const std::wstring& targetDir)
{
    const std::wstring source = ImportSourceFolder(folder);
    if (source.empty())
        return;
    k7700::DirEntries entries;
    k7700::list_subdirs(entries, source, L"script.qlx", L"*");
    if (entries.empty())
        return;
    for (const auto& entry : entries) {
        MainLog.LogFormat(0, L"To import: %s", entry.cFileName);
        const std::wstring target = k7700::join_path(targetDir, entry.cFileName);
        if (k7700::exists(target))
            MainLog.LogFormat(0, L"%s is replaced by the copy from KR7_DISC; what is not the program's stays",
                              target.c_str());
    }
    const std::wstring trigger = L"script.qlx";
    k7700::Importer importer(source, targetDir, &trigger, &entries, nullptr);
    // A project of the same name gives way only with what the program wrote
    // in it: the user's files, folders and links there stay.
    importer.ownInTarget = &k7700::project_entries();
    run_long_process(importer, lang::Messages::LoadingFromQlx(), true);
}

// The volume is settled before anything is deleted: when it stays missing, the return comes before
// the deleter is built, so the local entries do not vanish while their copies on the volume
// remain.
void DeletePathsWithDialog(const std::wstring* folder, const std::wstring& localDir,
                           const std::vector<std::wstring>& names)
{
    std::wstring volumeDir;
    // A page without a folder of its own on the volume deletes nothing
    // there: the volume's top folder holds what is not the page's.
    if (UseFlashDisc() && folder && !folder->empty()) {
        const std::wstring root = GetFlashDiscPathPrompt();
        if (root.empty())
            return;
        volumeDir = k7700::join_path(root, *folder);
        // A folder missing on the volume leaves volumeDir empty, just as when the volume takes no
        // part; the local deletion still runs.
        if (!k7700::exists(volumeDir))
            volumeDir.clear();
    }
    k7700::Deleter deleter(&volumeDir, &localDir, &names, nullptr);
    run_long_process(deleter, lang::Messages::Deleting(), true);
}

std::wstring GetUpdatePath()
{
    const std::wstring& path = data_disc_settings().updatePath;
    return path.empty() ? GetFlashDiscPathPrompt() : path;
}

// The sort covers the whole list, including names it held before the call. ClearFlashDisc depends
// on this order, as it deletes from the front. An empty folder name leaves the list untouched and
// unsorted.
void ListUpdateFiles(const std::wstring& folder, std::vector<std::wstring>& names)
{
    if (folder.empty())
        return;
    std::vector<std::wstring> extensions = {L"up2", L"driver"};
    if (data_disc_settings().extensionBoard)
        extensions.push_back(L"extif");
    for (const std::wstring& extension : extensions) {
        k7700::DirEntries entries;
        k7700::list_dir(entries, folder, L"*." + extension);
        for (const auto& entry : entries)
            names.push_back(entry.cFileName);
    }
    std::vector<CString> texts(names.begin(), names.end());
    SortStrings(texts);
    names.clear();
    for (const CString& text : texts)
        names.push_back(text.str());
}

void GetUpdateFiles(std::vector<std::wstring>& names)
{
    ListUpdateFiles(GetUpdatePath(), names);
}

bool HoldsProjectMarker(const std::wstring& folder)
{
    for (const wchar_t* name : kProjectMarkers) {
        if (k7700::exists(k7700::join_path(folder, name)))
            return true;
    }
    return false;
}

// Every marker present has to be older than the span, so one recent marker keeps the project. With
// a span of 2592000 seconds (30 days), a marker exactly that old still protects it; one second
// more does not.
bool IsProjectObsolete(const std::wstring& folder, int64_t now, int64_t span)
{
    bool marked = false;
    for (const wchar_t* name : kProjectMarkers) {
        const std::wstring path = k7700::join_path(folder, name);
        if (!k7700::exists(path))
            continue;
        marked = true;
        struct stat st {
        };
        // A marker whose time cannot be read counts as recent: in doubt, the project stays.
        if (::stat(k7700::to_utf8(path).c_str(), &st) != 0)
            return false;
        // A marker dated in the future, as after a clock change, gives a negative age and keeps
        // the project too.
        if (now - static_cast<int64_t>(st.st_mtime) <= span)
            return false;
    }
    return marked;
}

void CollectObsoleteProjects(const std::wstring& folder, int64_t span, std::vector<std::wstring>& paths)
{
    sys::FILETIME nowTime;
    sys::GetSystemTimeAsFileTime(nowTime);
    // Taken once, so that all projects of the folder are measured against the same moment.
    const int64_t now = unix_seconds(nowTime);
    k7700::DirIterator it(folder);
    std::vector<std::wstring> users;
    while (it.Next()) {
        // Files, links and folders without a project's marker are the user's.
        if (it.IsLink() || !it.IsDirectory() || !HoldsProjectMarker(it.GetPath())) {
            users.push_back(it.GetPath());
            continue;
        }
        if (!IsProjectObsolete(it.GetPath(), now, span))
            continue;
        // Only what the program wrote in the project goes: a folder holding
        // nothing else goes whole, from any other its own entries.
        std::vector<std::wstring> own;
        std::vector<std::wstring> foreign;
        k7700::sort_own_entries(it.GetPath(), k7700::project_entries(), own, foreign);
        // Replaces the single entries with the project folder itself, so that the folder goes too
        // instead of staying behind empty.
        if (foreign.empty())
            own.assign(1, it.GetPath());
        k7700::log_left_entries(foreign, L"obsolete project");
        for (const std::wstring& path : own) {
            MainLog.LogFormat(0, L"Pushing %s to delete", path.c_str());
            paths.push_back(path);
        }
    }
    k7700::log_left_entries(users, L"obsolete project");
}

// Surplus update files go first and the free space is measured afterwards, so space they gave back
// on the volume counts before any project is given up. The projects of all modules are gathered
// before one process deletes them.
void ClearFlashDisc()
{
    if (!UseFlashDisc())
        return;
    const std::wstring root = GetFlashDiscPathPrompt();
    if (root.empty())
        return;
    const DataDiscSettings& settings = data_disc_settings();

    if (settings.maxUpdateFiles > 0) {
        const std::wstring folder = GetUpdatePath();
        std::vector<std::wstring> names;
        ListUpdateFiles(folder, names);
        const size_t keep = static_cast<size_t>(settings.maxUpdateFiles);
        if (names.size() > keep) {
            MainLog.Log(0, L"Clearing updates");
            // Keeps the end of the sorted list: with 13 files and a limit of 10, i runs over 0, 1
            // and 2. The order is by name, not by file date.
            for (size_t i = 0; i + keep < names.size(); ++i)
                k7700::delete_file_code(k7700::join_path(folder, names[i]), nullptr);
            MainLog.Log(0, L"Updates cleared");
        }
    }

    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    if (!k7700::free_space(root, &freeBytes, &totalBytes) || totalBytes == 0)
        return; // an unreadable volume size clears nothing
    // The fraction is cut off: with the default setting of 50, 49.9 percent free counts as 49 and
    // starts the clearing, while exactly 50 does not.
    const int percent =
        static_cast<int>(static_cast<double>(freeBytes) / static_cast<double>(totalBytes) * 100.0);
    if (percent >= settings.obsoleteProjectSpace)
        return;

    MainLog.Log(0, L"Clearing obsolete projects...");
    // Widened to 64 bits before multiplying, as a 32-bit product would overflow from 24856 days
    // on. 30 days give 2592000 seconds.
    const int64_t span = int64_t{settings.obsoleteProjectDays} * 24 * 3600;
    std::vector<std::wstring> paths;
    for (const wchar_t* module : kClearedModules)
        CollectObsoleteProjects(k7700::join_path(root, module), span, paths);
    if (paths.empty())
        return;
    k7700::DeleterPaths deleter(&paths, nullptr);
    run_long_process(deleter, lang::Messages::ClearingDisk(), false);
}

namespace utils
{

// The path is cleared before the throw, so a caller that catches the error cannot go on with the
// bare relative name.
void ToDataDiscPath(std::wstring& path)
{
    const std::wstring root = GetFlashDiscPathPrompt();
    if (root.empty()) {
        path.clear();
        throw UtilsError(lang::Messages::KR7DiscNotFound(), L"KR7_DISC not found");
    }
    path = k7700::join_path(root, path);
}

void ToExportPath(std::wstring& path)
{
    const std::wstring root = GetExportRoot();
    if (root.empty()) {
        path.clear();
        // Thrown as a user abort rather than an error with a text, because GetExportRoot has
        // already shown and logged the reason.
        throw UtilsErrorUserAbort(); // said already
    }
    path = k7700::join_path(root, path);
}

} // namespace utils

void DataDiscExchange::ImportProjects(const std::wstring& flashFolder, const std::wstring& root)
{
    ImportProjectsFromFlashDisc(flashFolder, root);
}

bool DataDiscExchange::CopyDir(const std::wstring& source, const std::wstring& flashFolder)
{
    // Either separator is accepted. For data/KR7route/P1, the parent data/KR7route becomes the
    // source folder and P1 the single name to copy.
    const size_t cut = source.find_last_of(L"/\\");
    if (cut == std::wstring::npos) {
        // Set on this early return too, so that the flag does not keep the success of an earlier
        // copy.
        lastCopyOk = false;
        return false;
    }
    lastCopyOk = CopyDirToFlashDisc(flashFolder, source.substr(0, cut), {source.substr(cut + 1)});
    return lastCopyOk;
}

void DataDiscExchange::PrepareDir(const std::wstring& flashFolder, const std::wstring& name)
{
    PrepareFlashDiscDir(flashFolder, name);
}
