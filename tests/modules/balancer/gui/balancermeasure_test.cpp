// Measuring a two-plane balancing job on the balancing page in the running
// window, driven by keys: the instrument's first module plays generated
// signals, a 1x tone per measuring point and the tacho once per turn, and
// the tones follow a rotor whose vibration is linear in its unbalance and
// the weights on it. Enter measures each run through the engine; the
// corrections the page shows are the calculation's and cancel the model's
// unbalance; the correction run with them mounted is within the quality
// grade; the reports are written and read back.
//
// With KR7_SCREENSHOTS=<folder> the journey writes PNGs of a run being
// measured and of the result.

#include "tests/modules/balancer/gui/balancingpage_fixture.h"

#include "tests/modules/generator_source.h"
#include "tests/modules/program_start.h"
#include "ui/widgets/wndutils.h"

#include "device/instrument/instrument.h"
#include "device/instrument/modulsettings.h"
#include "ui/pages/measenginegui.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace baltest
{

class BalancingMeasured : public BalancingPage
{
  protected:
    // The rotor turns at 25 Hz; the model's vibration (mm/s) is given to
    // the generator as mV at the input (100 mV per g at the default
    // sensor), scaled so that the tones lie between about 100 and 600 mV.
    static constexpr double kTurnHz = 25.0;
    static constexpr double kMillivoltsPerUnit = 20.0;

    void SetUp() override
    {
        BalancingPage::SetUp();
        program_ = std::make_unique<modultest::ProgramStart>(work_.path());
        // The rotor's tones, which the tests write before each run.
        modultest::choose_generator("rotor.json");
        // Eight averages: a run lasts long enough to be seen measuring.
        ChangeRecord(L"Fan", [](k7700::BalancerRecord& record) { record.averages = 8; });
    }
    void TearDown() override
    {
        BalancingPage::TearDown();
        program_.reset();
    }

    ScreenModulBalancer* OpenMeasuring() { return Open(L"Fan"); }

    // The tones of both points (the model's vibration at point A on the
    // first input, at point B on the second), each a sine of the model's
    // amplitude and phase. The instrument reads a phase referred to the
    // tacho pulse: the model's phase plus one constant for every point and
    // run (where the pulse lies in the turn, the integration to velocity),
    // which the balancing cancels.
    void Tone(C a, C b)
    {
        char text[512];
        std::snprintf(text, sizeof text,
                      R"({"AC1": {"type": "sine", "ampl": %.6f, "freq": %.1f, "phase": %.6f},)"
                      R"( "AC2": {"type": "sine", "ampl": %.6f, "freq": %.1f, "phase": %.6f},)"
                      R"( "TACHO": {"type": "square", "ampl": 5000, "freq": %.1f}})",
                      std::abs(a) * kMillivoltsPerUnit, kTurnHz, degrees(a), std::abs(b) * kMillivoltsPerUnit,
                      kTurnHz, degrees(b), kTurnHz);
        kr7test::write_bytes(modultest::generator_folder() / "rotor.json", text);
    }

    UINT StartKey() const { return GetParam() < 2 ? VK_RETURN : SoftKeys::VkOf(0); }

    // Enter, then the measuring timer's ticks until the engine ends; the
    // dialogs that come up meanwhile are answered. `shot` is called once
    // with a live reading in view.
    bool Measure(ScreenModulBalancer* page, const std::function<void()>& shot = {})
    {
        Key(StartKey());
        if (!page->IsMeasuring())
            return false;
        bool shotTaken = !shot;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (page->IsMeasuring()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            responder_.Kick();
            timers_.source.advance(125);
            gui::PumpMessages(false);
            if (!shotTaken && page->MeasWnd() != nullptr && !page->MeasWnd()->StatusLine().IsEmpty()) {
                shot();
                shotTaken = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (int i = 0; i < 300; ++i) {
            responder_.Kick();
            gui::PumpMessages(false);
        }
        return true;
    }

    // The reading stored for a point of a run, as the model's complex value.
    static C Stored(const k7700::ProjectBalancer& project, int run, int point)
    {
        double amplitude = 0.0, phase = 0.0, speed = 0.0;
        if (!project.GetReadout(run, point, amplitude, phase, speed))
            return C(NAN, NAN);
        return polar(amplitude, phase);
    }

    std::unique_ptr<modultest::ProgramStart> program_;
};

TEST_P(BalancingMeasured, AMeasuredTwoPlaneJobCorrectsTheModelsUnbalance)
{
    const Rotor rotor;
    const C trial0 = polar(0.020, 0.0), trial1 = polar(0.015, 90.0);
    Tone(rotor.vibration(0, 0.0, 0.0), rotor.vibration(1, 0.0, 0.0));
    ScreenModulBalancer* page = OpenMeasuring();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->MeasWnd(), nullptr);
    const k7700::ProjectBalancer& project = page->Data().Project();

    // The initial run, measured: the readings are the model's up to one
    // common factor and turn (sensor and integration), the speed the
    // rotor's.
    ASSERT_TRUE(Measure(page, [&] {
        Screenshot("measuring");
        // The live readings stand in the rows' value windows.
        for (int point = 0; point < page->MeasWnd()->ColumnCount(); ++point)
            for (size_t r = 0; r < 3; ++r)
                EXPECT_EQ(GetWindowTextOf(&page->MeasWnd()->ColumnForm(point).at(r)->Value()),
                          page->MeasWnd()->ColumnRows(point).at(r).value);
    }));
    ASSERT_TRUE(project.IsRunComplete(0))
        << (responder_.boxes.empty() ? "" : sys::wide_to_utf8(responder_.boxes.back()));
    const C a0 = Stored(project, 0, 0), b0 = Stored(project, 0, 1);
    const C ratio = b0 / a0, modelRatio = rotor.vibration(1, 0.0, 0.0) / rotor.vibration(0, 0.0, 0.0);
    EXPECT_NEAR(std::abs(ratio), std::abs(modelRatio), 0.005 * std::abs(modelRatio));
    EXPECT_LE(angle_gap(degrees(ratio), degrees(modelRatio)), 0.5);
    double amplitude = 0.0, phase = 0.0, speed = 0.0;
    ASSERT_TRUE(project.GetReadout(0, 0, amplitude, phase, speed));
    EXPECT_NEAR(speed, kTurnHz * 60.0, 1.0);
    // Nothing was typed: the readings are marked measured.
    EXPECT_FALSE(project.GetEntry(0, 0)->entered);

    // The trial runs: each trial weight typed (F10), mounted on the model,
    // then measured. After the first the page asks whether it stays on
    // during the second (Enter: yes).
    const C trials[2] = {trial0, trial1};
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        Key(VK_DOWN);
        ASSERT_EQ(page->Data().CurrentRun(), t + 1);
        Key(TrialKey(), {fixed(std::abs(trials[t]) * 1000.0, 1), fixed(degrees(trials[t]), 1)});
        const bool firstStays = project.GetRecord().keep_trial_temporarily != 0;
        const C w0 = t == 0 || firstStays ? trials[0] : C(0.0);
        const C w1 = t == 1 ? trials[1] : C(0.0);
        Tone(rotor.vibration(0, w0, w1), rotor.vibration(1, w0, w1));
        ASSERT_TRUE(Measure(page));
        ASSERT_TRUE(project.IsRunComplete(t + 1));
    }
    Screenshot("measured_trial_run");

    // The result: each plane's correction is the calculation's and cancels
    // the model's unbalance.
    Key(VK_DOWN);
    ASSERT_EQ(page->MeasWnd()->Mode(), BalancerMeasWnd::kResultView);
    Screenshot("measured_result");
    C shown[2];
    ASSERT_NO_FATAL_FAILURE(ExpectCorrectionsCancel(page, rotor, shown));

    // The correction run: trial weights off, the shown weights on, as a
    // hand mounts them (a little off): what is left is within the quality
    // grade.
    Key(VK_DOWN);
    ASSERT_EQ(page->Data().CurrentRun(), 3);
    const C mounted[2] = {shown[0] + polar(0.0004, 10.0), shown[1] + polar(0.0003, -20.0)};
    Tone(rotor.vibration(0, mounted[0], mounted[1]), rotor.vibration(1, mounted[0], mounted[1]));
    ASSERT_TRUE(Measure(page));
    double quality = 0.0, unbalance = 0.0;
    ASSERT_TRUE(project.GetUnbalanceAndQuality(3, quality, unbalance))
        << (responder_.boxes.empty() ? "" : sys::wide_to_utf8(responder_.boxes.back()));
    EXPECT_LT(quality, project.GetRecord().quality_grade);

    // The reports from menu 1, read back: the RTF names the project, the CSV
    // holds the calculation's correction weights.
    Key(MenuKey());
    Key(VK_RETURN);
    const fs::path reports(sys::wide_to_utf8(k7700::app_paths().balancer_protocol_dir));
    ASSERT_TRUE(fs::exists(reports / "Fan.rtf"));
    EXPECT_NE(kr7test::read_bytes(reports / "Fan.rtf").find("\\u70?\\u97?\\u110? \\u50?"), std::string::npos);
    Key(MenuKey());
    Key(VK_DOWN);
    Key(VK_RETURN);
    std::ostringstream expected;
    project.WriteCsvReport(expected, "", k7700::BalancerCsvKeys());
    const std::string tail = expected.str().substr(expected.str().find("correction weight"));
    EXPECT_NE(kr7test::read_bytes(reports / "Fan.csv").find(tail.substr(0, tail.find('\n'))),
              std::string::npos);
}

TEST_P(BalancingMeasured, TheOnlineMeterMeasuresUntilStoppedAndKeepsTheLastReading)
{
    ChangeRecord(L"Fan", [](k7700::BalancerRecord& record) {
        record.meas_mode = 0;
        record.averages = 2;
    });
    const Rotor rotor;
    Tone(rotor.vibration(0, 0.0, 0.0), rotor.vibration(1, 0.0, 0.0));
    ScreenModulBalancer* page = OpenMeasuring();
    ASSERT_NE(page, nullptr);
    // The module's stored trigger falls on the falling edge; the balancer
    // refers its phases to the tacho's rising edge.
    for (uint32_t m = 0; m < GlobalInstrument().GetModulCount(); ++m)
        GlobalInstrument().GetModul(m)->triggerDefaults.slope = 1;
    Key(StartKey());
    ASSERT_TRUE(page->IsMeasuring());
    for (uint32_t m = 0; m < GlobalInstrument().GetModulCount(); ++m) {
        EXPECT_EQ(GlobalInstrument().GetModul(m)->trigger.source, k7700::TRIGGER_TACHO);
        EXPECT_EQ(GlobalInstrument().GetModul(m)->trigger.slope, 0);
    }
    // Many readings later it still measures; the keys of the run wait.
    for (int tick = 0; tick < 40; ++tick) {
        responder_.Kick();
        timers_.source.advance(125);
        gui::PumpMessages(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(page->IsMeasuring());
    EXPECT_FALSE(page->Data().Project().RunHasAnyValue(0));
    Key(EditKey());
    EXPECT_TRUE(responder_.prompts.empty());
    // Escape (STOP) ends it; the readings of both points are stored.
    Key(VK_ESCAPE);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (page->IsMeasuring() && std::chrono::steady_clock::now() < end) {
        responder_.Kick();
        timers_.source.advance(125);
        gui::PumpMessages(false);
    }
    ASSERT_FALSE(page->IsMeasuring());
    ASSERT_TRUE(page->IsProjectOpen());
    const k7700::ProjectBalancer& project = page->Data().Project();
    ASSERT_TRUE(project.IsRunComplete(0));
    const C ratio = Stored(project, 0, 1) / Stored(project, 0, 0);
    const C model = rotor.vibration(1, 0.0, 0.0) / rotor.vibration(0, 0.0, 0.0);
    EXPECT_NEAR(std::abs(ratio), std::abs(model), 0.005 * std::abs(model));
    EXPECT_LE(angle_gap(degrees(ratio), degrees(model)), 0.5);
}

TEST_P(BalancingMeasured, AProjectClosedWhileMeasuringEndsTheMeasurementFirst)
{
    ChangeRecord(L"Fan", [](k7700::BalancerRecord& record) { record.meas_mode = 0; });
    const Rotor rotor;
    Tone(rotor.vibration(0, 0.0, 0.0), rotor.vibration(1, 0.0, 0.0));
    ScreenModulBalancer* page = OpenMeasuring();
    ASSERT_NE(page, nullptr);
    Key(StartKey());
    ASSERT_TRUE(page->IsMeasuring());
    timers_.source.advance(125);
    gui::PumpMessages(false);
    // As the framework closes a project when the page must go at once.
    page->CloseCurrentProject(true);
    EXPECT_FALSE(page->IsMeasuring()) << "no engine left writing into freed buffers";
    EXPECT_EQ(MeasEngineGuiUtils::Instance(), nullptr);
    EXPECT_EQ(page->MeasWnd(), nullptr);
    k7700::ProjectBalancer stored;
    EXPECT_EQ(stored.Load(k7700::app_paths().balancer_dir, L"Fan"), 0);
}

TEST_P(BalancingMeasured, OneSensorForBothPlanesMeasuresThePointsOneAfterTheOther)
{
    {
        // Both planes measured by the sensor on the first input.
        k7700::ProjectBalancer fan;
        ASSERT_EQ(fan.Load(k7700::app_paths().balancer_dir, L"Fan"), 0);
        std::vector<k7700::BalancerPlaneEntry> entries = fan.GetPlaneEntries();
        ASSERT_EQ(entries.size(), 2u);
        entries[0].point = 0;
        entries[1].point = 0;
        ASSERT_TRUE(fan.SetPlaneEntries(entries));
        ASSERT_EQ(fan.Save(), 0);
    }
    const Rotor rotor;
    const C a = rotor.vibration(0, 0.0, 0.0), b = rotor.vibration(1, 0.0, 0.0);
    // The sensor at point A.
    Tone(a, C(0.0));
    ScreenModulBalancer* page = OpenMeasuring();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Data().SelectedPoint(), 0);
    // Left does nothing at the first point.
    Key(VK_LEFT);
    EXPECT_EQ(page->Data().SelectedPoint(), 0);
    ASSERT_TRUE(Measure(page));
    const k7700::ProjectBalancer& project = page->Data().Project();
    EXPECT_TRUE(project.EntryHasValue(0, 0));
    EXPECT_FALSE(project.EntryHasValue(0, 1));
    // Only the selected point's rows take input; the other point's wait.
    const auto rows_enabled = [page](int point) {
        std::vector<bool> enabled;
        for (const auto& form : page->MeasWnd()->ColumnForm(point))
            enabled.push_back(form->Value().IsWindowEnabled() != FALSE &&
                              form->Label().IsWindowEnabled() != FALSE);
        return enabled;
    };
    ASSERT_FALSE(page->MeasWnd()->ColumnForm(1).empty());
    EXPECT_EQ(rows_enabled(0), std::vector<bool>(page->MeasWnd()->ColumnForm(0).size(), true));
    EXPECT_EQ(rows_enabled(1), std::vector<bool>(page->MeasWnd()->ColumnForm(1).size(), false));
    // Right: the sensor moved to point B, whose tone now is on the input.
    Key(VK_RIGHT);
    ASSERT_EQ(page->Data().SelectedPoint(), 1);
    EXPECT_EQ(rows_enabled(0), std::vector<bool>(page->MeasWnd()->ColumnForm(0).size(), false));
    EXPECT_EQ(rows_enabled(1), std::vector<bool>(page->MeasWnd()->ColumnForm(1).size(), true));
    Tone(b, C(0.0));
    ASSERT_TRUE(Measure(page));
    ASSERT_TRUE(project.IsRunComplete(0));
    Screenshot("shared_sensor");
    const C ratio = Stored(project, 0, 1) / Stored(project, 0, 0);
    EXPECT_NEAR(std::abs(ratio), std::abs(b / a), 0.005 * std::abs(b / a));
    EXPECT_LE(angle_gap(degrees(ratio), degrees(b / a)), 0.5);
    Key(VK_LEFT);
    EXPECT_EQ(page->Data().SelectedPoint(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BalancingMeasured, ::testing::ValuesIn(uitest::kLayouts));

} // namespace baltest
