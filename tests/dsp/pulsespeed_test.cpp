/*
 * Checks a tacho speed estimator fed one sample at a time, and a byte delay line. The speed tests
 * go through a helper that turns a gap in samples into ticks, so at rate 1000 a gap of 100 reads
 * as 10 revolutions per second. Estimator state carries over between calls, so the order of gaps
 * matters.
 */
#include "dsp/pulsespeed.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using SignalAnalysis::ByteDelay;
using SignalAnalysis::PulseSpeed;

// Feeds `gap` samples without a pulse and then one with; returns whether the
// pulse ended a revolution.
bool pulse_after(PulseSpeed& s, int gap)
{
    bool passed = false;
    // Starts at 1 because the pulse itself is the last sample of the gap: 100 means 99 empty
    // ticks, 1 means the pulse alone. The gap must end before the time-out, as an empty tick may
    // not report a change here.
    for (int i = 1; i < gap; ++i)
        EXPECT_FALSE(s.Tick(false, passed));
    s.Tick(true, passed);
    return passed;
}

TEST(PulseSpeed, AveragesTheLastTwoRevolutions)
{
    PulseSpeed s;
    s.Init(1000, 1, 1, 0.1, 2, 5);
    EXPECT_FALSE(pulse_after(s, 1)) << "the first pulse only starts";
    EXPECT_TRUE(pulse_after(s, 100));
    EXPECT_DOUBLE_EQ(s.Speed(), 10.0);
    EXPECT_TRUE(pulse_after(s, 100));
    EXPECT_DOUBLE_EQ(s.Speed(), 10.0);
    // 50 samples give 20, averaged with the previous 10.
    EXPECT_TRUE(pulse_after(s, 50));
    EXPECT_DOUBLE_EQ(s.Speed(), 15.0);
    EXPECT_TRUE(s.NewValue());
}

TEST(PulseSpeed, RejectsEarlyPulses)
{
    PulseSpeed s;
    s.Init(1000, 1, 60, 0.1, 2, 3);
    pulse_after(s, 1);
    pulse_after(s, 100); // last period 100
    EXPECT_FALSE(pulse_after(s, 40)) << "40·1·2 = 80 < 100";
    // Measured from the rejected pulse: 50·2 = 100 is not below 100.
    EXPECT_TRUE(pulse_after(s, 50));
    // The rejected pulse does not shorten the revolution: its period is 40 + 50 = 90 samples.
    EXPECT_DOUBLE_EQ(s.Speed(), (10.0 + 1000.0 / 90.0) / 2 * 60) << "in the multiplier's unit";

    // Three rejections in a row reset the estimator: the next pulse only starts.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(pulse_after(s, 10));
    EXPECT_EQ(s.Speed(), 0.0);
    EXPECT_FALSE(pulse_after(s, 100));
    EXPECT_TRUE(pulse_after(s, 100));
}

TEST(PulseSpeed, WholePulsesPerRevolutionDivideFractionalOnesScale)
{
    PulseSpeed two;
    two.Init(1000, 2, 1, 0.1, 0, 5);
    pulse_after(two, 1);
    EXPECT_FALSE(pulse_after(two, 50));
    EXPECT_TRUE(pulse_after(two, 50));
    EXPECT_DOUBLE_EQ(two.Speed(), 10.0);

    PulseSpeed frac;
    frac.Init(1000, 2.5, 1, 0.1, 0, 5);
    pulse_after(frac, 1);
    // With a fractional count each pulse interval is timed alone: 1000 / 40 = 25, then divided by
    // 2.5.
    EXPECT_TRUE(pulse_after(frac, 40));
    EXPECT_DOUBLE_EQ(frac.Speed(), 25.0 / 2.5);
}

TEST(PulseSpeed, TimeOutDropsTheSpeedOnce)
{
    PulseSpeed s;
    s.Init(1000, 1, 1, 1.0, 2, 5);
    EXPECT_EQ(s.TimeOut(), 1000);
    pulse_after(s, 1);
    pulse_after(s, 100);
    // Cleared so that the flag checked at the end can only come from the time-out.
    s.ClearNewValue();
    bool passed = false;
    int drops = 0;
    for (int i = 0; i < 1001; ++i)
        drops += s.Tick(false, passed) ? 1 : 0;
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(s.Speed(), 0.0);
    EXPECT_TRUE(s.NewValue());
}

TEST(PulseSpeed, NonPositiveArgumentsStaySafe)
{
    PulseSpeed s;
    s.Init(1000, 0, 1, 0.0, 2, 5); // ppr 0 counts as 1; no lowest speed, no time-out
    pulse_after(s, 1);
    EXPECT_TRUE(pulse_after(s, 100000));
    EXPECT_DOUBLE_EQ(s.Speed(), 0.01);
}

TEST(ByteDelay, DelaysByNPushes)
{
    ByteDelay d;
    d.Init(2);
    std::vector<uint8_t> out;
    for (uint8_t b : {1, 2, 3, 4}) {
        uint8_t o = 99;
        d.Push(b, o);
        out.push_back(o);
    }
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 1, 2}));
    // Bytes 3 and 4 are still inside; without clearing, the next push would give 3.
    d.Clear();
    uint8_t o = 99;
    d.Push(5, o);
    EXPECT_EQ(o, 0);

    d.Init(-3); // no delay
    d.Push(7, o);
    EXPECT_EQ(o, 7);
}

} // namespace
