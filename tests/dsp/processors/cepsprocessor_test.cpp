/*
 * Checks the cepstrum and the frequency response processors against signals whose results can be
 * worked out by hand. Seeded noise is shaped by a known echo or a short filter and fed in, as
 * blocks for the cepstrum and as pairs of reference and response for the frequency response.
 * Outputs derived from the recording output copy the arrays handed to them, and the tests compare
 * these with the theory or with a second processor. Averaging, overlap, refused settings, a window
 * changed during a run and pretrigger frames are covered as well.
 */
#include "dsp/processors/cepsprocessor.h"

#include "tests/dsp/processors/recordingoutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace
{

using namespace SignalAnalysis;

constexpr double kRate = 8192.0;

// Keeps the cepstra, which come without trigger marks.
struct CepstrumOutput : RecordingOutput {
    // The copy goes into the reading being gathered, so each cepstrum can be read later from the
    // record of its own entry in `readings`.
    void SetTimeRecord(const double* samples, const uint8_t* marks, int n) override
    {
        EXPECT_EQ(marks, nullptr);
        current.record.assign(samples, samples + n);
    }
};

// The tests count samples in frames of 1024, which follows from the 400 lines; changing the lines
// changes all their expected counts.
CellSettings cell_of(int type, int averages)
{
    CellSettings cell;
    cell.dataType = type;
    cell.sampleRate = kRate;
    cell.lines = 400; // frames of 1024
    cell.averages = averages;
    cell.window = 1; // rectangular
    cell.window2 = 1;
    return cell;
}

// The seed makes runs repeatable, but the standard leaves the algorithm of normal_distribution to
// the library, so results are compared within tolerances that must not depend on exact values.
std::vector<double> white_noise(int n, unsigned seed, double sigma = 1.0)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, sigma);
    std::vector<double> x(static_cast<size_t>(n));
    for (double& v : x)
        v = normal(random);
    return x;
}

// ------------------------------------------------------------- cepstrum

TEST(CepstrumProcessor, AnEchoShowsAtItsDelay)
{
    // Noise plus its echo 0.6 as strong, 37 samples later: the log spectrum
    // ripples with period fs / 37, so the cepstrum peaks at quefrency 37.
    constexpr int kDelay = 37;
    // The extra 37 samples give the very first output sample its echo. In the loop s[i + 37] is
    // the direct sound and s[i] the sound 37 samples earlier.
    const std::vector<double> s = white_noise(4 * 1024 + kDelay, 5);
    std::vector<double> x(4 * 1024);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = s[i + kDelay] + 0.6 * s[i];
    auto p = CreateProcessor(cell_of(22, 4));
    ASSERT_NE(p, nullptr);
    CepstrumOutput out;
    ASSERT_TRUE(p->Init(&out));
    p->StartReading();
    p->ProcessBlock(x.data(), nullptr, int(x.size()));
    // Each of the four frames puts out a reading of the average so far, and the fourth alone
    // completes it.
    ASSERT_EQ(out.readings.size(), 4u);
    EXPECT_TRUE(out.readings.back().complete);
    EXPECT_FALSE(out.readings[2].complete);
    EXPECT_EQ(out.readings.back().header.averagesDone, 4);
    const std::vector<double>& c = out.readings.back().record;
    // Half a frame: the cepstrum of 1024 samples is symmetric, so the other half would add
    // nothing.
    ASSERT_EQ(c.size(), 512u);
    EXPECT_EQ(c[0], c[1]); // quefrency 0 shows its neighbour
    // The echo's peak stands out from everything beyond the first lags.
    const auto peak = std::max_element(c.begin() + 5, c.end());
    EXPECT_EQ(peak - c.begin(), kDelay);
    // A copy, because nth_element reorders its range and `peak` still points into c.
    std::vector<double> rest(c.begin() + 5, c.end());
    std::nth_element(rest.begin(), rest.begin() + rest.size() / 2, rest.end());
    // Measured against the median, which the peak itself hardly moves, unlike a mean.
    EXPECT_GT(*peak, 5 * rest[rest.size() / 2]);
}

TEST(CepstrumProcessor, OverlapGivesANewCepstrumEveryHalfFrame)
{
    CellSettings cell = cell_of(22, 100);
    cell.overlap = 50;
    auto p = CreateProcessor(cell);
    CepstrumOutput out;
    ASSERT_TRUE(p->Init(&out));
    p->StartReading();
    // The first frame takes 1024 samples and each further one 512 more, so 2560 samples give 1 + 3
    // = 4 cepstra.
    const std::vector<double> x = white_noise(1024 + 3 * 512, 2);
    p->ProcessBlock(x.data(), nullptr, int(x.size()));
    EXPECT_EQ(out.readings.size(), 4u);
}

TEST(CepstrumProcessor, CellsWithoutAFrameAreRefused)
{
    for (const int type : {22, 11}) {
        // No lines, a negative number, and one far too large for a frame. The processor is still
        // created; it is Init that refuses and reports the reason.
        for (const int lines : {0, -5, 1 << 30}) {
            CellSettings cell = cell_of(type, 1);
            cell.lines = lines;
            auto p = CreateProcessor(cell);
            ASSERT_NE(p, nullptr);
            InitReport report;
            EXPECT_FALSE(p->Init(nullptr, &report)) << type << " " << lines;
            EXPECT_EQ(report.errorCode, kInitErrorMeasSettings);
        }
    }
}

// --------------------------------------------------- frequency response

struct FrespOutput : RecordingOutput {
    // Each call overwrites the previous arrays, so after a run the members hold the latest
    // average. Spectra have `lines` entries, the time block has `samples`.
    void SetFrequencyResponse(const FrequencyResponseArrays& a) override
    {
        magnitude.assign(a.magnitude, a.magnitude + a.lines);
        phase.assign(a.phase, a.phase + a.lines);
        coherence.assign(a.coherence, a.coherence + a.lines);
        re.assign(a.re, a.re + a.lines);
        spectrumX.assign(a.spectrumX, a.spectrumX + a.lines);
        timeX.assign(a.timeX, a.timeX + a.samples);
    }
    std::vector<double> magnitude, phase, coherence, re, spectrumX, timeX;
};

// y = h * x with h = 0.5, 0.3, 0.2 (a short low-pass), plus white noise of
// sigma `noise` that the reference does not see.
struct Measured {
    FrespOutput out;
    std::vector<double> x;
};

// Returns its results through m because ASSERT macros need a void function. The processor ends
// with this call, while the copies in m.out remain.
void measure(Measured& m, CellSettings cell, double noise, int frames)
{
    const int n = frames * 1024;
    // Two extra samples at the front give the filter its past from the first output on, so x[i +
    // 2] is the reference sample that belongs to y[i].
    m.x = white_noise(n + 2, 11);
    // Another seed than for x, as noise correlated with the reference would not lower the
    // coherence as expected.
    const std::vector<double> e = white_noise(n, 12, noise);
    std::vector<double> y(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        y[size_t(i)] =
            0.5 * m.x[size_t(i + 2)] + 0.3 * m.x[size_t(i + 1)] + 0.2 * m.x[size_t(i)] + e[size_t(i)];
    auto p = CreateProcessor(cell);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->Init(&m.out));
    p->StartReading();
    for (int i = 0; i < n; ++i)
        p->ProcessPair(m.x[size_t(i + 2)], y[size_t(i)], 0);
}

std::complex<double> filter_response(double f)
{
    // One sample of delay at frequency f, so the filter's three taps become powers 0, 1 and 2 of
    // z. At f = 0 the response is 0.5 + 0.3 + 0.2 = 1.
    const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * f / kRate);
    return 0.5 + 0.3 * z + 0.2 * z * z;
}

TEST(FrespProcessor, ResponseAndCoherenceOfAKnownFilter)
{
    // H1 of the filter and a coherence of 1 without noise; with noise of
    // variance σ² the coherence is |H|² / (|H|² + σ²).
    for (const double noise : {0.0, 0.3}) {
        // Noise makes the estimates scatter, and more averages reduce that; without noise 16
        // frames are enough.
        const int frames = noise > 0.0 ? 128 : 16;
        Measured m;
        measure(m, cell_of(11, frames), noise, frames);
        ASSERT_EQ(m.out.readings.size(), size_t(frames)) << noise;
        EXPECT_TRUE(m.out.readings.back().complete);
        EXPECT_EQ(m.out.readings.back().header.averagesDone, frames);
        for (const int line : {20, 100, 250, 380}) {
            const double f = line * kRate / 1024;
            const std::complex<double> h = filter_response(f);
            EXPECT_NEAR(m.out.magnitude[size_t(line)], std::abs(h), 0.03 + 0.1 * noise)
                << noise << " " << line;
            EXPECT_NEAR(m.out.phase[size_t(line)], std::arg(h) * 180 / std::numbers::pi, 4.0)
                << noise << " " << line;
            // std::norm is the squared magnitude, and the reference has variance 1. With |H|² =
            // 0.16 and noise 0.3 this gives 0.16 / (0.16 + 0.09) = 0.64.
            const double expected = std::norm(h) / (std::norm(h) + noise * noise);
            EXPECT_NEAR(m.out.coherence[size_t(line)], expected, 0.08) << noise << " " << line;
        }
        // The reference's time block is the last frame's.
        EXPECT_EQ(m.out.timeX.back(), m.x[m.x.size() - 1]);
    }
}

TEST(FrespProcessor, LowCoherenceLinesAreZeroedAboveTheMinimum)
{
    // Noise that leaves the high lines (small |H|) with a coherence of
    // about 0.65.
    for (const double minimum : {0.0, 0.8}) {
        CellSettings cell = cell_of(11, 16);
        cell.minimalCoherence = minimum;
        Measured m;
        measure(m, cell, 0.3, 16);
        ASSERT_FALSE(m.out.readings.empty());
        int zeroed = 0;
        // Line 0 carries nothing (the engine clears it).
        for (size_t i = 1; i < m.out.coherence.size(); ++i) {
            // Both arrays are tested, so a line counts as zeroed when magnitude and real part have
            // been cleared together.
            if (m.out.magnitude[i] == 0.0 && m.out.re[i] == 0.0) {
                ++zeroed;
                EXPECT_LT(m.out.coherence[i], minimum) << i; // the coherence itself stays
            }
        }
        if (minimum == 0.0) {
            // No coherence is below a minimum of 0, so nothing may be cleared.
            EXPECT_EQ(zeroed, 0);
        } else {
            EXPECT_GT(zeroed, 0);
        }
    }
}

TEST(FrespProcessor, AWindowChangedInTheCellsSettingsRestartsTheAverageWithIt)
{
    // After two frames the response channel's window turns exponential:
    // the average starts again, and its first frame is that of a processor
    // prepared with the new window. Before, the windows stayed as prepared.
    CellSettings cell = cell_of(11, 4);
    cell.window = cell.window2 = 0; // hanning on both
    const std::vector<double> x = white_noise(3 * 1024, 21);
    const std::vector<double> y = white_noise(3 * 1024, 22);
    FrespOutput out;
    auto p = CreateProcessor(cell);
    ASSERT_TRUE(p->Init(&out));
    p->StartReading();
    for (int i = 0; i < 2 * 1024; ++i)
        p->ProcessPair(x[size_t(i)], y[size_t(i)], 0);
    ASSERT_EQ(out.readings.size(), 2u);
    EXPECT_EQ(out.readings[1].header.averagesDone, 2);
    const CellWindow exponential{3, 0.0f, 30.0f};
    // Index 1 is the response channel. The window is changed in the output, not in `cell`, so the
    // running processor has to pick it up from there.
    out.windows[1] = exponential;
    for (int i = 2 * 1024; i < 3 * 1024; ++i)
        p->ProcessPair(x[size_t(i)], y[size_t(i)], 0);
    ASSERT_EQ(out.readings.size(), 3u);
    // 1 and not 3: the two frames taken with the old window are dropped from the average.
    EXPECT_EQ(out.readings[2].header.averagesDone, 1);

    // Gives the same window to the second channel of the cell, for a fresh processor that sees
    // nothing but the third frame.
    set_window(cell, exponential, true);
    FrespOutput want;
    auto q = CreateProcessor(cell);
    ASSERT_TRUE(q->Init(&want));
    q->StartReading();
    for (int i = 2 * 1024; i < 3 * 1024; ++i)
        q->ProcessPair(x[size_t(i)], y[size_t(i)], 0);
    ASSERT_EQ(want.readings.size(), 1u);
    ASSERT_EQ(out.magnitude.size(), want.magnitude.size());
    for (size_t k = 1; k < want.magnitude.size(); ++k) {
        EXPECT_NEAR(out.magnitude[k], want.magnitude[k], 1e-9 * (1.0 + want.magnitude[k])) << "line " << k;
        EXPECT_NEAR(out.phase[k], want.phase[k], 1e-6) << "line " << k;
    }
}

TEST(FrespProcessor, PretriggerFramesStartWithTheSamplesBeforeTheTrigger)
{
    CellSettings cell = cell_of(11, 1);
    cell.freeRunning = false;
    // 10 percent of 1024 is 102.4, cut to 102 whole samples.
    cell.triggerPosition = 10; // 102 of 1024 samples before the trigger
    FrespOutput out;
    auto p = CreateProcessor(cell);
    ASSERT_TRUE(p->Init(&out));
    p->StartReading();
    // Each reference sample equals its own index, so the time block tells directly which samples
    // the frame took: 398 to 1421 for the trigger at 500.
    for (int i = 0; i < 2000; ++i)
        p->ProcessPair(double(i), -double(i), i == 500 ? 1 : 0);
    // Without free running the single trigger gives a single frame, although 2000 samples were
    // fed.
    ASSERT_EQ(out.readings.size(), 1u);
    ASSERT_EQ(out.timeX.size(), 1024u);
    EXPECT_EQ(out.timeX[0], 500.0 - 102);
    EXPECT_EQ(out.timeX[102], 500.0);
    EXPECT_EQ(out.readings[0].header.triggerOffset, 102);
}

} // namespace
