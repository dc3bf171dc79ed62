// The advanced balancer page in the running main window, driven by keys:
// a project opened from the list, every value typed into the run cells,
// the solver's weights and residuals on the result screen against the
// offline least-squares reference (tools/advbalancer_comparison_reference.py),
// refused entries, the comparison pass on 'R', the settings dialog, and
// the record preview above the run while the instrument plays a record.
//
// With KR7_SCREENSHOTS=<folder> the tests write PNGs of the run screen,
// the result screen and the settings dialog.

#include "app/gui/kr7dlg.h"
#include "app/gui/modulpages.h"
#include "app/iniconfig.h"
#include "app/modultable.h"
#include "app/startup.h"
#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "files/datadisc.h"
#include "graphs/gui/layerwnd.h"
#include "modules/advbalancer/advprojectmanager.h"
#include "modules/advbalancer/comparisontest.h"
#include "modules/advbalancer/gui/advbalancerdlg.h"
#include "modules/advbalancer/gui/advbalancerwnd.h"
#include "modules/advbalancer/gui/screenmoduladvbalancer.h"
#include "modules/balancer/balancecalc.h"
#include "modules/balancer/gui/balunitsdialog.h"
#include "platform/gui/app.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "text/balancingtexts.h"
#include "text/datetexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"

#include "kr7_test_paths.h"
#include "tests/modules/generator_source.h"
#include "tests/modules/modulwindow.h"
#include "tests/modules/program_start.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/preview_record.h"
#include "tests/support/recording_control.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/key_table.h"
#include "tests/ui/screenshot.h"

#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace
{

namespace fs = std::filesystem;
using k7700::AdvBalancerProject;
using k7700::AdvBalancerSettings;

// Answers whatever modal dialog comes up while it is armed: a number
// dialog gets the next queued text and Enter (an empty queue cancels it),
// a message box is recorded and answered No where it asks, else OK, and
// the settings dialog is left with Escape.
class Answerer
{
  public:
    Answerer()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(5);
    }

    void Poll()
    {
        CWnd* modal = gui::current_modal_window();
        const HWND handle = modal != nullptr ? modal->m_hWnd : nullptr;
        if (handle != handled_) {
            if (auto* edit = dynamic_cast<CTextEditDlg*>(modal)) {
                handled_ = handle;
                if (texts.empty()) {
                    press(VK_ESCAPE);
                } else {
                    prompts.push_back(edit->PromptLabel().text.str());
                    for (wchar_t c : texts.front())
                        CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
                    texts.pop_front();
                    press(VK_RETURN);
                }
            } else if (auto* box = dynamic_cast<CMsgDlg*>(modal)) {
                handled_ = handle;
                boxes.push_back(box->MainText().str() + L"|" + box->DetailText().str());
                UINT answer = VK_RETURN;
                for (const auto& [vk, bit] : box->KeyMap())
                    if (bit == msgbtn::No)
                        answer = vk;
                press(answer);
            } else if (dynamic_cast<AdvBalancerDlg*>(modal) != nullptr) {
                handled_ = handle;
                ++settingsDialogs;
                if (status)
                    statuses.push_back(status());
                uitest::save_screenshot(gui::compose_window_image(AfxGetMainWnd()),
                                        "advbalancer_settings_dialog");
                press(VK_ESCAPE);
            } else if (auto* units = dynamic_cast<BalUnitsDialog*>(modal)) {
                handled_ = handle;
                ++unitsDialogs;
                if (status)
                    statuses.push_back(status());
                uitest::save_screenshot(gui::compose_window_image(AfxGetMainWnd()),
                                        "advbalancer_units_dialog");
                if (onUnits)
                    onUnits(*units);
                // Save is reached with Left from the first row.
                press(onUnits ? VK_LEFT : VK_ESCAPE);
            } else if (modal == nullptr) {
                handled_ = nullptr;
            }
        }
    }

    static void press(UINT vk)
    {
        CWnd* target = CWnd::GetFocus() ? CWnd::GetFocus() : AfxGetMainWnd();
        target->PostMessage(WM_KEYDOWN, vk, 0);
        target->PostMessage(WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001));
    }

    std::deque<std::wstring> texts;
    std::vector<std::wstring> prompts;
    std::vector<std::wstring> boxes;
    int settingsDialogs = 0;
    int unitsDialogs = 0;
    // The status text while a settings or units dialog runs.
    std::function<std::wstring()> status;
    std::vector<std::wstring> statuses;
    // Changes the units dialog's record, which is then saved.
    std::function<void(BalUnitsDialog&)> onUnits;

  private:
    HWND handled_ = nullptr;
    QTimer timer_;
};

// One case of the reference file.
struct ReferenceCase {
    std::vector<double> inputs, weights, residuals;
};

std::vector<ReferenceCase> reference_cases(int points, int planes)
{
    std::ifstream in(std::string(KR7_FIXTURES_DIR) + "/advbalancer/reference_" + std::to_string(points) +
                     "x" + std::to_string(planes) + ".txt");
    std::vector<ReferenceCase> cases;
    int p = 0, m = 0;
    while (in >> p >> m) {
        ReferenceCase c;
        c.inputs.resize(static_cast<size_t>((p + 1) * 2 * m + 2 * p));
        c.weights.resize(static_cast<size_t>(2 * p));
        c.residuals.resize(static_cast<size_t>(m));
        for (auto* list : {&c.inputs, &c.weights, &c.residuals})
            for (double& v : *list)
                in >> v;
        cases.push_back(c);
    }
    return cases;
}

std::wstring typed(double v)
{
    std::wstring text = std::to_wstring(v);
    return text;
}

// Parameter: the layout kind (0 the side buttons with the key legend, 2 the
// soft-key panel).
class AdvBalancerPage : public ::testing::TestWithParam<int>
{
  protected:
    void SetUp() override
    {
        layoutFile_ = work_.path() / "layout.cfg";
        modultest::prepare_window_test(work_.path(), layoutFile_, GetParam());
        GlobalSettings().useFlash = false;
        // Tests change the instrument's balancer units; each starts from the
        // same ones.
        balancerDefaults_ = GlobalSettings().balancer;
        InstallModulPages();
        AdvBalancerWnd::ComparisonFolder() = (work_.path() / "vtools").wstring();
    }
    void TearDown() override
    {
        answerer_.reset();
        dialog_.reset();
        // The page lets go of the record before the record goes.
        playing_.reset();
        gui::PumpMessages(false);
        modultest::end_window_test();
        ExitFlags::Reset();
        GlobalSettings().useFlash = true;
        GlobalSettings().balancer = balancerDefaults_;
    }

    MainDialogHost host()
    {
        MainDialogHost h = modultest::quiet_host(work_.path(), power_.path(), layoutFile_);
        h.tickCount = [] { return uint64_t{120000}; };
        h.discUsedPercent = [] { return 10; };
        return h;
    }

    // A project folder with these counts and no runs.
    void MakeProject(const std::wstring& name, uint32_t points, uint32_t planes)
    {
        k7700::AdvBalancerProjectManager manager(&GlobalSettings().balancer);
        manager.root =
            k7700::join_path(k7700::app_paths().data_dir, k7700::AdvBalancerProjectManager::kFolder);
        fs::create_directories(sys::wide_to_utf8(manager.root));
        ASSERT_EQ(manager.CreateProject(name), 0);
        AdvBalancerProject project;
        ASSERT_EQ(project.Load(manager.ProjectPath(name)), 0);
        AdvBalancerSettings s = project.GetSettings();
        s.planeCount = planes;
        s.pointCount = points;
        s.Normalize();
        project.ApplySettings(s);
        ASSERT_EQ(project.Save(), 0);
    }

    // The main window on the advanced balancer page with `name` open.
    ScreenModulAdvBalancer* OpenPage(const std::wstring& name)
    {
        dialog_ = modultest::start_main_window(host());
        if (recordBlocks_ > 0)
            playing_.emplace(recordBlocks_);
        answerer_ = std::make_unique<Answerer>();
        answerer_->status = [this] { return StatusText(); };
        // The launcher's choice of the module.
        dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_ADVBALANCER);
        gui::PumpMessages(false);
        auto* page = dynamic_cast<ScreenModulAdvBalancer*>(dialog_->Shown());
        if (page == nullptr || page->SecondList() == nullptr)
            return nullptr;
        MySelectDlg* list = page->SecondList();
        list->SetCurSel(list->FindByText(name.c_str()), true);
        Key(VK_RETURN);
        return page->Window() ? page : nullptr;
    }

    // A key at the focus window, as the keyboard gives it; then what it
    // started runs (dialogs are answered by the answerer).
    void Key(UINT vk)
    {
        CWnd* target = CWnd::GetFocus() ? CWnd::GetFocus() : dialog_.get();
        target->PostMessage(WM_KEYDOWN, vk, 0);
        target->PostMessage(WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001));
        Settle();
    }

    // The status text of the page: the overlay of the second key strip with
    // the panel, else the last row of the first.
    std::wstring StatusText()
    {
        auto* page = dynamic_cast<Screen*>(dialog_->Shown());
        if (page == nullptr)
            return L"";
        if (GetParam() >= 2)
            return page->KeyStrip2().IsWindowVisible() ? page->KeyStrip2().overlayText.str() : L"";
        CMyStatusBar& strip = page->KeyStrip1();
        return strip.GetTextRef(strip.GetLastItem(), CMyStatusBar::kLeft)->str();
    }

    // Lets posted messages and a running computation finish.
    void Settle()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto* page = dynamic_cast<ScreenModulAdvBalancer*>(dialog_->Shown());
        do {
            gui::PumpMessages(false);
            if (page == nullptr || page->Window() == nullptr || !page->Window()->Busy())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < end);
        gui::PumpMessages(false);
    }

    // The trial-weight and edit keys: soft keys 1 and 2 of the panel, F10
    // and Tab with the key legend.
    UINT TrialKey() const { return GetParam() >= 2 ? VK_F3 : VK_F10; }
    UINT EditKey() const { return GetParam() >= 2 ? VK_F4 : VK_TAB; }
    std::string Shot(const std::string& name) const { return name + "_" + std::to_string(GetParam()); }

    void Queue(std::initializer_list<double> values)
    {
        for (double v : values)
            answerer_->texts.push_back(typed(v));
    }

    void Screenshot(const std::string& name)
    {
        uitest::save_screenshot(gui::compose_window_image(dialog_.get()), name);
    }

    kr7test::TempDir work_;
    kr7test::TempDir power_;
    fs::path layoutFile_;
    MainLogCapture log_;
    kr7test::RecordingControl control_;
    CWinApp app_{L"kr7 test"};
    decltype(GlobalSettings().balancer) balancerDefaults_;
    std::unique_ptr<CKR7Dlg> dialog_;
    std::unique_ptr<Answerer> answerer_;
    // Above 0: the instrument plays a record of that many blocks while the
    // page opens.
    int64_t recordBlocks_ = 0;
    std::optional<kr7test::PlayingRecord> playing_;
};

double caption_value(const smart::Display* cell)
{
    return std::stod(sys::wide_to_utf8(cell->Caption().str()));
}

TEST_P(AdvBalancerPage, TypedRunsGiveTheReferenceWeightsAndResiduals)
{
    const std::vector<ReferenceCase> cases = reference_cases(3, 2);
    ASSERT_FALSE(cases.empty());
    const ReferenceCase& c = cases[0];
    MakeProject(L"Rotor", 3, 2);
    ScreenModulAdvBalancer* page = OpenPage(L"Rotor");
    ASSERT_NE(page, nullptr);
    AdvBalancerWnd* wnd = page->Window();
    // A project without runs opens the settings dialog first, then the
    // units dialog.
    EXPECT_EQ(answerer_->settingsDialogs, 1);
    EXPECT_EQ(answerer_->unitsDialogs, 1);
    // Each says what it is on the status line while it runs, and the text
    // goes with it.
    EXPECT_EQ(answerer_->statuses, (std::vector<std::wstring>{L"Basic Settings", L"Units Settings"}));
    EXPECT_NE(StatusText(), L"Units Settings");
    EXPECT_EQ(log_.Count("project \"Rotor\" opened"), 1);
    EXPECT_EQ(wnd->CurrentRun(), 0u);
    ASSERT_EQ(wnd->AmplitudeEntries().size(), 3u);

    // Run 0: the speed, then amplitude and phase of A, B, C in one sequence.
    size_t k = 0;
    answerer_->texts.push_back(L"50");
    for (int i = 0; i < 6; ++i)
        answerer_->texts.push_back(typed(c.inputs[k++]));
    Key(EditKey());
    EXPECT_TRUE(answerer_->texts.empty());
    Screenshot(Shot("advbalancer_run0"));
    for (int run = 1; run <= 2; ++run) {
        Key(VK_DOWN);
        ASSERT_EQ(wnd->CurrentRun(), static_cast<uint32_t>(run));
        // The trial weight comes after the points in the reference's order.
        const size_t trial = k + 6;
        Queue({c.inputs[trial], c.inputs[trial + 1]});
        Key(TrialKey());
        for (int i = 0; i < 6; ++i)
            answerer_->texts.push_back(typed(c.inputs[k++]));
        Key(EditKey());
        k += 2;
        EXPECT_TRUE(answerer_->texts.empty());
    }
    Screenshot(Shot("advbalancer_trial_run2"));
    // The question after trial run 1 was answered No (its weight removed).
    EXPECT_FALSE(page->Project().StaysForNextTrials(0));
    EXPECT_FALSE(wnd->Busy());
    Key(VK_DOWN);
    ASSERT_TRUE(wnd->InResultView());
    EXPECT_EQ(page->Project().GetErrors(), 0u);
    Screenshot(Shot("advbalancer_result_run2"));
    const AdvBalancerProject& project = page->Project();
    ASSERT_EQ(project.GetSolutionCount(2), 2u);
    for (uint32_t p = 0; p < 2; ++p) {
        const k7700::AdvPolarValue w = project.GetCorrectionWeight(2, 0, p);
        EXPECT_NEAR(w.magnitude, c.weights[2 * p], 1e-6 * c.weights[2 * p]) << p;
        const double dAngle = std::remainder(w.angle - c.weights[2 * p + 1], 360.0);
        EXPECT_NEAR(dAngle, 0.0, 1e-6) << p;
        // The cells show what the solver gave.
        EXPECT_NEAR(caption_value(wnd->MassCells()[0][p]), w.magnitude, 0.01 * w.magnitude);
        const double shownAngle = caption_value(wnd->AngleCells()[0][p]);
        EXPECT_NEAR(std::remainder(shownAngle - w.angle, 360.0), 0.0, 0.051);
    }
    for (uint32_t i = 0; i < 3; ++i) {
        const double r = project.GetResidual(2, 0, i, 3).magnitude;
        EXPECT_NEAR(r, c.residuals[i], 1e-6 * c.residuals[i] + 1e-12) << i;
        EXPECT_NEAR(caption_value(wnd->ResidualCells()[0][i]), r, 0.01 * r + 1e-9);
    }
    // The refined solution lowers the largest residual.
    double l2 = 0.0, linf = 0.0;
    for (uint32_t i = 0; i < 3; ++i) {
        l2 = std::max(l2, project.GetResidual(2, 0, i, 3).magnitude);
        linf = std::max(linf, project.GetResidual(2, 1, i, 3).magnitude);
    }
    EXPECT_LE(linf, l2 + 1e-9);
    // What was computed is stored.
    AdvBalancerProject stored;
    ASSERT_EQ(stored.Load(project.GetPath()), 0);
    EXPECT_EQ(stored.GetCorrectionWeight(2, 0, 0).magnitude, project.GetCorrectionWeight(2, 0, 0).magnitude);

    // Escape while the run is computed again keeps the project open and
    // shows the wait note; the key is queued before the worker starts, so
    // it comes before the worker's answer.
    {
        CWnd* target = CWnd::GetFocus() ? CWnd::GetFocus() : dialog_.get();
        target->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        target->PostMessage(WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001));
        wnd->RecalculateCurrentRun();
        ASSERT_TRUE(wnd->Busy());
        gui::PumpMessages(false);
        ASSERT_EQ(page->Window(), wnd);
        Settle();
        ASSERT_EQ(page->Window(), wnd);
        EXPECT_FALSE(wnd->Busy());
        EXPECT_EQ(wnd->WaitNote(), nullptr);
    }

    // The text report from menu 1 (its soft key on the panel).
    if (GetParam() < 2)
        return;
    fs::create_directories(sys::wide_to_utf8(k7700::app_paths().balancer_protocol_dir));
    answerer_->boxes.clear();
    Key(VK_F8);
    Key(VK_RETURN);
    ASSERT_FALSE(answerer_->boxes.empty());
    EXPECT_EQ(answerer_->boxes.back(), L"Balancing Report saved|");
    std::ifstream in(fs::path(sys::wide_to_utf8(k7700::app_paths().balancer_protocol_dir)) / "Rotor.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[0], "Name: Rotor");
    // The date and time of the project's script, written at the last save.
    {
        struct stat st {
        };
        ASSERT_EQ(::stat((fs::path(sys::wide_to_utf8(project.GetPath())) / "script").c_str(), &st), 0);
        std::tm tm{};
        const std::time_t t = st.st_mtime;
        ASSERT_NE(localtime_r(&t, &tm), nullptr);
        const CString when = DateText(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + L" " +
                             TimeText(tm.tm_hour, tm.tm_min, tm.tm_sec);
        EXPECT_EQ(lines[1], "Date,time: " + sys::wide_to_utf8(when.str()));
    }
    EXPECT_EQ(lines[2], "Planes: 2");
    EXPECT_EQ(lines[3], "Points: 3");
    const auto has = [&](const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    };
    EXPECT_EQ(lines[4], "Balancing Speed: 50 RPM");
    EXPECT_TRUE(has("Plane 1: yes"));
    EXPECT_TRUE(has("Initial Run"));
    EXPECT_TRUE(has("Trial Run 2"));
    EXPECT_TRUE(has("Correction Weight 1"));
    EXPECT_TRUE(has("L2"));
    EXPECT_TRUE(has("Linf"));
}

TEST_P(AdvBalancerPage, RefusedEntriesAndALowTrialEffectLeaveTheProjectAsItWas)
{
    MakeProject(L"One", 1, 1);
    ScreenModulAdvBalancer* page = OpenPage(L"One");
    ASSERT_NE(page, nullptr);
    AdvBalancerWnd* wnd = page->Window();
    answerer_->texts = {L"25", L"4", L"30"};
    Key(EditKey());
    EXPECT_EQ(page->Project().GetMeasuredVectorRaw(0, 0).amplitude, 4.0);
    // Not numbers: "nan", "inf" and letters are refused; the edit ends and
    // every stored value stays.
    for (const wchar_t* bad : {L"nan", L"inf", L"abc"}) {
        answerer_->texts = {bad};
        Key(EditKey());
        EXPECT_EQ(page->Project().GetMeasuredVectorRaw(0, 0).amplitude, 4.0) << sys::wide_to_utf8(bad);
        EXPECT_EQ(page->Project().GetMeasuredVectorRaw(0, 0).speed, 25.0);
        EXPECT_EQ(wnd->SpeedEntry()->Caption(), CString(L"25"));
    }
    // A trial run that does not change the vibration: the influence of the
    // plane is nil, and the computation is refused with the check's message.
    Key(VK_DOWN);
    answerer_->texts = {L"100", L"0"};
    Key(TrialKey());
    answerer_->boxes.clear();
    answerer_->texts = {L"4", L"30"};
    Key(EditKey());
    EXPECT_FALSE(wnd->Busy());
    EXPECT_NE(page->Project().GetErrors() & k7700::kTrialLowEffect, 0u);
    ASSERT_FALSE(answerer_->boxes.empty());
    const std::wstring expected = BalancerErrorListText(k7700::kTrialLowEffect).front().str();
    EXPECT_NE(answerer_->boxes.back().find(expected), std::wstring::npos)
        << sys::wide_to_utf8(answerer_->boxes.back());
    EXPECT_EQ(answerer_->boxes.back().find(std::wstring(lang::Balancer::Error())), 0u);
    EXPECT_FALSE(page->Project().HasCorrectionWeights(1));
    Key(VK_DOWN);
    EXPECT_FALSE(wnd->InResultView());
}

// The text report on a work folder that has no report folder yet: the
// folder is made and the report saved; a report the disc cannot take (the
// file is the full device) is "not saved", also when every line fitted into
// the stream's buffer.
TEST_P(AdvBalancerPage, TheTextReportMakesItsFolderAndSaysWhenTheDiscRefusesIt)
{
    MakeProject(L"Shaft", 1, 1);
    ScreenModulAdvBalancer* page = OpenPage(L"Shaft");
    ASSERT_NE(page, nullptr);
    const fs::path folder(sys::wide_to_utf8(k7700::app_paths().balancer_protocol_dir));
    ASSERT_FALSE(fs::exists(folder));
    answerer_->boxes.clear();
    page->Window()->ExportReport();
    Settle();
    ASSERT_FALSE(answerer_->boxes.empty());
    EXPECT_EQ(answerer_->boxes.back(), L"Balancing Report saved|");
    std::ifstream in(folder / "Shaft.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "Name: Shaft");

    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    in.close();
    fs::remove(folder / "Shaft.txt");
    fs::create_symlink("/dev/full", folder / "Shaft.txt");
    answerer_->boxes.clear();
    page->Window()->ExportReport();
    Settle();
    ASSERT_FALSE(answerer_->boxes.empty());
    EXPECT_EQ(answerer_->boxes.back(), L"Balancing Report not saved|");
}

TEST_P(AdvBalancerPage, ComparisonPassOnRCountsTheReferenceCase)
{
    if (GetParam() < 2)
        GTEST_SKIP() << "the comparison key is a key of the soft-key panel";
    fs::create_directories(work_.path() / "vtools");
    fs::copy_file(fs::path(KR7_FIXTURES_DIR) / "advbalancer" / "reference_4x2.txt",
                  work_.path() / "vtools" / "reference_4x2.txt");
    MakeProject(L"Cmp", 4, 2);
    ScreenModulAdvBalancer* page = OpenPage(L"Cmp");
    ASSERT_NE(page, nullptr);
    const std::vector<ReferenceCase> cases = reference_cases(4, 2);
    ASSERT_GE(cases.size(), 3u);
    for (size_t pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        Key('R');
        // Each pass types the reference's next case and evaluates it; the
        // report holds the state of that pass.
        EXPECT_EQ(page->Project().GetMeasuredVectorRaw(0, 0).amplitude, cases[pass].inputs[0]);
        EXPECT_TRUE(page->Project().HasCorrectionWeights(2));
        std::ifstream report(work_.path() / "vtools" / "vtools_4x2.txt");
        std::string line;
        std::getline(report, line);
        EXPECT_EQ(line.rfind("tested: 1, residual error >0%: ", 0), 0u) << line;
        EXPECT_NE(
            line.find("residual error >+5%:    0, residual error >+10%:    0, residual error >+25%:    0"),
            std::string::npos)
            << line;
        std::getline(report, line);
        EXPECT_NE(
            line.find("residual error <-5%:    0, residual error <-10%:    0, residual error <-25%:    0"),
            std::string::npos)
            << line;
        std::getline(report, line);
        EXPECT_EQ(line, "tested: 1, error1 >1%:    0, error1 >5%:    0, error1 >10%:    0");
    }
}

TEST_P(AdvBalancerPage, MenuOneCreatesANewProjectWithTheInstrumentsUnits)
{
    if (GetParam() < 2)
        GTEST_SKIP() << "menu 1 is opened by its soft key here";
    MakeProject(L"Old", 1, 1);
    ASSERT_NE(OpenPage(L"Old"), nullptr);
    // The instrument's record (loaded with the window) names the units of
    // new projects.
    GlobalSettings().balancer.speed_unit = k7700::units::Hz;
    GlobalSettings().balancer.mass_unit = k7700::units::oz;
    // Back to the list, then menu 1, "New", a name.
    Key(VK_ESCAPE);
    auto* page = dynamic_cast<ScreenModulAdvBalancer*>(dialog_->Shown());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Window(), nullptr);
    ASSERT_NE(page->SecondList(), nullptr);
    answerer_->texts = {L"Shaft"};
    Key(VK_F8);
    ASSERT_NE(page->MenuList(), nullptr);
    Key(VK_RETURN);
    AdvBalancerProject created;
    ASSERT_EQ(created.Load(page->ProjectManager().ProjectPath(L"Shaft")), 0);
    EXPECT_EQ(created.GetSettings().speedUnit, k7700::units::Hz);
    EXPECT_EQ(created.GetSettings().massUnit, k7700::units::oz);
    EXPECT_FALSE(created.HasRuns());
    ASSERT_NE(page->SecondList(), nullptr);
    EXPECT_EQ(page->SecondList()->GetCurText(), CString(L"Shaft"));
}

// A project the PC put into the module's folder of the data disc (a
// folder with "script.qlx") becomes a project of the page when it opens.
TEST_P(AdvBalancerPage, TheProjectsOfTheModulesFolderOnTheDataDiscAreImportedWhenThePageOpens)
{
    kr7test::TempDir disc;
    setenv("KR7_DATA_DISC", disc.path().c_str(), 1);
    data_disc_settings().useFlash = true;
    GlobalSettings().useFlash = true;
    MakeProject(L"Pc", 1, 1);
    const fs::path local = fs::path(sys::wide_to_utf8(k7700::app_paths().data_dir)) / "KR7advbalancer" / "Pc";
    const fs::path onDisc = disc.path() / "KR7advbalancer" / "Pc";
    fs::create_directories(onDisc.parent_path());
    fs::rename(local, onDisc);
    kr7test::write_bytes(onDisc / "script.qlx", "");
    ScreenModulAdvBalancer* page = OpenPage(L"Pc");
    data_disc_settings().useFlash = false;
    unsetenv("KR7_DATA_DISC");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(fs::exists(local / "script"));
}

// A project without runs takes the instrument's angle counting when the
// page is refreshed; one with runs keeps its own.
TEST_P(AdvBalancerPage, AProjectWithoutRunsFollowsTheInstrumentsAngleCounting)
{
    MakeProject(L"Angles", 1, 1);
    ScreenModulAdvBalancer* page = OpenPage(L"Angles");
    ASSERT_NE(page, nullptr);
    // After the start, which read the settings.
    GlobalSettings().SetAnglesCounting(true);
    page->RefreshAll();
    EXPECT_EQ(page->Project().GetSettings().anglesAgainstRotation, 1);
    GlobalSettings().SetAnglesCounting(false);
    page->RefreshAll();
    EXPECT_EQ(page->Project().GetSettings().anglesAgainstRotation, 0);
    // With a run the project keeps it.
    answerer_->texts = {L"25", L"4", L"30"};
    Key(EditKey());
    ASSERT_TRUE(page->Project().HasRuns());
    GlobalSettings().SetAnglesCounting(true);
    page->RefreshAll();
    EXPECT_EQ(page->Project().GetSettings().anglesAgainstRotation, 0);
    GlobalSettings().SetAnglesCounting(false);
}

TEST_P(AdvBalancerPage, AnOpenProjectsKeysSayWhatTheyDoAndEscapeClosesIt)
{
    MakeProject(L"Shaft", 1, 1);
    ScreenModulAdvBalancer* page = OpenPage(L"Shaft");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Window(), nullptr);
    const bool panel = GetParam() >= 2;
    EXPECT_EQ(uitest::silent_keys(panel), std::vector<std::string>{});
    if (!panel) {
        EXPECT_EQ(uitest::legend_of_entry(KeyLegend::kEscapeKey, false), lang::Buttons::Close());
        EXPECT_EQ(uitest::legend_of_entry(9, false), lang::Menu::CloseProject());
    }
    Key(VK_ESCAPE);
    ASSERT_EQ(page->Window(), nullptr);
    ASSERT_NE(page->SecondList(), nullptr);
    EXPECT_EQ(page->SecondList()->GetCurText(), CString(L"Shaft"));
    EXPECT_EQ(uitest::silent_keys(panel), std::vector<std::string>{});
    Screenshot(Shot("advbalancer_list"));
    if (!panel) {
        // The list's menu keys, none of the closed project's.
        EXPECT_EQ(uitest::legend_of_entry(KeyLegend::kF7Key, false), L"");
        EXPECT_EQ(uitest::legend_of_entry(9, false), lang::Menu::MainScreen());
    }
}

TEST_P(AdvBalancerPage, ChangedSettingsAskBeforeDroppingRunsAndBecomeTheDefaults)
{
    MakeProject(L"Set", 1, 1);
    ScreenModulAdvBalancer* page = OpenPage(L"Set");
    ASSERT_NE(page, nullptr);
    AdvBalancerWnd* wnd = page->Window();
    answerer_->texts = {L"25", L"4", L"30"};
    Key(EditKey());
    ASSERT_TRUE(page->Project().HasRuns());
    // Two planes drop the runs: answered No, nothing changes.
    AdvBalancerSettings s = page->Project().GetSettings();
    s.planeCount = 2;
    s.pointCount = 2;
    s.speedUnit = k7700::units::Hz;
    answerer_->boxes.clear();
    EXPECT_FALSE(wnd->ApplySettings(s));
    Settle();
    ASSERT_EQ(answerer_->boxes.size(), 1u);
    EXPECT_EQ(answerer_->boxes[0], std::wstring(lang::Balancer::DeleteAll()) + L"|");
    EXPECT_EQ(page->Project().GetPlaneCount(), 1u);
    EXPECT_TRUE(page->Project().HasRuns());
    // A changed speed unit alone keeps the runs, converts them and becomes
    // the instrument's default for new projects.
    GlobalSettings().balancer.speed_unit = k7700::units::RPM;
    AdvBalancerSettings units = page->Project().GetSettings();
    units.speedUnit = k7700::units::Hz;
    EXPECT_TRUE(wnd->ApplySettings(units));
    EXPECT_EQ(page->Project().GetSettings().speedUnit, k7700::units::Hz);
    EXPECT_TRUE(page->Project().HasRuns());
    EXPECT_EQ(GlobalSettings().balancer.speed_unit, k7700::units::Hz);
}

// While the instrument plays a record the project window lies in the
// page's graph place, below the record preview. On the key legend F3
// ("Record") lets the preview show all and take the arrows, and gives them
// back to the runs; on the key panel "Record" leads to the preview's keys
// and Backspace back to the window's. Closing the project takes the preview
// and its keys with it.
TEST_P(AdvBalancerPage, WhileARecordPlaysThePreviewLiesAboveTheRunAndItsKeyHandsItTheArrows)
{
    MakeProject(L"Rec", 1, 1);
    recordBlocks_ = 40;
    ScreenModulAdvBalancer* page = OpenPage(L"Rec");
    ASSERT_NE(page, nullptr);
    LayerWndRecPreview* preview = page->GetRecordPreview();
    ASSERT_NE(preview, nullptr);
    RECT strip{}, run{};
    preview->GetWindowRect(&strip);
    page->Window()->GetWindowRect(&run);
    EXPECT_GT(strip.bottom, strip.top);
    EXPECT_LE(strip.bottom, run.top) << "the run lies below the preview";
    EXPECT_GT(run.bottom, run.top);
    Screenshot(Shot("advbalancer_record_preview"));
    // A typed initial run, so that Down leads to the trial run.
    answerer_->texts = {L"25", L"4", L"30"};
    Key(EditKey());
    ASSERT_TRUE(page->Project().HasRuns());
    AdvBalancerWnd* wnd = page->Window();
    k7700::RecordPlayer& record = playing_->player();
    const int32_t row = record.GetRow();

    if (GetParam() < 2) {
        const SoftKeyEntry& f3 = NormalKeyLegend().Entry(KeyLegend::kF3Key, 0);
        EXPECT_TRUE(f3.enabled);
        EXPECT_EQ(f3.text.str(), lang::SignalSource::Record());
        Key(VK_F3);
        ASSERT_TRUE(page->IsPreviewShowingAll());
        Key(VK_DOWN);
        EXPECT_EQ(record.GetRow(), row + 1) << "Down moves the preview's channel";
        EXPECT_EQ(wnd->CurrentRun(), 0u) << "the run stays while the preview has the arrows";
        Key(VK_F3);
        EXPECT_FALSE(page->IsPreviewShowingAll());
        Key(VK_DOWN);
        EXPECT_EQ(wnd->CurrentRun(), 1u) << "Down is the run's again";
    } else {
        // "Record" in place of START (or beside it), Enter measures.
        const int position = layout_metrics().rightButtonsWidth > 0 ? 0 : 4;
        EXPECT_EQ(SoftKeys::GetKeyText(position).str(), lang::SignalSource::Record());
        EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(softkey::kEnter));
        Key(SoftKeys::VkOf(position));
        ASSERT_EQ(page->GetKeyContext(), 1);
        EXPECT_TRUE(page->IsPreviewShowingAll());
        EXPECT_NE(SoftKeys::GetKeyText(softkey::kF4).str(), lang::Buttons::Edit())
            << "the window's keys give way to the preview's";
        const int64_t start = record.GetPosition();
        Key(SoftKeys::VkOf(1));
        EXPECT_GT(record.GetPosition(), start) << "the preview's cursor key moves the record";
        Key(VK_BACK);
        EXPECT_EQ(page->GetKeyContext(), 0);
        EXPECT_EQ(SoftKeys::GetKeyText(position).str(), lang::SignalSource::Record());
        EXPECT_EQ(SoftKeys::GetKeyText(softkey::kF4).str(), lang::Buttons::Edit());
        EXPECT_FALSE(page->IsPreviewShowingAll());
        Key(VK_DOWN);
        EXPECT_EQ(wnd->CurrentRun(), 1u) << "Down is the run's again";
        // The record keys again, then the project is left: they go with it.
        Key(SoftKeys::VkOf(position));
        ASSERT_EQ(page->GetKeyContext(), 1);
    }

    // Back to the project list: no preview and no record keys are left.
    Key(VK_ESCAPE);
    EXPECT_EQ(page->Window(), nullptr);
    EXPECT_EQ(page->GetRecordPreview(), nullptr);
    EXPECT_EQ(page->GetKeyContext(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AdvBalancerPage, ::testing::ValuesIn(uitest::kLayouts));

// The same page measuring: the first module plays a 1x tone per point and
// the tacho once per turn, following a three-point, two-plane rotor whose
// vibration is linear in its unbalance and the weights on it.
class AdvBalancerMeasured : public AdvBalancerPage
{
  protected:
    using Z = std::complex<double>;
    static constexpr double kTurnHz = 25.0;
    // Vibration (mm/s) to generator mV at the input.
    static constexpr double kMillivolts = 20.0;

    static Z Polar(double m, double deg) { return std::polar(m, deg * M_PI / 180.0); }
    static double Deg(Z z) { return std::arg(z) * 180.0 / M_PI; }

    // Influence (mm/s per kg) of plane p at point j, and the unbalance (kg).
    const Z h_[3][2] = {{Polar(900.0, -20.0), Polar(300.0, 75.0)},
                        {Polar(250.0, 160.0), Polar(1100.0, -60.0)},
                        {Polar(600.0, 40.0), Polar(500.0, 130.0)}};
    const Z u_[2] = {Polar(0.018, 30.0), Polar(0.011, -140.0)};
    Z Vibration(int point, Z w0, Z w1) const
    {
        return h_[point][0] * (u_[0] + w0) + h_[point][1] * (u_[1] + w1);
    }

    void SetUp() override
    {
        AdvBalancerPage::SetUp();
        program_ = std::make_unique<modultest::ProgramStart>(work_.path());
        // The rotor's tones, which the tests write before each run.
        modultest::choose_generator("rotor.json");
    }
    void TearDown() override
    {
        AdvBalancerPage::TearDown();
        program_.reset();
    }

    // The tones of the three points with the weights on the rotor, each a
    // sine of the model's amplitude and phase (the instrument reads them
    // with one constant phase added, which the solver cancels).
    void Tones(Z w0, Z w1)
    {
        std::string json = "{";
        for (int j = 0; j < 3; ++j) {
            const Z v = Vibration(j, w0, w1);
            char text[160];
            std::snprintf(text, sizeof text,
                          R"("AC%d": {"type": "sine", "ampl": %.6f, "freq": %.1f, "phase": %.6f}, )", j + 1,
                          std::abs(v) * kMillivolts, kTurnHz, Deg(v));
            json += text;
        }
        char tacho[96];
        std::snprintf(tacho, sizeof tacho, R"("TACHO": {"type": "square", "ampl": 5000, "freq": %.1f}})",
                      kTurnHz);
        kr7test::write_bytes(modultest::generator_folder() / "rotor.json", json + tacho);
    }

    // Enter, then the engine's run until it ended and the computation it
    // started is done; the largest averaging progress seen while measuring.
    bool Measure(ScreenModulAdvBalancer* page, std::string* progress = nullptr)
    {
        Key(VK_RETURN);
        if (!page->IsMeasuring())
            return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (page->IsMeasuring()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            gui::PumpMessages(false);
            if (progress != nullptr && page->Window() != nullptr && !page->Window()->ProgressText().IsEmpty())
                *progress = sys::wide_to_utf8(page->Window()->ProgressText().str());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Settle();
        return true;
    }

    std::unique_ptr<modultest::ProgramStart> program_;
};

TEST_P(AdvBalancerMeasured, MeasuredRunsGiveTheWeightsThatCancelTheModelsUnbalance)
{
    MakeProject(L"Rotor", 3, 2);
    {
        // Eight averages per reading.
        AdvBalancerProject project;
        k7700::AdvBalancerProjectManager manager(&GlobalSettings().balancer);
        manager.root =
            k7700::join_path(k7700::app_paths().data_dir, k7700::AdvBalancerProjectManager::kFolder);
        ASSERT_EQ(project.Load(manager.ProjectPath(L"Rotor")), 0);
        AdvBalancerSettings s = project.GetSettings();
        s.averages = 8;
        s.pointChannels = {0, 1, 2};
        project.ApplySettings(s);
        ASSERT_EQ(project.Save(), 0);
    }
    Tones(0.0, 0.0);
    ScreenModulAdvBalancer* page = OpenPage(L"Rotor");
    ASSERT_NE(page, nullptr);
    AdvBalancerWnd* wnd = page->Window();
    const AdvBalancerProject& project = page->Project();
    Tones(0.0, 0.0);

    // The initial run: all three points in one measurement. The generator
    // runs ahead of the clock, so a tick may come only at the end: the
    // averaging progress seen (if any) counts of eight, and it is gone once
    // the measurement ended.
    std::string progress;
    ASSERT_TRUE(Measure(page, &progress))
        << (answerer_->boxes.empty() ? "" : sys::wide_to_utf8(answerer_->boxes.back()));
    int done = 0, set = 8;
    if (!progress.empty()) {
        EXPECT_EQ(std::sscanf(progress.c_str(), "%d/%d", &done, &set), 2) << progress;
    }
    EXPECT_EQ(set, 8);
    EXPECT_TRUE(wnd->ProgressText().IsEmpty());
    for (uint32_t j = 0; j < 3; ++j) {
        const auto v = project.GetMeasuredVectorRaw(0, j);
        EXPECT_TRUE(std::isfinite(v.amplitude) && v.amplitude > 0.0 && v.amplitude < 1e9) << j;
        EXPECT_NEAR(v.speed,
                    k7700::convert_value(kTurnHz, &k7700::units::Hz, &project.GetSettings().speedUnit),
                    0.01 * kTurnHz * 60.0)
            << j;
        // The cells show what was measured.
        EXPECT_NEAR(caption_value(wnd->AmplitudeEntries()[j]), v.amplitude, 0.01 * v.amplitude) << j;
    }
    // The ratio of two points is the model's.
    const auto a = project.GetMeasuredVectorRaw(0, 0), b = project.GetMeasuredVectorRaw(0, 1);
    const Z model = Vibration(1, 0.0, 0.0) / Vibration(0, 0.0, 0.0);
    EXPECT_NEAR(b.amplitude / a.amplitude, std::abs(model), 0.005 * std::abs(model));
    EXPECT_NEAR(std::remainder(b.phase - a.phase - Deg(model), 360.0), 0.0, 0.5);

    // The trial runs: the weight typed (grams, degrees), mounted, measured.
    // The question after the first is answered No: it comes off.
    const Z trials[2] = {Polar(0.020, 0.0), Polar(0.015, 90.0)};
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        Key(VK_DOWN);
        ASSERT_EQ(wnd->CurrentRun(), static_cast<uint32_t>(run));
        Queue({std::abs(trials[run - 1]) * 1000.0, Deg(trials[run - 1])});
        Key(TrialKey());
        Tones(run == 1 ? trials[0] : Z(0.0), run == 2 ? trials[1] : Z(0.0));
        ASSERT_TRUE(Measure(page));
        EXPECT_TRUE(project.IsRunMeasured(static_cast<uint32_t>(run)));
    }
    EXPECT_FALSE(project.StaysForNextTrials(0));
    Key(VK_DOWN);
    ASSERT_TRUE(wnd->InResultView());
    EXPECT_EQ(project.GetErrors(), 0u);
    Screenshot(Shot("advbalancer_measured_result"));
    for (uint32_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const k7700::AdvPolarValue w = project.GetCorrectionWeight(2, 0, p);
        // The shown weight is the solver's, and it cancels the unbalance.
        EXPECT_NEAR(caption_value(wnd->MassCells()[0][p]), w.magnitude, 0.01 * w.magnitude);
        EXPECT_NEAR(w.magnitude, std::abs(u_[p]) * 1000.0, 0.1);
        EXPECT_NEAR(std::remainder(w.angle - Deg(-u_[p]), 360.0), 0.0, 0.5);
    }
    // A consistent model leaves (almost) nothing.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_LT(project.GetResidual(2, 0, i, 3).magnitude, 0.01 * std::abs(Vibration(i, 0.0, 0.0))) << i;

    // Menu 3, "Units Settings": grams become ounces; the weights follow.
    const double grams = project.GetCorrectionWeight(2, 0, 0).magnitude;
    answerer_->onUnits = [](BalUnitsDialog& dialog) { dialog.record.mass_unit = k7700::units::oz; };
    wnd->OnMenu3Item(AdvBalancerWnd::kUnitsSettingsItem);
    Settle();
    answerer_->onUnits = nullptr;
    EXPECT_EQ(project.GetSettings().massUnit, k7700::units::oz);
    EXPECT_NEAR(project.GetCorrectionWeight(2, 0, 0).magnitude, grams / 28.349523125, 0.001);

    // The next run measured by the online meter (until stopped), and the
    // project closed while it measures: the engine ends before the window
    // and its buffers go.
    AdvBalancerSettings meter = project.GetSettings();
    meter.measMode = 0;
    ASSERT_TRUE(wnd->ApplySettings(meter));
    Key(VK_DOWN);
    ASSERT_FALSE(wnd->InResultView());
    Key(VK_RETURN);
    ASSERT_TRUE(page->IsMeasuring());
    page->CloseCurrentProject(true);
    EXPECT_FALSE(page->IsMeasuring());
    EXPECT_EQ(page->Window(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AdvBalancerMeasured, ::testing::ValuesIn(uitest::kLayouts));

// The resolution row offers the instrument's whole range (4 to 100000
// revolutions): its powers of two up to 65536, then a typed value.
TEST(AdvBalancerSettingsDialog, ResolutionChoicesCoverTheInstrumentsRange)
{
    uitest::UiEnvironment env{0};
    AdvBalancerDlg dlg(AdvBalancerSettings{});
    std::vector<std::wstring> offered;
    uitest::DialogScript script;
    script.then([] {}).then([&] {
        for (int i = 0; i < dlg.Count(); ++i)
            if (dlg.GetId(i) == AdvBalancerDlg::kRowResolution)
                dlg.SetCurSel(i, true);
    });
    script.key(VK_RIGHT);
    script.then([] {}).then([&] {
        for (int i = 0; i < dlg.Submenu()->Count(); ++i)
            offered.push_back(dlg.Submenu()->Row(i)->valueText.str());
    });
    script.key(VK_ESCAPE);
    script.then([] {}).key(VK_ESCAPE).start();
    EXPECT_FALSE(dlg.DoModal(false));
    std::vector<std::wstring> expected;
    for (int n = 4; n <= 65536; n *= 2)
        expected.push_back(L"speed / " + std::to_wstring(n));
    expected.push_back(L"speed / user");
    EXPECT_EQ(offered, expected);
}

TEST(AdvBalancerSettingsDialog, PointsNeverFallBelowPlanes)
{
    struct Case {
        uint32_t planes, points;
        int changedRow;
        uint32_t wantPlanes, wantPoints;
    };
    const Case cases[] = {
        {5, 3, AdvBalancerDlg::kRowPlanes, 5, 5},
        {4, 2, AdvBalancerDlg::kRowPoints, 2, 2},
        {2, 6, AdvBalancerDlg::kRowPlanes, 2, 6},
    };
    for (const Case& c : cases) {
        AdvBalancerSettings s;
        s.planeCount = c.planes;
        s.pointCount = c.points;
        AdvBalancerDlg dialog(s);
        dialog.SyncCounts(c.changedRow);
        EXPECT_EQ(dialog.GetSettings().planeCount, c.wantPlanes);
        EXPECT_EQ(dialog.GetSettings().pointCount, c.wantPoints);
    }
}

} // namespace
