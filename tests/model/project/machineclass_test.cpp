// Machine class packing and zone boundaries; the complex value table.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/project/machineclass.h"

using namespace k7700;

// Checks the one-byte form of MachineClass, the zone limits it gives for its two fields, and the
// way ComplexTable finds the largest magnitude among its rows.
TEST(MachineClass, PackAndUnpack)
{
    MachineClass c{3, 1};
    // The group sits in the low bits and the flexible flag is 0x40, so group 3 with the flag gives
    // 0x43.
    EXPECT_EQ(c.Pack(), 0x43);
    c.Unpack(0x45);
    // The low bits hold 5, which is not kept as a group and reads as 0, while the flag bit is
    // still taken.
    EXPECT_EQ(c.group, 0);
    EXPECT_EQ(c.flexible, 1);
    c.Unpack(0x02);
    EXPECT_EQ(c.group, 2);
    EXPECT_EQ(c.flexible, 0);
}

TEST(MachineClass, ZoneBoundariesByGroupAndFoundation)
{
    // Group 0 shares the limits of group 2, and the flexible flag raises them: for group 1 from
    // 2.3, 4.5, 7.1 to 3.5, 7.1, 11.0.
    const struct {
        uint8_t group, flexible;
        double ab, bc, cd;
    } cases[] = {
        {1, 0, 2.3, 4.5, 7.1}, {3, 0, 2.3, 4.5, 7.1}, {1, 1, 3.5, 7.1, 11.0}, {2, 0, 1.4, 2.8, 4.5},
        {4, 1, 2.3, 4.5, 7.1}, {0, 0, 1.4, 2.8, 4.5}, {0, 1, 2.3, 4.5, 7.1},
    };
    for (const auto& z : cases) {
        const MachineClass c{z.group, z.flexible};
        EXPECT_EQ(c.LimitAB(), z.ab) << int(z.group) << int(z.flexible);
        EXPECT_EQ(c.LimitBC(), z.bc);
        EXPECT_EQ(c.LimitCD(), z.cd);
    }
}

TEST(ComplexTable, LargestMagnitude)
{
    ComplexTable table;
    EXPECT_EQ(table.MaxMagnitude(), 0.0);
    table.Reset(2, units::gram, 5);
    table.Append(0, {3, 4});
    table.Append(1, {-6, 8});
    table.Append(2, {100, 0}); // no such row: ignored
    EXPECT_EQ(table.MaxMagnitude(), 10.0);
    table.Append(0, {std::nan(""), 1});
    // A value with a NaN part is skipped, so the 10 from (-6, 8) stays the largest.
    EXPECT_EQ(table.MaxMagnitude(), 10.0);
    table.Append(1, {1e308, 1e308}); // overflow-safe
    // The magnitude is about 1.41e308 and still finite, though squaring either part would
    // overflow.
    EXPECT_GT(table.MaxMagnitude(), 1e308);
    table.Append(1, {-std::numeric_limits<double>::infinity(), 0});
    EXPECT_EQ(table.MaxMagnitude(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(table.GetUnit(), units::gram);
    EXPECT_EQ(table.GetValue(), 5);
    table.Clear();
    EXPECT_EQ(table.RowCount(), 0u);
}
