#include "graphs/gui/graphspectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "device/instrument/instrumentglobals.h"
#include "graph_fixture.h"
#include "graphs/gui/plotresources.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/windowops.h"
#include "processor_scene.h"
#include "ui/widgets/theme.h"

namespace
{

using graphtest::ProcessorScene;

using Scene = ProcessorScene<CGraphSpectrum>;

// 400 lines up to 1000 Hz: 2.5 Hz a line.
k7700::DataCellTypeParam spectrum_type()
{
    return graphtest::spectrum_type(400, 1000.0f);
}

// A tone of 3 on a line of the spectrum through the spectrum processor.
void fill_tone(Scene& scene, int line = 100)
{
    const double step = cell_settings_of(scene.buffer->item.typeParam).lineSpacing;
    graphtest::fill_tone(*scene.buffer, 3.0, line * step, 8192);
}

// The number after `key` in the read-out.
double field(const std::wstring& text, const std::wstring& key)
{
    const size_t at = text.find(key);
    return at == std::wstring::npos ? -1.0 : std::stod(text.substr(at + key.size()));
}

TEST(GraphSpectrum, FindPeaksKeepsTheHighestLocalPeaksHighestFirst)
{
    struct Case {
        std::vector<double> values;
        std::vector<std::pair<int, double>> peaks;
    };
    const Case cases[] = {
        // Fewer than two lines: none.
        {{5.0}, {}},
        // Line 0 counts when not below line 1; equal neighbours both count.
        {{3.0, 1.0, 2.0, 2.0, 0.5}, {{0, 3.0}, {2, 2.0}, {3, 2.0}}},
        // The last line, the highest, not below its neighbour, is listed.
        {{0.0, 4.0, 1.0, 2.0, 1.0, 6.0}, {{5, 6.0}, {1, 4.0}, {3, 2.0}}},
        // A last line below the lowest peak kept, or a spectrum that only
        // rises to its end, lists nothing there.
        {{10.0, 0.0, 8.0, 0.0, 2.0, 3.0}, {{0, 10.0}, {2, 8.0}}},
        {{0.0, 1.0, 2.0, 3.0}, {}},
        // Seven peaks: the five highest stay, the later higher ones replace
        // the lowest kept.
        {{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0}, {{12, 7.0}, {10, 6.0}, {8, 5.0}, {6, 4.0}, {4, 3.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.values.size() << " lines");
        EXPECT_EQ(FindPeaks(c.values.data(), int(c.values.size()), 5), c.peaks);
    }
}

TEST(GraphSpectrum, ToneOfTheProcessorPeaksAtItsFrequency)
{
    Scene scene(spectrum_type());
    fill_tone(scene);
    scene.Params().showPeakTable = 1;
    scene.Show();
    scene.SavePng("spectrum_tone");
    CGraphSpectrum& g = scene.graph;
    std::lock_guard guard(scene.buffer->GetLock());
    ASSERT_EQ(g.peakLine, 100);
    // The highest point of the curve is drawn in the column of line 100.
    const QImage image = scene.Picture();
    const COLORREF ink = g.channelColours.at(0);
    int bestX = -1, bestY = 1 << 30;
    for (int x = g.amplitudeWindow.plotRect.left; x <= g.amplitudeWindow.plotRect.right; ++x) {
        const int y = scene.TopOf(ink, x, image);
        if (y >= 0 && y < bestY) {
            bestY = y;
            bestX = x;
        }
    }
    int lineX = 0;
    ASSERT_TRUE(g.amplitudeWindow.X(100, lineX));
    EXPECT_NEAR(bestX, lineX, 1);
    EXPECT_LT(bestY, g.amplitudeWindow.plotRect.top + g.amplitudeWindow.plotRect.Height() / 4);
    // The peak table lists line 100 first.
    ASSERT_FALSE(g.peaks.empty());
    EXPECT_EQ(g.peaks.front().first, 100);
}

// The cursor's line runs through the column of the line it stands on; a
// peak under the cursor still shows its full height there: the curve's top
// lies at the peak's value on the amplitude axis, as drawn and as read out.
TEST(GraphSpectrum, APeakUnderTheCursorReachesItsValueOnTheAxis)
{
    struct Case {
        uint32_t lines; // 1600 lines fit the plot's columns, 6400 are drawn column by column
        int lineStyle;  // 0 a line, 1 sticks
        int cursorType;
    };
    const Case cases[] = {
        {1600, 0, kSpectrumCursorSingle},
        {6400, 0, kSpectrumCursorSingle},
        {1600, 1, kSpectrumCursorSingle},
        {1600, 0, kSpectrumCursorHarmonic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.lines << " lines, style " << c.lineStyle << ", cursor " << c.cursorType);
        Scene scene(graphtest::spectrum_type(c.lines, 1600.0f));
        graphtest::fill_tone(*scene.buffer, 3.0, 120.0, 65536);
        scene.Params().lineStyle = c.lineStyle;
        scene.Params().spectrumCursorType = c.cursorType;
        scene.Show();
        {
            std::lock_guard guard(scene.buffer->GetLock());
            scene.Window().cursor = scene.graph.peakLine;
        }
        scene.Redraw();
        scene.SavePng("spectrum_peak_under_cursor_" + std::to_string(c.lines) + "_" +
                      std::to_string(c.lineStyle));
        CGraphSpectrum& g = scene.graph;
        std::lock_guard guard(scene.buffer->GetLock());
        ASSERT_EQ(g.peakLine, int(c.lines) * 120 / 1600);
        const QImage image = scene.Picture();
        const CRect& plot = g.amplitudeWindow.plotRect;
        // The topmost pixel of the curve's colour within the plot, in column
        // x (-1 when none), and over all columns.
        const auto topIn = [&](int x) {
            for (int y = plot.top; y <= plot.bottom; ++y)
                if (uitest::pixel_of(image, x, y) == g.channelColours.at(0))
                    return y;
            return -1;
        };
        int top = 1 << 30;
        for (int x = plot.left; x <= plot.right; ++x)
            if (topIn(x) >= 0)
                top = std::min(top, topIn(x));
        const int expected = g.amplitudeWindow.ordinate.ValueToPixel(g.maxValue);
        EXPECT_NEAR(top, expected, 1);
        // The read-out gives the same value.
        EXPECT_NEAR(field(g.readoutText.str(), L"Y="), g.maxValue, 0.01 * g.maxValue);
        int cursorX = 0;
        ASSERT_TRUE(g.amplitudeWindow.X(g.peakLine, cursorX));
        EXPECT_NEAR(topIn(cursorX), expected, 1);
    }
}

TEST(GraphSpectrum, CursorReadoutsByCursorType)
{
    Scene scene(spectrum_type());
    fill_tone(scene);
    scene.Show();
    const double step = scene.Window().step;
    struct Case {
        int cursorType;
        std::vector<std::wstring> keys; // in this order
    };
    const Case cases[] = {
        {kSpectrumCursorSingle, {L"f=", L"; Y=", L"; tot="}},
        {kSpectrumCursorHarmonic, {L"f=", L"; Y=", L"; tot="}},
        {kSpectrumCursorSideband, {L"f=", L"; d=", L"; Y=", L"; tot="}},
        {kSpectrumCursorDelta, {L"f=", L"; d=", L"; b=", L"; tot="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursorType);
        {
            std::lock_guard guard(scene.buffer->GetLock());
            scene.Window().cursor = 100;
            scene.Window().band = 10;
            scene.Params().spectrumCursorType = c.cursorType;
        }
        scene.Redraw();
        const std::wstring text = scene.graph.readoutText;
        size_t last = 0;
        for (const std::wstring& key : c.keys) {
            const size_t at = text.find(key);
            ASSERT_NE(at, std::wstring::npos) << std::string(key.begin(), key.end());
            EXPECT_GE(at, last);
            last = at;
        }
        EXPECT_NEAR(field(text, L"f="), 100 * step, 1e-3);
        if (c.cursorType >= kSpectrumCursorSideband) {
            EXPECT_NEAR(field(text, L"d="), 10 * step, 1e-3);
        }
        // The tone of 3 reads its RMS at the cursor and as the total.
        EXPECT_NEAR(field(text, L"tot="), 3.0 / std::sqrt(2.0), 0.05);
        if (c.cursorType != kSpectrumCursorDelta) {
            EXPECT_NEAR(field(text, L"Y="), 3.0 / std::sqrt(2.0), 0.05);
        }
    }
}

// The columns of the plot's lower half in which two pictures differ.
std::vector<int> changed_columns(const QImage& a, const QImage& b, const CRect& plot)
{
    std::vector<int> columns;
    for (int x = plot.left; x < plot.right; ++x)
        for (int y = (plot.top + plot.bottom) / 2; y < plot.bottom; ++y)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                columns.push_back(x);
                break;
            }
    return columns;
}

// A spectrum measured in g shown in a graph unit of velocity or
// displacement: the phase view turns each line's phase 90 degrees behind
// per integration, folded into the phase range; the measured unit itself
// leaves the phases as measured.
TEST(GraphSpectrum, AGraphUnitThatIntegratesTurnsThePhasesOfTheLines)
{
    struct Case {
        const char* name;
        k7700::Unit unit;
        double turn; // degrees
    };
    const Case cases[] = {
        {"same as measured", k7700::Unit{k7700::UNIT_NONE, k7700::kNoPrefix}, 0.0},
        {"velocity", k7700::units::mm_s, -90.0},
        {"displacement", k7700::units::um, -180.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k7700::DataCellTypeParam type = spectrum_type();
        type.params.spec.unit = k7700::units::gAcc;
        Scene scene(type);
        fill_tone(scene);
        {
            std::lock_guard guard(scene.buffer->GetLock());
            scene.Params().displayUnit = c.unit;
            scene.Params().spectrumView = kSpectrumViewPhase;
        }
        scene.Show();
        scene.Redraw();
        auto* spec = dynamic_cast<k7700::DataBufferSpec*>(scene.buffer.get());
        ASSERT_NE(spec, nullptr);
        std::lock_guard guard(scene.buffer->GetLock());
        const double* shown = scene.graph.GetCursorData();
        ASSERT_NE(shown, nullptr);
        for (const int line : {100, 150}) {
            const double measured = spec->values2[static_cast<size_t>(line)];
            EXPECT_NEAR(shown[line], GlobalSettings().NormalizeAngle(measured + c.turn), 1e-9) << line;
        }
    }
}

TEST(GraphSpectrum, BearingMarksAtTheDefectFrequenciesOfTheSpeedOrOfTheCursor)
{
    Scene scene(spectrum_type());
    fill_tone(scene);
    const graphtest::BearingOnChannel bearing(0);
    scene.Show();
    CGraphSpectrum& g = scene.graph;
    ASSERT_EQ(g.channels.at(0), 0);
    struct Case {
        const char* name;
        double speed;
        int cursor;
    };
    // Without a speed the cursor's frequency stands for it.
    const Case cases[] = {{"measured speed", 50.0, 100}, {"no speed", 0.0, 40}};
    const double df = scene.Window().step;
    ASSERT_GT(df, 0.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage pictures[2];
        for (uint8_t shown : {0, 1}) {
            {
                std::lock_guard guard(scene.buffer->GetLock());
                scene.buffer->fixedSpeed = c.speed > 0.0 ? 1 : 0;
                scene.buffer->fixedSpeedValue = c.speed;
                scene.Window().cursor = c.cursor;
                scene.Params().showBearingMarks = shown;
            }
            scene.Redraw();
            pictures[shown] = scene.Picture();
        }
        if (c.speed > 0.0)
            scene.SavePng("spectrum_bearing_marks");
        // FTF, twice the BSF, BPFO, BPFI and the speed itself, in lines.
        const double speed = c.speed > 0.0 ? c.speed : c.cursor * df;
        std::vector<int> expected;
        for (double factor : {0.4, 4.6, 3.5, 5.5, 1.0}) {
            int x = 0;
            ASSERT_TRUE(g.amplitudeWindow.X(factor * speed / df, x));
            expected.push_back(x);
        }
        const std::vector<int> changed =
            changed_columns(pictures[0], pictures[1], g.amplitudeWindow.plotRect);
        auto near = [](const std::vector<int>& xs, int x) {
            return std::any_of(xs.begin(), xs.end(), [x](int other) { return std::abs(other - x) <= 1; });
        };
        for (int x : expected)
            EXPECT_TRUE(near(changed, x)) << "no mark at " << x;
        for (int x : changed)
            EXPECT_TRUE(near(expected, x)) << "stray mark at " << x;
    }
}

TEST(GraphSpectrum, TwoSidedSpectrumReadsTheMirrorLineBesideTheCursor)
{
    struct Case {
        const char* name;
        bool twoSided;
        int cursor;
        int mirror; // -1: no mirror
    };
    // 1025 lines either way; two-sided, 512 each side of the centre line.
    const Case cases[] = {
        {"two-sided", true, 600, 424},
        {"two-sided, left half", true, 100, 924},
        {"two-sided, first line", true, 0, 1024},
        {"one-sided", false, 600, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k7700::DataCellTypeParam type = graphtest::spectrum_type(c.twoSided ? 512 : 1024, 1000.0f);
        type.params.spec.full = c.twoSided;
        type.params.spec.channel2 = 1;
        Scene scene(type);
        // Values that name their line: 1 + line / 1000.
        graphtest::commit_record(*scene.buffer, [](int i) { return 1.0 + i / 1000.0; });
        scene.Show();
        CGraphSpectrum& g = scene.graph;
        {
            std::lock_guard guard(scene.buffer->GetLock());
            ASSERT_EQ(scene.Window().count, 1025);
            scene.Window().cursor = c.cursor;
        }
        scene.Redraw();
        std::lock_guard guard(scene.buffer->GetLock());
        const std::wstring text = g.readoutText;
        const std::wstring y = text.substr(text.find(L"Y=") + 2);
        if (c.mirror < 0) {
            EXPECT_EQ(g.mirrorCursor, c.cursor);
            EXPECT_EQ(text.find(L'/'), std::wstring::npos) << std::string(text.begin(), text.end());
            EXPECT_NEAR(std::stod(y), 1.0 + c.cursor / 1000.0, 0.006);
            continue;
        }
        EXPECT_EQ(g.mirrorCursor, c.mirror);
        // "f=<cursor>/<mirror>; ... Y=<cursor>/<mirror>"
        const std::wstring f = text.substr(2);
        EXPECT_NEAR(std::stod(f), CGraph::AxisValue(g.amplitudeWindow.abscissa, c.cursor), 1e-3);
        EXPECT_NEAR(std::stod(f.substr(f.find(L'/') + 1)),
                    CGraph::AxisValue(g.amplitudeWindow.abscissa, c.mirror), 1e-3);
        // Values read in three digits.
        EXPECT_NEAR(std::stod(y), 1.0 + c.cursor / 1000.0, 0.006);
        EXPECT_NEAR(std::stod(y.substr(y.find(L'/') + 1)), 1.0 + c.mirror / 1000.0, 0.006);
    }
}

TEST(GraphSpectrum, ReferenceOfTheSameLineCountIsDrawnAndRaisesTheRange)
{
    Scene scene(spectrum_type());
    fill_tone(scene);
    scene.Show();
    const int count = scene.buffer->viewState.count;
    ASSERT_GT(count, 200);
    auto reference = std::make_unique<k7700::ReferenceSpectrum>();
    // A reference twice the tone's RMS at line 200, flat elsewhere.
    reference->values.assign(size_t(count), 0.2);
    reference->values[200] = 2 * 3.0 / std::sqrt(2.0);
    scene.buffer->reference = std::move(reference);
    scene.Redraw();
    scene.SavePng("spectrum_reference");
    CGraphSpectrum& g = scene.graph;
    const COLORREF ink = theme().graph.reference;
    {
        std::lock_guard guard(scene.buffer->GetLock());
        EXPECT_NEAR(g.refMaxValue, 2 * 3.0 / std::sqrt(2.0), 1e-9);
    }
    // The reference's highest pixel sits over line 200, above the tone.
    const QImage image = scene.Picture();
    int lineX = 0;
    ASSERT_TRUE(g.amplitudeWindow.X(200, lineX));
    const int top = scene.TopOf(ink, lineX, image);
    ASSERT_GE(top, 0);
    for (int x = g.amplitudeWindow.plotRect.left; x < g.amplitudeWindow.plotRect.right; ++x) {
        const int y = scene.TopOf(ink, x, image);
        if (y >= 0 && std::abs(x - lineX) > 1) {
            EXPECT_GT(y, top) << x;
        }
    }
    // A reference of another line count is not drawn.
    {
        std::lock_guard guard(scene.buffer->GetLock());
        static_cast<k7700::ReferenceSpectrum*>(scene.buffer->reference.get())
            ->values.resize(size_t(count / 2));
    }
    scene.Redraw();
    EXPECT_TRUE(scene.Find(ink, &g.amplitudeWindow.plotRect).Empty());
}

TEST(GraphSpectrum, TheMaximumEnvelopeSetsTheAmplitudeScale)
{
    struct Case {
        const char* name;
        double envelopeFactor; // the envelope as a multiple of the spectrum; 0: none
        double envelopePeak;   // an extra value on line 300 of the envelope
        double expectedFactor; // the scale's top as a multiple of the spectrum's peak
    };
    const Case cases[] = {
        {"no envelope", 0.0, 0.0, 1.0},
        {"envelope above the spectrum", 2.0, 0.0, 2.0},
        {"envelope peak beside the tone", 1.0, 3.0, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(spectrum_type());
        fill_tone(scene);
        scene.Show();
        double peak = 0.0;
        {
            std::lock_guard guard(scene.buffer->GetLock());
            auto& spec = dynamic_cast<k7700::DataBufferSpec&>(*scene.buffer);
            const int count = scene.buffer->viewState.count;
            ASSERT_GT(count, 300);
            peak = *std::max_element(spec.values.begin(), spec.values.begin() + count);
            if (c.envelopeFactor > 0.0) {
                spec.extraB.assign(spec.values.begin(), spec.values.begin() + count);
                for (double& v : spec.extraB)
                    v *= c.envelopeFactor;
                if (c.envelopePeak > 0.0)
                    spec.extraB[300] = c.envelopePeak * peak;
            }
        }
        scene.Redraw();
        std::lock_guard guard(scene.buffer->GetLock());
        const double expected = c.expectedFactor > 0.0 ? c.expectedFactor * peak : c.envelopePeak * peak;
        EXPECT_NEAR(scene.graph.maxValue, expected, 1e-9 * expected);
        EXPECT_NEAR(scene.graph.amplitudeWindow.ordinate.currentMax(), expected, 1e-9 * expected);
    }
}

TEST(GraphSpectrum, MainsBandLinesCoverTheBandWidthAndTheMinimum)
{
    struct Case {
        double df, width;
        int minimum, lines;
    };
    const Case cases[] = {
        {2.5, 2.0, 3, 3},  // the band is narrower than the minimum
        {0.25, 2.0, 3, 9}, // 8 lines wide, plus one
        {0.0, 2.0, 3, 3},  // no line step: the minimum
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainsBandLines(c.df, c.minimum, c.width), c.lines) << c.df;
}

TEST(GraphSpectrum, SynchronousTableSharesTheEnergyAroundTheRunningSpeed)
{
    Scene scene(spectrum_type());
    // On line centres: a tone of 3 on the running speed (line 6), one of
    // 1.5 below it (line 3) and one of 1.5 on the power line (line 15).
    const SignalAnalysis::CellSettings cell = cell_settings_of(scene.buffer->item.typeParam);
    const double df = cell.lineSpacing, rate = cell.sampleRate;
    std::vector<double> x = graphtest::tone(3.0, 6 * df, rate, 8192);
    for (const double f : {3 * df, 15 * df}) {
        const std::vector<double> more = graphtest::tone(1.5, f, rate, 8192);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += more[i];
    }
    graphtest::run_processor(*scene.buffer, x);
    const double utility = GlobalSettings().utilityFreq;
    GlobalSettings().utilityFreq = 15 * df;
    scene.buffer->fixedSpeed = 1;
    scene.buffer->fixedSpeedValue = 6 * df;
    scene.Show();
    CGraphSpectrum& g = scene.graph;
    EXPECT_FALSE(g.synchValid); // not asked for: not computed
    scene.Params().showSynchTable = 1;
    scene.Redraw();
    scene.SavePng("spectrum_synch_table");
    GlobalSettings().utilityFreq = utility;
    std::lock_guard guard(scene.buffer->GetLock());
    ASSERT_TRUE(g.synchValid);
    // Energies 4.5 on the speed, 1.125 below it and 1.125 beside it.
    EXPECT_NEAR(g.synch.syncPercent, 100.0 * 4.5 / 6.75, 3.0);
    EXPECT_NEAR(g.synch.subPercent, 100.0 * 1.125 / 6.75, 3.0);
    EXPECT_NEAR(g.synch.restPercent, 100.0 * 1.125 / 6.75, 3.0);
    EXPECT_NEAR(g.synch.secondPercent, 100.0 * 1.125 / 6.75, 3.0);
    EXPECT_NEAR(g.synch.sync, 3.0 / std::sqrt(2.0), 0.1);
}

TEST(GraphSpectrum, HarmonicCursorDrawsOnlyTheSetNumberOfLines)
{
    Scene scene(spectrum_type());
    fill_tone(scene, 40);
    const uint32_t saved = GlobalSettings().graphProperties.harmonicLines;
    GlobalSettings().graphProperties.harmonicLines = 3;
    scene.Params().spectrumCursorType = kSpectrumCursorHarmonic;
    scene.Show();
    {
        std::lock_guard guard(scene.buffer->GetLock());
        scene.Window().cursor = 40;
    }
    scene.graph.RedrawLocked();
    scene.SavePng("spectrum_harmonic");
    const QImage image = scene.Picture();
    CGraphSpectrum& g = scene.graph;
    const COLORREF dot = theme().graph.cursor;
    // Columns of the cursor colour: the cursor on line 40 and harmonics on
    // lines 80 and 120, none on line 160.
    auto marked = [&](int line) {
        int x = 0;
        if (!g.amplitudeWindow.X(line, x))
            return false;
        int hits = 0;
        for (int y = g.amplitudeWindow.plotRect.top; y < g.amplitudeWindow.plotRect.bottom; ++y)
            hits += uitest::pixel_of(image, x, y) == dot ? 1 : 0;
        return hits > g.amplitudeWindow.plotRect.Height() / 4;
    };
    GlobalSettings().graphProperties.harmonicLines = saved;
    EXPECT_TRUE(marked(80));
    EXPECT_TRUE(marked(120));
    EXPECT_FALSE(marked(160));
}

TEST(GraphSpectrum, TimeViewShowsTheSignalOfTheSpectrum)
{
    Scene scene(spectrum_type());
    fill_tone(scene);
    {
        // The stored record carries the time block the spectrum came from.
        std::lock_guard guard(scene.buffer->GetLock());
        auto& spec = dynamic_cast<k7700::DataBufferSpec&>(*scene.buffer);
        const double rate = cell_settings_of(scene.buffer->item.typeParam).sampleRate;
        spec.timeBlock =
            graphtest::tone(3.0, 100 * cell_settings_of(scene.buffer->item.typeParam).lineSpacing, rate,
                            spec.timeBlock.size());
    }
    scene.Params().spectrumView = kSpectrumViewTime;
    scene.Show();
    scene.SavePng("spectrum_time");
    CGraphSpectrum& g = scene.graph;
    std::lock_guard guard(scene.buffer->GetLock());
    ASSERT_GT(g.timeLines.count, 0);
    EXPECT_NEAR(g.timeRms, 3.0 / std::sqrt(2.0), 0.2);
    EXPECT_TRUE(g.HasLimits());
    // Zoom in and out about the time cursor keep the window inside the data.
    g.timeLines.cursor = 10;
    const int quarter = (g.timeLines.count - 1) / 4;
    g.ZoomInX();
    EXPECT_EQ(g.timeLines.first, 0);
    EXPECT_EQ(g.timeLines.last, 2 * quarter);
    g.ZoomOutX();
    EXPECT_EQ(g.timeLines.first, 0);
    EXPECT_EQ(g.timeLines.last, std::min(g.timeLines.count - 1, 4 * quarter));
}

TEST(GraphSpectrum, TimeViewDrawsTheTransientWindowOverTheSignal)
{
    struct Case {
        const char* name;
        k7700::SpecWindows kind;
        bool drawn;
    };
    for (const Case c : {Case{"transient", k7700::SPEC_WIN_TRANSIENT, true},
                         Case{"hanning", k7700::SPEC_WIN_HANNING, false}}) {
        SCOPED_TRACE(c.name);
        k7700::DataCellTypeParam type = spectrum_type();
        k7700::SpecWindowParams* record = type.GetWindow();
        ASSERT_NE(record, nullptr);
        record->type = c.kind;
        record->shift_ms = 0.0f;
        record->length_ms = 100.0f;
        Scene scene(type);
        fill_tone(scene);
        scene.Params().spectrumView = kSpectrumViewTime;
        scene.Show();
        CGraphSpectrum& g = scene.graph;
        std::lock_guard guard(scene.buffer->GetLock());
        const SignalWindow2D& pane = g.timeWindow;
        // The window's top edge lies at four fifths of the height above the
        // zero line, from the trigger (line 0) to 100 ms later.
        int zero = 0;
        ASSERT_TRUE(pane.Y(0.0, zero));
        const int base = std::min<int>(zero, pane.plotRect.bottom);
        const int top = base + (pane.plotRect.top - base) * 80 / 100;
        const int end = k7700::index_from_time(100.0, type.GetSamplingPeriod(), 0);
        ASSERT_LT(end, g.timeLines.last);
        int x0 = 0;
        int x1 = 0;
        ASSERT_TRUE(pane.X(0, x0));
        ASSERT_TRUE(pane.X(end, x1));
        LOGPEN lp{};
        GetPlotResources().cursorPen.GetLogPen(&lp);
        int ink = 0;
        for (int x = pane.plotRect.left; x < pane.plotRect.right; ++x)
            ink += g.memDC.GetPixel(x, top) == lp.lopnColor ? 1 : 0;
        if (c.drawn)
            EXPECT_GE(ink, x1 - x0);
        else
            EXPECT_LT(ink, (x1 - x0) / 2);
    }
}

// An order spectrum has no spectral density: when its item asks for one
// (output kind 2 and up), its graph writes the amplitude spectrum (0) back
// to the buffer and the project; the power spectrum (1) and a frequency
// spectrum's density stay as they are.
TEST(GraphSpectrum, AnOrderSpectrumFallsBackFromADensityToTheAmplitudeSpectrum)
{
    struct Case {
        const char* name;
        int32_t type;
        uint32_t stored;
        int32_t drawn;
        bool written;
    };
    const Case cases[] = {
        {"order spectrum, energy density", k7700::DT_ORDER_SPECTRUM, 5, 0, true},
        {"order spectrum, amplitude density", k7700::DT_ORDER_SPECTRUM, 2, 0, true},
        {"order spectrum, power", k7700::DT_ORDER_SPECTRUM, 1, 1, false},
        {"frequency spectrum, energy density", k7700::DT_SPEC, 5, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buftest::FakeProject project;
        k7700::MeasItem item = buftest::item_of(buftest::type_record(c.type));
        item.options.binaryChoice = c.stored;
        k7700::ApplyOptionsToItem(item);
        ASSERT_EQ(item.measParams.outputKind, static_cast<int32_t>(c.stored));
        Scene scene(item.typeParam);
        scene.buffer.reset(k7700::DataBuffer::Create(&item, &project));
        scene.Show();
        std::lock_guard guard(scene.buffer->GetLock());
        EXPECT_EQ(scene.Params().outputKind, c.drawn);
        EXPECT_EQ(scene.buffer->item.options.binaryChoice, static_cast<uint32_t>(c.drawn));
        ASSERT_EQ(project.updates.size(), c.written ? 1u : 0u);
        if (c.written)
            EXPECT_EQ(project.updates.back().item.options.binaryChoice, 0u);
        // A later drawing keeps it.
        scene.Redraw();
        EXPECT_EQ(scene.Params().outputKind, c.drawn);
    }
}

} // namespace
