// Curves drawn offscreen and read back: pixels where the axes put them on
// linear, logarithmic and decibel ordinates, breaks at missing values, and
// the extremes of long curves.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "graphs/gui/cursorfinders.h"
#include "tests/graphs/gui/plot_fixture.h"

using namespace plottest;

namespace
{

TEST(CurveDrawing, AKnownCurveLiesWhereTheTransformsPutIt)
{
    struct Case {
        const char* name;
        int scale;
        double lo, hi;
        double value;    // drawn as a flat line
        double fraction; // its expected height within the plot, 0 bottom .. 1 top
    };
    const Case cases[] = {
        {"linear", kScaleLinear, 0, 10, 2.5, 0.25},
        {"log", kScaleLog, 1, 1000, 10, 1.0 / 3},
        {"decibel", kScaleDecibel, 0.01, 100, 1, 0.5}, // -40 .. 40 dB, 0 dB half way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot2D plot;
        plot.window.ordinate.SetScale(c.scale, false);
        plot.window.ordinate.SetFixedRange(c.lo, c.hi);
        const CRect& r = plot.window.plotRect;
        const int expectedRow = static_cast<int>(std::lround(r.bottom - c.fraction * (r.bottom - r.top)));
        ASSERT_EQ(plot.Y(c.value), expectedRow);
        std::vector<double> values(101, c.value);
        plot.window.DrawLineCurve(plot.canvas.dc, &plot.ink, values.data(), 0, 100);
        SavePng(plot.canvas, std::string("curve_") + c.name);
        // Every pixel of the line lies on that row, from X(0) up to X(100).
        EXPECT_EQ(plot.InkInRow(expectedRow), plot.X(100) - plot.X(0));
        EXPECT_EQ(plot.canvas.ink(), CRect(plot.X(0), expectedRow, plot.X(100), expectedRow + 1));
    }
}

TEST(CurveDrawing, AMissingValueSplitsTheCurveIntoTwoStrokes)
{
    for (double missing : {DBL_MAX, std::nan(""), 0.0}) {
        SCOPED_TRACE(missing);
        Plot2D plot;
        // On a decibel axis zero has no level either.
        plot.window.ordinate.SetScale(kScaleDecibel, false);
        plot.window.ordinate.SetFixedRange(0.01, 100);
        std::vector<double> values(101, 1.0);
        values[50] = missing;
        plot.window.DrawLineCurve(plot.canvas.dc, &plot.ink, values.data(), 0, 100);
        for (int x = plot.X(49) + 1; x < plot.X(51); ++x)
            EXPECT_EQ(plot.InkInColumn(x), 0) << x;
        EXPECT_EQ(plot.InkInColumn(plot.X(48)), 1);
        EXPECT_EQ(plot.InkInColumn(plot.X(52)), 1);
    }
}

TEST(CurveDrawing, ALongCurveShowsEachColumnsFullExtent)
{
    Plot2D plot(10000);
    std::vector<double> values(10001);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (i % 2 == 0) ? 1.0 : 9.0;
    plot.window.DrawLineCurve(plot.canvas.dc, &plot.ink, values.data(), 0, 10000);
    SavePng(plot.canvas, "curve_dense");
    const int span = plot.Y(1) - plot.Y(9);
    for (int x = plot.X(0) + 1; x < plot.X(10000) - 1; x += 7) {
        SCOPED_TRACE(x);
        EXPECT_EQ(plot.canvas.at(x, plot.Y(9)), kInk);
        EXPECT_GE(plot.InkInColumn(x), span);
    }
}

TEST(CurveDrawing, StickAndPeakCurvesAndTheirFinders)
{
    Plot2D plot;
    std::vector<double> values(101, DBL_MAX);
    values[20] = 5;
    values[60] = 8;
    plot.window.DrawStickCurve(plot.canvas.dc, &plot.ink, values.data(), 0, 100);
    SavePng(plot.canvas, "curve_sticks");
    // Each stick runs from the bottom of the plot up to its value.
    EXPECT_EQ(plot.InkInColumn(plot.X(20)), plot.window.plotRect.bottom - plot.Y(5));
    EXPECT_EQ(plot.InkInColumn(plot.X(60)), plot.window.plotRect.bottom - plot.Y(8));
    EXPECT_EQ(plot.InkInColumn(plot.X(40)), 0);
    int index = -1;
    ASSERT_TRUE(plot.window.FindCursor(POINT{plot.X(58), plot.Y(8)}, index));
    EXPECT_EQ(index, 60);
}

TEST(CurveDrawing, AnXYCurveBreaksAtAMissingCoordinate)
{
    Plot2D plot;
    const double xs[] = {10, 20, DBL_MAX, 70, 80};
    const double ys[] = {5, 5, 5, 5, 5};
    plot.window.DrawXYCurve(plot.canvas.dc, &plot.ink, xs, ys, 0, 4);
    const int row = plot.Y(5);
    EXPECT_EQ(plot.canvas.at(plot.X(15), row), kInk);
    EXPECT_EQ(plot.canvas.at(plot.X(75), row), kInk);
    EXPECT_EQ(plot.canvas.at(plot.X(45), row), kWhite);
    int index = -1;
    ASSERT_TRUE(plot.window.FindCursor(POINT{plot.X(72), row}, index));
    EXPECT_EQ(index, 3);
}

} // namespace
