/*
 * Offers the command files found in a volume's root to the user one by one, first to run and then
 * to delete, and logs each outcome. RunFlashDiscCommands finds the flash disc and hands its root
 * to RunVolumeCommandFiles, which runs each accepted file through RunCommandFile and waits for it.
 */
#include "files/volumecommands.h"

#include <vector>

#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "files/datadisc.h"
#include "platform/sys/process.h"
#include "platform/sys/wformat.h"

namespace
{

// What the run gives back: the file's exit status, or -1 when it could not
// be started or waited for.
int RunCommandFile(const std::vector<std::wstring>& argv)
{
    sys::ChildProcess child;
    if (!sys::start_process(argv, false, child))
        return -1;
    uint32_t exitCode = 0;
    // Waits without a time limit, so the caller is blocked until the file has ended.
    if (sys::wait_process(child, UINT32_MAX, exitCode) != sys::WaitResult::Finished)
        return -1;
    return static_cast<int>(exitCode);
}

} // namespace

void RunVolumeCommandFiles(const std::wstring& root, const std::wstring& pattern, const std::wstring& dataDir,
                           const std::wstring& installDir, VolumeCommandUi& ui)
{
    k7700::DirEntries entries;
    k7700::list_dir(entries, root, pattern);
    k7700::sort_dir_entries(entries);
    for (const sys::WIN32_FIND_DATAW& entry : entries) {
        const std::wstring name = entry.cFileName;
        const std::wstring path = k7700::join_path(root, name);
        // The list was made before any file ran, and an earlier one may have removed this entry.
        if (!k7700::exists(path))
            continue;
        MainLog.LogFormat(0, L"\"%s\" found", name.c_str());

        if (ui.AskYesNo(sys::wformat(L"Execute \"%s\"?", name.c_str()))) {
            ui.HideMainWindow();
            // The command file receives the volume root, the data directory and the install
            // directory as its arguments, in this order.
            const int result = RunCommandFile({path, root, dataDir, installDir});
            ui.ShowMainWindow();
            const std::wstring text = sys::wformat(L"\"%s\" returned %d", name.c_str(), result);
            MainLog.Log(0, text);
            ui.ShowOk(text, std::wstring());
        } else {
            MainLog.LogFormat(0, L"\"%s\" not executed", name.c_str());
        }

        // Asked whether or not the file was executed or succeeded; a refusal leaves it on the
        // volume.
        if (!ui.AskYesNo(sys::wformat(L"Delete \"%s\"?", name.c_str())))
            continue;
        MainLog.LogFormat(0, L"Deleting \"%s\"", name.c_str());
        k7700::FsError error;
        if (k7700::delete_file(&error, path)) {
            MainLog.Log(0, L"Successfully deleted");
            continue;
        }
        // A failed deletion is logged and shown, and the loop goes on with the next file.
        const std::wstring cause = GetWinErrorText(error.error);
        MainLog.LogFormat(0, L"Error while deleting (%d: %s)", int(error.error), cause.c_str());
        ui.ShowOk(L"Error while deleting", cause);
    }
}

void RunFlashDiscCommands(const std::wstring& pattern, const std::wstring& dataDir,
                          const std::wstring& installDir, VolumeCommandUi& ui)
{
    const std::wstring root = GetFlashDiscPath();
    // An empty path means no flash disc, which is logged without a message to the user.
    if (root.empty()) {
        MainLog.Log(0, L"Execute cmd flash no found");
        return;
    }
    RunVolumeCommandFiles(root, pattern, dataDir, installDir, ui);
}
