#pragma once
// The program's operations on its removable data volume "KR7_DISC": finding
// its root (asking the user to free it while a PC holds it), small folder
// operations, the list of update files, and the clearing at start-up of
// surplus update files and, when the volume runs short of space, of
// obsolete projects.
//
// Clearing deletes only what the program made and marked as its own: update
// files, and project folders that carry one of the project marker entries
// ("script", "script.kr7", "script.qlx", "error.kr7"). A folder or file that
// carries no marker is the user's and stays.
//
// What needs a window (the "Disconnect USB Cable." box, the progress dialog
// of a long process) the window side provides through DataDiscUi.

#include <cstdint>
#include <string>
#include <vector>

#include "model/project/projectmanager.h"

class InstrumentGlobals;

namespace k7700
{
class LongProcess;
class ILongProcessListener;
class ConverterCreator;
} // namespace k7700

// The settings of section "globals" that concern the volume, read at
// start-up.
struct DataDiscSettings {
    bool useFlash = true; // "use flash": the volume is used at all
    // The machine is meant to have the volume (the instrument, or
    // $KR7_DATA_DISC names its folder): a missing volume is asked for with
    // the "Disconnect USB Cable." box. Without it (a desktop) the volume
    // takes part only while one is there, and a missing one is simply none.
    bool discConfigured = true;
    std::wstring updatePath;       // "update path": empty means the volume's root
    int maxUpdateFiles = 10;       // "max update files": 0 keeps them all
    int obsoleteProjectSpace = 50; // "obsolete project space", percent, 10..90
    int obsoleteProjectDays = 30;  // "obsolete project days", at least 5
    bool extensionBoard = false;   // the instrument has the extension board

    // Values as read, bounded as the program uses them.
    void SetObsoleteProjectSpace(int percent);
    void SetObsoleteProjectDays(int days);
    void SetUpdatePath(const std::wstring& path); // at most 259 characters kept
    // The volume's settings as the global settings record holds them
    // ("use flash", "update path", "max update files", "obsolete project
    // space", "obsolete project days"); the configuration store applies
    // them after every load.
    void TakeGlobals(const InstrumentGlobals& globals);
};

// The one set of the program.
DataDiscSettings& data_disc_settings();

// The window side's part.
class DataDiscUi
{
  public:
    virtual ~DataDiscUi() = default;
    // The "Disconnect USB Cable." box: true for OK, false for Cancel (only
    // offered with offerCancel).
    virtual bool AskDisconnectUsb(bool offerCancel) = 0;
    // Runs a long process in the progress dialog under the title; the
    // process's result code. `waitForUsb`: the dialog's worker first waits
    // until the USB manager is idle.
    virtual int RunLongProcess(k7700::LongProcess& process, k7700::ILongProcessListener& listener,
                               const std::wstring& title, bool waitForUsb) = 0;
};
// Not owned; null removes it. Without one, the lookups never ask and long
// processes run on the calling thread.
void set_data_disc_ui(DataDiscUi* ui);

// The volume takes part: "use flash" is on, and the volume is configured
// or present.
bool UseFlashDisc();
// The root of the volume, or empty; never asks.
std::wstring GetFlashDiscPath();
// The same; while a configured volume is missing asks the user to free it,
// polling after each OK. Empty when not in use, when missing without being
// configured, or when the user gives up.
std::wstring GetFlashDiscPathPrompt();
bool ExistsOnFlashDisc(const std::wstring& name);

// Where every export is written (CSV, UFF and WAV files, pictures, reports):
// the volume's root while the volume is in use (a configured one that is
// missing is asked for), else the work folder's data folder, which is the
// data volume of a machine without one. Empty only when the user gave up
// waiting for a configured volume; that is said in a box and the main log.
std::wstring GetExportRoot();
// The export root joined with `folder`, made when missing. Empty when there
// is no root or the folder cannot be made; the cause is said in a box (the
// folder and the system's reason) and in the main log.
std::wstring GetExportDir(const std::wstring& folder);
// A folder of an export, made with its parents when missing; false when it
// cannot be, said as GetExportDir says it.
bool CreateExportFolder(const std::wstring& path);
// An export that failed: the headline and its cause in a box, and one line
// "Export failed: <headline>: <cause>" in the main log.
void ReportExportFailure(const std::wstring& headline, const std::wstring& cause);
// The main log's line alone, for an export job that tells its user itself:
// line breaks of the cause (and of a name in it) become blanks, so that the
// line stays one.
void LogExportFailure(const std::wstring& headline, const std::wstring& cause);
// An export that the user cancelled (they answered the box that asked):
// "Export cancelled: <what>" in the main log, never a line of success.
void ReportExportCancelled(const std::wstring& what);
// The words of a failed export step: the core code's text and, when the
// system gave one (a Win32 code), its reason ("The media is write
// protected.") on a second line.
std::wstring ExportErrorText(int code, uint32_t systemError);
// Root/name, created when missing (an error box when it cannot be); empty
// without a root or after a failure.
std::wstring GetFlashDiscDir(const std::wstring& name);
// Creates root/folder/subFolder and marks it as a project of the instrument.
void PrepareFlashDiscDir(const std::wstring& folder, const std::wstring& subFolder);
// A project of that name may be written to the volume: none is there, or
// the one there is a project of the instrument.
bool IsFlashDiscProjectFree(const std::wstring& moduleFolder, const std::wstring& name);
// Renames an entry of a volume folder without replacing another; true when
// done or when there is nothing to rename.
bool RenameOnFlashDisc(const std::wstring& folder, const std::wstring& oldName, const std::wstring& newName);

// Transfers, each a long process in the progress dialog. The results are
// true when the process ended without an error; nothing happens (false)
// without a volume.
//
// The named entries of `sourceDir` into root/folder.
bool CopyDirToFlashDisc(const std::wstring& folder, const std::wstring& sourceDir,
                        const std::vector<std::wstring>& names);
// The named records of `sourceDir` converted into `folder` of the export
// root (GetExportDir): 0, kResultCancelled, or the code of the failure (14
// without the folder).
int ConvertForExport(const std::wstring& sourceDir, const std::wstring& folder,
                     const std::vector<std::wstring>& names, k7700::ConverterCreator& creator);
// The projects of the analyser, octave, route and run-up folders of
// `dataDir`, each where the volume has none of its name or a project of the
// instrument.
bool ExportProjectsToFlashDisc(const std::wstring& dataDir);
// Each file of root/folder that an ".import" marker announces, into
// `targetDir`.
void ImportFilesFromFlashDisc(const std::wstring& folder, const std::wstring& targetDir);
// The projects of root/folder that the PC software prepared ("script.qlx").
void ImportProjectsFromFlashDisc(const std::wstring& folder, const std::wstring& targetDir);
// The data-disc side of a project page's exchange with the PC, through the
// operations above (each a long process in the progress dialog): the
// projects the PC prepared in the module's folder imported, a project
// folder copied there, a project marked there.
class DataDiscExchange : public k7700::IFlashDiscExchange
{
  public:
    void ImportProjects(const std::wstring& flashFolder, const std::wstring& root) override;
    bool CopyDir(const std::wstring& source, const std::wstring& flashFolder) override;
    void PrepareDir(const std::wstring& flashFolder, const std::wstring& name) override;
    // The result of the last CopyDir.
    bool lastCopyOk = true;
};

// Deletes the named entries from root/folder (when a folder is given and
// the volume is in use) and from `localDir`. Without the volume when one
// is asked for, nothing at all is deleted.
void DeletePathsWithDialog(const std::wstring* folder, const std::wstring& localDir,
                           const std::vector<std::wstring>& names);

// The "update path" setting, else the root of the volume.
std::wstring GetUpdatePath();
// Appends the update files of the folder and sorts the list (letter case
// ignored).
void ListUpdateFiles(const std::wstring& folder, std::vector<std::wstring>& names);
void GetUpdateFiles(std::vector<std::wstring>& names);

// The start-up clearing of the volume.
void ClearFlashDisc();
// Appends the obsolete projects of a module folder. `span` in seconds. A
// project folder holding anything the program does not write there (a
// user's file or folder, a link) is not appended whole: its own entries
// are, and the rest is named in the main log and stays, as is every file,
// link and folder without a project's marker in the module folder.
void CollectObsoleteProjects(const std::wstring& folder, int64_t span, std::vector<std::wstring>& paths);
// Whether the folder holds one of a project's marker entries ("script",
// "script.kr7", "script.qlx", "error.kr7").
bool HoldsProjectMarker(const std::wstring& folder);
// A project folder none of whose marker entries changed within `span`
// seconds before `now` (seconds since 1970). A folder without any marker
// is not a project of the program and never obsolete.
bool IsProjectObsolete(const std::wstring& folder, int64_t now, int64_t span);

namespace utils
{
// The path on the volume: root joined with it. Without a root the path is
// cleared and a UtilsError ("KR7_DISC not found") thrown.
void ToDataDiscPath(std::wstring& path);
// The path under the export root (GetExportRoot): root joined with it.
// Without a root (said already) the path is cleared and the user's
// cancellation thrown.
void ToExportPath(std::wstring& path);
} // namespace utils
