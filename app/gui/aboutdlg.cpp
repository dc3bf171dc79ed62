/*
 * Gathers facts about the program, discs, battery and calibration into rows, shows them in a modal
 * dialog and starts service actions from its keys. OnInitDialog collects the texts before it lays
 * them out, because the window's size is measured from them. Labels and values share one row
 * index, and an empty label marks a row as hidden for both the layout and ShownRows. Key presses
 * are offered to the unlock sequence first and then chosen by layout, soft-key panel or legend.
 * Requests for the opener stay in the dialog's service fields and are copied out once the modal
 * loop has ended.
 */
#include "app/gui/aboutdlg.h"

#include "ui/pages/screen.h"

#include "app/calibchecker.h"
#include "app/commandline.h"
#include "app/iniconfig.h"
#include "app/loghousekeeping.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "files/datadisc.h"
#include "graphs/axis/graphutils.h"
#include "modules/analyzer/sequencetest.h"
#include "modules/calibration/gui/keyboardtest.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "platform/sys/fileapi.h"
#include "platform/sys/wintime.h"
#include "text/datetexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/dialogs/windowposdlg.h"
#include "ui/pages/screenservices.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textfit.h"

#include <algorithm>
#include <cwchar>
#include <sstream>

namespace
{

// Space kept on all four sides of the block of rows, in the units of the window's coordinates.
constexpr int kMargin = 10;

// The service passwords of the interface board are settings; their
// defaults are the values the board's service has always used.
constexpr const wchar_t* kServiceSection = L"SERVICE";
// A match with this setting sets serviceModeA, a match with the next one serviceModeB.
constexpr const wchar_t* kOriginalBoardKey = L"extif original password";
constexpr const wchar_t* kTestBoardKey = L"extif test password";
// The test-unlock sequences are settings too.
constexpr const wchar_t* kPanelUnlockKey = L"test unlock keys panel";
constexpr const wchar_t* kLegendUnlockKey = L"test unlock keys";

// Gives an empty text when the file's attributes cannot be read; the built and install rows then
// keep their label beside a blank value.
CString file_time_text(const std::wstring& path, bool created)
{
    sys::WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!sys::GetFileAttributesExW(path, data))
        return CString();
    return FileTimeToText(created ? &data.ftCreationTime : &data.ftLastWriteTime);
}

} // namespace

AboutDlg::AboutDlg() = default;

AboutDlg::~AboutDlg()
{
    // Destroyed here, while the row displays and the texts they were given pointers to still
    // exist.
    if (m_hWnd)
        DestroyWindow();
}

CString AboutDlg::BatteryText(const sys::SystemPowerStatus& status)
{
    // The cap turns values above 100 into 100, so an unknown charge reported as 255 reads "100%".
    // A battery at 100 shows its percentage even while the charging flag is set.
    const int percent = std::min<int>(status.batteryLifePercent, 100);
    if ((status.batteryFlag & sys::BATTERY_FLAG_CHARGING) != 0 && percent < 100)
        return CString(lang::AboutDlg::charging());
    CString text;
    text.Format(L"%d%%", percent);
    return text;
}

void AboutDlg::FillRows()
{
    namespace A = lang::AboutDlg;
    const k7700::AppPaths& paths = k7700::app_paths();
    // The order here fixes the row numbers used below and in kBatteryRow: the battery label must
    // stay at index 7, and a row put in between shifts every later index.
    labelTexts_ = {A::Version(),   A::Built(),           A::Install(),        A::Capacity(),
                   A::UsedSpace(), A::FreeSpace(),       A::FlashFreeSpace(), A::Battery(),
                   A::CPU(),       A::CalibrationDate(), A::CalibrationExp()};
    valueTexts_[0] = ProgramVersionText();
    // The program file's last write stands for the build date, its creation for the installation
    // date.
    valueTexts_[1] = file_time_text(paths.program_path, false);
    valueTexts_[2] = file_time_text(paths.program_path, true);
    // Sizes in units of 2^30 bytes; the free space is what this program may use.
    double total = 0, free = 0, used = 0, freePercent = 0, usedPercent = 0;
    DiskSpaceGiB(paths.work_dir, total, free, used, freePercent, usedPercent);
    valueTexts_[3].Format(L"%.1fGB", total);
    valueTexts_[4].Format(L"%.1fGB (%.1f%%)", used, usedPercent);
    valueTexts_[5].Format(L"%.1fGB (%.1f%%)", free, freePercent);
    const std::wstring disc = k7700::find_data_disc();
    // The empty path is ruled out before the query. The variables of the first query are used
    // again here, which is why the texts for capacity, used and free space are formatted before
    // this point. The dash keeps the row visible without a volume.
    if (!disc.empty() && DiskSpaceGiB(disc, total, free, used, freePercent, usedPercent))
        valueTexts_[6].Format(L"%.1f%%", freePercent);
    else
        valueTexts_[6] = L"-";
    valueTexts_[kBatteryRow] = BatteryText(sys::GetSystemPowerStatus(powerRoot));
    valueTexts_[8] = GlobalInstrument().GetCpuName();
    valueTexts_[9] = calib_checker().GetCalibrationDateText();
    valueTexts_[10] = calib_checker().GetExpirationDateText();
    // Rows without their fact take no place; a row without its label
    // (an empty language text) is hidden with its value.
    for (int row : {8, 9, 10})
        if (valueTexts_[static_cast<size_t>(row)].IsEmpty())
            labelTexts_[static_cast<size_t>(row)].Empty();
    for (size_t row = 0; row < labelTexts_.size(); ++row)
        if (labelTexts_[row].IsEmpty())
            valueTexts_[row].Empty();
}

// Places the rows in two columns, each as wide as its widest text. With a label width of 100, a
// gap of 12 and a value width of 80, the values start at 122 and the window is 212 wide; on a page
// 800 wide starting at 0 its left edge is 294.
void AboutDlg::LayOut()
{
    CFont* font = dialog_skin().font;
    // A hidden row has neither label nor value, so it widens nothing.
    CDC dc;
    dc.CreateScreenDC();
    // The font has to be selected before anything is measured, or the widths would belong to
    // another font than the one the rows are drawn with.
    if (font)
        dc.SelectObject(font);
    const int labelWidth = MaxTextWidth(&dc, labelTexts_.data(), static_cast<int>(labelTexts_.size()));
    const int valueWidth = MaxTextWidth(&dc, valueTexts_.data(), static_cast<int>(valueTexts_.size()));
    // One height serves all rows and both columns, taken from the tallest shown label.
    int height = 0;
    for (const CString& label : labelTexts_)
        if (!label.IsEmpty())
            height = std::max<int>(height, MeasureText(&dc, label).cy);
    const int gap = MeasureText(&dc, CString(L"   ")).cx;
    int y = kMargin;
    for (size_t i = 0; i < labelTexts_.size(); ++i) {
        const bool shown = !labelTexts_[i].IsEmpty();
        labels_[i].Setup(&labelTexts_[i], this, font, textColor, backgroundBrush, kMargin, y, labelWidth,
                         height, SS_LEFT, shown);
        values_[i].Setup(&valueTexts_[i], this, font, textColor, backgroundBrush, kMargin + labelWidth + gap,
                         y, valueWidth, height, SS_LEFT, shown);
        labels_[i].SetText(labelTexts_[i]);
        values_[i].SetText(valueTexts_[i]);
        // A hidden row is set up too but leaves y alone, so the next shown row closes the gap.
        // With a height of 20, eleven shown rows move y from 10 to 252.
        if (shown)
            y += height + 2;
    }
    const RECT page = DialogPageRect();
    const int width = kMargin + labelWidth + gap + valueWidth + kMargin;
    const int dialogHeight = y + kMargin;
    const int left = page.left + ((page.right - page.left) - width) / 2;
    MoveWindow(left, page.top + (page.bottom - page.top) / 5, width, dialogHeight);
}

// Sets only the captions; the actions are chosen in PreTranslateMessage, so a key moved here must
// be moved there as well. Log export is on F2 with the panel and on F3 with the legend, the
// window-position tool on F5 and F2.
void AboutDlg::BindKeys()
{
    const bool board = data_disc_settings().extensionBoard;
    if (SoftKeyPanelActive()) {
        for (int key : {softkey::kEnter, softkey::kEscape, softkey::kHome})
            SoftKeys::SetKeyText(key, CString(), true, nullptr, nullptr);
        SoftKeys::SetKeyText(softkey::kF2, lang::Buttons::ExportLog(), true, nullptr, nullptr);
        SoftKeys::SetKeyText(softkey::kF5, checkFlag_ ? CString(L"Wnd\nPos") : CString(), checkFlag_, nullptr,
                             nullptr);
        if (board)
            SoftKeys::SetKeyText(softkey::kF4, CString(), true, nullptr, nullptr);
        return;
    }
    KeyLegend& legend = EditKeyLegend();
    legend.Init(1);
    legend.SetKeyText(KeyLegend::kF3Key, nullptr, lang::Buttons::ExportLog(), 1, 0);
    legend.SetKeyText(KeyLegend::kF2Key, nullptr, checkFlag_ ? CString(L"Wnd\nPos") : CString(),
                      checkFlag_ ? 1 : 0, 0);
    legend.SetKeyText(KeyLegend::kEnterKey, nullptr, lang::Buttons::Ok(), 1, 0);
    legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, lang::Buttons::Cancel(), 1, 0);
}

bool AboutDlg::OnInitDialog()
{
    MyDialog::OnInitDialog();
    // Read once per opening and before BindKeys, which shows the window-position key by it. A
    // volume connected later has no effect on the flag until the dialog is opened again.
    checkFlag_ = ExistsOnFlashDisc(L"kontrola.flg");
    FillRows();
    LayOut();
    BindKeys();
    SetTimer(kBatteryTimer, 1000);
    return true;
}

void AboutDlg::OnTimer(UINT_PTR id)
{
    if (id == kBatteryTimer)
        UpdateBattery();
}

void AboutDlg::UpdateBattery()
{
    const CString text = BatteryText(sys::GetSystemPowerStatus(powerRoot));
    // Ends the tick when the text is the same, so the display is set only on a change and not
    // every second.
    if (text == valueTexts_[kBatteryRow])
        return;
    valueTexts_[kBatteryRow] = text;
    values_[kBatteryRow].SetText(text);
}

// A shown row without a value still appears, as its label followed by the bar.
std::vector<std::wstring> AboutDlg::ShownRows() const
{
    std::vector<std::wstring> rows;
    for (size_t i = 0; i < labelTexts_.size(); ++i)
        if (!labelTexts_[i].IsEmpty())
            rows.push_back(labelTexts_[i].str() + L"|" + valueTexts_[i].str());
    return rows;
}

void AboutDlg::ExportLogs()
{
    const std::wstring root = GetFlashDiscPathPrompt();
    if (root.empty())
        return;
    BusyNote note(lang::Messages::SavingToQLx());
    MainLog.Log(0, L"Exporting logs...");
    const LogExportResult result = ExportLogFiles(k7700::app_paths().log_dir, k7700::join_path(root, L"Log"));
    if (result.code != 0) {
        // The note is closed before the failure is reported, so the two are not on the screen
        // together.
        note.Close();
        ReportExportFailure(lang::Messages::ErrSaving() + L" (" + result.failed + L")",
                            ExportErrorText(result.code, result.systemError));
        return;
    }
    MainLog.Log(0, L"Logs exported");
    sys::Sleep(500); // the note stays readable
}

void AboutDlg::RunWindowPosition()
{
    // The keys lead here with or without the flag file, so this test is what keeps the tool
    // closed; the key is used up all the same.
    if (!checkFlag_)
        return;
    WindowPosDlg dialog;
    dialog.DoModal();
}

// Needs a Yes and then a matching entry. A match sets one service field and ends the modal loop so
// that the opener can act on it; leaving either step changes nothing.
void AboutDlg::RunBoardService()
{
    if (MsgDlgYesNo(CString(L"Update extif board?"),
                    CString(L"Warning! This function is meant only for repair purposes.")) != msgbtn::Yes)
        return;
    CString entered;
    // Typed as bullets: the password is never on the screen.
    if (!RunNumberEntry(CString(L"Enter password"), entered, 10, true))
        return;
    // Compared, never logged or shown; a wrong one leaves the dialog open.
    IniConfig& settings = GlobalConfig();
    // This setting is compared first: if both held the same text, only serviceModeA would be set.
    if (entered.str() == settings.GetString(kServiceSection, kOriginalBoardKey, L"8051")) {
        serviceModeA = 1;
        EndModalLoop(1);
    } else if (entered.str() == settings.GetString(kServiceSection, kTestBoardKey, L"6907")) {
        serviceModeB = 1;
        EndModalLoop(1);
    }
}

std::vector<UINT> TestUnlockKeys(bool panel)
{
    const std::wstring text = GlobalConfig().GetString(
        kServiceSection, panel ? kPanelUnlockKey : kLegendUnlockKey, panel ? L"F8 F7 F8 F7" : L"F7 F8 F7 F8");
    std::vector<UINT> keys;
    std::wistringstream in(text);
    std::wstring name;
    while (in >> name) {
        int number = 0;
        wchar_t rest = 0;
        // The extra character conversion catches trailing text: "F7" converts one item and passes,
        // "F7x" converts two and is refused. One bad name empties the whole list.
        if (name.size() < 2 || (name[0] != L'F' && name[0] != L'f') ||
            std::swscanf(name.c_str() + 1, L"%d%lc", &number, &rest) != 1 || number < 1 || number > 12)
            return {};
        // F7 gives VK_F1 + 6, which is VK_F7, as the function key codes are consecutive.
        keys.push_back(static_cast<UINT>(VK_F1 + number - 1));
    }
    if (keys.size() != 4)
        return {};
    return keys;
}

bool AboutDlg::FollowUnlockSequence(UINT vk)
{
    if (unlockProgress_ < 0)
        return false;
    const std::vector<UINT> keys = TestUnlockKeys(SoftKeyPanelActive());
    // The index stays in range because the list is either empty or four long and progress is 0 to
    // 3 here. A wrong key sets progress back to 0 and is not itself counted as a new first key.
    if (keys.empty() || vk != keys[static_cast<size_t>(unlockProgress_)]) {
        unlockProgress_ = 0;
        return false;
    }
    // Keys before the last one return false, so they also carry out their normal function in the
    // dialog.
    if (++unlockProgress_ < static_cast<int>(keys.size()))
        return false;
    // Once per opening of the dialog.
    unlockProgress_ = -1;
    // Progress is already -1, so a No uses up the sequence too until the dialog is opened again.
    if (MsgDlgYesNo(CString(L"Unlock Test function?"),
                    CString(L"Warning! This function is meant only for development purposes.")) ==
        msgbtn::Yes)
        TestFunctionsUnlocked() = true;
    return true;
}

BOOL AboutDlg::PreTranslateMessage(MSG* msg)
{
    // Key releases, other messages and the extra function keys go straight to the base class and
    // never touch the unlock progress.
    if ((msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) ||
        IsExtraFunctionKey(static_cast<UINT>(msg->wParam)))
        return MyDialog::PreTranslateMessage(msg);
    // Asked before the switch, so the key that completes the sequence does not start its own
    // action as well.
    if (FollowUnlockSequence(static_cast<UINT>(msg->wParam)))
        return TRUE;
    const bool panel = SoftKeyPanelActive();
    switch (msg->wParam) {
    case VK_F2:
        if (panel)
            ExportLogs();
        else
            RunWindowPosition();
        return TRUE;
    case VK_F3:
        if (!panel) {
            ExportLogs();
            return TRUE;
        }
        // A key without a function in the present layout leaves the switch and goes to the base
        // class, like the default case.
        break;
    case VK_F4:
        if (panel && data_disc_settings().extensionBoard) {
            RunBoardService();
            return TRUE;
        }
        break;
    case VK_F5:
        if (panel) {
            RunWindowPosition();
            return TRUE;
        }
        break;
    case VK_F6:
    case VK_TAB:
        // The keyboard test: F6 on the soft-key panel, Tab with the legend.
        if (panel == (msg->wParam == VK_F6)) {
            KeyboardTest test;
            test.DoModal();
            return TRUE;
        }
        break;
    default:
        break;
    }
    return MyDialog::PreTranslateMessage(msg);
}

// Registers the function that makes a new dialog for each run. The dialog object outlives its
// window until the function returns, so the service fields can be read after DoModal; both
// requests are false unless the board service set one.
void InstallAboutDialog()
{
    Screen::InstallAboutDialog([] {
        AboutDlg dialog;
        dialog.DoModal();
        AboutOutcome outcome;
        outcome.reinstallBoardFile = dialog.serviceModeA != 0;
        outcome.testBoardFile = dialog.serviceModeB != 0;
        return outcome;
    });
}
