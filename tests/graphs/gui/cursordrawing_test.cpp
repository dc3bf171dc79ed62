// Cursors, level lines, markers and octave bars drawn offscreen: each at the
// column or row the axes give, nothing outside the visible window.

#include <gtest/gtest.h>

#include <vector>

#include "graphs/gui/cursorfinders.h"
#include "tests/graphs/gui/plot_fixture.h"

using namespace plottest;

namespace
{

TEST(CursorDrawing, CursorLinesStandAtTheirColumnsAndOnlyInsideTheWindow)
{
    Plot2D plot;
    plot.window.DrawCursorLine(plot.canvas.dc, &plot.ink, 30);
    const int height = plot.window.plotRect.Height();
    EXPECT_EQ(plot.InkInColumn(plot.X(30)), height);
    EXPECT_EQ(plot.canvas.ink(), CRect(plot.X(30), plot.window.plotRect.top + 1, plot.X(30) + 1,
                                       plot.window.plotRect.bottom + 1));

    Plot2D outside;
    outside.window.DrawCursorLine(outside.canvas.dc, &outside.ink, 130);
    outside.window.DrawCursorLine(outside.canvas.dc, &outside.ink, -5);
    EXPECT_TRUE(outside.canvas.ink().IsRectEmpty());
    // The cursor with levels draws its vertical line anyway.
    outside.window.DrawCursorWithLevels(outside.canvas.dc, 130, 2, 8);
    EXPECT_FALSE(outside.canvas.ink().IsRectEmpty());
    LOGPEN cursor;
    GetPlotResources().cursorPen.GetLogPen(&cursor);
    EXPECT_EQ(outside.InkInRow(outside.Y(2), cursor.lopnColor), outside.window.plotRect.Width());
    EXPECT_EQ(outside.InkInRow(outside.Y(8), cursor.lopnColor), outside.window.plotRect.Width());
}

TEST(CursorDrawing, SidebandsStandOnBothSidesOfTheCentre)
{
    for (int count : {0, 1, 3}) {
        SCOPED_TRACE(count);
        Plot2D plot;
        plot.window.DrawSidebandCursors(plot.canvas.dc, &plot.ink, 50, 10, count);
        std::vector<int> expected;
        for (int k = 1; k <= count; ++k) {
            expected.push_back(plot.X(50 + 10 * k));
            expected.push_back(plot.X(50 - 10 * k));
        }
        int inked = 0;
        for (int x = 0; x < 400; ++x)
            inked += plot.InkInColumn(x) > 0 ? 1 : 0;
        EXPECT_EQ(inked, 2 * count);
        for (int x : expected)
            EXPECT_EQ(plot.InkInColumn(x), plot.window.plotRect.Height()) << x;
        EXPECT_EQ(plot.InkInColumn(plot.X(50)), 0);
    }
}

TEST(CursorDrawing, ReferenceLinesOnlyWithinTheirAxis)
{
    Plot2D plot;
    plot.window.DrawReferenceLevel(plot.canvas.dc, 20); // above the ordinate's window
    plot.window.DrawReferenceLine(plot.canvas.dc, 200);
    EXPECT_TRUE(plot.canvas.ink().IsRectEmpty());
    plot.window.DrawReferenceLevel(plot.canvas.dc, 5);
    EXPECT_EQ(plot.canvas.ink().top, plot.Y(5));
    EXPECT_EQ(plot.canvas.ink().Height(), 1);
}

TEST(CursorDrawing, TriangleHangsUnderThePlotAtTheRoundedLine)
{
    Plot2D plot;
    plot.window.DrawCursorTriangle(plot.canvas.dc, 39.5);
    const CRect ink = plot.canvas.ink();
    const int x = plot.X(40);
    EXPECT_EQ(ink.top, plot.window.plotRect.bottom + 2);
    EXPECT_EQ((ink.left + ink.right - 1) / 2, x);
    EXPECT_EQ(ink.Width(), 2 * 3 + 1);
}

TEST(CursorDrawing, OctaveBarsKeepAGapOnlyWhenWiderThanNinePixels)
{
    // Ten bands over 90 or 110 pixels.
    for (bool wantGap : {false, true}) {
        Plot2D plot;
        const int width = plot.window.plotRect.Width();
        const int barWidth = wantGap ? 11 : 9;
        plot.window.abscissa.SetPixels(plot.window.plotRect.left, plot.window.plotRect.left + 10 * barWidth);
        plot.window.abscissa.SetFixedRange(0, 10);
        ASSERT_LT(10 * barWidth, width);
        CBrush brush(kInk);
        CPen pen(PS_SOLID, 1, kInk);
        plot.canvas.dc.SelectObject(&brush);
        plot.canvas.dc.SelectObject(&pen);
        const std::vector<double> values(10, 5.0);
        plot.window.DrawOctaveBars(plot.canvas.dc, values.data(), 0, 9);
        SavePng(plot.canvas, wantGap ? "bars_gap" : "bars_nogap");
        const int row = plot.Y(2);
        // The column just left of bar 3 is the gap, or bar 2's last column.
        EXPECT_EQ(plot.canvas.at(plot.X(3) - 1, row) == kWhite, wantGap) << barWidth;
        EXPECT_EQ(plot.canvas.at(plot.X(3), row), kInk);
        EXPECT_TRUE(plot.window.indexAbscissa);
        int index = -1;
        ASSERT_TRUE(plot.window.FindCursor(POINT{plot.X(3) + 2, 0}, index));
        EXPECT_EQ(index, 3);
    }
}

TEST(CursorDrawing, TheCursorLabelStaysInsideThePlot)
{
    struct Case {
        const char* where;
        double x, y;
        bool rightAligned;
        bool stackedUp;
    };
    const Case cases[] = {
        {"middle", 30, 5, false, false},
        {"right edge", 99, 5, true, false},
        {"bottom", 30, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Plot2D plot;
        plot.window.DrawCursorLabel(plot.canvas.dc, c.x, c.y, true, true);
        SavePng(plot.canvas, std::string("cursor_label_") + c.where);
        const CRect ink = plot.canvas.ink();
        ASSERT_FALSE(ink.IsRectEmpty());
        const int px = plot.X(c.x);
        if (c.rightAligned)
            EXPECT_LE(ink.right, px + 1);
        else
            EXPECT_GE(ink.left, px + 1);
        EXPECT_LE(ink.right, plot.window.plotRect.right + 1);
        if (c.stackedUp)
            EXPECT_LE(ink.bottom, plot.Y(c.y) + 1);
        else
            EXPECT_GT(ink.bottom, plot.Y(c.y)); // the value line lies below the cursor point
    }
}

TEST(CursorDrawing, AnXorLevelDrawnTwiceLeavesThePlotAsItWas)
{
    Plot2D plot;
    gditest::paint_pattern(plot.canvas.dc, 400, 300);
    const QImage before = plot.canvas.image();
    plot.window.DrawXorLevel(plot.canvas.dc, 5, RGB(255, 0, 0));
    EXPECT_NE(plot.canvas.image(), before);
    plot.window.DrawXorLevel(plot.canvas.dc, 5, RGB(255, 0, 0));
    EXPECT_EQ(plot.canvas.image(), before);
}

TEST(CursorDrawing, LevelSegmentsAndTicks)
{
    Plot2D plot;
    plot.canvas.dc.SelectObject(&plot.ink);
    plot.window.DrawLevelSegment(plot.canvas.dc, 100, 120, 5);
    EXPECT_EQ(plot.InkInRow(plot.Y(5)), 21);
    plot.window.DrawLevelSegment(plot.canvas.dc, 200, 200, 2);
    EXPECT_EQ(plot.InkInRow(plot.Y(2)), 2);
    plot.window.DrawOrdinateTick(plot.canvas.dc, &plot.ink, 8);
    EXPECT_EQ(plot.InkInRow(plot.Y(8)), 3 * kPlotGap);
    EXPECT_EQ(plot.canvas.at(plot.window.plotRect.left - kPlotGap, plot.Y(8)), kInk);
}

} // namespace
