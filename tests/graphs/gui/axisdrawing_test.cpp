// Axis lines, ticks, label texts and grids drawn offscreen.

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <vector>

#include "tests/graphs/gui/plot_fixture.h"

using namespace plottest;

namespace
{

COLORREF PenColour(CPen& pen)
{
    LOGPEN lp;
    pen.GetLogPen(&lp);
    return lp.lopnColor;
}

TEST(AxisDrawing, TicksStandAtTheLabelPositionsUnderTheAxisLine)
{
    Plot2D plot;
    plot.window.DrawAbscissa(plot.canvas.dc, plot.window.plotRect);
    plot.window.DrawOrdinate(plot.canvas.dc, plot.window.plotRect);
    SavePng(plot.canvas, "axes");
    const auto& xs = plot.window.abscissa.labels().list;
    const auto& ys = plot.window.ordinate.labels().list;
    ASSERT_GE(xs.size(), 3u);
    ASSERT_GE(ys.size(), 3u);
    const COLORREF axis = PenColour(GetPlotResources().axisPen);
    const int y = plot.window.plotRect.bottom + 1;
    // The axis line across the plot, a tick of the gap's length per label.
    EXPECT_EQ(plot.canvas.at((plot.X(0) + plot.X(100)) / 2, y), axis);
    for (const AxeLabel& label : xs) {
        SCOPED_TRACE(label.position);
        EXPECT_EQ(plot.canvas.at(label.position, y + kPlotGap - 1), axis);
        EXPECT_EQ(label.position, plot.X(std::wcstod(label.text.GetString(), nullptr)));
    }
    const int x = plot.window.plotRect.left - 1;
    for (const AxeLabel& label : ys)
        EXPECT_EQ(plot.canvas.at(x - kPlotGap + 1, label.position), axis);
    // Texts lie below the ticks and left of the ordinate.
    EXPECT_GT(plot.canvas.ink().bottom, y + kPlotGap);
    EXPECT_LT(plot.canvas.ink().left, x - kPlotGap);
}

TEST(AxisDrawing, WithoutMinorLinesTheGridShowsOnlyTheZeroLine)
{
    Plot2D plot;
    plot.window.ordinate.SetFixedRange(-10, 10);
    plot.window.DrawOrdinate(plot.canvas.dc, plot.window.plotRect);
    plot.canvas.dc.FillSolidRect(0, 0, 400, 300, kWhite);
    const COLORREF major = PenColour(GetPlotResources().majorGridPen);
    const COLORREF minor = PenColour(GetPlotResources().gridPen);
    plot.window.DrawOrdinateGrid(plot.canvas.dc, plot.window.plotRect, false);
    const int middle = (plot.window.plotRect.left + plot.window.plotRect.right) / 2;
    int majorRows = 0;
    for (int y = 0; y < 300; ++y) {
        const COLORREF c = plot.canvas.at(middle, y);
        EXPECT_NE(c, minor);
        majorRows += c == major ? 1 : 0;
    }
    EXPECT_EQ(majorRows, 1);
    EXPECT_EQ(plot.canvas.at(middle, plot.Y(0)), major);

    plot.window.DrawOrdinateGrid(plot.canvas.dc, plot.window.plotRect, true);
    int minorRows = 0;
    for (int y = 0; y < 300; ++y)
        minorRows += plot.canvas.at(middle, y) == minor ? 1 : 0;
    EXPECT_GE(minorRows, 2);
}

TEST(AxisDrawing, BandLabelsKeepTheThousandHertzBandAndNeverTouch)
{
    // Third-octave bands 20 Hz .. 20 kHz; band 17 is 1000 Hz.
    std::vector<double> bands;
    for (int i = 0; i < 31; ++i)
        bands.push_back(1000.0 * std::pow(10.0, (i - 17) / 10.0));
    for (int width : {100, 180, 280}) {
        SCOPED_TRACE(width);
        Plot2D plot;
        plot.window.abscissa.SetPixels(plot.window.plotRect.left, plot.window.plotRect.left + width);
        plot.window.abscissa.SetIndexRange(0, 30);
        std::vector<AxeLabel> labels;
        plot.window.BuildBandLabels(labels, plot.canvas.dc, bands.data(), 31, 0, 30, 3);
        ASSERT_GE(labels.size(), 2u);
        bool thousand = false;
        CFont* old = plot.canvas.dc.SelectObject(&GetPlotResources().axisFont);
        int previousRight = -1000;
        int previousPosition = 0;
        std::vector<int> gaps;
        for (const AxeLabel& label : labels) {
            thousand = thousand || label.text == CString(L"1000");
            const int w = plot.canvas.dc.GetTextExtent(label.text.str()).cx;
            EXPECT_GE(label.position - w / 2, previousRight) << label.text.GetString();
            previousRight = label.position + w / 2;
            if (&label != &labels.front())
                gaps.push_back(label.position - previousPosition);
            previousPosition = label.position;
        }
        plot.canvas.dc.SelectObject(old);
        std::wstring texts;
        for (const AxeLabel& label : labels)
            texts += label.text.str() + L" ";
        EXPECT_TRUE(thousand) << std::string(texts.begin(), texts.end());
        // Equal steps: every n-th band.
        for (int g : gaps)
            EXPECT_NEAR(g, gaps.front(), 1);
    }
}

} // namespace
