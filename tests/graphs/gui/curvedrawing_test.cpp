// Curves drawn offscreen and read back: pixels where the axes put them on
// linear, logarithmic and decibel ordinates, breaks at missing values, and
// the extremes of long curves.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "graphs/gui/cursorfinders.h"
#include "graphs/gui/dcscope.h"
#include "platform/gui/gdiplus.h"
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

TEST(CurveDrawing, BarsRiseFromZeroAndAMissingValueIsACross)
{
    Plot2D plot(10);
    CBrush fill;
    fill.CreateSolidBrush(kInk);
    const double values[] = {3, 5, 0, DBL_MAX, 8};
    const double warnings[] = {DBL_MAX, 2, DBL_MAX, DBL_MAX, 6};
    plot.window.DrawBarCurve(plot.canvas.dc, CurveStyle{&plot.ink, &fill}, values, 1, 4, warnings, nullptr);
    SavePng(plot.canvas, "curve_bars");
    const int w = plot.window.plotRect.Width() / 80;
    const int y0 = plot.Y(0);
    const COLORREF mark = PenColour(GetPlotResources().markPen);
    const COLORREF noValue = PenColour(GetPlotResources().noValuePen);
    // Line 1: a bar from the zero row up to 5, 2w wide, the warning mark at 2 inside it.
    EXPECT_EQ(plot.canvas.at(plot.X(1), plot.Y(4)), kInk);
    EXPECT_EQ(plot.canvas.at(plot.X(1) - w + 1, plot.Y(5) + 1), kInk);
    EXPECT_EQ(plot.canvas.at(plot.X(1) - w - 1, plot.Y(4)), kWhite);
    EXPECT_EQ(plot.canvas.at(plot.X(1) + w + 1, plot.Y(4)), kWhite);
    EXPECT_EQ(plot.canvas.at(plot.X(1), plot.Y(5) - 2), kWhite);
    EXPECT_EQ(plot.canvas.at(plot.X(1), plot.Y(2)), mark);
    // Line 2: a value of 0 is a one-pixel bar on the zero row.
    EXPECT_EQ(plot.canvas.at(plot.X(2), y0), kInk);
    EXPECT_EQ(plot.canvas.at(plot.X(2), y0 - 1), kWhite);
    // Line 3: missing, a cross in the no-value pen about the zero row.
    EXPECT_EQ(plot.canvas.at(plot.X(3), y0 - (plot.window.plotRect.bottom < y0 + w / 2 ? w : 0)), noValue);
    EXPECT_EQ(plot.InkInColumn(plot.X(3)), 0);
    // Line 4 with its mark at 6.
    EXPECT_EQ(plot.canvas.at(plot.X(4), plot.Y(6)), mark);
    int index = -1;
    ASSERT_TRUE(plot.window.FindCursor(POINT{plot.X(4), plot.Y(7)}, index));
    EXPECT_EQ(index, 4);
}

TEST(CurveDrawing, StepsCoverTheirLinesOnePixelApart)
{
    Plot2D plot(10);
    const double values[] = {2, 4, DBL_MAX, 6};
    DcObjectsScope scope(plot.canvas.dc, &plot.ink);
    plot.window.DrawStepCurve(plot.canvas.dc, values, 0, 3);
    const auto inkOn = [&](int y, int x1, int x2) {
        int n = 0;
        for (int x = x1; x < x2; ++x)
            n += plot.canvas.at(x, y) == kInk ? 1 : 0;
        return n;
    };
    EXPECT_EQ(inkOn(plot.Y(2), plot.X(0), plot.X(1)), plot.X(1) - plot.X(0));
    EXPECT_EQ(inkOn(plot.Y(4), plot.X(1) + 1, plot.X(2) + 1), plot.X(2) - plot.X(1) - 1);
    EXPECT_EQ(plot.canvas.at(plot.X(1), plot.Y(4)), kWhite);     // the gap between two steps
    EXPECT_EQ(plot.InkInColumn((plot.X(2) + plot.X(3)) / 2), 0); // the missing line
    EXPECT_GT(inkOn(plot.Y(6), plot.X(3) + 1, plot.X(4) + 1), 0);
}

TEST(CurveDrawing, TrendDotsFollowTheirDensityAndEveryStrokeStartsWithOne)
{
    struct Case {
        const char* name;
        int count;
        bool dotsAtEveryPoint;
    };
    const Case cases[] = {{"few", 10, true}, {"many", 300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot2D plot(300);
        CBrush fill;
        fill.CreateSolidBrush(kInk);
        std::vector<double> xs(static_cast<size_t>(c.count));
        std::vector<double> ys(xs.size(), 5);
        for (size_t i = 0; i < xs.size(); ++i)
            xs[i] = 300.0 * static_cast<double>(i) / static_cast<double>(c.count);
        const int gap = c.count / 2;
        ys[static_cast<size_t>(gap)] = DBL_MAX;
        plot.window.DrawTrendCurve(plot.canvas.dc, CurveStyle{&plot.ink, &fill}, xs.data(), ys.data(), 0,
                                   c.count - 1, true);
        const int row = plot.Y(5);
        // The first point and the point after the gap start strokes: dots.
        for (int start : {0, gap + 1})
            EXPECT_EQ(plot.canvas.at(plot.X(xs[static_cast<size_t>(start)]), row - 2), kInk) << start;
        const int inside = gap / 2;
        EXPECT_EQ(plot.canvas.at(plot.X(xs[static_cast<size_t>(inside)]), row - 2) == kInk,
                  c.dotsAtEveryPoint);
        // The stroke ends before the missing point and starts after it.
        if (c.dotsAtEveryPoint) {
            EXPECT_EQ(plot.canvas.at(plot.X(xs[static_cast<size_t>(gap)]), row), kWhite);
        }
    }
}

class TwoBands : public TrendLimitsStyle
{
  public:
    TwoBands() : linePen(PS_SOLID, 1, gditest::kRed)
    {
        low.CreateSolidBrush(gditest::kGreen);
        high.CreateSolidBrush(gditest::kRed);
    }
    std::vector<Line> LimitLines() const override { return {Line{6, const_cast<CPen*>(&linePen)}}; }
    CBrush* PointBrush(double, double y) const override { return const_cast<CBrush*>(y < 6 ? &low : &high); }
    CPen linePen;
    CBrush low;
    CBrush high;
};

TEST(CurveDrawing, TrendPointsTakeTheBrushOfTheirLimitState)
{
    Plot2D plot(100);
    TwoBands limits;
    const double xs[] = {10, 30, 50, 70};
    const double ys[] = {2, 8, DBL_MAX, 4};
    plot.window.DrawTrendCurveWithLimits(plot.canvas.dc, CurveStyle{&plot.ink, nullptr}, xs, ys, 0, 3, true,
                                         &limits);
    SavePng(plot.canvas, "curve_trend_limits");
    // The limit line across the plot, in its own pen.
    EXPECT_EQ(plot.canvas.at(plot.X(90), plot.Y(6)), gditest::kRed);
    EXPECT_EQ(plot.canvas.at(plot.X(10), plot.Y(2)), gditest::kGreen);
    EXPECT_EQ(plot.canvas.at(plot.X(30) + 1, plot.Y(8)), gditest::kRed);
    EXPECT_EQ(plot.canvas.at(plot.X(70), plot.Y(4)), gditest::kGreen);
    // No line through the missing point: the last point stands alone.
    EXPECT_EQ(plot.canvas.at(plot.X(60), plot.Y(4)), kWhite);

    // Without showPoints only the first point gets its circle.
    Plot2D bare(100);
    bare.window.DrawTrendCurveWithLimits(bare.canvas.dc, CurveStyle{&bare.ink, nullptr}, xs, ys, 0, 3, false,
                                         &limits);
    EXPECT_EQ(bare.canvas.at(bare.X(10), bare.Y(2)), gditest::kGreen);
    EXPECT_EQ(bare.canvas.at(bare.X(30) + 3, bare.Y(8) - 3), kWhite);
    EXPECT_GT(bare.InkInColumn(bare.X(20)), 0);
}

TEST(CurveDrawing, AMarkedCurveJoinsOnlyItsFlaggedPoints)
{
    Plot2D plot(100);
    const double xs[] = {10, 30, 50, 70, 90};
    const double ys[] = {5, 9, 5, 1, 5};
    const uint8_t flags[] = {0, 1, 0, 1, 0};
    plot.window.DrawMarkedXYCurve(plot.canvas.dc, nullptr, &plot.ink, xs, ys, flags, 0, 4);
    // The line from (30, 9) to (70, 1) passes (50, 5); the unflagged points are not drawn.
    EXPECT_EQ(plot.canvas.at(plot.X(50), plot.Y(5)), kInk);
    EXPECT_EQ(plot.InkInColumn(plot.X(10)), 0);
    EXPECT_EQ(plot.InkInColumn(plot.X(90)), 0);
    SavePng(plot.canvas, "curve_marked");
    // The circle about (30, 9): the line leaves it downwards, so ink above the point is the circle.
    int above = 0;
    for (int y = plot.Y(9) - 6; y < plot.Y(9) - 2; ++y)
        above += plot.canvas.at(plot.X(30), y) == kInk ? 1 : 0;
    EXPECT_GT(above, 0);
}

TEST(CurveDrawing, TheOrbitArrowPointsAlongTheMotionAndNotAtAll)
{
    struct Case {
        const char* name;
        std::vector<double> xs, ys;
        int dx, dy; // expected direction of the arrow from its tip, in pixels
    };
    const Case cases[] = {
        {"right", {50, 51, 52, 60}, {5, 5, 5, 5}, 1, 0},
        {"up", {50, 50, 50}, {5, 5.2, 8}, 0, -1},
        {"standing", {50, 50, 50}, {5, 5, 5}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot2D plot(100);
        plot.window.DrawOrbitArrow(plot.canvas.dc, &plot.ink, c.xs.data(), c.ys.data(),
                                   static_cast<int>(c.xs.size()), 0, 10, 20);
        if (c.dx == 0 && c.dy == 0) {
            EXPECT_TRUE(plot.canvas.ink().IsRectEmpty());
            continue;
        }
        const int tx = plot.X(c.xs[0]);
        const int ty = plot.Y(c.ys[0]);
        EXPECT_EQ(plot.canvas.at(tx + 10 * c.dx, ty + 10 * c.dy), kInk);
        EXPECT_EQ(plot.canvas.at(tx - 10 * c.dx, ty - 10 * c.dy), kWhite);
    }
}

TEST(CurveDrawing, KeyphasorMarksPointOutwardsUnlessThatLeavesThePlot)
{
    Plot2D plot(10);
    plot.window.abscissa.SetFixedRange(-10, 10);
    plot.window.ordinate.SetFixedRange(-10, 10);
    const double xs[] = {5, 10};
    const double ys[] = {0, 0};
    const uint8_t flags[] = {1, 1};
    plot.window.DrawKeyphasorMarks(plot.canvas.dc, &plot.ink, xs, ys, flags, 0, 1);
    const int h = GetPlotMetrics().labelTextHeight;
    const int row = plot.Y(0);
    EXPECT_EQ(plot.canvas.at(plot.X(5) + h / 2, row), kInk); // away from the origin
    EXPECT_EQ(plot.canvas.at(plot.X(5) - h / 2, row), kWhite);
    EXPECT_EQ(plot.canvas.at(plot.X(10) - h / 2, row), kInk); // at the edge, inwards
}

TEST(CurveDrawing, TheAreaLeavesOutTheMaskedLines)
{
    Plot2D plot(64);
    std::vector<double> values(65, 5);
    uint32_t mask[3] = {0xFFFFFFFFu, 0, 0}; // lines 0..31 skipped
    Gdiplus::Graphics graphics(plot.canvas.dc.GetSafeHdc());
    Gdiplus::Pen pen(Gdiplus::Color(255, 0, 0, 200), 1);
    plot.window.DrawAreaAA(graphics, pen, values.data(), mask, 0, 64);
    SavePng(plot.canvas, "curve_area_mask");
    const int middle = (plot.Y(5) + plot.window.plotRect.bottom) / 2;
    EXPECT_EQ(plot.canvas.at(plot.X(16), middle), kWhite);
    EXPECT_NE(plot.canvas.at(plot.X(48), middle), kWhite);
}

TEST(CurveDrawing, PulseAndTopMarksHangFromTheTopOfThePlot)
{
    Plot2D plot(1000);
    std::vector<uint8_t> pulses(1001, 0);
    pulses[100] = pulses[101] = pulses[500] = 1;
    plot.window.DrawPulseMarks(plot.canvas.dc, &plot.ink, pulses.data(), 0, 1000);
    const int top = plot.window.plotRect.top;
    const int h = GetPlotMetrics().labelTextHeight;
    // Lines 100 and 101 share a pixel column: one stroke.
    EXPECT_EQ(plot.InkInColumn(plot.X(100)), h * 3 / 2);
    EXPECT_EQ(plot.InkInColumn(plot.X(500)), h * 3 / 2);
    EXPECT_EQ(plot.canvas.at(plot.X(500), top + 1), kInk);
    plot.window.DrawTopMark(plot.canvas.dc, 800);
    const COLORREF mark = PenColour(GetPlotResources().markPen);
    EXPECT_EQ(plot.InkInColumn(plot.X(800), mark), 23);
    EXPECT_EQ(plot.canvas.at(plot.X(800), top + 1), mark);
}

} // namespace

namespace
{

TEST(CurveDrawing, CircularMarksHangInwardsFromTheRimAtFlaggedAngles)
{
    gditest::Canvas canvas(400, 300);
    SignalWindowCircular window;
    window.LayoutCircular(CRect(0, 0, 400, 300), 1, true);
    CPen ink(PS_SOLID, 1, kInk);
    const double angles[] = {0.0, M_PI / 2, M_PI};
    const uint8_t flags[] = {1, 0, 1};
    window.DrawCircularMarks(canvas.dc, &ink, flags, angles, 0, 2);
    const int h = GetPlotMetrics().labelTextHeight;
    const int x = window.centre.x;
    const int y = window.centre.y;
    EXPECT_EQ(canvas.at(x + window.outerRadius - h / 2, y), kInk); // angle 0, right
    EXPECT_EQ(canvas.at(x - window.outerRadius + h / 2, y), kInk); // angle pi, left
    EXPECT_EQ(canvas.at(x + window.outerRadius - h - 2, y), kWhite);
    EXPECT_EQ(canvas.at(x, y - window.outerRadius + h / 2), kWhite); // unflagged
}

} // namespace
