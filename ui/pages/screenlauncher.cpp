/*
 * Shows the modules as pages of icons and opens the chosen one by keys, page dots or sideways
 * drags. OnCreate builds the icons first and then lays them out, which sets the grid numbers
 * (columns_, rows_, perPage_, pages_, firstShown_) that key handling, painting and mouse handling
 * all read. Each icon's control ID is its module type: opening posts that number to the parent
 * window, and LastLauncherModul carries it over to the next launcher so that the focus returns to
 * the same icon. The rest fills the key strips and runs the service functions behind held key
 * chords.
 */
#include "ui/pages/screenlauncher.h"

#include "app/iniconfig.h"
#include "app/startup.h"
#include "core/base/json.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/fs/pathutils.h"
#include "core/log/logger.h"
#include "device/links/usbmanager.h"
#include "files/datadisc.h"
#include "files/gui/volumecommanddlg.h"
#include "platform/gui/app.h"
#include "platform/gui/cursor.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnddc.h"
#include "text/langtexts.h"
#include "text/moduletexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/pages/screenservices.h"
#include "ui/widgets/drawutils.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/skin.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <algorithm>
#include <stdexcept>

// Control ID, that is the module type, of the icon focused when the last launcher closed; 0 means
// none. It is a global because it has to outlive the launcher object.
int LastLauncherModul = 0;

namespace
{

struct ModulPictureRow {
    uint32_t type;
    const wchar_t* picture;
};
// The picture pair of each module type; any other type (the analyser,
// Calibration and Tests) shows "analyzer".
const ModulPictureRow kModulPictures[] = {
    {2, L"route"},        {3, L"runup"},         {4, L"balancer"}, {5, L"recorder"},  {6, L"stethoscope"},
    {7, L"unguo"},        {8, L"merol"},         {9, L"octave"},   {11, L"bumptest"}, {12, L"owx"},
    {14, L"ultrasound"},  {15, L"thermo"},       {16, L"camera"},  {17, L"galery"},   {18, L"mcsa"},
    {19, L"advbalancer"}, {20, L"wavanimation"},
};

// Linear search by name. A name the skin does not list falls back to index 0, so a misspelt name
// in the table above shows the first picture pair instead of failing.
int skin_module_index(const wchar_t* name)
{
    for (int i = 0; i < Skin::kModuleCount; ++i)
        if (std::wstring(Skin::kModuleNames[i]) == name)
            return i;
    return 0;
}

// The high bit of GetAsyncKeyState means "down at this moment"; the mask drops the low bit, which
// reports an earlier press.
bool key_down(int vk)
{
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

// The data volume is in use and holds "remote.bat" in its root.
bool remote_script_found()
{
    if (!UseFlashDisc())
        return false;
    const std::wstring root = GetFlashDiscPath();
    return !root.empty() && k7700::exists(k7700::join_path(root, L"remote.bat"));
}

// Left and top edges belong to the rectangle, right and bottom do not, so two touching rectangles
// cannot both claim a point.
bool point_in(const RECT& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

// Turns a type into an index into the skin's picture pairs by way of the picture name: type 16
// gives the index of "camera", while type 10 has no row and gives that of "analyzer".
int LauncherModulPicture(uint32_t modulType)
{
    for (const ModulPictureRow& row : kModulPictures)
        if (row.type == modulType)
            return skin_module_index(row.picture);
    return skin_module_index(L"analyzer");
}

// Hiding needs an explicit entry: a file that does not load, a root that is no object or a missing
// "hidden" object leaves the module shown. The file is read again on each call, so CreateIcons
// loads it once per module.
bool IsModulHidden(const std::wstring& iconsFile, const std::string& modulKey)
{
    Json::Value root;
    std::string errors;
    if (k7700::json_load_file(errors, iconsFile, root, false) != 0 || !root.isObject())
        return false;
    const Json::Value& hidden = root["hidden"];
    if (!hidden.isObject())
        return false;
    try {
        // The reference is const, so looking up a missing key yields a null value instead of
        // adding one, and null converts to false.
        return hidden[modulKey].asBool();
    } catch (const std::exception&) {
        // A text, an array or an object: the module stays shown.
        return false;
    }
}

// ---- construction -----------------------------------------------------------

ScreenLauncher::ScreenLauncher(std::vector<uint32_t> moduls, std::wstring iconsFile)
    : moduls_(std::move(moduls)), iconsFile_(std::move(iconsFile))
{
    if (iconsFile_.empty())
        iconsFile_ = k7700::join_path(k7700::app_paths().data_dir, L"icons.json");
}

ScreenLauncher::~ScreenLauncher()
{
    // The focus has to be read while the icons still exist, hence before the window is destroyed.
    if (m_hWnd) {
        RememberFocusedModul();
        DestroyWindow();
    }
    // Cleared here, ahead of the members' own destruction, because the icons hold pointers to the
    // captions, the frames, the background bitmap and the click event.
    icons_.clear();
}

// The order matters: the click event must exist before CreateIcons hands it out, and LayoutIcons
// must have set perPage_ before ShowPage divides by it.
int ScreenLauncher::OnCreate(LPCREATESTRUCT cs)
{
    const int result = Screen::OnCreate(cs);
    // Its title line ("Select mode") in the strip's normal font.
    KeyStrip1().SetFirstRowFont(false);
    clickEvent_ = std::make_unique<ClickEvent>(this);
    const Skin& s = skin();
    background_.Load(&s.pictures[Skin::kMain]);
    unselectedFrame_.Load(&s.pictures[Skin::kIconNsel]);
    selectedFrame_.Load(&s.pictures[Skin::kIconSel]);
    CreateIcons();
    LayoutIcons();
    // The first icon has the focus, so that the first key moves it; back
    // from a module, its icon has it again, on its page.
    if (!icons_.empty())
        icons_.front()->SetFocus();
    // If the remembered module is hidden or absent this time, nothing matches and the first icon
    // keeps the focus.
    for (size_t i = 0; i < icons_.size(); ++i)
        if (LastLauncherModul != 0 && icons_[i]->GetDlgCtrlID() == LastLauncherModul) {
            ShowPage(static_cast<unsigned>(i));
            icons_[i]->SetFocus();
            break;
        }
    return result;
}

void ScreenLauncher::OnOpened()
{
    RefreshKeys();
    UpdateTitle();
}

void ScreenLauncher::CreateIcons()
{
    const Skin& s = skin();
    captions_.clear();
    // Filtered in a pass of its own so that the final count is known before the first caption is
    // stored. Without the reserve below, a growing vector would move the strings and leave earlier
    // icons with dangling pointers.
    std::vector<uint32_t> shown;
    for (uint32_t type : moduls_)
        if (!IsModulHidden(iconsFile_, ModuleKey(type)))
            shown.push_back(type);
    captions_.reserve(shown.size()); // the icons keep pointers to them
    for (uint32_t type : shown) {
        captions_.push_back(ModuleNameText(type));
        auto icon = std::make_unique<Icon>();
        icon->SetClickEvent(clickEvent_.get());
        icon->SetCaption(&captions_.back());
        icon->SetBackground(&backgroundBitmap_, &selectedFrame_, &unselectedFrame_);
        const int picture = LauncherModulPicture(type);
        icon->SetPictures(s.ModulePicture(picture, true), s.ModulePicture(picture, false));
        // Created without WS_VISIBLE and with an empty rectangle; LayoutIcons gives it its place
        // and shows it if it is on the first page.
        icon->Create(nullptr, nullptr, WS_CHILD | WS_CLIPSIBLINGS, RECT{0, 0, 0, 0}, this, type);
        icons_.push_back(std::move(icon));
    }
}

// Example: 10 icons of 150 x 150, gaps 40 and 20, iconTop 20, client area 800 x 480. stepX is 190,
// so 4 columns; stepY is 170 and 460 / 170 gives 2 rows that fit, fewer than the 3 needed. That
// makes 8 icons per page and 2 pages. x0 is 20 + (800 - 760) / 2 = 40, and the fourth icon ends at
// 760, leaving the same margin on the right.
void ScreenLauncher::LayoutIcons()
{
    const Skin& s = skin();
    const unsigned n = static_cast<unsigned>(icons_.size());
    RECT area;
    GetClientRect(&area);
    area.top = ScreenContentTop() - layout_metrics().pageRect.top;
    const int width = area.right - area.left;
    const int px = s.iconWidth, py = std::max(s.iconHeight, 1);
    const int stepX = std::max(px + s.iconGapX, 1);
    // At least one column and one row, even with no icons or a tiny window, so perPage_ is never 0
    // and can be divided by.
    columns_ = std::max(1u, std::min(n, static_cast<unsigned>(std::max(width / stepX, 0))));
    // Rows that fit with the gaps between them and one gap below the last:
    // a row counted without its gap would be cut by the page's bottom.
    const int stepY = std::max(py + s.iconGapY, 1);
    const unsigned fitRows = static_cast<unsigned>(std::max((area.bottom - s.iconTop) / stepY, 0));
    rows_ = std::max(1u, std::min((n + columns_ - 1) / columns_, fitRows));
    perPage_ = rows_ * columns_;
    // Rounded up, so a partly filled last page counts; without icons it is 0.
    pages_ = (n + perPage_ - 1) / perPage_;

    const int x0 = s.iconGapX / 2 + (width - static_cast<int>(columns_) * stepX) / 2 + area.left;
    int x = x0, y = s.iconTop;
    unsigned column = 0, row = 0;
    for (unsigned i = 0; i < n; ++i) {
        Icon& icon = *icons_[i];
        icon.MoveWindow(x, y, px, s.iconHeight, TRUE);
        icon.ShowWindow(i < perPage_ ? SW_SHOW : SW_HIDE);
        x += stepX;
        if (++column < columns_)
            continue;
        column = 0;
        x = x0;
        if (++row < rows_) {
            y += s.iconHeight + s.iconGapY;
        } else {
            // Past the last row the position starts again at the top: the pages lie on top of each
            // other in the same cells and differ just in which icons are visible.
            y = s.iconTop;
            row = 0;
        }
    }
    // Must agree with the visibility set in the loop above, since ShowPage does nothing when the
    // wanted page already starts at firstShown_.
    firstShown_ = 0;
    // True as soon as one row cannot hold all icons, even if the others are on another page; it
    // lights the Up and Down keys in FillKeysOld.
    multiRow_ = columns_ < n;
    dots_.clear();
    dotHits_.clear();
    dotStrip_ = RECT{0, 0, 0, 0};
    if (pages_ < 2)
        return;

    RECT client;
    GetClientRect(&client);
    const int centre = (client.left + client.right) / 2;
    const int h = GetFontHeight(&theme().fontIconCaption);
    // Below the last row of icons (the gaps between the rows counted), so
    // that no icon covers the dots.
    int top = static_cast<int>(rows_) * (s.iconHeight + s.iconGapY) - s.iconGapY + s.iconTop;
    // Continuing the example with a caption font 20 high: the icons end at 340, but the dots keep
    // to the last two text heights, so top is max(340, 440) = 440. The strip is 3 * 1 * 40 = 120
    // wide, from 340 to 460. OnMouseMove also uses this width as its drag distance.
    top = std::max(top, static_cast<int>(client.bottom) - 2 * h);
    const int w = 3 * static_cast<int>(pages_ - 1) * (client.bottom - top);
    dotStrip_ = RECT{centre - w / 2, top, centre + w - w / 2, client.bottom};
    const int d = std::max(std::min(3 * h / 4, client.bottom - top - 1), 0);
    // The dot's own width is taken off first, so that the last dot ends within the strip: with d =
    // 15 the step is 105 and the two dots start at 340 and 445.
    const int step = (dotStrip_.right - dotStrip_.left - d) / static_cast<int>(pages_ - 1);
    for (unsigned p = 0; p < pages_; ++p) {
        const int left = dotStrip_.left + static_cast<int>(p) * step;
        dots_.push_back(RECT{left, top, left + d, top + d});
        // Three dots wide and five high, to be hit with a finger. The outer two grow further
        // outwards by their own width: the first dot's area runs from 280 to 370 instead of from
        // 325.
        RECT hit{left - d, top - 2 * d, left + 2 * d, top + 3 * d};
        const int grown = hit.right - hit.left;
        if (p == 0)
            hit.left -= grown;
        if (p + 1 == pages_)
            hit.right += grown;
        dotHits_.push_back(hit);
    }
}

// ---- pages and focus --------------------------------------------------------

int ScreenLauncher::FocusedIndex() const
{
    // Gives -1 when the focus is on no icon, which includes the launcher window itself.
    CWnd* focus = CWnd::GetFocus();
    for (size_t i = 0; i < icons_.size(); ++i)
        if (icons_[i].get() == focus)
            return static_cast<int>(i);
    return -1;
}

bool ScreenLauncher::HasFocus() const
{
    return CWnd::GetFocus() == this || FocusedIndex() >= 0;
}

// Takes any icon index and rounds it down to its page's first icon: with 8 per page, index 9 shows
// icons 8 onwards and returns page 1. It does not move the focus, so callers set it afterwards.
unsigned ScreenLauncher::ShowPage(unsigned index)
{
    const unsigned n = static_cast<unsigned>(icons_.size());
    const unsigned first = index - index % perPage_;
    if (first == firstShown_)
        return first / perPage_;
    firstShown_ = first;
    for (unsigned i = 0; i < n; ++i)
        icons_[i]->ShowWindow(i >= first && i < std::min(first + perPage_, n) ? SW_SHOW : SW_HIDE);
    // The icon windows repaint themselves; of the launcher's own drawing just the dots depend on
    // the page.
    InvalidateRect(&dotStrip_, TRUE);
    return first / perPage_;
}

// IsWindowVisible also fails while a parent window is hidden, so a hidden launcher reports page 0
// whatever firstShown_ says.
unsigned ScreenLauncher::CurrentPage() const
{
    for (const auto& icon : icons_)
        if (icon->IsWindowVisible())
            return firstShown_ / perPage_;
    return 0;
}

void ScreenLauncher::FocusIcon(unsigned index)
{
    if (index < icons_.size())
        icons_[index]->SetFocus();
}

// A page past the end is ignored because its first index is not below the icon count. The focus
// moves to the new page's first icon.
void ScreenLauncher::GoToPage(unsigned page)
{
    const unsigned index = page * perPage_;
    if (index == firstShown_ || index >= icons_.size())
        return;
    ShowPage(index);
    FocusIcon(index);
}

void ScreenLauncher::OpenFocusedModul()
{
    const int focused = FocusedIndex();
    if (focused < 0 || icons_[static_cast<size_t>(focused)]->GetDlgCtrlID() == 0) {
        // Nothing is opened here. Taking the focus makes OnSetFocus pass it to the first icon of
        // the shown page, so the next attempt has an icon to open.
        SetFocus();
        return;
    }
    // Remembered now: when the window goes, its icons have lost the focus
    // before the launcher hears of it.
    RememberFocusedModul();
    // Posted rather than sent, so this method does not wait for the screen switch, which may do
    // away with the launcher.
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_USER_KEY, 0, 0);
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_SWITCH_SCREEN, 0, icons_[static_cast<size_t>(focused)]->GetDlgCtrlID());
}

// ---- keys -------------------------------------------------------------------

bool ScreenLauncher::ServiceKeyHeld()
{
    // The held keys depend on the key layout: Escape or Delete with the soft key panel, F10
    // without it. The state is read when asked, not taken from the key event being handled.
    if (SoftKeyPanelActive())
        return key_down(VK_ESCAPE) || key_down(VK_DELETE);
    return key_down(VK_F10);
}

// Needs the service key plus a second one, Tab with the panel or Escape without it, so whenever
// this holds ServiceKeyHeld holds too.
bool ScreenLauncher::FullChordHeld()
{
    if (SoftKeyPanelActive())
        return ServiceKeyHeld() && key_down(VK_TAB);
    return key_down(VK_F10) && key_down(VK_ESCAPE);
}

// Up and Down run through the columns, Left and Right through the icon order; both wrap around at
// the ends and cross pages. Without icons the key is reported as unhandled.
bool ScreenLauncher::OnKey(UINT vk)
{
    const unsigned n = static_cast<unsigned>(icons_.size());
    if (n == 0)
        return false;
    const int focused = FocusedIndex();
    // Without a focused icon the move counts from the first one.
    unsigned index = focused < 0 ? 0 : static_cast<unsigned>(focused);
    if (vk == VK_UP || vk == VK_DOWN) {
        unsigned page = index / perPage_, row = index % perPage_ / columns_,
                 column = index % perPage_ % columns_;
        // Repeats while the cell is empty, which happens on a partly filled last page. With 4
        // columns, 2 rows and 10 icons, Down from 7 goes to 8; Down from 8 tries 12, which has no
        // icon, and lands on 9. It ends because the walk visits every cell and n is not 0.
        do {
            if (vk == VK_UP) {
                if (row > 0) {
                    --row;
                } else if (column > 0) {
                    --column;
                    row = rows_ - 1;
                } else {
                    column = columns_ - 1;
                    row = rows_ - 1;
                    page = page > 0 ? page - 1 : pages_ - 1;
                }
            } else {
                if (row + 1 < rows_) {
                    ++row;
                } else if (column + 1 < columns_) {
                    ++column;
                    row = 0;
                } else {
                    column = 0;
                    row = 0;
                    page = page + 1 < pages_ ? page + 1 : 0;
                }
            }
            index = column + row * columns_ + page * perPage_;
        } while (index >= n);
    } else if (vk == VK_RIGHT) {
        index = index + 1 < n ? index + 1 : 0;
    } else if (vk == VK_LEFT) {
        index = index > 0 ? index - 1 : n - 1;
    }
    // Any other key arrives here with the index unchanged, so it just brings the page and the
    // focus back to that icon.
    ShowPage(index);
    FocusIcon(index);
    return true;
}

// Moves one page on and, unlike the arrow keys, stops at the last page instead of wrapping. The
// key counts as handled either way.
bool ScreenLauncher::OnKeyTab()
{
    const unsigned index = firstShown_ + perPage_;
    if (index < icons_.size()) {
        ShowPage(index);
        FocusIcon(index);
    }
    return true;
}

// The counterpart of OnKeyTab: one page back, stopping at the first.
bool ScreenLauncher::OnKeyF10()
{
    if (firstShown_ >= perPage_) {
        const unsigned index = firstShown_ - perPage_;
        ShowPage(index);
        FocusIcon(index);
    }
    return true;
}

bool ScreenLauncher::OnKeyEnter()
{
    OpenFocusedModul();
    return true;
}

bool ScreenLauncher::OnKeyF3()
{
    RunRemoteControl();
    return true;
}

// Without the service key the press is swallowed and does not reach the base class, unlike in
// OnShortcut7.
bool ScreenLauncher::OnKeyMenu1()
{
    if (ServiceKeyHeld())
        ExportConfig();
    return true;
}

bool ScreenLauncher::OnKeyMenu2()
{
    if (FullChordHeld()) {
        ToggleCursor();
        return true;
    }
    return Screen::OnKeyMenu2();
}

// The full chord has no action on this key, but it is caught so that a chord does not open the
// update list by accident.
bool ScreenLauncher::OnKeyMenu3()
{
    if (FullChordHeld())
        return true;
    if (IsShortcut21Available() && !CheckBattery(false))
        ShowUpdateList();
    return true;
}

bool ScreenLauncher::OnKeyMenu4()
{
    if (FullChordHeld()) {
        RunButtonScripts();
        return true;
    }
    return Screen::OnKeyMenu4();
}

// Pressed alone, this key powers the device off instead of going back as in the base class; the
// chord leaves through TerminatingShortcut.
bool ScreenLauncher::OnKeyBack()
{
    if (FullChordHeld()) {
        TerminatingShortcut();
        return true;
    }
    MainLog.Log(0, L"power off button pressed");
    PowerOff(false);
    return true;
}

void ScreenLauncher::OnShortcut1()
{
    if (FullChordHeld())
        TerminatingShortcut();
    else
        Screen::OnShortcut1();
}

void ScreenLauncher::OnShortcut7()
{
    if (ServiceKeyHeld())
        ExportConfig();
    else
        Screen::OnShortcut7();
}

void ScreenLauncher::OnShortcut8()
{
    if (FullChordHeld())
        ToggleCursor();
    else
        Screen::OnShortcut8();
}

// The chord is swallowed here without an action; a plain press goes to the base class.
void ScreenLauncher::OnShortcut9()
{
    if (!FullChordHeld())
        Screen::OnShortcut9();
}

void ScreenLauncher::TerminatingShortcut()
{
    MainLog.Log(0, L"terminating shortcut pressed");
    // Set before leaving, so that whatever the base class call sets off already finds the flag.
    // The call names Screen explicitly because this class's own OnKeyBack would power off.
    ExitFlags::ShutdownBlocked = true;
    Screen::OnKeyBack();
}

// ---- service functions --------------------------------------------------------

void ScreenLauncher::ExportConfig()
{
    if (MsgDlgYesNo(lang::Messages::ExportConfigQuestion()) != msgbtn::Yes)
        return;
    const std::wstring root = GetFlashDiscPathPrompt();
    if (root.empty())
        return;
    IniConfig& config = GlobalConfig();
    // Written out first, so that the file copied below holds the current settings and not those of
    // the last save.
    config.Save();
    const std::wstring& settings = config.SettingsPath();
    if (settings.empty())
        return;
    // The copy keeps the full file name and adds to it: "name.ini" becomes "name.ini.cpy" in the
    // root of the volume. A failed copy is logged without a message to the user.
    const std::wstring target = k7700::join_path(root, k7700::file_name(settings) + L".cpy");
    k7700::FsError error;
    if (!k7700::copy_file(&error, settings, target, false, nullptr))
        MainLog.Log(0, L"Settings export to the data volume failed: " + target);
}

// Takes the volume path without prompting, unlike ExportConfig, and gives up with a log entry if
// there is none. The .bat pass comes before the .cmd pass, whatever the file names.
void ScreenLauncher::RunButtonScripts()
{
    MainLog.Log(0, L"Execute cmd on button");
    const std::wstring root = GetFlashDiscPath();
    if (root.empty()) {
        MainLog.Log(0, L"Execute cmd flash no found");
        return;
    }
    RunVolumeCommandsWithDialogs(root, L"OnButton*.bat", AfxGetMainWnd());
    RunVolumeCommandsWithDialogs(root, L"OnButton*.cmd", AfxGetMainWnd());
}

void ScreenLauncher::ToggleCursor()
{
    ShowCursor(IsCursorShown() ? FALSE : TRUE);
}

// ---- key strips ---------------------------------------------------------------

void ScreenLauncher::FillKeys()
{
    // Shortcut n + 1 shows entry n of the table and runs it; an unassigned
    // one opens its assignment, one whose action the launcher does not
    // offer stays dark.
    const auto acts = [this](int n) { return ShortcutEntry(n) == 0 || IsShortcutUsable(n); };
    // F8 is left alone while a dialog list or a second list is open; F9 to F11 are set in every
    // state.
    if (!DialogList() && !SecondList())
        SoftKeys::SetKeyText(softkey::kF8, GetShortcutText(6), acts(6), nullptr, shortcutKeys[6].get());
    SoftKeys::SetKeyText(softkey::kF9, GetShortcutText(7), acts(7), nullptr, shortcutKeys[7].get());
    SoftKeys::SetKeyText(softkey::kF10, GetShortcutText(8), acts(8), nullptr, shortcutKeys[8].get());
    SoftKeys::SetKeyText(softkey::kF11, lang::MenuGlobals::MENU(), true, nullptr, &menuKey4);
    // With a list open the remaining keys belong to it, so the launcher's own texts must not
    // overwrite them.
    if (SetOpenListKeys())
        return;
    // Relies on the soft key numbers from kF2 on being consecutive: entries 0 to 5 go to the six
    // keys starting there.
    for (int k = 0; k < 6; ++k)
        SoftKeys::SetKeyText(softkey::kF2 + k, GetShortcutText(k), acts(k), nullptr,
                             shortcutKeys[static_cast<size_t>(k)].get());
    SoftKeys::SetKeyTextRef(softkey::kEnter, nullptr, true, nullptr, &enterKey);
    SoftKeys::SetKeyTextRef(softkey::kUp, nullptr, true, nullptr, &upKey);
    SoftKeys::SetKeyTextRef(softkey::kLeft, nullptr, true, nullptr, &leftKey);
    SoftKeys::SetKeyTextRef(softkey::kRight, nullptr, true, nullptr, &rightKey);
    SoftKeys::SetKeyTextRef(softkey::kDown, nullptr, true, nullptr, &downKey);
    SoftKeys::DisableKey(softkey::kEscape);
}

void ScreenLauncher::FillKeysOld()
{
    KeyLegend& legend = NormalKeyLegend();
    // An open list takes over the legend, and none of the launcher's keys below are set.
    if (MenuList() || OpenList()) {
        legend.SetKeyIcon(KeyLegend::kEscapeKey, SharedKeyPicture(sharedkey::kStop), 0);
        SetOpenListKeysOld();
        return;
    }
    const unsigned n = static_cast<unsigned>(icons_.size());
    // The same conditions as in OnKeyF10 and OnKeyTab, so a paging key is lit exactly when
    // pressing it would change the page. Both depend on firstShown_ and are right just for the
    // page shown at the time of filling.
    legend.SetKeyText(KeyLegend::kShiftKey, nullptr, lang::Buttons::PreviousModes(), firstShown_ >= perPage_,
                      0);
    legend.SetKeyText(KeyLegend::kTabKey, nullptr, lang::Buttons::NextModes(), firstShown_ + perPage_ < n, 0);
    // Looks on the data volume each time the legend is filled, so the key follows the volume's
    // state at that moment.
    legend.SetKeyText(KeyLegend::kF3Key, nullptr, L"Remote", remote_script_found(), 0);
    legend.SetKeyText(KeyLegend::kUpKey, SharedKeyPicture(sharedkey::kUp), CString(), multiRow_, 0);
    legend.SetKeyText(KeyLegend::kDownKey, SharedKeyPicture(sharedkey::kDown), CString(), multiRow_, 0);
    legend.SetKeyText(KeyLegend::kLeftKey, SharedKeyPicture(sharedkey::kLeft), CString(), 1, 0);
    legend.SetKeyText(KeyLegend::kRightKey, SharedKeyPicture(sharedkey::kRight), CString(), 1, 0);
    legend.SetKeyText(KeyLegend::kEnterKey, SharedKeyPicture(sharedkey::kStart), lang::Buttons::Ok(), 1, 0);
    legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, CString(), 0, 0);
    legend.SetKey(KeyLegend::kF2Key, nullptr, nullptr, 0, 0);
    legend.SetKey(KeyLegend::kF5Key, nullptr, nullptr, 1, 0);
    legend.SetKeyText(KeyLegend::kF6Key, nullptr, lang::Menu::Sensors(), 1, 0);
    legend.SetKeyText(8, nullptr, lang::Menu::Global(), 1, 0);
    const bool update = IsShortcut21Available();
    legend.SetKeyText(KeyLegend::kF7Key, nullptr, update ? CString(lang::Menu::Update()) : CString(), update,
                      0);
    legend.SetKeyText(9, SharedKeyPicture(sharedkey::kPowerOff), lang::Buttons::PowerOff(), 1, 0);
}

void ScreenLauncher::UpdateTitle()
{
    // Called before the test so that it runs in both key layouts; with the soft key panel its
    // result is merely not used.
    const int hint = ShowListHint();
    if (!SoftKeyPanelActive() && hint != 0)
        KeyStrip1().SetText(lang::Launcher::SelectMode(), 0, CMyStatusBar::kLeft);
}

// ---- window messages ------------------------------------------------------------

void ScreenLauncher::RememberFocusedModul()
{
    // The first call wins. OpenFocusedModul calls this while the icon still has the focus; the
    // later call from OnDestroy would find none and overwrite the module with 0.
    if (focusRemembered_)
        return;
    focusRemembered_ = true;
    const int focused = FocusedIndex();
    LastLauncherModul = focused < 0 ? 0 : icons_[static_cast<size_t>(focused)]->GetDlgCtrlID();
}

void ScreenLauncher::OnDestroy()
{
    RememberFocusedModul();
    Screen::OnDestroy();
}

// Composes the background once per size into backgroundBitmap_, which OnPaint then copies. The
// icons hold the address of the same bitmap object, so it is refilled in place and not replaced.
void ScreenLauncher::OnSize(UINT type, int cx, int cy)
{
    Screen::OnSize(type, cx, cy);
    // An empty size, as when minimised, keeps the previous bitmap.
    if (cx < 1 || cy < 1)
        return;
    backgroundBitmap_.Create(cx, cy);
    CDC* dc = backgroundBitmap_.GetDC();
    if (dc == nullptr)
        return;
    const RECT all{0, 0, cx, cy};
    // Filled first because a picture smaller than the page leaves a part uncovered.
    dc->FillRect(&all, theme().Brush(1));
    const int w = background_.GetWidth(), h = background_.GetHeight();
    const bool known = w > 0 && h > 0;
    bool ownSize;
    if (!SoftKeyPanelActive())
        ownSize = known && cx >= w && cy >= h;
    else
        ownSize = known && w >= cx - 15 && h >= cy - 15;
    if (ownSize)
        background_.DrawAt(dc, 0, 0);
    else
        background_.Draw(dc, all);
}

void ScreenLauncher::OnPaint()
{
    CPaintDC dc(this);
    backgroundBitmap_.DrawAt(&dc, 0, 0);
    if (pages_ < 2)
        return;
    const COLORREF white = theme().Colour(2);
    const unsigned current = CurrentPage();
    for (unsigned p = 0; p < dots_.size(); ++p) {
        // Every page gets an outline, and the current one is filled as well.
        utils::DrawEllipse(&dc, white, dots_[p]);
        if (p == current)
            utils::FillEllipse(&dc, white, 255, dots_[p]);
    }
}

void ScreenLauncher::OnSetFocus(CWnd* oldFocus)
{
    Screen::OnSetFocus(oldFocus);
    // Back on the launcher while the PC is connected: the key board is told
    // again (4, 1).
    const PageDevices& devices = page_devices();
    if (devices.usb != nullptr && devices.usbConnected && devices.usbConnected())
        devices.usb->RegisterCmd(4, 1);
    // The launcher window does not keep the focus itself but hands it to the first icon of the
    // shown page. While the window is being created there are no icons yet, and the focus stays
    // here.
    if (firstShown_ < icons_.size() && icons_[firstShown_]->m_hWnd)
        icons_[firstShown_]->SetFocus();
}

bool ScreenLauncher::OnShownIcon(int x, int y) const
{
    for (const auto& icon : icons_) {
        // Icons of other pages occupy the same cells, so hidden ones must not count as hit.
        if (!icon->IsWindowVisible())
            continue;
        RECT r;
        icon->GetWindowRect(&r);
        ScreenToClient(&r);
        if (point_in(r, x, y))
            return true;
    }
    return false;
}

void ScreenLauncher::OnLButtonDown(UINT, CPoint point)
{
    // The page dots' generous hit areas reach over the lowest icons: a press
    // on an icon (which the icon hands on for swiping) is the icon's.
    const bool onIcon = OnShownIcon(point.x, point.y);
    for (size_t i = 0; i < dotHits_.size() && !onIcon; ++i)
        if (point_in(dotHits_[i], point.x, point.y)) {
            GoToPage(static_cast<unsigned>(i));
            break;
        }
    // The start point for OnMouseMove, recorded after a press on a dot too. The capture keeps move
    // and release messages coming when the pointer leaves the window.
    lastX_ = point.x;
    lastY_ = point.y;
    dragging_ = true;
    SetCapture();
}

void ScreenLauncher::OnLButtonUp(UINT, CPoint)
{
    dragging_ = false;
    // Another window may have taken the capture meanwhile, and that one must not be released.
    if (CWnd::GetCapture() == this)
        ReleaseCapture();
}

// Turns a page once the pointer has moved further than the dot strip is wide: with a strip of 120
// and a press at 500, reaching 379 shows the next page. The anchor then moves to 379, so one long
// drag can turn several pages, each needing the full distance again.
void ScreenLauncher::OnMouseMove(UINT, CPoint point)
{
    if (!dragging_ || pages_ == 0)
        return;
    const unsigned c = CurrentPage();
    const int s = dotStrip_.right - dotStrip_.left;
    if (c + 1 < pages_ && point.x < lastX_ - s)
        GoToPage(c + 1);
    else if (c > 0 && point.x > lastX_ + s)
        GoToPage(c - 1);
    else
        return;
    lastX_ = point.x;
    lastY_ = point.y;
}
