/*
 * Feeds simulated readings of two shaft probes, with tacho marks, pair by pair through the orbit
 * processors and compares the delivered records with the formulas that produced the input. In each
 * test a cell from orbit_cell configures the processor, Init connects an OrbitOutput, StartReading
 * begins the measurement and feed supplies the pairs. Results are then read from the output's
 * orbits and readings. Expected values are computed from the absolute sample number, so a record
 * shifted by a single sample shows up as a mismatch.
 */
#include "dsp/processors/orbitprocessor.h"

#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace SignalAnalysis;

namespace
{

constexpr double kDeg = M_PI / 180.0;

// Keeps the orbit arrays of every record besides what RecordingOutput keeps.
struct OrbitOutput : RecordingOutput, OrbitRecordSink {
    // One record's own copy of its arrays, so earlier records can still be examined after later
    // ones have arrived.
    struct Orbit {
        std::vector<double> p1, p2, c1, c2;
        std::vector<uint8_t> marks;
        double minimum = 0.0, maximum = 0.0;
    };
    void SetOrbit(const double* probe1, const double* probe2, const double* first, const double* second,
                  const uint8_t* m, int n, double lo, double hi) override
    {
        // Each pointer pair selects the vector's range constructor, which copies n elements. The
        // aggregate is filled by position, so this order must match the members of Orbit.
        orbits.push_back({{probe1, probe1 + n},
                          {probe2, probe2 + n},
                          {first, first + n},
                          {second, second + n},
                          {m, m + n},
                          lo,
                          hi});
    }
    std::vector<Orbit> orbits;
};

// The shaft's motion at sample i: an ellipse turning once per 64 samples
// with a second harmonic.
double c1_at(int i)
{
    return 2.0 * std::cos(2 * M_PI * i / 64) + 0.4 * std::cos(4 * M_PI * i / 64);
}
double c2_at(int i)
{
    return 1.0 * std::sin(2 * M_PI * i / 64 + 0.3);
}

// A probe at θ reads the displacement projected on its axis (−sin θ, −cos θ).
double probe_at(int i, double angle)
{
    return -(c1_at(i) * std::sin(angle * kDeg) + c2_at(i) * std::cos(angle * kDeg));
}

CellSettings orbit_cell(double a, double b, int n)
{
    CellSettings cell;
    cell.dataType = 3;
    // At 64 samples per revolution this rate corresponds to 40 revolutions per second.
    cell.sampleRate = 2560.0;
    cell.valueCount = n;
    cell.readings = 2;
    cell.angleA = a;
    cell.angleB = b;
    return cell;
}

// Feeds samples from..to−1 with a tacho mark every 64 samples at `phase`.
void feed(DataProcessor& p, double a, double b, int from, int to, int phase = 0)
{
    for (int i = from; i < to; ++i) {
        // For phase 40 the marks fall on samples 40, 104, 168, 232, 296 and so on. Samples before
        // the phase give a remainder that is negative or zero, so a phase of 64 or more would also
        // mark sample phase − 64.
        p.ProcessPair(probe_at(i, a), probe_at(i, b), (i - phase) % 64 == 0 ? 1 : 0);
        p.Poll();
    }
}

} // namespace

TEST(OrbitProcessor, ComponentsFollowTheShaftMotion)
{
    const double placements[][2] = {{45, 135}, {0, 90}};
    for (const auto& a : placements) {
        SCOPED_TRACE(testing::Message() << a[0] << "° / " << a[1] << "°");
        DataProcessorOrbit p(orbit_cell(a[0], a[1], 128));
        OrbitOutput out;
        ASSERT_TRUE(p.Init(&out));
        p.StartReading();
        // 256 pairs fill exactly two records of 128, so record r covers samples 128·r to 128·r +
        // 127.
        feed(p, a[0], a[1], 0, 256);
        ASSERT_EQ(out.orbits.size(), 2u);
        for (int r = 0; r < 2; ++r) {
            const OrbitOutput::Orbit& o = out.orbits[size_t(r)];
            double lo = o.p1[0], hi = o.p1[0];
            for (int i = 0; i < 128; ++i) {
                const int t = 128 * r + i;
                EXPECT_NEAR(o.c1[size_t(i)], c1_at(t), 1e-12);
                EXPECT_NEAR(o.c2[size_t(i)], c2_at(t), 1e-12);
                // The probe signal must arrive unchanged, hence the exact comparison; the
                // components are calculated back from both probes and get a tolerance.
                EXPECT_EQ(o.p1[size_t(i)], probe_at(t, a[0]));
                EXPECT_EQ(o.marks[size_t(i)], t % 64 == 0 ? 1 : 0);
                // One pair of limits serves all four arrays, so it must span both probes and both
                // components.
                for (double v : {o.p1[size_t(i)], o.p2[size_t(i)], o.c1[size_t(i)], o.c2[size_t(i)]}) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            }
            EXPECT_EQ(o.minimum, lo);
            EXPECT_EQ(o.maximum, hi);
        }
        // The last reading carries the RMS of the first probe over the second record alone,
        // samples 128 to 255.
        double sum = 0.0;
        for (int i = 128; i < 256; ++i)
            sum += probe_at(i, a[0]) * probe_at(i, a[0]);
        EXPECT_NEAR(out.readings.back().values[0], std::sqrt(sum / 128), 1e-12);
    }
}

TEST(OrbitProcessor, PreTriggerSamplesOpenTheBlock)
{
    // 25 % of 1024: the 256 pairs before the trigger mark start the record.
    CellSettings cell = orbit_cell(0, 90, 1024);
    cell.freeRunning = false;
    cell.triggerPosition = 25;
    DataProcessorOrbit p(cell);
    OrbitOutput out;
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    EXPECT_EQ(out.orbits.size(), 0u);
    // Marks 40, 104, 168 and 232 have fewer than 256 pairs before them and cannot open a record.
    // With the trigger at 296 the record covers samples 40 to 1063, well within the 2000 fed.
    feed(p, 0, 90, 0, 2000, 40); // the first mark passing the gate: sample 296
    ASSERT_GE(out.orbits.size(), 1u);
    const OrbitOutput::Orbit& o = out.orbits[0];
    EXPECT_EQ(o.p1[0], probe_at(296 - 256, 0));
    EXPECT_EQ(o.marks[256], 1);
    EXPECT_EQ(out.readings[0].header.triggerOffset, 256);

    CellSettings delayed = orbit_cell(0, 90, 1024);
    delayed.freeRunning = false;
    // A negative position starts the record after the trigger: 10 % of 1024 is 102.4, reported as
    // the whole number −102.
    delayed.triggerPosition = -10;
    DataProcessorOrbit q(delayed);
    ASSERT_TRUE(q.Init(&out));
    q.StartReading();
    // One pair is enough here, since only the header is examined and no record has to complete.
    feed(q, 0, 90, 0, 1);
    EXPECT_EQ(q.Header().triggerOffset, -102);
}

TEST(OrbitProcessor, AveragedFreeRunningBlocksStartOnTheTacho)
{
    // Two averages: each block waits for a mark, so both hold the same
    // revolution angles and the average equals one block.
    CellSettings cell = orbit_cell(45, 135, 100);
    cell.averages = 2;
    cell.triggerType = 2; // tacho
    DataProcessorOrbit p(cell);
    OrbitOutput out;
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    // Marks fall on 10, 74, 138 and so on. The first block takes samples 10 to 109, and the next
    // mark is 138, exactly two revolutions after 10. A block starting at 110 instead would be
    // 100/64 revolutions further on and would blur the average.
    feed(p, 45, 135, 0, 400, 10);
    ASSERT_GE(out.orbits.size(), 2u);
    const OrbitOutput::Orbit& o = out.orbits[1];
    EXPECT_TRUE(out.readings[1].complete);
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(o.c1[size_t(i)], c1_at(10 + i), 1e-12) << i;
}

TEST(OrbitProcessor, SpeedControlledRecordsHoldNRevolutions)
{
    // The value count is an upper limit here, not the record length: the 1025 samples of 16
    // revolutions fit into 2000.
    CellSettings cell = orbit_cell(0, 90, 2000);
    cell.speedControlled = true;
    cell.revolutions = 20; // clamped to 16
    DataProcessorOrbitSpeedControled p(cell);
    OrbitOutput out;
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    feed(p, 0, 90, 0, 3000, 5);
    ASSERT_GE(out.orbits.size(), 1u);
    const OrbitOutput::Orbit& o = out.orbits[0];
    // The opening and the closing mark both belong to the record, which therefore runs from sample
    // 5 to 1029.
    ASSERT_EQ(o.c1.size(), size_t(16 * 64 + 1));
    EXPECT_EQ(out.readings[0].header.valueCount, 16 * 64 + 1);
    EXPECT_NEAR(o.c2[0], c2_at(5), 1e-12);
    EXPECT_EQ(o.marks.front(), 1);
    EXPECT_EQ(o.marks.back(), 1);
    double sum = 0.0;
    for (int i = 5; i <= 5 + 16 * 64; ++i)
        sum += probe_at(i, 0) * probe_at(i, 0);
    EXPECT_NEAR(out.readings[0].values[0], std::sqrt(sum / (16 * 64 + 1)), 1e-12);

    // N revolutions that do not fit end the reading (free-running: 0x80).
    CellSettings small = cell;
    small.valueCount = 500;
    DataProcessorOrbitSpeedControled q(small);
    OrbitOutput out2;
    ASSERT_TRUE(q.Init(&out2));
    q.StartReading();
    feed(q, 0, 90, 0, 3000, 5);
    // Exactly one reading arrives although 3000 pairs are fed and the cell asks for two.
    ASSERT_EQ(out2.readings.size(), 1u);
    EXPECT_EQ(out2.readings[0].header.status & kStatusNoTrigger, kStatusNoTrigger);
    EXPECT_EQ(out2.readings[0].header.valueCount, 0);
}
