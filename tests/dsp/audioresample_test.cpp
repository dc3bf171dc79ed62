/*
 * Checks the parts of the listening path: rate changes by factors of two, the envelope follower,
 * and the largest and RMS value over a range. The resampler is compared with stored reference
 * signals, and the same signal is also cut into blocks to show that its state carries over. The
 * follower and the range functions are checked against values worked out by hand.
 */
#include "dsp/audioresample.h"

#include "dsp/octaveresampler.h"
#include "tests/dsp/chains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// The listening path's rate steps: the signal cut into `parts` blocks, each
// through the same resampler, so the delay lines carry across the block
// boundaries.
std::vector<double> run_in_blocks(const std::vector<double>& x, int stages, int parts, bool halve)
{
    // A remainder would be dropped, so the length must divide by parts, and when halving each
    // block must divide by 2 to the power of stages as well: 4000 in 4 parts gives 1000, and three
    // halvings give 125.
    const int n = static_cast<int>(x.size()) / parts;
    OctaveResampler s;
    int out = 0;
    // The initialisation has to come first, and the length call fills out, which sizes the buffer
    // below.
    EXPECT_TRUE(halve ? s.InitDecimator(stages) && OctaveResampler::DividedLength(n, stages, out)
                      : s.InitInterpolator(stages) && OctaveResampler::MultipliedLength(n, stages, out));
    std::vector<double> result;
    // Room for the longer side: halving makes out smaller than n, doubling makes it larger.
    std::vector<double> block(std::size_t(std::max(n, out)));
    for (int p = 0; p < parts; ++p) {
        EXPECT_TRUE(halve ? s.Decimate(x.data() + p * n, n, block.data(), out)
                          : s.Interpolate(x.data() + p * n, n, block.data(), out));
        // Just the first out values belong to this block; when halving, the buffer is longer than
        // that.
        result.insert(result.end(), block.begin(), block.begin() + out);
    }
    return result;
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
        // The reference stays the same for each split, so a delay line restarted at a block
        // boundary would show as a difference.
        for (const int parts : {1, 2, 4}) {
            const std::vector<double> y = run_in_blocks(x, c.stages, parts, c.halve);
            // Stops the test on a mismatch, because the comparison below reads ref.size() values
            // from both arrays.
            ASSERT_EQ(y.size(), ref.size()) << c.reference;
            EXPECT_LT(dsptest::max_abs_diff(y.data(), ref.data(), ref.size()), 1e-12) << c.reference << parts;
        }
    }
}

TEST(AudioResample, CountsOfHalvingsAndDoublings)
{
    int out = -1;
    // Three halvings: 8192 / 8 = 1024.
    EXPECT_TRUE(OctaveResampler::DividedLength(8192, 3, out));
    EXPECT_EQ(out, 1024);
    EXPECT_FALSE(OctaveResampler::DividedLength(8190, 2, out)); // 4095 cannot be halved
    EXPECT_FALSE(OctaveResampler::DividedLength(-2, 1, out));
    EXPECT_TRUE(OctaveResampler::MultipliedLength(1024, 2, out));
    EXPECT_EQ(out, 4096);
    EXPECT_FALSE(OctaveResampler::MultipliedLength(1024, -1, out));
    EXPECT_FALSE(OctaveResampler::DividedLength(8191, 1, out));
}

TEST(AudioResample, EnvelopeHoldsPeaksAndDecaysIn4point7Ms)
{
    PeakFollower e;
    e.Init(65536.0);
    // The factor for one sample: 212.766 is 1 / 0.0047 s, divided by the sample rate.
    const double decay = std::exp(-212.7659574468085 / 65536.0);
    EXPECT_EQ(e.Next(2.0), 2.0);
    // The follower compares signed values, so -5 is no peak of size 5; the held 2 just decays by
    // one step.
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
    // The offset is added to each value before its size is taken: the third row gives 2 + 1 = 3
    // and 0 + 1 = 1, so the maximum is 3 and the RMS value √((9 + 1) / 2). Both ends of the range
    // are included.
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
