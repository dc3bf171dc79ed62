// The calibration page from the running instrument window: the settings
// dialog that opens with it, a calibration run from the keys with its
// results window and report line, a station that drives the run over a
// serial link, and a station that cannot be reached.

#include "modules/calibration/gui/screenmodulcalib.h"

#include "device/links/commdev.h"
#include "modules/calibration/gui/calibdialog.h"
#include "modules/calibration/gui/kpwnd.h"
#include "modules/calibration/kpthread.h"
#include "platform/gui/filedialog.h"
#include "tests/support/stationsim.h"
#include "text/langtexts.h"
#include "ui/dialogs/modalparamdlg.h"

#include "calib_window.h"
#include "tests/ui/key_table.h"
#include "tests/ui/ui_fixture.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{

using calibtest::CalibWindow;
namespace fs = std::filesystem;

class CalibrationPage : public CalibWindow
{
  protected:
    void SetUp() override
    {
        CalibWindow::SetUp();
        // The reference sensor gives the board's counts as millivolts; the
        // exciter a tone on channel 2.
        KpSettings settings;
        settings.meas.board.channel = 1;
        settings.meas.proc.settlingLen = 8192;
        settings.meas.proc.measLen = 16384;
        settings.meas.proc.measCnt = 5;
        KpConnection connection;
        ASSERT_TRUE(WriteKpConfigFile(ScreenModulCalib::SettingsPath(), connection, settings));
        sim.setTone(0, 1, 159.15, 4e5);
        sim.setNoise(0, 7, 0);
        // Turning the report on asks for its file: the user cancels it
        // unless a test chooses one.
        FileDialogHook() = [](const FileDialogRequest&, std::wstring&) { return false; };
    }
    void TearDown() override
    {
        FileDialogHook() = nullptr;
        ParamTextEntry() = nullptr;
        ScreenModulCalib::ResetStationLink();
        CalibWindow::TearDown();
    }

    ScreenModulCalib* page() const { return dynamic_cast<ScreenModulCalib*>(dialog_->Page()); }
    // The program started and the page opened from the launcher, its
    // settings dialog cancelled.
    ScreenModulCalib* OpenCancellingSettings()
    {
        start();
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<CalibDialog*>(gui::current_modal_window()) != nullptr; })
            .key(VK_ESCAPE);
        open(MODUL_CALIB, &script);
        page_of_test = page();
        return page();
    }

    static std::wstring RowText(int row) { return page_of_test->ResultsWindow()->Texts().values[row]; }
    static inline ScreenModulCalib* page_of_test = nullptr;
};

bool Near(const std::wstring& text, double value, double tolerance)
{
    return !text.empty() && std::fabs(std::stod(text) - value) <= tolerance;
}

TEST_F(CalibrationPage, RunFromTheKeysShowsTheResultsAndAppendsTheReport)
{
    start();
    std::vector<TextEntryRequest> asked;
    ParamTextEntry() = [&](const TextEntryRequest& r, CString& out) {
        asked.push_back(r);
        out = L"3";
        return true;
    };
    uitest::DialogScript script;
    script.when([] { return dynamic_cast<CalibDialog*>(gui::current_modal_window()) != nullptr; }).then([&] {
        screenshot("calib_settings");
    });
    // Row 9, "Number of Measurements", is typed; row 18 switches the report on.
    for (int i = 0; i < 8; ++i)
        script.key(VK_DOWN);
    script.key(VK_RIGHT);
    for (int i = 0; i < 9; ++i)
        script.key(VK_DOWN);
    script.key(VK_RIGHT).key(VK_UP).key(VK_RETURN).key(VK_LEFT);
    open(MODUL_CALIB, &script);

    ScreenModulCalib* calib = page();
    ASSERT_NE(calib, nullptr);
    page_of_test = calib;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].initial.str(), L"5");
    EXPECT_EQ(calib->Settings().meas.proc.measCnt, 3u);
    EXPECT_TRUE(calib->Settings().view.exportCsv);
    // Saved at once.
    KpConnection connection;
    KpSettings stored;
    ReadKpConfigFile(ScreenModulCalib::SettingsPath(), connection, stored);
    EXPECT_EQ(stored.meas.proc.measCnt, 3u);
    EXPECT_TRUE(stored.view.exportCsv);
    ASSERT_NE(calib->ResultsWindow(), nullptr);
    EXPECT_TRUE(calib->ResultsWindow()->IsWindowVisible());
    EXPECT_EQ(calib->KeyStrip1().GetTextRef(0, CMyStatusBar::kLeft)->str(), L"Calibration (AC 2)");
    // The page switched every channel's ICP supply off.
    for (uint32_t c = 0; c < 4; ++c)
        EXPECT_FALSE(GlobalInstrument().GetChannel(c)->icp) << c;
    screenshot("calib_page");

    press(VK_RETURN);
    EXPECT_TRUE(calib->IsMeasuring());
    // The series ends at three measurements; the run goes on until Enter.
    ASSERT_TRUE(wait([&] { return calib->Results().a.size() == 3; }));
    EXPECT_TRUE(calib->IsMeasuring());
    press(VK_RETURN);
    ASSERT_TRUE(wait([&] { return !calib->IsMeasuring(); }));
    const KpResults& results = calib->Results();
    ASSERT_EQ(results.a.size(), 3u);
    EXPECT_EQ(RowText(0), L"3");
    EXPECT_EQ(RowText(1), L"-");
    EXPECT_TRUE(Near(RowText(2), 159.15, 0.05)) << RowText(2);
    EXPECT_TRUE(Near(RowText(5), KpMedian(results.a), 1e-6));
    EXPECT_FALSE(RowText(7).empty());
    EXPECT_TRUE(calib->ResultsWindow()->HasSignal());
    EXPECT_EQ(calib->State(), CALIB_DISCONNECTED);
    screenshot("calib_results");

    // One report line: the median frequency, then the three amplitudes.
    std::ifstream report(fs::path(disc_.path()) / "calibration.csv", std::ios::binary);
    std::string line;
    ASSERT_TRUE(std::getline(report, line));
    EXPECT_EQ(line.back(), '\r');
    std::istringstream items(line);
    std::vector<double> values;
    for (std::string item; std::getline(items, item, ';');)
        if (item != "\r")
            values.push_back(std::stod(item));
    ASSERT_EQ(values.size(), 4u);
    EXPECT_NEAR(values[0], 159.15, 0.05);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(values[i + 1], results.a[i], std::fabs(results.a[i]) * 1e-5);
    EXPECT_FALSE(std::getline(report, line));
}

// Switching "Export to csv" on in the dialog that opens with the page: the
// file dialog asks for the report's file; one with data in it is emptied
// only when the user says so.
TEST_F(CalibrationPage, TheReportsFileIsChosenAndItsOldDataDeletedOnlyWhenAsked)
{
    struct Case {
        const char* existing; // nullptr: no such file
        bool choose;
        uint32_t answer; // to "Delete old data?", when it is asked
        bool asked;
        const char* after; // the file's content afterwards
    };
    const Case cases[] = {
        {"1;2;3\r\n", true, msgbtn::Yes, true, ""},
        {"1;2;3\r\n", true, msgbtn::No, true, "1;2;3\r\n"},
        {"", true, msgbtn::Yes, false, ""},
        {nullptr, true, msgbtn::Yes, false, nullptr},
        {"1;2;3\r\n", false, msgbtn::Yes, false, "1;2;3\r\n"},
    };
    for (const Case& c : cases) {
        // A fresh window on the page's default settings for each case.
        KpSettings defaults;
        defaults.meas.board.channel = 1;
        KpConnection connection;
        ASSERT_TRUE(WriteKpConfigFile(ScreenModulCalib::SettingsPath(), connection, defaults));
        dialog_.reset();
        start();
        SCOPED_TRACE(std::string(c.existing ? c.existing : "(none)") + (c.choose ? " chosen" : " cancelled"));
        const fs::path file = fs::path(disc_.path()) / "report.csv";
        fs::remove(file);
        if (c.existing)
            fstest::put(file, c.existing);
        std::vector<FileDialogRequest> requests;
        FileDialogHook() = [&](const FileDialogRequest& r, std::wstring& chosen) {
            requests.push_back(r);
            // Typed without its extension.
            chosen = fstest::W(fs::path(disc_.path()) / "report");
            return c.choose;
        };
        std::vector<std::wstring> questions;
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<CalibDialog*>(gui::current_modal_window()) != nullptr; });
        for (int i = 0; i < 17; ++i)
            script.key(VK_DOWN);
        script.key(VK_RIGHT).key(VK_UP).key(VK_RETURN);
        if (c.asked) {
            script.when([] { return box() != nullptr; }).then([&] {
                questions.push_back(box()->MainText().str());
                for (const auto& [vk, bit] : box()->KeyMap())
                    if (bit == c.answer) {
                        uitest::DialogScript::press(vk);
                        return;
                    }
                ADD_FAILURE() << "no key for the answer";
            });
        }
        script.key(VK_LEFT);
        open(MODUL_CALIB, &script);
        ScreenModulCalib* calib = page();
        ASSERT_NE(calib, nullptr);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].filter, L"csv files (*.csv)|*.csv|All Files (*.*)|*.*||");
        EXPECT_TRUE(requests[0].save);
        EXPECT_EQ(calib->Settings().view.csvPath, c.choose ? fstest::W(file) : std::wstring());
        EXPECT_EQ(questions,
                  c.asked ? std::vector<std::wstring>{L"Delete old data?"} : std::vector<std::wstring>{});
        if (c.after) {
            EXPECT_EQ(fstest::get(file), c.after);
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

TEST_F(CalibrationPage, AStationDrivesTheRunOverItsSerialLink)
{
    kr7test::StationSim station;
    int attempts = 0;
    StationLink link;
    link.make = [] { return std::make_unique<CommDevSerial>(50, 1000); };
    link.open = [&](CommDev& port, KpThread& thread, const KpConnection&) {
        ++attempts;
        if (!port.Open(station.Path()))
            thread.Fail(L"Error open");
    };
    ScreenModulCalib::SetStationLink(link);
    ScreenModulCalib* calib = OpenCancellingSettings();
    ASSERT_NE(calib, nullptr);
    // Cancelled: the results window is there all the same.
    ASSERT_NE(calib->ResultsWindow(), nullptr);

    press(VK_F10);
    EXPECT_EQ(calib->State(), CALIB_CONNECTING);
    EXPECT_EQ(calib->KeyStrip1().GetTextRef(1, CMyStatusBar::kLeft)->str(), L"Connecting");
    timers_.source.advance(ScreenModulCalib::kConnectMs);
    gui::PumpMessages(false);
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(calib->State(), CALIB_CONNECTED);
    ASSERT_TRUE(calib->IsMeasuring());
    ASSERT_NE(calib->StationThread(), nullptr);

    EXPECT_EQ(station.Ask("v;"), "1:3;");
    EXPECT_EQ(station.Ask("s:meas.board.channel=1,meas.proc.settlingLen=8192,meas.proc.measLen=16384,"
                          "meas.proc.measCnt=4;"),
              "1;");
    EXPECT_EQ(station.Ask("X;"), "1;");
    std::string reply;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
        reply = station.Ask("g;");
        if (reply.rfind("1:4 ", 0) == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(reply.rfind("1:4 ", 0), 0u) << reply;
    EXPECT_EQ(station.Ask("x;"), "1;");

    ASSERT_TRUE(wait([&] { return !calib->IsMeasuring(); }));
    EXPECT_EQ(calib->State(), CALIB_DISCONNECTED);
    EXPECT_EQ(calib->StationThread(), nullptr);
    // The station's settings reached the page and its window.
    EXPECT_EQ(calib->Settings().meas.proc.measCnt, 4u);
    EXPECT_EQ(RowText(0), L"4");
    EXPECT_TRUE(Near(RowText(2), 159.15, 0.05)) << RowText(2);
    screenshot("calib_station_results");
}

TEST_F(CalibrationPage, AnUnreachableStationKeepsThePageConnectingUntilF10)
{
    int attempts = 0;
    StationLink link;
    link.make = [] { return std::make_unique<CommDevSerial>(50, 1000); };
    link.open = [&](CommDev& port, KpThread& thread, const KpConnection&) {
        ++attempts;
        if (!port.Open("/nonexistent/station"))
            thread.Fail(L"Error open");
    };
    ScreenModulCalib::SetStationLink(link);
    start();
    uitest::DialogScript script;
    script.when([] { return dynamic_cast<CalibDialog*>(gui::current_modal_window()) != nullptr; })
        .key(VK_ESCAPE);
    open(MODUL_CALIB, &script);
    ScreenModulCalib* calib = page();
    ASSERT_NE(calib, nullptr);

    press(VK_F10);
    for (int i = 1; i <= 3; ++i) {
        timers_.source.advance(ScreenModulCalib::kConnectMs);
        gui::PumpMessages(false);
        EXPECT_EQ(attempts, i);
        EXPECT_EQ(calib->State(), CALIB_CONNECTING);
        EXPECT_FALSE(calib->IsMeasuring());
    }
    EXPECT_EQ(box(), nullptr); // port errors are not shown
    press(VK_F10);
    EXPECT_EQ(calib->State(), CALIB_DISCONNECTED);
    timers_.source.advance(3 * ScreenModulCalib::kConnectMs);
    gui::PumpMessages(false);
    EXPECT_EQ(attempts, 3);
    EXPECT_GE(log_.Count("shift kdown: start connecting"), 1);
    EXPECT_GE(log_.Count("shift kdown: stop connecting"), 1);
}

// The page by its keys in every layout. Before a run every readout is
// empty. START (Enter's legend; on the panel, whose Enter shows only its
// arrow, a function key that says START) runs the calibration: the run's
// status line says "Measuring", the spectrum and order graphs stay empty (the
// calibration measures no spectrum and no orders), and the key says STOP, which ends
// the run. The main log has one "Starting meas" and one "Meas stopped".
class CalibrationPageKeys : public CalibrationPage, public ::testing::WithParamInterface<int>
{
  protected:
    int Layout() const override { return GetParam(); }
    bool panel() const { return GetParam() >= 2; }
    // The acting key that shows `legend`: Enter of the key legend, a
    // function key of the panel; 0 when none does.
    UINT KeyShowing(const std::wstring& legend) const
    {
        if (panel())
            return uitest::key_showing(legend, true);
        const SoftKeyEntry& enter = uitest::entry_of(KeyLegend::kEnterKey, false);
        return enter.enabled != 0 && enter.DisplayText().str() == legend ? VK_RETURN : 0;
    }
    std::wstring Title() const
    {
        const CString* text = page()->KeyStrip1().GetTextRef(1, CMyStatusBar::kLeft);
        return text ? text->str() : std::wstring();
    }
};

TEST_P(CalibrationPageKeys, StartIsShownAndAnEmptyReadoutStaysEmpty)
{
    ScreenModulCalib* calib = OpenCancellingSettings();
    ASSERT_NE(calib, nullptr);
    KpWnd* results = calib->ResultsWindow();
    ASSERT_NE(results, nullptr);
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(RowText(row), L"") << row;
    EXPECT_EQ(results->PanelText().str(), L"");
    EXPECT_EQ(Title(), L"");
    const UINT startKey = KeyShowing(lang::Buttons::Start());
    ASSERT_NE(startKey, 0u);
    screenshot("calib_start_" + std::to_string(GetParam()));

    press(startKey);
    ASSERT_TRUE(calib->IsMeasuring());
    // Disconnected, the station's word is empty; the run's status line
    // says it measures.
    EXPECT_EQ(Title(), L"");
    CMyStatusBar& bar = page()->KeyStrip1();
    ASSERT_TRUE(wait([&] {
        const CString* line = bar.GetTextRef(bar.GetLastItem(), CMyStatusBar::kRight);
        return line != nullptr && line->str().rfind(lang::DeviceMsg::Measuring(), 0) == 0;
    })) << "the run's status line";
    ASSERT_TRUE(wait([&] { return calib->Results().a.size() >= 2; }));
    EXPECT_NE(RowText(5), L"");
    // The signal, spectrum and order graphs share the room below the panel
    // in three equal parts, the last to 1 pixel above the bottom; the
    // spectrum and order graphs stay empty.
    RECT client{};
    results->GetClientRect(&client);
    const auto& frames = results->GraphFrames();
    const int part = frames[0].bottom - frames[0].top;
    EXPECT_GT(part, 0);
    EXPECT_EQ(frames[1].top, frames[0].bottom);
    EXPECT_EQ(frames[1].bottom - frames[1].top, part);
    EXPECT_EQ(frames[2].top, frames[1].bottom);
    EXPECT_EQ(frames[2].bottom, client.bottom - 1);
    EXPECT_LT(frames[2].bottom - frames[2].top - part, 3);
    screenshot("calib_measuring_" + std::to_string(GetParam()));

    const UINT stopKey = KeyShowing(lang::Buttons::Stop());
    ASSERT_NE(stopKey, 0u);
    press(stopKey);
    ASSERT_TRUE(wait([&] { return !calib->IsMeasuring(); }));
    EXPECT_EQ(Title(), L"");
    EXPECT_NE(KeyShowing(lang::Buttons::Start()), 0u);
    EXPECT_EQ(log_.Count("Starting meas"), 1) << log_.Text();
    EXPECT_EQ(log_.Count("Meas stopped"), 1) << log_.Text();
}

INSTANTIATE_TEST_SUITE_P(Layouts, CalibrationPageKeys, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
