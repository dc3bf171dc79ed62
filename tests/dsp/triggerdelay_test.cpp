/*
 * Checks how a trigger percentage becomes a number of samples and how the trigger state follows
 * from events. A positive percentage gives a pretrigger, a negative one a delay that Step counts
 * down after the event. Once triggered, the state holds until Reset, which clears it unless Init
 * was told to start triggered.
 */
#include "dsp/triggerdelay.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace
{

TEST(TriggerOffsets, ConvertThePercentageIntoSamples)
{
    struct Row {
        int percent;
        uint32_t length;
        uint32_t pretrigger;
        int offset;
    };
    // 25 percent of 1000 is 250. Offsets are held to length - 1, so 100 and 150 percent both give
    // 999 and -100 percent gives -999. INT_MIN and a length of 0 give 0.
    const Row rows[] = {
        {25, 1000, 250, 250},
        {100, 1000, 999, 999},
        {150, 1000, 999, 999},
        {0, 1000, 0, 0},
        {-10, 1000, 0, -100},
        {-25, 1000, 0, -250},
        {-100, 1000, 0, -999},
        {10, 0, 0, 0},
        {INT_MIN, 1000, 0, 0},
        {-10, 0, 0, 0},
        // The product percent·length does not fit 32 bits here.
        {50, 100'000'000, 50'000'000, 50'000'000},
        {-50, 100'000'000, 0, -50'000'000},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(PretriggerSamples(r.percent, r.length), r.pretrigger) << r.percent << " " << r.length;
        EXPECT_EQ(SignedTriggerOffset(r.percent, r.length), r.offset) << r.percent << " " << r.length;
    }
}

// Steps the machine with the events and returns what each step reported.
std::vector<bool> run(TriggerDelay& t, const std::vector<uint8_t>& events)
{
    std::vector<bool> out;
    for (uint8_t e : events)
        out.push_back(t.Step(e));
    return out;
}

TEST(TriggerDelay, NegativePercentageDelaysTheTrigger)
{
    TriggerDelay t;
    ASSERT_TRUE(t.Init(false, -10, 100)); // a delay of 10 samples
    // The third step's event starts the delay, but that step is not one of the ten counted.
    EXPECT_EQ(run(t, {0, 0, 1}), (std::vector<bool>{false, false, false}));
    // Ten steps later still waiting, whatever their events; the eleventh triggers.
    EXPECT_EQ(run(t, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0}), std::vector<bool>(10, false));
    EXPECT_TRUE(t.Step(0));
    EXPECT_TRUE(t.Step(0));
    t.Reset();
    EXPECT_FALSE(t.IsTriggered());
    EXPECT_FALSE(t.Step(0)) << "the reset also stops the count";
}

TEST(TriggerDelay, WithoutDelayOnlyAnEventOfOneTriggers)
{
    TriggerDelay t;
    t.Init(false, 20, 100);
    // 2 and 255 are non-zero yet do not trigger; after the 1, the state holds through the last 0.
    EXPECT_EQ(run(t, {0, 2, 255, 1, 0}), (std::vector<bool>{false, false, false, true, true}));
}

TEST(TriggerDelay, StartTriggeredStaysTriggeredAcrossResets)
{
    TriggerDelay t;
    // Starting triggered overrides the delay that -50 percent would give.
    t.Init(true, -50, 10);
    EXPECT_TRUE(t.IsTriggered());
    EXPECT_TRUE(t.IsStartTriggered());
    EXPECT_TRUE(t.Step(0));
    t.Reset();
    EXPECT_TRUE(t.IsTriggered());
}

TEST(TriggerDelay, LatchTakesOnlyANonZeroState)
{
    TriggerDelay t;
    t.Init(false, 0, 100);
    t.Latch(0);
    EXPECT_FALSE(t.IsTriggered());
    t.Latch(1);
    EXPECT_TRUE(t.IsTriggered());
    t.Reset();
    EXPECT_FALSE(t.IsTriggered());
}

} // namespace
