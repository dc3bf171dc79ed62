#include "dsp/octavebank.h"

#include "dsp/coeffiles.h"
#include "tests/dsp/chains.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace
{

using SignalAnalysis::OctaveBankSettings;
using SignalAnalysis::OctaveFilterBank;

class OctaveBank : public ::testing::Test
{
  protected:
    void SetUp() override { SetCoefDirectory(dsptest::shipped_coef_dir()); }
    void TearDown() override { SetCoefDirectory(L""); }

    // The bank's levels after `seconds` of a unit-amplitude tone, as
    // attenuations in dB relative to the tone's RMS (positive: weaker).
    static std::vector<double> attenuations(int bandsPerOctave, int stages, double frequency,
                                            double seconds = 1.0)
    {
        constexpr int kRate = 65536;
        constexpr int kBlock = 8192;
        std::vector<double> block(kBlock);
        OctaveFilterBank bank;
        EXPECT_TRUE(bank.Init(block.data(), kBlock, {stages, bandsPerOctave, kRate}));
        long long t = 0;
        for (int b = 0; b < seconds * kRate / kBlock; ++b) {
            for (double& x : block)
                x = std::sin(2 * std::numbers::pi * frequency * static_cast<double>(t++) / kRate);
            bank.Process();
            EXPECT_TRUE(bank.Ready());
        }
        std::vector<double> out(static_cast<size_t>(bank.BandCount()));
        bank.GetLevels(out.data(), bank.BandCount());
        for (double& level : out)
            level = -20 * std::log10(level * std::numbers::sqrt2);
        return out;
    }
};

// The relative attenuation limits of class 1 fractional-octave filters at
// the breakpoints of the octave filter, G = 10^0.3: the passband at the
// centre, the band edges G^(±1/2), and the stop band one and two octaves
// away (minimum attenuation only). For 1/b-octave filters the breakpoints
// above the centre move to 1 + (G^(1/2b) − 1) / (G^(1/2) − 1) · (G^x − 1)
// and those below to their reciprocals.
struct ClassLimit {
    double x; // breakpoint exponent of G for the octave filter
    double minAttenuation;
    double maxAttenuation;
};
constexpr ClassLimit kCentre{0.0, -0.4, 0.4};
constexpr ClassLimit kEdge{0.5, 1.2, 5.3};
constexpr ClassLimit kOneOctave{1.0, 16.6, 1e9};
constexpr ClassLimit kTwoOctaves{2.0, 40.5, 1e9};

double breakpoint(int b, double x, bool above)
{
    const double g = std::pow(10.0, 0.3);
    const double omega = 1 + (std::pow(g, 1.0 / (2 * b)) - 1) / (std::pow(g, 0.5) - 1) * (std::pow(g, x) - 1);
    return above ? omega : 1 / omega;
}

struct ToneCase {
    int bandsPerOctave;
    int stages;
    int band;
    ClassLimit limit;
    bool above;
};

TEST_F(OctaveBank, TonesAtBandCentresEdgesAndBeyondMeetTheClassOneLimits)
{
    // Bands of the top octave and of octaves reached through one and two
    // halvings of the rate.
    const ToneCase cases[] = {
        {1, 2, 2, kCentre, true},     {1, 2, 1, kCentre, true},      {1, 2, 0, kCentre, true},
        {1, 2, 1, kEdge, true},       {1, 2, 1, kEdge, false},       {1, 2, 2, kEdge, false},
        {1, 2, 0, kEdge, true},       {1, 2, 1, kOneOctave, true},   {1, 2, 1, kOneOctave, false},
        {1, 3, 1, kTwoOctaves, true}, {3, 2, 8, kCentre, true},      {3, 2, 4, kCentre, true},
        {3, 2, 0, kCentre, true},     {3, 2, 4, kEdge, true},        {3, 2, 4, kEdge, false},
        {3, 2, 7, kEdge, true},       {3, 2, 1, kEdge, false},       {3, 2, 4, kOneOctave, true},
        {3, 2, 4, kOneOctave, false}, {3, 2, 4, kTwoOctaves, false}, {12, 1, 17, kCentre, true},
        {12, 1, 5, kEdge, true},      {24, 1, 30, kCentre, true},    {24, 1, 30, kEdge, false},
    };
    for (const ToneCase& c : cases) {
        std::vector<double> centre(static_cast<size_t>(c.bandsPerOctave * (c.stages + 1)));
        SignalAnalysis::OctaveBandCenters(65536, c.bandsPerOctave, centre.data(),
                                          static_cast<int>(centre.size()));
        const double f =
            centre[static_cast<size_t>(c.band)] * breakpoint(c.bandsPerOctave, c.limit.x, c.above);
        const std::vector<double> a = attenuations(c.bandsPerOctave, c.stages, f);
        const double got = a[static_cast<size_t>(c.band)];
        EXPECT_GE(got, c.limit.minAttenuation)
            << c.bandsPerOctave << " band " << c.band << " at " << f << " Hz";
        EXPECT_LE(got, c.limit.maxAttenuation)
            << c.bandsPerOctave << " band " << c.band << " at " << f << " Hz";
    }
}

TEST_F(OctaveBank, ToneAtACentreLeavesTheOtherOctavesDown)
{
    // 1 kHz in an eleven-octave 1/1 bank: band 6 carries the tone, every
    // band two or more octaves away is at least 40 dB down.
    const std::vector<double> a = attenuations(1, 10, 1000.0, 2.0);
    ASSERT_EQ(a.size(), 11u);
    EXPECT_NEAR(a[6], 0.0, 0.4);
    for (size_t i = 0; i < a.size(); ++i) {
        if (i + 2 <= 6 || i >= 8) {
            EXPECT_GT(a[i], 40.5) << i;
        }
    }
}

TEST_F(OctaveBank, BuffersOfSeveralBlocksAndTheirLevels)
{
    std::vector<double> block(2, 1.0);
    OctaveFilterBank bank;
    ASSERT_TRUE(bank.Init(block.data(), 2, {3, 3, 65536}));
    EXPECT_EQ(bank.BandCount(), 12);
    EXPECT_EQ(bank.BufferLength(), 8);
    EXPECT_EQ(bank.GetLowestOctaveLength(), 1);
    // Eight samples make a buffer: levels after every fourth block only.
    for (int i = 1; i <= 8; ++i) {
        bank.Process();
        EXPECT_EQ(bank.Ready(), i % 4 == 0) << i;
    }
    std::vector<double> levels(12, -1.0);
    bank.GetLevels(levels.data(), 11); // a wrong count copies nothing
    EXPECT_EQ(levels[0], -1.0);
    bank.GetLevels(levels.data(), 12);
    EXPECT_NE(levels[11], -1.0);

    EXPECT_TRUE(bank.Matches(block.data(), 2, {3, 3, 65536}));

    // Blocks of 3 into buffers of 8: the samples left over start the next
    // buffer, so levels come after 9, 18 and 24 samples.
    std::vector<double> odd(3, 0.5);
    OctaveFilterBank uneven;
    ASSERT_TRUE(uneven.Init(odd.data(), 3, {3, 1, 65536}));
    for (int i = 1; i <= 8; ++i) {
        uneven.Process();
        EXPECT_EQ(uneven.Ready(), i == 3 || i == 6 || i == 8) << i;
    }
    EXPECT_FALSE(bank.Matches(block.data(), 2, {3, 3, 32768}));
    EXPECT_FALSE(bank.Matches(block.data(), 4, {3, 3, 65536}));
}

// Eleven 1/3-octave bands at 65536 Hz, as the octave page measures.
constexpr int kRate = 65536;
constexpr int kStages = 10;
constexpr int kThirds = 3;

std::vector<double> third_octave_centres()
{
    std::vector<double> centres(kThirds * (kStages + 1));
    SignalAnalysis::OctaveBandCenters(kRate, kThirds, centres.data(), static_cast<int>(centres.size()));
    return centres;
}

// Tones at band centres, each at its own amplitude (peak), from sample `t`
// on; faded in as a measurement starts when `fade` is given: sample k of the
// first `fade` samples is scaled by (1 − cos(2πk / (2·fade − 1))) / 2.
struct Tones {
    std::vector<int> bands;
    std::vector<double> peaks;
    long long fade = 0;
    long long t = 0;

    void Fill(std::vector<double>& block, const std::vector<double>& centres)
    {
        for (double& x : block) {
            double v = 0.0;
            for (size_t i = 0; i < bands.size(); ++i)
                v += peaks[i] * std::sin(2 * std::numbers::pi * centres[static_cast<size_t>(bands[i])] *
                                         double(t) / kRate);
            if (t >= 0 && t < fade)
                v *= (1 - std::cos(2 * std::numbers::pi * double(t) / (2.0 * double(fade) - 1))) / 2;
            x = v;
            ++t;
        }
    }
};

TEST_F(OctaveBank, AnyBlockLengthGivesTheLevelsOfTheContinuousSignal)
{
    // The buffer is the next multiple of 2^stages that holds a block, so
    // that no halving is odd: before, blocks of 1984 made buffers of 1984
    // whose odd halvings dropped a sample each, and 31.25 Hz read 99 % low.
    // Every band holding a tone reads its RMS, averaged by energy over 4 s
    // after 4 s of start.
    const std::vector<double> centres = third_octave_centres();
    const std::vector<int> bands = {0, 4, 7, 20}; // 12.4, 31.25, 62.5 and 1260 Hz
    const std::vector<double> peaks = {1.0, 0.5, 2.0, 0.25};
    const struct {
        int block;
        int buffer;
    } cases[] = {{8192, 8192}, {1984, 2048}, {1000, 1024}, {3001, 3072}, {1025, 2048}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        std::vector<double> block(static_cast<size_t>(c.block));
        OctaveFilterBank bank;
        ASSERT_TRUE(bank.Init(block.data(), c.block, {kStages, kThirds, kRate}));
        EXPECT_EQ(bank.BufferLength(), c.buffer);
        Tones tones{bands, peaks};
        std::vector<double> energy(static_cast<size_t>(bank.BandCount()), 0.0);
        std::vector<double> levels(energy.size());
        int updates = 0;
        while (tones.t < 8LL * kRate) {
            tones.Fill(block, centres);
            bank.Process();
            if (!bank.Ready() || tones.t < 4LL * kRate)
                continue;
            bank.GetLevels(levels.data(), bank.BandCount());
            for (size_t i = 0; i < levels.size(); ++i)
                energy[i] += levels[i] * levels[i];
            ++updates;
        }
        ASSERT_GT(updates, 0);
        for (size_t i = 0; i < bands.size(); ++i) {
            const double level = std::sqrt(energy[static_cast<size_t>(bands[i])] / updates);
            EXPECT_NEAR(level, peaks[i] / std::numbers::sqrt2, 0.01 * peaks[i] / std::numbers::sqrt2)
                << centres[static_cast<size_t>(bands[i])] << " Hz";
        }
    }
}

TEST_F(OctaveBank, AfterAFadedStartEveryBandReadsRightFromTheFirstBuffer)
{
    // A measurement fades the signal in over its start (1 s), and the
    // lowest octaves answer seconds late. The four buffers that follow the
    // fade by the bank's low-octave delay (one reading, and four averaged)
    // read what a bank that has heard the tones for 20 s reads at the same
    // time (within 0.5 %), and every tone within 2 % besides the ripple of
    // the buffer's few samples; before, the first buffer after a 1-s start
    // read 12.4 Hz 48 % low. Tones in every other band (neighbours would
    // beat in the 0.125-s buffers), two groups for every centre from
    // 12.4 Hz to 62.5 Hz, with 1260 Hz.
    const std::vector<double> centres = third_octave_centres();
    constexpr int kBlock = 8192; // 0.125 s: 8 samples of the lowest octave
    std::vector<double> block(kBlock);
    OctaveFilterBank bank;
    ASSERT_TRUE(bank.Init(block.data(), kBlock, {kStages, kThirds, kRate}));
    const double delay = bank.GetLowOctaveDelaySeconds();
    // The decimation filters alone reach 1.34 s back; the narrow bands of
    // the lowest octave ring for seconds more.
    EXPECT_GT(delay, 86.0 * 1023 / kRate);
    EXPECT_LT(delay, 5.0);
    const std::vector<int> groups[] = {{0, 2, 4, 6, 20}, {1, 3, 5, 7, 20}};
    const std::vector<double> peaks = {1.0, 1.5, 0.8, 1.2, 0.5};
    const struct {
        const char* what;
        double fullLevelSeconds;
        bool right;
    } cases[] = {
        {"the delay at full level", delay, true},
        // The start as it was: buffers at once after the fade.
        {"no time at full level", 0.0, false},
    };
    double worstTone = 0.0;
    double worstSteady = 0.0;
    for (const auto& c : cases) {
        for (const std::vector<int>& bands : groups) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(bands.front());
            const long long start =
                kRate + static_cast<long long>(std::ceil(c.fullLevelSeconds * kRate / kBlock)) * kBlock;
            ASSERT_TRUE(bank.Init(block.data(), kBlock, {kStages, kThirds, kRate}));
            std::vector<double> steadyBlock(kBlock);
            OctaveFilterBank steady;
            ASSERT_TRUE(steady.Init(steadyBlock.data(), kBlock, {kStages, kThirds, kRate}));
            Tones faded{bands, peaks, kRate};
            Tones heard{bands, peaks, 0, start - 20LL * kRate};
            while (faded.t < start) {
                faded.Fill(block, centres);
                bank.Process();
            }
            while (heard.t < start) {
                heard.Fill(steadyBlock, centres);
                steady.Process();
            }
            double worst = 0.0;
            for (int buffer = 0; buffer < 4; ++buffer) {
                faded.Fill(block, centres);
                bank.Process();
                heard.Fill(steadyBlock, centres);
                steady.Process();
                ASSERT_TRUE(bank.Ready());
                std::vector<double> levels(static_cast<size_t>(bank.BandCount()));
                std::vector<double> steadyLevels(levels.size());
                bank.GetLevels(levels.data(), bank.BandCount());
                steady.GetLevels(steadyLevels.data(), steady.BandCount());
                for (size_t i = 0; i < bands.size(); ++i) {
                    const auto band = static_cast<size_t>(bands[i]);
                    const double want = peaks[i] / std::numbers::sqrt2;
                    const double fromSteady = std::fabs(levels[band] / steadyLevels[band] - 1);
                    const double fromTone = std::fabs(levels[band] / want - 1);
                    // The band's octave from the lowest: 8 samples at 64 Hz, and
                    // twice as many at twice the rate each octave up.
                    const int octave = bands[i] / kThirds;
                    const double ripple =
                        dsptest::sampled_rms_ripple(centres[band], 64.0 * (1 << octave), 8 << octave);
                    worst = std::max(worst, fromSteady);
                    if (!c.right)
                        continue;
                    EXPECT_LT(fromSteady, 0.005) << "buffer " << buffer << ", " << centres[band] << " Hz";
                    EXPECT_LT(fromTone, 0.02 + ripple)
                        << "buffer " << buffer << ", " << centres[band] << " Hz";
                    worstSteady = std::max(worstSteady, fromSteady);
                    worstTone = std::max(worstTone, fromTone);
                }
            }
            if (!c.right)
                EXPECT_GT(worst, 0.2);
        }
    }
    RecordProperty("largest_deviation_from_the_tone_percent", std::to_string(100 * worstTone));
    RecordProperty("largest_deviation_from_steady_state_percent", std::to_string(100 * worstSteady));
}

TEST_F(OctaveBank, InitRefusesWhatItCannotBuild)
{
    std::vector<double> block(16);
    OctaveFilterBank bank;
    for (const int bands : {0, 2, 6, 48})
        EXPECT_FALSE(bank.Init(block.data(), 16, {2, bands, 65536})) << bands;
    EXPECT_FALSE(bank.Init(nullptr, 16, {2, 3, 65536}));
    EXPECT_FALSE(bank.Init(block.data(), 0, {2, 3, 65536}));
    EXPECT_EQ(bank.BandCount(), 0);

    // A folder without the band designs, and a file whose blocks are not
    // the designs of the bands (the nearest block is not taken).
    kr7test::TempDir dir;
    SetCoefDirectory(dir.path().wstring());
    EXPECT_FALSE(bank.Init(block.data(), 16, {2, 1, 65536}));
    std::ofstream(dir / "oct1.txt") << "15000\n1 0 0 1 0 0\n1 0 0 1 0 0\n1 0 0 1 0 0\n1 0 0 1 0 0\n"
                                       "1 0 0 1 0 0\n0\n1\n1\n";
    EXPECT_FALSE(bank.Init(block.data(), 16, {2, 1, 65536}));
    EXPECT_EQ(bank.BandCount(), 0);
}

TEST(OctaveBankSettle, SecondsFromTheSamplingRate)
{
    const struct {
        int rate;
        float seconds;
    } cases[] = {{65536, 1.0f}, {32768, 2.0f}, {16384, 4.0f}, {8192, 8.0f},
                 {4096, 10.0f}, {256, 10.0f},  {0, 1.0f}};
    std::vector<double> block(8);
    SetCoefDirectory(dsptest::shipped_coef_dir());
    for (const auto& c : cases) {
        OctaveFilterBank bank;
        ASSERT_TRUE(bank.Init(block.data(), 8, {0, 1, c.rate}));
        EXPECT_EQ(bank.GetSettleSeconds(), c.seconds) << c.rate;
    }
    SetCoefDirectory(L"");
}

// Weightings at the exact base-ten frequencies 1000 · 10^(n / 10) against
// the standard's tabulated values (0.1 dB) and their class 1 tolerances.
struct WeightingCase {
    int n;
    double a;
    double c;
    double tolPlus;
    double tolMinus;
};

TEST(FrequencyWeighting, AAndCAtTheTabulatedFrequencies)
{
    const WeightingCase cases[] = {
        {-17, -50.5, -6.2, 2.5, 2.5}, {-15, -39.4, -3.0, 2.0, 1.5}, {-10, -19.1, -0.3, 1.5, 1.5},
        {-8, -13.4, -0.1, 1.5, 1.5},  {-5, -6.6, 0.0, 1.4, 1.4},    {-3, -3.2, 0.0, 1.4, 1.4},
        {-1, -0.8, 0.0, 1.4, 1.4},    {0, 0.0, 0.0, 1.1, 1.1},      {1, 0.6, 0.0, 1.4, 1.4},
        {3, 1.2, -0.2, 1.6, 1.6},     {4, 1.3, -0.3, 1.6, 1.6},     {6, 1.0, -0.8, 1.6, 1.6},
        {8, -0.1, -2.0, 2.1, 2.6},    {10, -2.5, -4.4, 2.6, 3.6},   {12, -6.6, -8.5, 3.5, 17.0},
    };
    for (const WeightingCase& c : cases) {
        const double f = 1000 * std::pow(10.0, c.n / 10.0);
        const double a = 20 * std::log10(SignalAnalysis::WeightA(f));
        const double cw = 20 * std::log10(SignalAnalysis::WeightC(f));
        EXPECT_NEAR(a, c.a, 0.1) << f;
        EXPECT_NEAR(cw, c.c, 0.1) << f;
        EXPECT_LE(a, c.a + c.tolPlus) << f;
        EXPECT_GE(a, c.a - c.tolMinus) << f;
        EXPECT_LE(cw, c.c + c.tolPlus) << f;
        EXPECT_GE(cw, c.c - c.tolMinus) << f;
    }
}

TEST(FrequencyWeighting, BAndDCurvesAndBandWeights)
{
    // B of the older sound level meter standard; D without an offset is
    // 0 dB at 1 kHz.
    const struct {
        double f;
        double db;
    } b[] = {{31.62, -17.1}, {125.9, -4.2}, {501.2, -0.3}, {1000.0, 0.0}, {3981.0, -0.7}};
    for (const auto& c : b)
        EXPECT_NEAR(20 * std::log10(SignalAnalysis::WeightB(c.f)), c.db, 0.1) << c.f;
    EXPECT_NEAR(20 * std::log10(SignalAnalysis::WeightD(1000.0)), 0.0, 0.1);
    for (double (*w)(double) :
         {SignalAnalysis::WeightA, SignalAnalysis::WeightB, SignalAnalysis::WeightC, SignalAnalysis::WeightD})
        EXPECT_EQ(w(0.0), 0.0);

    // Eleven 1/1 bands at 65536 Hz: band 6 is centred on 1 kHz.
    std::vector<double> weights(11);
    SignalAnalysis::OctaveBandWeights(1, 65536, 1, weights.data(), 11);
    EXPECT_NEAR(weights[6], 1.0, 0.002);
    EXPECT_NEAR(weights[10], SignalAnalysis::WeightA(16000.0), 1e-12);
    EXPECT_NEAR(weights[0], SignalAnalysis::WeightA(15.625), 1e-12);
    for (const int kind : {0, 5, -1}) {
        SignalAnalysis::OctaveBandWeights(kind, 65536, 1, weights.data(), 11);
        for (double w : weights)
            EXPECT_EQ(w, 1.0) << kind;
    }
}

TEST(FrequencyWeighting, OverallLevelsWithAndWithoutWeights)
{
    const double levels[] = {3.0, 4.0};
    const double weights[] = {1.0, 0.5};
    double overall = 0.0;
    double weighted = -1.0;
    SignalAnalysis::OverallLevels(levels, weights, 2, &overall, &weighted);
    EXPECT_DOUBLE_EQ(overall, 5.0);
    EXPECT_DOUBLE_EQ(weighted, std::sqrt(13.0));
    SignalAnalysis::OverallLevels(levels, nullptr, 2, &overall, &weighted);
    EXPECT_DOUBLE_EQ(overall, 5.0);
    EXPECT_EQ(weighted, 0.0);
}

} // namespace
