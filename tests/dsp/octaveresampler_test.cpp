/*
 * Checks octave-wise resampling, a peak follower and a fade-in against worked values and stored
 * reference output. The objects carry state from one call to the next, so tests split a signal
 * into consecutive blocks and expect the parts to join. Lengths that do not fit are expected to
 * come back as a false return.
 */
#include "dsp/octaveresampler.h"

#include "tests/dsp/chains.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

TEST(OctaveResampler, Lengths)
{
    struct Case {
        int n, k;
        bool ok;
        int out;
    };
    // On failure out keeps the last whole quotient: 20 becomes 10, then 5, and 5 cannot be halved
    // a third time. A length of 0 or a negative k leaves the -1 untouched.
    const Case divided[] = {
        {48, 3, true, 6}, {20, 3, false, 5}, {7, 0, true, 7}, {0, 1, false, -1}, {8, -1, false, -1}};
    for (const Case& c : divided) {
        int out = -1;
        EXPECT_EQ(OctaveResampler::DividedLength(c.n, c.k, out), c.ok) << c.n << " " << c.k;
        EXPECT_EQ(out, c.out) << c.n << " " << c.k;
    }
    int out = 0;
    EXPECT_TRUE(OctaveResampler::MultipliedLength(6, 3, out));
    EXPECT_EQ(out, 48);
    EXPECT_FALSE(OctaveResampler::MultipliedLength(1 << 20, 12, out)) << "no longer an int";
}

TEST(OctaveResampler, DecimatesAndInterpolatesLikeTheReference)
{
    // Two calls of half a block each: the delay lines carry over.
    const std::vector<double> x = dsptest::uniform(15, 4096);
    OctaveResampler down;
    ASSERT_TRUE(down.InitDecimator(2));
    std::vector<double> got;
    std::vector<double> dst(2048);
    for (int half = 0; half < 2; ++half) {
        ASSERT_TRUE(down.Decimate(x.data() + 2048 * half, 2048, dst.data(), 512));
        got.insert(got.end(), dst.begin(), dst.begin() + 512);
    }
    const std::vector<double> refDown = dsptest::chain_reference("octave_down.f64");
    ASSERT_EQ(refDown.size(), got.size());
    EXPECT_LT(dsptest::max_abs_diff(got.data(), refDown.data(), got.size()), 1e-12);

    const std::vector<double> y = dsptest::uniform(16, 512);
    OctaveResampler up;
    ASSERT_TRUE(up.InitInterpolator(2));
    got.clear();
    for (int half = 0; half < 2; ++half) {
        ASSERT_TRUE(up.Interpolate(y.data() + 256 * half, 256, dst.data(), 1024));
        got.insert(got.end(), dst.begin(), dst.begin() + 1024);
    }
    const std::vector<double> refUp = dsptest::chain_reference("octave_up.f64");
    ASSERT_EQ(refUp.size(), got.size());
    EXPECT_LT(dsptest::max_abs_diff(got.data(), refUp.data(), got.size()), 1e-12);
}

TEST(OctaveResampler, RefusesBlocksThatDoNotFit)
{
    std::vector<double> x(4098, 1.0), dst(4098);
    OctaveResampler r;
    r.InitDecimator(2);
    EXPECT_FALSE(r.Decimate(x.data(), 4098, dst.data(), 1024)) << "2049 cannot be halved";
    // The last argument has to equal the output length exactly, not merely be large enough: 4096 /
    // 4 is 1024, and below 200 * 4 = 800 is refused for a capacity of 1000.
    EXPECT_FALSE(r.Decimate(x.data(), 4096, dst.data(), 1000)) << "not the length expected";
    r.InitInterpolator(2);
    EXPECT_FALSE(r.Interpolate(x.data(), 300, dst.data(), 1000)) << "1200 exceeds the capacity";
    EXPECT_FALSE(r.Interpolate(x.data(), 200, dst.data(), 1000)) << "800 is not the capacity";
}

TEST(PeakFollower, FollowsPeaksAndReleases)
{
    PeakFollower p;
    p.Init(1000);
    EXPECT_EQ(p.Next(1.0), 1.0);
    double v = 0;
    for (int i = 0; i < 10; ++i)
        v = p.Next(0.0);
    // Each zero input multiplies the held value by Decay(), so one step is exp(-0.2128), about
    // 0.808, and ten steps give the value here.
    EXPECT_NEAR(v, std::exp(-2.127659574468085), 1e-15);
    EXPECT_NEAR(v, 0.1191, 1e-4);
    EXPECT_EQ(p.Next(0.5), 0.5) << "a rising input is taken at once";
    // The block continues from the held 0.5: 0.5 * 0.808 = 0.404 exceeds 0.2 and stays, 0.9
    // replaces it, then 0.9 * 0.808 = 0.727 exceeds 0.1.
    double block[] = {0.2, 0.9, 0.1};
    p.ProcessBlock(block, 3);
    EXPECT_DOUBLE_EQ(block[0], 0.5 * p.Decay());
    EXPECT_EQ(block[1], 0.9);
    EXPECT_DOUBLE_EQ(block[2], 0.9 * p.Decay());
}

TEST(FadeIn, HalfHannOverTheFirstSamples)
{
    FadeIn f;
    f.Init(4);
    double a[3] = {1, 1, 1}, b[3] = {1, 1, 1};
    f.Apply(a, 3);
    f.Apply(b, 3); // the ramp continues in the next block
    // The gain is sin²(π i / 7) for i = 0 … 3, the rising half of an 8-point Hann window, and 1
    // from the fifth sample on.
    EXPECT_NEAR(a[0], 0.0, 1e-15);
    EXPECT_NEAR(a[1], 0.1883, 1e-4);
    EXPECT_NEAR(a[2], 0.6113, 1e-4);
    EXPECT_NEAR(b[0], 0.9505, 1e-4);
    EXPECT_EQ(b[1], 1.0);
    EXPECT_EQ(b[2], 1.0);
}

} // namespace
