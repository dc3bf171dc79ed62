#include "graphs/axis/trendtime.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "core/base/filetimes.h"

namespace
{

using k7700::operator-;
using k7700::operator+;

const sys::FILETIME kBase{0, 0x01D00000u};

sys::FILETIME At(double seconds)
{
    return kBase + static_cast<int64_t>(seconds * k7700::kTicksPerSecond);
}

double Sec(const sys::FILETIME& t)
{
    return static_cast<double>(t - kBase) / k7700::kTicksPerSecond;
}

// History over data from 0 s to `end` s with the cursor at `cursor` s.
TrendTimeState History(double end, double cursor)
{
    TrendTimeState st;
    st.EnterHistory(At(0), At(end));
    st.cursor = At(cursor);
    return st;
}

enum class Op { ZoomIn, ZoomOut, Left, Right };

struct WindowCase {
    const char* what;
    Op op;
    double cursor, s, e;
    double wantS, wantE;
};

TEST(TrendTimeWindow, OperationsKeepTheWindowInsideTheData)
{
    const WindowCase cases[] = {
        {"zoom in about the cursor", Op::ZoomIn, 500, 400, 600, 450, 550},
        {"zoom in from 3 s gives 1.5 s", Op::ZoomIn, 500, 499, 502, 499.25, 500.75},
        {"zoom in from 1.5 s gives the one-second minimum", Op::ZoomIn, 500, 499.25, 500.75, 499.5, 500.5},
        {"zoom in, cursor outside: centred on the middle", Op::ZoomIn, 900, 400, 600, 450, 550},
        {"zoom out anchors at the cursor", Op::ZoomOut, 500, 450, 550, 400, 600},
        {"zoom out, cursor outside: anchored at the start", Op::ZoomOut, 900, 400, 500, 300, 500},
        {"zoom out clamped at the data start", Op::ZoomOut, 900, 50, 150, 0, 200},
        {"move left by a fifth", Op::Left, 0, 400, 500, 380, 480},
        {"move left near the start keeps the width", Op::Left, 0, 10, 110, 0, 100},
        {"move right stops at the data end", Op::Right, 0, 890, 990, 900, 1000},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TrendTimeState st = History(1000, c.cursor);
        sys::FILETIME s = At(c.s), e = At(c.e);
        switch (c.op) {
        case Op::ZoomIn:
            st.ZoomTimeIn(s, e);
            break;
        case Op::ZoomOut:
            st.ZoomTimeOut(s, e);
            break;
        case Op::Left:
            st.MoveTimeLeft(s, e);
            break;
        case Op::Right:
            st.MoveTimeRight(s, e);
            break;
        }
        EXPECT_DOUBLE_EQ(Sec(s), c.wantS);
        EXPECT_DOUBLE_EQ(Sec(e), c.wantE);
    }
}

TEST(TrendTimeWindow, KeepCursorVisibleMovesByAThird)
{
    // The cursor 5 s right of a 30 s window: it ends up 10 s before the end.
    TrendTimeState st = History(1000, 135);
    sys::FILETIME s = At(100), e = At(130);
    EXPECT_TRUE(st.KeepTimeCursorVisible(s, e));
    EXPECT_DOUBLE_EQ(Sec(s), 115);
    EXPECT_DOUBLE_EQ(Sec(e), 145);
    // With less data after the cursor the window ends at the data end.
    st = History(140, 135);
    s = At(100), e = At(130);
    EXPECT_TRUE(st.KeepTimeCursorVisible(s, e));
    EXPECT_DOUBLE_EQ(Sec(s), 110);
    EXPECT_DOUBLE_EQ(Sec(e), 140);
    // Left of the window, and already visible.
    st = History(1000, 50);
    s = At(100), e = At(130);
    EXPECT_TRUE(st.KeepTimeCursorVisible(s, e));
    EXPECT_DOUBLE_EQ(Sec(s), 40);
    EXPECT_FALSE(st.KeepTimeCursorVisible(s, e));
    EXPECT_DOUBLE_EQ(Sec(s), 40);
}

TEST(TrendTimeWindow, ClampTakesTheWidthAfreshBeforeEachMove)
{
    const TrendTimeState st = History(100, 0);
    // A window wider than the data: cut to the data on both sides.
    sys::FILETIME s = At(-50), e = At(150);
    st.ClampTimeWindow(s, e);
    EXPECT_DOUBLE_EQ(Sec(s), 0);
    EXPECT_DOUBLE_EQ(Sec(e), 100);
    s = At(80), e = At(120);
    st.ClampTimeWindow(s, e);
    EXPECT_DOUBLE_EQ(Sec(s), 60);
    EXPECT_DOUBLE_EQ(Sec(e), 100);
}

// Entries at 0, 10, 20, 30 s with values 1, 2, no value, 4.
struct CursorCase {
    double cursor;
    double exact, shown;
    int index;
};

TEST(TrendTimeCursor, ValueAndIndexAtTheCursor)
{
    const std::vector<sys::FILETIME> times{At(0), At(10), At(20), At(30)};
    const std::vector<double> values{1, 2, DBL_MAX, 4};
    const CursorCase cases[] = {
        {10, 2, 2, 1},             // on an entry
        {0.5, DBL_MAX, 1, 0},      // half a second after the first: its value shown, no exact value
        {5, DBL_MAX, 2, 1},        // exactly between: the later entry
        {12, DBL_MAX, DBL_MAX, 1}, // next to an entry without value
        {20, DBL_MAX, DBL_MAX, 2}, // on the entry without value
        {-1, DBL_MAX, DBL_MAX, 0}, // before the first
        {31, DBL_MAX, DBL_MAX, 3}, // after the last
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(c.cursor);
        const TrendTimeState st = History(30, c.cursor);
        const TrendCursorValue v = TrendValueAtCursor(st, values.data(), times.data(), 4);
        EXPECT_EQ(v.exact, c.exact);
        EXPECT_EQ(v.shown, c.shown);
        EXPECT_EQ(TrendIndexAtCursor(st, times.data(), 4), c.index);
    }
    // Live mode: the newest entry, wherever the cursor is.
    TrendTimeState live = History(30, 10);
    live.mode = kTrendLive;
    EXPECT_EQ(TrendValueAtCursor(live, values.data(), times.data(), 4).shown, 4);
    EXPECT_EQ(TrendIndexAtCursor(live, times.data(), 4), 3);
    // Without entries.
    EXPECT_EQ(TrendValueAtCursor(live, values.data(), times.data(), 0).shown, DBL_MAX);
    EXPECT_EQ(TrendIndexAtCursor(live, times.data(), 0), -1);
}

TEST(TrendTimeCursor, VisibleIndicesRunOneBeyondTheWindow)
{
    const std::vector<double> seconds{0, 10, 20, 30, 40};
    int first = -1, last = -1;
    TrendVisibleIndices(seconds.data(), 5, 15, 25, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    TrendVisibleIndices(seconds.data(), 5, 0, 40, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 4);
    // One entry: both 0.
    TrendVisibleIndices(seconds.data(), 1, 0, 40, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
}

TEST(TrendTimeLive, ResetLiveWindowTakesTheSpanInTicks)
{
    TrendTimeState st;
    st.liveEndSec = 12;
    st.ResetLiveWindow(10);
    EXPECT_EQ(st.liveSpan, 6'000'000'000);
    EXPECT_EQ(st.liveEndSec, 0);
}

TEST(TrendStatisticsTable, StatisticsSkipEntriesWithoutValue)
{
    // 2, 4, 4, 4, 5, 5, 7, 9: mean 5, standard deviation 2.
    const std::vector<double> values{2, 4, DBL_MAX, 4, 4, 5, 5, 7, static_cast<double>(FLT_MAX), 9};
    const TrendStatistics st = ComputeTrendStatistics(values.data(), static_cast<int>(values.size()));
    EXPECT_EQ(st.count, 8);
    EXPECT_DOUBLE_EQ(st.mean, 5);
    EXPECT_DOUBLE_EQ(st.deviation, 2);
    EXPECT_DOUBLE_EQ(st.maximum, 9);
    EXPECT_DOUBLE_EQ(st.minimum, 2);
    EXPECT_DOUBLE_EQ(PercentOfMean(st.maximum - st.minimum, st.mean), 140);

    const std::vector<double> none{DBL_MAX};
    const TrendStatistics empty = ComputeTrendStatistics(none.data(), 1);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.mean, DBL_MAX);
    EXPECT_EQ(PercentOfMean(3, 0), DBL_MAX);
    EXPECT_DOUBLE_EQ(PercentOfMean(-3, -6), -50);
}

} // namespace
