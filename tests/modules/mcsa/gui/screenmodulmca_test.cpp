// The motor-current page in the running window: the settings dialog opens
// with the page and makes the window; Enter measures the generated currents of
// a three-phase motor and shows the phases (the speed and line frequency
// detected first, or asked for when the detection finds none); Esc leaves,
// and the instrument has its own sensors again.

#include "modules/mcsa/gui/screenmodulmca.h"

#include "tests/modules/modulwindow.h"
#include "tests/ui/graph_dialog_script.h"
#include "tests/ui/used_sensors_box.h"

#include "app/iniconfig.h"
#include "core/base/unitconv.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "engine/measengine.h"
#include "files/moduleglobals.h"
#include "graphs/gui/graphspectrum.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/viewrange.h"
#include "model/param/speedsource.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/textlog.h"
#include "platform/gui/vkeys.h"
#include "text/channelnames.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/sensortexts.h"
#include "text/unittexts.h"
#include "ui/dialogs/dlgselectspeed.h"
#include "ui/dialogs/graphdialog.h"
#include "ui/dialogs/menudialog.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <tuple>

namespace
{

using modultest::ModulWindow;

std::wstring mca_status_field(Screen& page, int field)
{
    const CString* text = page.KeyStrip1().GetTextRef(field, CMyStatusBar::kLeft);
    return text ? text->str() : std::wstring();
}

// Answers every message box with Enter from a timer, keeping its texts;
// a timer leaves the test's own message pumps free to end. A choice among
// detected values takes its first row (the strongest peak); a text entry
// is cancelled.
class McaBoxAnswerer : public CWnd
{
  public:
    McaBoxAnswerer()
    {
        Create(nullptr, nullptr, WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0);
        SetTimer(1, 20, nullptr);
    }
    ~McaBoxAnswerer() override
    {
        KillTimer(1);
        DestroyWindow();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_TIMER)
            return CWnd::WindowProc(message, wParam, lParam);
        CWnd* modal = gui::current_modal_window();
        if (modal == nullptr || modal == answered_)
            return 0;
        answered_ = modal;
        if (auto* box = dynamic_cast<CMsgDlg*>(modal)) {
            shown.push_back(box->MainText().str() + L"|" + box->DetailText().str());
            uitest::DialogScript::press(VK_RETURN);
        } else if (dynamic_cast<DlgSelectSpeed*>(modal) != nullptr) {
            ++choices;
            uitest::DialogScript::press(VK_RETURN);
        } else if (dynamic_cast<CTextEditDlg*>(modal) != nullptr) {
            ++entries;
            uitest::DialogScript::press(VK_ESCAPE);
        } else {
            answered_ = nullptr;
        }
        return 0;
    }
    std::vector<std::wstring> shown;
    // Choices among detected values and text entries answered.
    int choices = 0;
    int entries = 0;

  private:
    CWnd* answered_ = nullptr;
};

class Mca : public ModulWindow
{
  protected:
    void SetUp() override
    {
        ModulWindow::SetUp();
        GlobalModuleSettings().mca = McaSettings{};
        // The motor's line frequency and speed as typed in the settings.
        GlobalConfig().SetFloat(L"MCA", L"line freq", 50.0f);
        GlobalConfig().SetFloat(L"MCA", L"speed freq", 48.0f);
        // A 50 Hz supply: three phase currents 120 degrees apart.
        Generate(R"({"AC1": {"type": "sine", "ampl": 100, "freq": 50, "phase": 0},)"
                 R"( "AC2": {"type": "sine", "ampl": 100, "freq": 50, "phase": 120},)"
                 R"( "AC3": {"type": "sine", "ampl": 100, "freq": 50, "phase": 240}})");
    }
    ScreenModulMca* OpenAccepting()
    {
        StartWindow();
        BeforePage();
        uitest::DialogScript script;
        uitest::close_used_sensors_box(script, &usedSensors);
        script.key(VK_ESCAPE);
        script.start();
        auto* page = SwitchTo<ScreenModulMca>(MODUL_MCSA);
        EXPECT_TRUE(script.finished());
        return page;
    }
    // The lines of the box of the sensors in use that the page showed as it
    // opened; empty without one.
    std::wstring usedSensors;
    // What the instrument is set to once the window has read it.
    virtual void BeforePage() {}
};

TEST_P(Mca, MeasuresTheCurrentsOfThreePhasesOnItsOwnSensors)
{
    // The page's sensor of channel 1 differs from the instrument's own.
    Instrument& instrument = GlobalInstrument();
    k7700::Sensor own = *instrument.GetChannel(0);
    k7700::Sensor current = own;
    current.sensitivity = own.sensitivity * 2;
    GlobalModuleSettings().mca.sensors[0] = current;

    auto* page = OpenAccepting();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Window(), nullptr);
    EXPECT_EQ(mca_status_field(*page, 0), lang::Moduls::MCSA() + std::wstring(L" ") + lang::MCA::Rotor());
    EXPECT_EQ(instrument.GetChannel(0)->sensitivity, current.sensitivity);
    // Opening, the page showed the four sensors it measures on, the first
    // with its own sensitivity.
    const std::wstring label = SensorLabel(&current).str();
    const std::wstring first = (label.empty() ? label : label + L" ") +
                               std::wstring(lang::Common::PrepositionOn_OnChannel()) + L" " +
                               ChannelName(0).str() + L": " + SensorText(current, nullptr, false).str();
    EXPECT_EQ(usedSensors.substr(0, usedSensors.find(L'\n')), first) << sys::wide_to_utf8(usedSensors);
    EXPECT_EQ(std::count(usedSensors.begin(), usedSensors.end(), L'\n'), 3) << sys::wide_to_utf8(usedSensors);
    ASSERT_NE(dynamic_cast<k7700::DataBufferMca*>(page->Buffer()), nullptr);

    McaBoxAnswerer answerer;
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return page->Window() && page->Window()->ShownResult().valid; }));
    ASSERT_TRUE(RunUntil([&] { return page->Window()->DrawnWithResult(); }));
    const WndMca::Shown reading = page->Window()->ShownResult();
    EXPECT_NEAR(reading.lineFrequency, 50.0f, 1.0f);
    // 100 mV peak on 100 mV per unit: 0.707 RMS; phase 1 reads half of it
    // through the page's own sensor of twice the sensitivity.
    EXPECT_NEAR(reading.currents[1], 0.7071f, 0.02f);
    EXPECT_NEAR(reading.currents[2], 0.7071f, 0.02f);
    EXPECT_NEAR(reading.currents[0], reading.currents[1] / 2, 0.01f);
    // Balanced phases: 120 degrees between each pair.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(std::abs(reading.phasors[i]), 120.0f, 2.0f) << i;
    SettledScreenshot("mca_measured");

    // One result ends the measurement; Esc then leaves the page.
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    Press(VK_ESCAPE);
    ASSERT_TRUE(RunUntil([&] { return CurrentScreen() != page; }));
    // The instrument's own sensor is back; the page keeps its own.
    EXPECT_EQ(instrument.GetChannel(0)->sensitivity, own.sensitivity);
    EXPECT_EQ(GlobalModuleSettings().mca.sensors[0].sensitivity, current.sensitivity);
}

// At the end of a measurement the conditions of the motor's reading are
// told once in a message: the speed typed lies above the synchronous one.
TEST_P(Mca, TellsTheConditionsOfTheReadingOnceWhenItEnds)
{
    GlobalConfig().SetFloat(L"MCA", L"speed freq", 60.0f);
    auto* page = OpenAccepting();
    ASSERT_NE(page, nullptr);
    McaBoxAnswerer answerer;
    // The generator is not paced: the one reading may start and end inside
    // the key's own message pumps. Enter makes a fresh window, so a valid
    // result shows that it measured.
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    ASSERT_TRUE(page->Window()->ShownResult().valid);
    ASSERT_TRUE(RunUntil([&] { return !answerer.shown.empty(); }));
    EXPECT_EQ(answerer.shown, std::vector<std::wstring>{std::wstring(lang::Error::HiSpeed()) + L"|"});
    // Told once: the page stays quiet until the next measurement.
    wndtest::pump_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(answerer.shown.size(), 1u);
}

// The visible range (Hz) of a spectrum buffer.
std::pair<double, double> mca_visible_range(k7700::DataBuffer& spectrum)
{
    std::lock_guard<sys::CriticalSection> guard(spectrum.GetLock());
    const k7700::ViewRange& v = spectrum.viewState;
    return {v.origin + v.step * v.first, v.origin + v.step * v.last};
}

bool mca_markers_shown(k7700::DataBuffer& spectrum, int32_t set)
{
    std::lock_guard<sys::CriticalSection> guard(spectrum.GetLock());
    const auto found = spectrum.analysisMapA.find(set);
    return found != spectrum.analysisMapA.end() && found->second.shown;
}

// How a spectrum's amplitudes are drawn: the scale kind (2: decibels) and
// the decibel span.
std::pair<int32_t, double> mca_amplitude_scale(k7700::DataBuffer& spectrum)
{
    std::lock_guard<sys::CriticalSection> guard(spectrum.GetLock());
    return {spectrum.item.measParams.scaleKind, spectrum.item.measParams.decibelSpan};
}

// After a measurement the keys show the rotor, eccentricity and
// power-quality views above the evaluation, each over its own range with
// its markers, name the view in the status line, and move the cursor.
TEST_P(Mca, ItsKeysShowTheThreeSpectrumViewsAndMoveTheCursor)
{
    GlobalConfig().SetInt(L"MCA", L"rotor bars", 10);
    auto* page = OpenAccepting();
    ASSERT_NE(page, nullptr);
    McaBoxAnswerer answerer;
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    WndMca& window = *page->Window();
    ASSERT_TRUE(window.ShownResult().valid);
    auto& motor = dynamic_cast<k7700::DataBufferMca&>(*page->Buffer());
    k7700::DataBufferMca::DisplayRanges ranges;
    {
        std::lock_guard<sys::CriticalSection> guard(motor.GetLock());
        ranges = motor.ranges;
    }
    // The keys of both layouts: F10, F2 and Tab; on the panel F3 to F5 and
    // F7.
    const UINT rotor = panel() ? VK_F3 : VK_F10, quality = panel() ? VK_F4 : VK_TAB,
               eccentricity = panel() ? VK_F5 : VK_F2;
    const std::wstring title = lang::Moduls::MCSA();
    const double df = [&] {
        std::lock_guard<sys::CriticalSection> guard(motor.GetPhaseSpectrum(0)->GetLock());
        return motor.GetPhaseSpectrum(0)->viewState.step;
    }();
    ASSERT_GT(df, 0.0);

    EXPECT_TRUE(window.IsSpectrumViewShown());
    EXPECT_EQ(mca_status_field(*page, 0), title + L" " + lang::MCA::Rotor());
    // Both spectra in decibels, 100 dB deep.
    const std::pair<int32_t, double> wide{2, 100.0}, deep{2, 140.0};
    EXPECT_EQ(mca_amplitude_scale(*motor.GetMainSpectrum()), wide);
    EXPECT_EQ(mca_amplitude_scale(*motor.GetPhaseSpectrum(0)), wide);
    // The phases' channels are the settings'; the line names none.
    EXPECT_EQ(mca_status_field(*page, 1), L"");
    SettledScreenshot("mca_rotor");

    Press(eccentricity);
    EXPECT_TRUE(window.IsValue1ViewShown());
    EXPECT_EQ(window.GetUpperGraph()->buffer, motor.GetPhaseSpectrum(0));
    EXPECT_EQ(mca_status_field(*page, 0), title + L" " + lang::MCA::Eccentricity());
    auto [from, to] = mca_visible_range(*motor.GetPhaseSpectrum(0));
    EXPECT_NEAR(from, ranges.range3[0], df);
    EXPECT_NEAR(to, ranges.range3[1], df);
    // 10 bars at 48 Hz: the rotor-bar pass frequency 480 Hz, within 4 fL.
    EXPECT_NEAR((from + to) / 2, 10 * 48.0, df);
    EXPECT_TRUE(mca_markers_shown(*motor.GetPhaseSpectrum(0), 1));
    EXPECT_FALSE(mca_markers_shown(*motor.GetPhaseSpectrum(0), 2));
    // The rotor-bar sidebands lie deep below the supply line: 140 dB.
    EXPECT_EQ(mca_amplitude_scale(*motor.GetPhaseSpectrum(0)), deep);
    SettledScreenshot("mca_eccentricity");

    Press(quality);
    EXPECT_TRUE(window.IsValue2ViewShown());
    EXPECT_EQ(mca_status_field(*page, 0), title + L" " + lang::MCA::PowerQuality());
    std::tie(from, to) = mca_visible_range(*motor.GetPhaseSpectrum(0));
    EXPECT_NEAR(from, 0.0, df);
    EXPECT_NEAR(to, 15 * 50.0, df);
    EXPECT_FALSE(mca_markers_shown(*motor.GetPhaseSpectrum(0), 1));
    EXPECT_TRUE(mca_markers_shown(*motor.GetPhaseSpectrum(0), 2));
    EXPECT_EQ(mca_amplitude_scale(*motor.GetPhaseSpectrum(0)), wide);
    SettledScreenshot("mca_power_quality");

    Press(rotor);
    EXPECT_TRUE(window.IsSpectrumViewShown());
    EXPECT_EQ(window.GetUpperGraph()->buffer, motor.GetMainSpectrum());
    std::tie(from, to) = mca_visible_range(*motor.GetMainSpectrum());
    const double mainDf = motor.GetMainSpectrum()->viewState.step;
    EXPECT_NEAR(from, ranges.range1[0], mainDf);
    EXPECT_NEAR(to, ranges.range1[1], mainDf);

    // The cursor (a key of the panel layout): off until its key, then it
    // comes into the view and the arrows move it a line.
    EXPECT_FALSE(window.CursorShown());
    if (!panel())
        return;
    Press(VK_F7);
    ASSERT_TRUE(window.CursorShown());
    const auto cursor = [&] {
        std::lock_guard<sys::CriticalSection> guard(motor.GetMainSpectrum()->GetLock());
        const k7700::ViewRange& v = motor.GetMainSpectrum()->viewState;
        EXPECT_GE(v.cursor, v.first);
        EXPECT_LE(v.cursor, v.last);
        return v.cursor;
    };
    Press(VK_RIGHT);
    const int32_t placed = cursor();
    Press(VK_RIGHT);
    EXPECT_EQ(cursor(), placed + 1);
    Press(VK_LEFT);
    EXPECT_EQ(cursor(), placed);
    SettledScreenshot("mca_rotor_cursor");
}

// Without rotor bars there is no eccentricity view: its key rests.
TEST_P(Mca, WithoutRotorBarsTheEccentricityKeyRests)
{
    auto* page = OpenAccepting();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(ScreenModulMca::Params().mcsaCount2, 0);
    ASSERT_NE(page->Window(), nullptr);
    EXPECT_FALSE(panel() ? SoftKeys::IsKeyEnabledAt(softkey::kF5) : KeyLegend::IsKeyEnabled(VK_F2));
    Press(panel() ? VK_F5 : VK_F2);
    EXPECT_TRUE(page->Window()->IsSpectrumViewShown());
    EXPECT_EQ(mca_status_field(*page, 0), lang::Moduls::MCSA() + std::wstring(L" ") + lang::MCA::Rotor());
}

// The settings are the graph settings dialog over the module's
// motor-current measurement, its type row hidden; it opens with the page and
// again on the settings key. Esc keeps the settings.
TEST_P(Mca, TheSettingsAreTheGraphDialogOfAMotorCurrentMeasurement)
{
    StartWindow();
    GlobalConfig().SetInt(L"MCA", L"pole pairs", 2);
    GlobalConfig().SetInt(L"MCA", L"rotor bars", 28);
    const auto settings_dialog = [] { return dynamic_cast<CGraphDialog*>(gui::current_modal_window()); };
    struct Seen {
        bool open = false;
        bool typeRowHidden = false;
        k7700::MeasDefinition definition;
        std::vector<std::wstring> labels;
    };
    const auto look = [&](Seen& seen) {
        auto script = std::make_unique<uitest::DialogScript>();
        uitest::close_used_sensors_box(*script);
        script->when([&] { return settings_dialog() != nullptr; }, "the settings dialog");
        script->then([] {}).then([&, settings_dialog] {
            CGraphDialog* d = settings_dialog();
            seen.open = true;
            seen.typeRowHidden = d->hideTypeRow != 0;
            d->GetResult(seen.definition, nullptr);
            for (int i = 0; i < d->Count(); ++i)
                seen.labels.push_back(d->Row(i)->label.str());
        });
        script->key(VK_ESCAPE);
        script->start();
        return script;
    };
    Seen opened;
    ScreenModulMca* page = nullptr;
    {
        auto script = look(opened);
        page = SwitchTo<ScreenModulMca>(MODUL_MCSA);
        EXPECT_TRUE(script->finished());
    }
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(opened.open);
    EXPECT_TRUE(opened.typeRowHidden);
    EXPECT_EQ(std::count(opened.labels.begin(), opened.labels.end(), std::wstring(lang::MeasDlg::DataType())),
              0);
    EXPECT_EQ(opened.definition.cell_type.dataType, k7700::DT_MCSA);
    EXPECT_EQ(opened.definition.cell_type.params.mcsa.mcsaCount1, 2);
    EXPECT_EQ(opened.definition.cell_type.params.mcsa.mcsaCount2, 28);
    EXPECT_NE(page->Window(), nullptr) << "the window is made after the dialog";

    Seen menu;
    {
        auto script = look(menu);
        Press(panel() ? VK_F10 : VK_F7); // the settings key
        EXPECT_TRUE(script->finished());
    }
    ASSERT_TRUE(menu.open);
    EXPECT_TRUE(menu.typeRowHidden);
    EXPECT_EQ(menu.definition.cell_type.dataType, k7700::DT_MCSA);
    EXPECT_EQ(ScreenModulMca::Params().mcsaCount1, 2);
    EXPECT_EQ(ScreenModulMca::Params().mcsaCount2, 28);
}

// The settings dialog shows the motor: its phases (three while a module has
// three AC channels), poles, rotor bars and the line and speed frequencies;
// the keys change them and Save keeps them as the page's settings. Eight
// poles typed are four pole pairs; one phase takes the second and third
// phase rows away. Beside a phase stands what is wrong with its channel's
// sensor, beside a line frequency left to detection the channel it is
// detected from.
TEST_P(Mca, TheSettingsRowsEditTheMotorByKeys)
{
    StartWindow();
    GlobalConfig().SetInt(L"MCA", L"pole pairs", 2);
    GlobalConfig().SetInt(L"MCA", L"rotor bars", 0);
    // Current clamps on phases 1 and 3; phase 2 has a sensor of
    // acceleration.
    GlobalModuleSettings().mca.sensors[0].unit = k7700::units::A;
    GlobalModuleSettings().mca.sensors[1].unit = k7700::units::gAcc;
    GlobalModuleSettings().mca.sensors[2].unit = k7700::units::A;
    std::deque<std::wstring> typed{L"8"};
    TypeInto(typed);
    using Rows = std::vector<std::pair<std::wstring, std::wstring>>;
    const auto dialog = [] { return dynamic_cast<CGraphDialog*>(gui::current_modal_window()); };
    const auto note = [dialog](Rows& out, Rows& beside) {
        out.clear();
        beside.clear();
        CGraphDialog* d = dialog();
        for (int i = 0; i < d->Count(); ++i) {
            out.emplace_back(d->Row(i)->label.str(), d->Row(i)->valueText.str());
            if (!d->Row(i)->subText.IsEmpty())
                beside.emplace_back(d->Row(i)->label.str(), d->Row(i)->subText.str());
        }
    };
    uitest::DialogScript script;
    const auto choose = [&script](const std::wstring& label, const std::wstring& text) {
        uitest::pick_graph_choice(script, label, text);
    };
    Rows opened, edited, openedBeside, editedBeside;
    uitest::close_used_sensors_box(script);
    script.when([dialog] { return dialog() != nullptr; }, "the settings dialog");
    script.then([] {}).then([&] {
        note(opened, openedBeside);
        Screenshot("mca_settings");
    });
    choose(L"Poles", lang::MeasDlg::user());
    choose(L"Line Frequency [Hz]", lang::MCADlg::detect());
    choose(L"3 Phases", L"no");
    // The rebuilt rows painted before the picture.
    script.then([] {}).then([] {}).then([] {}).then([&] {
        note(edited, editedBeside);
        Screenshot("mca_settings_one_phase");
    });
    script.key(VK_LEFT); // Save
    script.start();
    ScreenModulMca* page = SwitchTo<ScreenModulMca>(MODUL_MCSA);
    EXPECT_TRUE(script.finished());
    ASSERT_NE(page, nullptr);

    const std::wstring speed = L"Speed Frequency [Hz]";
    const std::wstring save = lang::Buttons::Save();
    EXPECT_EQ(opened, (Rows{{L"3 Phases", L"yes"},
                            {L"Phase 1", L"1"},
                            {L"Phase 2", L"2"},
                            {L"Phase 3", L"3"},
                            {L"Poles", L"4"},
                            {L"Rotor Bars", L"undef"},
                            {L"Line Frequency [Hz]", L"50"},
                            {speed, L"48"},
                            {save, L""}}));
    EXPECT_EQ(edited, (Rows{{L"3 Phases", L"no"},
                            {L"Phase 1", L"1"},
                            {L"Poles", L"8"},
                            {L"Rotor Bars", L"undef"},
                            {L"Line Frequency [Hz]", L"detect"},
                            {speed, L"48"},
                            {save, L""}}));
    const std::wstring improper = lang::SpeedDetection::ImproperSensor();
    EXPECT_EQ(openedBeside, (Rows{{L"Phase 2", improper}}));
    EXPECT_EQ(editedBeside, (Rows{{L"Line Frequency [Hz]", L"from AC 1"}}));
    const k7700::McsaParams kept = ScreenModulMca::Params();
    EXPECT_FALSE(kept.threeChannels);
    EXPECT_EQ(kept.mcsaCount1, 4);
    EXPECT_LE(kept.mcsaValue1, 0.0f);
    EXPECT_EQ(GlobalConfig().GetInt(L"MCA", L"pole pairs", 0), 4);
}

// The motor of the detection tests: 50 Hz supply, two pole pairs (25 Hz
// synchronous), its shaft at 24 Hz on the tacho input.
constexpr double kMcaSupplyHz = 50.0;
constexpr double kMcaShaftHz = 24.0;

class McaDetecting : public Mca
{
  protected:
    void SetUp() override
    {
        Mca::SetUp();
        GenerateMotor(true);
        GlobalConfig().SetInt(L"MCA", L"pole pairs", 2);
        // Both left to detection.
        GlobalConfig().SetFloat(L"MCA", L"line freq", -1.0f);
        GlobalConfig().SetFloat(L"MCA", L"speed freq", -1.0f);
        // The page's current clamps: 100 mV per ampere.
        for (k7700::Sensor& clamp : GlobalModuleSettings().mca.sensors) {
            clamp = *GlobalInstrument().GetChannel(0);
            clamp.unit = k7700::units::A;
        }
    }
    // The shaft's speed comes from the tacho input.
    void BeforePage() override
    {
        GlobalInstrument().GetModul(0)->pointSettings.speed_source =
            k7700::SpeedSourceParam::Create(k7700::SPEED_SOURCE_TACHO);
    }
    // The speed typed in the user's speed unit.
    static std::wstring SpeedTyped(double hz)
    {
        const k7700::Unit unit = SpeedUnit();
        const double value = k7700::convert_value(hz, &k7700::units::Hz, &unit);
        return std::to_wstring(static_cast<long long>(std::lround(value)));
    }
    // The three phases, with the shaft's pulses or without a tacho signal.
    void GenerateMotor(bool tacho)
    {
        std::string json = R"({"AC1": {"type": "sine", "ampl": 100, "freq": 50, "phase": 0},)"
                           R"( "AC2": {"type": "sine", "ampl": 100, "freq": 50, "phase": 120},)"
                           R"( "AC3": {"type": "sine", "ampl": 100, "freq": 50, "phase": 240})";
        if (tacho)
            json += R"(, "TACHO": {"type": "square", "ampl": 5000, "freq": 24})";
        Generate(json + "}");
    }
    // The speed and line frequency the motor's reading was planned with.
    static std::pair<double, double> Planned(ScreenModulMca& page)
    {
        auto* mca = dynamic_cast<k7700::DataBufferMca*>(page.Buffer());
        if (mca == nullptr)
            return {0.0, 0.0};
        std::lock_guard<sys::CriticalSection> guard(mca->GetLock());
        return {mca->plan.speed, mca->plan.supply};
    }
};

// Enter first measures the shaft's speed on the tacho input and a spectrum
// of phase 1 for the line frequency (its strongest line is chosen), then the
// motor's currents at those values, followed by the count-down.
TEST_P(McaDetecting, DetectsTheLineFrequencyAndTheSpeedBeforeItMeasures)
{
    // At four times a board's pace. Each reading's first block waits for
    // the gate: the detection is still running after Enter, however long
    // the key's handling took, and so is the motor's reading after the
    // detection has ended.
    const auto gate = std::make_shared<modultest::FirstBlockGate>();
    modultest::play_generators_from(GeneratorFolder().wstring(), 4.0, gate);
    auto* page = OpenAccepting();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(ScreenModulMca::Params().mcsaCount1, 2);
    McaBoxAnswerer answerer;
    gate->Close();
    Press(VK_RETURN);
    ASSERT_TRUE(page->IsDetectionRunning());
    ASSERT_NE(page->Detection()->NoticeShown(), nullptr);
    EXPECT_EQ(page->Detection()->NoticeShown()->str(), lang::SpeedDetection::LineFreqAndSpeedDetection());
    SettledScreenshot("mca_detecting");

    // The detection reads and ends; the motor's measurement starts at the
    // values (its reading held until the checks below have seen it).
    gate->LetOneThrough();
    ASSERT_TRUE(RunUntil([&] { return !page->IsDetectionRunning(); }));
    EXPECT_EQ(answerer.choices, 1);
    EXPECT_EQ(answerer.entries, 0);
    EXPECT_NEAR(page->detectedSpeed.ConvertTo(k7700::units::Hz).GetValue(), kMcaShaftHz, 0.1);
    EXPECT_EQ(page->detectedSpeedSet, 1);
    EXPECT_NEAR(page->detectedLineFrequency.ConvertTo(k7700::units::Hz).GetValue(), kMcaSupplyHz, 1.0);
    ASSERT_TRUE(page->IsMeasuring());
    // Handed to the module for this measurement.
    EXPECT_NEAR(GlobalInstrument().GetModul(0)->reference.value, kMcaShaftHz, 0.1);
    EXPECT_NEAR(GlobalInstrument().GetModul(0)->speed2Value, kMcaSupplyHz, 1.0);
    const auto [speed, supply] = Planned(*page);
    EXPECT_NEAR(speed, kMcaShaftHz, 0.1);
    EXPECT_NEAR(supply, kMcaSupplyHz, 1.0);
    // A slip of 1 Hz parts the sidebands at 0.25 Hz: a reading of 4 s,
    // which the count-down follows.
    ASSERT_NE(page->CountDown(), nullptr);
    EXPECT_GE(page->CountDown()->Total(), 4);
    SettledScreenshot("mca_counting_down");

    gate->Open();
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    const WndMca::Shown reading = page->Window()->ShownResult();
    ASSERT_TRUE(reading.valid);
    EXPECT_NEAR(reading.lineFrequency, kMcaSupplyHz, 1.0);
    EXPECT_NEAR(reading.rotorSpeed, kMcaShaftHz, 0.1);
    EXPECT_NEAR(reading.synchronousSpeed, 25.0, 0.5);
    // A known speed: no "Low speed" among the reading's conditions.
    wndtest::pump_until([] { return false; }, std::chrono::milliseconds(300));
    for (const std::wstring& box : answerer.shown)
        EXPECT_EQ(box.find(lang::Error::LoSpeed()), std::wstring::npos) << box;
    // The values were this measurement's: the modules hold none after it.
    EXPECT_EQ(GlobalInstrument().GetModul(0)->reference.value, 0.0);
    EXPECT_EQ(GlobalInstrument().GetModul(0)->speed2Value, 0.0);
}

// Values typed in the settings need no detection: the measurement starts at
// once and reads with them.
TEST_P(McaDetecting, TypedValuesStartTheMeasurementAtOnce)
{
    GlobalConfig().SetFloat(L"MCA", L"line freq", 50.0f);
    GlobalConfig().SetFloat(L"MCA", L"speed freq", 24.0f);
    GenerateMotor(false);
    auto* page = OpenAccepting();
    ASSERT_NE(page, nullptr);
    McaBoxAnswerer answerer;
    // The reading of the unpaced generator may end inside the key's pumps:
    // its result shows that it ran.
    Press(VK_RETURN);
    EXPECT_FALSE(page->IsDetectionRunning());
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    const WndMca::Shown reading = page->Window()->ShownResult();
    ASSERT_TRUE(reading.valid);
    EXPECT_NEAR(reading.rotorSpeed, kMcaShaftHz, 1e-3);
    EXPECT_NEAR(reading.lineFrequency, kMcaSupplyHz, 1e-3);
    wndtest::pump_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(answerer.choices + answerer.entries, 0);
    for (const std::wstring& box : answerer.shown)
        EXPECT_EQ(box.find(lang::Error::LoSpeed()), std::wstring::npos) << box;
}

// Phases that carry no current leave the line-frequency detection without a
// line to offer: only the manual entry is offered, the line frequency is
// asked for, one beyond the limit is refused with its message and asked
// again, and the motor is measured at the one typed and the tacho's speed.
TEST_P(McaDetecting, WithoutCurrentTheLineFrequencyIsAskedForAndABadOneRefused)
{
    Generate(R"({"TACHO": {"type": "square", "ampl": 5000, "freq": 24}})");
    auto* page = OpenAccepting();
    ASSERT_NE(page, nullptr);
    // The key legend's digit key 0 shows its digit in the large key font
    // and under it the caption ".-e" in that same font (the legend's typing
    // keys have no caption font of their own), with the caption's baseline
    // halfway between the digit's box and the key's bottom: on the legend's
    // keys, 86 pixels high in both key-legend layouts, the two line boxes
    // overlap, the glyphs do not.
    PrescribedOverlap(L"0", L".-e");

    std::vector<std::wstring> offered, prompts, boxes;
    bool detectingWhenAsked = false;
    const auto modal_entry = [] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()); };
    const auto type_into_entry = [&](uitest::DialogScript& s, const std::wstring& text) {
        s.when([modal_entry] { return modal_entry() != nullptr; }, "the line-frequency entry")
            .then([&prompts, modal_entry, text] {
                CString prompt;
                modal_entry()->PromptLabel().GetWindowText(prompt);
                prompts.push_back(prompt.str());
                for (wchar_t c : text)
                    CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
            })
            .then([this, text] { Screenshot("mca_line_typed_" + std::to_string(text.size())); })
            .key(VK_RETURN);
    };
    uitest::DialogScript script;
    script
        .when([] { return dynamic_cast<DlgSelectSpeed*>(gui::current_modal_window()) != nullptr; },
              "the choice of a line frequency")
        .then([&] {
            detectingWhenAsked = page->IsDetectionRunning();
            const MySelectDlg& list = dynamic_cast<DlgSelectSpeed*>(gui::current_modal_window())->List();
            for (int i = 0; i < list.Count(); ++i)
                offered.push_back(list.Row(i)->label.str());
            Screenshot("mca_no_line_offered");
        })
        .key(VK_RETURN);
    type_into_entry(script, L"60000");
    script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; }, "the refusal")
        .then([this, &boxes] {
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            boxes.push_back(box->MainText().str() + L"|" + box->DetailText().str());
            Screenshot("mca_line_refused");
        })
        .key(VK_RETURN);
    type_into_entry(script, L"50");
    script.start();
    Press(VK_RETURN);
    // The dialogs may all come and go within the key press on a slow
    // machine: the detection is checked when the choice is asked.
    ASSERT_TRUE(RunUntil([&] { return script.finished(); }));
    EXPECT_TRUE(detectingWhenAsked);

    EXPECT_EQ(offered, std::vector<std::wstring>{ManualEntryRowText().str()});
    const k7700::Unit hz = FrequencyUnit();
    const std::wstring prompt =
        std::wstring(lang::SpeedDetection::EnterLineFreq()) + L" [" + UnitText(&hz).str() + L"]";
    EXPECT_EQ(prompts, (std::vector<std::wstring>{prompt, prompt}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::wstring(lang::Messages::Error()) + L"|" + lang::Common::LineFrequency() + L": " +
                            lang::Messages::MustBeLessOrEq() + L" 50000 " + UnitText(&hz).str());

    // The typed line frequency and the measured speed start the motor's
    // measurement.
    ASSERT_FALSE(page->IsDetectionRunning());
    ASSERT_TRUE(page->IsMeasuring());
    EXPECT_NEAR(page->detectedLineFrequency.ConvertTo(k7700::units::Hz).GetValue(), kMcaSupplyHz, 1e-9);
    EXPECT_EQ(page->detectedLineFrequencySet, 0);
    EXPECT_NEAR(page->detectedSpeed.ConvertTo(k7700::units::Hz).GetValue(), kMcaShaftHz, 0.1);
    EXPECT_EQ(page->detectedSpeedSet, 1);
    EXPECT_NEAR(GlobalInstrument().GetModul(0)->speed2Value, kMcaSupplyHz, 1e-9);
    const auto [speed, supply] = Planned(*page);
    EXPECT_NEAR(speed, kMcaShaftHz, 0.1);
    EXPECT_NEAR(supply, kMcaSupplyHz, 1e-9);
    McaBoxAnswerer answerer;
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
}

INSTANTIATE_TEST_SUITE_P(Layouts, McaDetecting, ::testing::ValuesIn(uitest::kLayouts));

// A weak third phase unbalances the motor's currents: the stator group
// reaches its danger zone and the window says so beneath the phases.
TEST_P(Mca, AWeakPhaseIsJudgedAStatorFault)
{
    Generate(R"({"AC1": {"type": "sine", "ampl": 100, "freq": 50, "phase": 0},)"
             R"( "AC2": {"type": "sine", "ampl": 100, "freq": 50, "phase": 120},)"
             R"( "AC3": {"type": "sine", "ampl": 40, "freq": 50, "phase": 240}})");
    auto* page = OpenAccepting();
    ASSERT_NE(page, nullptr);
    gui::DrawnTextLog log;
    McaBoxAnswerer answerer;
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    ASSERT_TRUE(RunUntil([&] { return page->Window()->DrawnWithResult(); }));
    const WndMca::Shown shown = page->Window()->ShownResult();
    ASSERT_TRUE(shown.valid);
    EXPECT_NEAR(shown.currents[2], 0.4f * shown.currents[0], 0.02f);
    // Levels of the rotor, stator, eccentricity and power-quality groups:
    // above 169 is the danger zone.
    EXPECT_GT(shown.levels[1], 169);
    // The finding as the window drew it, its wrapped lines joined; the good
    // condition is not said.
    SettledScreenshot("mca_weak_phase");
    std::wstring drawn;
    for (const gui::DrawnText& line : log.OfWindow(page->Window()))
        drawn += line.text + L" ";
    EXPECT_EQ(drawn.find(lang::MCA::MotorOk()), std::wstring::npos) << drawn;
    std::wstring wanted = lang::MCA::StatorDanger();
    std::replace(wanted.begin(), wanted.end(), L'\n', L' ');
    EXPECT_NE(drawn.find(wanted), std::wstring::npos) << drawn;
}

// An instrument of two AC channels for as long as it lives.
// The system menu (F8 on the key legend, the main menu on F11 of the panel)
// offers no trigger settings: the page has no trigger. Its sensors, notes
// and signal source stay.
TEST_P(Mca, TheSystemMenuOffersNoTriggerSettings)
{
    auto* page = OpenAccepting();
    ASSERT_NE(page, nullptr);
    constexpr int kTriggerSettings = 12, kNotes = 7, kSignalSource = 11;
    std::vector<std::pair<int, bool>> found;
    auto look = [&found](auto&& selectById) {
        for (int id : {kTriggerSettings, kNotes, kSignalSource})
            found.emplace_back(id, selectById(id));
    };
    if (panel()) {
        RunDialog(VK_F11, [&look](uitest::DialogScript& s) {
            s.when([] { return dynamic_cast<MainMenuDialog*>(gui::current_modal_window()) != nullptr; },
                   "the main menu")
                .then([&look] {
                    auto* menu = dynamic_cast<MainMenuDialog*>(gui::current_modal_window());
                    look([menu](int id) { return menu->List().SelectById(id); });
                })
                .key(VK_ESCAPE);
        });
    } else {
        Press(VK_F8);
        MyListBox* menu = page->MenuList();
        ASSERT_NE(menu, nullptr);
        look([menu](int id) { return menu->SelectById(id); });
        Press(VK_ESCAPE);
    }
    EXPECT_EQ(found, (std::vector<std::pair<int, bool>>{
                         {kTriggerSettings, false}, {kNotes, true}, {kSignalSource, true}}));
    EXPECT_EQ(page->MenuList(), nullptr);
}

struct TwoChannelInstrument {
    TwoChannelInstrument() { GlobalInstrument().InitChannelsCnt(2, 2); }
    ~TwoChannelInstrument() { GlobalInstrument().InitChannelsCnt(4, 4); }
};

TEST_P(Mca, OpensWithOnePhaseOnAnInstrumentOfTwoChannels)
{
    StartWindow();
    TwoChannelInstrument two;
    ASSERT_EQ(GlobalInstrument().GetAcChannelCount(), 2u);
    uitest::DialogScript script;
    uitest::close_used_sensors_box(script);
    script.key(VK_ESCAPE);
    script.start();
    auto* page = SwitchTo<ScreenModulMca>(MODUL_MCSA);
    EXPECT_TRUE(script.finished());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Window(), nullptr);
    EXPECT_FALSE(ScreenModulMca::Params().threeChannels);
    ASSERT_NE(page->Buffer(), nullptr);
    EXPECT_FALSE(page->Buffer()->GetItem().typeParam.params.mcsa.threeChannels);

    // Phase 1 alone is measured.
    McaBoxAnswerer answerer;
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return page->Window()->ShownResult().valid; }));
    const WndMca::Shown reading = page->Window()->ShownResult();
    EXPECT_NEAR(reading.currents[0], 0.7071f, 0.02f);
    EXPECT_NEAR(reading.lineFrequency, 50.0f, 1.0f);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
}

INSTANTIATE_TEST_SUITE_P(Layouts, Mca, ::testing::ValuesIn(uitest::kLayouts));

} // namespace
