#include "graphs/gui/graphultrasound.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/graphs/gui/trend_scene.h"

namespace
{

using namespace graphtest;

TEST(UltrasoundValueText, ShockFactorHasOneDecimalBelowTen)
{
    EXPECT_EQ(UltrasoundValueText(42.4, 9.94), CString(L"Level: 42 dB, Shock Factor: 9.9"));
    EXPECT_EQ(UltrasoundValueText(42.6, 9.95), CString(L"Level: 43 dB, Shock Factor: 10"));
}

// Level in dB and shock factor of record i.
double level_of(int i)
{
    return 30.0 + i;
}
double shock_of(int i)
{
    return 2.0 + 0.3 * (i % 7);
}

TEST(UltrasoundTrend, LevelAndShockFactorInTwoTimePlots)
{
    TrendStateScope state;
    uitest::UiEnvironment env{0};
    auto buffer = buftest::make_buffer(buftest::type_record(k7700::DT_ULTRASOUND));
    fill_history(*buffer, 20, 2, 50, [](uint32_t r, int i) { return r == 0 ? level_of(i) : shock_of(i); });
    CGraphStaticUltrasound graph;
    graph.Create(env.main(), buffer.get());
    graph.ShowAt(RECT{0, 0, 400, 300}, 0);
    ASSERT_TRUE(graph.trendDrawn);
    EXPECT_EQ(graph.sizeClass, 2);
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

} // namespace
