/*
 * Checks how the run-up settings turn stored numbers into limits, with odd input included, and
 * which settings a reset leaves alone.
 */
#include "files/runupglobals.h"

#include <gtest/gtest.h>

namespace
{

TEST(RunupGlobalsTest, MemoryLimitInBytes)
{
    const struct {
        int32_t megabytes;
        uint64_t bytes;
    } cases[] = {{0, 1048576}, {1, 1048576}, {10000, 10485760000}, {20000, 10485760000}, {-5, 10485760000}};
    for (const auto& c : cases) {
        RunupGlobals r;
        r.maxMemorySize = c.megabytes;
        EXPECT_EQ(r.MaxMemoryBytes(), c.bytes) << c.megabytes;
    }
}

TEST(RunupGlobalsTest, LengthIn100nsSteps)
{
    const struct {
        int32_t length;
        int32_t unit;
        uint64_t steps;
    } cases[] = {{2, 1, 72000000000},
                 {2, 2, 1200000000},
                 {2, 0, 1728000000000},
                 {2, 7, 1728000000000},
                 {-1, 2, 4294967295ULL * 600000000ULL}};
    for (const auto& c : cases) {
        RunupGlobals r;
        r.length = c.length;
        r.timeUnit = c.unit;
        EXPECT_EQ(r.LengthIn100ns(), c.steps) << c.length << " " << c.unit;
    }
}

TEST(RunupGlobalsTest, ReadingsLimitOnlyInTheRunupModule)
{
    RunupGlobals r;
    r.maxReadings = 100;
    // The limit itself is still allowed; it is reached with reading 101.
    EXPECT_FALSE(r.MaxReadingsReached(100, 3));
    EXPECT_TRUE(r.MaxReadingsReached(101, 3));
    EXPECT_FALSE(r.MaxReadingsReached(101, 1));
    for (int32_t off : {-1, 0}) {
        r.maxReadings = off;
        EXPECT_FALSE(r.MaxReadingsReached(1000000, 3));
    }
}

TEST(RunupGlobalsTest, ResetKeepsTheReadingsLimit)
{
    RunupGlobals r;
    r.maxReadings = 50;
    r.maxMemorySize = 7;
    r.trendAxe = 1;
    r.ResetDefaults();
    EXPECT_EQ(r.maxReadings, 50);
    EXPECT_EQ(r.maxMemorySize, 1000);
    EXPECT_EQ(r.trendAxe, 0);
}

} // namespace
