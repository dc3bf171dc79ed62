/*
 * Checks the stored record types, which own their arrays, and the free functions for phase shift,
 * sign change and running averages, on plain numbers without a project or a live buffer.
 */
#include "modules/owx/owxrecord.h"

#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

namespace owx
{
namespace
{

TEST(OwxRecord, ShapesOfTheStoredRecords)
{
    RecordFresp fresp(200);
    EXPECT_EQ(fresp.GetChannelCount(), 2u);
    EXPECT_EQ(fresp.GetArrayCount(), 3u);
    EXPECT_EQ(fresp.GetValueCount(), 200u);
    EXPECT_NE(fresp.GetArray(2), nullptr);

    RecordOrda orda(11);
    EXPECT_EQ(orda.GetChannelCount(), 1u);
    EXPECT_EQ(orda.GetArrayCount(), 2u);
    EXPECT_EQ(orda.GetArray(2), nullptr);
    EXPECT_EQ(orda.GetArrayForWrite(2), nullptr);
    // A stored record throws for a sensor past its channels, where a live binder falls back to
    // channel 0.
    EXPECT_THROW(orda.GetSensor(1), std::out_of_range);
    // A fresh header: 127 zero bytes and the version 1.
    EXPECT_EQ(orda.GetHeader().cellId, 0u);
    EXPECT_EQ(orda.GetHeader().headerVersion, 1u);
}

TEST(OwxRecord, PhaseShiftTurnsEveryPhaseBy180)
{
    // Positive phases lose 180 and the others gain it, so 180 and -180 both end at 0. A second
    // shift therefore turns an original -180 into 180.
    double phases[] = {0.0, -30.0, 30.0, 180.0, -180.0};
    ShiftPhase180(std::begin(phases), std::end(phases));
    const double expected[] = {180.0, 150.0, -150.0, 0.0, 0.0};
    for (size_t i = 0; i < std::size(phases); ++i)
        EXPECT_EQ(phases[i], expected[i]) << i;
}

TEST(OwxRecord, NegatingTwiceRestoresTheValues)
{
    double values[] = {1.5, -2.0, 0.0};
    NegateValues(std::begin(values), std::end(values));
    EXPECT_EQ(values[0], -1.5);
    // Computing 0 - x would give +0 here; only a true sign change gives -0.
    EXPECT_TRUE(std::signbit(values[2])); // 0 becomes -0
    NegateValues(std::begin(values), std::end(values));
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[1], -2.0);
    EXPECT_FALSE(std::signbit(values[2]));
}

TEST(OwxRecord, RunningAverages)
{
    // The last argument counts the values including the new one: sqrt((9 * 1 + 16) / 2) is
    // sqrt(12.5), and (2 * 2 + 5) / 3 is 3.
    EXPECT_DOUBLE_EQ(AverageRms(0.0, -3.0, 1), 3.0);
    EXPECT_DOUBLE_EQ(AverageRms(3.0, 4.0, 2), std::sqrt(12.5));
    EXPECT_DOUBLE_EQ(AverageLinear(2.0, 5.0, 3), 3.0);
}

} // namespace
} // namespace owx
