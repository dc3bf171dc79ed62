/*
 * Checks how DataProcessorDensity turns the values of an inner DC processor into counts of a
 * logarithmic histogram. A test puts a number in a DC source, pushes one sample and polls; the
 * density passes the value to DensityOutput, which counts it and keeps readings, logs and progress
 * for the checks. The fixture shares the source, its fresh flag and the output between the
 * processor and the test body. Inner factory or hub inputs are set before Init, hub inputs also
 * need Connect, and StartReading comes last. Besides the shape of the distributions, the tests
 * cover readings ended by their value count, a time limit or Stop.
 */
#include "dsp/processors/densityprocessor.h"

#include "core/base/recordstatus.h"
#include "dsp/processors/staticprocessors.h"
#include "model/buffer/densityhistogram.h"
#include "tests/dsp/processors/arrayinputs.h"
#include "tests/dsp/processors/recordingoutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>

namespace
{

using namespace SignalAnalysis;

// Counts the density values into a histogram as the density buffer does.
struct DensityOutput : RecordingOutput {
    void CountDensityValue(double value, bool first) override
    {
        // Without clearing at the first value, a second reading would pile onto the first: two
        // readings of three values would total 6 instead of 3.
        if (first)
            histogram.Clear();
        k7700::DensityCounter(histogram).Add(value);
    }
    void WriteDensityLog() override { logged.push_back(histogram.Total()); }
    void SetProgress(int seconds) override { progress.push_back(seconds); }
    k7700::DensityHistogram histogram; // base 2, five classes per base
    std::vector<uint32_t> logged;      // the values counted at each log
    std::vector<int> progress;
};

// A density of DC values: one DC value per engine cycle, one engine cycle
// per sample at a rate of 1 Hz, so the density time is the value count.
class DensityOfDc : public ::testing::Test
{
  protected:
    // At 1 Hz with one value per cycle, make(3) gives a reading that completes at its third value.
    // The processor comes back already started and works on fixture members by address, so it must
    // not run once the fixture is gone.
    std::unique_ptr<DataProcessorDensity> make(double seconds)
    {
        CellSettings cell;
        cell.dataType = 34;
        cell.innerType = 15;
        cell.sampleRate = 1.0;
        cell.densitySeconds = seconds;
        auto p = std::make_unique<DataProcessorDensity>(cell);
        // The return type is spelled out because the two returns differ in type: nullptr and a
        // pointer to the derived processor.
        p->SetInnerFactory(
            [this](const CellSettings& inner, ProcessorOutput* out) -> std::unique_ptr<DataProcessor> {
                auto dc = std::make_unique<DataProcessorDc>(inner);
                dc->SetDcSource(&dc_, &fresh_);
                if (!dc->Init(out))
                    return nullptr;
                return dc;
            });
        // ASSERT_TRUE can't stand here: it returns without a value, and this function has to
        // return one.
        EXPECT_TRUE(p->Init(&out_));
        p->StartReading();
        return p;
    }

    void cycle(DataProcessor& p, double value)
    {
        dc_ = value;
        fresh_ = 1;
        p.ProcessSample(0.0, 0);
        p.Poll();
    }

    // Expected share of |v| in class b of width w for a distribution whose
    // magnitudes have the cumulative distribution cdf.
    static double share(const std::function<double(double)>& cdf, int b, double w)
    {
        // Class b spans 10^(b·w) to 10^((b+1)·w). With five classes per factor of 2, w is
        // log10(2)/5 ≈ 0.0602, so class 0 covers 1 to about 1.149 and class 5 starts at 2.
        return cdf(std::pow(10.0, (b + 1) * w)) - cdf(std::pow(10.0, b * w));
    }

    void expect_distribution(const std::function<double(double)>& cdf, int values, double slack)
    {
        const k7700::DensityStep step(out_.histogram);
        // Classes -40 to 9 cover magnitudes from 2^-8 ≈ 0.004 to 2^2 = 4, enough for the sine's
        // amplitude of 3 and for eight deviations of the noise.
        for (int b = -40; b < 10; ++b) {
            const double expected = values * share(cdf, b, step.step()) / 2; // half of each sign
            for (const auto* map : {&out_.histogram.positive, &out_.histogram.negative}) {
                const auto it = map->find(b);
                const double got = it == map->end() ? 0.0 : double(it->second);
                // A random count scatters by about the square root of its expectation, so slack
                // counts standard deviations; the extra 2 keeps nearly empty classes from failing
                // on a single value. With 100 expected and slack 4, the count may be off by 42.
                EXPECT_NEAR(got, expected, slack * std::sqrt(expected) + 2) << "class " << b;
            }
        }
    }

    double dc_ = 0.0;
    uint8_t fresh_ = 0;
    DensityOutput out_;
};

TEST_F(DensityOfDc, ASineGivesTheArcsineDistribution)
{
    constexpr int kValues = 20000;
    auto p = make(kValues);
    // The half step keeps the samples off the sine's zeros, so they split evenly between the
    // signs, as expect_distribution assumes.
    for (int k = 0; k < kValues; ++k)
        cycle(*p, 3.0 * std::sin(2 * std::numbers::pi * (k + 0.5) / kValues));
    ASSERT_EQ(p->Counted(), 0u); // the reading completed and restarted
    ASSERT_FALSE(out_.readings.empty());
    EXPECT_TRUE(out_.readings.back().complete);
    EXPECT_EQ(out_.readings.back().header.averagesDone, kValues);
    EXPECT_EQ(out_.histogram.Total(), uint32_t(kValues));
    // |3 sin φ| ≤ m with probability (2/π) asin(m / 3).
    expect_distribution([](double m) { return 2 / std::numbers::pi * std::asin(std::min(m / 3, 1.0)); },
                        kValues, 0.5);
    // The densest classes lie just below the amplitude.
    const int top = k7700::DensityStep(out_.histogram).BandOf(2.99);
    // 2.99 falls in class 7 (2.64 to 3.03), where the arcsine law puts about 3150 positive values,
    // against about 700 in class 4 (1.74 to 2).
    EXPECT_GT(out_.histogram.positive[top], out_.histogram.positive[top - 3]);
}

TEST_F(DensityOfDc, TheInnerDcProcessorReadsTheHubInputsOfItsDensity)
{
    ArrayInputs inputs;
    inputs.dc = {0.0, 0.0, 0.0, 0.0};
    inputs.fresh = 1;
    CellSettings cell;
    cell.dataType = 34;
    cell.innerType = 15;
    cell.sampleRate = 1.0;
    cell.densitySeconds = 4;
    cell.dcChannels[0] = 1;
    DataProcessorDensity p(cell);
    p.SetInputs(&inputs);
    ASSERT_TRUE(p.Init(&out_)) << "the inner DC value comes at Connect";
    ASSERT_TRUE(p.Connect(0));
    p.StartReading();
    for (const double v : {1.0, 2.0, 4.0, 8.0}) {
        // The other channels stay at 0, so reading a wrong one would leave the positive classes
        // checked below empty.
        inputs.dc[1] = v;
        p.ProcessSample(0.0, 0);
        p.Poll();
    }
    EXPECT_EQ(out_.histogram.Total(), 4u);
    // 1, 2, 4 and 8 sit on class edges, where rounding decides the class, so BandOf is asked
    // instead of fixing the numbers.
    const k7700::DensityStep step(out_.histogram);
    for (const double v : {1.0, 2.0, 4.0, 8.0})
        EXPECT_GE(out_.histogram.positive[step.BandOf(v)], 1u) << v;

    cell.dcChannels[0] = 7;
    DataProcessorDensity beyond(cell);
    beyond.SetInputs(&inputs);
    ASSERT_TRUE(beyond.Init(nullptr));
    // The inputs hold four DC values, so channel 7 does not exist; Init still passes and Connect
    // is the step that refuses.
    EXPECT_FALSE(beyond.Connect(0));
}

TEST_F(DensityOfDc, GaussianNoiseGivesTheNormalDistribution)
{
    constexpr int kValues = 20000;
    auto p = make(kValues);
    // The seed is fixed, but the draws still scatter around the curve, hence a slack of 4 where
    // the evenly sampled sine gets by with 0.5.
    std::mt19937 random(3);
    std::normal_distribution<double> normal(0.0, 0.5);
    for (int k = 0; k < kValues; ++k)
        cycle(*p, normal(random));
    EXPECT_EQ(out_.histogram.Total(), uint32_t(kValues));
    // |N(0, 0.5)| ≤ m with probability erf(m / (0.5 √2)).
    expect_distribution([](double m) { return std::erf(m / (0.5 * std::numbers::sqrt2)); }, kValues, 4.0);
}

TEST_F(DensityOfDc, EveryValueIsStoredAndTheTimeEndsTheReading)
{
    auto p = make(3);
    for (const double v : {1.0, 3.0, 0.3})
        cycle(*p, v);
    EXPECT_TRUE(p->IsDone());
    cycle(*p, 7.0); // after the reading: not counted
    p->StartReading();
    for (const double v : {-3.0, 0.0, 5.0})
        cycle(*p, v);
    // Each counted value stores one reading, so two runs of three make six; the 7.0 between them
    // adds none.
    ASSERT_EQ(out_.readings.size(), 6u);
    EXPECT_FALSE(out_.readings[1].complete);
    EXPECT_TRUE(out_.readings[2].complete);
    // The second reading counted -3, 0 and 5 afresh: class 7 of each sign
    // holds 3, the zero count 0, 5 lies in class 11.
    EXPECT_TRUE(out_.readings[5].complete);
    EXPECT_EQ(out_.histogram.zeroCount, 1u);
    // The class is 5·log2|v| rounded down: 7.92 gives 7 for -3, and 11.6 gives 11 for 5.
    EXPECT_EQ(out_.histogram.negative.at(7), 1u);
    EXPECT_EQ(out_.histogram.positive.at(11), 1u);
    EXPECT_EQ(out_.histogram.Total(), 3u);
}

// An overloaded block marks the density reading and does not end it: every
// value of its time is counted, and the complete reading carries the
// channel's warning bit.
TEST_F(DensityOfDc, AnOverloadedBlockMarksTheReadingWithoutEndingIt)
{
    CellSettings cell;
    cell.dataType = 34;
    cell.innerType = 15;
    cell.sampleRate = 1.0;
    cell.densitySeconds = 4;
    DataProcessorDensity p(cell);
    p.SetInnerFactory(
        [this](const CellSettings& inner, ProcessorOutput* out) -> std::unique_ptr<DataProcessor> {
            auto dc = std::make_unique<DataProcessorDc>(inner);
            dc->SetDcSource(&dc_, &fresh_);
            // Init runs before the move, and the move must be explicit because a conditional
            // expression does not move a local by itself.
            return dc->Init(out) ? std::move(dc) : nullptr;
        });
    ChannelLists channel; // the module's DC channel 0
    channel.Add(true, 0);
    p.SetChannels(channel);
    ASSERT_TRUE(p.Init(&out_));
    p.StartReading();
    ChannelFlags overloaded;
    overloaded.dcOverload[0] = true;
    for (const double v : {1.0, 2.0, 4.0, 8.0}) {
        // The flags arrive once, after the first value, so the bit checked at the end must have
        // been kept through the remaining cycles.
        if (v == 2.0)
            p.ApplyChannelFlags(overloaded);
        cycle(p, v);
    }
    EXPECT_TRUE(p.IsDone());
    EXPECT_EQ(out_.histogram.Total(), 4u);
    ASSERT_FALSE(out_.readings.empty());
    EXPECT_TRUE(out_.readings.back().complete);
    EXPECT_EQ(out_.readings.back().header.status & k7700::kStatusChannelBits, 0x1u);
}

TEST_F(DensityOfDc, ACompletedReadingIsLoggedOnlyWithTheLogOn)
{
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        // The switch is static and shared by all density processors, so it is turned off again at
        // the end for the tests that follow.
        DataProcessorDensity::SetLogDensity(on);
        out_.logged.clear();
        auto p = make(3);
        cycle(*p, 1.0);
        cycle(*p, 2.0);
        EXPECT_TRUE(out_.logged.empty()) << "the reading is not complete yet";
        cycle(*p, 4.0);
        EXPECT_EQ(out_.logged, on ? std::vector<uint32_t>{3} : std::vector<uint32_t>{});
    }
    DataProcessorDensity::SetLogDensity(false);
}

TEST_F(DensityOfDc, AReadingEndedByItsTimeIsLoggedAndAStoppedOneIsNot)
{
    DataProcessorDensity::SetLogDensity(true);
    int64_t now = 0;
    CellSettings cell;
    cell.dataType = 34;
    cell.innerType = 15;
    cell.sampleRate = 1.0;
    cell.densitySeconds = 1000; // the time ends the reading first
    cell.timeLimit = 2 * 10000000;
    DataProcessorDensity p(cell);
    p.SetInnerFactory(
        [this](const CellSettings& inner, ProcessorOutput* out) -> std::unique_ptr<DataProcessor> {
            auto dc = std::make_unique<DataProcessorDc>(inner);
            dc->SetDcSource(&dc_, &fresh_);
            return dc->Init(out) ? std::move(dc) : nullptr;
        });
    // Time moves only when the test changes now, which is declared before the processor and so
    // outlives it.
    p.SetClock([&] { return now; });
    ASSERT_TRUE(p.Init(&out_));
    EXPECT_EQ(out_.progress, std::vector<int>{0}) << "the progress starts from 0";
    p.StartReading();
    cycle(p, 1.0);
    cycle(p, 2.0);
    EXPECT_TRUE(out_.logged.empty());
    // Reaching the limit exactly is enough, and a poll without a new sample notices it; 2 of the
    // 1000 values are logged.
    now = 2 * 10000000;
    p.Poll();
    EXPECT_TRUE(p.IsDone());
    EXPECT_EQ(out_.logged, std::vector<uint32_t>{2});

    // Stopped, the reading ends without being logged.
    p.StartReading();
    cycle(p, 1.0);
    p.Stop();
    // This poll gives the stopped reading the same chance to be logged as the timed one had; the
    // size stays 1.
    p.Poll();
    EXPECT_EQ(out_.logged.size(), 1u);
    DataProcessorDensity::SetLogDensity(false);
}

TEST(DensityProcessor, AnInnerTypeWithoutAProcessorIsRefused)
{
    // 34 is the density's own type, so a density cannot be nested in another.
    for (const int inner : {0, 34, 999}) {
        CellSettings cell;
        cell.dataType = 34;
        cell.innerType = inner;
        DataProcessorDensity p(cell);
        EXPECT_FALSE(p.Init(nullptr)) << inner;
    }
}

} // namespace
