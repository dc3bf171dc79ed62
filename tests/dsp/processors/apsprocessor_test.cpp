/*
 * Feeds synthetic vibration signals sample by sample through chains of processors and checks the
 * readings that reach a recording output. An order analyzer is the master; an amplitude and phase
 * processor takes one order from it, and a phase shift processor compares two of those. In the
 * tests that run signals, processors are initialised, linked to their inputs and started before
 * the first sample, then polled after each sample with masters ahead of dependents. The last tests
 * let a small provider create the masters, to check how a dependent asks for them and when it
 * refuses.
 */
#include "dsp/processors/apsprocessor.h"

#include "core/base/undef.h"
#include "recordingoutput.h"
#include "tests/dsp/reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace SignalAnalysis;

namespace
{

// With the 512 samples a revolution used by the signals below, this makes 8192 / 512 = 16
// revolutions a second.
constexpr double kFs = 8192.0;

CellSettings analyzer_cell(int readings)
{
    CellSettings cell;
    cell.dataType = 56;
    cell.sampleRate = kFs;
    cell.fmax = 400.0;
    cell.revolutions = 8;
    cell.readings = readings;
    return cell;
}

// Built on the analyzer's cell so that sample rate, range and revolutions agree with those of the
// master it will be linked to.
CellSettings aps_cell(double order, int averages, int readings)
{
    CellSettings cell = analyzer_cell(readings);
    cell.dataType = 10;
    cell.order = order;
    cell.averages = averages;
    return cell;
}

} // namespace

TEST(ApsProcessor, FirstOrderMatchesTheLockInReference)
{
    // tools/order_reference.py: 16 Hz, 512 samples a revolution, first
    // order 0.8 at 30°, second order and noise around it; three readings
    // of four blocks.
    const std::vector<double> reference = dsptest::load("aps_lockin.f64");
    // Two numbers for each of the three readings: amplitude, then phase in degrees.
    ASSERT_EQ(reference.size(), 6u);
    // The master has to deliver 12 readings, because the dependent averages 4 blocks for each of
    // its 3.
    DataProcessorOrdAnalyzer master(analyzer_cell(12));
    DataProcessorApsNew aps(aps_cell(1.0, 4, 3));
    RecordingOutput masterOut, out;
    ASSERT_TRUE(master.Init(&masterOut));
    ASSERT_TRUE(aps.Init(&out));
    ASSERT_TRUE(aps.SetDependencyInput(&master));
    EXPECT_EQ(aps.Line(), 8);
    master.StartReading();
    aps.StartReading();

    // 122 revolutions: ten for each of the 12 blocks and two to spare.
    const int n = (10 * 12 + 2) * 512;
    const std::vector<double> noise = dsptest::uniform(27, n);
    for (int i = 0; i < n; ++i) {
        const double th = 2 * M_PI * i / 512.0;
        const double x = 0.8 * std::cos(th + 30 * M_PI / 180) + 0.3 * std::cos(2 * th - 50 * M_PI / 180) +
                         0.05 * noise[size_t(i)];
        // The mark is set on the first sample of each revolution, where th is a multiple of 2π, so
        // phases are measured from there.
        master.ProcessSample(x, i % 512 == 0 ? 1 : 0);
        // The master is polled first, so that by the time the dependent is polled the master has
        // already handled this sample.
        master.Poll();
        aps.Poll();
    }
    // A reading is put out after each block, not just at the end of an average, so 12 arrive and
    // the loop picks out the three complete ones.
    ASSERT_EQ(out.readings.size(), 12u);
    int complete = 0;
    for (const StoredReading& r : out.readings) {
        if (!r.complete)
            continue;
        SCOPED_TRACE(complete);
        ASSERT_EQ(r.values.size(), 4u);
        EXPECT_EQ(r.header.averagesDone, 4);
        EXPECT_NEAR(r.header.speed, 16.0, 1e-9);
        // The reference alternates amplitude and phase: the second complete reading, complete = 1,
        // uses entries 2 and 3.
        EXPECT_NEAR(r.values[0], reference[size_t(2 * complete)], 0.004);
        EXPECT_NEAR(r.values[1], reference[size_t(2 * complete + 1)], 0.5);
        // The single readings' extremes bracket the average.
        EXPECT_LE(r.values[2], r.values[0]);
        EXPECT_GE(r.values[3], r.values[0]);
        // A floor for the smallest value, since a minimum wrongly left at 0 would pass the bracket
        // check above.
        EXPECT_GT(r.values[2], 0.55);
        ++complete;
    }
    EXPECT_EQ(complete, 3);
}

TEST(ApsProcessor, LineAndPhaseFollowTheOrder)
{
    struct Case {
        int revolutions;
        double order;
        bool phaseFlag;
        double userSpeed;
        int line;
        bool hasLine;
        bool phaseValid;
    };
    // The line is order times revolutions, rounded: 2.5 * 8 = 20, while 1.5 * 5 = 7.5 gives 8 but
    // no exact line. A user speed replaces order 3 by order 1, hence 8 and not 24. Phase is valid
    // for whole orders or with the flag set, whether or not the order has a line of its own.
    const Case cases[] = {
        {8, 1.0, false, 0.0, 8, true, true},
        {8, 2.5, false, 0.0, 20, true, false},
        {8, 1.5, true, 0.0, 12, true, true},
        {8, 3.0, false, 12.5, 8, true, true}, // user speed: first order
        {5, 0.5, false, 0.0, 3, false, false},
        {5, 1.5, true, 0.0, 8, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.revolutions << " revolutions, order " << c.order);
        CellSettings cell = aps_cell(c.order, 1, 0);
        cell.revolutions = c.revolutions;
        cell.orderPhase = c.phaseFlag;
        cell.userSpeed = c.userSpeed;
        CellSettings masterCell = analyzer_cell(0);
        masterCell.revolutions = c.revolutions;
        DataProcessorOrdAnalyzer master(masterCell);
        DataProcessorApsNew aps(cell);
        // Linking alone settles line and phase; neither processor is initialised or started here.
        ASSERT_TRUE(aps.SetDependencyInput(&master));
        EXPECT_EQ(aps.Line(), c.line);
        EXPECT_EQ(aps.HasLine(), c.hasLine);
        EXPECT_EQ(aps.PhaseValid(), c.phaseValid);
    }
    DataProcessorApsNew orphan(aps_cell(1.0, 1, 0));
    EXPECT_FALSE(orphan.SetDependencyInput(nullptr));
}

TEST(ApsProcessor, OrderBetweenLinesShowsNoValue)
{
    // Five revolutions per block put order 1.5 between lines 7 and 8.
    CellSettings masterCell = analyzer_cell(4);
    masterCell.revolutions = 5;
    CellSettings cell = aps_cell(1.5, 1, 4);
    cell.revolutions = 5;
    // With the flag set the phase would be valid, so the undefined values can come from nothing
    // but the missing line.
    cell.orderPhase = true;
    DataProcessorOrdAnalyzer master(masterCell);
    DataProcessorApsNew aps(cell);
    RecordingOutput masterOut, out;
    ASSERT_TRUE(master.Init(&masterOut));
    ASSERT_TRUE(aps.Init(&out));
    ASSERT_TRUE(aps.SetDependencyInput(&master));
    master.StartReading();
    aps.StartReading();
    for (int i = 0; i < 8 * 512; ++i) {
        // The signal lies exactly on the wanted order, so there is something to measure and the
        // result is still undefined.
        master.ProcessSample(std::cos(1.5 * 2 * M_PI * i / 512.0), i % 512 == 0 ? 1 : 0);
        master.Poll();
        aps.Poll();
    }
    ASSERT_FALSE(out.readings.empty());
    // All four values are undefined: amplitude, phase and both extremes.
    for (int v = 0; v < 4; ++v)
        EXPECT_TRUE(k7700::is_undef(out.readings[0].values[size_t(v)])) << v;
}

TEST(PhaseShiftProcessor, GainPhaseAndCoherenceOfTwoChannels)
{
    // Channel 2 carries the first order twice as large and 30° later; the
    // second reading's phases wobble by ±10°, so its coherence drops.
    struct Channel {
        // 1000 readings are far more than the signal fills, so neither the masters nor their
        // dependents finish before the phase shift does its two readings.
        DataProcessorOrdAnalyzer master{analyzer_cell(1000)};
        DataProcessorApsNew aps{aps_cell(1.0, 1, 1000)};
        RecordingOutput masterOut, out;
    };
    Channel c1, c2;
    CellSettings cell = aps_cell(1.0, 2, 1000);
    cell.dataType = 24;
    DataProcessorPhaseShift shift(cell);
    RecordingOutput out;
    for (Channel* c : {&c1, &c2}) {
        ASSERT_TRUE(c->master.Init(&c->masterOut));
        ASSERT_TRUE(c->aps.Init(&c->out));
        ASSERT_TRUE(c->aps.SetDependencyInput(&c->master));
    }
    ASSERT_TRUE(shift.Init(&out));
    ASSERT_TRUE(shift.SetDependencyInput(&c1.aps, &c2.aps));
    // Both inputs are required; a missing second one is refused.
    EXPECT_FALSE(DataProcessorPhaseShift(cell).SetDependencyInput(&c1.aps, nullptr));
    for (DataProcessor* p :
         std::initializer_list<DataProcessor*>{&c1.master, &c2.master, &c1.aps, &c2.aps, &shift})
        p->StartReading();
    // 10 revolutions a block: two readings of two blocks each.
    for (int i = 0; i < 42 * 512; ++i) {
        const double th = 2 * M_PI * i / 512.0;
        // Revolution 0 is left out of the count: revolutions 1 to 10 are block 0, 11 to 20 block
        // 1, 21 to 30 block 2. The max keeps the start of the signal in block 0.
        const int block = std::max(0, (i / 512 - 1) / 10);
        // Block 2 is shifted by -10° and block 3 by +10°, so the mean phase of the second reading
        // remains -30°.
        const double wobble = block >= 2 ? (block % 2 ? 10.0 : -10.0) * M_PI / 180 : 0.0;
        const uint8_t mark = i % 512 == 0 ? 1 : 0;
        c1.master.ProcessSample(std::cos(th), mark);
        c2.master.ProcessSample(2.0 * std::cos(th - 30 * M_PI / 180 + wobble), mark);
        for (DataProcessor* p :
             std::initializer_list<DataProcessor*>{&c1.master, &c2.master, &c1.aps, &c2.aps, &shift})
            p->Poll();
    }
    // One reading for each block, so with two averages the finished ones are at indexes 1 and 3.
    ASSERT_EQ(out.readings.size(), 4u);
    const StoredReading& first = out.readings[1];
    EXPECT_TRUE(first.complete);
    // Gain is channel 2 over channel 1, 2.0 / 1.0, and a later channel 2 gives a negative phase.
    EXPECT_NEAR(first.values[0], 2.0, 1e-3);
    EXPECT_NEAR(first.values[1], -30.0, 0.1);
    EXPECT_NEAR(first.values[2], 1.0, 1e-6);
    const StoredReading& second = out.readings[3];
    EXPECT_NEAR(second.values[1], -30.0, 0.1);
    // Two equal vectors at +10° and -10° have a mean of length cos 10° = 0.985; its square, about
    // 0.970, is the coherence.
    EXPECT_NEAR(second.values[2], std::pow(std::cos(10 * M_PI / 180), 2), 1e-3);
    EXPECT_EQ(second.header.averagesDone, 2);
}

TEST(PhaseShiftProcessor, PhaseWithoutValueEndsTheReadingEmpty)
{
    // Order 1.5 without the phase flag: the amp+phase processors give no
    // phase.
    DataProcessorOrdAnalyzer m1(analyzer_cell(10)), m2(analyzer_cell(10));
    DataProcessorApsNew a1(aps_cell(1.5, 1, 10)), a2(aps_cell(1.5, 1, 10));
    CellSettings cell = aps_cell(1.5, 4, 10);
    cell.dataType = 24;
    DataProcessorPhaseShift shift(cell);
    RecordingOutput o1, o2, oa1, oa2, out;
    ASSERT_TRUE(m1.Init(&o1));
    ASSERT_TRUE(m2.Init(&o2));
    ASSERT_TRUE(a1.Init(&oa1));
    ASSERT_TRUE(a2.Init(&oa2));
    ASSERT_TRUE(shift.Init(&out));
    ASSERT_TRUE(a1.SetDependencyInput(&m1));
    ASSERT_TRUE(a2.SetDependencyInput(&m2));
    ASSERT_TRUE(shift.SetDependencyInput(&a1, &a2));
    for (DataProcessor* p : std::initializer_list<DataProcessor*>{&m1, &m2, &a1, &a2, &shift})
        p->StartReading();
    for (int i = 0; i < 12 * 512; ++i) {
        const uint8_t mark = i % 512 == 0 ? 1 : 0;
        m1.ProcessSample(std::cos(1.5 * 2 * M_PI * i / 512.0), mark);
        m2.ProcessSample(std::cos(1.5 * 2 * M_PI * i / 512.0), mark);
        for (DataProcessor* p : std::initializer_list<DataProcessor*>{&m1, &m2, &a1, &a2, &shift})
            p->Poll();
    }
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_TRUE(out.readings[0].complete);
    // Four averages were asked for, but the first block without a phase ends the reading:
    // complete, with no average counted and an undefined value.
    EXPECT_EQ(out.readings[0].header.averagesDone, 0);
    EXPECT_TRUE(k7700::is_undef(out.readings[0].values[0]));
}

namespace
{

// A module that makes what a dependent asks for and keeps, by request, the
// master each made processor is to start together with.
struct PairingModule : ProcessorProvider {
    // Each call adds one entry to both lists, so related[i] always belongs to made[i]. A processor
    // made on its own gets a null partner.
    DataProcessor* GetOrCreateProcessor(const CellSettings& cell, std::vector<CString>&) override
    {
        related.push_back(nullptr);
        made.push_back(CreateProcessor(cell));
        return made.back().get();
    }
    DataProcessor* GetOrCreateRelatedProcessor(const CellSettings& cell, DataProcessor* with,
                                               std::vector<CString>& errors) override
    {
        DataProcessor* processor = GetOrCreateProcessor(cell, errors);
        // The call above has just added a null entry for this processor; it is replaced by the
        // partner.
        related.back() = with;
        return processor;
    }
    std::vector<DataProcessor*> related;
    // Owns the processors; `related` and the returned pointers merely refer to them.
    std::vector<std::unique_ptr<DataProcessor>> made;
};

} // namespace

TEST(TwoChannelDependents, TheSecondChannelsMasterStartsTogetherWithTheFirst)
{
    // A filtered orbit's orders of both probes, a phase shift's amp+phase
    // of both channels: before, the two masters started each on its own,
    // so a pair could be made of readings of different blocks.
    for (const int type : {24, 28}) {
        SCOPED_TRACE(type);
        CellSettings cell = aps_cell(1.0, 1, 1);
        cell.dataType = type;
        cell.channel = 0;
        cell.channel2 = 1;
        std::unique_ptr<DataProcessor> dependent = CreateProcessor(cell);
        ASSERT_NE(dependent, nullptr);
        PairingModule module;
        std::vector<CString> errors;
        ASSERT_TRUE(dependent->SetDependencyInput(module, errors));
        ASSERT_EQ(module.made.size(), 2u);
        // The first channel's master is made without a partner, and the second names it as the one
        // to start with.
        EXPECT_EQ(module.related[0], nullptr);
        EXPECT_EQ(module.related[1], module.made[0].get());
    }
}

TEST(PhaseShiftProcessor, ACellOfOneChannelIsRefusedForItsChannelSettings)
{
    CellSettings cell = aps_cell(1.0, 1, 1);
    cell.dataType = 24;
    cell.channel = 0; // no second channel
    DataProcessorPhaseShift shift(cell);
    PairingModule module;
    std::vector<CString> errors;
    EXPECT_FALSE(shift.SetDependencyInput(module, errors));
    EXPECT_EQ(shift.DependencyErrorCode(), 3);
    // The refusal comes before any master is requested, so no processor is left behind without a
    // dependent.
    EXPECT_TRUE(module.made.empty());
}
