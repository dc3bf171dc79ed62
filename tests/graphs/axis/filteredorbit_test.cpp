#include "graphs/axis/filteredorbit.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{

// Order `order` alone, amplitude 1 and phase 0 on both channels.
OrderComponents single_order(int order, double ampA = 1.0, double ampB = 1.0)
{
    OrderComponents c;
    std::memset(&c, 0, sizeof c);
    c.ampA[order] = ampA;
    c.ampB[order] = ampB;
    return c;
}

k7700::AnglePair frame(float a, float b, bool& usable)
{
    k7700::AnglePair f;
    usable = f.Set(a, b);
    return f;
}

TEST(FilteredOrbit, ProbeFrameDecidesWhetherPointsExist)
{
    bool usable = false;
    const k7700::AnglePair right = frame(45, 135, usable);
    EXPECT_TRUE(usable);
    EXPECT_DOUBLE_EQ(right.sinDiff, -1.0);
    uint8_t selected[kFilteredOrbitOrders] = {0, 1};
    FilteredOrbit orbit;
    ASSERT_TRUE(BuildFilteredOrbit(single_order(1), selected, 0, 10, 25.0, false, right, usable, orbit));
    ASSERT_EQ(orbit.x.size(), size_t(kFilteredOrbitPoints));
    EXPECT_NE(orbit.x[0], DBL_MAX);

    const k7700::AnglePair close = frame(0, 20, usable);
    EXPECT_FALSE(usable);
    ASSERT_TRUE(BuildFilteredOrbit(single_order(1), selected, 0, 10, 25.0, false, close, usable, orbit));
    for (size_t k = 0; k < orbit.x.size(); ++k)
        ASSERT_EQ(orbit.x[k], DBL_MAX) << k;
}

TEST(FilteredOrbit, SingleOrderIsTracedTwiceWithKeyMarksPerTurn)
{
    bool usable = false;
    const k7700::AnglePair f = frame(45, 135, usable);
    uint8_t selected[kFilteredOrbitOrders] = {0, 1};
    FilteredOrbit orbit;
    // The orders window of the single order 1 gives the orbit of that order alone.
    ASSERT_TRUE(BuildFilteredOrbit(single_order(1), selected, 1, 1, 25.0, false, f, usable, orbit));
    EXPECT_DOUBLE_EQ(orbit.dt, 1.0 / 25.0 / 512);
    for (int k = 0; k < kFilteredOrbitPointsPerTurn; ++k) {
        ASSERT_NEAR(orbit.x[k], orbit.x[k + 512], 1e-9) << k;
        ASSERT_NEAR(orbit.y[k], orbit.y[k + 512], 1e-9) << k;
    }
    for (int k = 0; k < kFilteredOrbitPoints; ++k)
        ASSERT_EQ(orbit.keyMarks[k], k == 0 || k == 512) << k;
    // Equal amplitudes on both probes, at 45 and 135 degrees, in phase: the
    // shaft moves along the X axis, 2 from the centre at the key mark.
    EXPECT_NEAR(std::fabs(orbit.x[0]), 2.0, 1e-9);
    EXPECT_NEAR(orbit.y[0], 0.0, 1e-9);
}

TEST(FilteredOrbit, HalfOrderCompletesHalfACyclePerTurn)
{
    bool usable = false;
    const k7700::AnglePair f = frame(45, 135, usable);
    uint8_t selected[kFilteredOrbitOrders] = {1};
    FilteredOrbit orbit;
    ASSERT_TRUE(BuildFilteredOrbit(single_order(0), selected, 0, 10, 30.0, false, f, usable, orbit));
    EXPECT_NEAR(orbit.x[512], -orbit.x[0], 1e-9);
    EXPECT_GT(std::fabs(orbit.x[0]), 1.0);
}

TEST(FilteredOrbit, OnlySelectedCompleteOrdersInsideTheWindowContribute)
{
    bool usable = false;
    const k7700::AnglePair f = frame(45, 135, usable);
    OrderComponents c = single_order(10);
    c.ampA[2] = 5.0;
    c.ampB[2] = 5.0;
    c.phaseB[2] = DBL_MAX; // order 2 misses a phase on channel B
    uint8_t selected[kFilteredOrbitOrders] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    FilteredOrbit with;
    ASSERT_TRUE(BuildFilteredOrbit(c, selected, 1, 10, 25.0, false, f, usable, with));
    FilteredOrbit alone;
    ASSERT_TRUE(BuildFilteredOrbit(single_order(10), selected, 1, 10, 25.0, false, f, usable, alone));
    // The last order of the window is part of the orbit; order 2 is not.
    EXPECT_NEAR(with.x[0], alone.x[0], 1e-9);
    EXPECT_GT(std::fabs(alone.x[0]), 1.0);
    // Outside the window it is left out too.
    FilteredOrbit cut;
    ASSERT_TRUE(BuildFilteredOrbit(single_order(10), selected, 1, 9, 25.0, false, f, usable, cut));
    EXPECT_NEAR(cut.x[0], 0.0, 1e-12);
}

TEST(FilteredOrbit, PhaseDirectionAndSpeed)
{
    bool usable = false;
    const k7700::AnglePair f = frame(45, 135, usable);
    OrderComponents c = single_order(1);
    c.phaseA[1] = 90;
    c.phaseB[1] = 90;
    uint8_t selected[kFilteredOrbitOrders] = {0, 1};
    FilteredOrbit added, subtracted;
    ASSERT_TRUE(BuildFilteredOrbit(c, selected, 1, 1, 25.0, false, f, usable, added));
    ASSERT_TRUE(BuildFilteredOrbit(c, selected, 1, 1, 25.0, true, f, usable, subtracted));
    // cos(wt + 90) starts the turn at -sin, cos(wt - 90) at +sin: a quarter
    // turn in they have opposite signs.
    EXPECT_NEAR(added.x[128], -subtracted.x[128], 1e-9);
    EXPECT_GT(std::fabs(added.x[128]), 1.0);
    // A record without speed has no revolution to draw.
    for (double speed : {0.0, -5.0, DBL_MAX}) {
        EXPECT_FALSE(BuildFilteredOrbit(c, selected, 1, 1, speed, false, f, usable, added)) << speed;
        EXPECT_TRUE(added.x.empty());
    }
}

} // namespace
