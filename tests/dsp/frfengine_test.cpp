/*
 * Feeds the frequency response engine pairs of reference and response blocks whose relation is
 * known exactly, then compares its estimates with the closed form. Prepare must succeed before
 * blocks go in; Process adds one pair to the running average, and Results reads the average out
 * for a chosen estimator together with the number of blocks in it. The remaining tests cover what
 * restarts that average, a silent reference, and the limits Prepare applies to its arguments.
 */
#include "dsp/frfengine.h"

#include "tests/dsp/reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace
{

using SignalAnalysis::FrfEngine;
using SignalAnalysis::WindowSettings;
using SignalAnalysis::WindowType;

// A real transform of 64 points gives 33 distinct lines, from DC to half the sampling rate.
constexpr int kN = 64;
constexpr int kM = kN / 2 + 1;
constexpr double kPi = std::numbers::pi;

// y = h ⊛ x (circular) with h = (0.5, 0.25): Y_k = X_k·H_k exactly.
std::vector<double> filtered(const std::vector<double>& x)
{
    std::vector<double> y(x.size());
    // The sample before the first is the last one. This wrap-around makes the relation exact for a
    // single block, so no leakage has to be allowed for.
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = 0.5 * x[i] + 0.25 * x[(i + x.size() - 1) % x.size()];
    return y;
}

std::complex<double> response(int k)
{
    return 0.5 + 0.25 * std::polar(1.0, -2 * kPi * k / kN);
}

struct Results {
    // The later vectors are copied from re, which therefore has to stay the first member.
    std::vector<double> re = std::vector<double>(kM), im = re, coh = re, mag = re, phase = re;
    int index = 0;
};

Results results(const FrfEngine& e, FrfEngine::Kind kind)
{
    Results r;
    r.index = e.Results(kind, r.re.data(), r.im.data(), r.coh.data(), r.mag.data(), r.phase.data());
    return r;
}

class FrfOfAKnownSystem : public ::testing::TestWithParam<FrfEngine::Kind>
{
};

TEST_P(FrfOfAKnownSystem, RecoversTheResponseWithFullCoherence)
{
    FrfEngine e;
    const int averages = 3;
    ASSERT_TRUE(e.Prepare(&averages, kN, kM, nullptr, nullptr, 1e-3, 0));
    for (int b = 0; b < 3; ++b) {
        const auto x = dsptest::uniform(100 + b, kN);
        const auto y = filtered(x);
        e.Process(x.data(), y.data());
    }
    // Without noise the estimators agree and the coherence is 1, so the same expectations serve
    // each kind.
    const Results r = results(e, GetParam());
    EXPECT_EQ(r.index, 3);
    EXPECT_EQ(r.mag[0], 0.0) << "the DC line is dropped";
    for (int k = 1; k < kM; ++k) {
        const auto h = response(k);
        EXPECT_NEAR(r.mag[k], std::abs(h), 1e-12) << k;
        EXPECT_NEAR(r.coh[k], 1.0, 1e-12) << k;
        EXPECT_NEAR(r.phase[k], std::arg(h) * 180 / kPi, 1e-9) << k;
        EXPECT_NEAR(r.re[k], h.real(), 1e-12) << k;
        EXPECT_NEAR(r.im[k], h.imag(), 1e-12) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrfOfAKnownSystem,
                         ::testing::Values(FrfEngine::H1, FrfEngine::H2, FrfEngine::HGeometric));

TEST(FrfEngine, AFifthBlockStartsANewAverage)
{
    FrfEngine e;
    const int averages = 4;
    ASSERT_TRUE(e.Prepare(&averages, kN, kM, nullptr, nullptr, 1e-3, 0));
    for (int b = 0; b < 4; ++b) {
        const auto x = dsptest::uniform(7 + b, kN);
        const auto y = filtered(x);
        e.Process(x.data(), y.data());
    }
    EXPECT_EQ(e.Index(), 4);
    // Block 5: y = 3x, so only this block can give a gain of 3 on every line.
    const auto x = dsptest::uniform(50, kN);
    std::vector<double> y(x);
    for (double& v : y)
        v *= 3;
    // Had the average gone on, the four earlier blocks with gains of at most 0.75 would pull the
    // result below 3.
    e.Process(x.data(), y.data());
    const Results r = results(e, FrfEngine::H1);
    EXPECT_EQ(r.index, 1);
    for (int k = 1; k < kM; ++k)
        EXPECT_NEAR(r.mag[k], 3.0, 1e-12) << k;
}

TEST(FrfEngine, SilentReferenceGivesZerosButTheResponseRmsSpectrum)
{
    FrfEngine e;
    const int averages = 0; // counts as 1
    ASSERT_TRUE(e.Prepare(&averages, kN, kM, nullptr, nullptr, 1e-3, 0));
    EXPECT_EQ(e.Averages(), 1);
    std::vector<double> x(kN, 0.0), y(kN);
    for (int i = 0; i < kN; ++i)
        y[i] = 2.0 * std::cos(2 * kPi * 4 * i / kN) + 1.0; // amplitude 2 at line 4, and DC
    e.Process(x.data(), y.data());
    // With x all zero the quotient would be 0 / 0; the engine has to deliver zeros, not NaN.
    const Results h1 = results(e, FrfEngine::H1);
    const Results rms = results(e, FrfEngine::ResponseRms);
    for (int k = 0; k < kM; ++k) {
        EXPECT_EQ(h1.mag[k], 0.0) << k;
        EXPECT_EQ(h1.coh[k], 0.0) << k;
        EXPECT_EQ(rms.im[k], 0.0) << k;
        EXPECT_EQ(rms.re[k], rms.mag[k]) << k;
    }
    EXPECT_NEAR(rms.mag[4], std::sqrt(2.0), 1e-12) << "line amplitude 1 (CCS / N) times √2";
    EXPECT_EQ(rms.mag[0], 0.0);
    std::vector<double> ay(kM);
    e.AutoSpectrumY(ay.data());
    EXPECT_NEAR(ay[4], std::sqrt(2.0), 1e-12);
}

TEST(FrfEngine, RefreshWindowsRestartsOnlyOnAChange)
{
    // The engine is given a pointer to these settings and looks at them again in RefreshWindows,
    // so they must outlive it. Unchanged settings keep the two averaged blocks; a new window type
    // discards them, since spectra taken with different windows cannot be averaged together.
    WindowSettings force{WindowType::Hanning, 0.0f, 0.0f};
    FrfEngine e;
    const int averages = 8;
    ASSERT_TRUE(e.Prepare(&averages, kN, kM, &force, nullptr, 1e-3, 0));
    const auto x = dsptest::uniform(3, kN);
    e.Process(x.data(), x.data());
    e.Process(x.data(), x.data());
    e.RefreshWindows();
    EXPECT_EQ(e.Index(), 2);
    force.type = WindowType::FlatTop;
    e.RefreshWindows();
    EXPECT_EQ(e.Index(), 0);
}

TEST(FrfEngine, PrepareWithoutAveragesFails)
{
    FrfEngine e;
    EXPECT_FALSE(e.Prepare(nullptr, kN, kM, nullptr, nullptr, 1e-3, 0));
    EXPECT_EQ(e.N(), 0);
    const int one = 1;
    // 1000 requested lines are cut to the 33 that 64 points provide.
    ASSERT_TRUE(e.Prepare(&one, kN, 1000, nullptr, nullptr, 1e-3, 0));
    EXPECT_EQ(e.M(), kM) << "no more lines than the transform gives";
}

} // namespace
