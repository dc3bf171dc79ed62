// Waterfall slices and the spectrogram drawn offscreen: a slice of known
// values shows the gradient colours band by band, a slice outside the depth
// range is not drawn, spectrogram cells take the palette colour of their
// level.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "graphs/gui/cursorfinders.h"
#include "tests/graphs/gui/plot_fixture.h"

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

} // namespace
