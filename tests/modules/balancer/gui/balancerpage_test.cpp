// The balancing page in the running instrument window, driven by keys as a
// user drives it: a two-plane job whose readings are typed (initial run,
// both trial runs, a correction run) on a rotor of known influence
// coefficients and unbalance; the correction weights the page shows, the
// refusal of bad entries, and the reports written from its menu.
//
// With KR7_SCREENSHOTS=<folder> the journey writes PNGs of the run view with
// its polar diagrams and of the result view with its pictures.

#include "app/gui/kr7dlg.h"
#include "app/gui/modulpages.h"
#include "app/iniconfig.h"
#include "app/modultable.h"
#include "app/startup.h"
#include "core/fs/apppaths.h"
#include "device/instrument/instrumentglobals.h"
#include "modules/balancer/gui/balancerentry.h"
#include "modules/balancer/gui/balancermeaswnd.h"
#include "modules/balancer/gui/balrotordialog.h"
#include "modules/balancer/gui/balunitsdialog.h"
#include "modules/balancer/gui/screenmodulbalancer.h"
#include "modules/balancer/projectbalancer.h"
#include "platform/gui/app.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnd.h"
#include "platform/sys/codepage.h"
#include "ui/dialogs/modalparamdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/softkeys.h"

#include "tests/platform/gui/wnd_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/recording_control.h"
#include "tests/ui/screenshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using C = std::complex<double>;

C polar(double m, double deg)
{
    return std::polar(m, deg * M_PI / 180.0);
}

double degrees(C z)
{
    return std::arg(z) * 180.0 / M_PI;
}

// The angle difference folded into [0, 180].
double angle_gap(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// A two-plane rotor: vibration (mm/s) = h * (unbalance + weights), masses
// in kilograms.
struct Rotor {
    C h[2][2] = {{polar(900.0, -20.0), polar(300.0, 75.0)}, {polar(250.0, 160.0), polar(1100.0, -60.0)}};
    C u[2] = {polar(0.018, 30.0), polar(0.011, -140.0)};
    C vibration(int point, C w0, C w1) const { return h[point][0] * (u[0] + w0) + h[point][1] * (u[1] + w1); }
};

// Answers the modal dialogs that come up while a key is handled: each text
// dialog gets the next queued text and Enter (an empty text: Escape), each
// message box is recorded and closed with Enter. It stops once every text
// was typed and no dialog showed for a while.
class Responder : public CWnd
{
  public:
    static constexpr UINT kStep = WM_APP + 210;

    Responder() { Create(nullptr, nullptr, WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0); }
    ~Responder() override { DestroyWindow(); }

    void Start(std::deque<std::wstring> texts)
    {
        texts_ = std::move(texts);
        idle_ = 0;
        steps_ = 0;
        prompts.clear();
        boxes.clear();
        PostMessage(kStep);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kStep)
            return CWnd::WindowProc(message, wParam, lParam);
        CWnd* modal = gui::current_modal_window();
        if (++steps_ > 20000) {
            ADD_FAILURE() << "a dialog stays open: " << (modal ? typeid(*modal).name() : "none");
            if (modal != nullptr)
                modal->PostMessage(WM_CLOSE);
            return 0;
        }
        // A new dialog gets one round of the loop to take the focus.
        if (modal != nullptr && modal != seen_) {
            seen_ = modal;
            PostMessage(kStep);
            return 0;
        }
        // A dialog acted on is gone once the keys posted to it ran (the
        // next one may sit at the same address).
        if (auto* edit = dynamic_cast<CTextEditDlg*>(modal); edit != nullptr) {
            seen_ = nullptr;
            idle_ = 0;
            prompts.push_back(edit->PromptLabel().text.str());
            if (texts_.empty()) {
                press(VK_ESCAPE);
            } else {
                const std::wstring text = texts_.front();
                texts_.pop_front();
                if (text.empty()) {
                    press(VK_ESCAPE);
                } else {
                    for (wchar_t c : text)
                        CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
                    press(VK_RETURN);
                }
            }
        } else if (auto* box = dynamic_cast<CMsgDlg*>(modal); box != nullptr) {
            seen_ = nullptr;
            idle_ = 0;
            boxes.push_back(box->MainText().str() + L"|" + box->DetailText().str());
            press(VK_RETURN);
        } else if (auto* param = dynamic_cast<ModalParamDlg*>(modal); param != nullptr) {
            seen_ = nullptr;
            idle_ = 0;
            if (onSettings)
                onSettings(*param);
            boxes.push_back(L"settings");
            press(saveSettings ? VK_LEFT : VK_ESCAPE);
        } else if (modal == nullptr) {
            seen_ = nullptr;
            if (++idle_ > 200)
                return 0;
        }
        PostMessage(kStep);
        return 0;
    }

    std::vector<std::wstring> prompts;
    std::vector<std::wstring> boxes;
    // Sees a settings dialog before it is left with Escape.
    std::function<void(ModalParamDlg&)> onSettings;
    // Leaves settings dialogs with Save instead.
    bool saveSettings = false;
    size_t Left() const { return texts_.size(); }

  private:
    static void press(UINT vk)
    {
        CWnd* target = CWnd::GetFocus();
        target->PostMessage(WM_KEYDOWN, vk, 0);
        target->PostMessage(WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001));
    }

    std::deque<std::wstring> texts_;
    CWnd* seen_ = nullptr;
    int idle_ = 0;
    int steps_ = 0;
};

std::wstring fixed(double v, int decimals)
{
    std::wostringstream s;
    s.setf(std::ios::fixed);
    s.precision(decimals);
    s << v;
    return s.str();
}

// Amplitude, phase and speed of a reading as typed (at most 8 characters).
std::deque<std::wstring> reading_texts(C v)
{
    return {fixed(std::abs(v), 3), fixed(degrees(v), 2), L"3000"};
}

class BalancingPage : public ::testing::TestWithParam<int>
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
        GlobalSettings().useFlash = false;
        GlobalSettings().SetAnglesCounting(false);
        layoutFile_ = work_.path() / "layout.cfg";
        fstest::put(layoutFile_, "[globals]\r\nfacelift=" + std::to_string(GetParam()) + "\r\n");
        fstest::put(power_.path() / "power_supply" / "AC" / "type", "Mains\n");
        fstest::put(power_.path() / "power_supply" / "AC" / "online", "1\n");
        InstallModulPages();

        projects_ = fs::path(sys::wide_to_utf8(paths.balancer_dir));
        fs::create_directories(projects_);
        k7700::BalancerRecord record;
        record.rotor_kind = 2;
        record.rotor_mass = 120.0;
        record.quality_grade = 6.3;
        record.correction_radius1 = 150.0;
        ASSERT_EQ(k7700::ProjectBalancer::CreateProject(paths.balancer_dir, L"Fan", record), 0);
        // Its initial run exists (a project without runs opens with its
        // settings dialog first).
        k7700::ProjectBalancer fan;
        ASSERT_EQ(fan.Load(paths.balancer_dir, L"Fan"), 0);
        ASSERT_TRUE(fan.AppendRun());
        ASSERT_EQ(fan.Save(), 0);
        // The report template the RTF report fills.
        const fs::path templates(sys::wide_to_utf8(paths.report_template_dir));
        fs::create_directories(templates);
        kr7test::write_bytes(templates / "bal2_templ.rtf",
                             "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n$&NAME_VAL&& $&PLANES_VAL&& "
                             "$&CORRECTION_MASS&& $&VECTOR 1&&\n}\n");
    }
    void TearDown() override
    {
        dialog_.reset();
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        btn_windows().DestroyWindows();
        ClearModulPages();
        ExitFlags::Reset();
        GlobalSettings().useFlash = true;
    }

    MainDialogHost host()
    {
        MainDialogHost h;
        h.tickCount = [] { return uint64_t{120000}; };
        h.sleep = [](uint32_t) {};
        h.powerRoot = power_.path().string();
        h.batteryLevelsFile = fstest::W(work_.path() / "hw.ini");
        h.msgOk = [](const CString&, const CString&) {};
        h.askYesNo = [](const CString&) { return false; };
        h.discUsedPercent = [] { return 20; };
        h.processorCount = [] { return 8u; };
        h.processDataVolume = [] { return false; };
        h.calibrationDue = [] { return std::wstring(); };
        h.layoutFile = fstest::W(layoutFile_);
        return h;
    }

    ScreenModulBalancer* Open(const wchar_t* project)
    {
        dialog_ = std::make_unique<CKR7Dlg>(host());
        EXPECT_TRUE(dialog_->CreateMain());
        dialog_->ShowWindow(SW_SHOW);
        gui::PumpMessages(false);
        dialog_->OpenModule(MODUL_BALANCER, project);
        gui::PumpMessages(false);
        return dynamic_cast<ScreenModulBalancer*>(dialog_->Shown());
    }

    // The keys of the page's actions: function keys in the key-legend
    // layouts, the soft keys' positions on the panel.
    UINT EditKey() const { return GetParam() < 2 ? VK_F2 : SoftKeys::VkOf(3); }
    UINT TrialKey() const { return GetParam() < 2 ? VK_F10 : SoftKeys::VkOf(1); }
    UINT MenuKey() const { return GetParam() < 2 ? VK_F5 : SoftKeys::VkOf(6); }
    UINT SettingsKey() const { return GetParam() < 2 ? VK_F7 : SoftKeys::VkOf(8); }

    // A key typed on the keyboard, the dialogs it opens answered with the
    // texts.
    void Key(UINT vk, std::deque<std::wstring> texts = {})
    {
        responder_.Start(std::move(texts));
        CWnd* target = CWnd::GetFocus() ? CWnd::GetFocus() : dialog_.get();
        const int qtKey = vk == VK_RETURN   ? Qt::Key_Return
                          : vk == VK_ESCAPE ? Qt::Key_Escape
                          : vk == VK_DOWN   ? Qt::Key_Down
                          : vk == VK_UP     ? Qt::Key_Up
                          : vk == VK_TAB    ? Qt::Key_Tab
                                            : Qt::Key_F1 + static_cast<int>(vk - VK_F1);
        wndtest::qt_key(target, true, qtKey);
        wndtest::qt_key(target, false, qtKey);
        for (int i = 0; i < 4; ++i)
            gui::PumpMessages(false);
        EXPECT_EQ(responder_.Left(), 0u) << "texts left untyped";
    }

    // A settings-menu item as taken from the menu, its dialogs answered.
    void RunMenu3(ScreenModulBalancer* page, int item)
    {
        responder_.Start({});
        CString text;
        page->OnMenu3Item(0, item, text);
        for (int i = 0; i < 4; ++i)
            gui::PumpMessages(false);
    }

    void Screenshot(const std::string& name)
    {
        uitest::save_screenshot(gui::compose_window_image(dialog_.get()),
                                "balancer_" + std::to_string(GetParam()) + "_" + name);
    }

    // The value of the row of the column whose label starts with `label`.
    static double ShownValue(const BalancerMeasWnd& wnd, int column, const std::wstring& label)
    {
        for (const auto& row : wnd.ColumnRows(column))
            if (row.label.str().rfind(label, 0) == 0)
                return std::wcstod(row.value.GetString(), nullptr);
        ADD_FAILURE() << "no row " << sys::wide_to_utf8(label);
        return NAN;
    }

    wndtest::ManualTimers timers_;
    kr7test::TempDir work_;
    kr7test::TempDir power_;
    fs::path layoutFile_;
    fs::path projects_;
    MainLogCapture log_;
    kr7test::RecordingControl control_;
    CWinApp app_{L"kr7 test"};
    std::unique_ptr<CKR7Dlg> dialog_;
    Responder responder_;
};

TEST_P(BalancingPage, ATypedTwoPlaneJobShowsTheCalculatedCorrectionAndWritesTheReports)
{
    ScreenModulBalancer* page = Open(L"Fan");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->IsProjectOpen());
    ASSERT_NE(page->MeasWnd(), nullptr);
    const Rotor rotor;
    const C trial0 = polar(0.020, 0.0), trial1 = polar(0.015, 90.0);

    // Initial run: both points typed.
    std::deque<std::wstring> texts;
    for (int j = 0; j < 2; ++j)
        for (const auto& t : reading_texts(rotor.vibration(j, 0.0, 0.0)))
            texts.push_back(t);
    Key(EditKey(), texts);
    EXPECT_EQ(responder_.prompts.size(), 6u);
    ASSERT_TRUE(page->Data().Project().IsRunComplete(0));
    EXPECT_NEAR(ShownValue(*page->MeasWnd(), 0, L"Amplitude"), std::abs(rotor.vibration(0, 0.0, 0.0)), 0.05);
    Screenshot("initial_run");

    // The trial runs: trial weight (g, degrees), then the readings. After
    // the first the page asks whether its weight stays on during the second
    // (Enter: yes), and the second run is typed with both weights on.
    const C trials[2] = {trial0, trial1};
    bool firstStays = false;
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        Key(VK_DOWN);
        ASSERT_EQ(page->Data().CurrentRun(), t + 1);
        Key(TrialKey(), {fixed(std::abs(trials[t]) * 1000.0, 1), fixed(degrees(trials[t]), 1)});
        texts.clear();
        const C w0 = t == 0 || firstStays ? trials[0] : C(0.0);
        const C w1 = t == 1 ? trials[1] : C(0.0);
        for (int j = 0; j < 2; ++j)
            for (const auto& s : reading_texts(rotor.vibration(j, w0, w1)))
                texts.push_back(s);
        Key(EditKey(), texts);
        ASSERT_TRUE(page->Data().Project().IsRunComplete(t + 1));
        if (t == 0) {
            ASSERT_EQ(responder_.boxes.size(), 1u);
            EXPECT_NE(responder_.boxes[0].find(L"Temporarily keep trial weight in plane 1"),
                      std::wstring::npos);
            firstStays = page->Data().Project().GetRecord().keep_trial_temporarily != 0;
            EXPECT_TRUE(firstStays);
        }
    }
    Screenshot("trial_run");

    // The result: the correction of each plane cancels the unbalance.
    Key(VK_DOWN);
    ASSERT_EQ(page->MeasWnd()->Mode(), BalancerMeasWnd::kResultView);
    // Only now, with the result in view, the page says both weights come off.
    ASSERT_EQ(responder_.boxes.size(), 1u);
    EXPECT_NE(
        responder_.boxes[0].find(L"Remove trial weight from plane 1!\nRemove trial weight from plane 2!"),
        std::wstring::npos);
    Screenshot("result");
    const k7700::ProjectBalancer& project = page->Data().Project();
    C shown[2];
    for (int plane = 0; plane < 2; ++plane) {
        SCOPED_TRACE(plane);
        const double mass = ShownValue(*page->MeasWnd(), plane, L"Mass");
        const double angle = ShownValue(*page->MeasWnd(), plane, L"Angle");
        double calcMass = 0.0, calcAngle = 0.0;
        ASSERT_TRUE(project.GetCorrectionWeight(2, plane, calcMass, calcAngle));
        EXPECT_NEAR(mass, calcMass, 0.1);
        EXPECT_LE(angle_gap(angle, calcAngle), 0.5);
        // The rotor's own unbalance, opposite.
        EXPECT_NEAR(mass, std::abs(rotor.u[plane]) * 1000.0, 0.1);
        EXPECT_LE(angle_gap(angle, degrees(-rotor.u[plane])), 0.5);
        shown[plane] = polar(mass / 1000.0, angle);
    }

    // The correction run with the shown weights mounted, which leave a small
    // rest of the unbalance: what is left is within the quality grade.
    Key(VK_DOWN);
    ASSERT_EQ(page->MeasWnd()->Mode(), BalancerMeasWnd::kRunView);
    ASSERT_EQ(page->Data().CurrentRun(), 3);
    texts.clear();
    for (int j = 0; j < 2; ++j)
        for (const auto& s : reading_texts(
                 rotor.vibration(j, shown[0] + polar(0.0004, 10.0), shown[1] + polar(0.0003, -20.0))))
            texts.push_back(s);
    Key(EditKey(), texts);
    double quality = 0.0, unbalance = 0.0;
    ASSERT_TRUE(project.GetUnbalanceAndQuality(3, quality, unbalance));
    EXPECT_LT(quality, project.GetRecord().quality_grade);

    // The reports, from menu 1: RTF first, CSV second.
    Key(MenuKey());
    Key(VK_RETURN);
    const fs::path reports(sys::wide_to_utf8(k7700::app_paths().balancer_protocol_dir));
    ASSERT_TRUE(fs::exists(reports / "Fan.rtf"));
    const std::string rtf = kr7test::read_bytes(reports / "Fan.rtf");
    // The name and the plane count, as the report escapes them.
    EXPECT_NE(rtf.find("\\u70?\\u97?\\u110? \\u50?"), std::string::npos) << rtf;
    // The vector picture of plane 1 is in it.
    EXPECT_NE(rtf.find("\\pict"), std::string::npos);
    ASSERT_FALSE(responder_.boxes.empty());
    EXPECT_NE(responder_.boxes.back().find(L"saved"), std::wstring::npos);
    Key(MenuKey());
    Key(VK_DOWN);
    Key(VK_RETURN);
    ASSERT_TRUE(fs::exists(reports / "Fan.csv"));
    // The CSV report carries the correction weights of the calculation.
    std::ostringstream expected;
    project.WriteCsvReport(expected, "", k7700::BalancerCsvKeys());
    const std::string csv = kr7test::read_bytes(reports / "Fan.csv");
    const std::string tail = expected.str().substr(expected.str().find("correction weight"));
    EXPECT_NE(csv.find(tail.substr(0, tail.find('\n'))), std::string::npos) << csv;
}

TEST_P(BalancingPage, RefusedEntriesAreAskedAgainAndACancelledOneChangesNothing)
{
    ScreenModulBalancer* page = Open(L"Fan");
    ASSERT_NE(page, nullptr);
    const k7700::ProjectBalancer before = page->Data().Project();

    // No number, a negative amplitude: each refused with its reason, the
    // dialog comes again; Escape then leaves the run as it was.
    Key(EditKey(), {L"nan", L"-5", L""});
    ASSERT_EQ(responder_.boxes.size(), 2u);
    EXPECT_EQ(responder_.boxes[0], L"Amplitude mm/s: invalid value|");
    EXPECT_EQ(responder_.boxes[1], L"Amplitude mm/s: must be greater than 0|");
    EXPECT_EQ(responder_.prompts.size(), 3u);
    EXPECT_FALSE(page->Data().Project().RunHasAnyValue(0));
    EXPECT_TRUE(page->Data().Project() == before);
    // What is stored reads back the same.
    k7700::ProjectBalancer stored;
    ASSERT_EQ(stored.Load(k7700::app_paths().balancer_dir, L"Fan"), 0);
    EXPECT_TRUE(stored == before);

    // A phase beyond a turn and a speed of 0 are refused; the point's
    // values are stored only once all three were taken, and a Cancel at
    // the second point keeps the first one's.
    Key(EditKey(), {L"10", L"361", L"-361", L"45", L"0", L"3000", L""});
    ASSERT_EQ(responder_.boxes.size(), 3u);
    EXPECT_EQ(responder_.boxes[0], L"Phase \u00B0: must be less or equal to 360|");
    EXPECT_EQ(responder_.boxes[1], L"Phase \u00B0: must be greater or equal to -360|");
    EXPECT_EQ(responder_.boxes[2], L"Speed RPM: must be greater than 0|");
    double amplitude = 0.0, phase = 0.0, speed = 0.0;
    ASSERT_TRUE(page->Data().GetRunVector(0, 0, amplitude, phase, speed));
    EXPECT_DOUBLE_EQ(amplitude, 10.0);
    EXPECT_DOUBLE_EQ(phase, 45.0);
    EXPECT_FALSE(page->Data().Project().EntryHasValue(0, 1));
}

TEST_P(BalancingPage, TheBasicSettingsOpenFromTheSettingsMenu)
{
    ScreenModulBalancer* page = Open(L"Fan");
    ASSERT_NE(page, nullptr);
    const k7700::BalancerRecord before = page->Data().Project().GetRecord();
    std::vector<std::wstring> rows;
    responder_.onSettings = [&](ModalParamDlg& dlg) {
        for (int i = 0; i < dlg.Count(); ++i)
            rows.push_back(dlg.Row(i)->label.str());
        Screenshot("basic_settings");
    };
    Key(SettingsKey());
    Key(VK_RETURN);
    responder_.onSettings = nullptr;
    ASSERT_EQ(responder_.boxes, std::vector<std::wstring>{L"settings"});
    // Two planes: the per-plane rows carry the plane.
    const std::vector<std::wstring> expected = {L"Planes",
                                                L"Image",
                                                L"Rotation (Plane 1)",
                                                L"Point A Channel",
                                                L"Point B Channel",
                                                L"Correction Weights",
                                                L"Remove Trial Weight (Plane 1)",
                                                L"Remove Trial Weight (Plane 2)",
                                                L"Components (Plane 1)",
                                                L"Components (Plane 2)",
                                                L"Meas Mode",
                                                L"Avg",
                                                L"Resolution",
                                                L"Sampling"};
    ASSERT_GE(rows.size(), expected.size());
    EXPECT_EQ(std::vector<std::wstring>(rows.begin(), rows.begin() + static_cast<long>(expected.size())),
              expected);
    // Left without Save: nothing changed.
    EXPECT_TRUE(page->Data().Project().GetRecord() == before);
}

TEST_P(BalancingPage, TheRotorAndUnitsSettingsOpenFromTheSettingsMenuAndSaveIntoTheProject)
{
    ScreenModulBalancer* page = Open(L"Fan");
    ASSERT_NE(page, nullptr);
    // The second item: the rotor, shown in the project's units; a saved
    // copy goes to the project.
    std::vector<std::wstring> rows;
    responder_.onSettings = [&](ModalParamDlg& dlg) {
        auto* rotor = dynamic_cast<BalRotorDialog*>(&dlg);
        ASSERT_NE(rotor, nullptr);
        for (int i = 0; i < dlg.Count(); ++i)
            rows.push_back(dlg.Row(i)->label.str() + L"=" + dlg.Row(i)->valueText.str());
        Screenshot("rotor_settings");
        rotor->record.rotor_mass = 80.0;
    };
    // The settings menu offers the three dialogs.
    Key(SettingsKey());
    ASSERT_NE(page->MenuList(), nullptr);
    std::vector<std::pair<std::wstring, int>> items;
    for (int i = 0; i < page->MenuList()->Count(); ++i)
        items.emplace_back(page->MenuList()->Row(i)->label.str(), page->MenuList()->GetId(i));
    const std::vector<std::pair<std::wstring, int>> offered = {
        {L"Basic Settings", ScreenModulBalancer::kBasicSettings},
        {L"Rotor Settings", ScreenModulBalancer::kRotorSettings},
        {L"Units Settings", ScreenModulBalancer::kUnitsSettings}};
    EXPECT_EQ(items, offered);
    Key(VK_ESCAPE);
    responder_.saveSettings = true;
    RunMenu3(page, ScreenModulBalancer::kRotorSettings);
    ASSERT_EQ(responder_.boxes, std::vector<std::wstring>{L"settings"});
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[1], L"Rotor Mass [kg]=120");
    EXPECT_EQ(rows[4], L"Quality Grade=G 6.3");
    EXPECT_EQ(page->Data().Project().GetRecord().rotor_mass, 80.0);

    // The third item: the units, with the rotor rows; a chosen unit becomes
    // the project's and the instrument's default.
    responder_.onSettings = [&](ModalParamDlg& dlg) {
        auto* units = dynamic_cast<BalUnitsDialog*>(&dlg);
        ASSERT_NE(units, nullptr);
        EXPECT_EQ(dlg.Count(), 8); // seven rows and Save
        units->record.rotor_mass_unit = k7700::units::lb;
    };
    RunMenu3(page, ScreenModulBalancer::kUnitsSettings);
    responder_.onSettings = nullptr;
    responder_.saveSettings = false;
    ASSERT_EQ(responder_.boxes, std::vector<std::wstring>{L"settings"});
    EXPECT_EQ(page->Data().Project().GetRecord().rotor_mass_unit, k7700::units::lb);
    EXPECT_EQ(GlobalSettings().balancer.rotor_mass_unit, k7700::units::lb);
    EXPECT_EQ(page->Data().Project().GetRecord().rotor_mass, 80.0);
}

TEST_P(BalancingPage, WithoutAProjectItListsTheProjectsAndMakesNewOnes)
{
    ScreenModulBalancer* page = Open(L"");
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->IsProjectOpen());
    ASSERT_NE(page->SecondList(), nullptr);
    ASSERT_EQ(page->SecondList()->Count(), 1);
    EXPECT_EQ(page->SecondList()->Cell(0)->GetText().str(), L"Fan");
    Screenshot("project_list");

    // Menu 1, "New": the new project, without runs, is listed and
    // selected.
    Key(MenuKey());
    Key(VK_RETURN, {L"Pump"});
    ASSERT_TRUE(fs::exists(projects_ / "Pump"));
    ASSERT_NE(page->SecondList(), nullptr);
    ASSERT_EQ(page->SecondList()->Count(), 2);
    EXPECT_EQ(page->SecondList()->Cell(page->SecondList()->CurIndex())->GetText().str(), L"Pump");
    k7700::ProjectBalancer pump;
    ASSERT_EQ(pump.Load(k7700::app_paths().balancer_dir, L"Pump"), 0);
    EXPECT_EQ(pump.GetRunCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BalancingPage, ::testing::Values(0, 2));

TEST(BalancerEntryText, OnlyAWholeFiniteNumberIsAValue)
{
    struct Case {
        const wchar_t* text;
        bool parses;
        double value;
    };
    const Case cases[] = {
        {L"12.5", true, 12.5},  {L" 3 ", true, 3.0},    {L"1,5", true, 1.5},   {L"-360", true, -360.0},
        {L"2e3", true, 2000.0}, {L"nan", false, 0.0},   {L"inf", false, 0.0},  {L"1e999", false, 0.0},
        {L"", false, 0.0},      {L"12abc", false, 0.0}, {L"0x10", false, 0.0}, {L"--1", false, 0.0},
        {L"1.2.3", false, 0.0}, {L"-", false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.text));
        double value = -7.0;
        EXPECT_EQ(ParseEnteredDouble(c.text, value), c.parses);
        EXPECT_DOUBLE_EQ(value, c.parses ? c.value : -7.0);
    }
    int n = -7;
    EXPECT_TRUE(ParseEnteredInt(L" 4", n));
    EXPECT_EQ(n, 4);
    for (const wchar_t* bad : {L"4.0", L"x", L"", L"99999999999"})
        EXPECT_FALSE(ParseEnteredInt(bad, n)) << sys::wide_to_utf8(bad);
    EXPECT_EQ(n, 4);
}

} // namespace
