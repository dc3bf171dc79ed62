#include "dsp/rateconverter.h"

#include "tests/dsp/chains.h"

#include <gtest/gtest.h>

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
    ASSERT_EQ(y.size(), ref.size());
    EXPECT_LT(dsptest::max_abs_diff(y.data(), ref.data(), y.size()), 1e-12);
    EXPECT_EQ(rc.Output()->source->source->fs, 2000) << "the factor 3 first";
}

} // namespace
