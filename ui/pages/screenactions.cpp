// System actions of every page: the update-file list and the start of an
// update, power off and log off, the remote-control script of the data
// volume, the export of all projects to it, the battery check, the
// speakers' mute and volume, the help pages, the USB interface set-up
// number and the refresh after a settings change.
//
// Whatever comes from the data volume is handed on as a program with its
// arguments, one by one, never as a command text that a shell would read.

#include "app/startup.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/links/alsaaudio.h"
#include "device/links/audioplayer.h"
#include "device/links/batterychecker.h"
#include "device/links/powerscheme.h"
#include "device/links/usbmanager.h"
#include "files/datadisc.h"
#include "files/updateversion.h"
#include "files/utilserror.h"
#include "platform/gui/app.h"
#include "platform/gui/cursor.h"
#include "platform/sys/codepage.h"
#include "platform/sys/process.h"
#include "text/langtexts.h"
#include "ui/dialogs/htmldlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenservices.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/theme.h"

#include <algorithm>
#include <array>

namespace
{

// The oldest firmware that a board needing a newer firmware accepts.
constexpr std::array<int, 3> kMinimumFirmware = {2, 84, 10};

void post_to_main(UINT message)
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(message, 0, 0);
}

bool is_plain_name(const CString& name)
{
    const std::wstring text(name);
    return !text.empty() && text != L"." && text != L".." && text.find(L'/') == std::wstring::npos &&
           text.find(L'\\') == std::wstring::npos;
}

// The version numbers of the name compared with the minimum, number by
// number, the shorter list padded with zeros.
bool below_minimum_firmware(const std::vector<int>& version)
{
    for (size_t i = 0; i < std::max(version.size(), kMinimumFirmware.size()); ++i) {
        const int have = i < version.size() ? version[i] : 0;
        const int need = i < kMinimumFirmware.size() ? kMinimumFirmware[i] : 0;
        if (have != need)
            return have < need;
    }
    return false;
}

CString minimum_firmware_text()
{
    CString text;
    text.Format(L"%d.%d.%d", kMinimumFirmware[0], kMinimumFirmware[1], kMinimumFirmware[2]);
    return text;
}

// The update script at the root of the program's drive.
std::wstring script_at_drive_root()
{
    return k7700::app_paths().program_drive + L"/u44.bat";
}

bool non_empty_file(const std::wstring& path)
{
    return k7700::exists(path) && !k7700::is_dir(path) && k7700::file_size(path) > 0;
}

// Hands an update package to the update script of the program folder,
// which the application starts when it has closed.
void start_update_package(const CString& fileName)
{
    if (GlobalInstrument().RequiresNewerFirmware() &&
        below_minimum_firmware(ParseUpdateVersion(std::wstring(fileName)))) {
        MainLog.LogFormat(0, L"Update version %s not allowed.", fileName.GetString());
        CString detail = lang::Messages::InstrumentHwRequiresLaterVersion();
        detail.Replace(L"{version}", minimum_firmware_text().GetString());
        MsgDlgOk(lang::Messages::UpdateNotAllowed(), detail);
        return;
    }

    const k7700::AppPaths& paths = k7700::app_paths();
    const std::wstring script = k7700::join_path(paths.program_dir, L"u44.bat");
    if (!non_empty_file(script)) {
        MainLog.Log(0, L"Error u44.bat");
        const std::wstring spare =
            k7700::join_path3(k7700::parent_path(paths.program_dir), L"old", L"u44.bat");
        MainLog.LogFormat(0, L"Alternative update: %s %s", spare.c_str(), script.c_str());
        if (k7700::copy_file_code(spare, script, true, nullptr, nullptr) != 0)
            MainLog.Log(0, L"Alternative update error");
    }

    const std::wstring started = script_at_drive_root();
    k7700::FsError error;
    if (k7700::copy_file_code(script, started, false, nullptr, &error) != 0) {
        CString text;
        text.Format(lang::Messages::FileCouldNotBeCopied().c_str(), L"u44.bat");
        MsgDlgOk(text, CString(GetWinErrorText(error.error)));
        return;
    }
    if (fileName.IsEmpty())
        return;
    // An empty script would end the program and update nothing.
    if (!non_empty_file(started)) {
        MainLog.Log(0, L"Error u44.bat: the update script is empty");
        MsgDlgOk(lang::Messages::Error(), CString(L"u44.bat"));
        return;
    }
    const std::wstring package = k7700::join_path(GetUpdatePath(), std::wstring(fileName));
    const std::wstring target = paths.program_dir + L"/";
    PendingUpdate::Program = started;
    PendingUpdate::Arguments = {package, target};
    PendingUpdate::Parameters = L"\"" + package + L"\" \"" + target + L"\"";
    post_to_main(WM_SWITCH_SCREEN);
}

} // namespace

// ---- update files -----------------------------------------------------------

void Screen::ShowUpdateList()
{
    std::vector<std::wstring> files;
    GetUpdateFiles(files);
    if (files.empty()) {
        MsgDlgOk(lang::Messages::NoUpdateFiles());
        return;
    }
    OpenSecondList(kUpdateList);
    if (!secondList_)
        return;
    static CString hint, ok, cancel;
    hint = lang::Launcher::SelectUpdate();
    ok = lang::Buttons::Ok();
    cancel = lang::Buttons::Cancel();
    MySelectDlg& list = *secondList_;
    list.hint = &hint;
    list.enterEnabled = 1;
    list.escapeEnabled = 1;
    list.okText = &ok;
    list.escapeText = &cancel;
    list.AddRowsFromTexts(files, true);
    list.SetCurSel(0, true);
    list.FitToContent(false);
    ShowListHint();
    ShowTopWindow();
}

void Screen::OnDialog2Result(WPARAM code, LPARAM id, int, int, CString& text)
{
    if (id != kUpdateList)
        return;
    const CString fileName = text;
    CloseSecondDialog(true);
    PendingUpdate::Program.clear();
    PendingUpdate::Parameters.clear();
    PendingUpdate::Arguments.clear();
    if (code != 1 && code != 4)
        return;
    const int dot = fileName.ReverseFind(L'.');
    const CString extension = dot < 0 ? CString() : fileName.Mid(dot + 1);
    if (dot >= 0 && (extension.CompareNoCase(L"driver") == 0 || extension.CompareNoCase(L"extif") == 0)) {
        RunUpdateCommand(fileName);
        return;
    }
    start_update_package(fileName);
}

void Screen::RunUpdateCommand(const CString& fileName)
{
    // Only a file of the update folder itself is started.
    if (!is_plain_name(fileName))
        return;
    PendingUpdate::ScriptArgument = k7700::join_path(GetUpdatePath(), std::wstring(fileName));
    post_to_main(WM_SWITCH_SCREEN);
}

// ---- leaving the program ----------------------------------------------------

void Screen::PowerOff(bool logOff)
{
    const CString question = logOff ? lang::Messages::LogOffQuestion() : lang::Messages::PowerOffQuestion();
    if (MsgDlgYesNo(question) != msgbtn::Yes)
        return;
    MainLog.LogFormat(0, L"User Exit (logoff = %d)", logOff ? 1 : 0);
    ExitFlags::LogOffRequested = logOff;
    post_to_main(WM_CLOSE);
}

void Screen::RunRemoteControl()
{
    if (!UseFlashDisc())
        return;
    const std::wstring root = GetFlashDiscPath();
    if (root.empty())
        return;
    const std::wstring script = k7700::join_path(root, L"remote.bat");
    if (!k7700::exists(script) || k7700::is_dir(script))
        return;
    if (!sys::system_control().StartDetached({script}, root + L"/")) {
        MainLog.LogWinError(L"remote.bat could not be started");
        return;
    }
    // The remote session works the instrument with the mouse.
    ShowCursor(TRUE);
}

void Screen::ExportAll()
{
    // Without a data disc (a PC that names, configures and mounts none) the
    // data volume is the work folder's data folder, where every project
    // already lies: there is nothing to copy, and copying a folder onto
    // itself would empty it. The user learns where the data are.
    if (!UseFlashDisc()) {
        const std::wstring dataDir = k7700::app_paths().data_dir;
        MainLog.LogFormat(0, L"Export All: no data disc; every project is already in the data volume %s",
                          dataDir.c_str());
        MsgDlgOk(L"Every project is already in the data volume", CString(dataDir));
        return;
    }
    // Without a volume the user learns why nothing was written; a volume
    // that is configured and missing is asked for first.
    try {
        std::wstring root;
        utils::ToDataDiscPath(root);
    } catch (const utils::UtilsError& error) {
        error.Show();
        return;
    }
    // The copy says its own failure in a box (the progress dialog, or the
    // folder that could not be made on the volume).
    if (!ExportProjectsToFlashDisc(k7700::app_paths().data_dir))
        MainLog.Log(0, L"Export All: the projects were not all copied to the data volume");
}

// ---- battery, sound ----------------------------------------------------------

bool Screen::CheckBattery(bool ask)
{
    // The battery checker refreshes, says "Battery Low" in its own box and
    // answers whether to stop.
    BatteryChecker* battery = page_devices().battery;
    return battery != nullptr && battery->CheckBattery(ask);
}

void Screen::ToggleMute()
{
    bool muted = false;
    GetSpeakersMute(muted);
    SetSpeakersMute(!muted);
}

void Screen::VolumeStepUp()
{
    AudioVolume& volume = AudioVolume::Instance();
    volume.SetVolume(volume.GetVolume() + 1);
}

void Screen::VolumeStepDown()
{
    AudioVolume& volume = AudioVolume::Instance();
    volume.SetVolume(volume.GetVolume() - 1);
}

CString Screen::VolumeValueText()
{
    AudioVolume& volume = AudioVolume::Instance();
    if (volume.IsClipped())
        return CString(lang::Error::Overload());
    CString text;
    text.Format(L"%d", static_cast<int>(volume.GetVolume() + 50));
    return text;
}

CString Screen::VolumeText()
{
    return CString(lang::Stethoscope::Volume()) + L" " + VolumeValueText();
}

// ---- settings -------------------------------------------------------------------

void Screen::ApplySettingsChange()
{
    ApplyBoardChannels();
    ApplyGraphColourScheme();
    ReloadTexts();
    RefreshAll();
    RefreshGraph();
    RefreshData();
    if (SystemPowerManagement* power = page_devices().power; power && power->IsLoaded())
        power->SetDisplayTurnoffMinutes(GlobalSettings().turnOffDisplayAfter);
}

void Screen::SetupExtUsbInterface()
{
    CString text;
    if (!RunNumberEntry(CString(L"Enter hw cfg number"), text, 1))
        return;
    const int number = static_cast<int>(wcstol(std::wstring(text).c_str(), nullptr, 10));
    if (number != 0 && page_devices().usb)
        page_devices().usb->RegisterCmd(2, number);
}

// ---- help ---------------------------------------------------------------------------

std::wstring HelpFolder()
{
    if (!IsPanelLayout())
        return k7700::GetHelpDir(1, std::wstring());
    const Instrument& instrument = GlobalInstrument();
    return k7700::GetHelpDir(2, instrument.HasOwnHelp() ? sys::utf8_to_wide(instrument.GetBrandName())
                                                        : std::wstring());
}

void Screen::ShowHelp()
{
    const std::wstring folder = HelpFolder();
    std::wstring path = k7700::join_path3(folder, GlobalSettings().language, L"help.htm");
    if (!k7700::exists(path))
        path = k7700::join_path3(folder, L"ENG", L"help.htm");
    if (!k7700::exists(path)) {
        // The last sub-folder not starting with "_" holds the pages.
        path.clear();
        k7700::DirEntries entries;
        k7700::list_dir(entries, folder, L"*");
        k7700::sort_dir_entries(entries);
        for (const auto& entry : entries) {
            const std::wstring name = entry.cFileName;
            if (k7700::is_dir_entry(entry) && !name.empty() && name[0] != L'_' && name != L"." &&
                name != L"..")
                path = k7700::join_path3(folder, name, L"help.htm");
        }
    }
    if (path.empty())
        return;
    HtmlDlg dialog;
    dialog.address = path;
    dialog.DoModal();
}
