/*
 * Tests SpeedCheck, which collects samples into a block and looks for the strongest spectral peak
 * near an expected frequency. The settings fix the block length and the search band at
 * construction. Feed then adds samples, returns 0 while the block is still filling, and gives the
 * frequency found once it is full, after which filling starts again from empty.
 */
#include "dsp/speedcheck.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace
{

using SignalAnalysis::SpeedCheck;

SpeedCheckSettings settings(double expected, int tolerance, double resolution)
{
    SpeedCheckSettings s;
    s.use = 1;
    s.expected = expected;
    s.tolerance = tolerance;
    s.resolution = resolution;
    return s;
}

TEST(SpeedCheck, SizesTheBlockForTheResolutionAndTheBandForTheTolerance)
{
    struct Row {
        double fs, expected, resolution;
        int n;
        double dx, lo, hi;
    };
    // The block is the power of two that reaches the resolution: 65536 / 0.3 ≈ 218453 becomes
    // 262144, hence a spacing of 0.25. A tolerance of 5 percent around 50 gives 47.5 … 52.5, and
    // an expected value of 0 opens the band completely. A tiny resolution is capped at kMaxOrder.
    const Row rows[] = {
        {65536, 50, 0.5, 131072, 0.5, 47.5, 52.5},
        {65536, 50, 0.3, 262144, 0.25, 47.5, 52.5},
        {1024, 0, 1.0, 1024, 1.0, 0.0, DBL_MAX},
        {1024, 50, 0.0, 2048, 0.5, 47.5, 52.5}, // no resolution: the default
        {65536, 50, 1e-9, 1 << SpeedCheck::kMaxOrder, 65536.0 / (1 << SpeedCheck::kMaxOrder), 47.5, 52.5},
    };
    for (const Row& r : rows) {
        const SpeedCheck c(settings(r.expected, 5, r.resolution), r.fs, 0);
        EXPECT_EQ(c.N(), r.n) << r.resolution;
        EXPECT_EQ(c.Dx(), r.dx) << r.resolution;
        EXPECT_DOUBLE_EQ(c.BandLow(), r.lo);
        EXPECT_DOUBLE_EQ(c.BandHigh(), r.hi);
    }
}

std::vector<double> tones(int n, double fs, std::initializer_list<std::pair<double, double>> freqAmp)
{
    std::vector<double> x(static_cast<size_t>(n), 0.0);
    for (auto [f, a] : freqAmp)
        for (int i = 0; i < n; ++i)
            x[static_cast<size_t>(i)] += a * std::sin(2 * std::numbers::pi * f * i / fs);
    return x;
}

TEST(SpeedCheck, FindsTheStrongestPeakInsideTheBand)
{
    // 49 Hz inside the band, a stronger 60 Hz outside it.
    SpeedCheck c(settings(50, 5, 1.0), 1024, 7);
    const auto x = tones(1024, 1024, {{49.0, 1.0}, {60.0, 3.0}});
    EXPECT_EQ(c.Feed(x.data(), 600), 0.0) << "not full yet";
    // 600 + 424 = 1024 completes the block, so this call runs the search.
    EXPECT_NEAR(c.Feed(x.data() + 600, 424), 49.0, 1e-3);
    EXPECT_EQ(c.Fill(), 0);

    SpeedCheck whole(settings(0, 5, 1.0), 1024, 7);
    EXPECT_NEAR(whole.Feed(x.data(), 1024), 60.0, 1e-3) << "expected 0 searches everything";
}

TEST(SpeedCheck, NoPeakInTheBandGivesZero)
{
    // The band is 190 … 210, far from the only tone.
    SpeedCheck c(settings(200, 5, 1.0), 1024, 0);
    const auto x = tones(1024, 1024, {{49.3, 1.0}});
    EXPECT_EQ(c.Feed(x.data(), 1024), 0.0);
}

TEST(SpeedCheck, DropsWhatDoesNotFitAndResetsOnRequest)
{
    SpeedCheck c(settings(50, 5, 1.0), 1024, 0);
    const std::vector<double> x(1000, 0.0);
    c.Feed(x.data(), 824);
    EXPECT_EQ(c.Fill(), 824);
    c.Feed(x.data(), 1000); // 200 kept, 800 dropped, and the block runs
    EXPECT_EQ(c.Fill(), 0);
    c.Feed(x.data(), 10);
    c.Reset();
    EXPECT_EQ(c.Fill(), 0);
    EXPECT_EQ(c.Value(), 0.0);
}

TEST(SpeedCheckSettings, EqualityTreatsNaNAsEqual)
{
    SpeedCheckSettings a, b;
    a.expected = b.expected = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(a, b);
    b.tolerance = 6;
    EXPECT_NE(a, b);
}

} // namespace
