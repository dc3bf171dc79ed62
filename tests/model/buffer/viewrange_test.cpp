// The view range of a buffer: clamping the window and cursor into the
// limits, following the cursor, and carrying window and cursor over when
// the length or the abscissa scale changes.

#include <gtest/gtest.h>

#include "model/buffer/viewrange.h"

using k7700::ViewRange;

namespace
{

// Builds a range whose axis ends at highest, hence count = highest + 1. Step, origin and band keep
// their initial values, so a test that converts between scales must set the step itself.
ViewRange range(int32_t first, int32_t last, int32_t lowest, int32_t highest, int32_t cursor = 0)
{
    ViewRange v;
    v.first = first;
    v.last = last;
    v.lowest = lowest;
    v.highest = highest;
    v.count = highest + 1;
    v.cursor = cursor;
    return v;
}

// One input range and the window and cursor expected after Clamp. The name becomes part of the
// gtest test name, so it must be unique and hold only letters, digits and underscores.
struct ClampCase {
    const char* name;
    ViewRange in;
    int32_t first, last, cursor;
};

class ViewRangeClamp : public testing::TestWithParam<ClampCase>
{
};

TEST_P(ViewRangeClamp, BringsWindowAndCursorInside)
{
    ViewRange v = GetParam().in;
    v.Clamp();
    EXPECT_EQ(v.first, GetParam().first);
    EXPECT_EQ(v.last, GetParam().last);
    EXPECT_EQ(v.cursor, GetParam().cursor);
}

// A window that overshoots one limit is shifted, not cut: 95..105 with highest 100 moves down by 5
// to 90..100. If it is wider than the limits, the shift stops at the other end, so 5..30 within
// 10..20 becomes 10..20. The cursor is held to the limits and not to the window, which is why 80
// becomes 50 although the window ends at 20.
INSTANTIATE_TEST_SUITE_P(
    ViewRange, ViewRangeClamp,
    testing::Values(ClampCase{"inside_unchanged", range(10, 20, 0, 99, 15), 10, 20, 15},
                    ClampCase{"wider_than_limits_collapses", range(-5, 120, 0, 99, 50), 0, 99, 50},
                    ClampCase{"slides_down_keeping_width", range(95, 105, 0, 100, 97), 90, 100, 97},
                    ClampCase{"slides_down_stops_at_lowest", range(5, 30, 10, 20, 15), 10, 20, 15},
                    ClampCase{"slides_up_keeping_width", range(-4, 6, 0, 100, 3), 0, 10, 3},
                    ClampCase{"slides_up_stops_at_highest", range(-40, 60, 0, 50, 3), 0, 50, 3},
                    ClampCase{"cursor_above_highest", range(10, 20, 0, 50, 80), 10, 20, 50},
                    ClampCase{"cursor_below_lowest", range(10, 20, 5, 50, 1), 10, 20, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewRangeLimits, FromAndToAreBoundedByTheAxis)
{
    ViewRange v = range(0, 99, 0, 99, 50);
    // The axis has 100 points, so the requested limits are cut to 0..99.
    v.SetLimits(-10, 500);
    EXPECT_EQ(v.lowest, 0);
    EXPECT_EQ(v.highest, 99);
    // A single point is left between the limits, so the window and the cursor collapse onto 60 as
    // well.
    v.SetLimits(60, 40); // to below from: both at from
    EXPECT_EQ(v.lowest, 60);
    EXPECT_EQ(v.highest, 60);
    EXPECT_EQ(v.first, 60);
    EXPECT_EQ(v.last, 60);
    EXPECT_EQ(v.cursor, 60);
}

struct FollowCase {
    const char* name;
    ViewRange in;
    int32_t first, last, cursor;
};

class ViewRangeFollowCursor : public testing::TestWithParam<FollowCase>
{
};

// Centring keeps the window's width, and the limits win over centring near either end of the axis.
TEST_P(ViewRangeFollowCursor, CentresTheWindowOnACursorOutsideIt)
{
    ViewRange v = GetParam().in;
    v.FollowCursor();
    EXPECT_EQ(v.first, GetParam().first);
    EXPECT_EQ(v.last, GetParam().last);
    EXPECT_EQ(v.cursor, GetParam().cursor);
}

// With a width of 10, cursor 30 gives 30 - 5 = 25 up to 35. Cursor 2 would give -3..7, which
// slides to 0..10, and cursor 98 would give 93..103, which slides to 89..99.
INSTANTIATE_TEST_SUITE_P(
    ViewRange, ViewRangeFollowCursor,
    testing::Values(FollowCase{"visible_cursor_stays", range(10, 20, 0, 99, 12), 10, 20, 12},
                    FollowCase{"cursor_before_window", range(50, 60, 0, 99, 30), 25, 35, 30},
                    FollowCase{"cursor_after_window", range(10, 20, 0, 99, 70), 65, 75, 70},
                    FollowCase{"cursor_near_lowest", range(50, 60, 0, 99, 2), 0, 10, 2},
                    FollowCase{"cursor_near_highest", range(10, 20, 0, 99, 98), 89, 99, 98}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewRangeResetAxis, ShowsTheWholeAxisAndMapsTheCursor)
{
    ViewRange v = range(10, 20, 0, 99, 40);
    // The old step is needed for the mapping: cursor 40 * 1.0 / 0.5 = 80, and band 4 becomes 8 in
    // the same way.
    v.step = 1.0;
    v.origin = 0.0;
    v.band = 4;
    v.ResetAxis(201, 0.5, 0.0);
    EXPECT_EQ(v.first, 0);
    EXPECT_EQ(v.last, 200);
    EXPECT_EQ(v.lowest, 0);
    EXPECT_EQ(v.highest, 200);
    EXPECT_EQ(v.cursor, 80); // abscissa 40 on the finer scale
    EXPECT_EQ(v.band, 8);
    EXPECT_DOUBLE_EQ(v.step, 0.5);
}

TEST(ViewRangeResetAxis, KeepsNoBandAndSurvivesAZeroStep)
{
    // A band of -1 stands for no band and must come through unscaled. The second call has a new
    // step of 0, by which the cursor cannot be divided, yet the window still follows the new
    // length.
    ViewRange v; // initial: step 0, band -1
    v.ResetAxis(100, 0.25, 0.0);
    EXPECT_EQ(v.band, -1);
    EXPECT_EQ(v.cursor, 0);
    v.ResetAxis(100, 0.0, 5.0); // no usable scale: cursor kept
    EXPECT_EQ(v.cursor, 0);
    EXPECT_EQ(v.last, 99);
}

// The step before the resize is kept apart from the range because range() does not set it; n and
// newStep go to Resize, and highest is expected to be n - 1.
struct ResizeCase {
    const char* name;
    ViewRange in;
    double oldStep;
    int32_t n;
    double newStep;
    int32_t first, last, highest;
};

class ViewRangeResize : public testing::TestWithParam<ResizeCase>
{
};

TEST_P(ViewRangeResize, KeepsTheVisibleAbscissaRange)
{
    const ResizeCase& c = GetParam();
    ViewRange v = c.in;
    v.step = c.oldStep;
    v.Resize(c.n, c.newStep, 0.0);
    EXPECT_EQ(v.first, c.first);
    EXPECT_EQ(v.last, c.last);
    EXPECT_EQ(v.highest, c.highest);
}

// The fully shown axis needs its own rule: scaling alone would map 99 to 99 / 0.25 = 396 and lose
// the last lines up to 399. In the last case the step is unchanged, so 40..60 is only clamped:
// highest is now 49, and the window shifts down by 11 to 29..49.
INSTANTIATE_TEST_SUITE_P(
    ViewRange, ViewRangeResize,
    testing::Values(
        // A fully shown axis shows the whole new axis.
        ResizeCase{"full_axis_follows_length", range(0, 99, 0, 99, 5), 1.0, 400, 0.25, 0, 399, 399},
        // 10..20 Hz at 1 Hz per line is 20..40 at 0.5 Hz.
        ResizeCase{"zoom_kept_in_abscissa", range(10, 20, 0, 99, 15), 1.0, 200, 0.5, 20, 40, 199},
        // Coarser scale maps 10..10.4 into one line: a window of one step.
        ResizeCase{"collapsed_window_gets_one_step", range(10, 10, 0, 99, 10), 1.0, 10, 10.0, 1, 2, 9},
        // Same scale: only the limits change.
        ResizeCase{"same_scale_clamps", range(40, 60, 0, 99, 50), 1.0, 50, 1.0, 29, 49, 49}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewRangeAlign, TakesTheWindowOnlyWhenTheLimitsMatch)
{
    ViewRange mine = range(0, 99, 0, 99, 0);
    mine.step = 1.0;
    ViewRange other = range(20, 40, 0, 199, 60);
    other.step = 0.5;
    other.band = 6;
    // Limits 0..99 Hz and 0..99.5 Hz match within the larger step.
    mine.AlignTo(other);
    // Indices are converted by the ratio of the steps, 0.5 / 1.0: window 20..40 becomes 10..20,
    // band 6 becomes 3 and cursor 60 becomes 30.
    EXPECT_EQ(mine.first, 10);
    EXPECT_EQ(mine.last, 20);
    EXPECT_EQ(mine.band, 3);
    EXPECT_EQ(mine.cursor, 30);

    ViewRange narrow = range(0, 49, 0, 49, 0);
    narrow.step = 1.0;
    // The upper limits are 50.5 Hz apart, far more than the larger step of 1 Hz. Band and cursor
    // are still taken over, since they do not depend on matching limits.
    narrow.AlignTo(other); // 0..49 Hz against 0..99.5 Hz: window stays
    EXPECT_EQ(narrow.first, 0);
    EXPECT_EQ(narrow.last, 49);
    EXPECT_EQ(narrow.band, 3);
    EXPECT_EQ(narrow.cursor, 30);
}

// With equal steps the other cursor would stay at 80, beyond this range's last index, so it ends
// at 9.
TEST(ViewRangeAlign, CursorIsLimitedToTheRange)
{
    ViewRange mine = range(0, 9, 0, 9, 0);
    mine.step = 1.0;
    ViewRange other = range(0, 99, 0, 99, 80);
    other.step = 1.0;
    mine.AlignTo(other);
    EXPECT_EQ(mine.cursor, 9);
}

TEST(ViewRangeAbscissa, ConvertsToTheSignalAnalysisRecord)
{
    ViewRange v = range(0, 9, 2, 8, 0);
    // Set apart from the limits 2..8, so that the test shows the record taking its count from this
    // field and not from the limits.
    v.count = 10;
    v.step = 0.5;
    v.origin = 3.0;
    const auto a = v.ToAbscissa();
    EXPECT_EQ(a.count, 10);
    EXPECT_EQ(a.minIndex, 2);
    EXPECT_EQ(a.maxIndex, 8);
    EXPECT_DOUBLE_EQ(a.dx, 0.5);
    EXPECT_DOUBLE_EQ(a.x0, 3.0);
}

} // namespace
