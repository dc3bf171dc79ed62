// The bump-test page and its sub-screen: the trigger-setting frame it opens
// in, the trigger the test hits fix, and whole bump tests on a simulated
// structure (a shocks generator ringing at a known natural frequency) through
// the real engine.

#include "modules/analyzer/gui/bumptestpage.h"

#include "modules/analyzer/gui/analyserbufferexport.h"

#include "core/base/recordstatus.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "dsp/processors/dataprocessor.h"
#include "engine/hwmodul.h"
#include "engine/sources/signalsourcegenerator.h"
#include "files/datadisc.h"
#include "graphs/gui/graphcontainer.h"
#include "graphs/gui/meterwindow.h"
#include "graphs/gui/textwindow.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "model/project/triggerparam.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "text/errortexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/modalparamdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/softkeys.h"

#include "tests/support/discovered_instrument.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/key_table.h"
#include "tests/ui/screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace
{

using namespace k7700;

class BumpTestPage : public uitest::KeyModelTest
{
  protected:
    void SetUp() override
    {
        uitest::KeyModelTest::SetUp();
        kr7test::discover_instrument(1);
        const std::wstring folder = dir.path().wstring();
        KR7Device::SetSourceFactory([folder](ModulSettings& modul) {
            std::unique_ptr<SignalSource> source = HwModul::CreateSource(modul);
            if (auto* generator = dynamic_cast<SignalSourceGenerator*>(source.get()))
                generator->SetGeneratorFolder(folder);
            return source;
        });
        Strike(100.0);
        GlobalInstrument().GetModul(0)->SetGeneratorSource(L"hits.json");
        // As the program does when it starts.
        InstallAnalyserBufferExport();
    }
    void TearDown() override
    {
        page.reset();
        ScreenModul::InstallBufferExport(nullptr);
        MeasEngineGuiUtils::Destroy();
        KR7Device::SetSourceFactory(nullptr);
        uitest::KeyModelTest::TearDown();
    }

    // The structure rings at 80 Hz after every strike, decaying with a time
    // constant of 50 ms; a strike of `amplitude` every 2.5 s, over a steady
    // hum of amplitude 1 at 300 Hz (the floor a real sensor never goes
    // below).
    void Strike(double amplitude)
    {
        kr7test::write_bytes(dir / "hits.json",
                             R"({"AC1": {"type": "sum", "generators": [{"type": "shocks", "ampl": )" +
                                 std::to_string(amplitude) +
                                 R"(, "freq": 0.4, "phase": 300, "tau": 0.05, "inner freq": 80},)"
                                 R"({"type": "sine", "ampl": 1, "freq": 300}]}})");
    }

    // Opens the page as the main window does; the settings dialog it opens
    // with is answered by `key`.
    void Open(UINT key = VK_ESCAPE)
    {
        page = std::make_unique<ScreenModulBumpTest>();
        ASSERT_TRUE(page->Create(env_->main()));
        gui::PumpMessages(false);
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<ModalParamDlg*>(gui::current_modal_window()) != nullptr; })
            .key(key);
        script.start();
        page->OnOpened();
        gui::PumpMessages(false);
    }

    // Runs the message loop until `done` holds (at most `seconds`).
    bool RunUntil(const std::function<bool()>& done, int seconds = 30)
    {
        return wndtest::pump_until(done, std::chrono::seconds(seconds));
    }

    std::wstring Text() const { return page->Sub()->TextLine()->text.str(); }

    void Shot(const std::string& name)
    {
        page->UpdateWindow();
        uitest::save_screenshot(env_->Screen(), "bumptest_" + name + (panel() ? "_panel" : "_keylegend"));
    }

    MainLogCapture log;
    kr7test::TempDir dir;
    std::unique_ptr<ScreenModulBumpTest> page;
};

TEST_P(BumpTestPage, OpensInTriggerSettingAndEscapeGoesToTheHitPhase)
{
    Open();
    BumpTestSubscreen* sub = page->Sub();
    ASSERT_NE(sub, nullptr); // a cancelled settings dialog still makes one
    EXPECT_TRUE(sub->IsActive());
    EXPECT_TRUE(sub->WantsFastTimer());
    ASSERT_NE(sub->ValuesPanel(), nullptr);
    ASSERT_NE(sub->TextLine(), nullptr);
    EXPECT_EQ(page->GraphWindow(), nullptr);
    EXPECT_EQ(Text(), lang::BumpTest::PressStartForMeasuring());
    ASSERT_EQ(page->SpectrumBuffers().size(), 1u);
    ASSERT_EQ(sub->TriggerBuffers().size(), 1u);
    EXPECT_EQ(sub->GetTitle().str(), lang::Moduls::BumpTest());
    EXPECT_EQ(sub->GetStatusText().str(), L"AC 1");
    // The text line sits under the values panel, both in the page.
    RECT line{}, values{};
    sub->TextLine()->GetWindowRect(&line);
    sub->ValuesPanel()->GetWindowRect(&values);
    EXPECT_EQ(values.bottom, line.top);
    EXPECT_GT(values.bottom - values.top, line.bottom - line.top);
    // Its text in the 19 pt font of the regular table.
    EXPECT_EQ(sub->TextLine()->font, theme().normalFonts.Get(11));
    if (panel()) {
        EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kEnter), &page->enterKey);
        EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(softkey::kEnter));
        EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kEscape), &page->escapeKey);
    }
    // A key says START: Enter's legend, or on the panel, whose Enter shows
    // only its arrow, a function key that starts as Enter does.
    const auto startShown = [this] {
        if (!panel())
            return uitest::legend_of_entry(KeyLegend::kEnterKey, false) == lang::Buttons::Start();
        const UINT vk = uitest::key_showing(lang::Buttons::Start(), true);
        return vk != 0 && SoftKeys::GetHandler(vk) == &page->enterKey;
    };
    EXPECT_TRUE(startShown());
    Shot("trigger_setting");

    // Escape while idle ends trigger setting: the spectra's graphs appear
    // and the sub-screen no longer takes Escape.
    EXPECT_TRUE(sub->OnKeyEscape());
    EXPECT_FALSE(sub->IsActive());
    EXPECT_EQ(sub->ValuesPanel(), nullptr);
    ASSERT_NE(page->GraphWindow(), nullptr);
    EXPECT_FALSE(sub->OnKeyEscape());
    EXPECT_FALSE(sub->WantsFastTimer());
    page->RefreshKeys();
    EXPECT_TRUE(startShown());
    Shot("hit_phase");
    RECT graphs{};
    page->GraphWindow()->GetWindowRect(&graphs);
    EXPECT_LE(graphs.bottom, line.top);
    // The page's Escape, idle, leaves it.
    EXPECT_TRUE(page->OnKeyEscape());
}

TEST_P(BumpTestPage, TheTriggerIsTheLevelShareOfTheFirstLargestPeak)
{
    page = std::make_unique<ScreenModulBumpTest>();
    ASSERT_TRUE(page->Create(env_->main()));
    page->Settings().channel_count = 2;
    page->Settings().channels[0] = 2;
    page->Settings().channels[1] = 1;
    page->BuildBuffers();
    struct Case {
        double first, second; // the peaks of the channels 1 and 2, stored in that order
        uint32_t levelPercent;
        uint8_t channel;
        float level;
        uint32_t pretrigger;
        bool negativeAveraging;
    };
    const Case cases[] = {
        {8.0, 3.0, 25, 1, 2.0f, 25, false}, // the larger first
        {3.0, 8.0, 25, 2, 2.0f, 10, true},  // the larger later
        {8.0, 8.0, 50, 1, 4.0f, 0, false},  // a tie keeps the first to reach it
    };
    for (const Case& c : cases) {
        BumpTestInRouteSettings route;
        route.trigger_level = c.levelPercent;
        route.pretrigger = c.pretrigger;
        route.neg_averaging = c.negativeAveraging;
        BumpTestSubscreen sub(page.get(), page.get(), route, {}, {}, {}, BumpTestSubscreen::kPageMode);
        ASSERT_EQ(sub.TriggerBuffers().size(), 2u);
        // The trigger buffers follow the channels in ascending order.
        for (size_t i = 0; i < 2; ++i) {
            auto* peak = dynamic_cast<DataBufferStatic*>(sub.TriggerBuffers()[i].get());
            ASSERT_NE(peak, nullptr);
            peak->value = i == 0 ? c.first : c.second;
            sub.OnPeakRecord(peak);
        }
        EXPECT_TRUE(sub.OnKeyEscape());
        EXPECT_TRUE(sub.SetupInstrument());
        const TriggerParam* trigger = GlobalInstrument().GetModulTrigger(0);
        ASSERT_NE(trigger, nullptr);
        EXPECT_EQ(trigger->source, TRIGGER_AMPLITUDE);
        EXPECT_EQ(trigger->channel, c.channel) << c.first << " " << c.second;
        EXPECT_FLOAT_EQ(trigger->level, c.level);
        // Each hit's frame keeps the pretrigger share from before the hit;
        // negative averaging takes the background off the spectra. (Before,
        // the flag went in as the pretrigger: 0 or 1 %.)
        EXPECT_EQ(trigger->pretrigger, int8_t(c.pretrigger));
        EXPECT_EQ(GlobalInstrument().GetModul(0)->background, c.negativeAveraging);
    }
}

// The end of trigger setting: the largest peak of the run goes on to the
// hits unless the last reading carries a fault; a reading that a stop or the
// end of a record cut short is no fault.
TEST_P(BumpTestPage, TriggerSettingEndsOnTheLargestPeakUnlessTheLastReadingIsFaulty)
{
    page = std::make_unique<ScreenModulBumpTest>();
    ASSERT_TRUE(page->Create(env_->main()));
    page->BuildBuffers();
    struct Case {
        const char* name;
        uint32_t lastStatus; // of the last reading, whose peak is the hum's
        bool toHits;
        uint32_t shown; // the status word the panel shows
    };
    const Case cases[] = {
        {"whole readings", 0, true, 0},
        {"the last cut short by a stop", SignalAnalysis::kStatusInterrupted, true, 0},
        {"the last cut short by the record's end", kStatusEndOfRecord | SignalAnalysis::kStatusInterrupted,
         true, 0},
        {"the last overloaded", kStatusSlotOverload[0], false, kStatusSlotOverload[0]},
        {"the last with a stream error", kStatusStreamError, false, kStatusStreamError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int hits = 0;
        BumpTestSubscreen sub(
            page.get(), page.get(), BumpTestInRouteSettings{}, {}, [&hits] { ++hits; }, {},
            BumpTestSubscreen::kPageMode);
        ASSERT_EQ(sub.TriggerBuffers().size(), 1u);
        auto* peak = dynamic_cast<DataBufferStatic*>(sub.TriggerBuffers().front().get());
        ASSERT_NE(peak, nullptr);
        // A strike's reading, then the hum's.
        for (const auto& [value, status] : {std::pair{1.0, 0u}, std::pair{0.01, c.lastStatus}}) {
            std::lock_guard guard(peak->GetLock());
            DataRecordHeader header;
            header.readingsDone = 1;
            header.status = status;
            peak->value = value;
            peak->CommitRecord(header, false, true);
        }
        sub.OnTick();
        EXPECT_DOUBLE_EQ(sub.Shown().value, 1.0) << "the panel shows the strike";
        EXPECT_EQ(sub.Shown().status, c.shown);
        sub.Finish();
        EXPECT_EQ(hits, c.toHits ? 1 : 0);
        EXPECT_EQ(sub.IsActive(), !c.toHits);
    }
}

// Test hits until the panel shows a strike's peak, then Stop (`beforeStop` runs just
// before it): the sub-screen takes the trigger from the largest peak and the
// page starts the hit phase.
void hit_until_the_trigger_is_set(ScreenModulBumpTest& page,
                                  const std::function<bool(std::function<bool()>)>& run,
                                  const std::function<void()>& beforeStop = {})
{
    page.StartMeas(false);
    ASSERT_TRUE(page.IsMeasuring()) << (page.StartErrors().empty()
                                            ? ""
                                            : sys::wide_to_utf8(page.StartErrors().back().str()));
    EXPECT_EQ(page.Sub()->TextLine()->text.str(), lang::BumpTest::MakeHits());
    // Wait for a strike (about 1 g at the sensor), not only the hum: the
    // first strike comes 2 s after the start.
    ASSERT_TRUE(run([&] { return page.Sub()->Shown().value > 0.5; }));
    if (beforeStop)
        beforeStop();
    page.OnKeyEscape();
    ASSERT_TRUE(run([&] { return !page.Sub()->IsActive(); }));
    ASSERT_NE(page.GraphWindow(), nullptr);
}

uint32_t readings_done(DataBuffer& buffer)
{
    std::lock_guard guard(buffer.GetLock());
    return buffer.hasRecord && buffer.currentHeader != nullptr ? buffer.currentHeader->readingsDone : 0;
}

TEST_P(BumpTestPage, EveryHitGivesOneAverageUntilTheHitsAreComplete)
{
    Open();
    page->Settings().hits = 2;
    page->BuildBuffers();
    auto run = [this](const std::function<bool()>& done) { return RunUntil(done); };
    hit_until_the_trigger_is_set(*page, run);
    Shot("hitting");
    // The strikes (1 g at the sensor) set the trigger, not the hum (0.01 g).
    EXPECT_GT(page->Sub()->MaxPeak(), 0.5);
    const TriggerParam* trigger = GlobalInstrument().GetModulTrigger(0);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->source, TRIGGER_AMPLITUDE);
    EXPECT_NEAR(trigger->level, 0.25 * page->Sub()->MaxPeak(), 1e-6);
    // The engine stops by itself once both hits are averaged.
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }, 40));
    DataBuffer& buffer = *page->SpectrumBuffers().front();
    EXPECT_EQ(readings_done(buffer), 2u);
    EXPECT_EQ(Text(), lang::BumpTest::PressStartForMeasurementRepeating());
    // The averaged hits peak at the structure's natural frequency, within
    // one line, far above the hum.
    {
        std::lock_guard guard(buffer.GetLock());
        auto* spectrum = dynamic_cast<DataBufferSpec*>(&buffer);
        ASSERT_NE(spectrum, nullptr);
        const std::vector<double>& s = spectrum->values;
        ASSERT_GT(s.size(), 700u); // 800 lines up to 400 Hz
        const double df = spectrum->GetDeltaX();
        EXPECT_DOUBLE_EQ(df, 0.5);
        const size_t peak = size_t(std::max_element(s.begin(), s.end()) - s.begin());
        EXPECT_NEAR(double(peak) * df, 80.0, df);
        EXPECT_GT(s[peak], 20.0 * s[size_t(300.0 / df)]);
    }
    Shot("results");
}

// A start of the hits that the channels' sensors refuse names every refused
// channel in one "Error" box: a refused buffer does not keep the others from being
// tried.
TEST_P(BumpTestPage, ARefusedStartNamesEveryRefusedChannel)
{
    Open();
    page->Settings().channel_count = 2;
    page->Settings().hits = 1;
    page->BuildBuffers();
    auto run = [this](const std::function<bool()>& done) { return RunUntil(done); };
    hit_until_the_trigger_is_set(*page, run);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }, 40));
    // Voltage sensors cannot give the spectra in mm/s.
    ModulSettings& modul = *GlobalInstrument().GetModul(0);
    const k7700::Sensor before[2] = {*modul.GetSensor(0), *modul.GetSensor(1)};
    for (uint32_t channel : {0u, 1u}) {
        k7700::Sensor volts = before[channel];
        volts.unit = k7700::Unit(k7700::UNIT_VOLT, k7700::kNoPrefix);
        modul.SetSensor(channel, volts);
    }
    std::wstring shown;
    uitest::DialogScript script;
    script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
        .then([&] {
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            shown = box->MainText().str() + L"|" + box->DetailText().str();
        })
        .key(VK_RETURN);
    script.start();
    page->StartMeas(false);
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(page->IsMeasuring());
    EXPECT_NE(shown.find(L"-ch1)"), std::wstring::npos) << shown;
    EXPECT_NE(shown.find(L"-ch2)"), std::wstring::npos) << shown;
    // The sensors outlive the test's instrument.
    modul.SetSensor(0, before[0]);
    modul.SetSensor(1, before[1]);
}

// Setting the trigger again starts by clearing the spectra of the last hits,
// so neither the graphs nor an export offer them as the new test's.
TEST_P(BumpTestPage, SettingTheTriggerAgainClearsTheLastSpectra)
{
    Open();
    page->Settings().hits = 1;
    page->BuildBuffers();
    auto run = [this](const std::function<bool()>& done) { return RunUntil(done); };
    hit_until_the_trigger_is_set(*page, run);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }, 40));
    DataBuffer& spectrum = *page->SpectrumBuffers().front();
    ASSERT_EQ(readings_done(spectrum), 1u);

    // The settings confirmed unchanged: trigger setting again, the same
    // spectrum buffers.
    uitest::DialogScript confirm;
    // Left leaves the dialog with OK.
    confirm.when([] { return dynamic_cast<ModalParamDlg*>(gui::current_modal_window()) != nullptr; })
        .key(VK_LEFT);
    confirm.start();
    page->OnKeyMenu3();
    ASSERT_TRUE(confirm.finished());
    ASSERT_TRUE(page->Sub()->IsActive());
    ASSERT_EQ(&spectrum, page->SpectrumBuffers().front().get());
    EXPECT_EQ(readings_done(spectrum), 1u);
    page->StartMeas(false);
    ASSERT_TRUE(page->IsMeasuring());
    EXPECT_EQ(readings_done(spectrum), 0u);
    page->OnKeyEscape();
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
}

TEST_P(BumpTestPage, StrikesBelowTheTriggerAreNotCounted)
{
    Open();
    page->Settings().hits = 2;
    page->BuildBuffers();
    auto run = [this](const std::function<bool()>& done) { return RunUntil(done); };
    // Hard test hits set the trigger; the strikes that follow are a tenth
    // of them, under the 25 % level.
    hit_until_the_trigger_is_set(*page, run, [this] { Strike(10.0); });
    ASSERT_TRUE(page->IsMeasuring());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    RunUntil([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_EQ(readings_done(*page->SpectrumBuffers().front()), 0u);
    EXPECT_EQ(Text(), L"Make 2 hits");
    page->OnKeyEscape();
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
}

// The largest line of a spectrum, in hertz.
double peak_frequency(const std::vector<double>& lines, double df)
{
    return double(std::max_element(lines.begin(), lines.end()) - lines.begin()) * df;
}

TEST_P(BumpTestPage, TheSpectraAreStoredAsAnAnalyserProjectFromMenuOne)
{
    k7700::InitPaths(dir.path().wstring());
    const std::wstring analyser = k7700::join_path(k7700::app_paths().data_dir, L"KR7analyser");
    Open();
    page->Settings().hits = 2;
    page->BuildBuffers();
    auto run = [this](const std::function<bool()>& done) { return RunUntil(done); };
    hit_until_the_trigger_is_set(*page, run);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }, 40));

    // Menu 1 offers both exports; the analyser's takes the offered name.
    // In the key-legend layouts its key shows "Export" once the hits are
    // measured, and opens it (the spectra live in the page only, so no
    // record of theirs is stored before an export).
    if (panel()) {
        ASSERT_TRUE(page->OnKeyMenu1());
    } else {
        page->RefreshKeys();
        const SoftKeyEntry& key = NormalKeyLegend().Entry(KeyLegend::kF5Key, 0);
        EXPECT_EQ(key.DisplayText().str(), lang::MenuProject::Export());
        EXPECT_TRUE(key.enabled);
        page->HandleKey(VK_F5, 0);
    }
    MyListBox* menu = page->MenuList();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->Count(), 2);
    EXPECT_EQ(menu->GetId(0), ScreenModulBumpTest::kMenuExportToAnalyzer);
    EXPECT_EQ(menu->GetId(1), ScreenModulBumpTest::kMenuExportToFlash);
    page->CloseMenu(true);
    std::wstring offered;
    uitest::DialogScript script;
    script.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
        .then([&] { offered = dynamic_cast<CTextEditDlg*>(gui::current_modal_window())->GetText().str(); })
        .key(VK_RETURN);
    script.start();
    CString chosen;
    page->OnMenu1Item(0, ScreenModulBumpTest::kMenuExportToAnalyzer, chosen);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(offered, L"Bump Test01");

    // One point carrying the test's trigger settings, with the spectrum
    // whose stored record peaks at the natural frequency.
    k7700::ProjectAnalyser project;
    ASSERT_EQ(project.Load(analyser, L"Bump Test01", true), 0);
    ASSERT_EQ(project.Count(), 2u);
    const k7700_item& point = *project.ItemAt(0);
    EXPECT_EQ(point.data.kind, ItemKind::MeasPlace);
    ASSERT_NE(point.data.point.bump_test, nullptr);
    EXPECT_EQ(point.data.point.bump_test->pretrigger, page->Settings().pretrigger);
    EXPECT_EQ(point.data.point.bump_test->trigger_level, page->Settings().trigger_level);
    const k7700_item& spectrum = *project.ItemAt(1);
    EXPECT_EQ(spectrum.GetName(), L"spectrum ch:1 R:10-400Hz L:800");
    MeasItem item;
    item.id = spectrum.id;
    item.typeParam = spectrum.data.definition.cell_type;
    std::unique_ptr<DataBuffer> stored(DataBuffer::Create(&item, nullptr));
    ASSERT_NE(stored, nullptr);
    const std::wstring folder = k7700::join_path(analyser, L"Bump Test01");
    ASSERT_TRUE(stored->Open(k7700::project_data_dir(folder), folder));
    ASSERT_TRUE(stored->LoadRecord(0));
    auto* lines = dynamic_cast<DataBufferSpec*>(stored.get());
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(stored->currentHeader->readingsDone, 2u);
    EXPECT_NEAR(peak_frequency(lines->values, 0.5), 80.0, 0.5);

    // A name that is taken meanwhile is refused with its message and asked
    // again; leaving the entry writes nothing.
    std::wstring refusal;
    const std::wstring taken = k7700::join_path(analyser, L"Bump Test02");
    uitest::DialogScript again;
    again.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
        .then([&] { k7700::create_dirs(taken); })
        .key(VK_RETURN)
        .when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
        .then([&] { refusal = dynamic_cast<CMsgDlg*>(gui::current_modal_window())->MainText().str(); })
        .key(VK_RETURN)
        .when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
        .key(VK_ESCAPE);
    again.start();
    page->OnMenu1Item(0, ScreenModulBumpTest::kMenuExportToAnalyzer, chosen);
    EXPECT_TRUE(again.finished());
    EXPECT_EQ(refusal, ErrorCodeText(9).str());
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(taken)));

    // The other export writes the same project into the data disc's
    // analyser folder.
    kr7test::TempDir disc;
    setenv("KR7_DATA_DISC", disc.path().c_str(), 1);
    const bool savedUse = data_disc_settings().useFlash;
    data_disc_settings().useFlash = true;
    uitest::DialogScript toDisc;
    toDisc.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
        .key(VK_RETURN);
    toDisc.start();
    page->OnMenu1Item(0, ScreenModulBumpTest::kMenuExportToFlash, chosen);
    data_disc_settings().useFlash = savedUse;
    unsetenv("KR7_DATA_DISC");
    EXPECT_TRUE(toDisc.finished());
    k7700::ProjectAnalyser onDisc;
    ASSERT_EQ(onDisc.Load((disc.path() / "KR7analyser").wstring(), L"Bump Test01", true), 0);
    EXPECT_EQ(onDisc.Count(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BumpTestPage, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

} // namespace
