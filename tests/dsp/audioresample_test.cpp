#include "dsp/audioresample.h"

#include "tests/dsp/chains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// The signal cut into `parts` blocks, each through the same object, so the
// delay lines carry across the block boundaries.
template <class Stages> std::vector<double> run_in_blocks(const std::vector<double>& x, int stages, int parts)
{
    const int n = static_cast<int>(x.size()) / parts;
    Stages s;
    EXPECT_TRUE(s.Init(stages, n));
    std::vector<double> out;
    std::vector<double> block(std::size_t(s.OutCount()));
    for (int p = 0; p < parts; ++p) {
        EXPECT_TRUE(s.Run(x.data() + p * n, block.data()));
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

TEST(AudioResample, HalvingAndDoublingMatchTheReference)
{
    struct Case {
        const char* reference;
        uint64_t seed;
        int length;
        int stages;
        bool halve;
    };
    const Case cases[] = {
        {"decim_2x3.f64", 11, 4000, 3, true},
        {"octave_down.f64", 15, 4096, 2, true},
        {"octave_up.f64", 16, 512, 2, false},
    };
    for (const Case& c : cases) {
        const std::vector<double> ref = dsptest::chain_reference(c.reference);
        const std::vector<double> x = dsptest::uniform(c.seed, c.length);
        for (const int parts : {1, 2, 4}) {
            const std::vector<double> y =
                c.halve ? run_in_blocks<SignalAnalysis::Decimator>(x, c.stages, parts)
                        : run_in_blocks<SignalAnalysis::Interpolator>(x, c.stages, parts);
            ASSERT_EQ(y.size(), ref.size()) << c.reference;
            EXPECT_LT(dsptest::max_abs_diff(y.data(), ref.data(), ref.size()), 1e-12) << c.reference << parts;
        }
    }
}

TEST(AudioResample, CountsOfHalvingsAndDoublings)
{
    int out = -1;
    EXPECT_TRUE(SignalAnalysis::decimated_count(8192, 3, out));
    EXPECT_EQ(out, 1024);
    EXPECT_FALSE(SignalAnalysis::decimated_count(8190, 2, out)); // 4095 cannot be halved
    EXPECT_FALSE(SignalAnalysis::decimated_count(-2, 1, out));
    EXPECT_TRUE(SignalAnalysis::interpolated_count(1024, 2, out));
    EXPECT_EQ(out, 4096);
    EXPECT_FALSE(SignalAnalysis::interpolated_count(1024, -1, out));
    SignalAnalysis::Decimator d;
    EXPECT_FALSE(d.Init(1, 8191));
}

TEST(AudioResample, EnvelopeHoldsPeaksAndDecaysIn4point7Ms)
{
    SignalAnalysis::EnvelopeFollower e;
    e.Init(65536.0);
    const double decay = std::exp(-212.7659574468085 / 65536.0);
    EXPECT_EQ(e.Next(2.0), 2.0);
    EXPECT_DOUBLE_EQ(e.Next(-5.0), 2.0 * decay); // only rises follow the input
    EXPECT_DOUBLE_EQ(e.Next(1.0), 2.0 * decay * decay);
    EXPECT_EQ(e.Next(3.0), 3.0);
    // After 4.7 ms (308 samples) of silence the held value is down to 1/e.
    double h = 0.0;
    for (int i = 0; i < 308; ++i)
        h = e.Next(0.0);
    EXPECT_NEAR(h / 3.0, std::exp(-1.0), 0.01);
}

TEST(AudioResample, LargestAndRmsValueOverARange)
{
    const double x[] = {1.0, -4.0, 2.0, 0.0};
    struct {
        int first, last;
        double offset, max, rms;
    } const cases[] = {
        {0, 3, 0.0, 4.0, std::sqrt(21.0 / 4.0)},
        {-5, 10, 0.0, 4.0, std::sqrt(21.0 / 4.0)}, // cut to the array
        {2, 3, 1.0, 3.0, std::sqrt(10.0 / 2.0)},
        {3, 1, 0.0, 0.0, 0.0}, // nothing left
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(SignalAnalysis::max_in_range(x, c.first, c.last, 4, c.offset), c.max) << c.first;
        EXPECT_DOUBLE_EQ(SignalAnalysis::rms_in_range(x, c.first, c.last, 4, c.offset), c.rms) << c.first;
    }
}

} // namespace
