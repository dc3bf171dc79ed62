/*
 * Lets the command-file runner ask, report and hide the main window through the program's own
 * boxes, and hands it the data folder and the folder that holds the settings file.
 */
#include "files/gui/volumecommanddlg.h"

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "platform/gui/wnd.h"
#include "ui/dialogs/msgdlg.h"

bool VolumeCommandDialogs::AskYesNo(const std::wstring& text)
{
    // A result other than Yes counts as a refusal.
    return MsgDlgYesNo(CString(text.c_str())) == msgbtn::Yes;
}

void VolumeCommandDialogs::ShowOk(const std::wstring& text, const std::wstring& detail)
{
    MsgDlgOk(CString(text.c_str()), CString(detail.c_str()));
}

void VolumeCommandDialogs::HideMainWindow()
{
    if (main_ != nullptr)
        main_->ShowWindow(SW_HIDE);
}

void VolumeCommandDialogs::ShowMainWindow()
{
    if (main_ == nullptr)
        return;
    main_->ShowWindow(SW_SHOW);
    main_->BringWindowToTop();
}

void RunVolumeCommandsWithDialogs(const std::wstring& root, const std::wstring& pattern, CWnd* mainWindow)
{
    VolumeCommandDialogs dialogs(mainWindow);
    const k7700::AppPaths& paths = k7700::app_paths();
    RunVolumeCommandFiles(root, pattern, paths.data_dir, k7700::parent_path(paths.ini_file), dialogs);
}
