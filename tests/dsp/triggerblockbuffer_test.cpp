/*
 * Checks the buffers that collect values around a trigger, with one channel and with two. Each has
 * room for history plus block values and drops the first pushes while it settles. Once full, the
 * one-channel form ignores further values, while the two-channel form overwrites its oldest pair.
 * CheckTrigger takes the flag by reference and clears it when the buffer is not yet full, so the
 * caller must read the flag again after the call.
 */
#include "dsp/triggerblockbuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using SignalAnalysis::TriggerBlockBuffer;
using SignalAnalysis::TriggerBlockBuffer2;

std::vector<double> copy_out(const TriggerBlockBuffer& buffer, int capacity, bool& full)
{
    // The vector is cut to the count that CopyOut reports, so comparing the result checks the
    // count as well as the values.
    std::vector<double> out(static_cast<size_t>(capacity), -1.0);
    int count = 0;
    buffer.CopyOut(out.data(), capacity, count, full);
    out.resize(static_cast<size_t>(count));
    return out;
}

TEST(TriggerBlockBuffer, SettlesFillsAndStopsUntilTheTrigger)
{
    TriggerBlockBuffer buffer(4, 2); // history 4, block 2: room for 6
    for (int v = 1; v <= 4; ++v)
        buffer.Push(v); // dropped while settling
    for (int v = 5; v <= 9; ++v)
        buffer.Push(v);
    EXPECT_FALSE(buffer.IsFull());
    buffer.Push(10);
    EXPECT_TRUE(buffer.IsFull());
    buffer.Push(11); // ignored once full
    bool full = false;
    EXPECT_EQ(copy_out(buffer, 6, full), (std::vector<double>{5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(full);
    // A smaller destination takes the oldest values.
    EXPECT_EQ(copy_out(buffer, 3, full), (std::vector<double>{5, 6, 7}));
    EXPECT_TRUE(full);

    bool trigger = false;
    EXPECT_FALSE(buffer.CheckTrigger(trigger));
    trigger = true;
    EXPECT_TRUE(buffer.CheckTrigger(trigger));
    EXPECT_TRUE(trigger);
}

TEST(TriggerBlockBuffer, AnEarlyTriggerIsDroppedAndTheBufferSettlesLonger)
{
    TriggerBlockBuffer buffer(4, 2);
    for (int v = 1; v <= 7; ++v)
        buffer.Push(v); // 5, 6, 7 stored
    // Starts as the opposite of the expected result, to show that CopyOut writes it.
    bool full = true;
    EXPECT_EQ(copy_out(buffer, 6, full), (std::vector<double>{5, 6, 7}));
    EXPECT_FALSE(full);
    bool trigger = true;
    // Only 3 of 6 places are taken, so the trigger is refused. The stored 5, 6 and 7 are lost too:
    // the next full copy starts at 120.
    EXPECT_FALSE(buffer.CheckTrigger(trigger));
    EXPECT_FALSE(trigger);
    // The next 20 values are dropped, the 6 after them fill the buffer.
    for (int v = 100; v < 126; ++v)
        buffer.Push(v);
    EXPECT_TRUE(buffer.IsFull());
    EXPECT_EQ(copy_out(buffer, 6, full), (std::vector<double>{120, 121, 122, 123, 124, 125}));
}

TEST(TriggerBlockBuffer, TwoChannelsKeepRollingOldestFirst)
{
    TriggerBlockBuffer2 buffer(2, 1); // settles 4 pairs, room for 3
    for (int v = 1; v <= 4; ++v)
        buffer.Push(v, -v);
    buffer.Push(5, -5);
    buffer.Push(6, -6);
    EXPECT_FALSE(buffer.IsFull());
    buffer.Push(7, -7);
    EXPECT_TRUE(buffer.IsFull());
    buffer.Push(8, -8); // overwrites 5
    std::vector<double> a(3), b(3);
    int count = 0;
    bool full = false;
    // With 5 overwritten by 8, the oldest value is 6, so the copy has to start there and end with
    // the newest.
    buffer.CopyOut(a.data(), b.data(), 3, count, full);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(full);
    EXPECT_EQ(a, (std::vector<double>{6, 7, 8}));
    EXPECT_EQ(b, (std::vector<double>{-6, -7, -8}));

    TriggerBlockBuffer2 early(2, 1);
    bool trigger = true;
    EXPECT_FALSE(early.CheckTrigger(trigger));
    EXPECT_FALSE(trigger);
}

TEST(TriggerBlockBuffer, WithoutRoomTheBufferIsFullAndStoresNothing)
{
    TriggerBlockBuffer one(0, 0);
    TriggerBlockBuffer2 two(0, 0);
    one.Push(1.0);
    two.Push(1.0, 2.0); // no room: nothing is written
    EXPECT_TRUE(one.IsFull());
    EXPECT_TRUE(two.IsFull());
    bool trigger = true;
    // Room for no values counts as full, so the trigger is accepted although there is nothing to
    // copy.
    EXPECT_TRUE(two.CheckTrigger(trigger));
    int count = -1;
    bool full = false;
    double a = 0.0, b = 0.0;
    two.CopyOut(&a, &b, 1, count, full);
    EXPECT_EQ(count, 0);
    // CopyOut reports false here although IsFull is true, so the two answers are not
    // interchangeable.
    EXPECT_FALSE(full);
}

} // namespace
