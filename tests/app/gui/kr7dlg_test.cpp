// The instrument window in-process, offscreen, in every layout kind: its
// start-up sequence from the layout file to the first page, page switching
// by keys through the module table, the auto power-off count-down, the
// battery-low and power-source events from power-supply fixture trees, the
// session-end question, and the USB manager's keys. Window timers run on a
// manual clock; the shutdown goes to a recording system control.
//
// With KR7_SCREENSHOTS=<folder> the page-switching test writes a PNG of the
// launcher and of every page it opened.

#include "app/gui/kr7dlg.h"
#include "app/gui/pcindicator.h"

#include "app/boarddriver.h"
#include "app/disccheck.h"
#include "app/gui/modulpages.h"
#include "app/iniconfig.h"
#include "app/modultable.h"
#include "app/startup.h"
#include "core/fs/apppaths.h"
#include "core/fs/longprocess.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/instrumentinfo.h"
#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "device/links/batterychecker.h"
#include "device/links/devcon.h"
#include "files/datadisc.h"
#include "files/sensorsfiles.h"
#include "files/utilserror.h"
#include "modules/analyzer/gui/bumptestpage.h"
#include "platform/gui/app.h"
#include "platform/gui/cursor.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/sysmetrics.h"
#include "platform/gui/timers.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnd.h"
#include "platform/gui/wnd_internal.h"
#include "platform/sys/codepage.h"
#include "platform/sys/fakeclock.h"
#include "text/langtexts.h"
#include "ui/dialogs/blockingwnd.h"
#include "ui/dialogs/brightnessdlg.h"
#include "ui/dialogs/displaydlg.h"
#include "ui/dialogs/longprocessdlg.h"
#include "ui/dialogs/modalparamdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/mydialog.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenlauncher.h"
#include "ui/pages/screenservices.h"
#include "ui/widgets/clockbar.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/memorypicture.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include "kr7_test_paths.h"
#include "tests/app/gui/typed_key.h"
#include "tests/device/boardblocks_testutil.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/recording_control.h"
#include "tests/support/usb_key_board.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"

#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// A stand-in page: Down opens the next module of the queue it was given
// (the launcher's part; the queue outlives the launcher, which is made anew
// on every return), Escape leaves. Its title is the module's display name; live pages
// are counted so the test sees every page object go.
class StandInPage : public Screen
{
  public:
    static inline int live = 0;

    StandInPage(int32_t type, CString argument, std::deque<int32_t>* targets = nullptr)
        : type_(type), argument_(std::move(argument)), targets_(targets)
    {
        ++live;
    }
    ~StandInPage() override
    {
        if (m_hWnd)
            DestroyWindow();
        --live;
    }

    void Initialize() override {}
    // As the module pages do: keys and title once the page is open.
    void OnOpened() override
    {
        RefreshKeys();
        UpdateTitle();
    }
    void Cleanup(int) override { ++cleanups; }
    CString GetName() override { return L"stand-in"; }
    bool IsMeasuring() override { return measuring; }
    bool IsIdle() override { return !measuring; }

    void FillKeys() override
    {
        SoftKeys::SetKeyText(10, L"Back", true, nullptr, &backKey);
        SoftKeys::SetKeyText(14, opens() ? CString(L"Open") : CString(L""), opens(), nullptr, &downKey);
    }
    void FillKeysOld() override
    {
        KeyLegend& legend = NormalKeyLegend();
        legend.SetKeyText(KeyLegend::kDownKey, nullptr, opens() ? L"Open" : L"", opens() ? 1 : 0, 0);
        legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, L"Back", 1, 0);
    }
    void UpdateTitle() override
    {
        const std::wstring* name = MainDialog() ? MainDialog()->ModulName() : nullptr;
        KeyStrip1().SetText(name ? CString(name->c_str()) : CString(L"KR7"), 0, CMyStatusBar::kLeft);
    }
    bool OnKey(UINT vk) override
    {
        if (vk != VK_DOWN || !opens())
            return false;
        GetParent()->PostMessage(WM_SWITCH_SCREEN, 0, targets_->front());
        targets_->pop_front();
        return true;
    }
    bool OnKeyEscape() override { return OnKeyBack(); }

    int32_t type() const { return type_; }
    const CString& argument() const { return argument_; }
    int cleanups = 0;
    bool measuring = false;

  private:
    int32_t type_;
    CString argument_;
    std::deque<int32_t>* targets_;
    bool opens() const { return targets_ != nullptr && !targets_->empty(); }
};

std::wstring ws(const CString& text)
{
    return text.GetString();
}

// The power-supply class folder with one battery and one mains adapter.
void write_power(const fs::path& root, int percent, bool online, bool charging)
{
    fstest::put(root / "power_supply" / "BAT0" / "type", "Battery\n");
    fstest::put(root / "power_supply" / "BAT0" / "present", "1\n");
    fstest::put(root / "power_supply" / "BAT0" / "capacity", std::to_string(percent) + "\n");
    fstest::put(root / "power_supply" / "BAT0" / "status", charging ? "Charging\n" : "Discharging\n");
    fstest::put(root / "power_supply" / "AC" / "type", "Mains\n");
    fstest::put(root / "power_supply" / "AC" / "online", online ? "1\n" : "0\n");
}

class InstrumentWindow : public ::testing::TestWithParam<int>
{
  protected:
    void SetUp() override
    {
        ExitFlags::Reset();
        unsetenv("KR7_DATA_DISC");
        k7700::InitPaths(fstest::W(work_.path()));
        const k7700::AppPaths& paths = k7700::app_paths();
        fs::create_directories(sys::wide_to_utf8(paths.data_dir));
        GlobalConfig().SetPaths(paths.settings_file, paths.profiles_dir);
        GlobalSettings().open.clear();
        // The data volume in use, as a fresh start has it (see
        // prepare_window_test).
        GlobalSettings().useFlash = true;
        data_disc_settings().useFlash = true;
        layoutFile_ = work_.path() / "layout.cfg";
        fstest::put(layoutFile_, "[globals]\r\nfacelift=" + std::to_string(GetParam()) + "\r\n");
        write_power(power_.path(), 80, true, false);

        ClearModulPages();
        StandInPage::live = 0;
        InstallModulPage(MODUL_MAIN, [this](const CString& a) {
            return std::make_unique<StandInPage>(MODUL_MAIN, a, &launcherTargets_);
        });
        for (int32_t type : {MODUL_ANALYZER, MODUL_ROUTE, MODUL_OCTAVE, MODUL_STETHOSCOPE, MODUL_CALIB})
            InstallModulPage(type,
                             [type](const CString& a) { return std::make_unique<StandInPage>(type, a); });
    }
    void TearDown() override
    {
        dialog_.reset();
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        btn_windows_destroy();
        ClearModulPages();
        ExitFlags::Reset();
    }
    static void btn_windows_destroy();

    MainDialogHost host()
    {
        MainDialogHost h;
        h.tickCount = [this] { return uptime_; };
        h.sleep = [this](uint32_t ms) { slept_.push_back(ms); };
        h.powerRoot = power_.path().string();
        h.batteryLevelsFile = fstest::W(work_.path() / "hw.ini");
        h.msgOk = [this](const CString& text, const CString&) { boxes_.push_back(text.GetString()); };
        h.askYesNo = [this](const CString& text) {
            boxes_.push_back(text.GetString());
            return answerYes_;
        };
        h.discUsedPercent = [this] { return discUsed_; };
        h.processorCount = [] { return 8u; };
        h.processDataVolume = [this] { return calibrationMarker_; };
        h.calibrationDue = [] { return std::wstring(); };
        h.userAccountExists = [](const std::wstring&) { return false; };
        h.layoutFile = fstest::W(layoutFile_);
        return h;
    }

    CKR7Dlg& start() { return start(host()); }
    CKR7Dlg& start(MainDialogHost h)
    {
        dialog_ = std::make_unique<CKR7Dlg>(std::move(h));
        EXPECT_TRUE(dialog_->CreateMain());
        dialog_->ShowWindow(SW_SHOW);
        gui::PumpMessages(false);
        return *dialog_;
    }

    StandInPage* shown() { return dynamic_cast<StandInPage*>(dialog_->Shown()); }

    // A key typed on the keyboard: into the window that has the focus.
    void press(UINT vk) { kr7test::type_key(dialog_.get(), vk); }

    void screenshot(const std::string& name)
    {
        uitest::save_screenshot(gui::compose_window_image(dialog_.get()),
                                "instrument_" + std::to_string(GetParam()) + "_" + name);
    }

    wndtest::ManualTimers timers_;
    kr7test::TempDir work_;
    kr7test::TempDir power_;
    fs::path layoutFile_;
    MainLogCapture log_;
    kr7test::RecordingControl control_;
    CWinApp app_{L"kr7 test"};
    std::unique_ptr<CKR7Dlg> dialog_;
    std::deque<int32_t> launcherTargets_;
    std::vector<std::wstring> boxes_;
    std::vector<uint32_t> slept_;
    uint64_t uptime_ = 120000;
    int discUsed_ = 20;
    bool calibrationMarker_ = false;
    bool answerYes_ = false;
};

} // namespace

#include "ui/widgets/btnwindows.h"
#include "ui/widgets/skin.h"

void InstrumentWindow::btn_windows_destroy()
{
    btn_windows().DestroyWindows();
}

namespace
{

TEST_P(InstrumentWindow, StartsOnTheLauncherInTheLayoutsSizeAndSwitchesPagesByKeys)
{
    launcherTargets_ = {MODUL_ANALYZER, MODUL_STETHOSCOPE, MODUL_CALIB, MODUL_THERMO};
    CKR7Dlg& dialog = start();

    RECT client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(client.right, layout_metrics().clientWidth);
    EXPECT_EQ(client.bottom, layout_metrics().clientHeight);
    // The layout's width, within the screen (800 x 600 offscreen).
    const int expectedWidth[3] = {800, 1140, 1125};
    EXPECT_EQ(client.right, std::min(expectedWidth[GetParam()], GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_EQ(layout_metrics().layoutType, GetParam());

    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(dialog.Launcher(), dialog.Shown());
    EXPECT_EQ(CurrentScreen(), dialog.Shown());
    EXPECT_EQ(dialog.ModulName(), nullptr);
    EXPECT_EQ(StandInPage::live, 1);
    screenshot("launcher");

    struct Step {
        int32_t type;
        const std::wstring& (*name)();
        const char* png;
    };
    const Step steps[] = {
        {MODUL_ANALYZER, &lang::Moduls::Analyzer, "analyzer"},
        {MODUL_STETHOSCOPE, &lang::Moduls::Stethoscope, "stethoscope"},
        {MODUL_CALIB, &lang::Moduls::Calibration, "calib"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.png);
        press(VK_DOWN);
        ASSERT_NE(shown(), nullptr);
        EXPECT_EQ(shown()->type(), step.type);
        EXPECT_EQ(dialog.Page(), dialog.Shown());
        EXPECT_EQ(dialog.Launcher(), nullptr);
        EXPECT_EQ(CurrentScreen(), dialog.Shown());
        EXPECT_EQ(CurrentModulType(), step.type);
        ASSERT_NE(dialog.ModulName(), nullptr);
        EXPECT_EQ(*dialog.ModulName(), step.name());
        // The title and the key legend follow the page.
        EXPECT_EQ(ws(*shown()->KeyStrip1().GetTextRef(0, CMyStatusBar::kLeft)), step.name());
        if (GetParam() >= 2) {
            EXPECT_EQ(ws(SoftKeys::GetKeyText(10)), L"Back");
        }
        EXPECT_EQ(StandInPage::live, 1);
        screenshot(step.png);

        press(VK_ESCAPE);
        ASSERT_NE(shown(), nullptr);
        EXPECT_EQ(shown()->type(), MODUL_MAIN);
        EXPECT_EQ(dialog.Launcher(), dialog.Shown());
        EXPECT_EQ(dialog.ModulName(), nullptr);
        EXPECT_EQ(StandInPage::live, 1);
    }
    // A module without a page of its own opens the launcher again.
    press(VK_DOWN);
    EXPECT_EQ(dialog.Launcher(), dialog.Shown());
    EXPECT_EQ(StandInPage::live, 1);

    // Leaving the launcher closes the program: clean-up, the window goes.
    press(VK_ESCAPE);
    EXPECT_TRUE(dialog.IsCleanedUp());
    EXPECT_FALSE(dialog.IsWindow());
    EXPECT_EQ(StandInPage::live, 0);
    const std::string text = log_.Text();
    size_t at = 0;
    for (const char* line :
         {"CKR7Dlg::Ctor", "CKR7Dlg::OnInitDialog", "Set Timer Shutdown 1",
          "uptime = 120000 miliseconds - no sleep", "opening main screen", "Set Timer Shutdown 1",
          "Timer Shutdown killed", "opening analyzer", "opening main screen", "opening stethoscope",
          "opening calib", "WM_CLOSE", "Cleanup", "Saving cfg", "Cleanup done"}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << text;
    }
    EXPECT_TRUE(slept_.empty());
    EXPECT_TRUE(control_.requests.empty());
}

// Untouched for five minutes, the window counts down. The instrument then
// powers off and waits for the system to end the session; a desktop, or an
// instrument whose power-off is blocked, ends the program instead: no window
// is left without a page, and nothing reaches the machine.
TEST_P(InstrumentWindow, UntouchedForFiveMinutesItCountsDownAndPowersOffOnlyTheInstrument)
{
    const struct {
        const char* name;
        bool instrument;
        bool blocked;
        std::vector<std::wstring> requests;
        const char* why; // the line that says why the machine stays on
    } cases[] = {
        {"instrument", true, false, {L"poweroff"}, nullptr},
        {"desktop", false, false, {}, "Not the instrument: the machine stays on"},
        {"instrument, blocked", true, true, {}, "Shutdown blocked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExitFlags::Reset();
        ExitFlags::MachineIsInstrument = c.instrument;
        ExitFlags::ShutdownBlocked = c.blocked;
        control_.requests.clear();
        const size_t logFrom = log_.Text().size();
        CKR7Dlg& dialog = start();
        EXPECT_TRUE(dialog.IsShutdownArmed());
        timers_.source.advance(CKR7Dlg::kShutdownMs - 1);
        EXPECT_EQ(dialog.CountDownNotice(), nullptr);
        timers_.source.advance(1);
        ASSERT_NE(dialog.CountDownNotice(), nullptr);
        EXPECT_EQ(ws(dialog.CountDownNotice()->Text()), lang::Messages::AutoPowerOff());
        EXPECT_EQ(ws(dialog.CountDownNotice()->SecondText()), L"10 s");
        screenshot("countdown");
        for (int left = 9; left >= 1; --left) {
            timers_.source.advance(1000);
            ASSERT_NE(dialog.CountDownNotice(), nullptr);
            EXPECT_EQ(ws(dialog.CountDownNotice()->SecondText()), std::to_wstring(left) + L" s");
        }
        EXPECT_TRUE(control_.requests.empty());
        timers_.source.advance(1000);
        gui::PumpMessages(false);
        gui::PumpMessages(false);
        EXPECT_EQ(dialog.CountDownNotice(), nullptr);
        EXPECT_TRUE(dialog.IsCleanedUp());
        EXPECT_TRUE(dialog.IsShuttingDown());
        EXPECT_TRUE(ExitFlags::ShutdownTaken);
        EXPECT_EQ(StandInPage::live, 0);
        EXPECT_EQ(control_.requests, c.requests);
        std::vector<std::string> lines{"Timer shutdown 1 elapsed",
                                       "Timer shutdown 2 elapsed",
                                       "WM_AUTOSHUTDOWN",
                                       "Cleanup",
                                       "Saving cfg",
                                       "Cleanup done",
                                       "System shutdown"};
        if (c.why) {
            lines.push_back(c.why);
            lines.push_back("WM_CLOSE");
        } else {
            lines.push_back("System Shutdown: reboot = 0");
        }
        const std::string text = log_.Text();
        size_t at = logFrom;
        for (const std::string& line : lines) {
            at = text.find(line, at);
            ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        }
        if (c.why) {
            // The program ends: the window is gone, not left blank.
            EXPECT_FALSE(dialog.IsWindow());
        } else {
            // The system's end of the session finds the instrument shutting down.
            EXPECT_TRUE(dialog.IsWindow());
            EXPECT_TRUE(dialog.SendMessage(WM_QUERYENDSESSION, 0, 0));
        }
        dialog_.reset();
    }
}

// The instrument has no mouse: its cursor is hidden over the program unless
// "show cursor" is on; a desktop's cursor is always shown. The window gives
// back what it changed when it goes.
TEST_P(InstrumentWindow, TheMouseCursorIsHiddenOnTheInstrumentUnlessShowCursorIsOn)
{
    const struct {
        bool instrument, showCursor, shown;
    } cases[] = {{true, false, false}, {true, true, true}, {false, false, true}, {false, true, true}};
    const bool before = IsCursorShown();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.instrument ? "instrument" : "desktop") + (c.showCursor ? ", show" : ""));
        ExitFlags::Reset();
        ExitFlags::MachineIsInstrument = c.instrument;
        GlobalSettings().showCursor = c.showCursor;
        start();
        EXPECT_EQ(IsCursorShown(), c.shown);
        dialog_.reset();
        EXPECT_EQ(IsCursorShown(), before);
    }
    GlobalSettings().showCursor = false;
}

TEST_P(InstrumentWindow, AKeyStopsTheAutoPowerOffForGood)
{
    struct Case {
        bool duringCountDown;
        UINT key;
        bool disarms;
    };
    for (const Case c :
         {Case{false, VK_DOWN, true}, Case{true, VK_DOWN, true}, Case{false, VK_CAPITAL, false}}) {
        SCOPED_TRACE(c.key * 2 + c.duringCountDown);
        CKR7Dlg& dialog = start();
        if (c.duringCountDown)
            timers_.source.advance(CKR7Dlg::kShutdownMs + 3000);
        press(c.key);
        EXPECT_EQ(dialog.IsShutdownArmed(), !c.disarms);
        EXPECT_EQ(dialog.CountDownNotice(), nullptr);
        if (c.disarms) {
            timers_.source.advance(3 * CKR7Dlg::kShutdownMs);
            gui::PumpMessages(false);
            EXPECT_EQ(dialog.CountDownNotice(), nullptr);
            EXPECT_FALSE(dialog.IsCleanedUp());
        }
        EXPECT_TRUE(control_.requests.empty());
        dialog_.reset();
    }
}

// The pages reach the window's battery, clock and USB board through
// page_devices(); a closed window leaves none of them behind for the pages
// of the next one.
TEST_P(InstrumentWindow, AClosedWindowLeavesNoDeviceToThePages)
{
    start();
    EXPECT_NE(page_devices().battery, nullptr);
    EXPECT_NE(page_devices().clock, nullptr);
    dialog_.reset();
    EXPECT_EQ(page_devices().battery, nullptr);
    EXPECT_EQ(page_devices().clock, nullptr);
    EXPECT_EQ(page_devices().usb, nullptr);
}

// The clock and the battery gauge keep clear of the page's content, of the
// keys and of each other; the gauge stands at the right end of the page's
// status row, beyond the row's texts; in the panel layout the clock stands
// there too, in the status line's own font, within the visible window.
TEST_P(InstrumentWindow, TheClockAndTheBatteryGaugeStayClearOfThePage)
{
    CKR7Dlg& dialog = start();
    screenshot("indicators");
    const auto placed = [&dialog](CWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        dialog.ScreenToClient(&r);
        return r;
    };
    ASSERT_NE(dialog.ClockWindow(), nullptr);
    ASSERT_NE(dialog.GaugeWindow(), nullptr);
    const CRect clock = placed(dialog.ClockWindow());
    const CRect gauge = placed(dialog.GaugeWindow());
    CRect client;
    dialog.GetClientRect(&client);
    CRect content = placed(dialog.Shown());
    content.top = std::max<int>(content.top, PageContentTop());
    CRect meet;
    EXPECT_FALSE(meet.IntersectRect(&gauge, &content)) << "gauge over the page";
    EXPECT_FALSE(meet.IntersectRect(&gauge, &clock)) << "gauge over the clock";
    EXPECT_FALSE(meet.IntersectRect(&clock, &content)) << "clock over the page";
    for (const CRect& r : {clock, gauge}) {
        EXPECT_GE(r.left, client.left);
        EXPECT_LE(r.right, client.right);
        EXPECT_GE(r.top, client.top);
        EXPECT_LE(r.bottom, client.bottom);
    }
    for (CWnd* w : gui::subtree_of(&dialog)) {
        if (dynamic_cast<CMyButton*>(w) == nullptr || !w->IsWindowVisible())
            continue;
        const CRect key = placed(w);
        EXPECT_FALSE(meet.IntersectRect(&gauge, &key))
            << "gauge over a key at " << key.left << "," << key.top;
    }
    // The right end of the status row, right of where its texts end.
    const CRect page = placed(dialog.Shown());
    auto* screen = dynamic_cast<Screen*>(dialog.Shown());
    ASSERT_NE(screen, nullptr);
    const CRect strip = placed(&screen->KeyStrip1());
    EXPECT_GE(gauge.top, page.top);
    EXPECT_LE(gauge.bottom, page.top + layout_metrics().statusRowHeight);
    EXPECT_LE(gauge.right, page.right);
    EXPECT_GT(gauge.left, page.CenterPoint().x);
    EXPECT_LE(strip.right, gauge.left);
    if (GetParam() == 2) {
        const auto* bar = dynamic_cast<ClockBar*>(dialog.ClockWindow());
        ASSERT_NE(bar, nullptr);
        EXPECT_GE(GetFontHeight(bar->font), GetFontHeight(&theme().fontText));
        // Both lines whole in the clock's window.
        const CSize text = MeasureText(bar->font, bar->dateText);
        EXPECT_LE(text.cx, clock.Width());
        EXPECT_LE(2 * bar->lineHeight, clock.Height());
    }
}

// What the file layer reports (a copy to the data volume that failed, a
// folder that cannot be made) shows in the program's box while the window
// lives, Enter (OK) closes it; once the window is gone it shows nothing.
TEST_P(InstrumentWindow, TheFileLayersErrorsShowInTheProgramsBoxWhileTheWindowLives)
{
    start();
    std::vector<std::wstring> shown;
    const auto answer = [this, &shown](uitest::DialogScript& script) {
        script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([this, &shown] {
                auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
                shown.push_back(box->MainText().str() + L"|" + box->DetailText().str());
                if (dialog_)
                    screenshot("file_error");
            })
            .key(VK_RETURN);
        script.start();
    };
    const std::wstring detail = L"/media/disc/KR7analyzer\n" + lang::InterfaceError::Write();
    {
        uitest::DialogScript script;
        answer(script);
        utils::ShowMessage(lang::InterfaceError::DirNotCreated(), detail);
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(shown, std::vector<std::wstring>{lang::InterfaceError::DirNotCreated() + L"|" + detail});
    EXPECT_EQ(gui::current_modal_window(), nullptr);

    dialog_.reset();
    uitest::DialogScript after;
    answer(after);
    utils::ShowMessage(lang::InterfaceError::DirNotCreated(), detail);
    gui::PumpMessages(false);
    EXPECT_EQ(shown.size(), 1u);
}

// Before a measurement a low battery asks in the program's box with
// Continue and Stop Meas: Stop Meas (Esc) stops, Continue (Enter) goes on.
TEST_P(InstrumentWindow, ALowBatteryAsksWithContinueAndStopMeasBeforeAMeasurement)
{
    write_power(power_.path(), 5, false, false);
    CKR7Dlg& dialog = start();
    ASSERT_NE(dialog.Battery(), nullptr);
    ASSERT_TRUE(dialog.Battery()->IsLow());
    for (const auto& [key, stops] : {std::pair{UINT(VK_ESCAPE), true}, std::pair{UINT(VK_RETURN), false}}) {
        SCOPED_TRACE(key);
        uint32_t buttons = 0;
        std::wstring text;
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([&] {
                auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
                buttons = box->buttons;
                text = box->MainText().str();
            })
            .key(key);
        script.start();
        EXPECT_EQ(dialog.Battery()->CheckBattery(true), stops);
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(buttons, msgbtn::Continue | msgbtn::StopMeas);
        EXPECT_EQ(text, lang::Messages::BatteryLow());
    }
    EXPECT_TRUE(boxes_.empty()) << "no Yes/No question";
}

TEST_P(InstrumentWindow, ALowBatteryPowersOffOnlyTheInstrumentUnlessShutdownIsBlocked)
{
    const struct {
        bool instrument;
        bool blocked;
        bool poweredOff;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instrument * 2 + c.blocked);
        control_.requests.clear();
        write_power(power_.path(), 80, false, false);
        ExitFlags::Reset();
        ExitFlags::MachineIsInstrument = c.instrument;
        ExitFlags::ShutdownBlocked = c.blocked;
        CKR7Dlg& dialog = start();
        ASSERT_NE(dialog.Battery(), nullptr);
        EXPECT_EQ(dialog.Battery()->Percent(), 80);
        screenshot(c.blocked ? "battery_blocked" : "battery");

        write_power(power_.path(), 3, false, false);
        timers_.source.advance(5000); // the power-status poll
        gui::PumpMessages(false);
        EXPECT_EQ(dialog.Battery()->Percent(), 3);
        ASSERT_NE(dialog.BatteryNotice(), nullptr);
        EXPECT_EQ(ws(dialog.BatteryNotice()->Text()), lang::Messages::BatteryLow());
        EXPECT_TRUE(dialog.IsCleanedUp());
        EXPECT_EQ(StandInPage::live, 0);
        EXPECT_EQ(control_.requests,
                  (c.poweredOff ? std::vector<std::wstring>{L"poweroff"} : std::vector<std::wstring>{}));
        // Where the machine stays on, the program ends.
        gui::PumpMessages(false);
        EXPECT_EQ(dialog.IsWindow(), c.poweredOff);
        dialog_.reset();
    }
    EXPECT_EQ(log_.Count("Shutdown blocked"), 1);
    EXPECT_EQ(log_.Count("Not the instrument: the machine stays on"), 1);
}

TEST_P(InstrumentWindow, APowerSourceChangeReachesTheBatteryGauge)
{
    write_power(power_.path(), 50, true, true);
    CKR7Dlg& dialog = start();
    EXPECT_TRUE(dialog.Battery()->IsPlugged());
    EXPECT_TRUE(dialog.Battery()->IsCharging());
    write_power(power_.path(), 50, false, false);
    timers_.source.advance(5000);
    EXPECT_FALSE(dialog.Battery()->IsPlugged());
    EXPECT_FALSE(dialog.Battery()->IsCharging());
    EXPECT_EQ(log_.Count("battery: 50%, charging: no, plugged: no, battery: yes"), 1);
    // Below the warning level on battery: warned, not shut down.
    write_power(power_.path(), 6, false, false);
    timers_.source.advance(5000);
    EXPECT_TRUE(dialog.Battery()->IsWarning());
    EXPECT_FALSE(dialog.IsCleanedUp());
    EXPECT_TRUE(control_.requests.empty());
}

// On a PC, or on mains without a battery, the gauge has nothing to show and
// is not drawn; a battery that appears brings it.
TEST_P(InstrumentWindow, TheBatteryGaugeIsDrawnOnlyWhileThereIsABattery)
{
    fs::remove_all(power_.path() / "power_supply" / "BAT0");
    CKR7Dlg& dialog = start();
    ASSERT_NE(dialog.GaugeWindow(), nullptr);
    EXPECT_FALSE(dialog.Battery()->IsPresent());
    EXPECT_FALSE(dialog.GaugeWindow()->IsWindowVisible());
    screenshot("gauge_without_battery");
    write_power(power_.path(), 60, false, false);
    timers_.source.advance(5000);
    gui::PumpMessages(false);
    EXPECT_TRUE(dialog.Battery()->IsPresent());
    EXPECT_TRUE(dialog.GaugeWindow()->IsWindowVisible());
    screenshot("gauge_with_battery");
}

// With "battery show status" the gauge shows the machine's raw power
// status, also where there is no battery.
TEST_P(InstrumentWindow, TheBatteryStatusDisplayIsShownWithOrWithoutABattery)
{
    fs::remove_all(power_.path() / "power_supply" / "BAT0");
    GlobalSettings().batteryShowStatus = true;
    struct Off {
        ~Off() { GlobalSettings().batteryShowStatus = false; }
    } off;
    CKR7Dlg& dialog = start();
    ASSERT_NE(dialog.GaugeWindow(), nullptr);
    EXPECT_FALSE(dialog.Battery()->IsPresent());
    EXPECT_TRUE(dialog.GaugeWindow()->IsWindowVisible());
    EXPECT_EQ(dialog.Battery()->StatusRawText(), L"01, 80, ff");
    screenshot("gauge_status_without_battery");
    write_power(power_.path(), 60, false, false);
    timers_.source.advance(5000);
    gui::PumpMessages(false);
    EXPECT_TRUE(dialog.GaugeWindow()->IsWindowVisible());
    EXPECT_EQ(dialog.Battery()->StatusRawText(), L"00, 00, 3c");
    screenshot("gauge_status_with_battery");
}

TEST_P(InstrumentWindow, TheDisplayDialogsBrightnessRowStepsTheBacklight)
{
    // A backlight of 200 levels at 55 %.
    const fs::path panel = power_.path() / "backlight" / "panel0";
    fstest::put(panel / "max_brightness", "200\n");
    fstest::put(panel / "brightness", "110\n");
    const auto level = [&] { return std::stoi(kr7test::read_bytes(panel / "brightness")); };
    start();
    ASSERT_NE(shown(), nullptr);

    std::vector<std::wstring> values;
    const auto brightness = [] { return dynamic_cast<MyDialogBrightness*>(gui::current_modal_window()); };
    uitest::DialogScript script;
    script.when([] { return dynamic_cast<DisplayDlg*>(gui::current_modal_window()) != nullptr; }, "display")
        .key(VK_RIGHT)
        .when([&] { return brightness() != nullptr; }, "the brightness dialog")
        .then([&] { values.push_back(brightness()->ValueLabel().WindowText()); })
        .key(VK_UP)
        .then([&] {
            values.push_back(brightness()->ValueLabel().WindowText());
            gui::PumpMessages(false);
            screenshot("brightness");
        })
        .key(VK_DOWN)
        .key(VK_DOWN)
        .then([&] { values.push_back(brightness()->ValueLabel().WindowText()); })
        .key(VK_ESCAPE)
        .when([] { return dynamic_cast<DisplayDlg*>(gui::current_modal_window()) != nullptr; },
              "display again")
        .key(VK_ESCAPE)
        .start();
    shown()->RunDisplayDlg();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(values, (std::vector<std::wstring>{L"55%", L"60%", L"40%"}));
    // Leaving both dialogs undoes nothing: the backlight keeps 40 %.
    EXPECT_EQ(level(), 80);
}

TEST_P(InstrumentWindow, StartUpTellsTheDataVolumeWhichInstrumentThisIs)
{
    kr7test::TempDir volume;
    setenv("KR7_DATA_DISC", volume.path().c_str(), 1);
    start();
    unsetenv("KR7_DATA_DISC");
    const fs::path file = volume.path() / "info";
    ASSERT_TRUE(fs::exists(file));
    InstrumentInfo written;
    ASSERT_EQ(written.Load(file.wstring()), 0);
    InstrumentInfo expected;
    GlobalInstrument().GetInstrumentInfo(expected, GetParam());
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(written.type.empty());
}

// The start-up's check of the data volume's file system, through the
// window's own volume work: the device mounted at the volume's root is
// checked, and what the checker found is told in the window's OK box.
TEST_P(InstrumentWindow, TheDataVolumesCheckTellsItsOutcomeInABox)
{
    kr7test::TempDir volume;
    kr7test::TempDir tables;
    fstest::put(tables.path() / "mountinfo", "22 1 8:1 / / rw - ext4 /dev/vda rw\n40 22 8:17 / " +
                                                 volume.path().string() + " rw,nosuid - vfat /dev/sdz1 rw\n");
    k7700::VolumeSources sources;
    sources.mountInfo = fstest::W(tables.path() / "mountinfo");
    k7700::set_volume_sources(sources);
    const struct {
        uint32_t exitCode;
        std::wstring box; // empty: none
    } cases[] = {
        {0, L""},
        {4, lang::Messages::CheckingDiskErrorNotFixed()},
        {8, L"KR7ChkDsk Error:\ncannot call chkdsk.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        std::vector<std::vector<std::wstring>> runs;
        DiscCheckHooks hooks;
        hooks.run = [&](const std::vector<std::wstring>& argv, uint32_t& code, int&) {
            runs.push_back(argv);
            code = c.exitCode;
            return CheckRun::Ended;
        };
        SetDiscCheckHooks(hooks);
        boxes_.clear();
        MainDialogHost h = host();
        h.processDataVolume = nullptr; // the window's own volume work
        setenv("KR7_DATA_DISC", volume.path().c_str(), 1);
        start(h);
        unsetenv("KR7_DATA_DISC");
        dialog_.reset();

        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].back(), L"/dev/sdz1");
        const std::wstring checks[] = {lang::Messages::CheckingDiskErrorNotFixed(),
                                       L"KR7ChkDsk Error:\ncannot call chkdsk.exe"};
        for (const std::wstring& text : checks)
            EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), text), text == c.box ? 1 : 0);
    }
    SetDiscCheckHooks(DiscCheckHooks{});
    k7700::set_volume_sources(k7700::VolumeSources{});
}

// The start-up's import from the data volume, through the window's own
// volume work: a sensor library cut short on the volume replaces nothing,
// stays on the volume, and the box says it was refused, not "Import OK".
// A settings file cut short there, refused before the window opened, gets
// its box too.
TEST_P(InstrumentWindow, DamagedFilesOnTheDataVolumeAreRefusedAtStartUp)
{
    const std::wstring sensors = k7700::GetSensorsDir();
    k7700::SensorList library;
    for (const char* name : {"Accelerometer 100 mV/g", "Velocity probe"}) {
        k7700::SensorEntry entry;
        std::snprintf(entry.name, sizeof entry.name, "%s", name);
        library[name] = entry;
    }
    utils::WriteSensorsList(sensors, library);
    const std::string written = kr7test::read_bytes(sys::wide_to_utf8(sensors) + "/sensors.json");
    // The disc's library of three, cut short inside its last sensor.
    k7700::SensorList three = library;
    k7700::SensorEntry third;
    std::snprintf(third.name, sizeof third.name, "%s", "Proximity probe");
    three[third.name] = third;
    kr7test::TempDir other;
    utils::WriteSensorsList(other.path().wstring(), three);
    const std::string whole = kr7test::read_bytes(other / "sensors.json");
    const std::string cut = whole.substr(0, whole.size() - 40);

    kr7test::TempDir volume;
    kr7test::write_bytes(volume / "sensors.json", cut);
    const std::string settingsCut = "[globals]\r\nlanguage=DEU\r\ncascade spec";
    kr7test::write_bytes(volume / "KR7.cfg", settingsCut);
    const std::wstring language = GlobalSettings().language;
    // As the program's start-up does before it opens the window.
    GlobalConfig().ImportAtStartUp(volume.path().wstring(), L"");
    std::vector<std::wstring> details;
    MainDialogHost h = host();
    h.processDataVolume = nullptr; // the window's own volume work
    h.msgOk = [&](const CString& text, const CString& detail) {
        boxes_.push_back(text.GetString());
        details.push_back(detail.GetString());
    };
    setenv("KR7_DATA_DISC", volume.path().c_str(), 1);
    start(h);
    unsetenv("KR7_DATA_DISC");

    k7700::SensorList read;
    utils::ReadSensorsList(sensors, read);
    EXPECT_EQ(read.size(), 2u);
    EXPECT_EQ(read.count("Accelerometer 100 mV/g"), 1u);
    EXPECT_EQ(read.count("Velocity probe"), 1u);
    EXPECT_EQ(kr7test::read_bytes(sys::wide_to_utf8(sensors) + "/sensors.json"), written);
    EXPECT_EQ(kr7test::read_bytes(volume / "sensors.json"), cut);
    EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), lang::Messages::ImportOk()), 0);
    const std::wstring refused = (volume / "sensors.json").wstring() +
                                 L" was not imported: damaged or not of its kind. It stays on KR7_DISC.";
    ASSERT_EQ(std::count(details.begin(), details.end(), refused), 1);
    EXPECT_EQ(boxes_[std::find(details.begin(), details.end(), refused) - details.begin()],
              lang::Messages::Error());
    EXPECT_EQ(log_.Count(sys::wide_to_utf8(refused)), 1);

    EXPECT_EQ(kr7test::read_bytes(volume / "KR7.cfg"), settingsCut);
    EXPECT_EQ(GlobalSettings().language, language);
    const std::wstring settingsRefused =
        (volume / "KR7.cfg").wstring() +
        L" was not imported: damaged or not of its kind. It stays on KR7_DISC.";
    ASSERT_EQ(std::count(details.begin(), details.end(), settingsRefused), 1);
    EXPECT_EQ(boxes_[std::find(details.begin(), details.end(), settingsRefused) - details.begin()],
              lang::Messages::Error());
}

// Three start-ups with a read-only data disc (its deletes refused as a
// write-protected volume refuses them) offering a sensor library and a
// settings file: both are imported at the first start only. The sensor the
// user adds and the setting the user changes after it are kept through
// the next two starts, which say that the disc is read-only.
TEST_P(InstrumentWindow, AReadOnlyDiscsFilesAreImportedOnceAndTheUsersChangesKept)
{
    const std::wstring sensors = k7700::GetSensorsDir();
    const std::string library = sys::wide_to_utf8(sensors) + "/sensors.json";
    k7700::SensorList five;
    for (const char* name : {"s1", "s2", "s3", "s4", "s5"}) {
        k7700::SensorEntry entry;
        std::snprintf(entry.name, sizeof entry.name, "%s", name);
        five[name] = entry;
    }
    kr7test::TempDir volume;
    utils::WriteSensorsList(volume.path().wstring(), five);
    const std::string discLibrary = kr7test::read_bytes(volume / "sensors.json");
    const std::string discSettings = "[globals]\r\ncascade spectra=10\r\n";
    kr7test::write_bytes(volume / "KR7.cfg", discSettings);

    fstest::HookScope readOnly;
    const std::wstring root = volume.path().wstring();
    readOnly.hooks.beforeStep = fstest::write_protected(root);
    MainDialogHost h = host();
    h.processDataVolume = nullptr; // the window's own volume work
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("start-up " + std::to_string(run + 1));
        dialog_.reset();
        GlobalConfig().ImportAtStartUp(root, L"");
        setenv("KR7_DATA_DISC", volume.path().c_str(), 1);
        start(h);
        unsetenv("KR7_DATA_DISC");
        if (run == 0) {
            EXPECT_EQ(kr7test::read_bytes(library), discLibrary);
            EXPECT_EQ(GlobalSettings().cascadeSpectra, 10);
            // The user's own changes after the first start.
            k7700::SensorList six = five;
            k7700::SensorEntry added;
            std::snprintf(added.name, sizeof added.name, "%s", "added since");
            six[added.name] = added;
            utils::WriteSensorsList(sensors, six);
            GlobalSettings().cascadeSpectra = 20;
            ASSERT_TRUE(GlobalConfig().Save());
        }
    }

    k7700::SensorList read;
    utils::ReadSensorsList(sensors, read);
    EXPECT_EQ(read.size(), 6u);
    EXPECT_EQ(read.count("added since"), 1u);
    // The previous version is the library before the user's change.
    EXPECT_EQ(kr7test::read_bytes(library + ".backup"), discLibrary);
    EXPECT_EQ(GlobalSettings().cascadeSpectra, 20);
    EXPECT_EQ(kr7test::read_bytes(volume / "sensors.json"), discLibrary);
    EXPECT_EQ(kr7test::read_bytes(volume / "KR7.cfg"), discSettings);
    EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), lang::Messages::ImportOk()), 1);
    for (const char* name : {"sensors.json", "KR7.cfg"}) {
        const std::string source = (volume / name).string();
        SCOPED_TRACE(source);
        EXPECT_EQ(log_.Count(source + " imported"), name == std::string("sensors.json") ? 1 : 0);
        EXPECT_EQ(log_.Count("KR7_DISC is read-only: " + source + " stays on it and is not imported again"),
                  1);
        EXPECT_EQ(
            log_.Count("KR7_DISC is read-only: " + source + " was imported before and is not imported again"),
            2);
    }
    EXPECT_EQ(log_.Count("importing config"), 1);
}

TEST_P(InstrumentWindow, TheSessionEndIsRefusedOnceAndAsked)
{
    CKR7Dlg& dialog = start();
    // Measuring: refused, and no question.
    dialog.OpenModule(MODUL_ANALYZER, CString());
    shown()->measuring = true;
    EXPECT_FALSE(dialog.SendMessage(WM_QUERYENDSESSION, 0, 0));
    gui::PumpMessages(false);
    EXPECT_TRUE(boxes_.empty());
    // WM_CLOSE during a measurement is ignored.
    dialog.SendMessage(WM_CLOSE, 0, 0);
    EXPECT_FALSE(dialog.IsCleanedUp());

    shown()->measuring = false;
    answerYes_ = false;
    EXPECT_FALSE(dialog.SendMessage(WM_QUERYENDSESSION, 0, 0));
    EXPECT_FALSE(dialog.SendMessage(WM_QUERYENDSESSION, 0, 0)); // the question is open already
    gui::PumpMessages(false);
    EXPECT_EQ(boxes_, std::vector<std::wstring>{lang::Messages::PowerOffQuestion()});
    EXPECT_EQ(slept_, std::vector<uint32_t>{1000});
    EXPECT_TRUE(dialog.IsWindow());
    EXPECT_EQ(log_.Count("OnQueryEndSession: shutdown_dlg_opened"), 1);

    answerYes_ = true;
    EXPECT_FALSE(dialog.SendMessage(WM_QUERYENDSESSION, 0, 0));
    gui::PumpMessages(false);
    gui::PumpMessages(false);
    EXPECT_TRUE(dialog.IsCleanedUp());
    EXPECT_FALSE(dialog.IsWindow());
    EXPECT_EQ(log_.Count("Power Off Question: answered yes"), 1);
    EXPECT_EQ(log_.Count("Cleanup done"), 1);
}

TEST_P(InstrumentWindow, TheUsbManagersKeysReachNoPage)
{
    CKR7Dlg& dialog = start();
    press(VK_F13);
    EXPECT_EQ(log_.Count("USB Manager: received keydown F13 (code = 1)"), 1);
    EXPECT_EQ(log_.Count("USB Manager: received keyup F13 (code = 1)"), 1);
    EXPECT_TRUE(dialog.IsShutdownArmed()); // no key of the user
    // The PC mark beside the battery gauge: the shipped picture (read here
    // from the source tree's pictures), hidden until a PC is connected.
    PcIndicator* mark = dialog.ConnectionMark();
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->Load(
        fstest::W(fs::path(std::string(KR7_FIXTURES_DIR) + "/../../assets/Bmp").lexically_normal())));
    EXPECT_TRUE(mark->HasPicture());
    EXPECT_FALSE(mark->IsWindowVisible());
    press(VK_F13 + 7); // F20: connected to a PC
    EXPECT_TRUE(dialog.IsUsbConnected());
    EXPECT_EQ(log_.Count("USB Manager: usb connected"), 1);
    EXPECT_TRUE(mark->IsWindowVisible());
    screenshot("pc_connected");
    press(VK_F13 + 8); // F21: disconnected
    EXPECT_FALSE(mark->IsWindowVisible());
    EXPECT_FALSE(dialog.IsUsbConnected());
    EXPECT_EQ(log_.Count("USB Manager: usb disconnected"), 1);
    EXPECT_EQ(dialog.Launcher(), dialog.Shown());
}

// The key board at the other end of the USB cable: its lock keys toggle
// with every key-down the program sends; after a command's six codes (7, 7,
// a, a, b, b) it answers as the board does, with the key-up of F12 + a at the
// window that has the focus.
class SimulatedKeyBoard
{
  public:
    bool LockState(uint16_t vk) { return locks_[vk]; }
    uint32_t SendKeys(const std::vector<UsbKeyHost::KeyInput>& keys)
    {
        codes_.push_back(kr7test::toggle_lock_keys(keys, locks_));
        if (codes_.size() == 6) {
            const int a = codes_[2];
            commands.push_back({a, codes_[4]});
            codes_.clear();
            ++answered;
            CWnd* target = CWnd::GetFocus() ? CWnd::GetFocus() : AfxGetMainWnd();
            target->PostMessage(WM_KEYUP, VK_F13 + static_cast<UINT>(a) - 1, static_cast<LPARAM>(0xC0000001));
        }
        return static_cast<uint32_t>(keys.size());
    }
    void Attach(MainDialogHost& host)
    {
        host.lockState = [this](uint16_t vk) { return LockState(vk); };
        host.sendKeys = [this](const std::vector<UsbKeyHost::KeyInput>& keys) { return SendKeys(keys); };
    }

    std::vector<std::pair<int, int>> commands;
    std::atomic<int> answered{0};

  private:
    std::map<uint16_t, bool> locks_;
    std::vector<int> codes_;
};

// A long process that notes how far the key board was when it began, then
// waits until the test lets it end.
class NotingProcess : public k7700::LongProcess
{
  public:
    explicit NotingProcess(const SimulatedKeyBoard* board) : LongProcess(nullptr), board_(board) {}
    int Run() override
    {
        answeredAtStart = board_ ? board_->answered.load() : 0;
        ran = true;
        while (!release)
            std::this_thread::yield();
        return 0;
    }
    std::atomic<bool> ran{false}, release{false};
    std::atomic<int> answeredAtStart{-1};

  private:
    const SimulatedKeyBoard* board_;
};

// With the key board reachable, the window's start-up gives the long-process
// dialog its USB manager: the dialog switches the board to set-up 6 and back
// to the configured one when it closes, and its process begins only once
// the board has confirmed every command, those of the start-up included.
TEST_P(InstrumentWindow, TheLongProcessDialogSwitchesTheKeyBoardAndWaitsForItsCommands)
{
    sys::FakeClock clock(sys::FakeClock::kDefaultUtcTicks, 100000);
    sys::ScopedClock scopedClock(clock);
    SimulatedKeyBoard board;
    MainDialogHost h = host();
    board.Attach(h);
    start(std::move(h));
    const int setup = GlobalSettings().extUsbDefSetup;
    // The manager's 50 ms timer, on both clocks.
    const auto tick = [&] {
        clock.advance(UsbManager::kTickMs);
        timers_.source.advance(UsbManager::kTickMs);
    };
    NotingProcess process(&board);
    {
        GuiLongProcessDlg dlg(true);
        dlg.sleep = [](unsigned) { std::this_thread::yield(); };
        dlg.SetProcess(L"Copying", &process);
        uitest::DialogScript script;
        script
            .when(
                [&] {
                    tick();
                    return process.ran.load();
                },
                "the process to begin")
            .then([&] { process.release = true; })
            .start();
        EXPECT_EQ(dlg.DoModal(), 0);
    }
    // The set-up of the settings once the dialog has gone.
    for (int i = 0; i < 100 && page_devices().usb->HasWork(); ++i) {
        tick();
        gui::PumpMessages(false);
    }
    EXPECT_FALSE(page_devices().usb->HasWork());

    // What the start-up sends in each layout, then the dialog's set-up 6
    // (queued behind a running command, which in the instrument layout lets
    // it pass the start-up's second one) and the configured set-up after it.
    using Commands = std::vector<std::pair<int, int>>;
    const Commands atStart[3] = {{}, {{4, 1}}, {{2, setup}, {2, 6}, {3, 4}, {4, 1}}};
    Commands expected = atStart[GetParam()];
    if (GetParam() < 2)
        expected.push_back({2, 6});
    EXPECT_EQ(process.answeredAtStart.load(), static_cast<int>(expected.size()))
        << "the process began before the key board had confirmed every command";
    expected.push_back({2, setup});
    EXPECT_EQ(board.commands, expected);
}

// The start-up's commands as the key board receives them: in the panel
// layout the hardware set-up, the keyboard mode of the settings ((3, 3)
// with the backlight on, (3, 4) off) and (4, 1); (4, 1) alone in the
// instrument layout; nothing on the desktop.
TEST_P(InstrumentWindow, StartUpSendsTheKeyBoardItsSetUpAndMode)
{
    for (const bool backlight : {true, false}) {
        SCOPED_TRACE(backlight ? "backlight on" : "backlight off");
        sys::FakeClock clock(sys::FakeClock::kDefaultUtcTicks, 100000);
        sys::ScopedClock scopedClock(clock);
        SimulatedKeyBoard board;
        MainDialogHost h = host();
        board.Attach(h);
        GlobalSettings().keyboardBacklight = backlight;
        dialog_.reset();
        start(std::move(h));
        GlobalSettings().keyboardBacklight = false;
        const int setup = GlobalSettings().extUsbDefSetup;
        using Commands = std::vector<std::pair<int, int>>;
        const Commands expected[3] = {{}, {{4, 1}}, {{2, setup}, {3, backlight ? 3 : 4}, {4, 1}}};
        if (UsbManager* usb = page_devices().usb) {
            EXPECT_EQ(usb->Commands(), expected[GetParam()]) << "registered at start-up";
            for (int i = 0; i < 200 && usb->HasWork(); ++i) {
                clock.advance(UsbManager::kTickMs);
                timers_.source.advance(UsbManager::kTickMs);
                gui::PumpMessages(false);
            }
            EXPECT_FALSE(usb->HasWork());
        }
        EXPECT_EQ(board.commands, expected[GetParam()]);
    }
}

// An OEM brand's instrument shows its serial number with the brand's
// product prefix; the others show it as the board holds it.
TEST_P(InstrumentWindow, AnOemInstrumentsSerialNumberCarriesItsProductPrefix)
{
    Instrument& instrument = GlobalInstrument();
    const uint8_t brand = instrument.GetBrand();
    instrument.SetBoards({{L"51234", L""}});
    const struct {
        uint8_t brand;
        const wchar_t* serial;
    } cases[] = {{2, L"P1-51234"}, {3, L"P2-51234"}, {0, L"51234"}, {5, L"51234"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.brand);
        instrument.SetBrand(c.brand);
        dialog_.reset();
        start();
        EXPECT_EQ(instrument.GetSerialNumber(), c.serial);
    }
    instrument.SetBrand(brand);
    instrument.SetOemProductPrefix(L"");
    instrument.SetBoards({});
}

// A source of no data that notes, as the board loop connects it, how far
// the key board was and whether the USB manager still had work.
class UsbNotingSource final : public boardtest::ChunkSource
{
  public:
    UsbNotingSource(const SimulatedKeyBoard& board, const UsbManager* usb)
        : ChunkSource(boardtest::make_header(1, 65536)), board_(board), usb_(usb)
    {
    }
    bool Connect() override
    {
        answeredAtConnect = board_.answered.load();
        usbWorkAtConnect = usb_ != nullptr && usb_->HasWork();
        connected = true;
        return true;
    }
    std::atomic<bool> connected{false}, usbWorkAtConnect{true};
    std::atomic<int> answeredAtConnect{-1};

  private:
    const SimulatedKeyBoard& board_;
    const UsbManager* usb_;
};

// The program's clock, whose sleeps move its time on after a real
// millisecond, so that a loop waiting in steps does not spin.
class PacedFakeClock final : public sys::FakeClock
{
  public:
    using FakeClock::FakeClock;
    void sleep_ms(uint32_t ms) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        advance(ms);
    }
};

// The window that makes the USB manager tells the board loops about it: a
// loop about to connect waits ("waiting for usb") while the manager has a
// command under way or queued, and connects once the key board has
// confirmed every command, those of the start-up included.
TEST_P(InstrumentWindow, TheBoardLoopWaitsWhileTheUsbManagerWorks)
{
    PacedFakeClock clock(sys::FakeClock::kDefaultUtcTicks, 100000);
    sys::ScopedClock scopedClock(clock);
    SimulatedKeyBoard board;
    MainDialogHost h = host();
    board.Attach(h);
    start(std::move(h));
    UsbManager* usb = page_devices().usb;
    ASSERT_NE(usb, nullptr);
    usb->RegisterCmd(2, 6);
    ASSERT_TRUE(usb->HasWork());

    ModulSettings modul;
    KR7Device device;
    device.restart = false;
    auto owned = std::make_unique<UsbNotingSource>(board, usb);
    UsbNotingSource& source = *owned;
    ASSERT_TRUE(device.InitWithSource(&modul, std::move(owned)));
    ASSERT_TRUE(device.StartMeasLoop());
    // Without the manager's ticks its command stays under way: the loop
    // keeps waiting in its steps.
    for (int i = 0; i < 5000 && log_.Count("waiting for usb") < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(log_.Count("waiting for usb"), 3);
    EXPECT_FALSE(source.connected);
    // The manager's 50 ms timer until the key board has confirmed every
    // command; the loop then connects at its next step.
    for (int i = 0; i < 400 && usb->HasWork(); ++i) {
        clock.advance(UsbManager::kTickMs);
        timers_.source.advance(UsbManager::kTickMs);
        gui::PumpMessages(false);
    }
    EXPECT_FALSE(usb->HasWork());
    for (int i = 0; i < 10000 && !source.connected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    device.StopMeasLoop();
    ASSERT_TRUE(source.connected);
    EXPECT_FALSE(source.usbWorkAtConnect) << "the loop connected while the key board was busy";
    EXPECT_EQ(source.answeredAtConnect.load(), static_cast<int>(board.commands.size()));
    EXPECT_NE(std::find(board.commands.begin(), board.commands.end(), std::make_pair(2, 6)),
              board.commands.end());

    // Without the window no manager is asked: the loop connects at once.
    dialog_.reset();
    KR7Device alone;
    alone.restart = false;
    auto second = std::make_unique<UsbNotingSource>(board, nullptr);
    UsbNotingSource& direct = *second;
    const int waited = log_.Count("waiting for usb");
    ASSERT_TRUE(alone.InitWithSource(&modul, std::move(second)));
    ASSERT_TRUE(alone.StartMeasLoop());
    for (int i = 0; i < 10000 && !direct.connected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    alone.StopMeasLoop();
    EXPECT_TRUE(direct.connected);
    EXPECT_EQ(log_.Count("waiting for usb"), waited);
}

// Without key output (this system's default) no command can be sent, and
// one that is tried is sent again for ever: the long-process dialog, which
// waits for the USB manager, still runs its process at once after the
// keyboard setting was changed (the settings page's command to the board).
TEST_P(InstrumentWindow, WithoutKeyOutputTheLongProcessDialogRunsAtOnce)
{
    start();
    ASSERT_NE(usb_command_port(), nullptr);
    if (UsbManager* usb = page_devices().usb)
        usb->SetMode(true);
    NotingProcess process(nullptr);
    GuiLongProcessDlg dlg(true);
    dlg.sleep = [](unsigned) { std::this_thread::yield(); };
    dlg.SetProcess(L"Copying", &process);
    uitest::DialogScript script;
    script.limit(std::chrono::seconds(10))
        .when([&] { return process.ran.load(); }, "the process to begin")
        .then([&] { process.release = true; })
        .start();
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_FALSE(usb_command_port()->IsBusy());
}

// A device control whose eject takes the data volume away (the folder is
// moved aside, as an unmount hides it) or refuses.
class EjectingControl : public DeviceControl
{
  public:
    explicit EjectingControl(fs::path disc) : disc_(std::move(disc)) { set_device_control(this); }
    ~EjectingControl() override { set_device_control(nullptr); }

    void RestartCom(int32_t) override {}
    bool EjectVolume(const std::wstring& mountPoint) override
    {
        asked.push_back(mountPoint);
        if (!succeeds)
            return false;
        fs::rename(disc_, held());
        return true;
    }
    // The PC gives the volume back.
    void Release() { fs::rename(held(), disc_); }
    fs::path held() const { return disc_.string() + ".held"; }

    bool succeeds = true;
    std::vector<std::wstring> asked;

  private:
    fs::path disc_;
};

// USB connected on the launcher ejects the data volume; the "Connected to
// PC" window holds until the volume is back. A refused eject asks the key
// board again after 2 s; on a module page the volume is not touched.
TEST_P(InstrumentWindow, ConnectingUsbOnTheLauncherEjectsTheDataVolume)
{
    const fs::path disc = work_.path() / "KR7_DISC";
    fs::create_directories(disc);
    setenv("KR7_DATA_DISC", disc.c_str(), 1);
    EjectingControl control(disc);
    launcherTargets_ = {MODUL_ANALYZER};
    start();

    std::wstring held;
    uitest::DialogScript script;
    script
        .when([] { return dynamic_cast<BlockingWnd*>(gui::current_modal_window()) != nullptr; },
              "the connected-to-PC window")
        .then([&] {
            held = dynamic_cast<BlockingWnd*>(gui::current_modal_window())->MainText().str();
            EXPECT_FALSE(fs::exists(disc));
            control.Release();
            timers_.source.advance(1000);
        })
        .start();
    press(VK_F20);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(held, lang::Messages::ConnectedToPC());
    EXPECT_EQ(control.asked, std::vector<std::wstring>{fstest::W(disc)});
    EXPECT_EQ(log_.Count("KR7_DISC ejected"), 1);
    EXPECT_EQ(gui::current_modal_window(), nullptr);
    press(VK_F21);

    control.succeeds = false;
    press(VK_F20);
    EXPECT_EQ(control.asked.size(), 2u);
    EXPECT_EQ(log_.Count("KR7_DISC not ejected"), 1);
    EXPECT_TRUE(fs::exists(disc));
    timers_.source.advance(2000);
    EXPECT_EQ(log_.Count("Timer Eject Flash"), 1);
    press(VK_F21);

    // The launcher without the focus (a window over it has it): nothing.
    control.succeeds = true;
    CWnd over;
    ASSERT_TRUE(
        over.CreateEx(0, L"STATIC", L"over", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, dialog_.get(), 99));
    over.SetFocus();
    ASSERT_FALSE(dialog_->Launcher()->HasFocus());
    press(VK_F20);
    EXPECT_EQ(control.asked.size(), 2u);
    press(VK_F21);
    over.DestroyWindow();
    dialog_->Launcher()->SetFocus();

    press(VK_DOWN); // a module page
    ASSERT_EQ(shown()->type(), MODUL_ANALYZER);
    press(VK_F20);
    EXPECT_EQ(control.asked.size(), 2u);
    EXPECT_EQ(log_.Count("USB Manager: usb connected"), 4);
    unsetenv("KR7_DATA_DISC");
}

TEST_P(InstrumentWindow, TheFirstPageFollowsTheCalibrationMarkerThenTheStartSetting)
{
    const struct {
        const wchar_t* setting;
        bool marker;
        int32_t type;
        const wchar_t* argument;
    } cases[] = {
        {L"  ROUTE / Plant 7 ", false, MODUL_ROUTE, L"Plant 7"},
        {L"octave/Plant 7", false, MODUL_OCTAVE, L""},
        {L"thermo", false, MODUL_MAIN, L""},
        {L"nonsense", false, MODUL_MAIN, L""},
        {L"route/Plant 7", true, MODUL_CALIB, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting, c.setting + wcslen(c.setting)));
        GlobalSettings().open = c.setting;
        calibrationMarker_ = c.marker;
        start();
        ASSERT_NE(shown(), nullptr);
        EXPECT_EQ(shown()->type(), c.type);
        EXPECT_EQ(ws(shown()->argument()), c.argument);
        dialog_.reset();
        EXPECT_EQ(StandInPage::live, 0);
    }
}

TEST_P(InstrumentWindow, StartUpWaitsForTheBoardsAndWarnsOfAFullDisc)
{
    uptime_ = 12000;
    discUsed_ = 85;
    uint64_t wakeDuringWait = 0;
    MainDialogHost h = host();
    h.sleep = [&](uint32_t ms) {
        slept_.push_back(ms);
        wakeDuringWait = CKR7Dlg::WakeUpTick();
    };
    dialog_ = std::make_unique<CKR7Dlg>(h);
    ASSERT_TRUE(dialog_->CreateMain());
    EXPECT_EQ(slept_, std::vector<uint32_t>{3000});
    EXPECT_EQ(wakeDuringWait, 12000u);
    EXPECT_EQ(CKR7Dlg::WakeUpTick(), 0u);
    EXPECT_EQ(log_.Count("uptime = 12000 miliseconds - sleep 3000 miliseconds"), 1);
    EXPECT_EQ(boxes_, std::vector<std::wstring>{L"85% of disc is full.\nLonger measurements not available."});
}

TEST_P(InstrumentWindow, TheProgramsLauncherOpensAndStaysForAModuleWithoutPage)
{
    InstallModulPages();
    CKR7Dlg& dialog = start();
    ASSERT_NE(dialog.Launcher(), nullptr);
    EXPECT_NE(dynamic_cast<ScreenLauncher*>(dialog.Launcher()), nullptr);
    EXPECT_EQ(CurrentScreen(), dialog.Launcher());
    screenshot("program_launcher");
    // A module without a page in this program opens the launcher again;
    // the log says why for a module the program knows to open.
    const struct {
        int32_t type;
        const char* line;
        int logged;
    } modules[] = {{MODUL_THERMO, "The module \"thermo\" is not available in this program", 0},
                   {MODUL_MCSA, "The module \"mcsa\" is not available in this program", 1}};
    // A build whose motor-current page is left out.
    InstallModulPage(MODUL_MCSA, PageFactory());
    for (const auto& m : modules) {
        dialog.PostMessage(WM_SWITCH_SCREEN, 0, m.type);
        gui::PumpMessages(false);
        ASSERT_NE(dialog.Launcher(), nullptr) << m.line;
        EXPECT_EQ(CurrentScreen(), dialog.Launcher()) << m.line;
        EXPECT_EQ(dialog.Page(), nullptr) << m.line;
        EXPECT_EQ(log_.Count(m.line), m.logged);
        EXPECT_FALSE(dialog.IsShutdownArmed()) << m.line;
    }
    InstallModulPages();
}

// The key buttons take their faces from the window's own shared key
// pictures: made before the buttons, never a set that an earlier window of
// the process left behind (and this one frees).
TEST_P(InstrumentWindow, KeyButtonsShowTheWindowsOwnKeyPictures)
{
    FreeSharedKeyPictures();
    start();
    std::vector<const MemoryPicture*> current;
    for (int i = 0; i < sharedkey::kCount; ++i)
        current.push_back(SharedKeyPicture(i));
    ASSERT_NE(current[sharedkey::kEmptyLeft], nullptr);
    if (GetParam() >= 2) {
        // The function keys of the panel's left column and bottom row.
        for (int key = 0; key < softkey::kEscape; ++key) {
            const CMyButton* b = SoftKeys::Button(key);
            ASSERT_NE(b, nullptr);
            EXPECT_NE(std::find(current.begin(), current.end(), b->normalBackground), current.end()) << key;
        }
    } else {
        for (int i = 0; i < BtnWindows::kCount; ++i) {
            const int placement = BtnWindows::PlacementOf(i);
            EXPECT_EQ(btn_windows().buttons[i].normalBackground, SharedKeyPicture(placement)) << i;
        }
    }
}

TEST_P(InstrumentWindow, TheLauncherOpensTheBumpTestPageInTriggerSetting)
{
    InstallModulPages();
    CKR7Dlg& dialog = start();
    // The page opens with its settings dialog; Escape keeps the settings.
    uitest::DialogScript script;
    script.when([] { return dynamic_cast<ModalParamDlg*>(gui::current_modal_window()) != nullptr; })
        .key(VK_ESCAPE);
    script.start();
    dialog.PostMessage(WM_SWITCH_SCREEN, 0, MODUL_BUMPTEST);
    gui::PumpMessages(false);
    ASSERT_TRUE(script.finished());
    auto* page = dynamic_cast<ScreenModulBumpTest*>(dialog.Page());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(CurrentScreen(), page);
    ASSERT_NE(page->Sub(), nullptr);
    EXPECT_TRUE(page->Sub()->IsActive());
    EXPECT_NE(page->Sub()->ValuesPanel(), nullptr);
    EXPECT_EQ(page->GraphWindow(), nullptr);
    page->UpdateWindow();
    gui::PumpMessages(false);
    screenshot("bumptest");
    // Escape while idle goes back to the launcher.
    EXPECT_TRUE(page->OnKeyEscape());
    gui::PumpMessages(false);
    EXPECT_EQ(dialog.Page(), nullptr);
    EXPECT_EQ(CurrentScreen(), dialog.Launcher());
}

// The window made again and again in one program, as after a restart of
// the main window: with the program's pictures present every key button of
// every window draws its own skin picture, through a page and back.
TEST_P(InstrumentWindow, OpensAgainWithTheKeyPicturesOfItsOwnSkin)
{
    const k7700::AppPaths& paths = k7700::app_paths();
    fs::create_directory_symlink(
        fs::path(std::string(KR7_FIXTURES_DIR) + "/../../assets/Bmp").lexically_normal(),
        fs::path(sys::wide_to_utf8(paths.data_dir)) / "Bmp");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        launcherTargets_ = {MODUL_ANALYZER};
        CKR7Dlg& dialog = start();
        press(VK_DOWN);
        ASSERT_NE(shown(), nullptr);
        EXPECT_EQ(shown()->type(), MODUL_ANALYZER);
        press(VK_ESCAPE);
        EXPECT_EQ(dialog.Launcher(), dialog.Shown());

        // The first key: the panel's left F2, the legend's first side key.
        CMyButton* key = GetParam() >= 2 ? SoftKeys::Button(0) : &btn_windows().buttons[0];
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->IsWindow());
        // The keys are this window's, not those of a window gone before.
        CWnd* owner = key->GetParent();
        if (GetParam() >= 2)
            owner = owner->GetParent();
        EXPECT_EQ(owner, &dialog);
        ASSERT_NE(key->normalBackground, nullptr);
        EXPECT_FALSE(key->normalBackground->IsEmpty());
        // The window paints whole; a key-legend key shows its rounded face,
        // not one flat colour (the panel's keys are flat by design).
        const QImage image = gui::compose_window_image(&dialog);
        RECT r;
        key->GetWindowRect(&r);
        // The picture is of the window's client area; the window stands at
        // its layout's place on the screen.
        dialog.ScreenToClient(&r);
        const QImage face = image.copy(r.left, r.top, r.right - r.left, r.bottom - r.top);
        ASSERT_FALSE(face.isNull());
        bool varied = false;
        for (int y = 0; y < face.height() && !varied; ++y)
            for (int x = 0; x < face.width() && !varied; ++x)
                varied = face.pixel(x, y) != face.pixel(0, 0);
        EXPECT_EQ(varied, GetParam() < 2);
        screenshot("again_" + std::to_string(round));

        press(VK_ESCAPE);
        EXPECT_FALSE(dialog.IsWindow());
        dialog_.reset();
        EXPECT_EQ(StandInPage::live, 0);
    }
}

// A branded instrument looks for its module pictures first in the icon
// folders named after its brand; the maker's own brand in the plain ones.
TEST_P(InstrumentWindow, ABrandsModulePicturesComeFromItsOwnIconFolder)
{
    const k7700::AppPaths& paths = k7700::app_paths();
    const fs::path skinDir = fs::path(sys::wide_to_utf8(paths.data_bmp_dir));
    const std::string icons = GetParam() >= 2 ? "icons2" : "icons";
    const std::string module = sys::wide_to_utf8(Skin::kModuleNames[0]);
    for (uint8_t brand : {uint8_t{2}, uint8_t{0}}) {
        GlobalInstrument().SetBrand(brand);
        const std::string name = GlobalInstrument().GetBrandName();
        SCOPED_TRACE(name);
        fs::remove_all(skinDir);
        fs::create_directories(skinDir / icons);
        fs::create_directories(skinDir / (icons + "_" + name));
        kr7test::write_bytes(skinDir / icons / (module + ".png"), "plain");
        kr7test::write_bytes(skinDir / (icons + "_" + name) / (module + ".png"), "brand");
        start();
        const std::string found = sys::wide_to_utf8(skin().ModulePicture(0, false).path);
        EXPECT_EQ(found,
                  ((skinDir / (brand != 0 ? icons + "_" + name : icons)) / (module + ".png")).string());
        dialog_.reset();
    }
}

// A picture of one colour, as PNG.
void write_png(const fs::path& file, int width, int height, QRgb colour)
{
    fs::create_directories(file.parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

// The skin's logo stands centred at the top of the window, in the band a
// panel layout leaves above its pages; the key-legend layouts have no such
// band and show no logo. Without a band (every layout file's default) the
// logo is not drawn.
TEST_P(InstrumentWindow, TheSkinsLogoStandsCentredInThePanelLayoutsTopBand)
{
    constexpr QRgb kLogo = qRgb(200, 30, 90);
    constexpr int kWidth = 120, kHeight = 30;
    write_png(fs::path(sys::wide_to_utf8(k7700::app_paths().data_bmp_dir)) / "logo.png", kWidth, kHeight,
              kLogo);
    CKR7Dlg& dialog = start();
    ASSERT_FALSE(dialog.Logo().IsEmpty());
    EXPECT_EQ(dialog.Logo().GetSize().cx, kWidth);

    const auto logo_pixels = [&](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == kLogo ? 1 : 0;
        return count;
    };
    // The window's own background, with the page out of the way.
    const auto background_only = [&] {
        dialog.Shown()->ShowWindow(SW_HIDE);
        dialog.Invalidate();
        gui::PumpMessages(false);
        const QImage image = gui::compose_window_image(&dialog);
        dialog.Shown()->ShowWindow(SW_SHOW);
        gui::PumpMessages(false);
        return image;
    };
    // Without a band, in no layout.
    EXPECT_EQ(logo_pixels(background_only()), 0);

    // A layout with a band of 40 pixels above its pages.
    LayoutMetrics& lm = layout_metrics();
    lm.topMargin = 40;
    InitTheme(&dialog);
    dialog.OpenMainScreen();
    dialog.Invalidate();
    gui::PumpMessages(false);
    const QImage image = gui::compose_window_image(&dialog);
    screenshot("logo");
    if (GetParam() < 2) {
        EXPECT_EQ(logo_pixels(background_only()), 0);
        lm.topMargin = 0;
        return;
    }
    lm.topMargin = 0;
    EXPECT_EQ(lm.pageRect.top, 40);
    RECT client;
    dialog.GetClientRect(&client);
    const int left = (client.right - kWidth) / 2;
    // Whole, at the top, centred; the background around it.
    EXPECT_EQ(logo_pixels(image), kWidth * kHeight);
    EXPECT_EQ(image.pixel(left, 0), kLogo);
    EXPECT_EQ(image.pixel(left + kWidth - 1, kHeight - 1), kLogo);
    const QRgb background = image.pixel(left - 1, 0);
    EXPECT_NE(background, kLogo);
    EXPECT_EQ(image.pixel(left + kWidth, 0), background);
    EXPECT_EQ(image.pixel(left, kHeight), background);

    // The program's own launcher under it.
    InstallModulPages();
    lm.topMargin = 40;
    InitTheme(&dialog);
    dialog.OpenMainScreen();
    gui::PumpMessages(false);
    screenshot("logo_launcher");
    EXPECT_EQ(logo_pixels(gui::compose_window_image(&dialog)), kWidth * kHeight);
    lm.topMargin = 0;
}

// The edition with its own start-up picture shows it over the page area for
// two seconds on a panel layout's screen, and the first page replaces it.
// The picture lies in the program's "Bmp" folder.
TEST_P(InstrumentWindow, TheEditionsStartUpPictureShowsForTwoSecondsOnAPanelLayout)
{
    constexpr QRgb kSplash = qRgb(10, 200, 30);
    const char* const assets = std::getenv("KR7_ASSETS");
    const std::string savedAssets = assets != nullptr ? assets : "";
    kr7test::TempDir shipped;
    setenv("KR7_ASSETS", shipped.path().string().c_str(), 1);
    k7700::InitPaths(fstest::W(work_.path()));
    Instrument& instrument = GlobalInstrument();
    const uint8_t brand = instrument.GetBrand();

    const struct {
        const char* name;
        uint8_t brand;
        bool picture;
        std::vector<std::string> lines; // in the panel layout
    } cases[] = {
        {"the edition, with its picture",
         3,
         true,
         {"KR7Dlg: Loading splash...", "KR7Dlg: Showing splash..."}},
        {"the edition, without it", 3, false, {"KR7Dlg: Loading splash...", "KR7Dlg: Splash not loaded."}},
        {"another edition", 2, true, {}},
        {"no edition", 0, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = shipped.path() / "Bmp" / "StartScreenKelmarh.png";
        fs::remove(file);
        if (c.picture)
            write_png(file, 60, 40, kSplash);
        instrument.SetBrand(c.brand);
        const size_t logFrom = log_.Text().size();
        slept_.clear();
        // What the window shows while the start-up waits.
        std::vector<QRgb> shownWhileWaiting;
        MainDialogHost h = host();
        h.sleep = [this, &shownWhileWaiting](uint32_t ms) {
            slept_.push_back(ms);
            const QImage image = gui::compose_window_image(dialog_.get());
            const RECT page = layout_metrics().pageRect;
            shownWhileWaiting = {image.pixel(page.left, page.top), image.pixel(page.left + 59, page.top + 39),
                                 image.pixel(page.left + 60, page.top + 40)};
        };
        dialog_.reset();
        CKR7Dlg& dialog = start(std::move(h));
        const std::string text = log_.Text().substr(logFrom);
        const bool panel = GetParam() >= 2;
        const bool shows = panel && c.brand == 3 && c.picture;
        int splashLines = 0;
        for (size_t at = text.find("KR7Dlg: "); at != std::string::npos; at = text.find("KR7Dlg: ", at + 1))
            ++splashLines;
        EXPECT_EQ(splashLines, panel ? static_cast<int>(c.lines.size()) : 0) << text;
        if (panel) {
            size_t at = 0;
            for (const std::string& line : c.lines) {
                at = text.find(line, at);
                ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << text;
            }
        }
        EXPECT_EQ(slept_, shows ? std::vector<uint32_t>{CKR7Dlg::kSplashMs} : std::vector<uint32_t>{});
        if (shows) {
            ASSERT_EQ(shownWhileWaiting.size(), 3u);
            EXPECT_EQ(shownWhileWaiting[0], kSplash);
            EXPECT_EQ(shownWhileWaiting[1], kSplash);
            EXPECT_NE(shownWhileWaiting[2], kSplash); // its own size, no more
            // Shown only before the first page opened.
            EXPECT_LT(text.find("Showing splash"), text.find("opening main screen"));
        }
        EXPECT_EQ(dialog.Splash(), nullptr);
    }
    instrument.SetBrand(brand);
    instrument.SetOemProductPrefix(L"");
    if (savedAssets.empty())
        unsetenv("KR7_ASSETS");
    else
        setenv("KR7_ASSETS", savedAssets.c_str(), 1);
    k7700::InitPaths(fstest::W(work_.path()));
}

// The main menu offers to log off only on a panel layout's instrument
// whose system has the account "Windows".
TEST_P(InstrumentWindow, TheLogOffAccountIsLookedForOnlyOnAPanelLayout)
{
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists);
        std::vector<std::wstring> asked;
        MainDialogHost h = host();
        h.userAccountExists = [&asked, exists](const std::wstring& name) {
            asked.push_back(name);
            return exists;
        };
        page_facts().windowsAccount = !exists;
        dialog_.reset();
        start(std::move(h));
        const bool panel = GetParam() >= 2;
        EXPECT_EQ(asked, panel ? std::vector<std::wstring>{L"Windows"} : std::vector<std::wstring>{});
        EXPECT_EQ(page_facts().windowsAccount, panel && exists);
    }
    page_facts().windowsAccount = false;
}

INSTANTIATE_TEST_SUITE_P(Layouts, InstrumentWindow, ::testing::ValuesIn(uitest::kLayouts));

// The whole program's start and end around the window: the board driver
// from the simulated board's library, the window on the launcher, closed
// from the launcher with exit code 0. The exit's power-off reaches the
// recording control only where the layout file marks the machine as the
// instrument; a desktop stays on.
TEST(InstrumentProgram, StartsUpInItsOrderAndPowersOffAtItsEndOnlyAsTheInstrument)
{
    for (const bool instrument : {true, false}) {
        SCOPED_TRACE(instrument);
        kr7test::TempDir work;
        kr7test::TempDir runtime;
        kr7test::TempDir power;
        write_power(power.path(), 90, true, false);
        fs::create_directories(work / "data");
        if (instrument)
            fstest::put(work / "data" / "layout.cfg", "[globals]\r\ninstrument=1\r\n");
        setenv("KR7_RUNTIME_DIR", runtime.path().c_str(), 1);
        setenv("KR7_FTDI_LIBRARY", KR7_BOARDSIM_PATH, 1);
        unsetenv("KR7_DATA_DISC");
        ExitFlags::Reset();
        kr7test::RecordingControl control;
        ClearModulPages();
        InstallModulPage(MODUL_MAIN,
                         [](const CString& a) { return std::make_unique<StandInPage>(MODUL_MAIN, a); });
        std::string log;
        {
            StartupServices services;
            services.versionText = L"0290";
            services.checkUpdatePending = [] { return false; };
            services.loadFtdiDriver = LoadBoardDriver;
            services.unloadFtdiDriver = UnloadBoardDriver;
            services.runMainDialog = [&power] {
                MainDialogHost host;
                host.tickCount = [] { return uint64_t{45000}; };
                host.sleep = [](uint32_t) {};
                host.powerRoot = power.path().string();
                host.msgOk = [](const CString&, const CString&) {};
                host.discUsedPercent = [] { return 10; };
                host.processDataVolume = [] { return false; };
                host.calibrationDue = [] { return std::wstring(); };
                CWinApp app(L"kr7 test");
                CKR7Dlg dialog(host);
                // Escape on the launcher asks to close the program; the key is
                // typed once the modal loop runs.
                QTimer timer;
                int tries = 0;
                QObject::connect(&timer, &QTimer::timeout, [&dialog, &tries] {
                    if (!dialog.m_hWnd || !dialog.ContinueModal())
                        return;
                    if (++tries > 50) {
                        ADD_FAILURE() << "Escape did not close the program";
                        dialog.PostMessage(WM_CLOSE, 0, 0);
                        return;
                    }
                    CWnd* focus = CWnd::GetFocus() ? CWnd::GetFocus() : &dialog;
                    wndtest::qt_key(focus, true, Qt::Key_Escape);
                    wndtest::qt_key(focus, false, Qt::Key_Escape);
                });
                timer.start(20);
                dialog.DoModal();
            };
            const std::string workArg = "-workdir:" + work.path().string();
            const char* argv[] = {"kr7", workArg.c_str()};
            KR7App app(services);
            EXPECT_EQ(app.Run(2, argv), 0);
            log = kr7test::read_bytes(fs::path(MainLog.CurrentPath()));
            MainLog.Close();
        }
        size_t at = 0;
        for (const std::string& line : std::vector<std::string>{
                 "Instrument started...", "Version: 0290",
                 instrument ? "This machine is the instrument" : "This machine is not the instrument",
                 "Loading FTDI driver", std::string("FTDI driver loaded: ") + KR7_BOARDSIM_PATH,
                 "Set priority ok", "CKR7Dlg::Ctor", "CKR7Dlg::OnInitDialog", "Set Timer Shutdown 1",
                 "uptime = 45000 miliseconds - no sleep", "opening main screen", "WM_CLOSE", "Cleanup",
                 "Saving cfg", "Cleanup done", "CKR7Dlg::Dtor", "App Endpoint", "System shutdown",
                 instrument ? "System Shutdown: reboot = 0" : "Not the instrument: the machine stays on"}) {
            at = log.find(line, at);
            ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        }
        EXPECT_EQ(control.requests, (instrument ? std::vector<std::wstring>{L"priority", L"poweroff"}
                                                : std::vector<std::wstring>{L"priority"}));
        EXPECT_EQ(StandInPage::live, 0);
        ClearModulPages();
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        btn_windows().DestroyWindows();
        unsetenv("KR7_FTDI_LIBRARY");
        unsetenv("KR7_RUNTIME_DIR");
        ExitFlags::Reset();
        data_disc_settings().discConfigured = true;
    }
}

} // namespace
