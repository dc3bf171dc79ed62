#include "dsp/processors/fullspectrumprocessor.h"

#include "recordingoutput.h"

#include <gtest/gtest.h>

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
