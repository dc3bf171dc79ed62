// Settings profiles: the profile list of every page, creating and deleting
// profiles, and what choosing a row of the list does. A profile is the file
// "<name>.cfg" in the profile folder of the settings store; the store
// refuses every name that would leave that folder.

#include "app/iniconfig.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/syserror.h"
#include "device/instrument/instrumentglobals.h"
#include "device/links/powerscheme.h"
#include "files/fsutils.h"
#include "files/utilserror.h"
#include "platform/gui/app.h"
#include "platform/sys/fileapi.h"
#include "platform/sys/safesave.h"
#include "platform/sys/winerror.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenservices.h"
#include "ui/widgets/theme.h"

namespace
{

// Row values of the profile list.
enum ProfileRow { kSaveToCurrent = 1, kSaveAsNew = 2, kFactory = 3, kProfile = 4 };

// The characters a profile name cannot hold: the point and those file names
// cannot hold.
const wchar_t* const kExcludedNameChars = L"./\\|?*<>:\"";

// The list text of a folder entry: the name before its first point, unless
// the point is the first character.
CString row_text(const std::wstring& fileName)
{
    const size_t dot = fileName.find(L'.');
    return dot == std::wstring::npos || dot == 0 ? CString(fileName) : CString(fileName.substr(0, dot));
}

} // namespace

void Screen::RunProfilesList()
{
    if (!OpenDialogList(kProfileList) || !dialogList_) {
        ShowTopWindow();
        return;
    }
    static CString hint, ok, cancel, del;
    hint = lang::Profiles::SelectProfile();
    ok = lang::Buttons::Ok();
    cancel = lang::Buttons::Cancel();
    del = lang::Buttons::Delete();
    MySelectDlg& list = *dialogList_;
    list.hint = &hint;
    list.enterEnabled = 1;
    list.escapeEnabled = 1;
    list.paging = 1;
    list.okText = &ok;
    list.escapeText = &cancel;
    list.f3ToPage = 1;
    list.f3Text = &del;
    FillProfileList();
    if (MySelectDlg* open = OpenList())
        open->FitToContent(false);
    ShowListHint();
    ShowTopWindow();
}

void Screen::FillProfileList()
{
    if (!dialogList_)
        return;
    MySelectDlg& list = *dialogList_;
    list.Clear();
    const std::wstring& current = GlobalConfig().ProfileName();
    if (!current.empty()) {
        CString text;
        text.Format(lang::Profiles::SaveSettingsTo().c_str(), current.c_str());
        list.AddRowFrom(text, kSaveToCurrent);
    }
    list.AddRowFrom(lang::Profiles::SaveSettingsAsNew(), kSaveAsNew);
    list.AddRowFrom(lang::Profiles::Factory(), kFactory);
    k7700::DirEntries entries;
    k7700::list_dir(entries, GlobalConfig().ProfilesFolder(), L"*");
    k7700::sort_dir_entries(entries);
    for (const auto& entry : entries)
        if (!(entry.dwFileAttributes & sys::FILE_ATTRIBUTE_DIRECTORY) &&
            !sys::is_save_protocol_name(entry.cFileName))
            list.AddRowFrom(row_text(entry.cFileName), kProfile);
    if (!current.empty()) {
        list.SelectByText(CString(current));
    } else {
        list.SelectById(kFactory);
    }
}

CString Screen::CreateProfile()
{
    IniConfig& config = GlobalConfig();
    const std::wstring folder = config.ProfilesFolder();
    if (folder.empty())
        return CString();
    if (!k7700::ensure_dir(folder)) {
        MsgDlgOk(lang::Profiles::ProfileCouldNotBeCreated(),
                 lang::Profiles::ProfileDirectoryCouldNotBeCreated());
        return CString();
    }
    CString typed;
    while (RunTextEntry(lang::Profiles::EnterProfileName(), typed, 49, kExcludedNameChars)) {
        CString name = typed;
        name.TrimRight();
        name.TrimLeft();
        // The store's rule keeps the file inside the profile folder.
        if (!k7700::is_valid_name(std::wstring(name)) || !IniConfig::IsValidProfileName(std::wstring(name))) {
            MsgDlgOk(lang::Profiles::ProfileCouldNotBeCreated(), lang::Messages::WrongName());
            continue;
        }
        if (k7700::exists(config.ProfilePath(std::wstring(name)))) {
            MsgDlgOk(lang::Profiles::ProfileCouldNotBeCreated(), lang::Profiles::ProfileAlreadyExists());
            continue;
        }
        if (config.SaveProfileAs(std::wstring(name)) &&
            k7700::exists(config.ProfilePath(std::wstring(name)))) {
            MsgDlgOk(lang::Profiles::SettingsSaved(), CString());
            return name;
        }
        MsgDlgOk(lang::Profiles::ProfileCouldNotBeCreated(), lang::InterfaceError::Write());
        return CString();
    }
    return CString();
}

bool Screen::DeleteProfile(const CString& name)
{
    if (!MsgDlgAskDelete(name.str().c_str()))
        return false;
    IniConfig& config = GlobalConfig();
    if (std::wstring(name) == config.ProfileName()) {
        config.SetProfileName(std::wstring());
        Invalidate();
    }
    // An empty path: the name would leave the profile folder; nothing to delete.
    const std::wstring path = config.ProfilePath(std::wstring(name));
    if (!path.empty())
        k7700::delete_file_code(path, nullptr);
    return true;
}

bool Screen::OnDialogKeyF3()
{
    if (!dialogList_ || dialogList_->GetDlgCtrlID() != kProfileList)
        return false;
    if (dialogList_->GetCurId() != kProfile)
        return true;
    const int index = dialogList_->CurIndex();
    const CString name = dialogList_->GetCurText();
    if (DeleteProfile(name) && dialogList_) {
        FillProfileList();
        ShowOpenList();
        dialogList_->SetCurSelClamped(index);
    }
    return true;
}

void Screen::OnDialogResult(WPARAM code, LPARAM id, int value, int, CString& text)
{
    // The page's own lists close on their Cancel (Escape, or Home on the
    // panel).
    if (code == listcode::Cancelled && (id == kSignalSourceList || id == kProfileList)) {
        CloseDialogList(true);
        return;
    }
    if (code != 1 && code != 4)
        return;
    if (id == kSignalSourceList) {
        OnSignalSourceResult(value, text);
        return;
    }
    if (id != kProfileList)
        return;
    IniConfig& config = GlobalConfig();
    switch (value) {
    case kSaveToCurrent:
        if (config.SaveCurrentProfile()) {
            MsgDlgOk(lang::Profiles::SettingsSaved(), CString());
            CloseDialogList(true);
        } else {
            // With what the save met, when it was the disc.
            const int err = config.LastSaveError();
            MsgDlgOk(lang::Profiles::SettingsNotSaved(),
                     err != 0 ? CString(GetWinErrorText(sys::win32_from_errno(err))) : CString());
        }
        return;
    case kSaveAsNew: {
        const CString name = CreateProfile();
        if (name.IsEmpty() || !dialogList_)
            return;
        FillProfileList();
        ShowOpenList();
        dialogList_->SelectByText(name);
        return;
    }
    case kFactory:
    case kProfile:
        if (!config.SelectProfile(value == kFactory ? std::wstring() : std::wstring(text)))
            return;
        if (value == kFactory) {
            // The factory state has no sensors library either; the user's
            // sensors go only when the user agrees.
            const std::wstring sensors = k7700::GetSensorsDir();
            if (k7700::exists(sensors) && MsgDlgAskDelete(k7700::file_name(sensors).c_str())) {
                try {
                    utils::DeletePath(sensors);
                } catch (const utils::UtilsError&) {
                    // Logged where it was raised; the settings stay loaded.
                }
            }
        }
        ApplySettingsChange();
        CloseDialogList(true);
        MsgDlgOk(lang::Profiles::SettingsLoaded(), CString());
        return;
    default:
        return;
    }
}
