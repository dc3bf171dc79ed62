// Cursor finders: the nearest drawn point wins, the first of equals,
// missing values are never found.

#include "graphs/gui/cursorfinders.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "tests/graphs/gui/plot_fixture.h"

using namespace plottest;

namespace
{

TEST(CursorFinders, LineFinderInsideThePlotSkipsMissingValues)
{
    Plot2D plot;
    const double values[] = {1, DBL_MAX, 9, DBL_MAX};
    Pt2Cursor1D finder(&plot.window, values, 0, 3);
    int index = -1;
    // Right on the missing line 1: the nearest present point is line 0 or 2;
    // pointing at value 1 height makes line 0 nearer.
    ASSERT_TRUE(finder.FindCursor(POINT{plot.X(1), plot.Y(1)}, index));
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(finder.FindCursor(POINT{plot.X(3), plot.Y(9)}, index));
    EXPECT_EQ(index, 2);
}

TEST(CursorFinders, BelowThePlotTheAbscissaValueIsTakenEvenOutsideTheLines)
{
    Plot2D plot;
    const double values[] = {1, 2, 3};
    Pt2Cursor1D finder(&plot.window, values, 0, 2);
    int index = -1;
    ASSERT_TRUE(finder.FindCursor(POINT{plot.X(57), plot.window.plotRect.bottom + 3}, index));
    EXPECT_EQ(index, 57);
}

TEST(CursorFinders, EqualDistancesGoToTheFirstPoint)
{
    Plot2D plot;
    plot.window.abscissa.SetPixels(0, 100); // line i at pixel i
    const double values[] = {5, DBL_MAX, 5};
    Pt2Cursor1D finder(&plot.window, values, 0, 2);
    int index = -1;
    ASSERT_TRUE(finder.FindCursor(POINT{1, plot.Y(5)}, index));
    EXPECT_EQ(index, 0);
}

TEST(CursorFinders, NothingToFindOverMissingData)
{
    Plot2D plot;
    const double missing[] = {DBL_MAX, DBL_MAX};
    const double xs[] = {1, 2};
    int index = 7;
    EXPECT_FALSE(Pt2Cursor1D(&plot.window, missing, 0, 1).FindCursor(POINT{plot.X(1), plot.Y(5)}, index));
    EXPECT_FALSE(Pt2Cursor2D(&plot.window, xs, missing, 0, 1).FindCursor(POINT{plot.X(1), plot.Y(5)}, index));
    EXPECT_EQ(index, 7);
}

// A waterfall of lines 0..10, values 0..10 and depths 0..10.
struct Cascade {
    SignalWindow3D window;
    Cascade() { SetUpWaterfall(window, CRect(0, 0, 400, 300), 10); }
};

TEST(CursorFinders, CascadeWithOnlyAnExtraSeriesFindsTheIndexWithoutADepth)
{
    Cascade cascade;
    SignalWindow3D& window = cascade.window;
    const std::vector<const double*> slices;
    const std::vector<double> depths;
    const double extra[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    Pt2Cursor2Cascade finder(&window, &slices, &depths, extra, 0, 0, 10);
    window.SetDepth(0);
    const POINT at = window.SliceDataToPixel(4, 5);
    int index = -1;
    double depth = 3;
    ASSERT_TRUE(finder.FindCursorInSlice(at, index, depth));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(depth, -1.0);
    EXPECT_EQ(window.abscissa.pixelShift(), 0);
}

TEST(CursorFinders, CascadeFindsTheSliceUnderThePointer)
{
    Cascade cascade;
    SignalWindow3D& window = cascade.window;
    const std::vector<double> front(11, 2.0);
    const std::vector<double> back(11, 8.0);
    const std::vector<const double*> slices = {front.data(), back.data()};
    const std::vector<double> depths = {0, 10};
    Pt2Cursor2Cascade finder(&window, &slices, &depths, nullptr, 0, 0, 10);
    window.SetDepth(10);
    const POINT at = window.SliceDataToPixel(6, 8);
    window.ResetAxisOffsets();
    int index = -1;
    double depth = -1;
    ASSERT_TRUE(finder.FindCursorInSlice(at, index, depth));
    EXPECT_EQ(index, 6);
    EXPECT_EQ(depth, 10);
}

} // namespace
