#include "dsp/processors/ordfullspecprocessor.h"

#include "core/base/undef.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <initializer_list>

using namespace SignalAnalysis;

namespace
{

constexpr int kPerRev = 512; // 16 Hz at 8192 Hz
constexpr int kRevs = 8;
constexpr int kLines = 2 * 3 * kRevs + 1; // orders −3 … +3
constexpr int kCentre = kLines / 2;

CellSettings cell_of(int type, double angleA, double angleB)
{
    CellSettings cell;
    cell.dataType = type;
    cell.fullSpectrum = type == 29;
    cell.sampleRate = 8192.0;
    cell.fmax = 400.0;
    cell.revolutions = kRevs;
    cell.valueCount = kLines;
    cell.window = static_cast<int>(WindowType::Rectangular);
    cell.readings = 1000;
    cell.angleA = angleA;
    cell.angleB = angleB;
    return cell;
}

struct Result {
    std::vector<StoredReading> readings;
};

// A forward whirl of order 1 (radius 1) and a backward whirl of order 2
// (radius 0.4) seen by probes at angles a and b. A time limit (100-ns
// units) makes a clock that moves on a second with every reading.
// With a drift (in orders) the forward whirl turns slowly against the
// shaft, so its phase moves on from block to block.
Result run(double a, double b, double minSine = 0.5, int64_t timeLimit = 0, int averages = 1,
           double drift = 0.0)
{
    DataProcessorOrdAnalyzer m1(cell_of(56, a, b)), m2(cell_of(56, a, b));
    CellSettings cell = cell_of(29, a, b);
    cell.minSensorAngleSine = minSine;
    cell.timeLimit = timeLimit;
    cell.averages = averages;
    DataProcessorOrdFullSpecNew full(cell);
    RecordingOutput o1, o2, out;
    full.SetClock([&] { return int64_t(out.readings.size()) * 10'000'000; });
    EXPECT_TRUE(m1.Init(&o1));
    EXPECT_TRUE(m2.Init(&o2));
    EXPECT_TRUE(full.Init(&out));
    EXPECT_TRUE(full.SetDependencyInput(&m1, &m2));
    for (DataProcessor* p : std::initializer_list<DataProcessor*>{&m1, &m2, &full})
        p->StartReading();
    const double ka = a * M_PI / 180, kb = b * M_PI / 180;
    for (int i = 0; i < 40 * kPerRev; ++i) {
        const double th = 2 * M_PI * i / kPerRev;
        const double c1 = std::cos(th * (1 + drift)) + 0.4 * std::cos(2 * th);
        const double c2 = std::sin(th * (1 + drift)) - 0.4 * std::sin(2 * th);
        const uint8_t mark = i % kPerRev == 0 ? 1 : 0;
        m1.ProcessSample(-(c1 * std::sin(ka) + c2 * std::cos(ka)), mark);
        m2.ProcessSample(-(c1 * std::sin(kb) + c2 * std::cos(kb)), mark);
        for (DataProcessor* p : std::initializer_list<DataProcessor*>{&m1, &m2, &full})
            p->Poll();
    }
    return {out.readings};
}

} // namespace

TEST(OrdFullSpecProcessor, ForwardAndBackwardOrdersFallOnTheirSides)
{
    // The second probe at the greater angle turns the spectrum end to end.
    struct Case {
        double a, b;
        int sign; // +1: forward orders on the positive side
    };
    for (const Case c : {Case{90, 0, 1}, Case{0, 90, -1}, Case{135, 45, 1}}) {
        SCOPED_TRACE(testing::Message() << c.a << "° / " << c.b << "°");
        const Result r = run(c.a, c.b);
        ASSERT_GE(r.readings.size(), 2u);
        for (const StoredReading& s : r.readings) {
            ASSERT_EQ(s.spectrum.size(), size_t(kLines));
            EXPECT_NEAR(s.spectrum[size_t(kCentre + c.sign * kRevs)], 1.0 / std::sqrt(2.0), 1e-3);
            EXPECT_NEAR(s.spectrum[size_t(kCentre - c.sign * 2 * kRevs)], 0.4 / std::sqrt(2.0), 1e-3);
            EXPECT_NEAR(s.spectrum[size_t(kCentre - c.sign * kRevs)], 0.0, 1e-3);
            EXPECT_NEAR(s.spectrum[size_t(kCentre + c.sign * 2 * kRevs)], 0.0, 1e-3);
            EXPECT_EQ(s.spectrum[size_t(kCentre)], 0.0);
        }
    }
}

TEST(OrdFullSpecProcessor, ProbesNearlyInLineGiveNoValues)
{
    // 170° apart: |sin| below 0.5; a lenient angle check lets the cell run.
    // Each block still counts as an average: the reading completes after
    // as many blocks as one with values.
    for (int averages : {1, 3}) {
        SCOPED_TRACE(averages);
        const Result r = run(0, 170, 0.1, 0, averages);
        ASSERT_GE(r.readings.size(), 3u);
        for (size_t i = 0; i < r.readings.size(); ++i) {
            const StoredReading& s = r.readings[i];
            EXPECT_EQ(s.header.averagesDone, int(i % size_t(averages)) + 1);
            EXPECT_EQ(s.complete, (i + 1) % size_t(averages) == 0) << i;
            for (double a : s.spectrum)
                EXPECT_TRUE(k7700::is_undef(a));
        }
    }
}

TEST(OrdFullSpecProcessor, TimeLimitedReadingAveragesWithEnvelopesUntilItsTimeIsUp)
{
    // A Density or MinMax cell: every block is one more average, from the
    // second on with the lines' minimum and maximum (scaled like the
    // lines), until the clock ends the reading after two seconds.
    const Result r = run(90, 0, 0.5, 20'000'000);
    ASSERT_GE(r.readings.size(), 3u);
    const size_t forward = size_t(kCentre + kRevs);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const StoredReading& s = r.readings[i];
        EXPECT_EQ(s.complete, i == 2);
        EXPECT_EQ(s.header.averagesDone, int(i) + 1);
        EXPECT_NEAR(s.spectrum[forward], 1.0 / std::sqrt(2.0), 1e-3);
        if (i == 0)
            continue; // one average has no range yet
        ASSERT_EQ(s.minimum.size(), size_t(kLines));
        ASSERT_EQ(s.maximum.size(), size_t(kLines));
        EXPECT_NEAR(s.minimum[forward], 1.0 / std::sqrt(2.0), 1e-3);
        EXPECT_NEAR(s.maximum[forward], 1.0 / std::sqrt(2.0), 1e-3);
    }
}

TEST(OrdFullSpecProcessor, AveragedBlocksStoreThePhaseOfTheirLineSum)
{
    // The forward whirl's phase moves on by about 45° a block. Averaged
    // over two blocks, the stored phase is that of the sum of the two
    // blocks' lines, as each block alone gives them.
    const double drift = 1.0 / 64;
    const Result single = run(90, 0, 0.5, 0, 1, drift);
    const Result paired = run(90, 0, 0.5, 0, 2, drift);
    const size_t forward = size_t(kCentre + kRevs);
    ASSERT_GE(single.readings.size(), 2u);
    ASSERT_GE(paired.readings.size(), 2u);
    const auto line = [&](size_t i) {
        const StoredReading& s = single.readings[i];
        return std::polar(s.spectrum[forward], s.phase[forward] * M_PI / 180);
    };
    EXPECT_GT(std::fabs(std::remainder(single.readings[1].phase[forward] - single.readings[0].phase[forward],
                                       360.0)),
              30.0);
    ASSERT_TRUE(paired.readings[1].complete);
    EXPECT_NEAR(paired.readings[1].phase[forward], std::arg(line(0) + line(1)) * 180 / M_PI, 1e-6);
}
