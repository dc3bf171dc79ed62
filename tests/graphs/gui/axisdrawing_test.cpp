// Axis lines, ticks, label texts and grids drawn offscreen.

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <vector>

#include "tests/graphs/gui/plot_fixture.h"

using namespace plottest;

namespace
{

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

namespace
{

sys::FILETIME Morning()
{
    sys::SYSTEMTIME st;
    st.wYear = 2024;
    st.wMonth = 3;
    st.wDay = 1;
    st.wHour = 7;
    sys::FILETIME ft;
    EXPECT_TRUE(sys::SystemTimeToFileTime(st, ft));
    return ft;
}

// Every label of the list has its tick in the axis colour at the pixel
// `at` gives for its position.
template <typename At> void ExpectTicks(const Plot2D& plot, const std::vector<AxeLabel>& labels, At at)
{
    const COLORREF axis = PenColour(GetPlotResources().axisPen);
    for (const AxeLabel& label : labels) {
        SCOPED_TRACE(label.position);
        const POINT p = at(label.position);
        EXPECT_EQ(plot.canvas.at(p.x, p.y), axis);
    }
}

} // namespace

TEST(AxisDrawing, TimeAxesTickCalendarAndElapsedLabels)
{
    Plot2D plot(3600);
    const int y = plot.window.plotRect.bottom + 1;
    const auto underPlot = [&](int position) { return POINT{position, y + kPlotGap - 1}; };

    plot.window.DrawAbscissaDates(plot.canvas.dc, plot.window.plotRect, Morning());
    SavePng(plot.canvas, "axis_dates");
    const std::vector<AxeLabel> dates = plot.window.abscissa.labels().list;
    ASSERT_GE(dates.size(), 2u);
    EXPECT_EQ(dates[0].text, CString(L"07:00"));
    EXPECT_EQ(dates[0].position, plot.X(0));
    ExpectTicks(plot, dates, underPlot);

    // The same window as elapsed time: other texts, laid out anew.
    plot.canvas.dc.FillSolidRect(0, 0, 400, 300, kWhite);
    plot.window.DrawAbscissaSeconds(plot.canvas.dc, plot.window.plotRect);
    const std::vector<AxeLabel>& seconds = plot.window.abscissa.labels().list;
    ASSERT_GE(seconds.size(), 2u);
    EXPECT_EQ(plot.window.abscissa.labels().mode, kLabelsSeconds);
    EXPECT_NE(seconds[0].text, dates[0].text);
    ExpectTicks(plot, seconds, underPlot);

    // Dates up the ordinate, ticked left of it.
    plot.window.ordinate.SetFixedRange(0, 3600);
    plot.window.DrawOrdinateDates(plot.canvas.dc, plot.window.plotRect, Morning());
    EXPECT_EQ(plot.window.ordinate.labels().mode, kLabelsDates);
    const int x = plot.window.plotRect.left - 1;
    ExpectTicks(plot, plot.window.ordinate.labels().list, [&](int position) {
        return POINT{x - kPlotGap + 1, position};
    });
}

TEST(AxisDrawing, BandAxisCentresItsTextsAndAddsTheTotalMarks)
{
    Plot2D plot;
    const int y = plot.window.plotRect.bottom + 1;
    const int endX = plot.X(80);
    std::vector<AxeLabel> labels(2);
    labels[0].text = L"250";
    labels[0].start = labels[0].position = plot.X(20);
    labels[1].text = L"1k";
    labels[1].start = labels[1].position = plot.X(50);
    plot.window.DrawBandAxis(plot.canvas.dc, labels, endX, plot.X(90), L"L", 0, L"A");
    SavePng(plot.canvas, "band_axis");
    const COLORREF axis = PenColour(GetPlotResources().axisPen);
    // The line runs from two pixels before the abscissa's start to endX
    // (its last pixel left out, as every line).
    EXPECT_EQ(plot.canvas.at(plot.X(0) - 2, y), axis);
    EXPECT_EQ(plot.canvas.at(endX - 1, y), axis);
    EXPECT_EQ(plot.canvas.at(endX + 1, y), kWhite);
    // Each text centred under its tick, the total mark too; a mark at x 0
    // draws nothing.
    for (int position : {plot.X(20), plot.X(50), plot.X(90)}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(plot.canvas.at(position, y + kPlotGap - 1), axis);
        int left = 400;
        int right = 0;
        for (int x = position - 30; x <= position + 30; ++x)
            for (int row = y + kPlotGap + 1; row < 300; ++row)
                if (plot.canvas.at(x, row) != kWhite) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_LT(left, right);
        EXPECT_NEAR((left + right) / 2.0, position, 3.0);
    }
    for (int x = 0; x < plot.X(0) - 2; ++x)
        for (int row = y; row < 300; ++row)
            ASSERT_EQ(plot.canvas.at(x, row), kWhite) << x << "," << row;
}

TEST(AxisDrawing, CircularOrdinateRisesLeftOfThePlotFromTheCentre)
{
    UsePlotColoursForWhite();
    Canvas canvas(400, 300);
    SignalWindowCircular window;
    window.LayoutCircular(CRect(0, 0, 400, 300), 1, true);
    window.ordinate.SetRangeMode(kRangeFixed);
    window.ordinate.SetFixedRange(0, 10);
    window.DrawCircularOrdinate(canvas.dc);
    SavePng(canvas, "circular_ordinate");
    const COLORREF axis = PenColour(GetPlotResources().axisPen);
    const int x = window.plotRect.left - 1;
    const int yInner = window.centre.y - window.innerRadius;
    const int yOuter = window.centre.y - window.outerRadius;
    EXPECT_EQ(canvas.at(x, yInner), axis);
    EXPECT_EQ(canvas.at(x, yOuter), axis);
    EXPECT_EQ(canvas.at(x, yInner + 2), kWhite); // nothing below the inner circle's height
    const auto& labels = window.ordinate.labels().list;
    ASSERT_GE(labels.size(), 2u);
    for (const AxeLabel& label : labels) {
        SCOPED_TRACE(label.position);
        EXPECT_EQ(canvas.at(x - kPlotGap + 1, window.centre.y - label.position), axis);
    }
    // The 0 label at the inner circle, the 10 at the outer one.
    EXPECT_EQ(window.centre.y - window.ordinate.ValueToPixel(0), yInner);
    EXPECT_EQ(window.centre.y - window.ordinate.ValueToPixel(10), yOuter);
    // Texts left of the ticks.
    EXPECT_LT(canvas.ink().left, x - kPlotGap);
}

TEST(PlotTexts, TitleAndCornerTextsStandWhereTheyBelong)
{
    Canvas canvas(400, 300);
    SignalWindowProporcional window;
    window.LayoutWithAxes(CRect(20, 10, 380, 290), 1, true);

    window.DrawTitle(canvas.dc, L"Spectrum", L"");
    const CRect title = canvas.ink();
    ASSERT_FALSE(title.IsRectEmpty());
    EXPECT_NEAR((title.left + title.right) / 2.0, 200.0, 2.0);
    EXPECT_NEAR((title.top + title.bottom) / 2.0, 150.0, 3.0);
    // A suffix follows right of the centred title; the title stays put.
    canvas.dc.FillSolidRect(0, 0, 400, 300, kWhite);
    window.DrawTitle(canvas.dc, L"Spectrum", L"[1]");
    EXPECT_EQ(canvas.ink().left, title.left);
    EXPECT_GT(canvas.ink().right, title.right + 3);
    // An empty title draws nothing, whatever the suffix.
    canvas.dc.FillSolidRect(0, 0, 400, 300, kWhite);
    window.DrawTitle(canvas.dc, L"", L"[1]");
    EXPECT_TRUE(canvas.ink().IsRectEmpty());

    struct Case {
        bool right;
        const char* name;
    };
    for (const Case c : {Case{false, "left"}, Case{true, "right"}}) {
        SCOPED_TRACE(c.name);
        canvas.dc.FillSolidRect(0, 0, 400, 300, kWhite);
        window.DrawCornerText(canvas.dc, L"mm/s", kInk, c.right);
        const CRect ink = canvas.ink();
        ASSERT_FALSE(ink.IsRectEmpty());
        EXPECT_GE(ink.top, window.windowRect.top + 1);
        EXPECT_LT(ink.bottom, window.windowRect.top + 20);
        if (c.right)
            EXPECT_NEAR(ink.right, window.windowRect.right - 1, 2);
        else
            EXPECT_NEAR(ink.left, window.windowRect.left + 1, 2);
        // Written in the given colour (smoothed at the edges).
        bool inked = false;
        for (int y = ink.top; y < ink.bottom; ++y)
            for (int x = ink.left; x < ink.right; ++x) {
                const COLORREF c = canvas.at(x, y);
                inked = inked || (GetBValue(c) > 150 && GetRValue(c) < 100 && GetGValue(c) < 100);
            }
        EXPECT_TRUE(inked);

        canvas.dc.FillSolidRect(0, 0, 400, 300, kWhite);
        SignalWindow::DrawTextAtCorner(canvas.dc, L"Hz", window.plotRect, c.right);
        const CRect at = canvas.ink();
        ASSERT_FALSE(at.IsRectEmpty());
        if (c.right) {
            EXPECT_LE(at.right, window.plotRect.right - 1);
            EXPECT_GE(at.right, window.plotRect.right - 3);
            EXPECT_LE(at.bottom, window.plotRect.bottom - 1);
            EXPECT_GE(at.bottom, window.plotRect.bottom - 6);
        } else {
            EXPECT_GE(at.left, window.plotRect.left + 2);
            EXPECT_LE(at.left, window.plotRect.left + 4);
            EXPECT_GE(at.top, window.plotRect.top);
            EXPECT_LE(at.top, window.plotRect.top + 5);
        }
    }
}
