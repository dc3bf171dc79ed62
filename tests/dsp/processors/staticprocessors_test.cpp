/*
 * Drives the DC and speed processors through Init, StartReading, ProcessSample and Poll, then
 * checks what a RecordingOutput collected. The sample arguments are always zero, because the
 * measured value comes from elsewhere: a DC pointer, the hub inputs bound at Connect, or a
 * SpeedInput. Averaging therefore advances by polls, with one value taken per cycle.
 */
#include "dsp/processors/staticprocessors.h"

#include "dsp/pulsespeed.h"
#include "tests/dsp/processors/arrayinputs.h"
#include "tests/dsp/processors/recordingoutput.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SignalAnalysis;

namespace
{

// Fields not set here keep their CellSettings defaults; tests that need a gate, a DC channel or a
// default speed change the returned copy before building the processor.
CellSettings value_cell(int type, int averages, double scale, double offset)
{
    CellSettings cell;
    cell.dataType = type;
    cell.averages = averages;
    cell.scale = scale;
    cell.offset = offset;
    return cell;
}

// The speed of a tacho pulse train, measured sample by sample.
class TachoSpeed : public SpeedInput
{
  public:
    explicit TachoSpeed(double fs) { speed_.Init(fs, 1.0, 60.0, 1.0, 4, 3); }
    void Tick(bool pulse)
    {
        // Tick needs somewhere to put this result, but only the speed matters here, so it is
        // dropped.
        bool passed = false;
        speed_.Tick(pulse, passed);
    }
    double Speed() const override { return speed_.Speed(); }
    // The test sets validity by hand, independently of the pulses, so a zero speed can be tried
    // both as valid and as not valid.
    bool SpeedValid() const override { return valid; }
    bool valid = false;

  private:
    PulseSpeed speed_;
};

} // namespace

TEST(DcProcessor, AveragesScaledValuesOnePerPoll)
{
    // Three averages, scale 2, offset 0.5: DC values 1, 2, 6 publish 2.5,
    // 3.5, 6.5; the third completes the reading; the raw values are the
    // buffer's range.
    double dc = 0.0;
    uint8_t updated = 0;
    RecordingOutput out;
    CellSettings cell = value_cell(15, 3, 2.0, 0.5);
    cell.freeRunning = false; // the module's update flag opens the gate
    DataProcessorDc p(cell);
    // The processor reads through these pointers, so later writes to dc and updated reach it
    // without another call; both variables must outlive its use.
    p.SetDcSource(&dc, &updated);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    p.ProcessSample(0.0, 0); // no update yet: the gate stays closed
    EXPECT_TRUE(out.readings.empty());
    updated = 1;
    for (double v : {1.0, 2.0, 6.0}) {
        dc = v;
        p.ProcessSample(0.0, 0);
        p.ProcessSample(0.0, 0); // a second sample in the same cycle is ignored
        // Poll opens the next cycle; without it the next value would be ignored as a second
        // sample.
        p.Poll();
    }
    ASSERT_EQ(out.readings.size(), 3u);
    // Running means 1, 1.5 and 3, each times 2 plus 0.5.
    const double want[] = {2.5, 3.5, 6.5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(out.readings[size_t(i)].value, want[i]);
        EXPECT_EQ(out.readings[size_t(i)].complete, i == 2);
    }
    // Raw values are scaled but not averaged: 6 gives 6 * 2 + 0.5 = 12.5.
    EXPECT_EQ(out.rawValues, (std::vector<double>{2.5, 4.5, 12.5}));
    EXPECT_TRUE(p.IsDone());
}

TEST(DcProcessor, HubInputsGiveTheCellsDcChannelAtEveryConnect)
{
    ArrayInputs inputs;
    inputs.dc = {1.0, 2.0, 3.0, 4.0};
    inputs.fresh = 1;
    CellSettings cell = value_cell(15, 1, 1.0, 0.0);
    // Channels count from zero, so 2 selects 3.0.
    cell.dcChannels[0] = 2;
    DataProcessorDc p(cell);
    p.SetInputs(&inputs);
    RecordingOutput out;
    ASSERT_TRUE(p.Init(&out)) << "the value comes at Connect";
    p.StartReading();
    p.ProcessSample(0.0, 0);
    EXPECT_TRUE(out.readings.empty()) << "not connected";
    ASSERT_TRUE(p.Connect(0));
    p.StartReading();
    p.ProcessSample(0.0, 0);
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_EQ(out.readings[0].value, 3.0);

    // A negative channel selects none: Init still succeeds, and the failure shows only at Connect.
    cell.dcChannels[0] = -1;
    DataProcessorDc missing(cell);
    missing.SetInputs(&inputs);
    ASSERT_TRUE(missing.Init(nullptr));
    EXPECT_FALSE(missing.Connect(0));
}

TEST(DcProcessor, WithoutASourceTheCellIsRefused)
{
    DataProcessorDc p(value_cell(15, 1, 1.0, 0.0));
    EXPECT_FALSE(p.Init(nullptr));
}

TEST(SpeedProcessor, MeasuresTheSpeedOfATachoPulseTrain)
{
    // One pulse per revolution every 100 samples at 1000 S/s: 10 rev/s,
    // 600 rpm; scale 2 and offset 1 give 1201.
    TachoSpeed tacho(1000.0);
    RecordingOutput out;
    DataProcessorSpeed p(value_cell(6, 1, 2.0, 1.0));
    p.SetSpeedInput(&tacho);
    ASSERT_TRUE(p.Init(&out));
    for (int i = 0; i < 1000; ++i)
        tacho.Tick(i % 100 == 0);
    p.StartReading();
    // The valid flag is still false here, so a nonzero speed is stored without it.
    p.ProcessSample(0.0, 0);
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_NEAR(out.readings[0].value, 1201.0, 1e-9);
    EXPECT_TRUE(out.readings[0].complete);
}

TEST(SpeedProcessor, ZeroSpeedIsStoredOnlyWhenValidOrDefaulted)
{
    struct Case {
        double defaultSpeed;
        bool valid;
        size_t readings;
        // An invalid zero stores nothing, a valid zero is stored as 0, and a nonzero default speed
        // of 25 replaces an invalid zero.
        double value;
    } cases[] = {{0.0, false, 0, 0.0}, {0.0, true, 1, 0.0}, {25.0, false, 1, 25.0}};
    for (const Case& c : cases) {
        TachoSpeed tacho(1000.0); // no pulses: speed 0
        tacho.valid = c.valid;
        CellSettings cell = value_cell(6, 1, 1.0, 0.0);
        cell.defaultSpeed = c.defaultSpeed;
        RecordingOutput out;
        DataProcessorSpeed p(cell);
        p.SetSpeedInput(&tacho);
        ASSERT_TRUE(p.Init(&out));
        p.StartReading();
        p.ProcessSample(0.0, 0);
        ASSERT_EQ(out.readings.size(), c.readings) << c.defaultSpeed << c.valid;
        if (c.readings) {
            EXPECT_EQ(out.readings[0].value, c.value);
        }
    }
}

TEST(SpeedProcessor, FivePollsMakeOneReadingOfFiveAverages)
{
    TachoSpeed tacho(1000.0);
    // No pulses arrive, so the speed is zero and needs this flag to be stored.
    tacho.valid = true;
    RecordingOutput out;
    DataProcessorSpeed p(value_cell(6, 5, 1.0, 0.0));
    p.SetSpeedInput(&tacho);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    for (int poll = 0; poll < 5; ++poll) {
        EXPECT_FALSE(p.IsDone());
        p.ProcessSample(0.0, 0);
        p.Poll();
    }
    // Every poll publishes an intermediate result, so one reading of five averages leaves five
    // entries, the last of them complete.
    ASSERT_EQ(out.readings.size(), 5u);
    EXPECT_TRUE(out.readings[4].complete);
    EXPECT_EQ(out.readings[4].header.averagesDone, 5);
    EXPECT_TRUE(p.IsDone());
}
