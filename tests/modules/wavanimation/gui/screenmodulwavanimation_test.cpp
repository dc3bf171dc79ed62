// The waveform-animation page in the running instrument window: a project
// of a two-point beam opens from the launcher's page, the settings dialog
// (shown as the project opens) chooses the beam's model file, the generator
// measures one time signal per direction, the animated view moves each
// point by its own recorded sample, the arrow keys act by the arrow mode,
// and the settings dialog changes speed and scale without losing the
// records.

#include "modules/wavanimation/gui/screenmodulwavanimation.h"

#include "app/gui/kr7dlg.h"
#include "app/gui/modulpages.h"
#include "app/iniconfig.h"
#include "app/modultable.h"
#include "app/startup.h"
#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "engine/hwmodul.h"
#include "engine/sources/signalsourcegenerator.h"
#include "files/datadisc.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "model/buffer/databuffer_kinds.h"
#include "modules/owx/owxmodel.h"
#include "modules/wavanimation/gui/animationwnd.h"
#include "modules/wavanimation/gui/wavanimationdialog.h"
#include "platform/gui/app.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "platform/sys/fakeclock.h"
#include "tests/support/plate_model.h"
#include "ui/dialogs/modalparamdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/softkeys.h"

#include "kr7_test_paths.h"
#include "tests/app/gui/typed_key.h"
#include "tests/modules/program_start.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace
{

namespace wfs = std::filesystem;

// A beam of two points, each with one direction along z.
owx::Model BeamModel()
{
    owx::Model m;
    m.vertices = {{"a", 0, 0, 0}, {"b", 1, 0, 0}};
    m.edges = {{"a", "b"}};
    m.directions = {{1, "a", 0.0, 1.5707963267948966}, {2, "b", 0.0, 1.5707963267948966}};
    return m;
}

// Starts a dialog script once the settings dialog is up: a timer looks for
// it, so that the message loops run before it (a busy note's) end as usual.
class SettingsDialogArrival : public CWnd
{
  public:
    explicit SettingsDialogArrival(uitest::DialogScript& script) : script_(script)
    {
        Create(nullptr, nullptr, WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0);
        SetTimer(1, 20, nullptr);
    }
    ~SettingsDialogArrival() override { DestroyWindow(); }

  protected:
    void OnTimer(UINT_PTR) override
    {
        if (dynamic_cast<WavAnimationDialog*>(gui::current_modal_window()) == nullptr)
            return;
        KillTimer(1);
        script_.start();
    }

  private:
    uitest::DialogScript& script_;
};

class WavAnimationJourney : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ExitFlags::Reset();
        unsetenv("KR7_DATA_DISC");
        k7700::InitPaths(fstest::W(work_.path()));
        const k7700::AppPaths& paths = k7700::app_paths();
        wfs::create_directories(sys::wide_to_utf8(paths.data_dir));
        GlobalConfig().SetPaths(paths.settings_file, paths.profiles_dir);
        GlobalSettings().open.clear();
        GlobalSettings().useFlash = false;
        GlobalSettings().askSaveData = false;
        layoutFile_ = work_.path() / "layout.cfg";
        fstest::put(layoutFile_, "[globals]\r\nfacelift=0\r\n");
        fstest::put(power_.path() / "power_supply" / "AC" / "type", "Mains\n");
        fstest::put(power_.path() / "power_supply" / "AC" / "online", "1\n");
        InstallModulPages();

        const wfs::path models(k7700::GetModelsDir());
        wfs::create_directories(models);
        std::ofstream(models / "beam.model") << owx::ModelToJson(BeamModel()).toStyledString();

        // The instrument as the program starts it; point a swings with 1 g,
        // point b against it with 0.5 g, on its first module.
        program_ = std::make_unique<modultest::ProgramStart>(work_.path());
        modultest::choose_generator("beam.json", R"({"AC1": {"type": "sine", "ampl": 100.0, "freq": 25.0},)"
                                                 R"( "AC2": {"type": "sine", "ampl": -50.0, "freq": 25.0}})");
        ParamTextEntry() = [this](const TextEntryRequest&, CString& out) {
            if (typed_.empty())
                return false;
            out = typed_.front();
            typed_.pop_front();
            return true;
        };
    }
    void TearDown() override
    {
        ParamTextEntry() = nullptr;
        dialog_.reset();
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        btn_windows().DestroyWindows();
        ClearModulPages();
        program_.reset();
        GlobalSettings().useFlash = true;
        GlobalSettings().askSaveData = true;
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

    void Start() { Start(Host()); }
    void Start(MainDialogHost host)
    {
        dialog_ = std::make_unique<CKR7Dlg>(std::move(host));
        ASSERT_TRUE(dialog_->CreateMain());
        dialog_->ShowWindow(SW_SHOW);
        gui::PumpMessages(false);
        for (uint8_t channel = 0; channel < 2; ++channel)
            GlobalInstrument().SetChannel(channel, k7700::Sensor::Default());
    }

    ScreenModulWavAnimation* Page() { return dynamic_cast<ScreenModulWavAnimation*>(dialog_->Shown()); }
    // A new project `name`, the page opened on its list and the project's
    // row chosen (not opened); the page, or null when any step failed.
    ScreenModulWavAnimation* PageOnNewProject(const std::wstring& name)
    {
        WavAnimationProjects projects;
        projects.root = (work_.path() / ScreenModulWavAnimation::kFolder).wstring();
        if (projects.CreateProject(name) != 0)
            return nullptr;
        dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_WAVANIMATION);
        gui::PumpMessages(false);
        ScreenModulWavAnimation* page = Page();
        MySelectDlg* list = page != nullptr ? page->SecondList() : nullptr;
        if (list == nullptr || !list->SetCurSel(list->FindByText(name.c_str()), true))
            return nullptr;
        return page;
    }
    void Press(UINT vk) { kr7test::type_key(dialog_.get(), vk); }
    bool RunUntil(const std::function<bool()>& done, int seconds = 60)
    {
        return wndtest::pump_until(done, std::chrono::seconds(seconds));
    }
    void Shot(const std::string& name)
    {
        gui::PumpMessages(false);
        uitest::save_screenshot(gui::compose_window_image(dialog_.get()), name);
    }
    static WavAnimationDialog* OpenDialog()
    {
        return dynamic_cast<WavAnimationDialog*>(gui::current_modal_window());
    }

    kr7test::TempDir work_;
    kr7test::TempDir power_;
    wfs::path layoutFile_;
    std::unique_ptr<modultest::ProgramStart> program_;
    MainLogCapture log_;
    CWinApp app_{L"kr7 test"};
    std::unique_ptr<CKR7Dlg> dialog_;
    std::vector<std::wstring> boxes_;
    std::deque<CString> typed_;
};

TEST_F(WavAnimationJourney, ABeamMeasuredFromTheGeneratorMovesEachPointByItsOwnRecord)
{
    Start();
    ScreenModulWavAnimation* page = PageOnNewProject(L"Beam");
    ASSERT_NE(page, nullptr);

    // The settings dialog comes up as the project opens: the model row
    // offers the model file, which brings one channel row per direction.
    std::vector<int> channelRowsAfter;
    bool previewShown = false;
    uitest::DialogScript script;
    script.key(VK_RIGHT);
    script.then([] {}).then([] { OpenDialog()->Submenu()->SetCurSel(0, true); }).key(VK_RETURN);
    script.then([] {}).then([&] {
        WavAnimationDialog* d = OpenDialog();
        for (int i = 0; i < d->Count(); ++i)
            if (d->GetId(i) >= WavAnimationDialog::kRowFirstChannel)
                channelRowsAfter.push_back(d->GetId(i));
        previewShown = d->Preview() != nullptr && d->Preview()->IsWindowVisible();
        Shot("wavanimation_settings_dialog");
    });
    script.key(VK_LEFT);
    SettingsDialogArrival arrival(script);
    Press(VK_RETURN);
    WavAnimationWnd* window = page->AnimationWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(channelRowsAfter, (std::vector<int>{WavAnimationDialog::kRowFirstChannel,
                                                  WavAnimationDialog::kRowFirstChannel + 1}));
    EXPECT_TRUE(previewShown);
    EXPECT_EQ(window->animation.GetName(), L"beam");
    ASSERT_EQ(window->animation.GetModel().directions.size(), 2u);
    k7700::DataBufferTime* a = window->animation.GetBuffer(1);
    k7700::DataBufferTime* b = window->animation.GetBuffer(2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    uint8_t channelA = 9, channelB = 9;
    a->item.typeParam.GetChannelByIndex(0, channelA);
    b->item.typeParam.GetChannelByIndex(0, channelB);
    EXPECT_EQ(channelA, 0);
    EXPECT_EQ(channelB, 1);

    // Enter measures both directions from the generator.
    Press(VK_RETURN);
    ASSERT_TRUE(page->IsMeasuring()) << (boxes_.empty() ? std::string() : sys::wide_to_utf8(boxes_.back()));
    // The engine commits the records on its own thread, under each buffer's lock.
    const auto holds = [](k7700::DataBuffer* buffer) {
        std::lock_guard guard(buffer->GetLock());
        return buffer->hasRecord != 0;
    };
    ASSERT_TRUE(RunUntil([&] { return holds(a) && holds(b); }));
    // The measurement ends by itself once its readings are done; Escape
    // stops one that goes on, but pressed after the end it leaves the page.
    if (!RunUntil([&] { return !page->IsMeasuring(); }, 5))
        Press(VK_ESCAPE);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    ASSERT_NE(window, nullptr);
    ASSERT_GT(a->header.valueCount, 0u);
    Shot("wavanimation_graphs");

    // Saved from menu 1, the records come back in the trend view's stored
    // set, which the animation then plays; Escape returns to the measured.
    // Saving and loading each keep their note up for half a second (on the
    // program's clock, here one that only moves when slept on).
    Press(VK_F5);
    ASSERT_NE(page->MenuList(), nullptr);
    page->MenuList()->SetCurSel(1, true); // Save Data
    {
        sys::FakeClock clock;
        sys::ScopedClock use(clock);
        Press(VK_RETURN);
        EXPECT_GE(clock.tick_ms(), 500u);
    }
    EXPECT_FALSE(page->GetAnalyzer().IsModified());
    ASSERT_EQ(window->animation.GetBuffer(1), a);
    Press(VK_F5);
    page->MenuList()->SetCurSel(3, true); // View Trend
    {
        sys::FakeClock clock;
        sys::ScopedClock use(clock);
        Press(VK_RETURN);
        EXPECT_GE(clock.tick_ms(), 500u);
    }
    ASSERT_TRUE(window->TrendView());
    k7700::DataBufferTime* stored = window->animation.GetBuffer(1);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, a);
    ASSERT_EQ(stored->values.size(), a->values.size());
    EXPECT_NEAR(stored->values[7], a->values[7], 1e-4 * std::fabs(a->values[7]));
    Shot("wavanimation_trend");
    Press(VK_ESCAPE);
    EXPECT_FALSE(window->TrendView());
    EXPECT_EQ(window->animation.GetBuffer(1), a);
    ASSERT_EQ(page->AnimationWindow(), window);

    // The view key shows the animation; each point moves by its own
    // direction's sample at the animation time.
    Press(VK_F7);
    ASSERT_EQ(window->viewMode, 0);
    owx::AnimationWnd* view = window->animationView.get();
    ASSERT_TRUE(view->IsWindowVisible());
    const double dt = a->GetDeltaX();
    ASSERT_GT(dt, 0.0);
    int phase = 0;
    for (double t : {3 * dt, 0.01, 0.02}) {
        SCOPED_TRACE(t);
        view->SetTime(t);
        const auto k = static_cast<size_t>(std::llround(view->time / dt)) % a->header.valueCount;
        const owx::Vec3 da = view->GetDisplacement("a");
        const owx::Vec3 db = view->GetDisplacement("b");
        EXPECT_NEAR(da.z, a->values[k], 1e-9 + 1e-9 * std::fabs(a->values[k]));
        EXPECT_NEAR(db.z, b->values[k], 1e-9 + 1e-9 * std::fabs(b->values[k]));
        EXPECT_NEAR(da.x, 0.0, 1e-9);
        // Every graph's cursor stands on that sample.
        std::vector<CGraph*> graphs;
        window->graphs->CollectGraphsWithFlag(graphs);
        ASSERT_EQ(graphs.size(), 2u);
        for (CGraph* graph : graphs)
            EXPECT_EQ(*graph->GetCursorPtr(), static_cast<int>(k));
        Shot("wavanimation_phase" + std::to_string(++phase));
    }

    // Arrow keys by mode: zoom, then (Tab) move, then (Tab twice) the
    // playback parameters; F2 plays and Escape stops without closing.
    const double scale = view->scale;
    Press(VK_UP);
    EXPECT_NEAR(view->scale, scale * 1.5, 1e-9 * scale);
    Press(VK_TAB);
    const double shiftX = view->shiftX;
    Press(VK_RIGHT);
    EXPECT_GT(view->shiftX, shiftX);
    Press(VK_TAB);
    Press(VK_TAB);
    const double speed = window->animation.GetParameters().playbackSpeed;
    Press(VK_LEFT);
    EXPECT_GT(window->animation.GetParameters().playbackSpeed, speed);
    Press(VK_F2);
    EXPECT_TRUE(view->IsAnimating());
    Press(VK_ESCAPE);
    EXPECT_FALSE(view->IsAnimating());
    ASSERT_EQ(page->AnimationWindow(), window);

    // The settings dialog from menu 1 changes speed and scale; the records
    // stay.
    const uint32_t samples = a->header.valueCount;
    typed_ = {CString(L"25"), CString(L"-40")};
    uitest::DialogScript settings;
    for (int row : {WavAnimationDialog::kRowVibrationScale, WavAnimationDialog::kRowPlaybackSpeed}) {
        settings.then([row] {
            WavAnimationDialog* d = OpenDialog();
            for (int i = 0; i < d->Count(); ++i)
                if (d->GetId(i) == row)
                    d->SetCurSel(i, true);
        });
        settings.key(VK_RIGHT);
    }
    settings.then([] {}).key(VK_LEFT);
    Press(VK_F5);
    ASSERT_NE(page->MenuList(), nullptr);
    SettingsDialogArrival settingsArrival(settings);
    Press(VK_RETURN); // Settings, the first row of menu 1
    EXPECT_DOUBLE_EQ(window->animation.GetParameters().vibrationScale, 25.0);
    EXPECT_DOUBLE_EQ(window->animation.GetParameters().playbackSpeed, -40.0);
    EXPECT_EQ(window->animation.GetBuffer(1), a);
    EXPECT_EQ(a->header.valueCount, samples);
    Shot("wavanimation_page");

    // Another channel for direction 1 would replace the recorded buffers:
    // the page asks first, and No keeps them and their records.
    for (int round = 0; round < 2; ++round) {
        std::wstring question;
        uitest::DialogScript channel;
        channel.then([] {
            WavAnimationDialog* d = OpenDialog();
            for (int i = 0; i < d->Count(); ++i)
                if (d->GetId(i) == WavAnimationDialog::kRowFirstChannel)
                    d->SetCurSel(i, true);
        });
        channel.key(VK_RIGHT);
        channel.then([] {}).then([] {
            MyListBox* choices = OpenDialog()->Submenu();
            choices->SetCurSel(choices->CurIndex() == 1 ? 2 : 1, true);
        });
        channel.key(VK_RETURN);
        channel.then([] {}).key(VK_LEFT);
        channel.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; });
        channel.then([&question] {
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            question = box->MainText().str();
            box->EndIfModal(static_cast<int>(msgbtn::No));
        });
        Press(VK_F5);
        ASSERT_NE(page->MenuList(), nullptr);
        SettingsDialogArrival channelArrival(channel);
        Press(VK_RETURN);
        ASSERT_TRUE(RunUntil([&] { return channel.finished(); }));
        EXPECT_EQ(question, lang::OWX::ParamChanged());
        EXPECT_EQ(window->animation.GetBuffer(1), a);
        std::lock_guard guard(a->GetLock());
        EXPECT_TRUE(a->hasRecord);
    }

    // Clear Data empties the measured records; the animation keeps its
    // buffers.
    Press(VK_F5);
    ASSERT_NE(page->MenuList(), nullptr);
    page->MenuList()->SetCurSel(2, true); // Clear Data
    Press(VK_RETURN);
    {
        std::lock_guard guard(a->GetLock());
        EXPECT_FALSE(a->hasRecord);
    }
    EXPECT_FALSE(window->HasData());
    // Nothing is left to save.
    EXPECT_FALSE(page->GetAnalyzer().IsModified());
    EXPECT_EQ(window->animation.GetBuffer(1), a);
}

// Closing a project by its key brings the project list back with the list's
// keys: F7 has no menu there (the project's "View" goes with the project)
// and key 9 leads to the main screen, not "Close Project".
TEST_F(WavAnimationJourney, TheProjectListAfterAClosedProjectKeepsNoneOfTheProjectsKeys)
{
    Start();
    ScreenModulWavAnimation* page = PageOnNewProject(L"Beam");
    ASSERT_NE(page, nullptr);

    const KeyLegend& legend = NormalKeyLegend();
    const auto text = [&](int key) { return sys::wide_to_utf8(legend.Entry(key, 0).DisplayText().str()); };
    const auto enabled = [&](int key) { return legend.Entry(key, 0).enabled != 0; };
    struct Key {
        int key;
        std::string text;
        bool enabled;
    };
    const Key listKeys[] = {{KeyLegend::kF5Key, "Project", true},
                            {KeyLegend::kF6Key, "Sensors", true},
                            {KeyLegend::kF7Key, "", false},
                            {8, "Global", true},
                            {9, "Main\nScreen", true}};
    const auto expectListKeys = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const Key& k : listKeys) {
            SCOPED_TRACE(k.key);
            EXPECT_EQ(text(k.key), k.text);
            EXPECT_EQ(enabled(k.key), k.enabled);
        }
    };
    expectListKeys("before a project was opened");

    // The project opens (its settings dialog left as it came) with its own
    // keys.
    uitest::DialogScript script;
    script.key(VK_ESCAPE);
    SettingsDialogArrival arrival(script);
    Press(VK_RETURN);
    ASSERT_NE(page->AnimationWindow(), nullptr);
    EXPECT_EQ(text(KeyLegend::kF7Key), "View");
    EXPECT_EQ(text(9), "Close\nProject");

    // Key 9 closes it: the list is back, and so are its keys.
    Press(VK_F9);
    ASSERT_EQ(page->AnimationWindow(), nullptr);
    ASSERT_NE(page->SecondList(), nullptr);
    ASSERT_EQ(Page(), page);
    Shot("wavanimation_list_after_close");
    expectListKeys("after the project was closed");
    // F7 opens no menu over the list.
    Press(VK_F7);
    EXPECT_EQ(page->MenuList(), nullptr);
}

// A model file that a PC put on the data volume reaches the instrument's
// models folder when the program starts; the settings dialog of a project
// offers it, and choosing it gives one channel row and one recorded buffer
// per direction, which Enter measures.
TEST_F(WavAnimationJourney, AModelFileOnTheDataVolumeIsOfferedOnceTheProgramHasStarted)
{
    kr7test::TempDir disc;
    const std::string plate = owx::ModelToJson(kr7test::plate_model()).toStyledString();
    kr7test::write_bytes(disc.path() / "plate.model", plate);
    setenv("KR7_DATA_DISC", disc.path().c_str(), 1);
    const bool discWasUsed = data_disc_settings().useFlash;
    GlobalSettings().useFlash = true;
    data_disc_settings().useFlash = true;
    struct Restore {
        bool used;
        ~Restore()
        {
            data_disc_settings().useFlash = used;
            unsetenv("KR7_DATA_DISC");
        }
    } restore{discWasUsed};
    // The program's own start-up, the data volume's imports among it.
    MainDialogHost host = Host();
    host.processDataVolume = nullptr;
    Start(host);
    EXPECT_EQ(kr7test::read_bytes(wfs::path(k7700::GetModelsDir()) / "plate.model"), plate);
    EXPECT_FALSE(wfs::exists(disc.path() / "plate.model")) << "the import moves the file";
    ScreenModulWavAnimation* page = PageOnNewProject(L"Plate");
    ASSERT_NE(page, nullptr);

    // The model row's choices, opened by Right on the first row; the plate
    // is chosen by its row.
    std::vector<std::wstring> offered;
    int channelRows = 0;
    uitest::DialogScript script;
    script.key(VK_RIGHT);
    script.then([] {}).then([&] {
        ModalParamSubmenu* choices = OpenDialog()->Submenu();
        ASSERT_NE(choices, nullptr);
        for (int i = 0; i < choices->Count(); ++i)
            if (const auto* cell = dynamic_cast<const MyListBoxCell*>(choices->Cell(i)))
                offered.push_back(cell->valueText.str());
        const auto found = std::find(offered.begin(), offered.end(), L"plate");
        if (found != offered.end())
            choices->SetCurSel(static_cast<int>(found - offered.begin()), true);
    });
    script.key(VK_RETURN);
    script.then([] {}).then([&] {
        WavAnimationDialog* d = OpenDialog();
        for (int i = 0; i < d->Count(); ++i)
            if (d->GetId(i) >= WavAnimationDialog::kRowFirstChannel)
                ++channelRows;
    });
    script.key(VK_LEFT);
    SettingsDialogArrival arrival(script);
    Press(VK_RETURN);
    EXPECT_NE(std::find(offered.begin(), offered.end(), L"plate"), offered.end())
        << "the models offered: " << offered.size();
    EXPECT_EQ(channelRows, 4);
    WavAnimationWnd* window = page->AnimationWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->animation.GetName(), L"plate");
    for (int direction = 1; direction <= 4; ++direction)
        EXPECT_NE(window->animation.GetBuffer(direction), nullptr) << direction;

    // Enter measures the corners.
    Press(VK_RETURN);
    EXPECT_TRUE(page->IsMeasuring()) << (boxes_.empty() ? std::string() : sys::wide_to_utf8(boxes_.back()));
    if (!RunUntil([&] { return !page->IsMeasuring(); }, 5))
        Press(VK_ESCAPE);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
}

} // namespace
