// Trend stores: appending and dropping in bulk, running extremes, saved
// marks, and the window a trend graph shows with what scrolls out of it.

#include <gtest/gtest.h>

#include <cfloat>

#include "core/base/filetimes.h"
#include "core/io/datarecordheader.h"
#include "online/trendstore.h"

using namespace k7700;

namespace
{

constexpr int64_t kSecond = 10'000'000;
const sys::FILETIME kOrigin{0x10000000u, 0x01D00000u};

int64_t ticks(const sys::FILETIME& t)
{
    return t - sys::FILETIME{};
}

DataRecordHeader record_at(int64_t ticks, double speed = 10.0)
{
    DataRecordHeader h;
    h.time = kOrigin + ticks;
    h.speed = speed;
    return h;
}

TEST(TrendStoreInit, CapacityAboveTheKeptCount)
{
    TrendStore store;
    store.Init(5, 5, 1, kOrigin);
    EXPECT_EQ(store.capacity, 6u);
    store.Init(5, 3, 1, kOrigin);
    EXPECT_EQ(store.capacity, 6u);
    store.Init(5, 9, 1, kOrigin);
    EXPECT_EQ(store.capacity, 9u);
    store.Init(5, 9, 0, kOrigin); // no rows: takes no appends
    store.Append(record_at(0));
    EXPECT_EQ(store.count, 0u);
}

TEST(TrendStoreAppend, AFullStoreDropsTheOldestInOneBlock)
{
    TrendStore store;
    store.Init(32, 64, 2, kOrigin);
    for (int i = 1; i <= 65; ++i) {
        store.Append(record_at(i * kSecond, i));
        store.SetValue(0, i);
        store.SetValue(1, -i);
    }
    ASSERT_EQ(store.count, 33u);
    EXPECT_EQ(ticks(store.times[0]), ticks(kOrigin + 33 * kSecond)); // the 33rd append
    EXPECT_DOUBLE_EQ(store.x[0], 33.0);
    EXPECT_DOUBLE_EQ(store.values[0][32], 65.0);
    // Extremes recomputed over what is kept.
    EXPECT_DOUBLE_EQ(store.row_minimum[0], 33.0);
    EXPECT_DOUBLE_EQ(store.row_maximum[0], 65.0);
    EXPECT_DOUBLE_EQ(store.row_minimum[1], -65.0);
    EXPECT_DOUBLE_EQ(store.speed_minimum, 33.0);
}

TEST(TrendStoreAppend, UndefinedSpeedsAndValuesLeaveTheExtremes)
{
    TrendStore store;
    store.Init(2, 8, 1, kOrigin);
    store.Append(record_at(0, DBL_MAX));
    store.SetValue(0, DBL_MAX);
    EXPECT_EQ(store.speed_minimum, DBL_MAX);
    EXPECT_EQ(store.speed_maximum, -DBL_MAX);
    EXPECT_EQ(store.row_minimum[0], DBL_MAX);
    EXPECT_EQ(store.speeds[0], DBL_MAX); // stored all the same
    store.Append(record_at(kSecond, 7.0));
    EXPECT_EQ(store.speed_minimum, 7.0);
    EXPECT_EQ(store.speed_maximum, 7.0);
}

TEST(TrendStoreOrigin, APendingStoreTakesTheTrendOriginAtItsFirstAppend)
{
    TrendOrigin& origin = TrendOrigin::Instance();
    origin.Release();
    origin.Take(kOrigin + 5 * kSecond);
    origin.Take(kOrigin); // taken already: ignored
    TrendStore store;
    store.Init(1, 4, 1);
    store.Append(record_at(7 * kSecond));
    EXPECT_EQ(ticks(store.origin), ticks(kOrigin + 5 * kSecond));
    EXPECT_DOUBLE_EQ(store.x[0], 2.0);
    // A new run: the store keeps its origin until it is initialised again.
    origin.Release();
    origin.Take(kOrigin + 6 * kSecond);
    store.Append(record_at(8 * kSecond));
    EXPECT_EQ(ticks(store.origin), ticks(kOrigin + 5 * kSecond));
    store.Init(1, 4, 1);
    store.Append(record_at(8 * kSecond));
    EXPECT_EQ(ticks(store.origin), ticks(kOrigin + 6 * kSecond));
}

TEST(TrendStoreMarks, MarksOnlyTheNewestEntryOfThatTime)
{
    TrendStore store;
    store.Init(1, 8, 1, kOrigin);
    store.AllocMarks();
    store.Append(record_at(kSecond));
    store.Append(record_at(kSecond));
    store.Append(record_at(2 * kSecond));
    store.MarkSaved(kOrigin + kSecond);
    EXPECT_EQ(store.marks[0], 0);
    EXPECT_EQ(store.marks[1], 1);
    EXPECT_EQ(store.marks[2], 0);
    store.MarkSaved(kOrigin + 9 * kSecond); // no such entry
    EXPECT_EQ(store.marks[2], 0);
}

struct WindowStep {
    double newest;       // seconds of the entries appended before the call
    double xFrom, xTo;   // the window after the call
    uint32_t countAfter; // entries kept
};

TEST(TrendWindow, JumpsByAThirdAndDropsWhatScrolledOut)
{
    TrendStore store;
    store.Init(100, 200, 1, kOrigin);
    sys::FILETIME from{}, to{};
    double xFrom = 0.0, xTo = 0.0;
    const int64_t span = 60 * kSecond;
    // Entries every 5 s from 0 to 70 s.
    for (int s = 0; s <= 70; s += 5)
        store.Append(record_at(s * kSecond));
    store.Window(from, to, xFrom, xTo, span);
    // First window 0..60 s, then 20..80 s: the entries before 20 s go.
    EXPECT_DOUBLE_EQ(xFrom, 20.0);
    EXPECT_DOUBLE_EQ(xTo, 80.0);
    EXPECT_EQ(ticks(from), ticks(kOrigin + 20 * kSecond));
    ASSERT_EQ(store.count, 11u);
    EXPECT_DOUBLE_EQ(store.x[0], 20.0);

    const WindowStep steps[] = {
        {75.0, 20.0, 80.0, 12},  // inside: nothing moves
        {81.0, 40.0, 100.0, 9},  // one third further
        {165.0, 120.0, 180.0, 1} // far ahead: several thirds at once
    };
    for (const WindowStep& step : steps) {
        store.Append(record_at(static_cast<int64_t>(step.newest * kSecond)));
        store.Window(from, to, xFrom, xTo, span);
        EXPECT_DOUBLE_EQ(xFrom, step.xFrom) << step.newest;
        EXPECT_DOUBLE_EQ(xTo, step.xTo) << step.newest;
        EXPECT_EQ(store.count, step.countAfter) << step.newest;
    }
}

TEST(TrendWindow, WholeStoreWithoutASpan)
{
    TrendStore store;
    store.Init(1, 8, 1, kOrigin);
    sys::FILETIME from{}, to{};
    double xFrom = -1.0, xTo = -1.0;
    store.Window(from, to, xFrom, xTo, 0); // empty: nothing happens
    EXPECT_EQ(xFrom, -1.0);
    store.Append(record_at(3 * kSecond));
    store.Window(from, to, xFrom, xTo, 0);
    EXPECT_EQ(ticks(from), ticks(kOrigin + 3 * kSecond));
    EXPECT_EQ(ticks(to), ticks(kOrigin + 3 * kSecond) + 10000); // one entry: 1 ms wide
    EXPECT_DOUBLE_EQ(xTo, 3.001);
    store.Append(record_at(9 * kSecond));
    store.Window(from, to, xFrom, xTo, -1);
    EXPECT_EQ(ticks(to), ticks(kOrigin + 9 * kSecond));
    EXPECT_DOUBLE_EQ(xFrom, 3.0);
    EXPECT_DOUBLE_EQ(xTo, 9.0);
    EXPECT_EQ(store.count, 2u);
}

TEST(TrendWindow, ATinySpanStillAdvances)
{
    TrendStore store;
    store.Init(1, 8, 1, kOrigin);
    store.Append(record_at(5 * kSecond));
    sys::FILETIME from{}, to{};
    double xFrom = 0.0, xTo = 0.0;
    store.Window(from, to, xFrom, xTo, 2); // a third of 2 units is 0
    EXPECT_GE(ticks(to), ticks(kOrigin + 5 * kSecond));
    EXPECT_EQ(to - from, 2);
}

} // namespace
