#include "dsp/filters.h"
#include "dsp/firchains.h"
#include "dsp/ipp.h"
#include "tests/dsp/reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>
#include <string>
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

// The decimating filter gives, to the bit, the full filter's output stepped
// down, with the delay line and the phase carried over uneven blocks; a
// block may keep outputs of only its first inputs (the rest still pass
// through the delay line). Over the reference taps, the decimators' own two
// tables and a filter shorter than one vector of taps, for factors that
// leave groups of eight, four and single outputs in the blocks.
TEST(FirFilter, FilterDownIsTheFullOutputSteppedDownToTheBit)
{
    const std::vector<double> reference = dsptest::load("fir_taps.f64");
    ASSERT_EQ(reference.size(), 63u);
    const std::vector<double> x = dsptest::uniform(5, 2000);
    const std::vector<std::vector<double>> filters = {
        reference,
        std::vector<double>(DecimFirTaps2, DecimFirTaps2 + kDecimFirTaps2),
        std::vector<double>(DecimFirTaps3, DecimFirTaps3 + kDecimFirTaps3),
        {0.25, -0.5, 1.0, 0.125, 0.375},
    };
    struct Case {
        int factor;
        int keptShort; // inputs of each block beyond the kept ones
    };
    for (const std::vector<double>& taps : filters)
        for (const Case c : {Case{2, 0}, Case{3, 0}, Case{2, 5}, Case{3, 2}, Case{1, 0}, Case{4, 3}}) {
            SCOPED_TRACE(std::to_string(taps.size()) + " taps");
            FirState full, down;
            ASSERT_TRUE(full.Init(taps.data(), int(taps.size())));
            ASSERT_TRUE(down.Init(taps.data(), int(taps.size())));
            std::vector<double> filtered(2000), expected, got;
            int phaseFull = 0, phaseDown = 0;
            size_t at = 0;
            for (const int b : kBlocks) {
                const int kept = std::max(b - c.keptShort, 0);
                ASSERT_TRUE(full.Filter(x.data() + at, filtered.data() + at, b));
                std::vector<double> step(size_t(b) + 1), mine(size_t(b) + 1);
                int n = 0, m = -1;
                if (kept > 0) {
                    ASSERT_EQ(
                        ippsSampleDown_64f(filtered.data() + at, kept, step.data(), &n, c.factor, &phaseFull),
                        ippStsNoErr);
                }
                ASSERT_TRUE(down.FilterDown(x.data() + at, b, kept, mine.data(), c.factor, &phaseDown, &m));
                ASSERT_EQ(m, n) << "factor " << c.factor << ", block at " << at;
                ASSERT_EQ(phaseDown, phaseFull);
                expected.insert(expected.end(), step.begin(), step.begin() + n);
                got.insert(got.end(), mine.begin(), mine.begin() + m);
                at += size_t(b);
            }
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got, expected) << "factor " << c.factor << ", " << c.keptShort << " not kept";
        }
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

// Lanes of one cascade filtered side by side give each lane exactly what
// scaling, filtering and scaling again give that lane alone (sign of zero
// included), over carried blocks, for lane counts around the vector width,
// cascades longer than one group of sections, and sections whose b0 is 1
// (the high-pass, integrating and low-pass shapes), all of a group, all but
// the last or some, with runs of zeros of both signs among the samples, and
// an input gain of 1 (the coefficient files') as well as another.
TEST(IirFilter, LanesOfOneCascadeGiveEachLaneItsOwnOutputToTheBit)
{
    const std::vector<double> sos = dsptest::load("iir_sos.f64");
    ASSERT_EQ(sos.size(), 18u);
    const double passThrough[6] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    // Sections 10, 11, 12: b0 = 1 over a0 = 1.
    const double unit[18] = {1.0, -2.0, 1.0,  1.0, -1.999994123032601,  0.9999941230415773,
                             1.0, 0.0,  -1.0, 1.0, -1.999994123032601,  0.9999941230415773,
                             1.0, 2.0,  1.0,  1.0, -1.9999242466517264, 0.9999242481223564};
    const std::vector<std::vector<int>> cascades = {
        {0, 1, 2},
        {0, 1, 2, 0, 1},
        {0, -1, 1, 2, 0, 1, 2},
        {-1},
        {10, 11, 12},
        {11, 11, 10, 10, 10},
        {10, 11, 12, 10, 11, 12, 10},
        {10, 0, 12},
        {11, 11, 10, 10, 1},
        {10, 11, 10, 11, 10, 2},
        {11, 12, 10, 10, 0},
        {10, 11, 12, 10, 11, 12, 0},
    };
    const double gainOut = 3.0;
    auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    for (const double gainIn : {0.75, 1.0})
        for (const std::vector<int>& cascade : cascades) {
            std::vector<double> taps;
            for (int s : cascade) {
                const double* row = s < 0     ? passThrough
                                    : s >= 10 ? &unit[6 * size_t(s - 10)]
                                              : &sos[6 * size_t(s)];
                taps.insert(taps.end(), row, row + 6);
            }
            for (int lanes : {1, 3, 4, 5, 8, 9, 12, 16}) {
                SCOPED_TRACE(::testing::PrintToString(cascade) + " lanes " + std::to_string(lanes) +
                             " gain in " + std::to_string(gainIn));
                std::vector<IirState> together(static_cast<size_t>(lanes)), alone(static_cast<size_t>(lanes));
                std::vector<IirState*> states;
                std::vector<std::vector<double>> in, out, expected;
                for (int l = 0; l < lanes; ++l) {
                    ASSERT_TRUE(together[size_t(l)].Init(taps.data(), int(cascade.size())));
                    ASSERT_TRUE(alone[size_t(l)].Init(taps.data(), int(cascade.size())));
                    states.push_back(&together[size_t(l)]);
                    in.push_back(dsptest::uniform(uint64_t(10 + l), 2000));
                    for (size_t i = 300 + 10 * size_t(l); i < 340 + 10 * size_t(l); ++i)
                        in.back()[i] = i % 3 == 0 ? -0.0 : 0.0;
                    out.emplace_back(2000, 0.0);
                    expected.push_back(in.back());
                }
                size_t at = 0;
                for (int b : kBlocks) {
                    // Odd lanes filter in place, even ones into their own output.
                    std::vector<const double*> src;
                    std::vector<double*> dst;
                    for (int l = 0; l < lanes; ++l) {
                        if (l % 2 == 1)
                            std::copy_n(in[size_t(l)].data() + at, b, out[size_t(l)].data() + at);
                        src.push_back((l % 2 == 1 ? out : in)[size_t(l)].data() + at);
                        dst.push_back(out[size_t(l)].data() + at);
                        double* e = expected[size_t(l)].data() + at;
                        for (int i = 0; i < b; ++i)
                            e[i] *= gainIn;
                        ASSERT_TRUE(alone[size_t(l)].FilterInPlace(e, b));
                        for (int i = 0; i < b; ++i)
                            e[i] *= gainOut;
                    }
                    ASSERT_TRUE(IirState::FilterLanes(states.data(), src.data(), dst.data(), lanes, b, gainIn,
                                                      gainOut));
                    at += size_t(b);
                }
                for (int l = 0; l < lanes; ++l)
                    for (size_t i = 0; i < 2000; ++i)
                        ASSERT_EQ(bits(out[size_t(l)][i]), bits(expected[size_t(l)][i]))
                            << "lane " << l << " sample " << i;
            }
        }
}

// Lanes of different cascades, or an empty state among them, are refused
// and leave every output and delay line as it was.
TEST(IirFilter, LanesOfDifferentCascadesAreRefusedUnchanged)
{
    const std::vector<double> sos = dsptest::load("iir_sos.f64");
    ASSERT_EQ(sos.size(), 18u);
    IirState a, b, c, e, d, empty;
    ASSERT_TRUE(a.Init(&sos[0], 3));
    ASSERT_TRUE(b.Init(&sos[0], 3));
    ASSERT_TRUE(c.Init(&sos[0], 3));
    ASSERT_TRUE(e.Init(&sos[0], 3));
    ASSERT_TRUE(d.Init(&sos[6], 2));
    const std::vector<double> x = dsptest::uniform(3, 64);
    for (IirState* odd : {&d, &empty}) {
        IirState* states[5] = {&a, &b, &c, &e, odd};
        std::vector<double> out(5 * 64, 7.0);
        const double* src[5] = {x.data(), x.data(), x.data(), x.data(), x.data()};
        double* dst[5] = {&out[0], &out[64], &out[128], &out[192], &out[256]};
        EXPECT_FALSE(IirState::FilterLanes(states, src, dst, 5, 64, 1.0, 1.0));
        EXPECT_EQ(std::count(out.begin(), out.end(), 7.0), 5 * 64);
    }
    // The delay lines are still empty: a then filters as a fresh state.
    IirState fresh;
    ASSERT_TRUE(fresh.Init(&sos[0], 3));
    std::vector<double> y(64), z(64);
    ASSERT_TRUE(a.Filter(x.data(), y.data(), 64));
    ASSERT_TRUE(fresh.Filter(x.data(), z.data(), 64));
    EXPECT_EQ(y, z);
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
