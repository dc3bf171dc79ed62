#include "dsp/processors/fullspectrumprocessor.h"

#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace SignalAnalysis;

namespace
{

constexpr int kN = 256;
constexpr int kLines = 201; // −100 … +100 lines
constexpr int kZero = kLines / 2;
constexpr double kFs = 256.0;

CellSettings full_cell(double angleA, double angleB, int averages = 1, int kind = 0)
{
    CellSettings cell;
    cell.dataType = 4;
    cell.fullSpectrum = true;
    cell.sampleRate = kFs;
    cell.lines = 100;
    cell.valueCount = kLines;
    cell.lineSpacing = 1.0;
    cell.x0 = -100.0;
    cell.window = 1;
    cell.window2 = 1;
    cell.averages = averages;
    cell.specAveraging = kind;
    cell.angleA = angleA;
    cell.angleB = angleB;
    return cell;
}

// What two probes at angles a and b (degrees) see of the motion
// u = ru cos(ωt), v = rv sin(ωt) (a forward circle for ru = rv).
void probes(double a, double b, double f, double ru, double rv, std::vector<double>& x,
            std::vector<double>& y)
{
    x.resize(kN);
    y.resize(kN);
    const double ka = a * M_PI / 180, kb = b * M_PI / 180;
    for (int i = 0; i < kN; ++i) {
        const double u = ru * std::cos(2 * M_PI * f * i / kFs), v = rv * std::sin(2 * M_PI * f * i / kFs);
        x[size_t(i)] = u * std::cos(ka) + v * std::sin(ka);
        y[size_t(i)] = u * std::cos(kb) + v * std::sin(kb);
    }
}

} // namespace

TEST(FullSpectrumProcessor, CircularOrbitFallsOnOneSide)
{
    // The side follows the probes' order: with the second probe at the
    // greater angle the lines are reversed end to end.
    struct Case {
        double a, b;
        double scale;
        int line; // of the 16 Hz forward circle
    } cases[] = {
        {0.0, 90.0, 1.0, kZero + 16},
        {90.0, 0.0, 1.0, kZero - 16},
        {30.0, 120.0, -2.0, kZero + 16},
        {45.0, 315.0, 1.0, kZero + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        CellSettings cell = full_cell(c.a, c.b);
        cell.scale = cell.scale2 = c.scale;
        RecordingOutput out;
        DataProcessorFullSpec p(cell);
        ASSERT_TRUE(p.Init(&out));
        EXPECT_EQ(out.lines, kLines);
        p.StartReading();
        std::vector<double> x, y;
        probes(c.a, c.b, 16.0, 1.0, 1.0, x, y);
        p.ProcessPairs(x.data(), y.data(), nullptr, kN);
        ASSERT_EQ(out.readings.size(), 1u);
        const auto& s = out.readings[0].spectrum;
        ASSERT_EQ(s.size(), size_t(kLines));
        // The circle's radius |scale| as an RMS.
        EXPECT_NEAR(s[size_t(c.line)], std::fabs(c.scale) / std::sqrt(2.0), 1e-12);
        for (int k = 0; k < kLines; ++k) {
            if (k != c.line) {
                EXPECT_NEAR(s[size_t(k)], 0.0, 1e-12) << "line " << k;
            }
        }
    }
}

TEST(FullSpectrumProcessor, EllipseSplitsIntoForwardAndBackwardParts)
{
    // u = 3 cos, v = 1 sin: a forward circle of radius 2 and a backward one
    // of radius 1; the zero-frequency line stays 0 under an offset.
    DataProcessorFullSpec p(full_cell(0.0, 90.0));
    ASSERT_TRUE(p.Init(nullptr));
    p.StartReading();
    std::vector<double> x, y;
    probes(0.0, 90.0, 20.0, 3.0, 1.0, x, y);
    for (double& v : x)
        v += 5.0;
    p.ProcessPairs(x.data(), y.data(), nullptr, kN);
    EXPECT_NEAR(p.Amplitude()[kZero + 20], 2.0 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(p.Amplitude()[kZero - 20], 1.0 / std::sqrt(2.0), 1e-12);
    EXPECT_EQ(p.Amplitude()[kZero], 0.0);
}

TEST(FullSpectrumProcessor, AveragesFrames)
{
    // Peak hold over two frames keeps the larger circle.
    RecordingOutput out;
    DataProcessorFullSpec p(full_cell(0.0, 90.0, 2, 1));
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    std::vector<double> x, y;
    probes(0.0, 90.0, 16.0, 2.0, 2.0, x, y);
    p.ProcessPairs(x.data(), y.data(), nullptr, kN);
    probes(0.0, 90.0, 16.0, 1.0, 1.0, x, y);
    p.ProcessPairs(x.data(), y.data(), nullptr, kN);
    ASSERT_EQ(out.readings.size(), 2u);
    EXPECT_FALSE(out.readings[0].complete);
    EXPECT_TRUE(out.readings[1].complete);
    EXPECT_EQ(out.readings[1].header.averagesDone, 2);
    EXPECT_NEAR(out.readings[1].spectrum[kZero + 16], 2.0 / std::sqrt(2.0), 1e-12);
    // Peak hold keeps the minimum envelope, from the second frame on.
    EXPECT_TRUE(out.readings[0].minimum.empty());
    ASSERT_EQ(out.readings[1].minimum.size(), size_t(kLines));
    EXPECT_NEAR(out.readings[1].minimum[kZero + 16], 1.0 / std::sqrt(2.0), 1e-12);
    EXPECT_TRUE(out.readings[1].maximum.empty());
}

TEST(FullSpectrumProcessor, AveragedFramesStoreThePhaseOfTheirLineSum)
{
    // A forward circle, then the same a quarter period later: the line's
    // phase turns by 90° from the first frame to the second; averaged, the
    // stored phase is that of the sum of the two lines, halfway between.
    std::vector<double> x, y;
    probes(0.0, 90.0, 16.0, 1.0, 1.0, x, y);
    std::vector<double> laterX = x, laterY = y;
    std::rotate(laterX.begin(), laterX.begin() + 4, laterX.end());
    std::rotate(laterY.begin(), laterY.begin() + 4, laterY.end());
    std::vector<double> last;
    for (int averages : {1, 2}) {
        RecordingOutput out;
        DataProcessorFullSpec p(full_cell(0.0, 90.0, averages));
        ASSERT_TRUE(p.Init(&out));
        p.StartReading();
        p.ProcessPairs(x.data(), y.data(), nullptr, kN);
        if (averages == 1)
            p.StartReading(); // the next reading
        p.ProcessPairs(laterX.data(), laterY.data(), nullptr, kN);
        ASSERT_TRUE(out.readings.back().complete);
        for (const StoredReading& r : out.readings)
            last.push_back(r.phase[kZero + 16]);
    }
    // Without averaging: two readings, a quarter turn apart.
    ASSERT_EQ(last.size(), 4u);
    EXPECT_NEAR(std::fabs(std::remainder(last[1] - last[0], 360.0)), 90.0, 1e-9);
    const double r0 = last[0] * M_PI / 180, r1 = last[1] * M_PI / 180;
    const double summed = std::atan2(std::sin(r0) + std::sin(r1), std::cos(r0) + std::cos(r1)) * 180 / M_PI;
    EXPECT_NEAR(last[3], summed, 1e-9);
}

TEST(FullSpectrumProcessor, EachChannelsWindowChangedInTheCellsSettingsCountsFromTheNextFrame)
{
    // Before, both windows stayed as prepared for the whole measurement.
    struct Case {
        int channel; // whose window changes: 0 the first, 1 the second
        CellWindow to;
    } cases[] = {{0, {0}}, {1, {0}}, {1, {3, 0.0f, 300.0f}}};
    std::vector<double> x, y;
    probes(0.0, 90.0, 16.4, 3.0, 1.0, x, y); // off the lines: the windows leak differently
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " to " << c.to.code);
        RecordingOutput out;
        DataProcessorFullSpec p(full_cell(0.0, 90.0));
        ASSERT_TRUE(p.Init(&out));
        p.StartReading();
        p.ProcessPairs(x.data(), y.data(), nullptr, kN);
        out.windows[c.channel] = c.to;
        p.StartReading();
        p.ProcessPairs(x.data(), y.data(), nullptr, kN);
        ASSERT_EQ(out.readings.size(), 2u);

        CellSettings fresh = full_cell(0.0, 90.0);
        set_window(fresh, c.to, c.channel == 1);
        RecordingOutput want;
        DataProcessorFullSpec q(fresh);
        ASSERT_TRUE(q.Init(&want));
        q.StartReading();
        q.ProcessPairs(x.data(), y.data(), nullptr, kN);
        ASSERT_EQ(want.readings.size(), 1u);
        const std::vector<double>& got = out.readings[1].spectrum;
        const std::vector<double>& wanted = want.readings[0].spectrum;
        ASSERT_EQ(got.size(), size_t(kLines));
        ASSERT_EQ(wanted.size(), size_t(kLines));
        for (int k = 0; k < kLines; ++k)
            EXPECT_NEAR(got[size_t(k)], wanted[size_t(k)], 1e-12) << "line " << k;
        // The first frame was windowed as prepared (rectangular on both).
        EXPECT_GT(std::fabs(out.readings[0].spectrum[kZero + 10] - wanted[kZero + 10]), 1e-6);
    }
}

TEST(FullSpectrumProcessor, RejectsProbesThatSpanNoPlane)
{
    struct Case {
        double a, b;
    } cases[] = {{0.0, 10.0}, {0.0, 180.0}, {NAN, 90.0}, {0.0, INFINITY}};
    for (const Case& c : cases) {
        DataProcessorFullSpec p(full_cell(c.a, c.b));
        EXPECT_FALSE(p.Init(nullptr)) << c.a << " " << c.b;
    }
    DataProcessorFullSpec ok(full_cell(0.0, 45.0));
    EXPECT_TRUE(ok.Init(nullptr));
}

TEST(FullSpectrumProcessor, LinesSitAtTheirFrequencyWhenTheFrameIsShort)
{
    // A 64-sample frame gives 31 bins a side for ±100 lines: the outer lines
    // stay 0 and every circle lands on the line of its own frequency, on
    // both sides. An even line count has one line fewer above 0 Hz. (The
    // probes' order keeps the lines unreversed.)
    struct Case {
        int lines;
        double f; // Hz, negative: backward
        int line; // where it shows
    } cases[] = {
        {201, 10.0, 110}, {201, -10.0, 90}, {201, -31.0, 69},
        {201, 31.0, 131}, {200, -10.0, 90}, {200, 10.0, 110},
    };
    constexpr int kShort = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.f << " Hz");
        CellSettings cell = full_cell(90.0, 0.0);
        cell.sampleRate = kShort; // 1 Hz per bin
        cell.timeRecordLength = kShort;
        cell.valueCount = c.lines;
        cell.x0 = -double(c.lines / 2);
        DataProcessorFullSpec p(cell);
        ASSERT_TRUE(p.Init(nullptr));
        p.StartReading();
        std::vector<double> x(kShort), y(kShort);
        for (int i = 0; i < kShort; ++i) {
            const double w = 2 * M_PI * c.f * i / kShort;
            x[size_t(i)] = std::cos(w);
            y[size_t(i)] = std::sin(w);
        }
        p.ProcessPairs(x.data(), y.data(), nullptr, kShort);
        for (int k = 0; k < c.lines; ++k) {
            const double want = k == c.line ? 1.0 / std::sqrt(2.0) : 0.0;
            EXPECT_NEAR(p.Amplitude()[k], want, 1e-12) << "line " << k;
        }
        EXPECT_DOUBLE_EQ(cell.x0 + c.line * cell.lineSpacing, c.f);
    }
}

TEST(FullSpectrumProcessor, TimeSynchronousFramesStartOnTriggerMarks)
{
    // Pairs before a frame's mark are skipped (a 40 Hz circle that would
    // show if taken); without marks the reading ends after one revolution at
    // the lowest speed (128 pairs) with 0x80.
    CellSettings cell = full_cell(0.0, 90.0, 2, 3);
    cell.triggerType = 2; // tacho
    cell.lowestSpeed = 2.0;
    RecordingOutput out;
    DataProcessorFullSpec p(cell);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    std::vector<double> x, y, skipX, skipY;
    probes(0.0, 90.0, 16.0, 1.0, 1.0, x, y);
    probes(0.0, 90.0, 40.0, 3.0, 3.0, skipX, skipY);
    std::vector<uint8_t> marks(kN, 0);
    marks[0] = 1;
    const std::vector<uint8_t> none(kN, 0);
    for (int frame = 0; frame < 2; ++frame) {
        p.ProcessPairs(skipX.data(), skipY.data(), none.data(), 100);
        p.ProcessPairs(x.data(), y.data(), marks.data(), kN);
    }
    ASSERT_EQ(out.readings.size(), 2u);
    EXPECT_TRUE(out.readings[1].complete);
    EXPECT_EQ(out.readings[1].header.averagesDone, 2);
    EXPECT_NEAR(out.readings[1].spectrum[kZero + 16], 1.0 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(out.readings[1].spectrum[kZero + 40], 0.0, 1e-12);

    p.StartReading();
    p.ProcessPairs(skipX.data(), skipY.data(), none.data(), 128);
    EXPECT_EQ(out.readings.size(), 2u);
    p.ProcessPairs(skipX.data(), skipY.data(), none.data(), 1);
    ASSERT_EQ(out.readings.size(), 3u);
    EXPECT_EQ(out.readings[2].header.status & kStatusNoTrigger, kStatusNoTrigger);
    EXPECT_TRUE(p.IsDone());
}
