#pragma once
// The balancing page in the running instrument window, for the page's
// tests: the window on a "Fan" project (two planes, its initial run made),
// the keys of both layouts, a responder that answers the dialogs a key
// opens, and a two-plane rotor of known influence coefficients.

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
#include "ui/dialogs/dlgimage.h"
#include "ui/dialogs/modalparamdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"

#include "kr7_test_paths.h"
#include "tests/modules/modulwindow.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/recording_control.h"
#include "tests/ui/screenshot.h"

#include <QTimer>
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

namespace baltest
{

namespace fs = std::filesystem;

using C = std::complex<double>;

inline C polar(double m, double deg)
{
    return std::polar(m, deg * M_PI / 180.0);
}

inline double degrees(C z)
{
    return std::arg(z) * 180.0 / M_PI;
}

// The angle difference folded into [0, 180].
inline double angle_gap(double a, double b)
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
    static constexpr UINT_PTR kWaitTimer = 1;

    Responder()
    {
        Create(nullptr, nullptr, WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0);
        // Gone idle, it still answers a dialog that a posted message opens
        // later.
        QObject::connect(&watch_, &QTimer::timeout, [this] {
            if (idle_ > 200 && gui::current_modal_window() != nullptr) {
                idle_ = 0;
                steps_ = 0;
                PostMessage(kStep);
            }
        });
        watch_.start(20);
    }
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
    // Keeps answering (after it went idle) without forgetting what it saw.
    void Kick()
    {
        if (idle_ > 200) {
            idle_ = 0;
            steps_ = 0;
            PostMessage(kStep);
        }
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TIMER && wParam == kWaitTimer) {
            KillTimer(kWaitTimer);
            message = kStep;
        }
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
            // The prompt as the dialog shows it.
            CString prompt;
            edit->PromptLabel().GetWindowText(prompt);
            prompts.push_back(prompt.str());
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
        } else if (auto* picture = dynamic_cast<DlgImage*>(modal); picture != nullptr) {
            seen_ = nullptr;
            idle_ = 0;
            if (onPicture)
                onPicture(*picture);
            boxes.push_back(L"picture:" + picture->Caption().str());
            press(VK_RETURN);
        } else if (modal == nullptr) {
            seen_ = nullptr;
            if (++idle_ > 200)
                return 0;
        } else {
            // A dialog that closes by itself (the progress of a disc
            // transfer): look again after a while, leaving the queue empty
            // so that its timers run.
            SetTimer(kWaitTimer, 5, nullptr);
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
    // Sees a picture dialog before it is closed.
    std::function<void(DlgImage&)> onPicture;
    size_t Left() const { return texts_.size(); }

  private:
    static void press(UINT vk)
    {
        CWnd* target = CWnd::GetFocus();
        target->PostMessage(WM_KEYDOWN, vk, 0);
        target->PostMessage(WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001));
    }

    std::deque<std::wstring> texts_;
    QTimer watch_;
    CWnd* seen_ = nullptr;
    int idle_ = 0;
    int steps_ = 0;
};

inline std::wstring fixed(double v, int decimals)
{
    std::wostringstream s;
    s.setf(std::ios::fixed);
    s.precision(decimals);
    s << v;
    return s.str();
}

// Amplitude, phase and speed of a reading as typed (at most 8 characters).
inline std::deque<std::wstring> reading_texts(C v)
{
    return {fixed(std::abs(v), 3), fixed(degrees(v), 2), L"3000"};
}

class BalancingPage : public ::testing::TestWithParam<int>
{
  protected:
    void SetUp() override
    {
        layoutFile_ = work_.path() / "layout.cfg";
        modultest::prepare_window_test(work_.path(), layoutFile_, GetParam());
        const k7700::AppPaths& paths = k7700::app_paths();
        GlobalSettings().useFlash = false;
        GlobalSettings().SetAnglesCounting(false);
        // Tests change the instrument's units and balancing defaults; each
        // starts from the same ones.
        unitsType_ = GlobalSettings().unitsType;
        balancerDefaults_ = GlobalSettings().balancer;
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
        // The report template the RTF report fills: the work folder's, which
        // comes before the one the program ships.
        const fs::path templates(sys::wide_to_utf8(k7700::GetTemplateDir()));
        fs::create_directories(templates);
        kr7test::write_bytes(templates / "bal2_templ.rtf",
                             "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n$&NAME_VAL&& $&PLANES_VAL&& "
                             "$&CORRECTION_MASS&& $&VECTOR 1&&\n}\n");
    }
    void TearDown() override
    {
        dialog_.reset();
        modultest::end_window_test();
        ExitFlags::Reset();
        GlobalSettings().useFlash = true;
        GlobalSettings().unitsType = unitsType_;
        GlobalSettings().balancer = balancerDefaults_;
    }

    MainDialogHost host()
    {
        MainDialogHost h = modultest::quiet_host(work_.path(), power_.path(), layoutFile_);
        h.tickCount = [] { return uint64_t{120000}; };
        return h;
    }

    ScreenModulBalancer* Open(const wchar_t* project)
    {
        dialog_ = modultest::start_main_window(host());
        dialog_->OpenModule(MODUL_BALANCER, project);
        gui::PumpMessages(false);
        return dynamic_cast<ScreenModulBalancer*>(dialog_->Shown());
    }

    // The page opened on `project` with the program's own pictures (the
    // hint animations) instead of the empty picture folder of the test.
    ScreenModulBalancer* OpenWithProgramPictures(const wchar_t* project)
    {
        setenv("KR7_ASSETS", (fs::path(KR7_FIXTURES_DIR) / "../../assets").lexically_normal().c_str(), 1);
        k7700::InitPaths(fstest::W(work_.path()));
        ScreenModulBalancer* page = Open(project);
        unsetenv("KR7_ASSETS");
        return page;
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
                          : vk == VK_LEFT   ? Qt::Key_Left
                          : vk == VK_RIGHT  ? Qt::Key_Right
                          : vk == VK_BACK   ? Qt::Key_Backspace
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

    // The status text: the overlay of the second key strip with the panel,
    // else the last row of the first.
    std::wstring StatusText(ScreenModulBalancer* page) const
    {
        if (GetParam() >= 2)
            return page->KeyStrip2().IsWindowVisible() ? page->KeyStrip2().overlayText.str() : L"";
        CMyStatusBar& strip = page->KeyStrip1();
        return strip.GetTextRef(strip.GetLastItem(), CMyStatusBar::kLeft)->str();
    }

    void Screenshot(const std::string& name)
    {
        uitest::save_screenshot(gui::compose_window_image(dialog_.get()),
                                "balancer_" + std::to_string(GetParam()) + "_" + name);
    }

    // The job typed up to its result view: the initial run and both trial
    // runs on `rotor`, each trial weight typed as its mass and the texts of
    // its position (an angle, or a component number).
    void TypeJob(ScreenModulBalancer* page, const Rotor& rotor, const C trials[2],
                 const std::wstring positions[2])
    {
        std::deque<std::wstring> texts;
        for (int j = 0; j < 2; ++j)
            for (const auto& t : reading_texts(rotor.vibration(j, 0.0, 0.0)))
                texts.push_back(t);
        Key(EditKey(), texts);
        for (int t = 0; t < 2; ++t) {
            Key(VK_DOWN);
            Key(TrialKey(), {fixed(std::abs(trials[t]) * 1000.0, 1), positions[t]});
            const bool firstStays = page->Data().Project().GetRecord().keep_trial_temporarily != 0;
            const C w0 = t == 0 || firstStays ? trials[0] : C(0.0);
            const C w1 = t == 1 ? trials[1] : C(0.0);
            texts.clear();
            for (int j = 0; j < 2; ++j)
                for (const auto& s : reading_texts(rotor.vibration(j, w0, w1)))
                    texts.push_back(s);
            Key(EditKey(), texts);
        }
        Key(VK_DOWN);
    }

    // A project of these rotor settings with its initial run.
    static void MakeProject(const std::wstring& name, const k7700::BalancerRecord& record)
    {
        ASSERT_EQ(k7700::ProjectBalancer::CreateProject(k7700::app_paths().balancer_dir, name, record), 0);
        k7700::ProjectBalancer project;
        ASSERT_EQ(project.Load(k7700::app_paths().balancer_dir, name), 0);
        ASSERT_TRUE(project.AppendRun());
        ASSERT_EQ(project.Save(), 0);
    }
    // The stored project's rotor settings as `change` leaves them.
    static void ChangeRecord(const std::wstring& name,
                             const std::function<void(k7700::BalancerRecord&)>& change)
    {
        k7700::ProjectBalancer project;
        ASSERT_EQ(project.Load(k7700::app_paths().balancer_dir, name), 0);
        k7700::BalancerRecord record = project.GetRecord();
        change(record);
        project.ApplyRecord(&record);
        ASSERT_EQ(project.Save(), 0);
    }

    // The result view of the last trial run: each plane's shown correction
    // is the calculation's and cancels the rotor's unbalance (0.1 g, 0.5
    // degrees); the shown weights (kilograms) come back in `shown`.
    void ExpectCorrectionsCancel(ScreenModulBalancer* page, const Rotor& rotor, C shown[2])
    {
        const k7700::ProjectBalancer& project = page->Data().Project();
        for (int plane = 0; plane < 2; ++plane) {
            SCOPED_TRACE(plane);
            const double mass = ShownValue(*page->MeasWnd(), plane, L"Mass");
            const double angle = ShownValue(*page->MeasWnd(), plane, L"Angle");
            double calcMass = 0.0, calcAngle = 0.0;
            ASSERT_TRUE(project.GetCorrectionWeight(2, plane, calcMass, calcAngle));
            EXPECT_NEAR(mass, calcMass, 0.1);
            EXPECT_LE(angle_gap(angle, calcAngle), 0.5);
            EXPECT_NEAR(mass, std::abs(rotor.u[plane]) * 1000.0, 0.1);
            EXPECT_LE(angle_gap(angle, degrees(-rotor.u[plane])), 0.5);
            shown[plane] = polar(mass / 1000.0, angle);
        }
    }

    // The Fan project opened and its job typed up to the result view (both
    // trial weights at angles).
    ScreenModulBalancer* OpenWithTypedJob(const Rotor& rotor)
    {
        ScreenModulBalancer* page = Open(L"Fan");
        if (page == nullptr)
            return nullptr;
        const C trials[2] = {polar(0.020, 0.0), polar(0.015, 90.0)};
        const std::wstring positions[2] = {L"0", L"90"};
        TypeJob(page, rotor, trials, positions);
        return page->MeasWnd() != nullptr && page->MeasWnd()->Mode() == BalancerMeasWnd::kResultView
                   ? page
                   : nullptr;
    }

    // The rows menu 1 offers: (text, item).
    std::vector<std::pair<std::wstring, int>> Menu1Rows(ScreenModulBalancer* page)
    {
        Key(MenuKey());
        std::vector<std::pair<std::wstring, int>> rows;
        if (MyListBox* list = page->MenuList())
            for (int i = 0; i < list->Count(); ++i)
                rows.emplace_back(list->Row(i)->label.str(), list->GetId(i));
        Key(VK_ESCAPE);
        return rows;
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
    int32_t unitsType_ = 0;
    k7700::BalancerRecord balancerDefaults_;
};

} // namespace baltest
