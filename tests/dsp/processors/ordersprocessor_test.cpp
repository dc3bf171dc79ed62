/*
 * Checks the processors that turn a shaft signal into amplitudes and phases per order, and the one
 * that merges two such results into an orbit record. A synthetic signal with one mark per
 * revolution goes sample by sample into one master per probe; the orders processors draw on a
 * master, and the orbit draws on two orders processors. Setup follows the chain: Init with a
 * recording output, SetDependencyInput, StartReading, then feeding, with Poll called from upstream
 * to downstream after every sample. The assertions mostly read the records the outputs have kept,
 * in the order they were stored.
 */
#include "dsp/processors/ordersprocessor.h"

#include "core/base/undef.h"
#include "dsp/processors/signalinputs.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace SignalAnalysis;

namespace
{

constexpr double kFs = 8192.0;
constexpr int kPerRev = 512; // 16 Hz

CellSettings cell_of(int type, int revolutions, int averages, double userSpeed = 0.0)
{
    CellSettings cell;
    cell.dataType = type;
    cell.sampleRate = kFs;
    cell.fmax = 400.0;
    cell.revolutions = revolutions;
    cell.averages = averages;
    cell.userSpeed = userSpeed;
    // Far more readings than the runs here can fill, so the count of readings does not end a test
    // early.
    cell.readings = 1000;
    cell.angleA = 0.0; // the filtered orbit's probes
    cell.angleB = 90.0;
    return cell;
}

// Orders ½, 1 and 2 at the given size and turn (radians).
double probe_signal(double theta, double size, double turn)
{
    // The turn is added to the phase of every order alike, not multiplied by the order, so two
    // probes a quarter turn apart differ by 90° at order ½ as well as at 1 and 2.
    return size * (0.3 * std::cos(0.5 * theta + 0.4 + turn) + std::cos(theta - 1.1 + turn) +
                   0.5 * std::cos(2 * theta + 2.0 + turn));
}

// Feeds `revolutions` revolutions at 16 Hz to the masters, one probe each.
void run(std::vector<DataProcessorOrdAnalyzer*> masters, std::vector<DataProcessor*> others, int revolutions,
         const double (*probes)[2])
{
    // The angle starts again at 0 in each call. Calls that follow one another join without a jump
    // only if the count of revolutions is even: after 8 the half order has made 4 whole turns,
    // after 7 it would stand at 3.5 and flip its sign.
    for (int i = 0; i < revolutions * kPerRev; ++i) {
        const double theta = 2 * M_PI * i / kPerRev;
        for (size_t m = 0; m < masters.size(); ++m) {
            masters[m]->ProcessSample(probe_signal(theta, probes[m][0], probes[m][1]),
                                      i % kPerRev == 0 ? 1 : 0);
            masters[m]->Poll();
        }
        // The list must name the orders processors before the orbit, so that the orbit finds their
        // new records within the same sample.
        for (DataProcessor* p : others)
            p->Poll();
    }
}

double degrees(double r)
{
    return r * 180.0 / M_PI;
}

} // namespace

TEST(OrdersProcessor, AmplitudesAndPhasesOfEachOrder)
{
    struct Case {
        int revolutions;
        bool half;
        bool halfShown;   // the half order has a line of its own
        double tolerance; // a half order between lines leaks into the others
    };
    const Case cases[] = {{8, true, true, 0.005}, {8, false, false, 0.005}, {5, true, false, 0.02}};
    const double probe[1][2] = {{1.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.revolutions << " revolutions, half order " << c.half);
        DataProcessorOrdAnalyzer master(cell_of(56, c.revolutions, 1));
        DataProcessorOrdaNew orders(cell_of(9, c.revolutions, 2));
        RecordingOutput masterOut, out;
        ASSERT_TRUE(master.Init(&masterOut));
        ASSERT_TRUE(orders.Init(&out));
        // The 3 is the highest whole order. Slot 0 is kept for the half order even when it is off,
        // which gives 4 amplitudes and 4 phases.
        ASSERT_TRUE(orders.SetDependencyInput(&master, OrdersSetting{c.half, 3}));
        // The master learns of the half order through the dependency set above. That order repeats
        // every two revolutions, hence the divisor of 2.
        EXPECT_EQ(master.PulseDivisor(), c.half ? 2 : 1);
        master.StartReading();
        orders.StartReading();
        run({&master}, {&orders}, 60, probe);
        ASSERT_GE(out.readings.size(), 4u);
        // Picks the last finished reading. With two averages the records at odd indexes are the
        // finished ones: 7 records give index 5, and so do 6.
        const StoredReading& r =
            out.readings[out.readings.size() % 2 ? out.readings.size() - 2 : out.readings.size() - 1];
        ASSERT_EQ(r.values.size(), 8u); // 4 amplitudes, 4 phases
        const double* amp = r.values.data();
        const double* phase = amp + 4;
        // Amplitudes are RMS values, so the cosine of size 1 shows as 0.707. Phases are in
        // degrees: −1.1 rad is about −63°.
        EXPECT_NEAR(amp[1], 1.0 / std::sqrt(2.0), c.tolerance);
        EXPECT_NEAR(phase[1], degrees(-1.1), 100 * c.tolerance);
        EXPECT_NEAR(amp[2], 0.5 / std::sqrt(2.0), c.tolerance);
        EXPECT_NEAR(phase[2], degrees(2.0), 100 * c.tolerance);
        EXPECT_NEAR(amp[3], 0.0, c.tolerance);
        // Order 3 is not in the signal, but its small leakage is part of the stored overall value,
        // so it must be in this sum to match within 1e-12.
        double sum = amp[1] * amp[1] + amp[2] * amp[2] + amp[3] * amp[3];
        if (c.halfShown) {
            EXPECT_NEAR(amp[0], 0.3 / std::sqrt(2.0), 0.005);
            sum += amp[0] * amp[0];
        } else {
            EXPECT_TRUE(k7700::is_undef(amp[0]));
        }
        // The overall value leaves the half order out while it is off.
        EXPECT_NEAR(r.value, std::sqrt(sum), 1e-12);
        EXPECT_EQ(r.header.averagesDone, 2);
        EXPECT_TRUE(r.complete);
    }
}

TEST(FOrbitProcessor, PairsTheOrdersOfBothProbes)
{
    const double probes[2][2] = {{1.0, 0.0}, {2.0, M_PI / 2}};
    DataProcessorOrdAnalyzer m1(cell_of(56, 8, 1)), m2(cell_of(56, 8, 1));
    DataProcessorOrdaNew o1(cell_of(9, 8, 2)), o2(cell_of(9, 8, 2));
    DataProcessorFOrbit orbit(cell_of(28, 8, 2));
    RecordingOutput out1, out2, oo1, oo2, out;
    ASSERT_TRUE(m1.Init(&out1));
    ASSERT_TRUE(m2.Init(&out2));
    ASSERT_TRUE(o1.Init(&oo1));
    ASSERT_TRUE(o2.Init(&oo2));
    ASSERT_TRUE(orbit.Init(&out));
    ASSERT_TRUE(o1.SetDependencyInput(&m1, OrdersSetting{true, 10}));
    ASSERT_TRUE(o2.SetDependencyInput(&m2, OrdersSetting{true, 10}));
    ASSERT_TRUE(orbit.SetDependencyInput(&o1, &o2));
    // An orbit needs both probes; with one input null the dependency is refused.
    EXPECT_FALSE(DataProcessorFOrbit(cell_of(28, 8, 2)).SetDependencyInput(&o1, nullptr));
    for (DataProcessor* p : std::initializer_list<DataProcessor*>{&m1, &m2, &o1, &o2, &orbit})
        p->StartReading();
    run({&m1, &m2}, {&o1, &o2, &orbit}, 60, probes);
    ASSERT_GE(out.readings.size(), 4u);
    for (size_t i = 0; i < out.readings.size(); ++i) {
        const StoredReading& r = out.readings[i];
        // Ten whole orders and the half order make 11 slots. The record holds amplitudes and
        // phases of probe 1, then those of probe 2, then three summary values from index 44 on.
        ASSERT_EQ(r.values.size(), size_t(4 * 11 + 3));
        EXPECT_EQ(r.complete, i % 2 == 1);
        const double* a1 = r.values.data();
        const double* p1 = a1 + 11;
        const double* a2 = p1 + 11;
        const double* p2 = a2 + 11;
        EXPECT_NEAR(a1[1], 1.0 / std::sqrt(2.0), 0.005);
        EXPECT_NEAR(a2[1], 2.0 / std::sqrt(2.0), 0.01);
        // The phases are about −63° and 27°, so the plain difference needs no wrapping at ±180°.
        EXPECT_NEAR(p2[1] - p1[1], 90.0, 0.5);
        EXPECT_NEAR(a2[0], 0.6 / std::sqrt(2.0), 0.01);
        EXPECT_DOUBLE_EQ(r.values[44], a2[1]); // the largest amplitude
        double sum1 = 0.0;
        for (int k = 0; k < 11; ++k) {
            // Record i of the orbit must come from record i of both orders outputs. The values are
            // passed on unchanged, so they are compared exactly.
            EXPECT_EQ(a1[k], oo1.readings[i].values[size_t(k)]);
            EXPECT_EQ(p2[k], oo2.readings[i].values[size_t(11 + k)]);
            sum1 += a1[k] * a1[k];
        }
        // Index 45 is the root of the summed squares of probe 1, here with the half order included
        // because it is switched on.
        EXPECT_NEAR(r.values[45], std::sqrt(sum1), 1e-12);
    }
}

// A module's DC values, as its hub offers them.
class DcHub : public SignalInputs
{
  public:
    const OctaveFilterBank* GetOctaveBank(int, const OctaveBankSettings&) override { return nullptr; }
    const double* GetDcValue(int channel) override
    {
        // Hands out the address of the live value, so a test can change a gap between two runs
        // without telling the processor.
        return channel >= 0 && channel < 4 ? &dc[channel] : nullptr;
    }
    const uint8_t* GetDcFresh() override { return &fresh; }
    double dc[4] = {0.0, 0.0, 0.0, 0.0};
    uint8_t fresh = 1;
};

TEST(FOrbitProcessor, EveryAverageOfAReadingCarriesTheProbesGapsTakenAtItsStart)
{
    // The probes' gaps come from DC channels 2 and 3 (raw 3 and 5, scale 2,
    // offset 1): 7 and 11 in every stored average, though the orders the
    // orbit merges carry none. A gap that changes during a reading shows
    // from the next reading on.
    const double probes[2][2] = {{1.0, 0.0}, {2.0, M_PI / 2}};
    DcHub hub;
    hub.dc[2] = 3.0;
    hub.dc[3] = 5.0;
    CellSettings cell = cell_of(28, 8, 2);
    // Channel, scale and offset: raw 3 on channel 2 gives 3 · 2 + 1 = 7.
    cell.dcGaps[0] = {2, 2.0, 1.0};
    cell.dcGaps[1] = {3, 2.0, 1.0};
    DataProcessorOrdAnalyzer m1(cell_of(56, 8, 1)), m2(cell_of(56, 8, 1));
    DataProcessorOrdaNew o1(cell_of(9, 8, 2)), o2(cell_of(9, 8, 2));
    DataProcessorFOrbit orbit(cell);
    orbit.SetInputs(&hub);
    RecordingOutput out1, out2, oo1, oo2, out;
    for (auto [p, o] : {std::pair<DataProcessor*, RecordingOutput*>{&m1, &out1},
                        {&m2, &out2},
                        {&o1, &oo1},
                        {&o2, &oo2},
                        {&orbit, &out}})
        ASSERT_TRUE(p->Init(o));
    ASSERT_TRUE(o1.SetDependencyInput(&m1, OrdersSetting{true, 10}));
    ASSERT_TRUE(o2.SetDependencyInput(&m2, OrdersSetting{true, 10}));
    ASSERT_TRUE(orbit.SetDependencyInput(&o1, &o2));
    for (DataProcessor* p : std::initializer_list<DataProcessor*>{&m1, &m2, &o1, &o2, &orbit})
        p->StartReading();
    // Until the run stands inside a reading (one of its two averages
    // stored).
    for (int k = 0; k < 10 && out.readings.size() % 2 == 0; ++k)
        run({&m1, &m2}, {&o1, &o2, &orbit}, 8, probes);
    // The change below must fall between the two averages of one reading; otherwise the test could
    // not tell a gap taken at the start from one read at each average.
    ASSERT_EQ(out.readings.size() % 2, 1u);
    // Raw 4 gives 4 · 2 + 1 = 9. The reading now open must still finish with 7.
    hub.dc[2] = 4.0;
    run({&m1, &m2}, {&o1, &o2, &orbit}, 60, probes);
    ASSERT_GE(out.readings.size(), 4u);
    bool changed = false;
    for (size_t i = 0; i < out.readings.size(); ++i) {
        const StoredReading& r = out.readings[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(oo1.readings[i].header.dcValues[0], 0.0f);
        EXPECT_EQ(r.header.dcValues[1], 11.0f);
        // Both averages of one reading carry the same gap.
        if (i % 2 == 1) {
            EXPECT_EQ(r.header.dcValues[0], out.readings[i - 1].header.dcValues[0]);
        }
        // Without this, a gap taken once and never renewed would pass the other checks, as 7 is
        // allowed throughout.
        changed = changed || r.header.dcValues[0] == 9.0f;
        EXPECT_TRUE(r.header.dcValues[0] == 7.0f || r.header.dcValues[0] == 9.0f);
    }
    EXPECT_TRUE(changed);
}

TEST(FOrbitProcessor, ARecordWithoutSpeedIsStoredAsItsOrdersGiveIt)
{
    // Typed-in speed: the records keep the cell's speed, here none. Each
    // pair of orders records is stored as it is: before, nothing was, and
    // the reading never ended.
    const double probes[2][2] = {{1.0, 0.0}, {1.0, 1.0}};
    // The typed-in 16 Hz is given to the masters alone; the orders and orbit cells keep a speed of
    // 0.
    DataProcessorOrdAnalyzer m1(cell_of(56, 8, 1, 16.0)), m2(cell_of(56, 8, 1, 16.0));
    DataProcessorOrdaNew o1(cell_of(9, 8, 1)), o2(cell_of(9, 8, 1));
    DataProcessorFOrbit orbit(cell_of(28, 8, 1));
    RecordingOutput out1, out2, oo1, oo2, out;
    for (auto [p, o] : {std::pair<DataProcessor*, RecordingOutput*>{&m1, &out1},
                        {&m2, &out2},
                        {&o1, &oo1},
                        {&o2, &oo2},
                        {&orbit, &out}})
        ASSERT_TRUE(p->Init(o));
    ASSERT_TRUE(o1.SetDependencyInput(&m1, OrdersSetting{false, 2}));
    ASSERT_TRUE(o2.SetDependencyInput(&m2, OrdersSetting{false, 2}));
    ASSERT_TRUE(orbit.SetDependencyInput(&o1, &o2));
    for (DataProcessor* p : std::initializer_list<DataProcessor*>{&m1, &m2, &o1, &o2, &orbit})
        p->StartReading();
    run({&m1, &m2}, {&o1, &o2, &orbit}, 30, probes);
    ASSERT_GE(oo1.readings.size(), 2u);
    ASSERT_FALSE(out.readings.empty());
    // With one average, the very first record already ends a reading.
    EXPECT_TRUE(out.readings.front().complete);
    const std::vector<double>& stored = out.readings.back().values;
    ASSERT_GE(stored.size(), o1.Amplitudes().size());
    // Amplitudes() gives the latest result, so it is held against the last stored record. The half
    // order is off and its slot undefined, so two undefined values are accepted by a check of
    // their own instead of by ==.
    for (size_t i = 0; i < o1.Amplitudes().size(); ++i) {
        const double a = o1.Amplitudes()[i];
        EXPECT_TRUE(stored[i] == a || (k7700::is_undef(stored[i]) && k7700::is_undef(a))) << i;
    }
}

TEST(OrdersProcessor, TimeLimitedReadingKeepsTheAmplitudeRangeUntilItsTimeIsUp)
{
    // A Density or MinMax cell of orders: every block is one more average
    // (the cell's count of averages does not end the reading), the record
    // carries each order's smallest and largest amplitude from the second
    // average on, and the clock ends the reading.
    DataProcessorOrdAnalyzer master(cell_of(56, 8, 1));
    CellSettings cell = cell_of(9, 8, 2);
    // In 100-ns units: 3 seconds, counted from StartReading, where the clock still stands at 0.
    cell.timeLimit = 30'000'000;
    DataProcessorOrdaNew orders(cell);
    int64_t now = 0;
    orders.SetClock([&] { return now; });
    RecordingOutput masterOut, out;
    ASSERT_TRUE(master.Init(&masterOut));
    ASSERT_TRUE(orders.Init(&out));
    ASSERT_TRUE(orders.SetDependencyInput(&master, OrdersSetting{false, 3}));
    master.StartReading();
    orders.StartReading();
    const double big[1][2] = {{1.0, 0.0}}, small[1][2] = {{0.5, 0.0}};
    now = 10'000'000;
    run({&master}, {&orders}, 32, big);
    now = 20'000'000;
    run({&master}, {&orders}, 32, small);
    ASSERT_GE(out.readings.size(), 5u);
    for (size_t i = 0; i < out.readings.size(); ++i) {
        const StoredReading& r = out.readings[i];
        EXPECT_FALSE(r.complete);
        // The count runs on past the cell's 2 averages, since the time limit decides the end.
        EXPECT_EQ(r.header.averagesDone, int(i) + 1);
        EXPECT_EQ(r.values.size(), i == 0 ? 8u : 16u); // amplitudes, phases (, minimum, maximum)
    }
    const std::vector<double>& v = out.readings.back().values;
    // Four slots to a group: order 1 is slot 1 of the amplitudes, 8 + 1 = 9 of the minimum and 12
    // + 1 = 13 of the maximum.
    const double a = v[1], minimum = v[9], maximum = v[13];
    EXPECT_NEAR(maximum, 1.0 / std::sqrt(2.0), 0.005);
    EXPECT_NEAR(minimum, 0.5 / std::sqrt(2.0), 0.005);
    // The average must lie clearly between 0.354 and 0.707, which shows that blocks of both sizes
    // went into it.
    EXPECT_GT(a, minimum + 0.05);
    EXPECT_LT(a, maximum - 0.05);
    EXPECT_TRUE(k7700::is_undef(v[8])); // no half order: no range either

    // 3.1 seconds: past the limit, and stored as 3 whole seconds.
    now = 31'000'000;
    const size_t before = out.readings.size();
    run({&master}, {&orders}, 16, small);
    ASSERT_GT(out.readings.size(), before);
    // The first record stored after the limit closes the reading and still counts as one more
    // average; records after it are not looked at.
    const StoredReading& last = out.readings[before];
    EXPECT_TRUE(last.complete);
    EXPECT_EQ(last.header.elapsedSeconds, 3);
    EXPECT_EQ(last.header.averagesDone, int(before) + 1);
}
