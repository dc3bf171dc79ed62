// The pop-up menus of a page, the main-menu list with the availability of
// each action on the page, and the running of a main-menu action.

#include "app/iniconfig.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "files/moduleglobals.h"
#include "text/langtexts.h"
#include "text/moduletexts.h"
#include "ui/dialogs/itemnotes.h"
#include "ui/dialogs/menudialog.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/paramsnewdlg.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenservices.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/theme.h"

#include <array>

namespace
{

// The main-menu actions in the order of the main menu.
constexpr std::array<int, 32> kMainMenuOrder = {0,  1,  2,  5,  3,  4,  6,  7,  8,  9,  10,
                                                11, 12, 13, 14, 15, 16, 30, 17, 18, 19, 28,
                                                20, 21, 22, 23, 27, 24, 25, 26, 29, 31};

// Soft-key index of the key that opens menu n (1 to 4).
int menu_soft_key(int menu)
{
    // Menus 1 to 4 give soft keys 6 to 9; OpenMenuList looks up the key's legend with this index.
    return 5 + menu;
}

// Slots count from 0 while menus count from 1, so menu 1 asks for slot 0. With the soft-key panel
// active there is no slot to line up with, and the callers pass on -1 for both edges.
RECT bottom_slot(int slot)
{
    if (SoftKeyPanelActive())
        return RECT{-1, -1, -1, -1};
    return theme().bottomSlots[slot];
}

// Two flags, because "not looked yet" must differ from "looked and not there"; with `exists` alone
// a missing folder would be looked up again on each query.
struct HelpFolderCache {
    bool tested = false;
    bool exists = false;
};

// Handed out by reference, so that HelpFolderExists and ResetHelpFolderCache change the same
// object. It is built on the first call.
HelpFolderCache& help_cache()
{
    static HelpFolderCache cache;
    return cache;
}

} // namespace

// The global graph properties over a copy that Save copies back, writes as
// its settings group and shows in the page's graphs.
void Screen::RunGraphPropertiesDlg()
{
    ParamsNewDlgTemplate<InstrumentGlobalGraphProperties> dialog;
    dialog.record = GlobalSettings().graphProperties;
    // Leaving without Save ends here: the global settings, the stored ones and the graphs stay as
    // they were.
    if (!dialog.DoModal(false))
        return;
    // The record must be back in the global settings before the next two calls, since neither of
    // them is given the dialog's copy.
    GlobalSettings().graphProperties = dialog.record;
    GlobalConfig().SaveSpecSettings();
    RefreshGraph();
}

// Asks the file system once and then answers from the cache, for a missing folder too. A folder
// created or removed later is noticed only after ResetHelpFolderCache, which matters to both the
// menu 4 list and IsShortcutAvailable.
bool HelpFolderExists()
{
    HelpFolderCache& c = help_cache();
    if (c.tested)
        return c.exists;
    c.exists = k7700::exists(HelpFolder());
    c.tested = true;
    return c.exists;
}

void ResetHelpFolderCache()
{
    // A fresh object clears both flags, so the next HelpFolderExists goes to the file system
    // again.
    help_cache() = HelpFolderCache{};
}

// ---- opening and closing a menu -------------------------------------------

bool Screen::OpenMenuList(int left, int right, int menu, int softKey)
{
    // The list's control id is its menu number, which makes the menu key a toggle: the key of the
    // open menu closes it, and another menu's key replaces the list. The result is true only when
    // a new, still empty list stands in `menuList_` for the caller to fill.
    if (menuList_ && menuList_->GetDlgCtrlID() == menu) {
        statusText_.Empty();
        menuList_->DestroyWindow();
        menuList_.reset();
    } else {
        statusText_.Empty();
        // One list at a time: that of another menu goes first, its window before the object that
        // owns it.
        if (menuList_) {
            menuList_->DestroyWindow();
            menuList_.reset();
        }
        WINDOWPLACEMENT wp;
        GetWindowPlacement(&wp);
        const RECT r = wp.rcNormalPosition;
        auto list = std::make_unique<MyListBox>();
        list->SetColourScheme(1);
        MyListBox::Placement p;
        // The min and max fields are the limits for the list: the page's sides and bottom, but the
        // content top instead of the page's own top. The anchor below has no height, as its top
        // and bottom both lie on the page's bottom edge.
        p.minX = r.left;
        p.maxX = r.right;
        p.minY = ScreenContentTop();
        p.maxY = r.bottom;
        p.left = left;
        p.right = right;
        p.top = p.bottom = r.bottom;
        // The list becomes the page's only if its window was created. Otherwise the local pointer
        // frees it and `menuList_` stays empty.
        if (list->CreateList(p, GetParent(), this, static_cast<UINT>(menu)))
            menuList_ = std::move(list);
    }
    // Reached without a list both after closing by toggle and after a failed creation; false keeps
    // the caller from filling it.
    if (!menuList_)
        return false;
    if (SoftKeyPanelActive()) {
        statusText_ = SoftKeys::GetKeyText(softKey);
        // Key legends may run over several lines, the status text takes them as one.
        statusText_.Replace(L"\n", L" ");
    } else {
        statusText_.Empty();
        SetListKeysOld();
    }
    return true;
}

namespace
{

using FillMenu = void (Screen::*)(MyListBox*);

// Common path of the menu keys: open or toggle the list, let the page fill it through `fill`, then
// size it. Returns true whether the menu was opened, closed or could not be created.
bool open_menu(Screen& page, int left, int right, int menu, FillMenu fill)
{
    if (page.OpenMenuList(left, right, menu, menu_soft_key(menu))) {
        MyListBox* list = page.MenuList();
        (page.*fill)(list);
        // Only after the fill, since both the size and the first selectable row depend on the
        // rows.
        list->FitToContent(false);
        list->SelectFirstSelectable();
    }
    page.ShowTopWindow();
    return true;
}

} // namespace

bool Screen::OnKeyMenu1()
{
    const RECT slot = bottom_slot(0);
    return open_menu(*this, slot.left, slot.right, 1, &Screen::FillMenu1);
}

bool Screen::OnKeyMenu2()
{
    const RECT slot = bottom_slot(1);
    return open_menu(*this, slot.left, slot.right, 2, &Screen::FillMenu2);
}

bool Screen::OnKeyMenu3()
{
    const RECT slot = bottom_slot(2);
    return open_menu(*this, slot.left, slot.right, 3, &Screen::FillMenu3);
}

// Two forms of the same menu: without the soft-key panel a pop-up list filled by FillMenu4, with
// it a modal dialog built from GetMainMenuItems. Both identify an entry by its action number.
bool Screen::OnKeyMenu4()
{
    if (!SoftKeyPanelActive()) {
        // Menu 4 opens leftwards: its right edge on the key's right edge.
        return open_menu(*this, bottom_slot(4).right, bottom_slot(3).right, 4, &Screen::FillMenu4);
    }
    std::vector<MainMenuItem> items;
    GetMainMenuItems(items, true);
    std::vector<MainMenuEntry> entries;
    entries.reserve(items.size());
    for (const MainMenuItem& item : items)
        entries.push_back(MainMenuEntry{item.action, item.offered, item.enabled});
    ShowStatusText(lang::MenuGlobals::MENU());
    MainMenuDialog dialog(entries);
    if (dialog.DoModal() == 1) {
        const MyCellBox& list = dialog.List();
        // A dialog confirmed without a valid current cell yields -1, which OnMenu4Item rejects.
        const int action = list.CurIndex() >= 0 && list.CurIndex() < list.Count() ? list.GetCurId() : -1;
        CString text;
        OnMenu4Item(0, action, text);
    }
    // OnMenu4Item hides the popup only when it ran the action; after a cancel or a rejected action
    // this call removes the menu's text.
    HideStatusPopup();
    return true;
}

void Screen::FillMenu4(MyListBox* list)
{
    // The row's id is the action number. Keep the conditions here in step with
    // IsShortcutAvailable, because OnMenu4Item checks the chosen action against that one.
    auto add = [list](int action) { list->AddTextRow(SingleLineText(action), action, true); };
    if (IsShortcut12Available())
        add(12);
    add(1);
    add(6);
    add(13);
    if (IsShortcut14Available())
        add(14);
    add(9);
    if (GlobalModuleSettings().speedCheck.use || GlobalSettings().enableSpeedCheck)
        add(15);
    if (IsShortcut7Available()) {
        add(8);
        add(7);
    }
    add(24);
    if (HelpFolderExists())
        add(22);
    add(23);
    add(2);
    add(26);
    // This row shows the present source path and is listed even when the source cannot be changed;
    // the last argument then carries false.
    CString source;
    source.Format(L"%s = %s", lang::SignalSource::SignalSource().c_str(),
                  GlobalInstrument().GetRecSourcePath().c_str());
    list->AddTextRow(source, 11, IsShortcut11Available());
}

// ---- the main-menu list ---------------------------------------------------

void Screen::GetMainMenuItems(std::vector<MainMenuItem>& items, bool forMainMenu)
{
    // Appends to `items` without clearing it, one entry for each action, also those not offered.
    // Only action 11 can be offered and yet disabled.
    for (int action : kMainMenuOrder)
        items.push_back(MainMenuItem{action, IsShortcutAvailable(action, forMainMenu),
                                     action == 11 ? IsShortcut11Available() : true});
}

// Decides whether an action is offered. Action 11 falls to the default and counts as available, so
// callers must ask IsShortcut11Available themselves.
bool Screen::IsShortcutAvailable(int action, bool forMainMenu)
{
    const PageFacts& facts = page_facts();
    // An unset `offersModule` means no module is offered; calling it untested would fail.
    auto offers = [&facts](int moduleType) { return facts.offersModule && facts.offersModule(moduleType); };
    switch (action) {
    case 5:
        // Depends on who asks: never offered in the main menu, but still allowed as a shortcut
        // when power management is loaded.
        return !forMainMenu && facts.powerManagementLoaded;
    case 7:
    case 8:
        return IsShortcut7Available();
    case 12:
        return IsShortcut12Available();
    case 14:
        return IsShortcut14Available();
    case 15:
        return GlobalModuleSettings().speedCheck.use || GlobalSettings().enableSpeedCheck;
    case 17:
        return offers(17);
    case 18:
        // Action numbers and module types are separate series: action 18 stands for module type
        // 15, action 19 for 16.
        return offers(15);
    case 19:
        return offers(16);
    case 20:
        return facts.remoteScriptFound;
    case 21:
        return IsShortcut21Available();
    case 22:
        return HelpFolderExists();
    case 25:
        return false;
    case 28:
        return SoftKeyPanelActive() && GlobalSettings().enableTouchscreen;
    case 29:
        return facts.windowsAccount;
    case 31:
        return IsShortcut31Available();
    default:
        return true;
    }
}

// ---- running a main-menu action --------------------------------------------

namespace
{

void run_sensors(Screen& page, const CString& text)
{
    // OnMenu4Item has already closed any open list, so this opens menu 2 instead of toggling it
    // shut. The text follows because OpenMenuList sets its own status text.
    page.OnKeyMenu2();
    page.SetStatusText(text);
}

void run_screenshot(Screen& page, const CString&)
{
    if (page.KeyStrip2().m_hWnd)
        page.KeyStrip2().ShowWindow(SW_HIDE);
    // Carries out pending painting at once, so that the picture is taken of an up-to-date page.
    page.UpdateWindow();
    page.SaveScreenshot();
}

void run_profiles(Screen& page, const CString&)
{
    page.RunProfilesList();
}

void run_shortcuts(Screen& page, const CString&)
{
    page.RunShortcutsDlg(-1);
}

// The user's own ready-made notes, edited as a notices text file in the
// template folder.
void run_user_notes(Screen&, const CString&)
{
    // The notes file lives in this folder, so the editor is not opened when the folder cannot be
    // made.
    if (!k7700::ensure_dir(k7700::GetTemplateDir())) {
        MsgDlgOk(lang::Messages::Error(), CString(L"Could not create KR7Template directory"));
        return;
    }
    EditNoticesFile(k7700::GetUserNoticesPath(), lang::NotesDlg::UserNotesList());
}

void run_test(Screen& page, const CString&)
{
    if (page.IsShortcut31Available())
        page.OnMainMenuClosed();
}

void run_signal_source(Screen& page, const CString&)
{
    page.SelectSignalSource();
}

void run_remote_control(Screen& page, const CString&)
{
    page.RunRemoteControl();
}

void run_update(Screen& page, const CString&)
{
    // A true result from CheckBattery holds the update list back.
    if (!page.CheckBattery(true))
        page.ShowUpdateList();
}

void run_help(Screen& page, const CString&)
{
    page.ShowHelp();
}

void run_ext_usb_setup(Screen& page, const CString&)
{
    page.SetupExtUsbInterface();
}

void run_power_off(Screen& page, const CString&)
{
    // Logged before the call, so the entry exists even if PowerOff does not come back.
    MainLog.Log(0, L"power off item selected");
    page.PowerOff(false);
}

void run_log_off(Screen& page, const CString&)
{
    MainLog.Log(0, L"log off item selected");
    page.PowerOff(true);
}

// One signature for all routes lets launchers and special cases share a table; `text` is the
// action's caption, which only run_sensors uses.
struct ActionRoute {
    int action;
    void (*run)(Screen& page, const CString& text);
};

// A page launcher that needs nothing but the page.
template <void (Screen::*Launch)()> void run_launcher(Screen& page, const CString&)
{
    (page.*Launch)();
}

// The route of every action that does something; 0 (an unassigned
// shortcut) and the camera and gallery actions (17 to 19) only show their
// text.
const ActionRoute kActionRoutes[] = {
    {1, run_launcher<&Screen::RunGlobalSettingsDlg>},
    {2, run_launcher<&Screen::RunDisplayDlg>},
    {3, run_launcher<&Screen::RunKeyboardDlg>},
    {4, run_launcher<&Screen::RunLanguageDlg>},
    {5, run_launcher<&Screen::RunBrightnessDlg>},
    {6, run_launcher<&Screen::RunAppearanceDlg>},
    {7, run_profiles},
    {8, run_user_notes},
    {9, run_launcher<&Screen::RunDateTimeDlg>},
    {10, run_shortcuts},
    {11, run_signal_source},
    {12, run_launcher<&Screen::RunTriggerSettingsDlg>},
    {13, run_launcher<&Screen::RunRunupGlobalsDlg>},
    {14, run_launcher<&Screen::RunGraphPropertiesDlg>},
    {15, run_launcher<&Screen::RunSpeedCheckDlg>},
    {16, run_sensors},
    {20, run_remote_control},
    {21, run_update},
    {22, run_help},
    {23, run_screenshot},
    {24, run_launcher<&Screen::RunAboutDlg>},
    {25, run_ext_usb_setup},
    {26, run_power_off},
    {27, run_launcher<&Screen::ExportAll>},
    {28, run_launcher<&Screen::RunCalculator>},
    {29, run_log_off},
    {30, run_launcher<&Screen::RunStethoscope>},
    {31, run_test},
};

} // namespace

// Runs an action by number, from a menu or a shortcut. False means it was rejected before anything
// on the page changed; true means it passed the checks, even if it has no route.
bool Screen::OnMenu4Item(int, int action, CString&)
{
    // No action has an id outside 0 to 31 (a menu without a current cell
    // passes -1).
    if (action < 0 || action >= static_cast<int>(kMainMenuOrder.size()))
        return false;
    if (action == 11 && !IsShortcut11Available())
        return false;
    // Asked as a shortcut, not as the main menu: action 5 passes here with power management
    // loaded, although the main menu does not offer it.
    if (!IsShortcutAvailable(action, false))
        return false;
    statusText_.Empty();
    // The list goes before the action runs, as the action may open a list of its own in
    // `menuList_`.
    if (menuList_) {
        menuList_->DestroyWindow();
        menuList_.reset();
        ShowTopWindow();
    }
    const CString text = SingleLineText(action);
    ShowStatusText(text);
    // Each action has at most one route, so the loop needs no break; for actions 0 and 17 to 19 it
    // finds none.
    for (const ActionRoute& route : kActionRoutes)
        if (route.action == action)
            route.run(*this, text);
    HideStatusPopup();
    return true;
}
