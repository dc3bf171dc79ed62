#include "dsp/cepstrum.h"

#include "tests/dsp/reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace
{

using SignalAnalysis::CepstrumEngine;

constexpr double kPi = std::numbers::pi;
constexpr int kLines = 25; // a block of 64

// The cepstrum by the textbook sums: the forward DFT divided by N, the
// common logarithm of its magnitudes, the unscaled inverse DFT.
std::vector<std::complex<double>> reference_cepstrum(const std::vector<double>& x)
{
    const size_t n = x.size();
    std::vector<double> logMag(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> s;
        for (size_t i = 0; i < n; ++i)
            s += x[i] * std::polar(1.0, -2 * kPi * double(k * i % n) / double(n));
        logMag[k] = std::log10(std::abs(s) / double(n));
    }
    std::vector<std::complex<double>> c(n);
    for (size_t q = 0; q < n; ++q)
        for (size_t k = 0; k < n; ++k)
            c[q] += logMag[k] * std::polar(1.0, 2 * kPi * double(k * q % n) / double(n));
    c[0] = c[1];
    return c;
}

TEST(CepstrumEngine, MatchesTheTextbookSumsWithoutAWindow)
{
    CepstrumEngine e;
    e.Prepare(&kLines, nullptr, 1e-3, 0, 1.0, 1);
    ASSERT_EQ(e.N(), 64);
    const auto x = dsptest::uniform(11, 64);
    e.Compute(x.data());
    const auto want = reference_cepstrum(x);
    for (int q = 0; q < 64; ++q) {
        EXPECT_NEAR(e.OutRe()[q], want[q].real(), 1e-9) << q;
        EXPECT_NEAR(e.OutIm()[q], want[q].imag(), 1e-9) << q;
    }
    EXPECT_EQ(e.OutRe()[0], e.OutRe()[1]);
    EXPECT_EQ(e.OutIm()[0], e.OutIm()[1]);
}

TEST(CepstrumEngine, ScaleMultipliesTheBlock)
{
    // A factor on the block only adds a constant to the log spectrum, which
    // lands on quefrency 0, and that is overwritten.
    CepstrumEngine a, b;
    a.Prepare(&kLines, nullptr, 1e-3, 0, 1.0, 1);
    b.Prepare(&kLines, nullptr, 1e-3, 0, 4.0, 1);
    const auto x = dsptest::uniform(12, 64);
    a.Compute(x.data());
    b.Compute(x.data());
    for (int q = 1; q < 64; ++q)
        EXPECT_NEAR(a.OutRe()[q], b.OutRe()[q], 1e-9) << q;
}

TEST(CepstrumEngine, HarmonicFamilyPeaksAtItsPeriod)
{
    CepstrumEngine e;
    const int lines = 400; // a block of 1024
    SignalAnalysis::WindowSettings hanning;
    e.Prepare(&lines, &hanning, 1e-3, 0, 1.0, 1);
    ASSERT_EQ(e.N(), 1024);
    // Pulses every 32 samples: harmonics every 32 lines, quefrency 32.
    std::vector<double> x(1024, 0.0);
    for (size_t i = 0; i < x.size(); i += 32)
        x[i] = 1.0;
    const auto noise = dsptest::uniform(5, 1024);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += 0.01 * noise[i];
    e.Compute(x.data());
    std::vector<double> mag(48);
    e.Magnitude(mag.data(), 48);
    // Below the second rahmonic (64): the strongest quefrency is the period.
    int best = 2;
    for (int q = 2; q < 48; ++q)
        if (mag[q] > mag[best])
            best = q;
    EXPECT_EQ(best, 32);
}

TEST(CepstrumEngine, ZeroBlockGivesZeroCepstrum)
{
    CepstrumEngine e;
    e.Prepare(&kLines, nullptr, 1e-3, 0, 1.0, 3);
    const std::vector<double> x(64, 0.0);
    e.Compute(x.data());
    for (int q = 0; q < 64; ++q) {
        EXPECT_NEAR(e.OutRe()[q], 0.0, 1e-9) << q;
        EXPECT_NEAR(e.OutIm()[q], 0.0, 1e-9) << q;
    }
}

TEST(CepstrumEngine, StaysUnpreparedWithoutALineCount)
{
    CepstrumEngine e;
    e.Prepare(nullptr, nullptr, 1e-3, 0, 1.0, 1);
    EXPECT_EQ(e.N(), 0);
    const int tooMany = 1 << 30;
    e.Prepare(&tooMany, nullptr, 1e-3, 0, 1.0, 1);
    EXPECT_EQ(e.N(), 0);
    double x[4] = {1, 2, 3, 4};
    e.Compute(x); // nothing to work on
}

} // namespace
