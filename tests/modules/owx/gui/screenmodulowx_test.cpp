// The deflection-shape page in the running instrument window: a plate of
// four corners is measured corner by corner from the generator source, each
// corner's tone scaled by a known mode shape; the stored deflection values
// follow the shape, the view turns and zooms with the keys, and the project
// comes back with every record when it is opened again.

#include "modules/owx/gui/screenmodulowx.h"

#include "app/gui/kr7dlg.h"
#include "app/gui/modulpages.h"
#include "app/iniconfig.h"
#include "app/modultable.h"
#include "app/startup.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "engine/hwmodul.h"
#include "engine/sources/signalsourcegenerator.h"
#include "files/datadisc.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "model/project/measpoint.h"
#include "modules/owx/gui/owxdialog.h"
#include "modules/owx/gui/owxwindow.h"
#include "modules/owx/owxmodel.h"
#include "modules/owx/testprojects.h"
#include "platform/gui/app.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "tests/support/plate_model.h"
#include "text/channelnames.h"
#include "text/counttexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mystaticdisplay.h"
#include "ui/widgets/softkeys.h"

#include "kr7_test_paths.h"
#include "tests/app/gui/typed_key.h"
#include "tests/modules/generator_source.h"
#include "tests/modules/program_start.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/graph_dialog_script.h"
#include "tests/ui/screenshot.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace
{

// Peak amplitudes in g of the simulated mode shape at the plate's corners,
// directions 1 to 4 (all along z).
const std::map<int, double> kModeShape = {{1, 0.40}, {2, 1.00}, {3, 0.70}, {4, 0.25}};
constexpr double kToneHz = 25.0;

class OwxJourney : public ::testing::Test
{
  protected:
    // The layout kind: 0 the key legend, 2 the soft-key panel.
    virtual int Facelift() const { return 0; }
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
        layoutFile_ = work_.path() / "layout.cfg";
        fstest::put(layoutFile_, "[globals]\r\nfacelift=" + std::to_string(Facelift()) + "\r\n");
        fstest::put(power_.path() / "power_supply" / "AC" / "type", "Mains\n");
        fstest::put(power_.path() / "power_supply" / "AC" / "online", "1\n");
        InstallModulPages();

        // The demonstration projects, and the plate as the model of the
        // amplitude-and-phase one.
        root_ = work_.path() / "KR7owx";
        {
            owx::Project scratch;
            k7700::MeasPointSettings point;
            owx::GenerateTestProjects(scratch, root_.wstring(), scratch.GetDefinition(), point,
                                      [](const std::exception& e) { ADD_FAILURE() << e.what(); });
        }
        const Json::Value mesh = owx::ModelToJson(kr7test::plate_model());
        std::ofstream(root_ / "Test Aps" / "mesh") << mesh.toStyledString();

        // The instrument as the program starts it, the plate's tones as its
        // first module's source.
        program_ = std::make_unique<modultest::ProgramStart>(work_.path());
        modultest::choose_generator("plate.json");
        generators_ = modultest::generator_folder();
    }
    void TearDown() override
    {
        dialog_.reset();
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        btn_windows().DestroyWindows();
        ClearModulPages();
        program_.reset();
        GlobalSettings().useFlash = true;
        ExitFlags::Reset();
    }

    MainDialogHost Host()
    {
        MainDialogHost h;
        h.powerRoot = power_.path().string();
        h.batteryLevelsFile = fstest::W(work_.path() / "hw.ini");
        h.msgOk = [this](const CString& text, const CString&) { boxes_.push_back(text.GetString()); };
        h.askYesNo = [this](const CString& text) {
            boxes_.push_back(text.GetString());
            return false;
        };
        h.discUsedPercent = [] { return 20; };
        h.processorCount = [] { return 8u; };
        h.processDataVolume = [] { return false; };
        h.calibrationDue = [] { return std::wstring(); };
        h.layoutFile = fstest::W(layoutFile_);
        return h;
    }

    CKR7Dlg& Start()
    {
        dialog_ = std::make_unique<CKR7Dlg>(Host());
        EXPECT_TRUE(dialog_->CreateMain());
        dialog_->ShowWindow(SW_SHOW);
        gui::PumpMessages(false);
        // The sensor the demonstration records were taken with.
        GlobalInstrument().SetChannel(0, k7700::Sensor::Default());
        return *dialog_;
    }

    ScreenModulOWX* Page() { return dynamic_cast<ScreenModulOWX*>(dialog_->Shown()); }

    // A key typed on the keyboard, into the window that has the focus.
    void Press(UINT vk) { kr7test::type_key(dialog_.get(), vk); }

    bool RunUntil(const std::function<bool()>& done, int seconds = 60)
    {
        return wndtest::pump_until(done, std::chrono::seconds(seconds));
    }

    // The tone at one corner: its share of the mode shape on channel 1
    // (100 mV per g at the default sensor), the tacho once per turn.
    void Tone(double g)
    {
        char text[256];
        std::snprintf(text, sizeof text,
                      R"({"AC1": {"type": "sine", "ampl": %.6f, "freq": %.1f},)"
                      R"( "TACHO": {"type": "square", "ampl": 5000, "freq": %.1f}})",
                      100.0 * g, kToneHz, kToneHz);
        kr7test::write_bytes(generators_ / "plate.json", text);
    }

    void Shot(const std::string& name)
    {
        gui::PumpMessages(false);
        uitest::save_screenshot(gui::compose_window_image(dialog_.get()), name);
    }

    // Opens the project of that name from the page's list.
    void OpenFromList(const wchar_t* name)
    {
        ScreenModulOWX* page = Page();
        ASSERT_NE(page, nullptr);
        MySelectDlg* list = page->SecondList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->SetCurSel(list->FindByText(name), true));
        Press(VK_RETURN);
        ASSERT_NE(page->View(), nullptr);
    }

    kr7test::TempDir work_;
    kr7test::TempDir power_;
    fs::path layoutFile_, root_, generators_;
    std::unique_ptr<modultest::ProgramStart> program_;
    MainLogCapture log_;
    CWinApp app_{L"kr7 test"};
    std::unique_ptr<CKR7Dlg> dialog_;
    std::vector<std::wstring> boxes_;
};

TEST_F(OwxJourney, APlateMeasuredCornerByCornerStoresItsModeShapeAndReopensWithEveryRecord)
{
    Start();
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_OWX);
    gui::PumpMessages(false);
    ASSERT_NE(Page(), nullptr);
    OpenFromList(L"Test Aps");
    ScreenModulOWX* page = Page();
    owx::OwxWindow* view = page->View();
    ASSERT_EQ(page->Project().GetDefinition().cell_type.dataType, k7700::DT_APS);
    EXPECT_EQ(view->GetSelection(), std::vector<int>{1});
    Shot("owx_page_opened");

    // Corner by corner: the cursor moves to the next corner (Down), Enter
    // takes its direction, Enter again measures, F2 saves.
    for (int direction = 1; direction <= 4; ++direction) {
        SCOPED_TRACE(direction);
        if (direction > 1) {
            Press(VK_DOWN);
            EXPECT_TRUE(view->IsCursorOffSelection());
            Press(VK_RETURN);
            ASSERT_EQ(view->GetSelection(), std::vector<int>{direction});
        }
        Tone(kModeShape.at(direction));
        ASSERT_FALSE(page->HasNewRecord());
        // The generator is not paced: the reading may start and end inside
        // the key's own message pumps, so its new record shows that it ran.
        Press(VK_RETURN);
        EXPECT_EQ(page->Layout(), 3);
        ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
        ASSERT_TRUE(page->HasNewRecord())
            << (boxes_.empty() ? std::string() : sys::wide_to_utf8(boxes_.back()));
        if (direction == 2)
            Shot("owx_page_measured");
        if (direction == 4) {
            // Esc on the graph turns the new record by 180 degrees.
            Press(VK_ESCAPE);
            EXPECT_TRUE(page->Phase180());
            EXPECT_EQ(sys::wide_to_utf8(page->KeyStrip1().GetTextRef(1, CMyStatusBar::kRight)->str()),
                      sys::wide_to_utf8(lang::OWX::PhaseShift180()));
        }
        Press(VK_F2);
        EXPECT_FALSE(page->HasNewRecord());
        EXPECT_EQ(page->Layout(), 0);
        EXPECT_TRUE(view->IsMeasured(direction));
    }

    // The stored deflection values follow the mode shape within 1 %.
    auto expectShape = [](owx::Project& project) {
        const owx::DirectionValues& values = project.GetValues();
        const double scale = values.at(2).front().amplitude / kModeShape.at(2);
        EXPECT_GT(scale, 0.5);
        for (const auto& [direction, g] : kModeShape) {
            ASSERT_EQ(values.count(direction), 1u) << direction;
            const owx::DirectionValue& v = values.at(direction).front();
            EXPECT_NEAR(v.amplitude, g * scale, 0.01 * g * scale) << direction;
            EXPECT_NEAR(v.frequency, kToneHz, 0.05 * kToneHz) << direction;
        }
        // The same phase everywhere: one tone, one tacho.
        EXPECT_NEAR(std::remainder(values.at(1).front().phase - values.at(3).front().phase, 2 * M_PI), 0.0,
                    0.05);
    };
    expectShape(page->Project());
    // The status line shows the selected direction's value, its amplitude
    // in the global number format (as RMS, or converted to peak).
    {
        const double a = page->Project().GetValues().at(4).front().amplitude;
        const std::wstring shown = page->KeyStrip1().GetTextRef(1, CMyStatusBar::kLeft)->str();
        const std::wstring rms = L"4: A = " + FormatNumberSigned(a, false).str() + L" ";
        const std::wstring peak = L"4: A = " + FormatNumberSigned(a * std::sqrt(2.0), false).str() + L" ";
        EXPECT_TRUE(shown.rfind(rms, 0) == 0 || shown.rfind(peak, 0) == 0) << sys::wide_to_utf8(shown);
    }
    const double peak = page->Project().GetValues().at(2).front().amplitude;
    // One gram peak at the default sensor, as the record's detection gives it.
    EXPECT_TRUE(std::fabs(peak - 1.0) < 0.02 || std::fabs(peak - 1.0 / std::sqrt(2.0)) < 0.02) << peak;

    // The camera keys: Tab thrice to rotate, Left turns the azimuth by 0.1
    // and Down the elevation; F10 fits; Tab twice back to the points.
    const double azimuth = view->azimuth, elevation = view->elevation;
    for (int i = 0; i < 3; ++i)
        Press(VK_TAB);
    EXPECT_EQ(page->ArrowMode(), 3);
    Shot("owx_view_angle1");
    for (int i = 0; i < 8; ++i)
        Press(VK_LEFT);
    EXPECT_NEAR(view->azimuth, azimuth + 0.8, 1e-9);
    Shot("owx_view_angle2");
    for (int i = 0; i < 5; ++i)
        Press(VK_DOWN);
    EXPECT_NEAR(view->elevation, elevation + 0.5, 1e-9);
    Press(VK_F10);
    Shot("owx_view_angle3");
    Press(VK_TAB);
    Press(VK_TAB);
    EXPECT_EQ(page->ArrowMode(), 0);

    // F2 animates the measured shape; F2 stops it again.
    Press(VK_F2);
    EXPECT_TRUE(view->IsAnimating());
    view->SetTime(0.6);
    Shot("owx_view_animated");
    Press(VK_F2);
    EXPECT_FALSE(view->IsAnimating());

    // Tab to zoom: Up zooms in by 1.5 about the window centre, Down out.
    const double scale = view->scale;
    Press(VK_TAB);
    EXPECT_EQ(page->ArrowMode(), 1);
    Press(VK_UP);
    EXPECT_NEAR(view->scale, scale * 1.5, 1e-9);
    Press(VK_DOWN);
    EXPECT_NEAR(view->scale, scale, 1e-9);

    // Esc closes the project; opened again, every record is there.
    Press(VK_ESCAPE);
    ASSERT_EQ(Page()->View(), nullptr);
    OpenFromList(L"Test Aps");
    page = Page();
    for (int direction = 1; direction <= 4; ++direction)
        EXPECT_TRUE(page->Project().IsMeasured(direction)) << direction;
    EXPECT_EQ(page->View()->GetMeasuredDirections(), (std::set<int>{1, 2, 3, 4}));
    expectShape(page->Project());
    EXPECT_EQ(page->View()->GetSelection(), std::vector<int>{4}) << "the selection is kept";
}

TEST_F(OwxJourney, ASensorChangedSinceTheRecordsIsAWarningAndTheFrespReferenceIsNeverMeasured)
{
    Start();
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_OWX);
    gui::PumpMessages(false);
    OpenFromList(L"Test Aps");
    ScreenModulOWX* page = Page();
    Tone(1.0);

    // The stored records were taken with 100 mV/g; the channel now has
    // 100.5 and ICP off: two warning lines, and Stop Meas starts nothing.
    k7700::Sensor changed = *GlobalInstrument().GetChannel(0);
    const k7700::Sensor before = changed;
    changed.sensitivity = 100.5f;
    changed.icp = false;
    GlobalInstrument().SetChannel(0, changed);
    std::wstring detail;
    uitest::DialogScript script;
    script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; }).then([&] {
        auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
        detail = box->DetailText().str();
        box->EndIfModal(static_cast<int>(msgbtn::StopMeas));
    });
    script.start();
    Press(VK_RETURN);
    EXPECT_FALSE(page->IsMeasuring());
    EXPECT_NE(
        detail.find(ChannelName(0).str() + L": " + lang::Common::SenssitivityChaged() + L" (100 - 100.5)"),
        std::wstring::npos)
        << sys::wide_to_utf8(detail);
    EXPECT_NE(detail.find(lang::Common::IcpChanged()), std::wstring::npos) << sys::wide_to_utf8(detail);
    // A unit that differs refuses at once.
    changed.unit = k7700::units::Hz;
    GlobalInstrument().SetChannel(0, changed);
    std::wstring refusal;
    uint32_t refusalButtons = 0;
    uitest::DialogScript refused;
    refused.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; }).then([&] {
        auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
        refusal = box->DetailText().str();
        refusalButtons = box->buttons;
        box->EndIfModal(static_cast<int>(msgbtn::StopMeas));
    });
    refused.start();
    Press(VK_RETURN);
    EXPECT_FALSE(page->IsMeasuring());
    EXPECT_NE(refusal.find(lang::Common::UnitChanged()), std::wstring::npos) << sys::wide_to_utf8(refusal);
    EXPECT_EQ(refusalButtons, static_cast<uint32_t>(msgbtn::StopMeas)) << "Stop Meas is the only answer";
    GlobalInstrument().SetChannel(0, before);
    // The refused start left the graph in front; View goes round to the
    // model alone, and Esc closes the project.
    EXPECT_EQ(page->Layout(), 3);
    Press(VK_F5);
    EXPECT_EQ(page->Layout(), 0);
    Press(VK_ESCAPE);

    // An FRF project whose selection holds the reference direction: a
    // notice, no measurement, no change of layout.
    std::ofstream(root_ / "Test Fresp" / "mesh") << owx::ModelToJson(kr7test::plate_model()).toStyledString();
    OpenFromList(L"Test Fresp");
    page = Page();
    owx::Settings settings = page->Project().GetSettings();
    settings.referenceDirection = 1;
    page->Project().ApplySettings(settings);
    page->PushReferenceDirection();
    ASSERT_EQ(page->View()->GetSelection(), std::vector<int>{1});
    // The reference direction's graph shows no averages, another's does.
    auto averagesShown = [&] { return page->GraphWindow()->GetSelectedGraph()->showAverages; };
    page->LoadRecord(1);
    EXPECT_FALSE(averagesShown());
    page->LoadRecord(2);
    EXPECT_TRUE(averagesShown());
    page->LoadRecord(1);
    std::wstring notice;
    uitest::DialogScript refNotice;
    refNotice.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; }).then([&] {
        auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
        notice = box->MainText().str();
        box->EndIfModal(static_cast<int>(msgbtn::StopMeas));
    });
    refNotice.start();
    Press(VK_RETURN);
    EXPECT_EQ(notice, lang::OWX::RefDirNtf());
    EXPECT_FALSE(page->IsMeasuring());
    EXPECT_EQ(page->Layout(), 0);
    Shot("owx_page_frf_reference");
}

TEST_F(OwxJourney, AnotherKindOfMeasurementAsksBeforeTheRecordsGo)
{
    Start();
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_OWX);
    gui::PumpMessages(false);
    OpenFromList(L"Test Aps");
    ScreenModulOWX* page = Page();
    ASSERT_TRUE(page->Project().HasData());
    // F7 opens the settings; the type row goes to orders and Save asks.
    auto chooseOrders = [](uint32_t answer, std::wstring& question) {
        auto script = std::make_unique<uitest::DialogScript>();
        script->when([] { return dynamic_cast<owx::OwxDialog*>(gui::current_modal_window()) != nullptr; });
        script->then([] {
            auto* dlg = dynamic_cast<owx::OwxDialog*>(gui::current_modal_window());
            dlg->SetCurSel(0, true);
        });
        script->key(VK_RIGHT);
        script->then([] {
            auto* dlg = dynamic_cast<owx::OwxDialog*>(gui::current_modal_window());
            dlg->Submenu()->SetCurSel(1, true); // orders
        });
        script->key(VK_RETURN);
        script->then([] {}).key(VK_LEFT); // Save
        script->when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; });
        script->then([answer, &question] {
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            question = box->MainText().str();
            box->EndIfModal(static_cast<int>(answer));
        });
        script->start();
        return script;
    };
    std::wstring question;
    {
        auto script = chooseOrders(msgbtn::No, question);
        Press(VK_F7);
    }
    EXPECT_EQ(question, lang::OWX::ParamChanged());
    EXPECT_EQ(page->Project().GetDefinition().cell_type.dataType, k7700::DT_APS) << "No keeps the project";
    EXPECT_TRUE(page->Project().IsMeasured(2));
    question.clear();
    {
        auto script = chooseOrders(msgbtn::Yes, question);
        Press(VK_F7);
    }
    EXPECT_EQ(page->Project().GetDefinition().cell_type.dataType, k7700::DT_ORDERS);
    EXPECT_FALSE(page->Project().HasData());
    EXPECT_TRUE(page->View()->GetMeasuredDirections().empty());
    ASSERT_NE(page->Live(), nullptr);
    EXPECT_EQ(page->Live()->GetTypeParam().dataType, k7700::DT_ORDERS) << "a live record of the new kind";
}

// A channel changed in the settings (F7) is the channel the next run
// measures: the tone only on channel 2 reaches the direction's value.
TEST_F(OwxJourney, AChannelChangedInTheSettingsIsMeasuredByTheNextRun)
{
    Start();
    GlobalInstrument().SetChannel(1, k7700::Sensor::Default());
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_OWX);
    gui::PumpMessages(false);
    OpenFromList(L"Test Aps");
    ScreenModulOWX* page = Page();
    // 0.01 g on channel 1, 1 g on channel 2.
    char text[256];
    std::snprintf(text, sizeof text,
                  R"({"AC1": {"type": "sine", "ampl": 1, "freq": %.1f},)"
                  R"( "AC2": {"type": "sine", "ampl": 100, "freq": %.1f},)"
                  R"( "TACHO": {"type": "square", "ampl": 5000, "freq": %.1f}})",
                  kToneHz, kToneHz, kToneHz);
    kr7test::write_bytes(generators_ / "plate.json", text);
    {
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<owx::OwxDialog*>(gui::current_modal_window()) != nullptr; });
        uitest::pick_graph_choice(script, lang::MeasDlg::Channel(), L"2");
        script.then([] {}).key(VK_LEFT); // Save
        script.start();
        Press(VK_F7);
        EXPECT_TRUE(RunUntil([&] { return script.finished(); }));
    }
    uint8_t channel = 0;
    ASSERT_TRUE(page->Project().GetDefinition().cell_type.GetChannelByIndex(0, channel));
    ASSERT_EQ(channel, 1);
    // Direction 1 measured and saved.
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    ASSERT_TRUE(page->HasNewRecord()) << (boxes_.empty() ? std::string() : sys::wide_to_utf8(boxes_.back()));
    ASSERT_NE(page->Live(), nullptr);
    ASSERT_TRUE(page->Live()->GetTypeParam().GetChannelByIndex(0, channel));
    EXPECT_EQ(channel, 1);
    Press(VK_F2);
    const owx::DirectionValues& values = page->Project().GetValues();
    ASSERT_EQ(values.count(1), 1u);
    // The amplitude of channel 2's 1 g (peak or RMS), not channel 1's 0.01 g.
    EXPECT_GT(values.at(1).front().amplitude, 0.5);
}

// With the data disc in use, a project closed by Esc goes to the disc's
// module folder as its data file only when a record was stored while it was
// open: at once without the export question, after a Yes with it (No only
// prepares its folder there).
TEST_F(OwxJourney, AProjectWhoseRecordsChangedIsExportedWhenItIsClosed)
{
    kr7test::TempDir disc;
    setenv("KR7_DATA_DISC", disc.path().c_str(), 1);
    const bool discWasUsed = data_disc_settings().useFlash;
    data_disc_settings().useFlash = true;
    GlobalSettings().useFlash = true;
    GlobalSettings().exportQuestion = false;
    Start();
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_OWX);
    gui::PumpMessages(false);
    const fs::path exported = disc.path() / "KR7owx" / "Test Aps.dsd";
    auto measureAndSave = [&] {
        Tone(0.5);
        Press(VK_RETURN);
        ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring(); }));
        ASSERT_TRUE(Page()->HasNewRecord())
            << (boxes_.empty() ? std::string() : sys::wide_to_utf8(boxes_.back()));
        Press(VK_F2);
        ASSERT_FALSE(Page()->HasNewRecord());
    };

    OpenFromList(L"Test Aps");
    Press(VK_ESCAPE);
    ASSERT_EQ(Page()->View(), nullptr);
    EXPECT_FALSE(fs::exists(exported)) << "nothing changed, nothing exported";

    OpenFromList(L"Test Aps");
    measureAndSave();
    Press(VK_ESCAPE);
    ASSERT_EQ(Page()->View(), nullptr);
    ASSERT_TRUE(fs::exists(exported));
    // The project's data file, as it was written.
    const fs::directory_entry data = *fs::directory_iterator(root_ / "Test Aps" / "data");
    EXPECT_EQ(kr7test::read_bytes(exported), kr7test::read_bytes(data.path()));
    EXPECT_TRUE(fs::exists(disc.path() / "KR7owx" / "Test Aps" / "script.kr7"));

    // With the question, No leaves the disc's data file as it was.
    fs::remove(exported);
    GlobalSettings().exportQuestion = true;
    OpenFromList(L"Test Aps");
    measureAndSave();
    std::wstring asked;
    {
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([&] { asked = dynamic_cast<CMsgDlg*>(gui::current_modal_window())->MainText().str(); })
            .key(VK_ESCAPE);
        script.start();
        Press(VK_ESCAPE);
        EXPECT_TRUE(RunUntil([&] { return script.finished(); }));
    }
    EXPECT_EQ(asked, L"Export Test Aps to KR7_DISC?");
    EXPECT_FALSE(fs::exists(exported));

    data_disc_settings().useFlash = discWasUsed;
    unsetenv("KR7_DATA_DISC");
}

TEST_F(OwxJourney, AProjectClosedWhileMeasuringEndsTheMeasurementFirst)
{
    Start();
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_OWX);
    gui::PumpMessages(false);
    OpenFromList(L"Test Aps");
    ScreenModulOWX* page = Page();
    Tone(0.5);
    // At a board's pace the reading still runs when the key's pumps end.
    modultest::play_generators_from(generators_.wstring(), 1.0);
    Press(VK_RETURN);
    ASSERT_TRUE(page->IsMeasuring());
    // As the framework closes a project when the page must go at once.
    page->CloseCurrentProject(true);
    EXPECT_FALSE(page->IsMeasuring()) << "no engine left writing into a freed record";
    EXPECT_EQ(page->View(), nullptr);
    EXPECT_EQ(page->Live(), nullptr);
    EXPECT_EQ(MeasEngineGuiUtils::Instance(), nullptr);
    // The records stored before are untouched.
    owx::Project reopened;
    reopened.Open((root_ / "Test Aps").wstring());
    for (int direction = 1; direction <= 4; ++direction)
        EXPECT_TRUE(reopened.IsMeasured(direction)) << direction;
}

TEST_F(OwxJourney, EnterWhileMeasuringClosesANoticeOfTheMeasurement)
{
    Start();
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_OWX);
    gui::PumpMessages(false);
    OpenFromList(L"Test Aps");
    ScreenModulOWX* page = Page();
    Tone(0.5);
    modultest::play_generators_from(generators_.wstring(), 1.0);
    Press(VK_RETURN);
    ASSERT_TRUE(page->IsMeasuring());
    MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance();
    ASSERT_NE(gui, nullptr);
    gui->ShowNotice(L"Waiting for trigger");
    ASSERT_TRUE(gui->HasNotifyWnd());
    EXPECT_TRUE(page->OnKeyEnter());
    EXPECT_FALSE(gui->HasNotifyWnd());
    EXPECT_TRUE(page->IsMeasuring());
    page->CloseCurrentProject(true);
    EXPECT_FALSE(page->IsMeasuring());
}

// The key legend: the side labels name what the arrows do in each arrow
// mode; while a run measures, the sensors, the settings, the global menu
// and Close Project are off, and F7 opens no settings.
TEST_F(OwxJourney, TheLegendLabelsTheArrowsAndHoldsTheMenusWhileMeasuring)
{
    Start();
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_OWX);
    gui::PumpMessages(false);
    OpenFromList(L"Test Aps");
    ScreenModulOWX* page = Page();
    const auto labels = [] {
        std::vector<std::wstring> texts;
        for (int i = 1; i <= 6; ++i)
            texts.push_back(BtnLabel(i) != nullptr && BtnLabel(i)->shown ? BtnLabel(i)->text.str()
                                                                         : std::wstring());
        return texts;
    };
    const auto holds = [&](const std::wstring& text) {
        const std::vector<std::wstring> shown = labels();
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    };
    struct Case {
        int mode;
        std::vector<std::wstring> shown, hidden;
    };
    const Case cases[] = {
        {0, {lang::OWX::Point(), lang::OWX::Direction()}, {lang::OWX::Zoom()}},
        {1, {lang::OWX::Zoom()}, {lang::OWX::Point(), lang::OWX::Move()}},
        {2, {lang::OWX::Move()}, {lang::OWX::Zoom(), lang::OWX::Rotate()}},
        {3, {lang::OWX::Rotate()}, {lang::OWX::Move()}},
        {4, {}, {lang::OWX::Point(), lang::OWX::Zoom(), lang::OWX::Move(), lang::OWX::Rotate()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(page->ArrowMode(), c.mode);
        for (const std::wstring& text : c.shown)
            EXPECT_TRUE(holds(text)) << sys::wide_to_utf8(text);
        for (const std::wstring& text : c.hidden)
            EXPECT_FALSE(holds(text)) << sys::wide_to_utf8(text);
        Press(VK_TAB);
    }
    ASSERT_EQ(page->ArrowMode(), 0);

    Tone(0.5);
    modultest::play_generators_from(generators_.wstring(), 1.0);
    Press(VK_RETURN);
    ASSERT_TRUE(page->IsMeasuring());
    KeyLegend& legend = NormalKeyLegend();
    for (int key = KeyLegend::kF6Key; key <= 9; ++key)
        EXPECT_EQ(legend.Entry(key, legend.currentPage).enabled, 0) << key;
    Press(VK_F7);
    EXPECT_EQ(dynamic_cast<owx::OwxDialog*>(gui::current_modal_window()), nullptr);
    EXPECT_TRUE(page->IsMeasuring());
    EXPECT_NE(page->View(), nullptr);
    page->CloseCurrentProject(true);
}

class OwxOnThePanel : public OwxJourney
{
  protected:
    int Facelift() const override { return 2; }
};

TEST_F(OwxOnThePanel, TheSoftKeysDriveTheViewAndTheZoomRowTheCamera)
{
    Start();
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_OWX);
    gui::PumpMessages(false);
    OpenFromList(L"Test Aps");
    ScreenModulOWX* page = Page();
    owx::OwxWindow* view = page->View();
    ASSERT_TRUE(SoftKeyPanelActive());
    struct Key {
        int key;
        const std::wstring& text;
    };
    for (const Key k :
         {Key{softkey::kF2, lang::OWX::ButtonFit()}, Key{softkey::kF3, lang::OWX::ButtonStartAnimation()},
          Key{softkey::kF4, lang::OWX::ButtonEnterDirection()}, Key{softkey::kF7, lang::OWX::Zoom()},
          Key{softkey::kF10, lang::OWX::OWXSettings()}})
        EXPECT_EQ(sys::wide_to_utf8(SoftKeys::GetKeyText(k.key).str()), sys::wide_to_utf8(k.text)) << k.key;
    EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kUp), &page->nextPointKey);
    EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kDown), &page->prevPointKey);
    // The panel has no right column: F6 says what Enter does.
    EXPECT_EQ(SoftKeys::GetKeyText(softkey::kF6).str(), lang::Buttons::Start());
    EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kF6), &page->enterKey);
    Shot("owx_page_panel");

    // On the panel Up is the next point (the key legend's Up the previous).
    Press(VK_UP);
    EXPECT_EQ(view->GetCursorPoint(), "b");
    Press(VK_DOWN);
    EXPECT_EQ(view->GetCursorPoint(), "a");
    // F3 starts the animation of the stored values and labels the key Stop.
    Press(VK_F3);
    EXPECT_TRUE(view->IsAnimating());
    EXPECT_EQ(SoftKeys::GetKeyText(softkey::kF3).str(), lang::OWX::ButtonStopAnimation());
    Press(VK_F3);
    EXPECT_FALSE(view->IsAnimating());

    // F7 opens the camera row: pair 0 zooms, pair 2 turns the elevation.
    Press(VK_F7);
    EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kF2), &page->zoomInKey);
    const double scale = view->scale, elevation = view->elevation;
    Press(VK_F2);
    EXPECT_NEAR(view->scale, scale * 1.5, 1e-9);
    Press(VK_F7); // rotate: elevation up by 0.1
    EXPECT_NEAR(view->elevation, elevation + 0.1, 1e-9);
    Shot("owx_page_panel_camera");
    // Back returns to the main row; the project stays open.
    Press(VK_ESCAPE);
    EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kF2), &page->f10Key);
    EXPECT_EQ(SoftKeys::GetKeyText(softkey::kF2).str(), lang::OWX::ButtonFit());
    EXPECT_NE(page->View(), nullptr);
}

// With the graph active the panel carries the framework's keys of the one
// graph (Start, Zoom, Spectral Window, Graph Properties; Up and Down unused)
// beside the page's own 180° and save keys; F2 starts and, while the graph
// measures, stops.
TEST_F(OwxOnThePanel, TheActiveGraphTakesTheGraphKeysBesideThePagesOwnAndF2StartsAndStops)
{
    Start();
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_OWX);
    gui::PumpMessages(false);
    OpenFromList(L"Test Aps");
    ScreenModulOWX* page = Page();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GraphWindow(), nullptr);
    // Menu 1 steps through the layouts to the graph over the view.
    for (int step = 0; step < 4 && page->Layout() != 2; ++step)
        page->OnKeyMenu1();
    ASSERT_EQ(page->Layout(), 2);
    gui::PumpMessages(false);
    struct Key {
        int key;
        std::wstring text;
    };
    const auto expectMainKeys = [&](bool fresh) {
        for (const Key& k :
             {Key{softkey::kF2, lang::Buttons::Start()}, Key{softkey::kF3, lang::Graph::Zoom()},
              Key{softkey::kF4, lang::Graph::SpectralWindow()}, Key{softkey::kF5, lang::OWX::Button180On()},
              Key{softkey::kF6, lang::OWX::ButtonSave()},
              Key{softkey::kF7, lang::Buttons::GraphProperties()}})
            EXPECT_EQ(sys::wide_to_utf8(SoftKeys::GetKeyText(k.key).str()), sys::wide_to_utf8(k.text))
                << k.key;
        EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kF2), &page->enterKey);
        EXPECT_EQ(SoftKeys::IsKeyEnabledAt(softkey::kF5), fresh);
        EXPECT_EQ(SoftKeys::IsKeyEnabledAt(softkey::kF6), fresh);
        EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(softkey::kF2));
        EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(softkey::kUp));
        EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(softkey::kDown));
    };
    // No new record yet: nothing to turn or save.
    expectMainKeys(false);
    Shot("owx_page_panel_graph");

    // At the generator's own pace F2 starts a reading that F2 stops.
    Tone(0.5);
    modultest::play_generators_from(generators_.wstring(), 1.0);
    Press(VK_F2);
    ASSERT_TRUE(page->IsMeasuring());
    gui::PumpMessages(false);
    EXPECT_EQ(sys::wide_to_utf8(SoftKeys::GetKeyText(softkey::kF2).str()),
              sys::wide_to_utf8(lang::Buttons::Stop()));
    EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kF2), &page->escapeKey);
    Shot("owx_page_panel_graph_measuring");
    Press(VK_F2);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); })) << "F2 did not stop the reading";

    // Unpaced, a whole reading gives the new record that F5 turns.
    modultest::play_generators_from(generators_.wstring());
    Press(VK_F2);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    ASSERT_TRUE(page->HasNewRecord()) << (boxes_.empty() ? std::string() : sys::wide_to_utf8(boxes_.back()));
    gui::PumpMessages(false);
    expectMainKeys(true);
    Press(VK_F5);
    EXPECT_TRUE(page->Phase180());
    EXPECT_EQ(sys::wide_to_utf8(SoftKeys::GetKeyText(softkey::kF5).str()),
              sys::wide_to_utf8(lang::OWX::Button180Off()));
}

TEST(OwxDirectionEntry, TheTypedListSplitsAtCommasDotsAndMinusSigns)
{
    struct Case {
        const wchar_t* text;
        std::vector<int> list;
    };
    for (const Case& c : {Case{L"1,4-7", {1, 4, 7}}, Case{L"2,5", {2, 5}}, Case{L" 3 . 8 ", {3, 8}},
                          Case{L",,-", {}}, Case{L"", {}}, Case{L"12,x,9", {12, 9}}}) {
        EXPECT_EQ(ScreenModulOWX::ParseDirectionList(c.text), c.list) << sys::wide_to_utf8(c.text);
    }
}

} // namespace
