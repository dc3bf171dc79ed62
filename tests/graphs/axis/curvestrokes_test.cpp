// Curve geometry: strokes through the axes, broken at missing values, long
// curves reduced per pixel column, slice outlines and spectrogram colours.

#include "graphs/axis/curvestrokes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "graphs/axis/axis.h"

namespace
{

using Points = std::vector<PixelPoint>;

// Abscissa: line i at pixel 10 * i over 0..100; ordinate: 0..10 over
// pixels 100 (bottom) .. 0 (top), so value v lands at row 100 - 10 * v.
struct Plot {
    Axe x;
    Axe y;
    Plot(double xHigh = 10, int width = 100)
    {
        x.SetFixedRange(0, xHigh);
        x.SetPixels(0, width);
        y.SetFixedRange(0, 10);
        y.SetPixels(100, 0);
    }
};

Points Stroke(const PixelStrokes& s, size_t k)
{
    size_t at = 0;
    for (size_t i = 0; i < k; ++i)
        at += static_cast<size_t>(s.counts[i]);
    return Points(s.points.begin() + static_cast<long>(at),
                  s.points.begin() + static_cast<long>(at) + s.counts[k]);
}

TEST(CurveStrokes, AKnownCurveLandsWhereTheAxesPutIt)
{
    Plot plot;
    const double values[] = {0, 5, 10, 2.5};
    PixelStrokes s;
    BuildLineStrokes(plot.x, plot.y, values, 0, 3, 100, s);
    ASSERT_EQ(s.counts.size(), 1u);
    EXPECT_EQ(Stroke(s, 0), (Points{{0, 100}, {10, 50}, {20, 0}, {30, 75}}));
}

TEST(CurveStrokes, EveryKindOfMissingValueBreaksTheLine)
{
    const double kinds[] = {DBL_MAX, static_cast<double>(FLT_MAX), std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (double missing : kinds) {
        SCOPED_TRACE(missing);
        Plot plot;
        const double values[] = {1, 2, missing, 3, 4};
        PixelStrokes s;
        BuildLineStrokes(plot.x, plot.y, values, 0, 4, 100, s);
        ASSERT_EQ(s.counts.size(), 2u);
        EXPECT_EQ(Stroke(s, 0), (Points{{0, 90}, {10, 80}}));
        EXPECT_EQ(Stroke(s, 1), (Points{{30, 70}, {40, 60}}));
        // The same break in the dense mode, in XY curves and peak curves.
        BuildLineStrokes(plot.x, plot.y, values, 0, 4, 0, s);
        EXPECT_EQ(s.counts.size(), 2u);
        const double xs[] = {0, 1, 2, 3, 4};
        BuildXYStrokes(plot.x, plot.y, xs, values, 0, 4, s);
        EXPECT_EQ(s.counts.size(), 2u);
        BuildXYStrokes(plot.x, plot.y, values, xs, 0, 4, s);
        EXPECT_EQ(s.counts.size(), 2u);
        BuildPeakStrokes(plot.x, plot.y, values, 0, 4, s);
        EXPECT_EQ(s.counts.size(), 2u);
    }
}

TEST(CurveStrokes, ValuesWithoutALevelBreakALogarithmicCurve)
{
    Axe x;
    x.SetFixedRange(0, 10);
    x.SetPixels(0, 100);
    Axe y;
    y.SetScale(kScaleDecibel, false);
    y.SetFixedRange(0.01, 100); // -40 .. 40 dB over rows 400 .. 0
    y.SetPixels(400, 0);
    const double values[] = {1, 10, 0, -3, 0.1, 100};
    PixelStrokes s;
    BuildLineStrokes(x, y, values, 0, 5, 100, s);
    ASSERT_EQ(s.counts.size(), 2u);
    EXPECT_EQ(Stroke(s, 0), (Points{{0, 200}, {10, 100}}));
    EXPECT_EQ(Stroke(s, 1), (Points{{40, 300}, {50, 0}}));
}

TEST(CurveStrokes, ALongCurveKeepsEachColumnsFullExtent)
{
    // 10000 lines in a 400-pixel plot: 25 lines per column, a sawtooth of
    // period 25 that spans 0..10 within every column.
    Plot plot(10000, 400);
    std::vector<double> values(10000);
    for (int i = 0; i < 10000; ++i)
        values[static_cast<size_t>(i)] = (i % 25) * 10.0 / 24;
    PixelStrokes s;
    BuildLineStrokes(plot.x, plot.y, values.data(), 0, 9999, 400, s);
    ASSERT_EQ(s.counts.size(), 1u);
    EXPECT_LE(s.points.size(), 4u * 401);
    std::vector<int> top(401, 1000);
    std::vector<int> bottom(401, -1);
    for (const PixelPoint& p : s.points) {
        top[static_cast<size_t>(p.x)] = std::min(top[static_cast<size_t>(p.x)], p.y);
        bottom[static_cast<size_t>(p.x)] = std::max(bottom[static_cast<size_t>(p.x)], p.y);
    }
    for (int column = 1; column < 399; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(top[static_cast<size_t>(column)], 0);
        EXPECT_EQ(bottom[static_cast<size_t>(column)], 100);
    }
}

TEST(CurveStrokes, ADenseColumnRunsToItsTopThenBottomThenLastPoint)
{
    // Ten lines over one pixel step: lines 0..4 in column 0, 5..9 in 1.
    Plot plot(10, 1);
    const double values[] = {5, 9, 1, 4, 6, 5, 5, 5, 5, 5};
    PixelStrokes s;
    BuildLineStrokes(plot.x, plot.y, values, 0, 9, 1, s);
    ASSERT_EQ(s.counts.size(), 1u);
    // From 50 up to 10 (value 9), down to 90 (value 1), back to the last
    // point 40 (value 6), across to the next column, which stays at 50.
    EXPECT_EQ(s.points, (Points{{0, 50}, {0, 10}, {0, 90}, {0, 40}, {1, 50}}));
}

TEST(CurveStrokes, PeakCurveAndSticksKeepTheHighestPointOfAColumn)
{
    Plot plot(10, 1);
    const double values[] = {5, 9, 1, 4, 6, 2, 3, 2, 2, 2};
    PixelStrokes s;
    BuildPeakStrokes(plot.x, plot.y, values, 0, 9, s);
    ASSERT_EQ(s.counts.size(), 1u);
    EXPECT_EQ(s.points, (Points{{0, 10}, {1, 70}}));

    std::vector<PixelPoint> tops;
    BuildStickTops(plot.x, plot.y, values, 0, 9, 1, tops);
    EXPECT_EQ(tops, (Points{{0, 10}, {1, 70}}));
    BuildStickTops(plot.x, plot.y, values, 0, 9, 100, tops); // not dense: one per line
    EXPECT_EQ(tops.size(), 10u);
}

TEST(CurveStrokes, XYCurveLeavesOutPointsOnThePreviousPixel)
{
    Plot plot;
    const double xs[] = {1, 1.01, 2, 3};
    const double ys[] = {1, 1.01, 2, 3};
    PixelStrokes s;
    BuildXYStrokes(plot.x, plot.y, xs, ys, 0, 3, s);
    ASSERT_EQ(s.counts.size(), 1u);
    EXPECT_EQ(s.points, (Points{{10, 90}, {20, 80}, {30, 70}}));
}

TEST(CurveStrokes, MinMaxBandZigzagsOrRunsPerColumn)
{
    Plot plot;
    const double mins[] = {1, 2, DBL_MAX, 3};
    const double maxs[] = {4, 5, 6, 7};
    PixelStrokes s;
    BuildMinMaxBandStrokes(plot.x, plot.y, mins, maxs, 0, 3, 100, s);
    ASSERT_EQ(s.counts.size(), 2u); // broken at line 2
    EXPECT_EQ(Stroke(s, 0), (Points{{0, 90}, {0, 60}, {10, 80}, {10, 50}}));
    EXPECT_EQ(Stroke(s, 1), (Points{{30, 70}, {30, 30}}));
    BuildMinMaxBandStrokes(plot.x, plot.y, mins, nullptr, 0, 3, 100, s);
    EXPECT_TRUE(s.points.empty());

    Plot narrow(10, 1); // lines 0..4 in column 0, 5..9 in column 1
    const double lows[] = {3, 1, 2, 4, 3, 5, 5, 5, 5, 5};
    const double highs[] = {6, 8, 7, 5, 6, 6, 6, 9, 6, 6};
    BuildMinMaxBandStrokes(narrow.x, narrow.y, lows, highs, 0, 9, 1, s);
    ASSERT_EQ(s.counts.size(), 1u);
    EXPECT_EQ(s.points, (Points{{0, 90}, {0, 20}, {1, 50}, {1, 10}}));
}

TEST(CurveStrokes, SliceOutlineTakesTheLargestPresentValueOfEachColumn)
{
    Plot plot(10, 5); // columns {0}, {1, 2}, {3, 4}, {5, 6}, {7, 8}, {9}
    const double values[] = {1, 3, DBL_MAX, 2, 20, -5, 0, 0, 0, 0};
    std::vector<PixelPoint> out;
    BuildSliceOutline(plot.x, plot.y, values, 0, 9, 0, 5, 6, 101, out);
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out.front(), (PixelPoint{0, 101}));
    EXPECT_EQ(out.back(), (PixelPoint{6, 101}));
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[1].y, 90);
    EXPECT_EQ(out[2].y, 70);  // the missing value is left out
    EXPECT_EQ(out[3].y, 5);   // 20 lies above the top: held at the top
    EXPECT_EQ(out[4].y, 100); // max(-5, 0)
}

TEST(CurveStrokes, ReducedColumnsKeepTheirLargestValue)
{
    Plot plot(10, 5);
    const double values[] = {1, 3, DBL_MAX, 2, 7, 6};
    std::vector<ColumnValue> out;
    ReduceColumnsToMax(plot.x, values, 0, 5, out);
    ASSERT_EQ(out.size(), 4u); // columns {0}, {1, 2}, {3, 4}, {5}
    EXPECT_EQ(out[0].value, 1);
    EXPECT_EQ(out[1].value, 3);
    EXPECT_EQ(out[2].value, 7);
    EXPECT_EQ(out[3].value, 6);
}

TEST(SpectrogramColours, LevelsMapOntoThePaletteFromBlackToWhite)
{
    struct Case {
        double value;
        double reference;
        double rangeDb;
        int index;
    };
    const Case cases[] = {
        {1.0, 1.0, 60, 255},                  // the reference is white
        {10.0, 1.0, 60, 255},                 // above it too
        {std::pow(10.0, -3.0), 1.0, 60, 0},   // rangeDb below: black
        {1e-9, 1.0, 60, 0},                   // further below: black
        {std::pow(10.0, -1.5), 1.0, 60, 128}, // half way
        {0.0, 1.0, 60, 0},
        {-1.0, 1.0, 60, 0},
        {DBL_MAX, 1.0, 60, 0},
        {std::numeric_limits<double>::quiet_NaN(), 1.0, 60, 0},
        {0.5, 1.0, 0, 0},   // no range: below the reference black
        {1.0, 1.0, 0, 255}, // and the reference white
        {1.0, 0.0, 60, 0},  // no usable reference
        {1.0, -2.0, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SpectrogramColourIndex(c.value, c.reference, c.rangeDb), c.index);
    }
}

TEST(SpectrogramColours, PaletteRunsThroughItsRows)
{
    EXPECT_EQ(SpectrogramPaletteRgb(0), 0x000000u);
    EXPECT_EQ(SpectrogramPaletteRgb(32), 0x000070u);
    EXPECT_EQ(SpectrogramPaletteRgb(128), 0xAA0194u);
    EXPECT_EQ(SpectrogramPaletteRgb(224), 0xFFD644u);
    EXPECT_EQ(SpectrogramPaletteRgb(255), 0xFFFFFFu);
    EXPECT_EQ(SpectrogramPaletteRgb(300), 0xFFFFFFu);
    EXPECT_EQ(SpectrogramPaletteRgb(-4), 0x000000u);
    EXPECT_EQ(SpectrogramPaletteRgb(16), 0x000038u); // half way from black to dark blue
}

} // namespace
