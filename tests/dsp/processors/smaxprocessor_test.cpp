#include "dsp/processors/smaxprocessor.h"

#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace SignalAnalysis;

namespace
{

constexpr int kN = 256;
constexpr double kDeg = M_PI / 180.0;

CellSettings smax_cell(int type, int averages, double angleA, double angleB)
{
    CellSettings cell;
    cell.dataType = type;
    cell.sampleRate = 2560.0;
    cell.valueCount = kN;
    cell.averages = averages;
    cell.readings = 2;
    cell.angleA = angleA;
    cell.angleB = angleB;
    return cell;
}

// One block of shaft motion of size r: an ellipse with a second harmonic,
// so the farthest point is not where a sine would put it.
struct Motion {
    std::vector<double> c1, c2;
};
Motion motion(double r, double turn)
{
    Motion m{std::vector<double>(kN), std::vector<double>(kN)};
    for (int i = 0; i < kN; ++i) {
        const double t = 2 * M_PI * 5 * i / kN + turn;
        m.c1[size_t(i)] = r * (std::cos(t) + 0.3 * std::cos(2 * t));
        m.c2[size_t(i)] = r * 0.6 * std::sin(t + 0.2);
    }
    return m;
}

// Feeds the two probes' readings of the motion: a probe at θ reads the
// displacement projected on its axis (−sin θ, −cos θ).
void feed(DataProcessor& p, const Motion& m, double angleA, double angleB)
{
    for (int i = 0; i < kN; ++i) {
        const double c1 = m.c1[size_t(i)], c2 = m.c2[size_t(i)];
        p.ProcessPair(-(c1 * std::sin(angleA * kDeg) + c2 * std::cos(angleA * kDeg)),
                      -(c1 * std::sin(angleB * kDeg) + c2 * std::cos(angleB * kDeg)), 0);
    }
    p.Poll();
}

// The definition: the largest distance from the origin, and its sample.
double farthest(const Motion& m, int* index = nullptr)
{
    double best = -1.0;
    for (int i = 0; i < kN; ++i) {
        const double d = std::hypot(m.c1[size_t(i)], m.c2[size_t(i)]);
        if (d > best) {
            best = d;
            if (index)
                *index = i;
        }
    }
    return best;
}

} // namespace

TEST(SmaxProcessor, RealSmaxAveragesTheFarthestDistanceOfEachBlock)
{
    const double placements[][2] = {{45, 135}, {0, 90}, {30, 250}};
    for (const auto& a : placements) {
        SCOPED_TRACE(testing::Message() << a[0] << "° / " << a[1] << "°");
        DataProcessorRealSmax p(smax_cell(17, 3, a[0], a[1]));
        RecordingOutput out;
        ASSERT_TRUE(p.Init(&out));
        p.StartReading();
        const double sizes[] = {1.0, 2.0, 0.5};
        double sumSquares = 0.0;
        for (int b = 0; b < 3; ++b) {
            const Motion m = motion(sizes[b], 0.7 * b);
            feed(p, m, a[0], a[1]);
            ASSERT_EQ(out.readings.size(), size_t(b + 1));
            const StoredReading& r = out.readings.back();
            int k = -1;
            const double single = farthest(m, &k);
            EXPECT_EQ(p.FarthestIndex(), k);
            sumSquares += single * single;
            // Linear statistical averaging of the squared distance.
            EXPECT_NEAR(r.values[0], std::sqrt(sumSquares / (b + 1)), 1e-9);
            EXPECT_NEAR(out.rawValues.back(), single, 1e-9);
            EXPECT_EQ(r.header.averagesDone, b + 1);
            EXPECT_EQ(r.complete, b == 2);
        }
        const StoredReading& last = out.readings.back();
        EXPECT_NEAR(last.values[1], farthest(motion(0.5, 1.4)), 1e-9);
        EXPECT_NEAR(last.values[2], farthest(motion(2.0, 0.7)), 1e-9);
    }
}

TEST(SmaxProcessor, ComplexSmaxGivesThePointAsAmplitudeAndAngle)
{
    DataProcessorComplexSmax p(smax_cell(33, 1, 45, 135));
    RecordingOutput out;
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    const Motion m = motion(1.5, 0.3);
    feed(p, m, 45, 135);
    ASSERT_EQ(out.readings.size(), 1u);
    int k = -1;
    const double d = farthest(m, &k);
    const StoredReading& r = out.readings[0];
    EXPECT_NEAR(r.values[0], d, 1e-9);
    // The angle runs from the second component towards the first.
    EXPECT_NEAR(r.values[1], std::atan2(m.c1[size_t(k)], m.c2[size_t(k)]) / kDeg, 1e-9);
    EXPECT_NEAR(r.values[2], d, 1e-9);
    EXPECT_NEAR(r.values[3], d, 1e-9);
    EXPECT_TRUE(r.complete);
}

TEST(SmaxProcessor, ComplexSmaxVectorAveragesThePoints)
{
    DataProcessorComplexSmax p(smax_cell(33, 2, 0, 90));
    RecordingOutput out;
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    const Motion m1 = motion(1.0, 0.0), m2 = motion(2.0, 0.0);
    feed(p, m1, 0, 90);
    feed(p, m2, 0, 90);
    ASSERT_EQ(out.readings.size(), 2u);
    int k1 = -1, k2 = -1;
    const double d1 = farthest(m1, &k1), d2 = farthest(m2, &k2);
    const StoredReading& r = out.readings[1];
    EXPECT_NEAR(r.values[0], std::sqrt((d1 * d1 + d2 * d2) / 2), 1e-9);
    EXPECT_NEAR(r.values[1],
                std::atan2(m1.c1[size_t(k1)] + m2.c1[size_t(k2)], m1.c2[size_t(k1)] + m2.c2[size_t(k2)]) /
                    kDeg,
                1e-9);
    EXPECT_NEAR(r.values[2], d1, 1e-9);
    EXPECT_NEAR(r.values[3], d2, 1e-9);
    EXPECT_FALSE(out.readings[0].complete);
    EXPECT_TRUE(r.complete);
}

TEST(SmaxProcessor, EqualSamplesPickTheFirstAndCollinearProbesAreRefused)
{
    DataProcessorRealSmax p(smax_cell(17, 1, 45, 135));
    RecordingOutput out;
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    for (int i = 0; i < kN; ++i)
        p.ProcessPair(0.25, -0.5, 0);
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_EQ(p.FarthestIndex(), 0);

    // Probes 180° apart pass a lenient angle check but give no components.
    CellSettings cell = smax_cell(17, 1, 0, 180);
    cell.minSensorAngleSine = 0.0;
    DataProcessorRealSmax opposite(cell);
    InitReport report;
    EXPECT_FALSE(opposite.Init(&out, &report));
    EXPECT_EQ(report.errorCode, kInitErrorMeasSettings);
}

TEST(SmaxProcessor, SpeedControlledBlocksRunMarkToMark)
{
    // Two revolutions of 100 samples: a block is the 201 samples from a
    // mark to the second mark after it, and the next block waits for the
    // next mark; the distance grows with time, so the farthest sample is
    // the closing mark's.
    CellSettings cell = smax_cell(17, 1, 0, 90);
    cell.speedControlled = true;
    cell.revolutions = 2;
    cell.readings = 3;
    DataProcessorRealSmax p(cell);
    RecordingOutput out;
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    for (int i = 0; i < 2000 && !p.IsDone(); ++i) {
        // Probes at 0° and 90° read −c2 and −c1.
        const double r = 1.0 + i / 1000.0;
        p.ProcessPair(-r * std::sin(0.3 * i), -r * std::cos(0.3 * i), (i + 50) % 100 == 0 ? 1 : 0);
        p.Poll();
    }
    ASSERT_EQ(out.readings.size(), 3u);
    for (size_t b = 0; b < 3; ++b) {
        // Block b runs from sample 50 + 300·b to 250 + 300·b.
        const int last = 250 + 300 * int(b);
        EXPECT_NEAR(out.readings[b].values[0], 1.0 + last / 1000.0, 1e-12) << b;
    }
    EXPECT_EQ(p.FarthestIndex(), 200);
}

TEST(SmaxProcessor, SpeedControlledWithoutMarksEndsTheReading)
{
    CellSettings cell = smax_cell(17, 1, 0, 90);
    cell.speedControlled = true;
    cell.revolutions = 2;
    cell.lowestSpeed = 10.0; // a revolution of 256 samples at the most
    DataProcessorRealSmax p(cell);
    RecordingOutput out;
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    for (int i = 0; i < 300; ++i)
        p.ProcessPair(1.0, 1.0, 0);
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_EQ(out.readings[0].header.status & kStatusNoTrigger, kStatusNoTrigger);
}
