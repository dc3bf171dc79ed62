// Waterfall slices and the spectrogram drawn offscreen: a slice of known
// values shows the gradient colours band by band, a slice outside the depth
// range is not drawn, spectrogram cells take the palette colour of their
// level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "graphs/axis/axisfeedback.h"
#include "graphs/gui/cursorfinders.h"
#include "graphs/gui/plotresources.h"
#include "platform/gui/textlog.h"
#include "tests/graphs/gui/plot_fixture.h"
#include "ui/widgets/layoutmetrics.h"

using namespace plottest;

namespace
{

struct Waterfall {
    Canvas canvas{600, 450, kBlack};
    SignalWindow3DProporcional window;
    Waterfall()
    {
        SetUpWaterfall(window, CRect(0, 0, 600, 450), 100);
        window.ClipToPlot(canvas.dc);
    }
};

bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TEST(WaterfallDrawing, AFullSliceShowsTheGradientColoursBandByBand)
{
    Waterfall w;
    const std::vector<double> full(101, 10.0); // every line at the top
    w.window.DrawGradientSlice(w.canvas.dc, 0, full.data(), 0, 100, 0);
    SavePng(w.canvas, "waterfall_slice");
    const CRect& front = w.window.frontRect;
    const int top = front.top;
    const int band = (front.bottom + 1 - top) / 6;
    const int x = (front.left + front.right) / 2;
    const COLORREF* stops = GetPlotResources().gradient;
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // The first row of band k has colour k, its last row nearly k + 1.
        EXPECT_TRUE(Near(w.canvas.at(x, top + k * band + 1), stops[k], 40));
    }
    EXPECT_TRUE(Near(w.canvas.at(x, front.bottom), stops[6], 40));
    // Above the slice nothing is drawn.
    EXPECT_EQ(w.canvas.at(x, top - 2), kBlack);
}

TEST(WaterfallDrawing, SlicesOfKnownLevelsFillUpToTheirCurve)
{
    // Three spectra at levels 2, 5 and 8 drawn from the back: each front
    // slice hides the one behind it only below its own curve. Both ways of
    // filling (straight into the image, and through a clip region when the
    // DC has a world transform) give the same picture.
    for (bool throughClip : {false, true}) {
        SCOPED_TRACE(throughClip);
        Waterfall w;
        if (throughClip)
            w.canvas.dc.SetGraphicsMode(GM_ADVANCED);
        const COLORREF flat[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
        const double levels[] = {8, 5, 2};
        const double depths[] = {10, 5, 0};
        std::vector<std::vector<double>> spectra;
        for (double level : levels)
            spectra.emplace_back(101, level);
        spectra[0][30] = DBL_MAX; // a missing value leaves a dip, no spike
        for (int k = 0; k < 3; ++k)
            w.window.DrawGradientSlice(w.canvas.dc, flat[k], spectra[static_cast<size_t>(k)].data(), 0, 100,
                                       depths[k]);
        w.window.ClearClipAndOffsets(w.canvas.dc);
        SavePng(w.canvas, throughClip ? "waterfall_levels_clip" : "waterfall_levels");
        // In the front plane the column at line 50 shows blue up to level 2;
        // above it the slices behind.
        const int x = w.window.abscissa.ValueToPixel(50);
        EXPECT_EQ(w.canvas.at(x, w.window.ordinate.ValueToPixel(1)), flat[2]);
        EXPECT_EQ(w.canvas.at(x, w.window.ordinate.ValueToPixel(3)), flat[1]);
        w.window.SetDepth(10);
        const POINT back = w.window.SliceDataToPixel(50, 7);
        const POINT gap = w.window.SliceDataToPixel(30, 7.5);
        w.window.ResetAxisOffsets();
        EXPECT_EQ(w.canvas.at(back.x, back.y), flat[0]);
        EXPECT_EQ(w.canvas.at(gap.x, gap.y), kBlack);
    }
}

TEST(WaterfallDrawing, ASliceOutsideTheDepthRangeIsNotDrawn)
{
    Waterfall w;
    const std::vector<double> values(101, 5.0);
    w.window.DrawGradientSlice(w.canvas.dc, RGB(255, 0, 0), values.data(), 0, 100, 11);
    EXPECT_TRUE(w.canvas.ink(kBlack).IsRectEmpty());
    EXPECT_EQ(w.window.abscissa.pixelShift(), 0);
    EXPECT_EQ(w.window.ordinate.pixelShift(), 0);
}

struct Spectrogram {
    Canvas canvas{500, 300, RGB(0, 128, 0)};
    SignalWindowFlat window;
    Spectrogram()
    {
        window.LayoutWithAxes(CRect(0, 0, 500, 300), 1, true);
        window.abscissa.SetFixedRange(0, 10);
        window.ordinate.SetFixedRange(0, 3);
    }
};

TEST(WaterfallDrawing, SpectrogramCellsTakeThePaletteColourOfTheirLevel)
{
    Spectrogram s;
    // Four lines per slice at 0 dB, -30 dB, -60 dB and zero against a
    // reference of 1 over a 60 dB range.
    const std::vector<double> row = {0, 1.0, std::pow(10.0, -1.5), 1e-3, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    const std::vector<const double*> slices = {row.data(), row.data()};
    const std::vector<double> depths = {1, 2};
    s.window.DrawSpectrogram(s.canvas.dc, slices, depths, 1.0, 60, 0, 10);
    SavePng(s.canvas, "spectrogram");
    const int y = s.window.ordinate.ValueToPixel(1) - 1;
    const struct {
        int line;
        int index;
    } cells[] = {{1, 255}, {2, 128}, {3, 0}, {4, 0}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(s.canvas.at(s.window.abscissa.ValueToPixel(c.line), y), SpectrogramColour(c.index));
    }
    // A tap finds the line and the slice.
    int index = -1;
    double depth = -1;
    ASSERT_TRUE(s.window.FindCursorInSlices(
        POINT{s.window.abscissa.ValueToPixel(3), s.window.ordinate.ValueToPixel(2)}, index, depth));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(depth, 2);
}

TEST(WaterfallDrawing, TheColourLegendShowsItsUnitInTheAxisColourOverTheBackground)
{
    Spectrogram s;
    COLORREF& axisText = GetPlotResources().axisTextColour;
    const COLORREF oldAxisText = axisText;
    axisText = RGB(255, 255, 0);
    gui::DrawnTextLog log;
    const std::vector<double> row(11, 1.0);
    const std::vector<const double*> slices = {row.data()};
    const std::vector<double> depths = {1};
    s.window.DrawSpectrogram(s.canvas.dc, slices, depths, 1.0, 60, 0, 10);
    const std::vector<gui::DrawnText> texts = log.On(s.canvas.dc.GetImage());
    const auto unit =
        std::find_if(texts.begin(), texts.end(), [](const gui::DrawnText& t) { return t.text == L"[dB]"; });
    ASSERT_NE(unit, texts.end());
    // Yellow glyphs on the green background, no box of another colour
    // (below the legend's frame line, which its top row meets).
    int glyphs = 0, others = 0;
    for (int y = unit->box.top() + 1; y <= unit->box.bottom(); ++y)
        for (int x = unit->box.left(); x <= unit->box.right(); ++x) {
            const COLORREF c = s.canvas.at(x, y);
            others += GetGValue(c) >= 128 && GetBValue(c) == 0 ? 0 : 1;
            glyphs += GetRValue(c) > 128 ? 1 : 0;
        }
    axisText = oldAxisText;
    EXPECT_EQ(others, 0);
    EXPECT_GT(glyphs, 5);
}

// The legend strip is half the page's work area tall, ten pixels short of
// the plot at most, and centred on the plot.
TEST(WaterfallDrawing, TheColourLegendIsHalfThePagesWorkAreaTallAtMost)
{
    LayoutMetrics& lm = layout_metrics();
    const int32_t oldHeight = lm.pageHeight, oldTop = lm.workAreaTop;
    struct Case {
        int pageHeight, workAreaTop;
        int strip; // 0: the plot's height less ten pixels
    };
    const Case cases[] = {{400, 40, 180}, {800, 40, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageHeight);
        lm.pageHeight = c.pageHeight;
        lm.workAreaTop = c.workAreaTop;
        Spectrogram s;
        const std::vector<double> row(11, 1.0);
        const std::vector<const double*> slices = {row.data()};
        const std::vector<double> depths = {1};
        s.window.DrawSpectrogram(s.canvas.dc, slices, depths, 1.0, 60, 0, 10);
        const CRect plot = s.window.plotRect;
        // Up and down the strip's second column from the plot's middle row,
        // frame lines included.
        const int x = GetPlotMetrics().shortLabelMargin + 1;
        const COLORREF background = RGB(0, 128, 0);
        int top = plot.CenterPoint().y, bottom = top;
        while (top > 0 && s.canvas.at(x, top - 1) != background)
            --top;
        while (bottom < 299 && s.canvas.at(x, bottom + 1) != background)
            ++bottom;
        const int expected = c.strip > 0 ? c.strip : plot.Height() - 10;
        EXPECT_EQ(bottom - top + 1, expected + 2);
        EXPECT_NEAR((top + bottom) / 2.0, plot.top + plot.Height() / 2.0, 1.5);
    }
    lm.pageHeight = oldHeight;
    lm.workAreaTop = oldTop;
}

TEST(WaterfallDrawing, SpectrogramWithoutADepthScaleShowsItsFirstSliceOverTheWholePlot)
{
    Spectrogram s;
    const std::vector<double> bright(11, 1.0);
    const std::vector<double> dark(11, 1e-9);
    const std::vector<const double*> slices = {bright.data(), dark.data()};
    const std::vector<double> depths = {2, 2};
    s.window.DrawSpectrogram(s.canvas.dc, slices, depths, 1.0, 60, 0, 10);
    const int x = s.window.abscissa.ValueToPixel(5);
    EXPECT_EQ(s.canvas.at(x, s.window.plotRect.top), SpectrogramColour(255));
    EXPECT_EQ(s.canvas.at(x, s.window.plotRect.bottom), SpectrogramColour(255));
}

COLORREF BrushColour(CBrush& brush)
{
    LOGBRUSH lb;
    brush.GetLogBrush(&lb);
    return lb.lbColor;
}

COLORREF PenColourOf(CPen& pen)
{
    LOGPEN lp;
    pen.GetLogPen(&lp);
    return lp.lopnColor;
}

// The pixel of (line, value) in the plane of depth; the shifts are reset.
POINT At(SignalWindow3D& window, double line, double value, double depth)
{
    const POINT p = window.DataToPixel3D(line, value, depth);
    window.ResetAxisOffsets();
    return p;
}

TEST(WaterfallDrawing, TheDepthPlotClipHoldsDrawingToTheShiftedFrontWithinThePlot)
{
    Waterfall w;
    w.window.ClearClip(w.canvas.dc);
    w.window.SetDepth(10); // the back plane
    RECT out{};
    w.window.ClipToDepthPlot(w.canvas.dc, out);
    EXPECT_EQ(CRect(out), w.window.DepthPlotRect());
    EXPECT_EQ(out.left, w.window.backRect.left);
    w.canvas.dc.FillSolidRect(0, 0, 600, 450, RGB(255, 0, 0));
    w.window.ClearClipAndOffsets(w.canvas.dc);
    CRect expected;
    const CRect plot(w.window.plotRect.left, w.window.plotRect.top, w.window.plotRect.right + 1,
                     w.window.plotRect.bottom + 1);
    expected.IntersectRect(&plot, &out);
    EXPECT_EQ(w.canvas.ink(kBlack), expected);
}

TEST(WaterfallDrawing, DepthProfileIsAnXorPolygonThroughTheSlicesAtTheLine)
{
    Waterfall w;
    const COLORREF fill = BrushColour(GetPlotResources().sliceBrush); // XOR over black
    // Line 50 of four slices: one without a value there, one beyond the
    // depth axis.
    const double values[] = {2, 8, DBL_MAX, 6};
    const double depths[] = {2, 5, 7, 12};
    const auto inside = [&](double value, double depth) {
        const POINT p = At(w.window, 50, value, depth);
        return w.canvas.at(p.x, p.y) == fill;
    };
    w.window.DrawDepthProfile(w.canvas.dc, 50, values, depths, 4);
    SavePng(w.canvas, "waterfall_profile");
    EXPECT_TRUE(inside(4, 5));  // under the corner of 8 at depth 5
    EXPECT_FALSE(inside(9, 5)); // above it
    EXPECT_TRUE(inside(1, 2));  // under the 2 at depth 2
    EXPECT_FALSE(inside(3, 2));
    EXPECT_TRUE(inside(1, 9)); // closed down to 0 at the back end
    EXPECT_EQ(w.window.abscissa.pixelShift(), 0);
    EXPECT_EQ(w.window.ordinate.pixelShift(), 0);
    // XOR: drawn twice it is gone.
    w.window.DrawDepthProfile(w.canvas.dc, 50, values, depths, 4);
    EXPECT_TRUE(w.canvas.ink(kBlack).IsRectEmpty());

    // The current value takes the place of the slice at its depth.
    w.window.DrawDepthProfileWithCurrent(w.canvas.dc, 50, 9.5, 5, values, depths, 4);
    EXPECT_TRUE(inside(9, 5));
    w.window.DrawDepthProfileWithCurrent(w.canvas.dc, 50, 9.5, 5, values, depths, 4);
    // Between slices, at its own depth.
    w.window.DrawDepthProfileWithCurrent(w.canvas.dc, 50, 9.5, 3.5, values, depths, 4);
    EXPECT_TRUE(inside(9, 3.5));
    EXPECT_TRUE(inside(7.5, 5)); // the slice at 5 stays
    w.window.DrawDepthProfileWithCurrent(w.canvas.dc, 50, 9.5, 3.5, values, depths, 4);
    ASSERT_TRUE(w.canvas.ink(kBlack).IsRectEmpty());

    // Nothing for a line off the abscissa, or with only the two ends.
    w.window.DrawDepthProfile(w.canvas.dc, 150, values, depths, 4);
    w.window.DrawDepthProfile(w.canvas.dc, 50, values, depths, 0);
    EXPECT_TRUE(w.canvas.ink(kBlack).IsRectEmpty());
}

TEST(WaterfallDrawing, PointsThroughTheDepthBreakAtMissingOnesAndAreFoundAgain)
{
    Waterfall w;
    CPen pen(PS_SOLID, 1, RGB(0, 255, 0));
    CBrush brush(RGB(0, 255, 0));
    const double xs[] = {10, 30, 50, 70, 90};
    const double ys[] = {2, 4, DBL_MAX, 6, 8};
    const double zs[] = {1, 3, 5, 7, 9};
    w.window.Draw3DPoints(w.canvas.dc, CurveStyle{&pen, &brush}, xs, ys, zs, 0, 4, true);
    SavePng(w.canvas, "waterfall_points");
    const COLORREF green = RGB(0, 255, 0);
    for (int i : {0, 1, 3, 4}) {
        SCOPED_TRACE(i);
        const POINT p = At(w.window, xs[i], ys[i], zs[i]);
        EXPECT_EQ(w.canvas.at(p.x, p.y), green);
        EXPECT_EQ(w.canvas.at(p.x, p.y - 2), green); // a dot, not only a line
    }
    // The stroke from 0 to 1 is drawn, none across the missing point.
    const POINT a = At(w.window, xs[0], ys[0], zs[0]);
    const POINT b = At(w.window, xs[1], ys[1], zs[1]);
    const POINT c = At(w.window, xs[3], ys[3], zs[3]);
    const auto near = [&](POINT p, POINT q) {
        bool found = false;
        for (int dy = -1; dy <= 1; ++dy)
            found = found || w.canvas.at((p.x + q.x) / 2, (p.y + q.y) / 2 + dy) == green;
        return found;
    };
    EXPECT_TRUE(near(a, b));
    EXPECT_FALSE(near(b, c));

    // The finder answers the nearest point in its own plane.
    int index = -1;
    ASSERT_TRUE(w.window.FindCursor(POINT{c.x + 1, c.y - 1}, index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(w.window.finder()->GetDepthValues(), zs);
    EXPECT_EQ(w.window.abscissa.pixelShift(), 0);
    // And the wheel zooms in the plane of the point under the pointer.
    const double before = w.window.abscissa.windowMax();
    AxeFeedback feedback;
    feedback.SetAxes({&w.window.abscissa});
    w.window.ZoomAt(c.x, c.y, 1.2, true, false);
    EXPECT_LT(w.window.abscissa.windowMax(), before);
    EXPECT_NEAR(At(w.window, xs[3], ys[3], zs[3]).x, c.x, 1); // the point under the pointer stays
}

TEST(WaterfallDrawing, VectorsAndThePolarFrameLieInThePlaneOfTheirDepth)
{
    Canvas canvas(600, 450, kBlack);
    SignalWindow3DPolar window;
    EXPECT_TRUE(window.fixedZones);
    window.Layout3DEqualScale(CRect(0, 0, 600, 450), 1, true);
    // The wider abscissa shows more range: one unit as long on both axes.
    const double m = std::abs(window.abscissa.pixelEnd() - window.abscissa.pixelStart());
    const double o = std::abs(window.ordinate.pixelEnd() - window.ordinate.pixelStart());
    ASSERT_GT(m, o);
    EXPECT_DOUBLE_EQ(window.abscissa.zoomOut(), m / o);
    EXPECT_DOUBLE_EQ(window.ordinate.zoomOut(), 1.0);
    window.abscissa.SetFixedRange(-10, 10);
    window.ordinate.SetFixedRange(-10, 10);
    window.depthAxis.SetFixedRange(0, 10);
    const int unitX = window.abscissa.ValueToPixel(1) - window.abscissa.ValueToPixel(0);
    const int unitY = window.ordinate.ValueToPixel(0) - window.ordinate.ValueToPixel(1);
    EXPECT_NEAR(unitX, unitY, 1);

    window.DrawPolarFrameAtDepth(canvas.dc, 5);
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    window.DrawVectorAtDepth(canvas.dc, &pen, 4, 3, 5);
    window.ResetAxisOffsets();
    SavePng(canvas, "polar_frame");
    const COLORREF grid = PenColourOf(GetPlotResources().gridPen);
    const POINT origin = At(window, 0, 0, 5);
    const POINT tip = At(window, 4, 3, 5);
    EXPECT_EQ(canvas.at(origin.x + (tip.x - origin.x) * 9 / 10, origin.y + (tip.y - origin.y) * 9 / 10),
              RGB(255, 0, 0));
    EXPECT_EQ(canvas.at((origin.x + tip.x) / 2, (origin.y + tip.y) / 2), RGB(255, 0, 0));
    // The axes through the plane's origin, a circle per label right of 0.
    EXPECT_EQ(canvas.at(origin.x, origin.y - 20), grid);
    EXPECT_EQ(canvas.at(origin.x - 20, origin.y), grid);
    // Labels at every 5 units here: circles of 5 and 10 units.
    for (double v : {5.0, 10.0}) {
        SCOPED_TRACE(v);
        const int r = window.abscissa.ValueToPixel(v) - window.abscissa.ValueToPixel(0);
        EXPECT_EQ(canvas.at(origin.x, origin.y - r), grid);
        EXPECT_EQ(canvas.at(origin.x + r - 1, origin.y - 3), kBlack); // not filled
    }
    // A missing coordinate draws no vector.
    Canvas blank(600, 450, kBlack);
    window.DrawVectorAtDepth(blank.dc, &pen, DBL_MAX, 3, 5);
    EXPECT_TRUE(blank.ink(kBlack).IsRectEmpty());
}

} // namespace
