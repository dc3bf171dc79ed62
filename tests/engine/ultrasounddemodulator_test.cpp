#include "engine/ultrasounddemodulator.h"

#include "tests/dsp/reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

constexpr double kFs = 196608.0;
constexpr int kN = 2048;
constexpr int kBlocks = 32;
constexpr int kStride = 64;

// The signal of tools/ultrasound_reference.py: a 40 kHz and a 45 kHz tone in
// the band and a 2 kHz one below it.
void fill_block(std::vector<double>& block, int b)
{
    for (int k = 0; k < kN; ++k) {
        const double i = b * kN + k;
        block[std::size_t(k)] = 0.8 * std::sin(2 * M_PI * 40000 * i / kFs) +
                                0.3 * std::sin(2 * M_PI * 2000 * i / kFs) +
                                0.2 * std::sin(2 * M_PI * 45000 * i / kFs + 0.5);
    }
}

TEST(UltrasoundDemodulator, MatchesTheReferenceBandPeakCrestAndMixedSignal)
{
    const std::vector<double> ref = dsptest::load("ultrasound.f64");
    ASSERT_EQ(ref.size(), 2u * kBlocks + 2u * (kBlocks * kN / kStride));
    const double* peaks = ref.data();
    const double* rms = peaks + kBlocks;
    const double* band = rms + kBlocks;
    const double* mixed = band + kBlocks * kN / kStride;

    std::vector<double> block(kN);
    UltrasoundDemodulator demod(block.data(), kN, kFs);
    ASSERT_TRUE(demod.IsReady());
    UltrasoundResult result;
    // A window of a quarter second is 24 blocks: the result is set by the 24th.
    for (int b = 0; b < kBlocks; ++b) {
        fill_block(block, b);
        demod.Step(result);
        if (b == 22) {
            EXPECT_EQ(result.peak, 0.0);
            EXPECT_TRUE(result.bandSamples.empty());
        }
        if (b == 23) {
            EXPECT_NEAR(result.peak, peaks[b], 1e-9);
            EXPECT_NEAR(result.crest, peaks[b] / rms[b], 1e-9);
        }
    }
    EXPECT_NEAR(result.peak, peaks[23], 1e-9); // not again before block 48

    // 32 blocks make one list of 65536 values of each kind.
    ASSERT_EQ(result.bandSamples.size(), UltrasoundDemodulator::kListLength);
    ASSERT_EQ(result.mixedSamples.size(), UltrasoundDemodulator::kListLength);
    double bandDiff = 0.0, mixedDiff = 0.0;
    for (int i = 0; i < kBlocks * kN / kStride; ++i) {
        bandDiff = std::max(bandDiff, std::fabs(result.bandSamples[std::size_t(i * kStride)] - band[i]));
        mixedDiff = std::max(mixedDiff, std::fabs(result.mixedSamples[std::size_t(i * kStride)] - mixed[i]));
    }
    EXPECT_LT(bandDiff, 1e-9);
    // The carrier adds its phase up sample by sample; over 65536 samples that
    // drifts from the exact sine by a few parts in 1e8.
    EXPECT_LT(mixedDiff, 1e-6);
    // The band keeps the in-band tones: peaks near 0.8 + 0.2, far above the 2 kHz tone.
    EXPECT_GT(peaks[23], 0.7);
}

TEST(UltrasoundDemodulator, SilenceGivesACrestFactorOfZero)
{
    std::vector<double> block(kN, 0.0);
    UltrasoundDemodulator demod(block.data(), kN, kFs);
    UltrasoundResult result;
    result.crest = -1.0;
    for (int b = 0; b < 24; ++b)
        demod.Step(result);
    EXPECT_EQ(result.peak, 0.0);
    EXPECT_EQ(result.crest, 0.0); // not 0 / 0
}

TEST(UltrasoundDemodulator, KeepsEverySizethSampleWhenMixingDown)
{
    std::vector<double> block(kN);
    UltrasoundDemodulator half(block.data(), kN, kFs, 2);
    ASSERT_EQ(half.MixedCount(), kN / 2);
    EXPECT_EQ(half.MixedRate(), kFs / 2);
    UltrasoundResult result;
    for (int b = 0; b < kBlocks; ++b) {
        fill_block(block, b);
        half.Step(result);
    }
    // The mixed list is handed over at half the length; every kept band
    // sample meets the next carrier sample.
    ASSERT_EQ(result.bandSamples.size(), UltrasoundDemodulator::kListLength);
    ASSERT_EQ(result.mixedSamples.size(), UltrasoundDemodulator::kListLength / 2);
    double diff = 0.0;
    for (std::size_t j = 0; j < result.mixedSamples.size(); ++j) {
        const double carrier = std::sin(2 * M_PI * 35000.0 * double(j) / kFs);
        diff = std::max(diff, std::fabs(result.mixedSamples[j] - result.bandSamples[2 * j] * carrier));
    }
    EXPECT_LT(diff, 1e-6); // the carrier's accumulated phase, as above
}

} // namespace
