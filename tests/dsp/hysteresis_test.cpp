/*
 * Checks sample rings, hysteresis triggers and a small log helper on inputs short enough to follow
 * by hand. The ring tests push numbered samples and compare storage slot by slot, which fixes
 * where a sample lands as well as which ones survive. The trigger tests feed a list of values
 * through one detector, so the state left by earlier values is part of what is tested.
 */
#include "dsp/hysteresis.h"
#include "dsp/samplering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using namespace SignalAnalysis;

// ------------------------------------------------------------- sample rings

std::vector<double> contents(const SampleRing& r, int channel)
{
    // Slots come back in storage order, not by age: once the ring has wrapped, the newest sample
    // can stand before older ones.
    return std::vector<double>(r.Samples(channel), r.Samples(channel) + r.Capacity());
}

// a … e as 1 … 5 on the first probe, ten times that on the second, the
// sample number as the mark.
void push_abcde(SampleRing& r)
{
    for (int i = 1; i <= 5; ++i)
        r.Push(i, 10.0 * i, uint8_t(i));
}

TEST(SampleRingTest, WithoutStorageItCountsAsFull)
{
    SampleRingSingle r;
    r.Init(0, 50);
    EXPECT_FALSE(r.Allocated());
    EXPECT_TRUE(r.Full());
    r.Reset();
    EXPECT_TRUE(r.Full());
    r.Push(1.0); // no storage: nothing written
    EXPECT_EQ(r.Position(), 0u);
}

TEST(SampleRingTest, WrapsAndOverwritesTheOldest)
{
    SampleRing r;
    r.Init(4, 0);
    EXPECT_FALSE(r.Full());
    push_abcde(r);
    EXPECT_EQ(r.Position(), 1u);
    EXPECT_TRUE(r.Full());
    // Sample 5 wrapped into slot 0 and replaced 1; the oldest survivor, 2, now sits at the
    // position, slot 1.
    EXPECT_EQ(contents(r, 0), (std::vector<double>{5, 2, 3, 4}));
    EXPECT_EQ(contents(r, 1), (std::vector<double>{50, 20, 30, 40}));
    EXPECT_EQ(r.MarkBytes()[0], 5);
    r.Reset();
    EXPECT_EQ(r.Position(), 0u);
    EXPECT_FALSE(r.Full());
}

TEST(SampleRingTest, CopyFromTakesTheOldestFirst)
{
    SampleRing src;
    src.Init(4, 0);
    push_abcde(src);

    SampleRing big;
    big.Init(8, 0);
    big.CopyFrom(src);
    EXPECT_EQ(big.Position(), 4u);
    EXPECT_FALSE(big.Full());
    EXPECT_EQ(std::vector<double>(big.Samples(0), big.Samples(0) + 4), (std::vector<double>{2, 3, 4, 5}));
    EXPECT_EQ(big.MarkBytes()[3], 5);

    SampleRing small;
    small.Init(2, 0);
    // With two slots the copy keeps 2 and 3, the oldest of 2 to 5, and the position stays at the
    // capacity until the next push.
    small.CopyFrom(src);
    EXPECT_EQ(small.Position(), 2u);
    EXPECT_TRUE(small.Full());
    EXPECT_EQ(contents(small, 1), (std::vector<double>{20, 30}));
    // The next push wraps instead of writing past the end.
    small.Push(9, 90, 9);
    EXPECT_EQ(small.Position(), 1u);
    EXPECT_EQ(contents(small, 0), (std::vector<double>{9, 3}));
}

TEST(SampleRingTest, PreTriggerShare)
{
    SampleRingMarked r;
    r.Init(1024, 25);
    // The share is a percentage of the capacity: 1024 x 25 / 100 = 256.
    EXPECT_EQ(r.PreTrigger(), 256u);
    r.Init(1024, 0);
    EXPECT_EQ(r.PreTrigger(), 0u);
    r.Push(1.5, 1);
    EXPECT_EQ(r.Samples()[0], 1.5);
    r.Free();
    EXPECT_EQ(r.Samples(), nullptr);
    EXPECT_FALSE(r.Allocated());
}

// --------------------------------------------------------------- hysteresis

std::vector<bool> run(Hysteresis& h, const std::vector<double>& values)
{
    std::vector<bool> out;
    for (double v : values)
        out.push_back(h.Update(v));
    return out;
}

TEST(HysteresisTest, EveryCrossingWithoutHysteresis)
{
    Hysteresis h;
    h.InitLevel(1.0);
    EXPECT_EQ(run(h, {0, 2, 0, 2}), (std::vector<bool>{false, true, false, true}));
}

TEST(HysteresisTest, BandMustBeLeftBeforeTheNextCrossing)
{
    Hysteresis h;
    h.InitHysteresis(1.0, 0.5);
    // The rearm level is 1.0 - 0.5 = 0.5: 0.8 leaves the detector disarmed, so the next 2 is no
    // crossing, while 0.4 rearms it.
    EXPECT_EQ(run(h, {0, 2, 0.8, 2, 0.4, 2}), (std::vector<bool>{false, true, false, false, false, true}));
}

TEST(HysteresisTest, NegativeLevelFallsAndTheLevelItselfCounts)
{
    Hysteresis falling;
    falling.InitLevel(-1.0);
    EXPECT_FALSE(falling.Positive());
    EXPECT_EQ(run(falling, {0, -2}), (std::vector<bool>{false, true}));

    Hysteresis reached;
    reached.InitLevel(1.0);
    EXPECT_EQ(run(reached, {0.5, 1.0}), (std::vector<bool>{false, true}));
}

TEST(HysteresisTest, EdgeDirectionAndRearm)
{
    Hysteresis h;
    h.InitEdge(0.0, true);
    EXPECT_EQ(run(h, {1, -1, 1}), (std::vector<bool>{false, true, false}));
    h.SetHysteresis(0.5);
    // For a falling edge the band lies above the level: 0.0 + 0.5.
    EXPECT_EQ(h.RearmLevel(), 0.5);
    EXPECT_EQ(run(h, {-1}), (std::vector<bool>{true}));
    EXPECT_FALSE(h.Armed());
    h.Rearm();
    EXPECT_TRUE(h.Armed());
    EXPECT_EQ(run(h, {-1}), (std::vector<bool>{false})); // last value is now the level itself
}

TEST(Log10Floor, RaisesNonPositiveValuesFirst)
{
    double v[] = {-1, 9};
    // The lowest value, -1, lifts the whole array by 1 + 1e-6, so v[0] becomes 1e-6 and 9 becomes
    // 10 + 1e-6. An array already positive is not shifted.
    log10_floor(v, 2);
    EXPECT_DOUBLE_EQ(v[0], -6.0);
    EXPECT_NEAR(v[1], 1.000000043429446, 1e-15); // log10(10 + 1e-6)
    double w[] = {10, 100};
    log10_floor(w, 2);
    EXPECT_DOUBLE_EQ(w[0], 1.0);
    EXPECT_DOUBLE_EQ(w[1], 2.0);
    EXPECT_EQ(sqr(-3.0), 9.0);
}

} // namespace
