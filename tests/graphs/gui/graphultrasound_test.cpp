/*
 * Checks that the ultrasound graph shows a level and a shock factor as text, as current values or
 * as two trend plots, and that a reference level appears in both displays. The drawing scenes set
 * up the trend state and the UI environment first, then fill a buffer, then create and show the
 * graph on it. Results are read last, partly from the graph's members and partly from screen
 * pixels. One committed record is expected to give the value text, a filled history the trend.
 */
#include "graphs/gui/graphultrasound.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/buffer/reference.h"
#include "tests/graphs/gui/trend_scene.h"
#include "tests/ui/screenshot.h"
#include "ui/widgets/theme.h"

namespace
{

using namespace graphtest;

// The level rounds to whole decibels, so 42.4 gives 42 and 42.6 gives 43. The shock factor changes
// format where rounding to one decimal would reach 10: 9.94 becomes "9.9", but 9.95 becomes "10"
// and not "10.0".
TEST(UltrasoundValueText, ShockFactorHasOneDecimalBelowTen)
{
    EXPECT_EQ(UltrasoundValueText(42.4, 9.94), CString(L"Level: 42 dB, Shock Factor: 9.9"));
    EXPECT_EQ(UltrasoundValueText(42.6, 9.95), CString(L"Level: 43 dB, Shock Factor: 10"));
}

// Level in dB and shock factor of record i.
double level_of(int i)
{
    // Records 0 to 19 give 30 to 49 dB, so the whole history stays below the 60 dB reference used
    // further down.
    return 30.0 + i;
}
double shock_of(int i)
{
    // Repeats every seven records between 2.0 and 3.8; record 5 gives 3.5.
    return 2.0 + 0.3 * (i % 7);
}

TEST(UltrasoundTrend, LevelAndShockFactorInTwoTimePlots)
{
    TrendStateScope state;
    uitest::UiEnvironment env{0};
    auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_ULTRASOUND));
    // Row 0 of the history takes the levels, row 1 the shock factors.
    fill_history(*buffer, 20, 2, 50, [](uint32_t r, int i) { return r == 0 ? level_of(i) : shock_of(i); });
    CGraphStaticUltrasound graph;
    graph.Create(env.main(), buffer.get());
    graph.ShowAt(RECT{0, 0, 400, 300}, 0);
    ASSERT_TRUE(graph.trendDrawn);
    EXPECT_EQ(graph.sizeClass, 2);
    // The test places no cursor itself, yet the read-out must belong to record 5: 35 dB and a
    // shock factor of 3.5.
    EXPECT_DOUBLE_EQ(graph.levelAtCursor.exact, level_of(5));
    EXPECT_DOUBLE_EQ(graph.shockAtCursor.exact, shock_of(5));
    // The last read-out drawn is the shock factor's.
    EXPECT_EQ(graph.readoutText,
              L"Shock Factor=" + CGraph::AxisValueText(graph.shockPlot.ordinate, shock_of(5)));
    // Both plots hold a curve of the channel colour, one above the other.
    const QImage image = env.Screen().copy(0, 0, 400, 300);
    const COLORREF ink = graph.channelColours.front();
    EXPECT_LT(graph.levelPlot.plotRect.bottom, graph.shockPlot.plotRect.top);
    EXPECT_FALSE(uitest::box_of(image, graph.levelPlot.plotRect, ink).IsRectEmpty());
    EXPECT_FALSE(uitest::box_of(image, graph.shockPlot.plotRect, ink).IsRectEmpty());
    EXPECT_TRUE(graph.CanZoomInY());
    EXPECT_TRUE(graph.CanZoomInX());
}

// The current values (a single record, no trend) are written in the colour
// of the first channel.
TEST(UltrasoundValues, TheValueTextIsInTheFirstChannelsColour)
{
    TrendStateScope state;
    uitest::UiEnvironment env{0};
    auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_ULTRASOUND));
    {
        auto& u = dynamic_cast<k7700::DataBufferUltrasound&>(*buffer);
        // The lock covers the value writes and the commit; the inner block releases it before the
        // graph is created and drawn.
        std::lock_guard guard(u.GetLock());
        u.value1 = 42.0;
        u.value2 = 3.0;
        // The header is edited as a copy and handed over by the commit, so the buffer's own header
        // stays as it was until then.
        k7700::DataRecordHeader h = u.header;
        h.readingsDone = 1;
        u.CommitRecord(h, false, false);
    }
    CGraphStaticUltrasound graph;
    graph.Create(env.main(), buffer.get());
    graph.ShowAt(RECT{0, 0, 400, 300}, 0);
    ASSERT_FALSE(graph.trendDrawn);
    ASSERT_FALSE(graph.valueText.IsEmpty());
    const QImage image = env.Screen().copy(0, 0, 400, 300);
    const COLORREF ink = graph.channelColours.front();
    EXPECT_FALSE(uitest::box_of(image, graph.plot.plotRect, ink).IsRectEmpty());
    uitest::save_screenshot(image, "ultrasound_values");
}

// A reference level of 60 dB: the current values show its "R" row at the
// top left of the plot, and the level trend runs up to its line.
TEST(UltrasoundReference, RowBesideTheValuesAndLineInTheLevelTrend)
{
    auto withReference = [](k7700::DataBuffer& buffer) {
        auto reference = std::make_unique<k7700::ReferenceValue>();
        reference->value = 60.0;
        reference->header.status = 0;
        buffer.reference = std::move(reference);
    };
    {
        // Each display has a block of its own, so the graph, buffer and environment of the first
        // are gone before the second is built.
        TrendStateScope state;
        uitest::UiEnvironment env{0};
        auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_ULTRASOUND));
        withReference(*buffer);
        {
            auto& u = dynamic_cast<k7700::DataBufferUltrasound&>(*buffer);
            std::lock_guard guard(u.GetLock());
            u.value1 = 42.0;
            u.value2 = 3.0;
            k7700::DataRecordHeader h = u.header;
            h.readingsDone = 1;
            u.CommitRecord(h, false, false);
        }
        CGraphStaticUltrasound graph;
        graph.Create(env.main(), buffer.get());
        graph.ShowAt(RECT{0, 0, 400, 300}, 0);
        ASSERT_FALSE(graph.asTrend);
        EXPECT_FALSE(graph.readoutTable.IsEmpty());
        uitest::check_screenshot(env.Screen(), "ultrasound_value");
        if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
            env.Screen().copy(0, 0, 400, 300).save(QString(folder) + "/ultrasound_value.png");
        const QImage image = env.Screen().copy(0, 0, 400, 300);
        const CRect& w = graph.plot.windowRect;
        const CRect corner(w.left, w.top, w.left + 60, w.top + 14);
        EXPECT_FALSE(uitest::ink_box(image, corner, theme().graph.background).IsRectEmpty());
    }
    {
        TrendStateScope state;
        uitest::UiEnvironment env{0};
        auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_ULTRASOUND));
        withReference(*buffer);
        fill_history(*buffer, 20, 2, 50,
                     [](uint32_t r, int i) { return r == 0 ? level_of(i) : shock_of(i); });
        CGraphStaticUltrasound graph;
        graph.Create(env.main(), buffer.get());
        graph.ShowAt(RECT{0, 0, 400, 300}, 0);
        ASSERT_TRUE(graph.trendDrawn);
        // The levels reach 49 dB; the range is widened to the reference.
        EXPECT_GE(graph.levelPlot.ordinate.windowMax(), 60.0);
        const QImage image = env.Screen().copy(0, 0, 400, 300);
        const int y = graph.levelPlot.ordinate.ValueToPixel(60.0);
        // One pixel high and one pixel short of the plot at either side. The box found in it spans
        // from the first to the last pixel in the reference colour, so a gap where the curve
        // crosses the line does not matter.
        const CRect line(graph.levelPlot.plotRect.left + 1, y, graph.levelPlot.plotRect.right - 1, y + 1);
        const CRect drawn = uitest::box_of(image, line, theme().graph.reference);
        EXPECT_GT(drawn.Width(), line.Width() * 3 / 4);
    }
}

} // namespace
