#include "graphs/gui/graphspectrum.h"

#include <gtest/gtest.h>

#include "core/buffer/databuffer_kinds.h"
#include "device/instrument/instrumentglobals.h"
#include "processor_scene.h"
#include "ui/theme.h"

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

} // namespace
