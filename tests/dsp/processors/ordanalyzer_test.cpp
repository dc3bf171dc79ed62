#include "dsp/processors/ordanalyzer.h"

#include "recordingoutput.h"
#include "runup.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace SignalAnalysis;

using namespace runup;

namespace
{

// Lines of a spectrum result as RMS amplitudes.
double line_amplitude(const OrderSpectrumResult& r, int k)
{
    return std::hypot(r.spectrum[2 * k], r.spectrum[2 * k + 1]);
}

} // namespace

TEST(OrdAnalyzer, RunUpOrderSpectrumHoldsEachOrderAtItsAmplitude)
{
    DataProcessorOrdAnalyzer p(analyzer_cell());
    RecordingOutput out;
    ASSERT_TRUE(p.Init(&out));
    const OrderSpectrumResult* spec = p.RegisterSpectrum({WindowType::Hanning, 0, 0}, true, 2);
    const OrderLineValue* first = p.RegisterValue({WindowType::Rectangular, 0, 0}, kRevs, 1);
    EXPECT_EQ(p.PulseDivisor(), 2);
    p.StartReading();

    RunUp run(5.0, 25.0, 8.0);
    std::vector<double> speeds;
    std::vector<int> lengths;
    run.Run(p, out, [&](int i) {
        ASSERT_NE(spec->spectrum, nullptr);
        const double speed = *p.GetSpeedPtr();
        speeds.push_back(speed);
        lengths.push_back(spec->count);
        EXPECT_DOUBLE_EQ(out.readings.back().header.speed, speed);
        // The block's speed lies between the speeds of its ends.
        const double t = i / kFs;
        EXPECT_LT(speed, 5.0 + 2.5 * t);
        EXPECT_GT(speed, 5.0 + 2.5 * (t - (kRevs + 2) / speed));
        EXPECT_GE(spec->lines - 1, 2 * kRevs);
        for (const Order& o : kOrders) {
            const int line = int(std::lround(o.order * kRevs));
            EXPECT_NEAR(line_amplitude(*spec, line), o.amplitude / std::sqrt(2.0), 0.01 * o.amplitude)
                << "order " << o.order << " at " << speed << " Hz";
        }
        // Between the orders the lines hold (almost) nothing.
        EXPECT_LT(line_amplitude(*spec, 12), 0.01);
        EXPECT_LT(line_amplitude(*spec, 24), 0.01);
        EXPECT_NEAR(std::hypot(first->re, first->im), 1.0 / std::sqrt(2.0), 0.01);
    });
    ASSERT_GE(speeds.size(), 8u);
    EXPECT_LT(speeds.front(), 8.0);
    EXPECT_GT(speeds.back(), 20.0);
    // The plan follows the speed: slower blocks need more lines.
    EXPECT_GT(lengths.front(), lengths.back());
    // Blocks begin every second mark: each starts an even number of marks
    // after the first.
    EXPECT_EQ(out.readings.back().header.status & 0x180u, 0u);
}

TEST(OrdAnalyzer, ResampledBlockFollowsTheShaftAngle)
{
    DataProcessorOrdAnalyzer p(analyzer_cell());
    RecordingOutput out;
    ASSERT_TRUE(p.Init(&out));
    const OrderSpectrumResult* block = p.RegisterSpectrum({WindowType::Rectangular, 0, 0}, false, 2);
    p.StartReading();
    RunUp run(6.0, 18.0, 6.0);
    int blocks = 0;
    std::vector<long> starts;
    run.Run(p, out, [&](int) {
        ++blocks;
        // The completing mark closes the last neighbour; the block's first
        // sample is the mark N + 1 revolutions back.
        const long first = long(run.marks.size()) - 1 - (kRevs + 1);
        starts.push_back(first);
        const int perRev = block->count / kRevs;
        ASSERT_EQ(block->count % kRevs, 0);
        double worst = 0.0;
        for (int m = 0; m < block->count; ++m) {
            const double theta = 2.0 * M_PI * (double(first) + double(m) / perRev);
            worst = std::max(worst, std::fabs(block->samples[m] - shaft_signal(theta)));
        }
        // A mark falls up to one sample after the revolution's start.
        EXPECT_LT(worst, 0.05) << "block from revolution " << first;
    });
    EXPECT_GE(blocks, 4);
    // With the half order registered, blocks are an even number of
    // revolutions apart, so the half order keeps its phase.
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_EQ((starts[i] - starts[0]) % 2, 0);
}

TEST(OrdAnalyzer, UserSpeedMakesItsOwnPulses)
{
    constexpr double kSpeed = 12.5;
    DataProcessorOrdAnalyzer p(analyzer_cell(kSpeed));
    RecordingOutput out;
    ASSERT_TRUE(p.Init(&out));
    const OrderLineValue* second = p.RegisterValue({WindowType::Hanning, 0, 0}, 2 * kRevs, 1);
    p.StartReading();
    for (int i = 0; i < int(4 * kFs); ++i) {
        p.ProcessSample(shaft_signal(2 * M_PI * kSpeed * i / kFs), 0);
        p.Poll();
    }
    ASSERT_GE(out.readings.size(), 3u);
    EXPECT_NEAR(*p.GetSpeedPtr(), kSpeed, 0.01);
    // The record keeps its speed; the block's speed is not written over it.
    EXPECT_EQ(out.readings.back().header.speed, -1.0);
    EXPECT_NEAR(std::hypot(second->re, second->im), 0.5 / std::sqrt(2.0), 0.005);
}

TEST(OrdAnalyzer, SpeedOutsideTheTrackingRangeEndsTheReading)
{
    struct Case {
        const char* what;
        double speed; // Hz of the tacho marks; 0: none at all
        uint32_t status;
    };
    const Case cases[] = {
        {"no tacho", 0.0, kStatusNoTrigger},
        {"revolutions shorter than fmax allows", 500.0, kStatusSpeedTooHigh},
        {"a revolution longer than the lowest speed allows", 0.5, kStatusNoTrigger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CellSettings cell = analyzer_cell();
        cell.readings = 0;
        DataProcessorOrdAnalyzer p(cell);
        RecordingOutput out;
        ASSERT_TRUE(p.Init(&out));
        p.StartReading();
        const int period = c.speed > 0 ? int(kFs / c.speed) : 0;
        for (int i = 0; i < int(2 * kFs) && out.readings.empty(); ++i)
            p.ProcessSample(0.0, period && i % period == 0 ? 1 : 0);
        ASSERT_EQ(out.readings.size(), 1u);
        EXPECT_EQ(out.readings[0].header.status & (kStatusNoTrigger | kStatusSpeedTooHigh), c.status);
        EXPECT_TRUE(p.IsDone());
    }
}

TEST(OrdAnalyzer, PostProcessorIsNamedByChannelRateRevolutionsAndCount)
{
    // One post-processor for every registration, named once in the log with
    // the channel counted from 1.
    MainLogCapture log;
    CellSettings cell = analyzer_cell(12.5);
    cell.channel = 2;
    cell.measurementCount = 7;
    DataProcessorOrdAnalyzer master(cell);
    RecordingOutput out;
    ASSERT_TRUE(master.Init(&out));
    master.RegisterSpectrum(WindowSettings{WindowType::Hanning, 0.0f, 0.0f}, true, 2);
    master.RegisterValue(WindowSettings{WindowType::Hanning, 0.0f, 0.0f}, 8, 2);
    EXPECT_EQ(
        log.Count(
            "(ch = 3, fs = 8192, revs = 8, user speed = 12.5, meas cnt = 7) OrdaPostProcessor: created"),
        1);
    EXPECT_EQ(log.Count("OrdaPostProcessor: register spectrum winParam = 0"), 1);
    EXPECT_EQ(log.Count("OrdaPostProcessor: register value winParam = 0, line = 8"), 1);
}
