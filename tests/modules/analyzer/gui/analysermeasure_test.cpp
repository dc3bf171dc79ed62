// Measuring on the analyser page in the running window, driven by keys:
// the first module plays generated tones; a set project gets its
// measurements through the measurement dialog (menu 3), Enter measures
// them through the engine, the graphs show the tones, menu 1 saves the
// results, and after closing and reopening the project the trend view
// shows the stored records. Also the refusals, a measurement cut short by
// leaving the page, and a save into a read-only folder.
//
// With KR7_SCREENSHOTS=<folder> the journey writes PNGs of each state.

#include "tests/modules/analyzer/gui/analyser_measuring.h"

#include "core/fs/filesystem.h"
#include "core/fs/longprocess.h"
#include "files/datadisc.h"
#include "files/runupglobals.h"
#include "graphs/gui/graphspectrum.h"
#include "graphs/gui/graphtime.h"
#include "model/buffer/databuffer_kinds.h"
#include "modules/analyzer/analyzerset.h"
#include "tests/support/mainlog_capture.h"
#include "tests/ui/key_table.h"
#include "ui/dialogs/graphpropertiesdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/icon.h"
#include "ui/widgets/mystatusbar.h"

namespace
{

namespace mfs = std::filesystem;
using analysertest::AnalyserMeasuring;
using analysertest::kTone1Ampl;
using analysertest::kTone1Hz;
using analysertest::kTone2Ampl;
using analysertest::kTone2Hz;
using analysertest::spectrum_peak;
using analysertest::SpectrumPeak;

TEST_P(AnalyserMeasuring, AddsMeasuresSavesAndShowsTheTrendAfterReopening)
{
    StartWindow();
    // The page clears the channel marks as it opens: its first start shows
    // the sensors it uses again.
    GlobalInstrument().GetModul(0)->acConfirmed = {1, 1, 1, 1};
    GlobalInstrument().GetModul(0)->dcConfirmed = {1, 0, 0, 1};
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    EXPECT_EQ(GlobalInstrument().GetModul(0)->acConfirmed, (std::array<uint8_t, 4>{}));
    EXPECT_EQ(GlobalInstrument().GetModul(0)->dcConfirmed, (std::array<uint8_t, 4>{}));
    NewSetProject();
    SettledScreenshot("analyser_empty_set");

    // A spectrum of channel 1.
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); },
                   "analyser_dialog_spectrum");
    ASSERT_EQ(Shown().size(), 1u);
    SettledScreenshot("analyser_set");

    // Values an earlier page left with the modules give way to the point's
    // at the start: its diameter (none) and its running speed (none).
    GlobalInstrument().SetPointValue(k7700::ValueWithUnit(0.5, k7700::Unit(k7700::UNIT_M, k7700::kNoPrefix)));
    GlobalInstrument().SetReferenceValue(9.0, 1, 0);
    GlobalInstrument().SetSpeedValue(60.0);
    Measure();
    for (uint32_t m = 0; m < GlobalInstrument().GetModulCount(); ++m) {
        const ModulSettings& modul = *GlobalInstrument().GetModul(m);
        EXPECT_EQ(modul.pointSettings.diameter, Page()->Model().GetSpeedInfo().GetDiameter()) << m;
        EXPECT_EQ(modul.reference, ModulSettings::ReferenceValue{}) << m;
        EXPECT_EQ(modul.speed2Value, 0.0) << m;
    }
    std::vector<k7700::DataBuffer*> buffers = Shown();
    ASSERT_EQ(buffers.size(), 1u);
    ASSERT_TRUE(Holds(buffers[0]));
    const SpectrumPeak peak = spectrum_peak(*buffers[0]);
    EXPECT_NEAR(peak.hz, kTone1Hz, kTone1Hz * 0.01);
    EXPECT_NEAR(peak.value, RmsVelocity(0, kTone1Ampl, kTone1Hz),
                RmsVelocity(0, kTone1Ampl, kTone1Hz) * 0.01);
    SettledScreenshot("analyser_measured");

    // Saved through menu 1, the single-set project closed by Escape without
    // a question and reopened: the trend view shows the stored record.
    ASSERT_NO_FATAL_FAILURE(SaveCloseAndReopenTheTrend());
    std::vector<k7700::DataBuffer*> stored = Shown();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->GetRecordCount(), 1u);
    const SpectrumPeak again = spectrum_peak(*stored[0]);
    EXPECT_NEAR(again.hz, peak.hz, 1e-9);
    EXPECT_NEAR(again.value, peak.value, peak.value * 1e-6);
    SettledScreenshot("analyser_trend");
    // Escape goes back to the actual view, as its legend says.
    if (GetParam() < 2)
        EXPECT_EQ(uitest::legend_of_entry(KeyLegend::kEscapeKey, false), lang::Buttons::ViewActual());
    Press(VK_ESCAPE);
    EXPECT_FALSE(Page()->IsTrendView());
    // The set is a project without machines: Escape closes it.
    if (GetParam() < 2)
        EXPECT_EQ(uitest::legend_of_entry(KeyLegend::kEscapeKey, false), lang::Menu::MainScreen());
}

// The stored trend opens the way the actual view was left: with one graph
// of the set shown alone (F2), the trend shows that graph alone too.
TEST_P(AnalyserMeasuring, TheTrendKeepsTheSingleGraphView)
{
    if (GetParam() >= 2)
        GTEST_SKIP() << "F2 shows one graph alone in the key-legend layouts";
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"overall"); });
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
    Measure();
    ASSERT_NO_FATAL_FAILURE(SaveCloseAndReopen());
    CGraphWnd* graphs = Page()->GraphWnd();
    ASSERT_EQ(graphs->graphs.size(), 2u);
    Press(VK_F2);
    ASSERT_TRUE(graphs->singleView);
    const int32_t alone = graphs->GetSelectedId();

    Choose(1, ScreenModulAnalyser::kViewTrend);
    ASSERT_TRUE(Page()->IsTrendView());
    ASSERT_EQ(Page()->GraphWnd(), graphs);
    EXPECT_TRUE(graphs->singleView);
    EXPECT_EQ(graphs->GetSelectedId(), alone);
    SettledScreenshot("analyser_trend_single");
}

// A point opened again shows what was measured on it last: every graph
// holds its newest stored record (nothing to save, no "No Data" drawn),
// and a new measurement over it is measured and saved as a record of its
// own.
TEST_P(AnalyserMeasuring, AReopenedSetShowsItsNewestStoredRecords)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"overall"); });
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
    Measure();
    ASSERT_EQ(Shown().size(), 2u);
    const auto overall = [](k7700::DataBuffer* b) {
        auto* value = dynamic_cast<k7700::DataBufferStatic*>(b);
        EXPECT_NE(value, nullptr);
        std::lock_guard guard(b->GetLock());
        return value != nullptr ? value->value : 0.0;
    };
    const double measured = overall(Shown()[0]);
    const SpectrumPeak peak = spectrum_peak(*Shown()[1]);
    ASSERT_GT(measured, 0.0);

    ASSERT_NO_FATAL_FAILURE(SaveCloseAndReopen());
    std::vector<k7700::DataBuffer*> reopened = Shown();
    ASSERT_EQ(reopened.size(), 2u);
    for (k7700::DataBuffer* b : reopened)
        EXPECT_TRUE(Holds(b));
    EXPECT_FALSE(Page()->Model().IsModified());
    EXPECT_NEAR(overall(reopened[0]), measured, measured * 1e-6);
    const SpectrumPeak again = spectrum_peak(*reopened[1]);
    EXPECT_NEAR(again.hz, peak.hz, 1e-9);
    EXPECT_NEAR(again.value, peak.value, peak.value * 1e-6);
    SettledScreenshot("analyser_reopened");
    for (const gui::DrawnText& t : drawn_.OfWindow(dialog_.get()))
        EXPECT_NE(t.text, lang::Error::NoData()) << sys::wide_to_utf8(t.text);

    // Measured again over the shown records and saved: two records each.
    Measure();
    EXPECT_TRUE(Page()->Model().IsModified());
    ASSERT_NO_FATAL_FAILURE(SaveCloseAndReopen());
    Choose(1, ScreenModulAnalyser::kViewTrend);
    ASSERT_TRUE(Page()->IsTrendView());
    for (k7700::DataBuffer* b : Shown())
        EXPECT_EQ(b->GetRecordCount(), 2u);
    // The title names the trend view and the time of its position.
    const CString* title = Page()->KeyStrip1().GetTextRef(1, CMyStatusBar::kLeft);
    ASSERT_NE(title, nullptr);
    const std::wstring lead = lang::Analyzer::TrendHistory() + L" - ";
    EXPECT_EQ(title->str().rfind(lead, 0), 0u) << sys::wide_to_utf8(title->str());
    EXPECT_GT(title->str().size(), lead.size());
    EXPECT_NE(title->str(), lead + lang::Error::NoData()) << "the project holds records";
}

// A data-disc window that counts the requests to free the volume and
// refuses them.
class CountingDiscUi final : public DataDiscUi
{
  public:
    bool AskDisconnectUsb(bool) override
    {
        ++asked;
        return false;
    }
    int RunLongProcess(k7700::LongProcess& process, k7700::ILongProcessListener&, const std::wstring&,
                       bool) override
    {
        ++transfers;
        return process.Run();
    }
    int asked = 0;
    int transfers = 0;
};

// A fresh work folder on a desktop without a data disc (none configured,
// none mounted), with the settings' defaults: "use flash" on and the export
// question asked. From the launcher to a measured and saved point nothing
// asks for the volume ("Disconnect USB Cable.") or offers to export to it.
TEST_P(AnalyserMeasuring, OnADesktopWithoutADataDiscNothingAsksForOne)
{
    GlobalSettings().useFlash = true;
    GlobalSettings().exportQuestion = true;
    unsetenv("KR7_DATA_DISC");
    data_disc_settings().discConfigured = false;
    kr7test::TempDir machine;
    mfs::create_directories(machine / "by-label");
    kr7test::write_bytes(machine / "mountinfo", "");
    k7700::VolumeSources none;
    none.mountInfo = (machine / "mountinfo").wstring();
    none.byLabel = (machine / "by-label").wstring();
    k7700::set_volume_sources(none);

    StartWindow();
    CountingDiscUi ui;
    set_data_disc_ui(&ui);
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
    Measure();
    ASSERT_EQ(Shown().size(), 1u);
    ASSERT_TRUE(Holds(Shown()[0]));
    // Saved, closed (nothing asked about exporting) and reopened: the point
    // holds the saved record.
    ASSERT_NO_FATAL_FAILURE(SaveCloseAndReopenTheTrend());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0]->GetRecordCount(), 1u);
    EXPECT_EQ(ui.asked, 0);
    EXPECT_EQ(ui.transfers, 0);
    k7700::set_volume_sources(k7700::VolumeSources{});
    data_disc_settings().discConfigured = true;
}

TEST_P(AnalyserMeasuring, EachTypeShowsTheTonesOfItsChannel)
{
    StartWindow();
    // The running speed comes from the tacho input.
    GlobalInstrument().GetModul(0)->pointSettings.speed_source =
        k7700::SpeedSourceParam::Create(k7700::SPEED_SOURCE_TACHO);
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
    AddMeasurement([](uitest::DialogScript& s) {
        Pick(s, L"Type", L"time");
        Pick(s, L"Channel", L"2");
    });
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"overall"); });
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"orders"); }, "analyser_dialog_orders");
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"octave spectrum"); });
    ASSERT_EQ(Shown().size(), 5u);
    Measure();
    const std::vector<CGraph*>& graphs = Page()->GraphWnd()->graphs;
    ASSERT_EQ(graphs.size(), 5u);
    for (CGraph* g : graphs)
        EXPECT_TRUE(Holds(g->buffer));

    // The spectrum: the line of channel 1's tone.
    const SpectrumPeak peak = spectrum_peak(*graphs[0]->buffer);
    EXPECT_NEAR(peak.hz, kTone1Hz, kTone1Hz * 0.01);
    const double spectrumRms = ExpectedRms(*graphs[0]->buffer, kTone1Ampl, kTone1Hz);
    EXPECT_NEAR(peak.value, spectrumRms, spectrumRms * 0.01);

    // The time waveform of channel 2: its tone's period and RMS.
    {
        k7700::DataBuffer& b = *graphs[1]->buffer;
        const double expected = ExpectedRms(b, kTone2Ampl, kTone2Hz);
        std::lock_guard guard(b.GetLock());
        const double* v = b.GetExtraData();
        const int32_t n = b.GetValueCountOf();
        ASSERT_GT(n, 100);
        double sum = 0.0;
        int first = -1, last = -1, crossings = 0;
        for (int32_t i = 0; i < n; ++i) {
            sum += v[i] * v[i];
            if (i > 0 && v[i - 1] < 0.0 && v[i] >= 0.0) {
                // The crossing between the two samples.
                if (first < 0)
                    first = i;
                last = i;
                ++crossings;
            }
        }
        ASSERT_GE(crossings, 3);
        const double hz = (crossings - 1) / ((last - first) * b.GetDeltaX());
        EXPECT_NEAR(hz, kTone2Hz, kTone2Hz * 0.01);
        EXPECT_NEAR(std::sqrt(sum / n), expected, expected * 0.01);
    }

    // The overall value of channel 1 (its band holds the tone).
    {
        k7700::DataBuffer& b = *graphs[2]->buffer;
        const double expected = ExpectedRms(b, kTone1Ampl, kTone1Hz);
        auto* value = dynamic_cast<k7700::DataBufferStatic*>(&b);
        ASSERT_NE(value, nullptr);
        std::lock_guard guard(b.GetLock());
        EXPECT_NEAR(value->value, expected, expected * 0.01);
    }

    // The orders of channel 1 at the tacho's 40 Hz: its tone is order 3,
    // the largest, at the tone's level.
    {
        k7700::DataBuffer& b = *graphs[3]->buffer;
        const double expected = ExpectedRms(b, kTone1Ampl, kTone1Hz);
        auto* orders = dynamic_cast<k7700::DataBufferOrda*>(&b);
        ASSERT_NE(orders, nullptr);
        std::lock_guard guard(b.GetLock());
        EXPECT_NEAR(b.currentHeader->speed, 40.0, 0.4);
        EXPECT_NEAR(orders->amplitudes[3], expected, expected * 0.01);
        for (uint32_t k = 1; k < k7700::DataBufferOrda::kOrders; ++k) {
            if (k != 3) {
                EXPECT_LT(orders->amplitudes[k], 0.01 * expected) << "order " << k;
            }
        }
    }

    // The octave spectrum: the band of 125 Hz holds channel 1's tone at its
    // level in the measurement's unit.
    {
        k7700::DataBuffer& b = *graphs[4]->buffer;
        const double expected = ExpectedRms(b, kTone1Ampl, kTone1Hz);
        int count = 0;
        const double* centres = graphs[4]->GetBandCentres(count);
        std::lock_guard guard(b.GetLock());
        const double* bands = b.GetExtraData();
        ASSERT_NE(centres, nullptr);
        ASSERT_NE(bands, nullptr);
        int largest = 0;
        for (int i = 1; i < count; ++i)
            if (bands[i] > bands[largest])
                largest = i;
        EXPECT_DOUBLE_EQ(centres[largest], 125.0);
        EXPECT_NEAR(bands[largest], expected, expected * 0.01);
        double energy = 0.0;
        for (int i = 0; i < count; ++i)
            energy += bands[i] * bands[i];
        EXPECT_GT(bands[largest] * bands[largest], 0.99 * energy);
    }
    SettledScreenshot("analyser_five_types");
}

// A point of eight graphs, a spectrum and a time waveform of each of four
// channels (as the record-run demo's point has them): in every layout each
// graph's axes show at least their two end values, however short the
// stacked graphs are; the screenshot's own check reads every axis drawn.
// A spectrum measured in g and shown in mm/s by the graph's own unit
// (Graph Properties, "Graph Unit") shows each line integrated at its
// frequency: the tone's line reads a / (2 pi f) in mm/s, on the readout at
// the peak and on the scale the drawn peak reaches.
TEST_P(AnalyserMeasuring, AGraphUnitOfVelocityIntegratesAnAccelerationSpectrum)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    AddMeasurement([](uitest::DialogScript& s) {
        Pick(s, L"Type", L"spectrum");
        Pick(s, L"Unit", L"g");
    });
    Measure();
    const std::vector<CGraph*>& graphs = Page()->GraphWnd()->graphs;
    ASSERT_EQ(graphs.size(), 1u);
    auto* graph = dynamic_cast<CGraphSpectrum*>(graphs[0]);
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(Holds(graph->buffer));
    const SpectrumPeak peak = spectrum_peak(*graph->buffer);
    ASSERT_NEAR(peak.hz, kTone1Hz, kTone1Hz * 0.01);
    uint8_t channel = 0;
    {
        std::lock_guard guard(graph->buffer->GetLock());
        graph->buffer->GetItem().typeParam.GetChannelByIndex(0, channel);
    }
    const double gRms = RmsAcceleration(channel, kTone1Ampl) / 9.80665;
    ASSERT_NEAR(peak.value, gRms, gRms * 0.01) << "the spectrum is measured in g";

    // "Graph Unit" set to mm/s by the graph's properties, as the user does.
    const UINT properties = uitest::key_showing(lang::Buttons::GraphProperties(), panel());
    ASSERT_NE(properties, 0u);
    bool picked = false;
    RunDialog(properties, [&picked](uitest::DialogScript& s) {
        s.when([] { return dynamic_cast<GraphPropertiesDlg*>(gui::current_modal_window()) != nullptr; })
            .then([] {
                auto* dlg = dynamic_cast<GraphPropertiesDlg*>(gui::current_modal_window());
                for (int i = 0; i < dlg->Count(); ++i)
                    if (dlg->GetId(i) == GraphPropertiesDlg::kRowGraphUnit)
                        dlg->SetCurSel(i, true);
            })
            .key(VK_RIGHT)
            .when([] {
                auto* dlg = dynamic_cast<GraphPropertiesDlg*>(gui::current_modal_window());
                return dlg != nullptr && dlg->Submenu() != nullptr;
            })
            .then([&picked] {
                ModalParamSubmenu* list =
                    dynamic_cast<GraphPropertiesDlg*>(gui::current_modal_window())->Submenu();
                for (int i = 0; i < list->Count(); ++i)
                    if (list->Row(i)->valueText.str() == L"mm/s") {
                        list->SetCurSel(i, true);
                        picked = true;
                    }
            })
            .key(VK_RETURN)
            .key(VK_LEFT);
    });
    ASSERT_TRUE(picked) << "mm/s is offered";

    // By hand: the RMS velocity of the tone, a / (2 pi f), in mm/s.
    const double velocity = RmsVelocity(channel, kTone1Ampl, kTone1Hz);
    ASSERT_TRUE(RunUntil([&] {
        std::lock_guard guard(graph->buffer->GetLock());
        return graph->peakLine >= 0;
    })) << "the graph finds its peak";
    {
        std::lock_guard guard(graph->buffer->GetLock());
        graph->buffer->viewState.cursor = graph->peakLine;
    }
    graph->RedrawIfVisible(true, false);
    ASSERT_TRUE(RunUntil([&] { return graph->readoutText.str().find(L"Y=") != std::wstring::npos; }))
        << "a readout";
    SettledScreenshot("analyser_spectrum_in_mm_s");
    const std::wstring readout = graph->readoutText.str();
    SCOPED_TRACE(sys::wide_to_utf8(readout));
    const size_t at = readout.find(L"Y=");
    const double shown = std::wcstod(readout.c_str() + at + 2, nullptr);
    const Axe& y = graph->amplitudeWindow.ordinate;
    EXPECT_EQ(graph->ampUnitText.str(), L"mm/s") << "the unit over the amplitude axis";
    EXPECT_NEAR(shown, velocity, velocity * 0.02) << "shown " << shown << " mm/s, by hand " << velocity;
    // The drawn peak, read on the ordinate's scale.
    ASSERT_NE(y.valueTransform(), nullptr);
    const double drawn = y.valueTransform()->ApplyForward(graph->maxValue);
    EXPECT_NEAR(drawn, velocity, velocity * 0.02) << "drawn " << drawn << " mm/s";
}

TEST_P(AnalyserMeasuring, EightGraphsEachShowAScaleOnEveryAxis)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    for (const wchar_t* channel : {L"1", L"2", L"3", L"4"})
        for (const wchar_t* type : {L"spectrum", L"time"})
            AddMeasurement([&](uitest::DialogScript& s) {
                Pick(s, L"Type", type);
                Pick(s, L"Channel", channel);
            });
    ASSERT_EQ(Shown().size(), 8u);
    Measure();
    SettledScreenshot("analyser_eight_graphs");
    // Both axes of each graph shown (the small layouts show six at a time)
    // were laid out, and every one holds two labels or more.
    int visible = 0;
    for (CGraph* g : Page()->GraphWnd()->graphs)
        visible += g->IsWindowVisible() ? 1 : 0;
    EXPECT_GE(visible, 6);
    int axes = 0;
    for (const auto& [axis, laid] : axes_.axes) {
        if (laid.extent <= 0)
            continue;
        ++axes;
        std::string labels;
        for (const std::wstring& label : laid.labels)
            labels += " " + sys::wide_to_utf8(label);
        EXPECT_GE(laid.labels.size(), 2u)
            << (laid.vertical ? "ordinate" : "abscissa") << " of " << laid.extent << " px:" << labels;
    }
    EXPECT_GE(axes, 2 * visible);
}

// The same eight graphs, in the short cells every layout gives them: the
// texts inside each plot (the cursor read-out, the units) stand on the
// graph's background, clear of the trace that fills the whole plot height
// (no pixel of the curve's colour within their glyph boxes), and the
// ordinate's bottom label stands at its tick, not pushed up beside the
// next line (the zero line, the cursor's level). For each kind of graph
// that the small cells show, on the two channels whose tones fill it.
TEST_P(AnalyserMeasuring, SmallGraphsKeepTheirTextsOffTheTraceAndTheirBottomLabelAtItsTick)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    for (const wchar_t* channel : {L"1", L"2", L"3", L"4"})
        for (const wchar_t* type : {L"spectrum", L"time"})
            AddMeasurement([&](uitest::DialogScript& s) {
                Pick(s, L"Type", type);
                Pick(s, L"Channel", channel);
            });
    ASSERT_EQ(Shown().size(), 8u);
    Measure();
    SettledScreenshot("analyser_small_graphs");
    const QImage image = gui::compose_window_image(dialog_.get());
    const std::vector<gui::DrawnText> texts = drawn_.OfWindow(dialog_.get());

    const struct {
        const char* kind;
        std::function<SignalWindowDynamic*(CGraph*)> plot;
    } kinds[] = {
        {"spectrum",
         [](CGraph* g) {
             auto* s = dynamic_cast<CGraphSpectrum*>(g);
             return s ? static_cast<SignalWindowDynamic*>(&s->amplitudeWindow) : nullptr;
         }},
        {"time",
         [](CGraph* g) {
             auto* t = dynamic_cast<CGraphTime*>(g);
             return t ? static_cast<SignalWindowDynamic*>(&t->linearWindow) : nullptr;
         }},
    };
    for (const auto& kind : kinds) {
        int checked = 0;
        for (CGraph* g : Page()->GraphWnd()->graphs) {
            SignalWindowDynamic* w = kind.plot(g);
            if (w == nullptr || !g->IsWindowVisible() || g->channels.empty() || g->channels[0] > 1 ||
                g->channelColours.empty())
                continue;
            SCOPED_TRACE(std::string(kind.kind) + " of channel " + std::to_string(g->channels[0] + 1));
            ++checked;
            // The graph's plot in the window's picture.
            CRect at;
            g->GetWindowRect(&at);
            dialog_->ScreenToClient(&at);
            const QRect plot(at.left + w->plotRect.left, at.top + w->plotRect.top, w->plotRect.Width(),
                             w->plotRect.Height());
            const COLORREF curve = g->channelColours[0];
            int inside = 0;
            for (const gui::DrawnText& t : texts) {
                if (!plot.contains(t.box.center()))
                    continue;
                ++inside;
                int struck = 0;
                for (int y = t.box.top(); y <= t.box.bottom(); ++y)
                    for (int x = t.box.left(); x <= t.box.right(); ++x)
                        struck += uitest::pixel_of(image, x, y) == curve ? 1 : 0;
                EXPECT_EQ(struck, 0) << uitest::text_name(t) << " lies over the trace";
            }
            // The read-out and the ordinate's unit at the least.
            EXPECT_GE(inside, 2);
            // The bottom label's glyphs centred on the bottom tick.
            const Axe& y = w->ordinate;
            const int bottom = y.pixelShift() + y.pixelStart();
            const AxeLabel* low = nullptr;
            for (const AxeLabel& label : y.labels().list)
                if (label.position == bottom)
                    low = &label;
            ASSERT_NE(low, nullptr) << "no label at the ordinate's bottom";
            const gui::DrawnText* drawn = nullptr;
            for (const gui::DrawnText& t : texts)
                if (t.text == low->text.str() && t.box.right() < plot.left() &&
                    t.box.top() <= at.top + bottom && t.box.bottom() >= at.top + bottom - t.box.height())
                    drawn = &t;
            ASSERT_NE(drawn, nullptr) << "\"" << sys::wide_to_utf8(low->text.str()) << "\" not drawn";
            EXPECT_NEAR(drawn->ink.center().y(), at.top + bottom, 2) << uitest::text_name(*drawn);
        }
        EXPECT_GE(checked, 1) << kind.kind;
    }
}

// Values the measurement dialog refuses (no number, beyond the limit) show
// the dialog's error; the cancelled dialog adds nothing to the set or the
// project on disc.
TEST_P(AnalyserMeasuring, RefusedValuesInTheDialogAddNothing)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"overall"); });
    ASSERT_EQ(Shown().size(), 1u);
    const std::string script = kr7test::read_bytes(ProjectDir(project_) / "script");

    std::deque<std::wstring> typed = {L"nan", L"inf", L"1000000"};
    TypeInto(typed);
    uitest::DialogScript s;
    s.when([] { return Dialog() != nullptr; });
    for (int i = 0; i < 3; ++i) {
        Pick(s, L"Band fmax [Hz]", lang::MeasDlg::user());
        Answer(s);
    }
    s.key(VK_ESCAPE);
    Choose(3, ScreenModulAnalyser::kMeasNewAdvanced, s);
    ASSERT_EQ(shown_.size(), 3u);
    for (const std::wstring& box : shown_)
        EXPECT_EQ(box.substr(0, box.find(L'|')), lang::Messages::Error()) << sys::wide_to_utf8(box);
    EXPECT_NE(shown_[2].find(lang::Messages::MustBeLessOrEq()), std::wstring::npos)
        << sys::wide_to_utf8(shown_[2]);
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(kr7test::read_bytes(ProjectDir(project_) / "script"), script);
}

// A stored measurement this instrument cannot measure (its channel lies on
// a module the instrument lacks, as in a project made on a larger one)
// stops the start at Stop Meas with its error; Run Meas measures the rest.
TEST_P(AnalyserMeasuring, AMeasurementTheInstrumentCannotMeasureIsRefusedAtTheStart)
{
    ASSERT_NO_FATAL_FAILURE(SetWithASavedSpectrum());
    ASSERT_EQ(StoredRecords(), 1u);
    {
        k7700::MeasDefinition far = k7700::MeasDefinition::Default();
        far.cell_type.SetType(k7700::DT_SPEC, 0, true);
        const uint8_t channel = 9;
        far.cell_type.SetChannel(&channel);
        Page()->GraphWnd()->CreateMeasurement(far, CString(L"far"), nullptr);
    }
    ASSERT_EQ(Shown().size(), 2u);

    uitest::DialogScript stop;
    Answer(stop, VK_ESCAPE); // Stop Meas
    stop.start();
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return stop.finished(); }));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].substr(0, shown_[0].find(L'|')), L"Error (Graph 2)");
    EXPECT_FALSE(Page()->IsMeasuring());
    EXPECT_FALSE(Page()->Model().IsModified());
    SettledScreenshot("analyser_refused_start");
    EXPECT_EQ(StoredRecords(), 1u);

    uitest::DialogScript run;
    Answer(run, VK_RETURN); // Run Meas
    run.start();
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return run.finished(); }));
    ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring(); }));
    EXPECT_TRUE(Holds(Shown()[0]));
    EXPECT_FALSE(Holds(Shown()[1]));
    Choose(1, ScreenModulAnalyser::kSaveData);
    EXPECT_EQ(StoredRecords(), 2u);
}

// Leaving the page while it measures ends the measurement and asks whether
// to keep what it measured; No keeps the stored records as they were.
// The channel marks of the sensors confirmed before a start go with the
// page, so that the next page shows the sensors it uses again.
TEST_P(AnalyserMeasuring, LeavingThePageClearsTheChannelMarks)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    ModulSettings* modul = GlobalInstrument().GetModul(0);
    ASSERT_NE(modul, nullptr);
    modul->acConfirmed = {1, 1, 0, 1};
    modul->dcConfirmed = {0, 1, 0, 0};
    Press(VK_ESCAPE); // from the project list: the launcher
    ASSERT_EQ(Page(), nullptr);
    EXPECT_EQ(modul->acConfirmed, (std::array<uint8_t, 4>{}));
    EXPECT_EQ(modul->dcConfirmed, (std::array<uint8_t, 4>{}));
}

// "Clear Last Data" of the trend view takes the newest stored record of the
// set after its question; "Clear Data" of the set view the set's stored
// results.
TEST_P(AnalyserMeasuring, ClearLastDataAndClearDataTakeTheStoredRecords)
{
    ASSERT_NO_FATAL_FAILURE(SetWithASavedSpectrum());
    Measure();
    Choose(1, ScreenModulAnalyser::kSaveData);
    ASSERT_EQ(StoredRecords(), 2u);

    Choose(1, ScreenModulAnalyser::kViewTrend);
    ASSERT_TRUE(Page()->IsTrendView());
    uitest::DialogScript last;
    Answer(last); // Yes
    Choose(1, ScreenModulAnalyser::kClearLastData, last);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], lang::MenuProject::ClearLastDataQuestion() + L"|");
    Press(VK_ESCAPE);
    EXPECT_EQ(StoredRecords(), 1u);

    uitest::DialogScript clear;
    Answer(clear); // Yes
    Choose(1, ScreenModulAnalyser::kClearSetData, clear);
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[1], lang::Messages::Clear() + L" " + project_ + L"?|");
    // Nothing stored is left to show as a trend.
    const std::vector<std::pair<int, bool>> menu = OpenMenu(1);
    Press(VK_ESCAPE);
    EXPECT_NE(
        std::find(menu.begin(), menu.end(), std::pair<int, bool>{ScreenModulAnalyser::kViewTrend, false}),
        menu.end());
}

// The set view's START acts only with a selected graph outside the trend
// view; Escape reads "View\nActual" in the trend view, "Back" in a project
// with machines and "Main\nScreen" in one without; the trend view's status
// names itself with the time of its cursor, "No Data" without records.
TEST_P(AnalyserMeasuring, TheSetViewsStartEscapeAndStatusFollowTheView)
{
    ASSERT_NO_FATAL_FAILURE(SetWithASavedSpectrum());
    const bool panel = GetParam() >= 2;
    const int enter = panel ? softkey::kEnter : KeyLegend::kEnterKey;
    const int escape = panel ? softkey::kEscape : KeyLegend::kEscapeKey;
    const auto escapeText = [&] { return uitest::entry_of(escape, panel).DisplayText().str(); };
    // No key showing START acts (the panel's graph keys have one too).
    const auto startActs = [&] {
        return uitest::entry_acts(enter, panel) || uitest::key_showing(lang::Buttons::Start(), panel) != 0;
    };
    const auto status = [this] {
        const CString* text = Page()->KeyStrip1().GetTextRef(1, CMyStatusBar::kLeft);
        return text != nullptr ? text->str() : std::wstring();
    };
    EXPECT_TRUE(uitest::entry_acts(enter, panel));
    EXPECT_EQ(escapeText(), lang::Menu::MainScreen());
    if (panel)
        EXPECT_NE(uitest::key_showing(lang::Buttons::Start(), panel), 0u);
    EXPECT_EQ(status().rfind(lang::Analyzer::Actual(), 0), 0u) << sys::wide_to_utf8(status());

    Choose(1, ScreenModulAnalyser::kViewTrend);
    ASSERT_TRUE(Page()->IsTrendView());
    EXPECT_FALSE(startActs());
    EXPECT_EQ(escapeText(), lang::Buttons::ViewActual());
    const std::wstring trend = lang::Analyzer::TrendHistory() + L" - ";
    ASSERT_EQ(status().rfind(trend, 0), 0u) << sys::wide_to_utf8(status());
    // The stored record's date and time (its year at least).
    EXPECT_NE(status().find(L"20"), std::wstring::npos) << sys::wide_to_utf8(status());
    EXPECT_NE(status(), trend + lang::Error::NoData());
    SettledScreenshot("analyser_trend_view_status");
    Press(VK_RETURN); // START refused in the trend view
    EXPECT_FALSE(Page()->IsMeasuring());
    Press(VK_ESCAPE);
    ASSERT_FALSE(Page()->IsTrendView());

    // A point of a machine without graphs: no START; Escape goes back.
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_ROUTE);
    ASSERT_TRUE(RunUntil([&] { return Page() != nullptr && Page()->Mode().isRoute; }));
    std::vector<std::wstring> points;
    ASSERT_NO_FATAL_FAILURE(NewMachineWithTwoPoints(ScreenModulAnalyser::kNew, points));
    Press(VK_RETURN);
    ASSERT_NE(Page()->GraphWnd(), nullptr);
    ASSERT_FALSE(Page()->IsMeasuring());
    EXPECT_FALSE(startActs());
    EXPECT_EQ(escapeText(), lang::Buttons::Back());
}

// On the key panel the project list and the item list carry a "Notices"
// key, acting while a row is chosen and none is ticked; below the root the
// item list's third key "View\nTrend" opens the chosen point.
TEST_P(AnalyserMeasuring, ThePanelsListsOfferNoticesAndViewTrend)
{
    if (GetParam() < 2)
        GTEST_SKIP() << "the key legend has no place for a list's extra keys";
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ROUTE), nullptr);
    const auto notices = [] { return uitest::legend_of_entry(softkey::kF10, true); };
    std::vector<std::wstring> points;
    ASSERT_NO_FATAL_FAILURE(NewMachineWithTwoPoints(ScreenModulAnalyser::kNew, points));
    MySelectDlg* list = Page()->SecondList();
    EXPECT_EQ(notices(), lang::MenuProject::Notices());
    EXPECT_EQ(uitest::legend_of_entry(softkey::kF5, true), lang::Buttons::ViewTrend());
    SettledScreenshot("analyser_item_list_keys");
    list->SetChecked(1, true);
    Page()->RefreshKeys();
    EXPECT_EQ(notices(), L"");
    list->SetChecked(1, false);
    ASSERT_TRUE(list->SetCurSel(1, true));
    const int32_t pointId = list->GetCurId();
    Page()->RefreshKeys();
    Press(SoftKeys::VkOf(softkey::kF5));
    EXPECT_FALSE(Page()->IsItemListOpen());
    ASSERT_NE(Page()->GraphWnd(), nullptr);
    EXPECT_EQ(Page()->Model().GetSetPoint()->id, pointId);

    // The machines (the root's list) have no trend key; the project list
    // has its Notices key too.
    const auto atRoot = [this] {
        const k7700::k7700_item* current = Page()->Model().GetCurrentItem();
        return Page()->IsItemListOpen() && current != nullptr && current->data.kind == k7700::ItemKind::Root;
    };
    for (int i = 0; i < 4 && !atRoot(); ++i)
        Press(VK_ESCAPE); // the trend view, the set, the points
    ASSERT_TRUE(atRoot());
    EXPECT_NE(uitest::legend_of_entry(softkey::kF5, true), lang::Buttons::ViewTrend());
    EXPECT_EQ(notices(), lang::MenuProject::Notices());
    Press(VK_ESCAPE);
    ASSERT_TRUE(Page()->IsProjectListOpen());
    EXPECT_EQ(notices(), lang::MenuProject::Notices());
    SettledScreenshot("analyser_project_list_keys");
}

TEST_P(AnalyserMeasuring, LeavingThePageWhileMeasuringKeepsTheStoredRecords)
{
    ASSERT_NO_FATAL_FAILURE(SetWithASavedSpectrum());
    ASSERT_EQ(StoredRecords(), 1u);

    // Averaging that would run for hours.
    std::deque<std::wstring> typed = {L"100000"};
    TypeInto(typed);
    uitest::DialogScript edit;
    edit.when([] { return Dialog() != nullptr; });
    Pick(edit, L"Avg", lang::MeasDlg::user());
    edit.key(VK_LEFT);
    Choose(3, ScreenModulAnalyser::kMeasEdit, edit);
    Press(VK_RETURN);
    ASSERT_TRUE(Page()->IsMeasuring());
    ASSERT_TRUE(RunUntil([&] { return Holds(Shown()[0]); }));

    uitest::DialogScript leave;
    Answer(leave, VK_ESCAPE); // "No" of the save question (Yes and No only)
    leave.start();
    // The route module's page replaces this one.
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_ROUTE);
    ASSERT_TRUE(RunUntil([&] { return leave.finished() && Page() != nullptr && Page()->Mode().isRoute; }));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].substr(0, shown_[0].find(L'|')), lang::Messages::SaveData());

    // Reopened: the one stored record.
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    MySelectDlg* list = Page()->SecondList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->SetCurSel(list->FindByText(CString(project_.c_str())), true));
    Press(VK_RETURN);
    ASSERT_NE(Page()->GraphWnd(), nullptr);
    Choose(1, ScreenModulAnalyser::kViewTrend);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0]->GetRecordCount(), 1u);
}

// A save into a folder that takes nothing says so and offers to save again;
// the measured record stays in memory, the stored one on disc; once the
// folder takes files again the offered save stores it.
TEST_P(AnalyserMeasuring, AFailedSaveKeepsTheRecordsAndSavesAgain)
{
    ASSERT_NO_FATAL_FAILURE(SetWithASavedSpectrum());
    const mfs::path project = ProjectDir(project_);
    std::map<std::string, std::string> before;
    for (const auto& e : mfs::recursive_directory_iterator(project))
        if (e.is_regular_file())
            before[mfs::relative(e.path(), project).string()] = kr7test::read_bytes(e.path());

    Measure();
    ASSERT_TRUE(Page()->Model().IsModified());
    std::vector<std::unique_ptr<ImmutableFolder>> locked;
    for (const auto& e : mfs::recursive_directory_iterator(project))
        locked.push_back(std::make_unique<ImmutableFolder>(e.path()));
    locked.push_back(std::make_unique<ImmutableFolder>(project));
    if (!locked.back()->ok())
        GTEST_SKIP() << "folders cannot be made read-only here";

    // "Writing error": Cancel keeps the record in memory.
    std::wstring detail;
    uitest::DialogScript cancel;
    cancel.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
        .then([this, &detail] {
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            shown_.push_back(box->MainText().str());
            detail = box->DetailText().str();
            Screenshot("analyser_write_error");
        })
        .key(VK_ESCAPE);
    Choose(1, ScreenModulAnalyser::kSaveData, cancel);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], lang::InterfaceError::Write());
    // The cause, then the question.
    EXPECT_EQ(detail, L"Access is denied.\n" + lang::Messages::SaveData());
    EXPECT_TRUE(Page()->Model().IsModified());
    EXPECT_TRUE(Holds(Shown()[0]));
    std::map<std::string, std::string> after;
    for (const auto& e : mfs::recursive_directory_iterator(project))
        if (e.is_regular_file())
            after[mfs::relative(e.path(), project).string()] = kr7test::read_bytes(e.path());
    EXPECT_EQ(after, before);

    // Saved again: the box again while the folder is still locked; the
    // folder is freed, and its OK saves.
    uitest::DialogScript retry;
    retry.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
        .then([this, &locked] {
            shown_.push_back(dynamic_cast<CMsgDlg*>(gui::current_modal_window())->MainText().str());
            for (auto& folder : locked)
                folder->Release();
        })
        .key(VK_RETURN);
    Choose(1, ScreenModulAnalyser::kSaveData, retry);
    ASSERT_TRUE(RunUntil([&] { return !Page()->Model().IsModified(); }));
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[1], lang::InterfaceError::Write());
    EXPECT_EQ(StoredRecords(), 2u);
}

// The measurement dialog's type list offers only what the instrument can
// measure: without a board there is no tacho and no DC input, so neither
// speed nor the DC types are offered; with one they are.
TEST_P(AnalyserMeasuring, TheTypeListOffersOnlyWhatTheInstrumentCanMeasure)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    const auto text_of = [](k7700::DataType type) { return k7700::data_type_texts()[type]->GetText().str(); };
    // Each board brings its own tacho and DC inputs.
    MultiplexerSettings& multiplexer = GlobalMultiplexerSettings();
    const MultiplexerSettings kept = multiplexer;
    multiplexer.dcAndTachoMultiplexed = false;
    struct Case {
        uint32_t boards;
        bool inputsOffered;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(testing::Message() << c.boards << " boards");
        GlobalInstrument().InitCnt(c.boards, 1);
        std::vector<std::wstring> offered;
        uitest::DialogScript s;
        s.when([] { return Dialog() != nullptr; });
        GoTo(s, L"Type");
        s.key(VK_RIGHT);
        s.when([] { return Dialog() != nullptr && Dialog()->Submenu() != nullptr; })
            .then([&offered] {
                MyListBox* list = Dialog()->Submenu();
                for (int i = 0; i < list->Count(); ++i)
                    offered.push_back(list->Row(i)->valueText.str());
            })
            .key(VK_ESCAPE);
        s.key(VK_ESCAPE);
        Choose(3, ScreenModulAnalyser::kMeasNewAdvanced, s);
        const auto has = [&offered](const std::wstring& t) {
            return std::find(offered.begin(), offered.end(), t) != offered.end();
        };
        EXPECT_TRUE(has(text_of(k7700::DT_SPEC)));
        EXPECT_TRUE(has(text_of(k7700::DT_ORBIT)));
        for (const k7700::DataType t : {k7700::DT_SPEED, k7700::DT_DC, k7700::DT_CENTER_LINE})
            EXPECT_EQ(has(text_of(t)), c.inputsOffered) << sys::wide_to_utf8(text_of(t));
        EXPECT_TRUE(Shown().empty());
    }
    multiplexer = kept;
}

// A measurement entered by hand is asked for at the start, beside the one
// the engine measures: what is no finite number ("12abc", "nan", "1e999")
// is refused with "invalid value" and asked again; the number typed becomes
// the graph's record and is saved. Cancel leaves it without a record and
// the stored one as it was.
TEST_P(AnalyserMeasuring, AHandEnteredValueIsAskedUntilItIsANumberAndThenStored)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    const std::wstring dc = k7700::data_type_texts()[k7700::DT_DC]->GetText().str();
    AddMeasurement([dc](uitest::DialogScript& s) {
        Pick(s, L"Type", dc);
        Pick(s, L"Manual Entry", L"yes");
    });
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
    ASSERT_EQ(Shown().size(), 2u);
    auto* manual = dynamic_cast<k7700::DataBufferStatic*>(Shown()[0]);
    ASSERT_NE(manual, nullptr);

    uitest::DialogScript s;
    for (const wchar_t* refused : {L"12abc", L"nan", L"1e999"}) {
        TypeValue(s, refused);
        Answer(s);
    }
    TypeValue(s, L"4.25");
    s.start();
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return s.finished() && !Page()->IsMeasuring(); }));
    ASSERT_EQ(shown_.size(), 3u);
    for (const std::wstring& box : shown_)
        EXPECT_EQ(box.substr(0, box.find(L'|')), lang::Messages::InvalidValue());
    ASSERT_EQ(prompts_.size(), 4u);
    EXPECT_EQ(prompts_[0].rfind(lang::Messages::EnterValue() + L" [", 0), 0u)
        << sys::wide_to_utf8(prompts_[0]);
    EXPECT_NE(prompts_[0].find(L"(Graph1)"), std::wstring::npos) << sys::wide_to_utf8(prompts_[0]);
    ASSERT_TRUE(Holds(manual));
    {
        std::lock_guard guard(manual->GetLock());
        EXPECT_DOUBLE_EQ(manual->value, 4.25);
    }
    EXPECT_TRUE(Holds(Shown()[1]));
    Choose(1, ScreenModulAnalyser::kSaveData);
    EXPECT_FALSE(Page()->Model().IsModified());

    // Cancelled: the graph has no record, the spectrum is measured, the
    // typed value stays the one stored.
    uitest::DialogScript cancel;
    TypeValue(cancel, L"");
    cancel.start();
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return cancel.finished() && !Page()->IsMeasuring(); }));
    EXPECT_FALSE(Holds(manual));
    EXPECT_TRUE(Holds(Shown()[1]));
    Choose(1, ScreenModulAnalyser::kSaveData);
    Choose(1, ScreenModulAnalyser::kViewTrend);
    ASSERT_TRUE(Page()->IsTrendView());
    EXPECT_EQ(Shown()[1]->GetRecordCount(), 2u);
    auto* stored = dynamic_cast<k7700::DataBufferStatic*>(Shown()[0]);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->GetRecordCount(), 1u);
    ASSERT_TRUE(stored->LoadRecord(0));
    std::lock_guard guard(stored->GetLock());
    EXPECT_DOUBLE_EQ(stored->value, 4.25);
}

// START on a set without any measurement is shown and says "Nothing to
// Meas" in a box and in the log, and measures nothing. A set whose only measurement is
// entered by hand is no such set: START asks its value, with no box and no
// refusal.
TEST_P(AnalyserMeasuring, StartOnASetWithoutMeasurementsSaysThereIsNothingToMeasure)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    gui::PumpMessages(false);
    const bool panel = GetParam() >= 2;
    EXPECT_TRUE(uitest::entry_acts(panel ? softkey::kEnter : KeyLegend::kEnterKey, panel)) << "START shown";
    const std::string refused = "Start refused: " + sys::wide_to_utf8(lang::Messages::NoMeasurableGraph());
    {
        MainLogCapture log;
        uitest::DialogScript nothing;
        nothing.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([this] { SettledScreenshot("analyser_empty_set_start"); });
        Answer(nothing);
        nothing.start();
        Press(VK_RETURN);
        ASSERT_TRUE(RunUntil([&] { return nothing.finished(); })) << "the box of an empty set's START\n"
                                                                  << log.Text();
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].substr(0, shown_[0].find(L'|')), lang::Messages::NoMeasurableGraph())
            << sys::wide_to_utf8(shown_[0]);
        EXPECT_EQ(log.Count(refused), 1) << log.Text();
        EXPECT_FALSE(Page()->IsMeasuring());
        EXPECT_EQ(gui::current_modal_window(), nullptr);
    }
    shown_.clear();

    const std::wstring dc = k7700::data_type_texts()[k7700::DT_DC]->GetText().str();
    AddMeasurement([dc](uitest::DialogScript& s) {
        Pick(s, L"Type", dc);
        Pick(s, L"Manual Entry", L"yes");
    });
    ASSERT_EQ(Shown().size(), 1u);
    MainLogCapture log;
    uitest::DialogScript s;
    TypeValue(s, L"2.5");
    s.start();
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return s.finished() && !Page()->IsMeasuring(); })) << "the value asked";
    EXPECT_TRUE(shown_.empty()) << sys::wide_to_utf8(shown_.front());
    EXPECT_EQ(log.Count("Start refused"), 0) << log.Text();
    ASSERT_TRUE(Holds(Shown()[0]));
    auto* manual = dynamic_cast<k7700::DataBufferStatic*>(Shown()[0]);
    ASSERT_NE(manual, nullptr);
    std::lock_guard guard(manual->GetLock());
    EXPECT_DOUBLE_EQ(manual->value, 2.5);
}

// A fault-identification measurement needs the running speed; none being
// entered, the start first measures it: the spectrum's peaks are offered,
// the strongest (channel 1's 120 Hz) is taken, becomes the point's speed,
// and the measurement itself then runs with it.
TEST_P(AnalyserMeasuring, AMissingSpeedIsMeasuredBeforeTheStart)
{
    // The machine's tones without a tacho input: nothing measures its
    // speed (a tacho's speed would be the reading's).
    Generate(R"({"AC1": {"type": "sine", "ampl": 500, "freq": 120},)"
             R"( "AC2": {"type": "sine", "ampl": 200, "freq": 95}})");
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    const std::wstring merol = k7700::data_type_texts()[k7700::DT_MEROL]->GetText().str();
    AddMeasurement([merol](uitest::DialogScript& s) { Pick(s, L"Type", merol); });
    ASSERT_EQ(Shown().size(), 1u);
    ASSERT_FALSE(Page()->Model().GetSpeedInfo().HasEnteredSpeed());

    int rows = 0;
    uitest::DialogScript s;
    // The speed choice (a message box instead is kept and closed).
    s.when([] { return gui::current_modal_window() != nullptr; })
        .then([] {})
        .then([this, &rows] {
            if (auto* choice = dynamic_cast<DlgSelectSpeed*>(gui::current_modal_window())) {
                rows = choice->List().Count();
                Screenshot("analyser_speed_choice");
            } else if (auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window())) {
                shown_.push_back(box->MainText().str() + L"|" + box->DetailText().str());
            }
        })
        .key(VK_RETURN);
    // The detection's first block waits until its timer is gone: its end
    // cannot open the choice inside the key's handling.
    gate_->Close();
    Press(VK_RETURN);
    ASSERT_TRUE(Page()->IsDetectionRunning());
    // The test takes the detection's last tick itself, so that the choice
    // opens under the script.
    Page()->KillTimer(ScreenModul::kMeasTimer);
    gate_->Open();
    ASSERT_NE(Page()->Engine(), nullptr);
    ASSERT_TRUE(Page()->Engine()->WaitUntilStopped(20000));
    s.start();
    Page()->MeasTick();
    ASSERT_TRUE(s.finished());
    EXPECT_FALSE(Page()->IsDetectionRunning());
    ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring(); }));
    ASSERT_TRUE(shown_.empty()) << sys::wide_to_utf8(shown_[0]);
    EXPECT_GE(rows, 2); // the peaks, then the typed entry
    const k7700::ValueWithUnit& entered = Page()->Model().GetSpeedInfo().GetEnteredSpeed();
    ASSERT_TRUE(entered.HasUnit());
    EXPECT_NEAR(entered.ConvertTo(k7700::units::Hz).GetValue(), kTone1Hz, 1.0);
    // The modules were handed it as the running speed, for every cell.
    const ModulSettings::ReferenceValue& handed = GlobalInstrument().GetModul(0)->reference;
    EXPECT_NEAR(handed.value, kTone1Hz, 1.0);
    EXPECT_EQ(handed.flag, 0);
    k7700::DataBuffer* measured = Shown()[0];
    ASSERT_TRUE(Holds(measured));
    std::lock_guard guard(measured->GetLock());
    // The reading was taken at that speed.
    EXPECT_NEAR(measured->currentHeader->speed, kTone1Hz, 1.0);
}

// In the route, a point measured completely is saved and left (the
// settings "route save" and "route forward"), and the next point of the
// list is selected to be measured; without "route forward" the point stays
// open with its saved results.
TEST_P(AnalyserMeasuring, TheRouteSavesAMeasuredPointAndMovesOnToTheNext)
{
    StartWindow();
    GlobalSettings().routeSave = true;
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "staying");
        GlobalSettings().routeForward = forward;
        ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ROUTE), nullptr);
        std::vector<std::wstring> points;
        ASSERT_NO_FATAL_FAILURE(NewRouteWithTwoPoints(points));
        Press(VK_RETURN); // the first point's (empty) set
        ASSERT_NE(Page()->GraphWnd(), nullptr);
        ASSERT_FALSE(Page()->IsMeasuring());
        // Each new measurement is named first: the proposal, then a name
        // the set has (in another letter case) refused and another one.
        for (const std::vector<std::wstring>& names :
             {std::vector<std::wstring>{L""}, std::vector<std::wstring>{L"meas01", L"Fan side"}}) {
            uitest::DialogScript s;
            for (size_t i = 0; i < names.size(); ++i) {
                if (names[i].empty()) {
                    s.when([] {
                         return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr;
                     }).key(VK_RETURN);
                } else {
                    TypeValue(s, names[i]);
                    if (i + 1 < names.size())
                        Answer(s);
                }
            }
            s.when([] { return Dialog() != nullptr; });
            Pick(s, L"Type", L"overall");
            s.key(VK_LEFT);
            Choose(3, ScreenModulAnalyser::kMeasNewAdvanced, s);
        }
        ASSERT_EQ(Shown().size(), 2u);
        EXPECT_EQ(Shown()[0]->GetItem().name, L"Meas01");
        EXPECT_EQ(Shown()[1]->GetItem().name, L"Fan side");
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].substr(0, shown_[0].find(L'|')), L"meas01 exists");
        shown_.clear();
        Press(VK_RETURN);
        ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring(); }));
        EXPECT_TRUE(shown_.empty()); // a clean record: no warning
        EXPECT_FALSE(Page()->Model().IsModified());
        if (forward) {
            ASSERT_TRUE(Page()->IsItemListOpen());
            EXPECT_EQ(Page()->SecondList()->GetCurText().str(), points[1]);
            SettledScreenshot("route_next_point");
        } else {
            ASSERT_NE(Page()->GraphWnd(), nullptr);
            EXPECT_TRUE(Holds(Shown()[0]));
            Press(VK_ESCAPE); // back to the point list
        }
        ASSERT_TRUE(Page()->IsItemListOpen());
        // Leaving the page (back to the launcher) for the next round.
        dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_ANALYZER);
        ASSERT_TRUE(RunUntil([&] { return Page() != nullptr && !Page()->Mode().isRoute; }));
    }
}

// A point chosen from its machine's list by Enter (the list's "Start")
// is shown and measured at once in the route; the list's second key
// (result code 4) there, and Enter in the analyser, only show it.
TEST_P(AnalyserMeasuring, TheRouteMeasuresAPointChosenByEnter)
{
    StartWindow();
    struct Case {
        int32_t modul;
        int newProject;
        UINT key; // 0: the list's second key
        bool measures;
    };
    const Case cases[] = {
        {MODUL_ROUTE, ScreenModulAnalyser::kNew, VK_RETURN, true},
        {MODUL_ANALYZER, ScreenModulAnalyser::kNewLevel2, VK_RETURN, false},
        {MODUL_ROUTE, ScreenModulAnalyser::kNew, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "module " << c.modul << " key " << c.key);
        ASSERT_NE(SwitchTo<ScreenModulAnalyser>(c.modul), nullptr);
        std::vector<std::wstring> points;
        ASSERT_NO_FATAL_FAILURE(NewMachineWithTwoPoints(c.newProject, points));
        const int32_t pointId = Page()->SecondList()->GetCurId();
        Press(VK_RETURN); // the point's empty set: nothing to measure
        ASSERT_NE(Page()->GraphWnd(), nullptr);
        ASSERT_FALSE(Page()->IsMeasuring());
        // The route names a new measurement first: the proposal is taken.
        ASSERT_NO_FATAL_FAILURE(AddOverallAndReturnToList(pointId));
        shown_.clear();
        gate_->Close();
        if (c.key != 0) {
            Press(c.key);
        } else {
            CString text = Page()->SecondList()->GetCurText();
            Page()->OnDialog2Result(4, ScreenModulAnalyser::kItemList, pointId, 0, text);
        }
        const bool measuring = Page()->IsMeasuring();
        // Layout 2 puts its keys on the panel.
        const bool stopShown = uitest::key_showing(lang::Buttons::Stop(), GetParam() >= 2) != 0;
        gate_->Open();
        EXPECT_TRUE(shown_.empty()) << sys::wide_to_utf8(shown_[0]);
        EXPECT_FALSE(Page()->IsItemListOpen());
        ASSERT_NE(Page()->GraphWnd(), nullptr);
        EXPECT_EQ(Page()->Model().GetSetPoint()->id, pointId);
        EXPECT_EQ(measuring, c.measures);
        EXPECT_EQ(stopShown, c.measures);
        if (measuring) {
            ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring(); }));
            EXPECT_TRUE(Holds(Shown()[0]));
        }
        dialog_->PostMessage(WM_SWITCH_SCREEN, 0, c.modul == MODUL_ROUTE ? MODUL_ANALYZER : MODUL_ROUTE);
        ASSERT_TRUE(RunUntil(
            [&] { return Page() != nullptr && Page()->Mode().isRoute != (c.modul == MODUL_ROUTE); }));
    }
}

// A measurement whose module waits for the user's trigger (manual or
// manual sequential, as the trigger settings offer): Enter starts it, the
// status says it waits and nothing is measured, Enter is the trigger key
// ("TRIGGER" in the key-legend layouts) and takes the reading.
TEST_P(AnalyserMeasuring, AManualTriggerIsGivenByEnter)
{
    StartWindow();
    struct Case {
        int32_t modul;
        int32_t source;
    };
    const Case cases[] = {
        {MODUL_ROUTE, k7700::TRIGGER_MANUAL},
        {MODUL_ROUTE, k7700::TRIGGER_MANUAL_SEQUENTIAL},
        {MODUL_ANALYZER, k7700::TRIGGER_MANUAL},
    };
    const bool panel = GetParam() >= 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "module " << c.modul << " trigger " << c.source);
        ASSERT_NE(SwitchTo<ScreenModulAnalyser>(c.modul), nullptr);
        if (c.modul == MODUL_ROUTE) {
            std::vector<std::wstring> points;
            ASSERT_NO_FATAL_FAILURE(NewMachineWithTwoPoints(ScreenModulAnalyser::kNew, points));
            const int32_t pointId = Page()->SecondList()->GetCurId();
            Press(VK_RETURN);
            ASSERT_NO_FATAL_FAILURE(AddOverallAndReturnToList(pointId));
        } else {
            NewSetProject();
            AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"overall"); });
        }
        for (uint32_t m = 0; m < GlobalInstrument().GetModulCount(); ++m) {
            k7700::TriggerParam* trigger = GlobalInstrument().GetModulTriggerDefaults(m);
            trigger->source = c.source;
            trigger->startOnTrigger = 0; // single: one reading
        }
        Press(VK_RETURN);
        ASSERT_TRUE(Page()->IsMeasuring());
        MeasEngineGuiUtils* status = MeasEngineGuiUtils::Instance();
        ASSERT_NE(status, nullptr);
        ASSERT_TRUE(RunUntil([&] {
            return status->InfoWnds()[0]->Line1().str() == lang::DeviceMsg::WaitingManualTrig();
        })) << "the waiting line";
        EXPECT_EQ(status->InfoWnds()[0]->Line2().str(), lang::DeviceMsg::PressEnterForTrig());
        ASSERT_FALSE(Shown().empty());
        EXPECT_FALSE(Holds(Shown()[0]));
        if (panel) {
            EXPECT_TRUE(uitest::entry_acts(softkey::kEnter, true));
        } else {
            EXPECT_TRUE(uitest::entry_acts(KeyLegend::kEnterKey, false));
            EXPECT_EQ(uitest::entry_of(KeyLegend::kEnterKey, false).DisplayText().str(),
                      lang::Buttons::Trigger());
        }
        SettledScreenshot("analyser_manual_trigger");
        Press(VK_RETURN);
        ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring(); })) << "the end of the triggered reading";
        ASSERT_FALSE(Shown().empty());
        EXPECT_TRUE(Holds(Shown()[0]));
        for (uint32_t m = 0; m < GlobalInstrument().GetModulCount(); ++m)
            *GlobalInstrument().GetModulTriggerDefaults(m) = k7700::TriggerParam{};
        // The route saved its point; the set is saved here.
        if (Page()->Model().IsModified())
            Choose(1, ScreenModulAnalyser::kSaveData);
        dialog_->PostMessage(WM_SWITCH_SCREEN, 0, c.modul == MODUL_ROUTE ? MODUL_ANALYZER : MODUL_ROUTE);
        ASSERT_TRUE(RunUntil(
            [&] { return Page() != nullptr && Page()->Mode().isRoute != (c.modul == MODUL_ROUTE); }));
    }
}

// A route's point made by the PC database program (its link id set) is
// never deleted: alone it is refused, ticked with another only the other
// is asked about and deleted.
TEST_P(AnalyserMeasuring, TheRouteKeepsTheItemsOfThePcDatabase)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ROUTE), nullptr);
    std::vector<std::wstring> points;
    ASSERT_NO_FATAL_FAILURE(NewRouteWithTwoPoints(points));
    MySelectDlg* list = Page()->SecondList();
    k7700::k7700_item* linked = Page()->Model().GetChild(list->GetId(0));
    ASSERT_NE(linked, nullptr);
    linked->link_id = 7;
    const auto rows = [&] {
        std::vector<std::wstring> out;
        for (int i = 0; i < Page()->SecondList()->Count(); ++i)
            out.push_back(Page()->SecondList()->Row(i)->label.str());
        return out;
    };
    {
        uitest::DialogScript s;
        Answer(s);
        ASSERT_TRUE(Page()->SecondList()->SetCurSel(0, true));
        Choose(1, ScreenModulAnalyser::kItemDelete, s);
    }
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], lang::Messages::CannotDeleteItem() + L"|" + lang::Messages::CannotDeleteQlxItems());
    EXPECT_EQ(rows(), points);
    shown_.clear();
    {
        uitest::DialogScript s;
        Answer(s); // Yes
        Page()->SecondList()->SetChecked(0, true);
        Page()->SecondList()->SetChecked(1, true);
        Choose(1, ScreenModulAnalyser::kItemDelete, s);
    }
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find(L"Delete (1 items)?\n" + lang::Messages::CannotDeleteQlxItems()),
              std::wstring::npos)
        << sys::wide_to_utf8(shown_[0]);
    EXPECT_EQ(rows(), std::vector<std::wstring>{points[0]});
}

// Without graphs the route measures a point chosen by Enter in place: the
// point list stays on the page, and at the end the point is saved and the
// machine's list is back with the next point selected.
TEST_P(AnalyserMeasuring, WithoutGraphsTheRouteMeasuresAChosenPointAndMovesOn)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ROUTE), nullptr);
    GlobalSettings().routeSave = true;
    std::vector<std::wstring> points;
    ASSERT_NO_FATAL_FAILURE(NewRouteWithTwoPoints(points));
    const int32_t pointId = Page()->SecondList()->GetCurId();
    Press(VK_RETURN); // the point's empty set: nothing to measure
    ASSERT_NE(Page()->GraphWnd(), nullptr);
    ASSERT_NO_FATAL_FAILURE(AddOverallAndReturnToList(pointId));

    GlobalSettings().routeGraphVisibility = false;
    shown_.clear();
    gate_->Close();
    Press(VK_RETURN);
    const bool measuring = Page()->IsMeasuring();
    const bool listShown = Page()->IsItemListOpen();
    const bool graphs = Page()->GraphWnd() != nullptr;
    gate_->Open();
    EXPECT_TRUE(measuring);
    EXPECT_TRUE(listShown);
    EXPECT_FALSE(graphs);
    ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring(); }));
    EXPECT_TRUE(shown_.empty()) << sys::wide_to_utf8(shown_[0]);
    ASSERT_TRUE(Page()->IsItemListOpen());
    MySelectDlg* list = Page()->SecondList();
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetId(0), pointId);
    EXPECT_EQ(list->GetCurText().str(), points[1]);
    EXPECT_EQ(Page()->Model().GetActualSet(), nullptr);
    EXPECT_EQ(Page()->GraphWnd(), nullptr);

    // The measured point holds its stored record.
    ASSERT_TRUE(list->SelectById(pointId));
    CString text = list->GetCurText();
    Page()->OnDialog2Result(4, ScreenModulAnalyser::kItemList, pointId, 0, text);
    ASSERT_NE(Page()->GraphWnd(), nullptr);
    EXPECT_FALSE(Page()->Model().IsModified());
    EXPECT_EQ(StoredRecords(), 1u);
}

// The route's check of the records just measured: a stream error, an
// overload and one speed fault (no speed before low before high) are each
// said once with OK and Cancel, and the records are saved all the same.
TEST_P(AnalyserMeasuring, TheRouteCheckTellsStreamOverloadAndSpeedFaults)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"overall"); });
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"overall"); });
    Measure();
    const std::vector<k7700::DataBuffer*> buffers = Shown();
    ASSERT_EQ(buffers.size(), 2u);
    struct Case {
        uint32_t status[2];
        double speed[2];
        std::vector<std::wstring> boxes;
    };
    const Case cases[] = {
        {{0, 0}, {25, 25}, {}},
        {{0x8000, 0}, {25, 25}, {lang::Error::Stream()}},
        {{0x2, 0x2000000}, {25, 25}, {lang::Error::Overload()}},
        {{0x80, 0x80}, {25, 0}, {lang::Error::NoSpeed()}},
        {{0x80, 0x100}, {25, 25}, {lang::Error::LoSpeed()}},
        {{0x100, 0x10}, {25, 25}, {lang::Error::Overload(), lang::Error::HiSpeed()}},
        {{0x8081, 0x180}, {0, 25}, {lang::Error::Stream(), lang::Error::Overload(), lang::Error::NoSpeed()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.status[0] << " " << c.status[1]);
        for (int i = 0; i < 2; ++i) {
            std::lock_guard guard(buffers[i]->GetLock());
            buffers[i]->currentHeader->status = c.status[i];
            buffers[i]->currentHeader->speed = c.speed[i];
        }
        shown_.clear();
        uitest::DialogScript s;
        for (size_t i = 0; i < c.boxes.size(); ++i)
            Answer(s, i % 2 == 0 ? VK_RETURN : VK_ESCAPE);
        s.start();
        Page()->CheckRouteResults(buffers);
        EXPECT_TRUE(s.finished());
        std::vector<std::wstring> titles;
        for (const std::wstring& box : shown_)
            titles.push_back(box.substr(0, box.find(L'|')));
        EXPECT_EQ(titles, c.boxes);
        EXPECT_FALSE(Page()->Model().IsModified());
    }
}

// A point whose continuous-recording option is on writes each record to
// its data file as it comes: after the measurement nothing is left to save
// and the record is stored without Save Data; the pieces' splitter is off
// again.
TEST_P(AnalyserMeasuring, ContinuousRecordingStoresEachRecordAsItComes)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    NewSetProject();
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
    k7700::k7700_item* point = Page()->Model().GetSetPoint();
    ASSERT_NE(point, nullptr);
    point->data.point.route_trig_mode = 1;
    ASSERT_TRUE(Page()->UsesContinuousRecording());
    Measure();
    ASSERT_TRUE(Holds(Shown()[0]));
    EXPECT_FALSE(Page()->Model().IsModified());
    EXPECT_EQ(k7700::WriteBudget::Instance().enabled, 0);
    EXPECT_EQ(StoredRecords(), 1u);
}

// The run-up page starts each module in the start mode of its run-up start
// setting (manual, by speed, by time, by time or speed, at once on all,
// at once).
TEST_P(AnalyserMeasuring, TheRunUpStartsEachModuleInTheModeOfItsRunUpStart)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_RUNUP), nullptr);
    ASSERT_NO_FATAL_FAILURE(NewRunupSet());
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"overall"); });
    struct Case {
        int32_t runupStart;
        int32_t startMode;
    };
    const Case cases[] = {
        {k7700::RUNUP_MANUAL, 5},        {k7700::RUNUP_SPEED, 4},    {k7700::RUNUP_TIME, 3},
        {k7700::RUNUP_TIME_OR_SPEED, 7}, {k7700::RUNUP_ASAP_ALL, 1}, {k7700::RUNUP_ASAP, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "run-up start " << c.runupStart);
        for (uint32_t m = 0; m < GlobalInstrument().GetModulCount(); ++m)
            GlobalInstrument().GetModul(m)->triggerDefaults.runupStart = c.runupStart;
        Press(VK_RETURN);
        ASSERT_TRUE(Page()->IsMeasuring());
        for (uint32_t m = 0; m < GlobalInstrument().GetModulCount(); ++m)
            EXPECT_EQ(GlobalInstrument().GetModul(m)->startMode, c.startMode) << "module " << m;
        Press(VK_ESCAPE);
        ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring(); }));
    }
}

// The run-up ends by itself once more readings than "max readings" have
// started: the reading that passed the limit has handed nothing over while
// the buffer holds a complete one, so it is dropped and the run-up keeps
// "max readings" records.
TEST_P(AnalyserMeasuring, TheRunUpEndsAfterItsMaxReadings)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_RUNUP), nullptr);
    // After the start, which read the settings.
    RunupGlobals& runup = GlobalRunupSettings();
    const RunupGlobals saved = runup;
    runup.maxReadings = 2;
    ASSERT_NO_FATAL_FAILURE(NewRunupSet());
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"overall"); });
    for (uint32_t m = 0; m < GlobalInstrument().GetModulCount(); ++m)
        GlobalInstrument().GetModul(m)->triggerDefaults.runupStart = k7700::RUNUP_ASAP;
    Press(VK_RETURN);
    ASSERT_TRUE(Page()->IsMeasuring());
    const bool ended = RunUntil([&] { return !Page()->IsMeasuring(); });
    runup = saved;
    if (!ended) {
        Press(VK_ESCAPE);
        ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring(); }));
    }
    EXPECT_TRUE(ended);
    // The run-up's records, over the pieces of its continuous saving.
    uint32_t records = 0;
    Page()->Model().ReadTrendList();
    for (size_t i = 0; Page()->Model().GetTrendName(i).GetLength() > 0; ++i) {
        ASSERT_TRUE(Page()->Model().OpenTrendReference(Page()->Model().GetTrendName(i).GetString()));
        const AnalyzerSet* piece = Page()->Model().GetReferenceSet();
        ASSERT_NE(piece, nullptr);
        ASSERT_EQ(piece->Cells().size(), 1u);
        records += piece->Cells()[0]->GetRecordCount();
    }
    Page()->Model().CloseReference();
    EXPECT_EQ(records, 2u);
}

// The octave analysis measures its set as the analyser does: a new set,
// a measurement added, Enter, and the reading holds the tone's band.
TEST_P(AnalyserMeasuring, TheOctaveAnalysisMeasuresItsSet)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_OCTAVE), nullptr);
    ASSERT_NO_FATAL_FAILURE(NewRunupSet());
    AddMeasurement([](uitest::DialogScript&) {});
    ASSERT_EQ(Shown().size(), 1u);
    Measure();
    std::vector<k7700::DataBuffer*> buffers = Shown();
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_TRUE(Holds(buffers[0]));
    EXPECT_EQ(log_.Count("Start refused"), 0);
}

// The run-up saves continuously in pieces of at most "max memory size"
// (here 1 MiB): the modules time the pieces by their data and wait while
// the page opens the next one, so each piece is a trend part of its own
// holding records and no record falls between two pieces.
TEST_P(AnalyserMeasuring, ContinuousSavingSplitsTheRunUpIntoPiecesAsItMeasures)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_RUNUP), nullptr);
    // After the start, which read the settings.
    RunupGlobals& runup = GlobalRunupSettings();
    const RunupGlobals saved = runup;
    runup.maxMemorySize = 1;
    runup.length = 0;
    ASSERT_NO_FATAL_FAILURE(NewRunupSet());
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"time"); });
    for (uint32_t m = 0; m < GlobalInstrument().GetModulCount(); ++m)
        GlobalInstrument().GetModul(m)->triggerDefaults.runupStart = k7700::RUNUP_ASAP;
    k7700::DataBuffer* live = Shown().at(0);
    uint64_t recordBytes = 0;
    {
        std::lock_guard guard(live->GetLock());
        recordBytes = static_cast<uint64_t>(live->GetItem().typeParam.GetValueCount()) * sizeof(double);
    }
    ASSERT_GT(recordBytes, 0u);

    Press(VK_RETURN);
    ASSERT_TRUE(Page()->IsMeasuring());
    EXPECT_TRUE(RunUntil([&] {
        Page()->Model().ReadTrendList();
        return Page()->Model().GetTrendName(3).GetLength() > 0 || !Page()->IsMeasuring();
    }));
    Press(VK_ESCAPE);
    ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring(); }));
    EXPECT_EQ(k7700::WriteBudget::Instance().IsEnabled(), false);

    Page()->Model().ReadTrendList();
    std::vector<CString> pieces;
    for (size_t i = 0; Page()->Model().GetTrendName(i).GetLength() > 0; ++i)
        pieces.push_back(Page()->Model().GetTrendName(i));
    ASSERT_GE(pieces.size(), 3u);
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + sys::wide_to_utf8(pieces[i].str()));
        if (i > 0) {
            EXPECT_LT(pieces[i - 1].Compare(pieces[i]), 0);
        }
        ASSERT_TRUE(Page()->Model().OpenTrendReference(pieces[i].GetString()));
        const AnalyzerSet* piece = Page()->Model().GetReferenceSet();
        ASSERT_NE(piece, nullptr);
        ASSERT_EQ(piece->Cells().size(), 1u);
        const uint32_t records = piece->Cells()[0]->GetRecordCount();
        // Every piece holds records (the last one may have been opened just
        // before the stop); a piece ends at the record that reached the
        // limit.
        if (i + 1 < pieces.size()) {
            EXPECT_GT(records, 0u);
        }
        EXPECT_LE(records * recordBytes, (uint64_t{1} << 20) + 2 * recordBytes + 65536) << records;
    }
    Page()->Model().CloseReference();
    runup = saved;
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserMeasuring, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
