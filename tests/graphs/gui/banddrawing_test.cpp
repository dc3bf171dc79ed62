// Band bars, the band cursor and the shapes of the frequency-response
// windows drawn offscreen and read back.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>

#include "dsp/windowmath.h"
#include "tests/graphs/gui/plot_fixture.h"

using namespace plottest;

namespace
{

// Ten bands over the abscissa, drawn in ink.
struct BandPlot : Plot2D {
    CBrush brush{kInk};
    BandPlot() : Plot2D(10)
    {
        canvas.dc.SelectObject(&brush);
        canvas.dc.SelectObject(&ink);
    }
    int Bottom() const { return window.ordinate.pixelShift() + window.ordinate.pixelStart(); }
};

TEST(BandDrawing, BandBarsGrowTheirWayAndNeverVanish)
{
    const std::map<int, double> bands{{2, 5.0}, {4, -3.0}, {9, 5.0}};
    for (bool rightwards : {true, false}) {
        SCOPED_TRACE(rightwards);
        BandPlot plot;
        // The negative side of a histogram runs from right to left.
        if (!rightwards)
            plot.window.abscissa.SetPixels(plot.window.plotRect.right, plot.window.plotRect.left);
        plot.window.DrawBandBars(plot.canvas.dc, bands, 0, 8, rightwards);
        const int row = plot.Y(2);
        const int inside = rightwards ? plot.X(2) + 3 : plot.X(2) - 3;
        const int outside = rightwards ? plot.X(2) - 3 : plot.X(2) + 3;
        EXPECT_EQ(plot.canvas.at(inside, row), kInk);
        EXPECT_EQ(plot.canvas.at(outside, row), kWhite);
        // Band 4 lies below the plot: a bar three pixels high.
        const int x4 = rightwards ? plot.X(4) + 3 : plot.X(4) - 3;
        EXPECT_EQ(plot.InkInColumn(x4), 3);
        // Band 9 is outside first..last.
        EXPECT_EQ(plot.InkInColumn(rightwards ? plot.X(9) + 3 : plot.X(9) - 3), 0);
        EXPECT_TRUE(plot.window.indexAbscissa);
    }
}

TEST(BandDrawing, TheBandCursorMarksItsBarsTopAndMiddle)
{
    BandPlot plot;
    const int endX = plot.window.plotRect.right;
    plot.window.DrawBandCursor2(plot.canvas.dc, 3, 6.0, 2.0, endX);
    SavePng(plot.canvas, "band_cursor");
    const COLORREF cursor = PenColour(GetPlotResources().cursorPen);
    const int middle = plot.X(3) + plot.window.UnitPixelWidth() / 2;
    EXPECT_EQ(plot.canvas.at(middle, plot.Y(8)), cursor);        // the middle line runs to the top
    EXPECT_EQ(plot.canvas.at(plot.X(7), plot.Y(6)), cursor);     // the level line at the bar's top
    EXPECT_EQ(plot.canvas.at(plot.X(7), plot.Y(2)), cursor);     // and at the second value
    EXPECT_EQ(plot.canvas.at(plot.X(3) + 1, plot.Y(4)), kInk);   // the bar
    EXPECT_EQ(plot.canvas.at(plot.X(3) + 1, plot.Y(7)), kWhite); // above it
}

TEST(BandDrawing, FrequencyResponseWindowsRiseToEightyPercent)
{
    Plot2D plot(100);
    const int base = plot.Y(0);
    const int top = base + (plot.window.plotRect.top - base) * 80 / 100;
    const COLORREF cursor = PenColour(GetPlotResources().cursorPen);
    plot.window.DrawRectangularWindow(plot.canvas.dc, 20, 40);
    EXPECT_EQ(plot.canvas.at(plot.X(30), top), cursor);
    EXPECT_EQ(plot.canvas.at(plot.X(30), top - 1), kWhite);
    EXPECT_EQ(plot.canvas.at(plot.X(20), (top + base) / 2), cursor);
    EXPECT_EQ(plot.canvas.at(plot.X(40), (top + base) / 2), cursor);

    Plot2D decay(100);
    decay.window.DrawExponentialWindow(decay.canvas.dc, 20, 60, 90);
    SavePng(decay.canvas, "exp_window");
    // At the decay end the curve stands at 5 % of the rise above the base.
    const int rise = base - top;
    const int expected = base - static_cast<int>(std::lround(0.05 * rise));
    int found = -1;
    for (int y = top; y <= base; ++y)
        if (decay.canvas.at(decay.X(60), y) == cursor) {
            found = y;
            break;
        }
    EXPECT_NEAR(found, expected, 1);
    EXPECT_EQ(decay.canvas.at(decay.X(20), (top + base) / 2), cursor);
    EXPECT_EQ(decay.InkInColumn(decay.X(95), cursor), 0); // nothing after the end
}

TEST(BandDrawing, AMarkerLabelHangsADashedLineUnderItsText)
{
    Plot2D plot(100);
    plot.window.DrawMarkerLabel(plot.canvas.dc, 50, CString(L"BPFO"), true, false);
    SavePng(plot.canvas, "marker_label");
    const int g = plot.X(50);
    int lineInk = 0;
    for (int y = (plot.window.plotRect.top + plot.window.plotRect.bottom) / 2;
         y < plot.window.plotRect.bottom; ++y)
        lineInk += plot.canvas.at(g, y) != kWhite ? 1 : 0;
    const int half = plot.window.plotRect.Height() / 2;
    EXPECT_GT(lineInk, half / 4); // dashes, not a solid line
    EXPECT_LT(lineInk, half * 3 / 4);
    // The text at the top, centred on the marker.
    const CRect ink = plot.canvas.ink();
    EXPECT_GE(ink.top, plot.window.plotRect.top);
    EXPECT_LT(ink.top, plot.window.plotRect.top + 6);
    EXPECT_LT(ink.left, g - 5);
    EXPECT_GT(ink.right, g + 5);
}

} // namespace
