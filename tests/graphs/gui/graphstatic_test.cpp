#include "graphs/gui/graphstatic.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

#include "core/base/textconv.h"
#include "graphs/gui/graphwideband.h"
#include "tests/graphs/gui/trend_scene.h"
#include "ui/widgets/theme.h"

namespace
{

using namespace graphtest;

// An overall-value graph over a run-up of 20 records (0 .. 190 s), shown
// in a 400 x 300 rectangle; history mode must be set before the graph is
// made.
struct TrendScene {
    TrendStateScope state;
    uitest::UiEnvironment env{0};
    std::unique_ptr<k7700::DataBuffer> buffer =
        buftest::make_buffer(buftest::type_record(k7700::DT_WIDEBAND));
    std::unique_ptr<CGraphStaticWideband> graph;

    void Show(bool runup = false)
    {
        graph = std::make_unique<CGraphStaticWideband>();
        graph->runupTrend = runup;
        buffer->item.measParams.trendView = runup ? 1 : 0;
        graph->Create(env.main(), buffer.get());
        graph->ShowAt(RECT{0, 0, 400, 300}, 0);
    }
    QImage Picture() { return env.Screen().copy(0, 0, 400, 300); }
};

TEST(GraphStaticHistory, WindowKeysZoomAboutTheTimeCursor)
{
    TrendScene s;
    fill_history_runup(*s.buffer, 20, 95);
    s.Show();
    CGraphStaticWideband& g = *s.graph;
    ASSERT_TRUE(g.trendDrawn);
    EXPECT_DOUBLE_EQ(g.windowStartSec, 0);
    EXPECT_DOUBLE_EQ(g.windowEndSec, 190);
    EXPECT_EQ(g.firstIndex, 0);
    EXPECT_EQ(g.lastIndex, 19);
    EXPECT_FALSE(g.CanMoveLeft());
    EXPECT_FALSE(g.CanZoomOutX());

    g.ZoomInXChecked();
    EXPECT_DOUBLE_EQ(g.windowStartSec, 47.5);
    EXPECT_DOUBLE_EQ(g.windowEndSec, 142.5);
    // One entry beyond the window on each side.
    EXPECT_EQ(g.firstIndex, 4);
    EXPECT_EQ(g.lastIndex, 15);
    EXPECT_TRUE(g.CanMoveLeft());
    EXPECT_TRUE(g.CanZoomOutX());
    g.MoveLeftChecked(0);
    EXPECT_DOUBLE_EQ(g.windowStartSec, 28.5);
    g.ZoomOutXChecked();
    EXPECT_DOUBLE_EQ(g.windowStartSec, 0);
    EXPECT_DOUBLE_EQ(g.windowEndSec, 190);
}

TEST(GraphStaticHistory, CursorBetweenRecordsShowsTheNearerOneWithoutExactValue)
{
    TrendScene s;
    fill_history_runup(*s.buffer, 20, 95);
    s.Show();
    CGraphStaticWideband& g = *s.graph;
    // 95 s lies as near to 90 s as to 100 s: the later record is shown.
    EXPECT_DOUBLE_EQ(g.shownValue, runup_value(10));
    EXPECT_EQ(g.exactValue, DBL_MAX);
    EXPECT_EQ(g.readoutText, CString(L"Y=") + k7700::no_value_text());

    // The cursor line stands in the column of 95 s, the curve of the
    // channel colour crosses the plot.
    int x = 0;
    ASSERT_TRUE(g.trendPlot.X(95.0, x));
    const QImage image = s.Picture();
    const CRect& p = g.trendPlot.plotRect;
    int cursorPixels = 0;
    for (int y = p.top + 1; y < p.bottom; ++y)
        cursorPixels += uitest::pixel_of(image, x, y) == theme().graph.cursor ? 1 : 0;
    EXPECT_GT(cursorPixels, p.Height() / 4);
    const CRect curve =
        uitest::box_where(image, p, [&](COLORREF c) { return c == g.channelColours.front(); });
    EXPECT_LE(curve.left, p.left + 2);
    EXPECT_GE(curve.right, p.right - 2);
}

TEST(GraphStaticLive, LiveTrendShowsEveryEntryAndTheNewestValue)
{
    TrendScene s;
    fill_live_runup(*s.buffer, 12);
    s.Show(true);
    CGraphStaticWideband& g = *s.graph;
    ASSERT_TRUE(g.trendDrawn);
    EXPECT_EQ(g.firstIndex, 0);
    EXPECT_EQ(g.lastIndex, 11);
    EXPECT_DOUBLE_EQ(g.exactValue, runup_value(11));
    EXPECT_EQ(g.readoutText, L"Y=" + CGraph::AxisValueText(g.trendPlot.ordinate, runup_value(11)));
    // The time keys belong to history mode.
    EXPECT_FALSE(g.CanZoomInX());
    EXPECT_FALSE(g.CanMoveLeft());
    EXPECT_NE(g.GetTrendWindow(), nullptr);
}

TEST(GraphStaticLive, EmptyTrendFallsBackToTheValue)
{
    TrendScene s;
    s.buffer->CreateTrend(64, 128, false);
    s.Show(true);
    EXPECT_TRUE(s.graph->asTrend);
    EXPECT_FALSE(s.graph->trendDrawn);
    EXPECT_EQ(s.graph->GetTrendWindow(), nullptr);
}

} // namespace
