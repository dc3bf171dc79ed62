/*
 * Checks RateConverter from three sides: which rate pairs it accepts and how long the result is,
 * the samples of one decimation against a stored reference, and the delay a sine picks up on its
 * way through. The tests hand over the whole signal by pointer and count, call Run once and only
 * then fetch the result with GetOutput. Inputs come from a seeded generator or a computed sine, so
 * a failure repeats exactly.
 */
#include "dsp/rateconverter.h"

#include "tests/dsp/chains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

TEST(RateConverter, ChainsByRatio)
{
    struct Case {
        int in, out;
        int n;
        bool valid;
        size_t outLength;
    };
    const Case cases[] = {
        {6000, 1000, 1200, true, 200}, {1000, 1000, 100, true, 100}, {1000, 4000, 100, true, 400},
        {1000, 5000, 100, false, 0},   {6000, 4000, 120, false, 0},  {1000, 0, 100, false, 0},
    };
    // Run and GetOutput are called for refused pairs as well, so an invalid converter must get
    // through both and give an empty result. A valid 6000 to 1000 turns 1200 samples into 1200 / 6
    // = 200.
    for (const Case& c : cases) {
        const std::vector<double> x = dsptest::uniform(17, c.n);
        RateConverter rc(c.in, c.out, x.data(), c.n);
        EXPECT_EQ(rc.Valid(), c.valid) << c.in << " -> " << c.out;
        rc.Run();
        const std::vector<double> y = rc.GetOutput();
        EXPECT_EQ(y.size(), c.outLength) << c.in << " -> " << c.out;
        if (c.valid) {
            EXPECT_EQ(rc.Output()->fs, c.out);
        }
        if (c.in == c.out) {
            EXPECT_EQ(y, x);
        }
    }
}

TEST(RateConverter, DecimationMatchesReference)
{
    const std::vector<double> x = dsptest::uniform(17, 1200);
    RateConverter rc(6000, 1000, x.data(), 1200);
    rc.Run();
    const std::vector<double> y = rc.GetOutput();
    const std::vector<double> ref = dsptest::chain_reference("rate_6000_1000.f64");
    // Has to stop the test on a mismatch, because max_abs_diff reads y.size() values from both
    // arrays and would run past a short reference.
    ASSERT_EQ(y.size(), ref.size());
    EXPECT_LT(dsptest::max_abs_diff(y.data(), ref.data(), y.size()), 1e-12);
    EXPECT_EQ(rc.Output()->source->source->fs, 2000) << "the factor 3 first";
}

// A tone in the pass band leaves the chain delayed by GroupDelay, whatever
// the steps and their order.
TEST(RateConverter, ToneLeavesDelayedByTheGroupDelay)
{
    constexpr double kPi = 3.14159265358979323846;
    struct Case {
        int in, out;
        double freq;
    };
    const Case cases[] = {
        {6000, 1000, 37.0},      {1000, 4000, 61.0},      {1000, 6000, 61.0}, {65536, 32768, 5003.0},
        {65536, 196608, 9001.0}, {196608, 32768, 1234.5}, {1000, 1000, 10.0},
    };
    for (const Case& c : cases) {
        const double delay = RateConverter::GroupDelay(c.in, c.out);
        const int n = 2 * c.in;
        std::vector<double> x(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            x[static_cast<size_t>(i)] = std::sin(2.0 * kPi * c.freq * i / c.in);
        RateConverter rc(c.in, c.out, x.data(), n);
        rc.Run();
        const std::vector<double> y = rc.GetOutput();
        // The cast comes first so that the product is formed in size_t: 393216 * 32768 would
        // overflow an int.
        ASSERT_EQ(y.size(), static_cast<size_t>(n) * c.out / c.in) << c.in << " -> " << c.out;
        // Past the filters' settling, in the second half.
        double worst = 0.0;
        for (size_t j = y.size() / 2; j < y.size(); ++j) {
            // Output sample j leaves at j / out seconds and should show the sine as it was one
            // group delay earlier.
            const double t = static_cast<double>(j) / c.out - delay;
            worst = std::max(worst, std::abs(y[j] - std::sin(2.0 * kPi * c.freq * t)));
        }
        EXPECT_LT(worst, 1e-3) << c.in << " -> " << c.out << ", delay " << delay;
    }
    EXPECT_EQ(RateConverter::GroupDelay(1000, 1000), 0.0);
    for (const auto& [in, out] : {std::pair{1000, 5000}, std::pair{6000, 4000}, std::pair{1000, 0}})
        EXPECT_TRUE(std::isnan(RateConverter::GroupDelay(in, out))) << in << " -> " << out;
}

} // namespace
