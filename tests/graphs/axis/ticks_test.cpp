#include "graphs/axis/ticks.h"

#include "tests/graphs/axis/fakemeasurer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace
{

struct StepCase {
    double x;
    double expected;
};

TEST(TickSteps, Nice125)
{
    const StepCase cases[] = {
        {12.5, 20}, {10, 10},   {1, 1},      {1.01, 2}, {2, 2}, {2.01, 5}, {5, 5},
        {5.1, 10},  {0.3, 0.5}, {0.06, 0.1}, {75, 100}, {0, 0}, {-3, 0},
    };
    for (const StepCase& c : cases)
        EXPECT_NEAR(Nice125(c.x), c.expected, 1e-12 * std::fabs(c.expected)) << c.x;
}

TEST(TickSteps, PhaseAndTenSteps)
{
    const StepCase phase[] = {{5, 10}, {10, 10}, {10.5, 45}, {45, 45}, {60, 90}, {90, 90}, {91, 180}};
    for (const StepCase& c : phase)
        EXPECT_EQ(PhaseStep(c.x), c.expected) << c.x;
    const StepCase ten[] = {{7, 10}, {10, 20}, {-15, -10}, {0, 10}, {19.9, 20}, {-0.5, 10}, {-10, 0}};
    for (const StepCase& c : ten)
        EXPECT_EQ(TenStep(c.x), c.expected) << c.x;
}

TEST(TickNiceValues, RoundUpAndDown)
{
    const StepCase up[] = {
        {0.0123, 0.015}, {7.5, 8},  {0, 0},       {100, 100}, {101, 150},
        {0.6, 0.6},      {8.1, 10}, {-0.7, -0.6}, {51.7, 60}, {1e-9, 1e-9},
    };
    for (const StepCase& c : up)
        EXPECT_NEAR(RoundUpToNiceValue(c.x), c.expected, 1e-12 * std::fabs(c.expected)) << c.x;
    const StepCase down[] = {
        {0.7, 0.6}, {0.6, 0.6}, {7.9, 6}, {1.4, 1}, {-33, -40}, {0, 0}, {99, 80}, {1000, 1000},
    };
    for (const StepCase& c : down)
        EXPECT_NEAR(RoundDownToNiceValue(c.x), c.expected, 1e-12 * std::fabs(c.expected)) << c.x;
}

struct RangeCase {
    double lo, hi;
    double niceLo, niceHi;
};

TEST(TickNiceValues, NiceRange)
{
    const RangeCase cases[] = {
        {0, 47, 0, 60},  {-33, 33, -40, 40},
        {0, 0, 0, 1},    {-12, -3, -15, -2.5}, // -13.2 down to -15; -2.7 up to -2.5
        {2, 9, 1.5, 10},                       // 1.8 down to 1.5; 9.9 up to 10
    };
    for (const RangeCase& c : cases) {
        double lo = c.lo, hi = c.hi;
        NiceRange(lo, hi);
        EXPECT_DOUBLE_EQ(lo, c.niceLo) << c.lo << " " << c.hi;
        EXPECT_DOUBLE_EQ(hi, c.niceHi) << c.lo << " " << c.hi;
    }
}

TEST(TickNiceValues, LevelsAndMaxima)
{
    EXPECT_EQ(RoundLevelUp(57, 60), 60); // step 30 limited to 20
    EXPECT_EQ(RoundLevelUp(0, 0), 1);    // step at least 1
    EXPECT_EQ(RoundLevelUp(60, 60), 80); // strictly above
    EXPECT_EQ(RoundLevelUp(-57.8, 40), -40);
    EXPECT_EQ(RoundLevelUp(12.9, 10), 15);
    EXPECT_EQ(RoundLevelUp(DBL_MAX, 10), DBL_MAX); // no level: unchanged

    const StepCase maxima[] = {{0, 0},
                               {-1, 0},
                               {1.2, 1.5},
                               {1.5, 2},
                               {7.2, 8},
                               {70, 70},
                               {0.07, 0.07},
                               {0.0301, 0.04},
                               // A decade stays; a hair above it (rounding of a product) too.
                               {1, 1},
                               {1000, 1000},
                               {0.1, 0.1},
                               {1000 * (1 + 1e-12), 1000},
                               {1001, 1500}};
    for (const StepCase& c : maxima)
        EXPECT_NEAR(RoundMaxUp(c.x), c.expected, 1e-12 * std::fabs(c.expected)) << c.x;
}

TEST(TickNiceValues, PadRange)
{
    const RangeCase cases[] = {
        {5, 3, 0, 1},              // reversed
        {0, 0, 0, 1},              // empty top
        {10, 10.5, 9.475, 11.025}, // narrower than a tenth of the top: widened
        {2, 20, 2, 20},            // wide enough: as it was
        {-5, 20, -5, 20},          // data below zero stay in the range
        {4, 4, 3.8, 4.2},          // equal values: widened about them
        {-5, -2, -5, -2},          // all below zero: as it was, not (0, -2)
        {-3, -3, -3.15, -2.85},    // equal values below zero: widened by a tenth of the top's size
        {-10.5, -10, -11, -9.5},   // narrow below zero: widened
        {-5, 0, -5, 1},            // top at zero: the lower end stays, not (0, 1)
    };
    for (const RangeCase& c : cases) {
        double lo = c.lo, hi = c.hi;
        PadRange(lo, hi);
        EXPECT_DOUBLE_EQ(lo, c.niceLo) << c.lo << " " << c.hi;
        EXPECT_DOUBLE_EQ(hi, c.niceHi) << c.lo << " " << c.hi;
        EXPECT_LT(lo, hi) << c.lo << " " << c.hi; // never reversed or empty
    }
}

struct PreferredCase {
    double x;
    int bandsPerOctave;
    double expected;
};

TEST(TickBands, RoundToPreferredNumber)
{
    const PreferredCase cases[] = {
        {30, 3, 31.5},                                     // R10: between 25 and 31.5, nearer the upper
        {1000, 3, 1000},  {1250, 1, 1250},                 // R10 for whole octaves too
        {1120, 3, 1000},                                   // nearer 1000 than 1250
        {8.9, 3, 8},      {9, 3, 10},                      // tie between 8 and 10: the upper
        {9.5, 3, 10},                                      // above the last entry: the next decade
        {106, 12, 106},                                    // R40
        {104, 12, 106},   {103, 24, 103},                  // R80
        {1.125, 3, 1.25},                                  // R10 tie between 1 and 1.25: the upper
        {63, 3, 63},      {16000, 3, 16000}, {20, 48, 20}, // finer than R80: every entry
    };
    for (const PreferredCase& c : cases)
        EXPECT_NEAR(RoundToPreferredNumber(c.x, c.bandsPerOctave), c.expected, 1e-9 * c.expected)
            << c.x << " " << c.bandsPerOctave;
}

TEST(TickBands, LabelIntervalAndTexts)
{
    EXPECT_EQ(BandLabelInterval(5, 3), 6);
    EXPECT_EQ(BandLabelInterval(1, 1), 2);
    EXPECT_EQ(BandLabelInterval(0, 3), 1);
    EXPECT_EQ(BandLabelInterval(2, 3), 3);
    EXPECT_EQ(BandLabelInterval(6, 3), 12); // strictly greater
    EXPECT_EQ(BandLabelInterval(30, 12), 48);

    EXPECT_EQ(FixedText4(2.5), CString(L"2.5"));
    EXPECT_EQ(FixedText4(3), CString(L"3"));
    EXPECT_EQ(FixedText4(0.123456), CString(L"0.1235"));
    EXPECT_EQ(FixedText4(DBL_MAX), CString(L"-"));

    EXPECT_EQ(OctaveBandText(30, 3), CString(L"31.5"));
    EXPECT_EQ(OctaveBandText(1000, 1), CString(L"1000"));
    EXPECT_EQ(OctaveBandText(123.4, 12), CString(L"123"));
    EXPECT_EQ(OctaveBandText(523.4, 12), CString(L"520"));
    EXPECT_EQ(OctaveBandText(DBL_MAX, 3), CString(L"-"));

    EXPECT_EQ(OrderLabelText(0), CString(L"1/2"));
    EXPECT_EQ(OrderLabelText(7), CString(L"7"));
}

struct TimeStepCase {
    double raw;
    double seconds;
    int kind;
    int64_t roundingTicks;
};

constexpr int64_t kSec = 10'000'000;
constexpr int64_t kDay = 86400 * kSec;

// Every candidate is reachable: the steps of three weeks to half a year come
// in size order (31, 61, 71 and 183 days).
TEST(TickTimeStep, ChoosesTheSmallestCandidateThatHoldsTheRawStep)
{
    const TimeStepCase cases[] = {
        {0.004, 0.005, 0, kSec},
        {0.0005, 0.001, 0, kSec},
        {0.015, 0.02, 0, kSec},
        {0.3, 0.5, 0, kSec},
        {1.5, 2, 1, 60 * kSec},
        {25, 30, 1, 60 * kSec},
        {45, 60, 2, 3600 * kSec},
        {250, 300, 2, 3600 * kSec},
        {1500, 1800, 2, 3600 * kSec},
        {5000, 7200, 2, kDay},
        {4 * 3600.0, 6 * 3600.0, 2, kDay},
        {10 * 3600.0, 12 * 3600.0, 2, kDay},
        {20 * 3600.0, 86400, 4, kDay},
        {3 * 86400.0, 604800, 4, kDay},
        {10 * 86400.0, 1209600, 4, kDay},
        {20 * 86400.0, 1814400, 4, kDay},
        {25 * 86400.0, 2678400, 5, kDay},   // 31 days
        {45 * 86400.0, 5270400, 5, kDay},   // 61 days
        {65 * 86400.0, 6134400, 4, kDay},   // 71 days
        {100 * 86400.0, 15811200, 5, kDay}, // 183 days
        {300 * 86400.0, 31536000, 6, kDay},
        {3 * 31536000.0, 157680000, 6, kDay},
        {20 * 31536000.0, 630720000, 6, kDay},
        {2000 * 31536000.0, 2000 * 31536000.0, 6, kDay}, // beyond the table: the raw step
    };
    for (const TimeStepCase& c : cases) {
        const TimeStep step = ChooseTimeStep(c.raw);
        EXPECT_NEAR(step.seconds, c.seconds, 1e-12 * c.seconds) << c.raw;
        EXPECT_EQ(step.kind, c.kind) << c.raw;
        EXPECT_EQ(step.roundingTicks, c.roundingTicks) << c.raw;
    }
    EXPECT_EQ(TimeStepTicks(ChooseTimeStep(0.004)), 50'000);
    EXPECT_EQ(TimeStepTicks(ChooseTimeStep(45)), 60 * kSec);
}

} // namespace
