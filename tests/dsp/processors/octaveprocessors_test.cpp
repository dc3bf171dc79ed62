/*
 * Drives the octave-band processors with synthetic tones and checks the band spectra, sound levels
 * and equivalent levels they store. The signal never passes through ProcessSample: a test fills
 * block_, the filter bank turns it into band values, and the processor picks up that update when
 * its next sample arrives. Poll then releases it for the following update, so the order fill,
 * Process, ProcessSample, Poll matters. The bank and its input buffer belong to the fixture and
 * are shared by the helpers. Expected values follow from a sine's RMS, amplitude / √2, times scale
 * and weighting.
 */
#include "dsp/processors/octaveprocessors.h"

#include "dsp/coeffiles.h"
#include "tests/dsp/chains.h"
#include "tests/dsp/processors/arrayinputs.h"
#include "tests/dsp/processors/recordingoutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace
{

using namespace SignalAnalysis;

constexpr int kRate = 65536;
constexpr int kBlock = 8192; // one bank update every 1/8 s

// SetBands only overwrites the latest values, so StoreReading copies them beside each reading.
// That keeps bandReadings[i] and totalReadings[i] matched to readings[i], provided the processor
// delivers its bands before it stores.
struct BandOutput : RecordingOutput {
    void SetBands(const double* b, int n, double linear, double weighted, double overall) override
    {
        bands.assign(b, b + n);
        totals = {linear, weighted, overall};
    }
    std::vector<double> bands;
    std::vector<double> totals;
    std::vector<std::vector<double>> bandReadings;
    std::vector<std::vector<double>> totalReadings;
    void StoreReading(const ReadingHeader& header, bool complete, bool forced) override
    {
        RecordingOutput::StoreReading(header, complete, forced);
        bandReadings.push_back(bands);
        totalReadings.push_back(totals);
    }
};

// A signal of amplitude a(t) at frequency f.
struct Tone {
    // In hertz at kRate, the rate at which block_ is filled, even when the bank is set to a lower
    // rate.
    double frequency;
    std::function<double(double seconds)> amplitude;
};

Tone steady(double frequency, double amplitude)
{
    return {frequency, [amplitude](double) { return amplitude; }};
}

class OctaveProcessors : public ::testing::Test
{
  protected:
    void SetUp() override { SetCoefDirectory(dsptest::shipped_coef_dir()); }
    void TearDown() override { SetCoefDirectory(L""); }

    // averagingLength counts samples of the lowest octave. With 11 octaves each update brings 8192
    // >> 10 = 8 of them, so 8 gives a reading per update and 64 one per second.
    static CellSettings cell_of(int type, int bands, int averagingLength)
    {
        CellSettings cell;
        cell.dataType = type;
        cell.sampleRate = kRate;
        cell.octaveBands = bands;
        cell.averagingLength = averagingLength;
        return cell;
    }

    // A bank of the cell's settings over block_; the processor reads it.
    std::unique_ptr<OctaveBankProcessor> make(const CellSettings& cell, ProcessorOutput& output)
    {
        // The bank is given a pointer into block_, so the vector must not be resized afterwards.
        // Assigning the same size again for a later case reuses the storage.
        block_.assign(kBlock, 0.0);
        EXPECT_TRUE(bank_.Init(block_.data(), kBlock, octave_bank_settings(cell)));
        std::unique_ptr<OctaveBankProcessor> processor(
            dynamic_cast<OctaveBankProcessor*>(CreateProcessor(cell).release()));
        // ASSERT_NE cannot be used in a function that returns a value, so a failure is recorded
        // here and the caller stops on the null pointer.
        EXPECT_NE(processor, nullptr);
        if (!processor)
            return nullptr;
        processor->SetOctaveBank(&bank_);
        EXPECT_TRUE(processor->Init(&output));
        return processor;
    }

    // `blocks` blocks of the tone; each bank update is followed by one
    // sample for the processor and the engine's Poll. The bank runs `settle`
    // blocks before the reading starts.
    void run(OctaveBankProcessor& processor, const Tone& tone, int blocks, int settle = 4)
    {
        for (int b = 0; b < settle + blocks; ++b) {
            // The settling blocks reach the bank but not the processor, which keeps the filters'
            // switch-on transient out of the reading.
            if (b == settle)
                processor.StartReading();
            next_block(tone);
            if (b >= settle) {
                // The sample's value does not matter, since the levels come from the bank; the
                // call only lets the processor see the new update.
                processor.ProcessSample(0.0, 0);
                processor.Poll();
            }
        }
    }

    void next_block(const Tone& tone)
    {
        for (double& x : block_) {
            // t_ runs on across blocks, so the sine has no phase jump at a block border. It starts
            // at 0 for each test, because the fixture is built anew, but not for each case within
            // one test.
            const double s = static_cast<double>(t_++) / kRate;
            x = tone.amplitude(s) * std::sin(2 * std::numbers::pi * tone.frequency * s);
        }
        bank_.Process();
    }

    long long t_ = 0;
    std::vector<double> block_;
    OctaveFilterBank bank_;
};

double db(double ratio)
{
    return 20 * std::log10(ratio);
}

TEST_F(OctaveProcessors, OctaveSpectrumOfAToneWithItsTotalsAndWeighting)
{
    // A weighting applies only over the full audio range (range 0); range 5
    // (10 octaves at 2048 Hz) leaves the bands unweighted.
    const struct {
        int range;
        int octaves;
        int rate;
        int weighting;
        double frequency;
        bool weighted;
    } cases[] = {{0, 11, 65536, 0, 1000.0, false},
                 {0, 11, 65536, 1, 1000.0, true},
                 {0, 11, 65536, 1, 125.0, true},
                 {5, 10, 2048, 1, 250.0, false}};
    for (const auto& c : cases) {
        CellSettings cell = cell_of(19, 3, 8);
        cell.octaveRange = c.range;
        cell.octaves = c.octaves;
        cell.octaveRate = c.rate;
        cell.weighting = c.weighting;
        cell.averages = 4;
        cell.scale = -2.0; // its magnitude scales the bands
        BandOutput out;
        auto p = make(cell, out);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Weights().empty(), !c.weighted) << c.range;
        // The tone's frequency at the bank's rate: a lower bank rate stands
        // for a signal slowed down by the same factor.
        run(*p, steady(c.frequency * 65536.0 / c.rate, 1.5), 4);
        ASSERT_EQ(out.readings.size(), 4u) << c.range; // one per update: 8 / (8192 >> 10)
        EXPECT_TRUE(out.readings.back().complete);
        EXPECT_FALSE(out.readings[2].complete);
        EXPECT_EQ(out.readings.back().header.averagesDone, 4);
        // The magnitude of the scale times the sine's RMS: 2 · 1.5 / √2 = 2.12.
        const double rms = 2.0 * 1.5 / std::numbers::sqrt2;
        const std::vector<double>& totals = out.totalReadings.back();
        EXPECT_NEAR(db(totals[0] / rms), 0.0, 0.1) << c.range;
        // Without weighting the weighted total is expected to be 0, not a copy of the linear one,
        // so the overall total is then the linear total.
        const double weight = c.weighted ? WeightA(c.frequency) : 0.0;
        EXPECT_NEAR(totals[1], weight * totals[0], 0.02 * rms) << c.range;
        EXPECT_DOUBLE_EQ(totals[2], std::max(totals[0], totals[1]));
        // The band that holds the tone carries it, weighted when weighted.
        const std::vector<double>& bands = out.bandReadings.back();
        std::vector<double> centres(bands.size());
        OctaveBandCenters(c.rate, 3, centres.data(), static_cast<int>(centres.size()));
        size_t k = 0;
        // Stops at the first centre not below 99 % of the tone, which tolerates rounding in the
        // computed centres; the bound on k keeps the index valid if none qualifies.
        while (k + 1 < centres.size() && centres[k] < c.frequency * 0.99)
            ++k;
        EXPECT_NEAR(bands[k] / rms, c.weighted ? WeightA(centres[k]) : 1.0, 0.05) << c.range;
    }
}

TEST_F(OctaveProcessors, ExponentialAveragingStoresEveryPeriodAndNeverCompletes)
{
    CellSettings cell = cell_of(19, 1, 8);
    cell.averages = 3;
    cell.specAveraging = TimeAverager::Exponential;
    BandOutput out;
    auto p = make(cell, out);
    ASSERT_NE(p, nullptr);
    run(*p, steady(1000.0, 1.0), 6);
    ASSERT_EQ(out.readings.size(), 6u);
    for (size_t i = 0; i < out.readings.size(); ++i) {
        EXPECT_FALSE(out.readings[i].complete) << i;
        // The count climbs 1, 2, 3 and then stays at the configured 3 averages while readings go
        // on.
        EXPECT_EQ(out.readings[i].header.averagesDone, static_cast<int32_t>(std::min<size_t>(i + 1, 3))) << i;
    }
    EXPECT_FALSE(p->IsDone());
}

TEST_F(OctaveProcessors, SoundLevelOfAToneAgainstItsWeighting)
{
    // 64 samples of the lowest octave per level: eight updates, one second.
    const double kBand99 = 62.5 * std::pow(2.0, 2.0 / 3); // a 1/3-octave centre
    const struct {
        int weighting;
        double frequency;
        double factor;
    } cases[] = {
        {0, 1000.0, 1.0}, {1, 1000.0, 1.0}, {1, kBand99, WeightA(kBand99)}, {3, 62.5, WeightC(62.5)}};
    for (const auto& c : cases) {
        CellSettings cell = cell_of(20, 3, 64);
        cell.weighting = c.weighting;
        RecordingOutput out;
        auto p = make(cell, out);
        ASSERT_NE(p, nullptr);
        // 64 samples at 8 per update make 8 updates, just what the 8 measured blocks supply for a
        // single reading.
        EXPECT_EQ(p->SmoothingLength(), 8u);
        // Tones at band centres: the band's weight is the tone's.
        run(*p, steady(c.frequency, 0.2), 8, 16);
        ASSERT_EQ(out.readings.size(), 1u) << c.frequency;
        EXPECT_TRUE(out.readings[0].complete);
        EXPECT_NEAR(db(out.readings[0].value / (0.2 / std::numbers::sqrt2)), db(c.factor), 0.1)
            << c.weighting << " " << c.frequency;
        EXPECT_EQ(out.rawValues.back(), out.readings[0].value); // one average: the value itself
    }
}

TEST_F(OctaveProcessors, EquivalentLevelIsTheEnergyMeanOverItsTime)
{
    // Two seconds: amplitude 1 for the first, 3 for the second; the
    // equivalent level is √((1² / 2 + 3² / 2) / 2).
    CellSettings cell = cell_of(21, 3, 2 * 64);
    RecordingOutput out;
    auto p = make(cell, out);
    ASSERT_NE(p, nullptr);
    // The reading starts after the 4 settling blocks, at 0.5 s, so the step to amplitude 3 at 1.5
    // s falls in the middle of its two seconds. The mean square is (0.5 + 4.5) / 2 = 2.5.
    const Tone tone{1000.0, [](double s) { return s < 4 * kBlock / double(kRate) + 1.0 ? 1.0 : 3.0; }};
    run(*p, tone, 16);
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_NEAR(db(out.readings[0].value / std::sqrt(2.5)), 0.0, 0.1);
    EXPECT_TRUE(p->IsDone());
}

TEST_F(OctaveProcessors, OneBankUpdatePerEngineCycle)
{
    CellSettings cell = cell_of(20, 1, 8); // every update makes a level
    // With more than one average the first level does not complete the reading, so the processor
    // can still accept the second update.
    cell.averages = 5;
    RecordingOutput out;
    auto p = make(cell, out);
    ASSERT_NE(p, nullptr);
    p->StartReading();
    const Tone tone = steady(1000.0, 1.0);
    next_block(tone);
    p->ProcessSample(0.0, 0);
    next_block(tone); // a second update before the engine polls
    p->ProcessSample(0.0, 0);
    EXPECT_EQ(out.readings.size(), 1u);
    p->Poll();
    // No new block is made here: the second reading comes from the update held back until Poll.
    p->ProcessSample(0.0, 0);
    EXPECT_EQ(out.readings.size(), 2u);
}

TEST_F(OctaveProcessors, WithHubInputsTheBankComesAtEveryConnect)
{
    CellSettings cell = cell_of(20, 3, 64);
    RecordingOutput out;
    block_.assign(kBlock, 0.0);
    ArrayInputs inputs;
    auto p = CreateProcessor(cell);
    ASSERT_NE(p, nullptr);
    auto& octave = dynamic_cast<OctaveBankProcessor&>(*p);
    p->SetInputs(&inputs);
    // With inputs set, Init succeeds without a bank and Connect becomes the step that fails for
    // lack of one.
    ASSERT_TRUE(p->Init(&out)) << "the bank comes later";
    EXPECT_FALSE(p->Connect(2)) << "no bank for the channel";
    EXPECT_EQ(inputs.bankRequests, std::vector<int>{2});
    ASSERT_TRUE(bank_.Init(block_.data(), kBlock, octave_bank_settings(cell)));
    inputs.bank = &bank_;
    inputs.bankInput = block_.data();
    inputs.bankBlock = kBlock;
    ASSERT_TRUE(p->Connect(2));
    // Prepared for the bank it was given: as SoundLevelOfAToneAgainstItsWeighting.
    EXPECT_EQ(octave.SmoothingLength(), 8u);
    run(octave, steady(1000.0, 0.2), 8, 16);
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_NEAR(db(out.readings[0].value / (0.2 / std::numbers::sqrt2)), 0.0, 0.1);
}

TEST_F(OctaveProcessors, WithoutABankTheCellIsRefused)
{
    for (const int type : {19, 20, 21}) {
        auto p = CreateProcessor(cell_of(type, 3, 8));
        ASSERT_NE(p, nullptr) << type;
        InitReport report;
        // Neither inputs nor a bank are set, so there is nowhere a bank could come from later and
        // Init itself must refuse.
        EXPECT_FALSE(p->Init(nullptr, &report)) << type;
        EXPECT_EQ(report.errorCode, kInitErrorMeasSettings) << type;
    }
}

} // namespace
