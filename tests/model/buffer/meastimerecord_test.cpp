#include "model/buffer/meastimerecord.h"

#include <gtest/gtest.h>

namespace
{

TEST(MeasTimeRecord, SpansTheTimesHandedInWhileActive)
{
    MeasTimeRecord record;
    // Not active: nothing is kept.
    record.SetStart(100, true);
    record.SetCurrent(200);
    EXPECT_FALSE(record.Get().valid);

    record.SetActive(true);
    record.SetStart(1000, false);
    record.SetCurrent(1500);
    // A second module whose data began earlier, replaying a record.
    record.SetStart(900, true);
    record.SetCurrent(1200);
    MeasTimeRecord::Range range = record.Get();
    EXPECT_TRUE(range.valid);
    EXPECT_EQ(range.start, 900u);
    EXPECT_EQ(range.end, 1500u);
    EXPECT_TRUE(range.finite);

    // The modules stopped: empty, and a new measurement starts afresh.
    record.Clear();
    EXPECT_FALSE(record.Get().valid);
    EXPECT_TRUE(record.IsActive());
    record.SetCurrent(3000);
    range = record.Get();
    EXPECT_EQ(range.start, 3000u);
    EXPECT_EQ(range.end, 3000u);
    EXPECT_FALSE(range.finite);

    record.SetActive(false);
    EXPECT_FALSE(record.Get().valid);
}

} // namespace
