// Plot-area geometry: layout rectangles and regions, the wheel-zoom zones,
// dragging, the oblique projection of the waterfall.

#include "graphs/gui/signalwindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "device/instrument/instrumentglobals.h"
#include "graphs/axis/axisfeedback.h"
#include "graphs/gui/plotresources.h"
#include "tests/platform/gui/gdi_canvas.h"

namespace
{

TEST(SignalWindowLayout, AxisMarginsLeaveThePlotRectangleAndItsClip)
{
    SignalWindowProporcional window;
    window.fontFitIndex = 2;
    window.LayoutWithAxes(CRect(0, 0, 400, 300), 1, true);
    const PlotMetrics& m = GetPlotMetrics();
    EXPECT_EQ(window.plotRect, CRect(m.labelMargin, 0, 395, 300 - m.labelHeightMargin));
    CRect box;
    window.plotRegion.GetRgnBox(&box);
    EXPECT_EQ(box, CRect(m.labelMargin, 0, 396, 301 - m.labelHeightMargin));
    EXPECT_EQ(window.windowRect, CRect(0, 0, 400, 300));
    EXPECT_EQ(window.fontFitIndex, 7);
    EXPECT_EQ(window.abscissa.pixelStart(), m.labelMargin);
    EXPECT_EQ(window.ordinate.pixelStart(), 300 - m.labelHeightMargin);

    // Without axes only the title lines are taken off.
    window.Layout(CRect(10, 20, 200, 100), 2, false);
    EXPECT_EQ(window.plotRect, CRect(10, 20 + 2 * window.lineHeight, 200, 100));

    // Without ordinate labels the left margin is the gap only.
    window.hasOrdinateLabels = false;
    window.Layout(CRect(0, 0, 400, 300), 1, true);
    EXPECT_EQ(window.plotRect.left, kPlotGap);
}

// A 2D window over 0..100 on both axes, each axis with its own feedback.
struct ZoomWindow {
    SignalWindow2D window;
    AxeFeedback xFeedback;
    AxeFeedback yFeedback;
    ZoomWindow(bool fixedZones)
    {
        window.fixedZones = fixedZones;
        window.LayoutWithAxes(CRect(0, 0, 400, 300), 1, true);
        window.abscissa.SetFixedRange(0, 100);
        window.ordinate.SetRangeMode(kRangeFixed);
        window.ordinate.SetFixedRange(0, 100);
        xFeedback.SetAxes({&window.abscissa});
        yFeedback.SetAxes({&window.ordinate});
    }
    bool XZoomed() const { return window.abscissa.windowMax() - window.abscissa.windowMin() < 99; }
    bool YZoomed() const { return window.ordinate.windowMax() - window.ordinate.windowMin() < 99; }
};

TEST(SignalWindowZoom, TheWheelZoomsByZones)
{
    struct Case {
        const char* where;
        int x, y;
        bool fixedZones;
        bool x_, y_;
    };
    const Case cases[] = {
        {"over the ordinate labels", 10, 100, false, false, true},
        {"in the lowest tenth", 200, 290, false, true, false},
        {"inside the plot", 200, 100, false, true, true},
        {"ordinate labels, fixed zones", 10, 100, true, true, true},
        {"lowest tenth, fixed zones", 200, 290, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ZoomWindow z(c.fixedZones);
        z.window.ZoomAt(c.x, c.y, 1.2, true, true);
        EXPECT_EQ(z.XZoomed(), c.x_);
        EXPECT_EQ(z.YZoomed(), c.y_);
    }
}

TEST(SignalWindowZoom, ADragMovesTheDataWithThePointer)
{
    ZoomWindow z(false);
    z.window.abscissa.SetWindow(20, 60);
    z.window.BeginDrag();
    const int from = z.window.abscissa.ValueToPixel(40);
    const int to = z.window.abscissa.ValueToPixel(30);
    z.window.DragTo(from, 100, to, 100);
    // Within the rounding of the two pixels.
    EXPECT_NEAR(z.window.abscissa.windowMin(), 30, 0.5);
    EXPECT_NEAR(z.window.abscissa.windowMax() - z.window.abscissa.windowMin(), 40, 1e-9);
}

TEST(SignalWindow3DLayout, ObliqueProjectionOfTheSlices)
{
    SignalWindow3D window;
    window.hasOrdinateLabels = false;
    const PlotMetrics& m = GetPlotMetrics();
    // A plot of 300 x 300 pixels: the window adds the margins.
    window.Layout3D(CRect(0, 0, 300 + kPlotGap + kPlotGap, 300 + m.labelHeightMargin), 1, true);
    ASSERT_EQ(window.plotRect.Width(), 300);
    ASSERT_EQ(window.plotRect.Height(), 300);
    EXPECT_EQ(window.frontRect, CRect(kPlotGap, 100, kPlotGap + 200, 300));
    EXPECT_EQ(window.backRect, CRect(kPlotGap + 100, 0, kPlotGap + 300, 200));
    EXPECT_EQ(window.depthAxis.pixelEnd(), 141);
    EXPECT_NEAR(window.dxPerDepth, 0.709, 0.001);
    EXPECT_NEAR(window.dyPerDepth, -0.709, 0.001);

    // The deepest slice lands in the back rectangle.
    window.abscissa.SetFixedRange(0, 10);
    window.ordinate.SetFixedRange(0, 10);
    window.depthAxis.SetFixedRange(0, 10);
    const POINT corner = window.DataToPixel3D(0, 0, 10);
    EXPECT_NEAR(corner.x, window.backRect.left, 1);
    EXPECT_NEAR(corner.y, window.backRect.bottom, 1);
    const CRect plane = window.DepthPlotRect();
    EXPECT_NEAR(plane.left, window.backRect.left, 1);
    window.ResetAxisOffsets();
    EXPECT_EQ(window.DepthPlotRect(), window.frontRect);
}

} // namespace

namespace
{

// 1000 lines over the 100 pixels 0..100: ten lines per pixel column.
struct SteppingWindow {
    SignalWindow2D window;
    std::vector<double> values = std::vector<double>(1001, 1.0);
    SteppingWindow()
    {
        window.abscissa.SetFixedRange(0, 1000);
        window.abscissa.SetPixels(0, 100);
    }
};

TEST(SignalWindowCursorKeys, StepSizeGrowsWithTheRepeats)
{
    SteppingWindow s;
    struct Case {
        int repeat;
        bool accelerate;
        int step;
    };
    const Case cases[] = {{0, true, 1},   {9, true, 1},   {10, true, 10}, {14, true, 10},
                          {15, true, 20}, {20, true, 30}, {0, false, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeat);
        EXPECT_EQ(s.window.CursorStepSize(1000, c.repeat, c.accelerate), c.step);
    }
}

TEST(SignalWindowCursorKeys, AStepLandsOnTheLargestValueOfTheNextColumn)
{
    SteppingWindow s;
    s.values[12] = 9; // column 1 holds lines 5..14
    s.values[13] = 9; // equal values: the first met wins
    s.values[2] = 7;  // column 0 holds lines 0..4
    auto& w = s.window;
    const double* v = s.values.data();
    EXPECT_EQ(w.StepCursorRight(v, 0, 1000, 0, 0, 1000, 0, false, true), 12);
    EXPECT_EQ(w.StepCursorLeft(v, 0, 1000, 15, 0, 1000, 0, false, true), 13);
    EXPECT_EQ(w.StepCursorLeft(v, 0, 1000, 12, 0, 1000, 0, false, true), 2);
    // With plainStep the first line of the next column is taken.
    w.abscissa.SetScale(kScaleLog, false);
    w.abscissa.SetFixedRange(1, 1000);
    const int next = w.StepCursorRight(v, 0, 1000, 500, 0, 1000, 0, true, true);
    EXPECT_GT(w.abscissa.ValueToPixel(next), w.abscissa.ValueToPixel(500));
    EXPECT_EQ(w.abscissa.ValueToPixel(next - 1), w.abscissa.ValueToPixel(500));
    w.abscissa.SetScale(kScaleLinear, false);
    w.abscissa.SetFixedRange(0, 1000);
    // A plain step on a linear axis moves by the step size.
    EXPECT_EQ(w.StepCursorRight(v, 0, 1000, 40, 0, 1000, 0, true, true), 41);
    EXPECT_EQ(w.StepCursorLeft(v, 0, 1000, 40, 0, 1000, 20, true, true), 10);
    // Limits: the cursor at the last line stays there; no lines give 0.
    EXPECT_EQ(w.StepCursorRight(v, 0, 1000, 1000, 0, 1000, 0, false, true), 1000);
    EXPECT_EQ(w.StepCursorRight(v, 0, 1000, 1000, 0, 1000, 0, true, true), 1000);
    EXPECT_EQ(w.StepCursorRight(v, 0, 0, 0, 0, 1000, 0, true, true), 0);
    EXPECT_EQ(w.StepCursorLeft(v, 0, 0, 5, 0, 1000, 0, true, true), 0);
    EXPECT_EQ(w.StepCursorRight(v, 300, 1000, 0, 0, 1000, 0, true, true), 300); // not below minIndex
}

} // namespace

namespace
{

TEST(SignalWindowCircularLayout, AnglesTurnCounterClockwiseFromTheRight)
{
    SignalWindowCircular window;
    window.LayoutCircular(CRect(0, 0, 400, 300), 1, true);
    EXPECT_TRUE(window.fixedZones);
    const int r = std::min(window.plotRect.Width(), window.plotRect.Height()) / 6;
    EXPECT_EQ(window.innerRadius, r);
    EXPECT_EQ(window.outerRadius, 3 * r);
    EXPECT_EQ(window.zeroRadius, 2 * r);
    window.ordinate.SetRangeMode(kRangeFixed);
    window.ordinate.SetFixedRange(0, 10);
    const POINT c = window.centre;
    const POINT right = window.DataToPixel(10, 0);
    EXPECT_EQ(right.x, c.x + 3 * r);
    EXPECT_EQ(right.y, c.y);
    const POINT up = window.DataToPixel(0, std::acos(-1.0) / 2);
    EXPECT_EQ(up.x, c.x);
    EXPECT_EQ(up.y, c.y - r);
}

TEST(SignalWindowCursorKeys, TrendStepsSkipPointsCloserThanTheMinimumPixels)
{
    SteppingWindow s; // abscissa 0..1000 over pixels 0..100
    const double xs[] = {0, 10, 20, 100, 110, 400};
    int result = -1;
    struct Case {
        bool right;
        int current, fallback, minPixels;
        bool moved;
        int result;
    };
    const Case cases[] = {
        {true, 0, 0, 5, true, 3},                              // 1 and 2 lie within 5 pixels
        {true, 3, 0, 1, true, 4},                              // one pixel is enough
        {true, 3, 0, 50, true, 5},                             // the last point ends the search
        {true, 5, 0, 1, false, 0},                             // already at the last point
        {true, -1, -1, 1, true, 0},                            // no current point: the first
        {true, -1, 2, 5, true, 3},                             // the fallback stands in
        {false, 5, 0, 5, true, 4},  {false, 3, 0, 9, true, 1}, // 2 lies only 8 pixels away
        {false, 0, 0, 1, false, 0},                            // already at the first point
        {false, 9, 0, 1, true, 5},                             // beyond the end: the last point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        result = -1;
        const bool moved =
            c.right ? s.window.StepIndexRightByPixels(xs, c.current, c.fallback, 6, c.minPixels, result)
                    : s.window.StepIndexLeftByPixels(xs, c.current, c.fallback, 6, c.minPixels, result);
        EXPECT_EQ(moved, c.moved);
        if (c.moved) {
            EXPECT_EQ(result, c.result);
        }
    }
}

TEST(SignalWindowCircularLayout, TheFrameShowsTheAxesAndThreeCircles)
{
    gditest::Canvas canvas(400, 300);
    SignalWindowCircular window;
    window.LayoutCircular(CRect(0, 0, 400, 300), 1, true);
    window.DrawCircularFrame(canvas.dc);
    LOGPEN major;
    LOGPEN minor;
    GetPlotResources().majorGridPen.GetLogPen(&major);
    GetPlotResources().gridPen.GetLogPen(&minor);
    // On the diagonal through the centre: the inner and outer circles in
    // the major pen, the zero circle in the grid pen, nothing between.
    const auto onDiagonal = [&](int radius) {
        const int d = static_cast<int>(std::lround(radius / std::sqrt(2.0)));
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const COLORREF c = canvas.at(window.centre.x + d + dx, window.centre.y - d + dy);
                if (c != gditest::kWhite)
                    return c;
            }
        return gditest::kWhite;
    };
    EXPECT_EQ(onDiagonal(window.innerRadius), major.lopnColor);
    EXPECT_EQ(onDiagonal(window.outerRadius), major.lopnColor);
    EXPECT_EQ(onDiagonal(window.zeroRadius), minor.lopnColor);
    EXPECT_EQ(onDiagonal((window.innerRadius + window.zeroRadius) / 2), gditest::kWhite);
    EXPECT_EQ(canvas.at(window.plotRect.left + 1, window.centre.y), major.lopnColor);
    EXPECT_EQ(canvas.at(window.centre.x, window.plotRect.top + 1), major.lopnColor);
}

} // namespace

namespace
{

// A phase ordinate keeps the instrument's phase range: a negative phase
// folds into 0 .. 360 there, and stays itself on a -180 .. 180 axis (folded
// there it would leave the axis, which would collapse onto 180).
TEST(SignalWindowPhaseOrdinate, KeepsThePhaseRangeOfTheInstrument)
{
    struct Case {
        int32_t range;
        double low, high;
        double quarterFromBottom; // the phase a quarter of the way up
    } cases[] = {{0, -180.0, 180.0, -90.0}, {1, 0.0, 360.0, -270.0}};
    const int32_t saved = GlobalSettings().phaseRange;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        GlobalSettings().phaseRange = c.range;
        SignalWindowProporcional window;
        window.LayoutWithAxes(CRect(0, 0, 400, 300), 1, true);
        window.SetPhaseOrdinate();
        const Axe& y = window.ordinate;
        EXPECT_DOUBLE_EQ(y.fullMin(), c.low);
        EXPECT_DOUBLE_EQ(y.fullMax(), c.high);
        const int bottom = y.ValueToPixel(c.low), top = y.ValueToPixel(c.high);
        EXPECT_NEAR(y.ValueToPixel(c.quarterFromBottom), bottom + (top - bottom) / 4.0, 1.0);
    }
    GlobalSettings().phaseRange = saved;
}

} // namespace
