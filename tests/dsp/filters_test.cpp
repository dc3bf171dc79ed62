#include "dsp/filters.h"
#include "dsp/ipp.h"
#include "tests/dsp/reference.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{

// Consecutive block sizes that add up to 2000, so the delay line is carried
// across odd boundaries, single samples included.
const std::vector<int> kBlocks = {1, 7, 64, 1, 500, 3, 1024, 400};

TEST(FirFilter, ConsecutiveBlocksMatchLfilter)
{
    const std::vector<double> taps = dsptest::load("fir_taps.f64");
    const std::vector<double> ref = dsptest::load("fir_out.f64");
    ASSERT_EQ(taps.size(), 63u);
    ASSERT_EQ(ref.size(), 2000u);
    ASSERT_EQ(std::accumulate(kBlocks.begin(), kBlocks.end(), 0), 2000);
    const std::vector<double> x = dsptest::uniform(3, 2000);

    FirState fir, firInPlace;
    ASSERT_TRUE(fir.Init(taps.data(), int(taps.size())));
    ASSERT_TRUE(firInPlace.Init(taps.data(), int(taps.size())));
    std::vector<double> out(2000), inPlace = x;
    size_t at = 0;
    for (int b : kBlocks) {
        ASSERT_TRUE(fir.Filter(x.data() + at, out.data() + at, b));
        ASSERT_TRUE(firInPlace.FilterInPlace(inPlace.data() + at, b));
        at += size_t(b);
    }
    EXPECT_LE(dsptest::max_abs_diff(out.data(), ref.data(), 2000), 1e-14);
    EXPECT_LE(dsptest::max_abs_diff(inPlace.data(), ref.data(), 2000), 1e-14);
}

TEST(FirFilter, InitRestartsTheDelayLineAtZero)
{
    const double taps[] = {0.5, 0.25};
    const double x[] = {4, 8};
    double y[2];
    FirState fir;
    ASSERT_TRUE(fir.Init(taps, 2));
    fir.Filter(x, y, 2);
    EXPECT_DOUBLE_EQ(y[0], 2.0);
    EXPECT_DOUBLE_EQ(y[1], 5.0);
    fir.Init(taps, 2);
    fir.Filter(x, y, 1);
    EXPECT_DOUBLE_EQ(y[0], 2.0);
}

TEST(IirFilter, ConsecutiveBlocksMatchSosfilt)
{
    const std::vector<double> sos = dsptest::load("iir_sos.f64");
    const std::vector<double> ref = dsptest::load("iir_out.f64");
    ASSERT_EQ(sos.size(), 18u);
    ASSERT_EQ(ref.size(), 2000u);
    const std::vector<double> x = dsptest::uniform(4, 2000);

    IirState iir, iirOne;
    ASSERT_TRUE(iir.Init(sos.data(), 3));
    ASSERT_TRUE(iirOne.Init(sos.data(), 3));
    std::vector<double> out(2000), one(2000);
    size_t at = 0;
    for (int b : kBlocks) {
        ASSERT_TRUE(iir.Filter(x.data() + at, out.data() + at, b));
        at += size_t(b);
    }
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_TRUE(iirOne.FilterOne(&x[i], &one[i]));
    EXPECT_LE(dsptest::max_abs_diff(out.data(), ref.data(), 2000), 1e-13);
    EXPECT_LE(dsptest::max_abs_diff(one.data(), ref.data(), 2000), 1e-13);
}

TEST(IirFilter, SectionsAreNormalisedByTheirA0)
{
    // y = 0.5·x + 0.25·y[−1], written with a0 = 2.
    const double taps[] = {1.0, 0.0, 0.0, 2.0, -0.5, 0.0};
    const double x[] = {4, 0, 0};
    double y[3];
    IirState iir;
    ASSERT_TRUE(iir.Init(taps, 1));
    ASSERT_TRUE(iir.Filter(x, y, 3));
    EXPECT_DOUBLE_EQ(y[0], 2.0);
    EXPECT_DOUBLE_EQ(y[1], 0.5);
    EXPECT_DOUBLE_EQ(y[2], 0.125);
}

// A cascade runs its sections together, sample by sample, and leaves out
// the sections that pass the signal unchanged: its output is that of the
// sections one after another over the whole stream, to the bit.
TEST(IirFilter, CascadeEqualsItsSectionsOneAfterAnother)
{
    const std::vector<double> sos = dsptest::load("iir_sos.f64");
    ASSERT_EQ(sos.size(), 18u);
    const double passThrough[6] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    // Sections of the cascade: 0 to 2 are the reference's, -1 passes.
    const std::vector<std::vector<int>> cascades = {
        {0},          {0, 1, 2},       {-1, 0, 1, 2},    {0, 1, -1, 2},      {0, 1, 2, -1},
        {0, 1, 2, 0}, {0, 1, 2, 0, 1}, {0, -1, 1, 2, 0}, {0, 1, 2, 0, 1, 2}, {-1},
    };
    const std::vector<double> x = dsptest::uniform(4, 2000);
    for (const std::vector<int>& cascade : cascades) {
        SCOPED_TRACE(::testing::PrintToString(cascade));
        std::vector<double> taps;
        for (int s : cascade)
            taps.insert(taps.end(), s < 0 ? passThrough : &sos[6 * size_t(s)],
                        (s < 0 ? passThrough : &sos[6 * size_t(s)]) + 6);
        IirState whole;
        ASSERT_TRUE(whole.Init(taps.data(), int(cascade.size())));
        std::vector<double> out(x.size());
        size_t at = 0;
        for (int b : kBlocks) {
            ASSERT_TRUE(whole.Filter(x.data() + at, out.data() + at, b));
            at += size_t(b);
        }
        std::vector<double> expected = x;
        for (int s : cascade) {
            IirState one;
            ASSERT_TRUE(one.Init(s < 0 ? passThrough : &sos[6 * size_t(s)], 1));
            ASSERT_TRUE(one.FilterInPlace(expected.data(), int(expected.size())));
        }
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(out[i], expected[i]) << i;
    }
}

// A pass-through section whose delay line does not start empty still adds
// what the line holds.
TEST(IirFilter, APassThroughSectionWithAGivenDelayLineIsKept)
{
    const double taps[6] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    const double delay[2] = {0.5, 0.25};
    IppsIIRState_64f* state = nullptr;
    ASSERT_EQ(ippsIIRInitAlloc_BiQuad_64f(&state, taps, 1, delay), ippStsNoErr);
    double y[3] = {1.0, 1.0, 1.0};
    ASSERT_EQ(ippsIIR_64f_I(y, 3, state), ippStsNoErr);
    ippsIIRFree_64f(state);
    EXPECT_EQ(y[0], 1.5);
    EXPECT_EQ(y[1], 1.25);
    EXPECT_EQ(y[2], 1.0);
}

TEST(FilterStates, FailWithoutAValidInit)
{
    double p[4] = {1, 2, 3, 4};
    FirState fir;
    IirState iir;
    EXPECT_FALSE(fir.Filter(p, p, 4));
    EXPECT_FALSE(iir.FilterInPlace(p, 4));
    const double zeroA0[] = {1, 0, 0, 0, 0, 0};
    EXPECT_FALSE(iir.Init(zeroA0, 1));
    EXPECT_FALSE(iir.Filter(p, p, 4));
    EXPECT_FALSE(fir.Init(p, 0));
    EXPECT_EQ(p[0], 1.0);
}

// ---------------------------------------------------- rate steps with phase

// Down-sampling a stream block by block keeps exactly every factor-th sample
// of the whole stream, whatever the block sizes.
TEST(SampleDown, CarriedPhaseJoinsBlocksWithoutASeam)
{
    struct Row {
        int factor;
        std::vector<int> blocks;
    };
    const Row rows[] = {{2, {5, 5, 6}}, {3, {1, 1, 1, 7, 4, 2}}, {4, {3, 9, 1, 3}}, {1, {8, 8}}};
    for (const Row& r : rows) {
        const int total = std::accumulate(r.blocks.begin(), r.blocks.end(), 0);
        std::vector<double> x(static_cast<size_t>(total));
        std::iota(x.begin(), x.end(), 0.0);
        std::vector<double> got, dst(static_cast<size_t>(total));
        int phase = 0;
        size_t at = 0;
        for (int b : r.blocks) {
            int len = -1;
            ASSERT_EQ(ippsSampleDown_64f(x.data() + at, b, dst.data(), &len, r.factor, &phase), ippStsNoErr);
            got.insert(got.end(), dst.begin(), dst.begin() + len);
            at += size_t(b);
        }
        std::vector<double> want;
        for (int i = 0; i < total; i += r.factor)
            want.push_back(i);
        EXPECT_EQ(got, want) << "factor " << r.factor;
    }
}

TEST(SampleUp, InsertsZerosAtThePhaseAndKeepsIt)
{
    const double x[] = {1, 2, 3};
    double y[9];
    int len = 0, phase = 1;
    ASSERT_EQ(ippsSampleUp_64f(x, 3, y, &len, 3, &phase), ippStsNoErr);
    EXPECT_EQ(len, 9);
    EXPECT_EQ(phase, 1);
    const double want[] = {0, 1, 0, 0, 2, 0, 0, 3, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(y[i], want[i]) << i;
    phase = 3;
    EXPECT_EQ(ippsSampleUp_64f(x, 3, y, &len, 3, &phase), ippStsSamplePhaseErr);
}

} // namespace
