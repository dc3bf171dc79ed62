// The speed rules of a Sorvu severity scale: the factor at and around its
// two steps, the fixed limits after a speed range and the limits that keep
// following single speeds.

#include <gtest/gtest.h>

#include "online/sorvuseverity.h"

using namespace k7700;

namespace
{

SorvuSeverity by_speed(double multiplier)
{
    SorvuSeverity severity;
    severity.type = 1;
    severity.multiplier = multiplier;
    return severity;
}

} // namespace

TEST(SorvuSeverity, SpeedFactorAroundItsSteps)
{
    struct Case {
        double speed;
        double warning; // multiplier 1
    };
    const Case cases[] = {
        {0.0, 0.22},   {9.999, 0.22}, {10.0, 0.22}, // continuous at 10
        {14.0, 0.308}, {30.0, 0.66},  {49.999, 0.022 * 49.999},
        {50.0, 1.1},   {60.0, 1.1},   {1e6, 1.1},
    };
    for (const Case& c : cases) {
        SorvuSeverity severity = by_speed(1.0);
        severity.ApplySpeed(c.speed);
        EXPECT_NEAR(double(severity.warning), c.warning, 1e-12) << c.speed;
        EXPECT_NEAR(double(severity.danger), 2.0 * c.warning, 1e-12) << c.speed;
        EXPECT_NEAR(double(severity.ref100), 2.0 * c.warning, 1e-12) << c.speed;
        EXPECT_EQ(uint32_t(severity.type), 1u) << "single speeds keep following";
    }
}

TEST(SorvuSeverity, SpeedRangeFixesTheLimits)
{
    SorvuSeverity severity = by_speed(2.0);
    severity.ApplySpeedRange(8.0, 20.0); // mean 14: factor 0.308
    EXPECT_NEAR(double(severity.warning), 0.616, 1e-12);
    EXPECT_NEAR(double(severity.danger), 1.232, 1e-12);
    EXPECT_NEAR(double(severity.ref100), 1.232, 1e-12);
    EXPECT_EQ(uint32_t(severity.type), 0u);

    // Fixed now: a later speed changes nothing.
    const SorvuSeverity fixed = severity;
    severity.ApplySpeed(60.0);
    severity.ApplySpeedRange(60.0, 80.0);
    EXPECT_EQ(severity, fixed);
    EXPECT_EQ(uint32_t(severity.type), 0u);
}

TEST(SorvuSeverity, FixedScalesIgnoreTheSpeed)
{
    for (uint32_t type : {0u, 2u}) {
        SorvuSeverity severity;
        severity.type = type;
        const SorvuSeverity before = severity;
        severity.ApplySpeed(30.0);
        severity.ApplySpeedRange(1.0, 100.0);
        EXPECT_EQ(severity, before) << type;
    }
}
