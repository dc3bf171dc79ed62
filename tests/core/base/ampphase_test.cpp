/*
 * Pins down how integrate_amp_phase scales an amplitude and turns a phase in place, and how
 * normalize_angle_180 and polar_to_xy treat angles. The cases cover both angle conventions, the
 * fold into the range above -180 up to and including 180, and the undefined marker DBL_MAX.
 */
#include "core/base/ampphase.h"

#include "core/base/undef.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace
{

// Angular frequency in rad/s, about 62.8, the factor per integration step.
constexpr double kW = 2 * 3.141592653589793 * 10; // 10 Hz

struct IntegrateCase {
    int n;
    bool againstRotation;
    double amplitude; // from 10
    double phase;     // from 30 degrees
};

// n integrations of (10, 30 degrees) at 10 Hz: the amplitude divides by w
// per integration and multiplies per differentiation; the phase moves by -90
// per integration counted with the rotation, +90 counted against it.
TEST(AmpPhaseIntegrate, EveryCountWithBothAngleConventions)
{
    const IntegrateCase cases[] = {
        {-2, false, 10 * kW * kW, -150}, // 30 + 180 = 210 -> -150
        {-1, false, 10 * kW, 120},       {0, false, 10, 30},
        {1, false, 10 / kW, -60},        {2, false, 10 / (kW * kW), -150},
        {-2, true, 10 * kW * kW, -150}, // 30 - 180
        {-1, true, 10 * kW, -60},        {0, true, 10, 30},
        {1, true, 10 / kW, 120},         {2, true, 10 / (kW * kW), -150}, // 30 + 180 = 210 -> -150
    };
    // The function works in place, so each case starts again from 10 and 30 degrees.
    for (const IntegrateCase& c : cases) {
        double a = 10, p = 30;
        EXPECT_TRUE(k7700::integrate_amp_phase(&a, &p, kW, c.n, c.againstRotation))
            << c.n << " " << c.againstRotation;
        EXPECT_DOUBLE_EQ(a, c.amplitude) << c.n << " " << c.againstRotation;
        EXPECT_DOUBLE_EQ(p, c.phase) << c.n << " " << c.againstRotation;
    }
}

// Covers the edges of the range: 170 + 180 = 350 folds to -10, while 180 and -180 both come out as
// 180.
TEST(AmpPhaseIntegrate, FoldsThePhaseIntoTheHalfOpenRange)
{
    double a = 1, p = 170;
    EXPECT_TRUE(k7700::integrate_amp_phase(&a, &p, kW, 2, true)); // 350
    EXPECT_DOUBLE_EQ(p, -10);
    p = 90;
    EXPECT_TRUE(k7700::integrate_amp_phase(&a, &p, kW, -1, false)); // exactly 180 stays
    EXPECT_DOUBLE_EQ(p, 180);
    p = -90;
    EXPECT_TRUE(k7700::integrate_amp_phase(&a, &p, kW, 1, false)); // -180 becomes 180
    EXPECT_DOUBLE_EQ(p, 180);
}

TEST(AmpPhaseIntegrate, UndefinedValuesAndUnusableFrequencies)
{
    // Amplitude and phase are treated separately: an undefined one stays undefined while the other
    // is still converted.
    double a = DBL_MAX, p = 30;
    EXPECT_TRUE(k7700::integrate_amp_phase(&a, &p, kW, 1, false));
    EXPECT_TRUE(k7700::is_undef(a)); // stays undefined, the phase still moves
    EXPECT_DOUBLE_EQ(p, -60);

    a = 10, p = DBL_MAX;
    EXPECT_TRUE(k7700::integrate_amp_phase(&a, &p, kW, 1, false));
    EXPECT_DOUBLE_EQ(a, 10 / kW);
    EXPECT_TRUE(k7700::is_undef(p));

    // An unusable frequency fails the call and makes both values undefined, so no stale number is
    // left behind.
    for (const double w : {0.0, DBL_MIN, -kW, DBL_MAX, std::nan("")}) {
        a = 10, p = 30;
        EXPECT_FALSE(k7700::integrate_amp_phase(&a, &p, w, 1, false)) << w;
        EXPECT_TRUE(k7700::is_undef(a) && k7700::is_undef(p)) << w;
    }
    a = 10, p = 30;
    EXPECT_TRUE(k7700::integrate_amp_phase(&a, &p, 0.0, 0, false)); // n = 0 checks nothing
    EXPECT_EQ(a, 10);
    EXPECT_EQ(p, 30);

    // A count of 3 is refused, yet the phase is still folded from 400 to 40.
    a = 10, p = 400;
    EXPECT_FALSE(k7700::integrate_amp_phase(&a, &p, kW, 3, false));
    EXPECT_EQ(a, 10);        // untouched
    EXPECT_DOUBLE_EQ(p, 40); // folded
}

TEST(AmpPhaseAngles, NormalizeAndPolar)
{
    struct Case {
        double in;
        double out;
    };
    const Case cases[] = {{180, 180}, {-180, 180}, {540, 180}, {-190, 170},
                          {359, -1},  {-540, 180}, {0, 0},     {720.5, 0.5}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(k7700::normalize_angle_180(c.in), c.out) << c.in;
    // The marker must pass through unchanged rather than be folded like an angle.
    EXPECT_EQ(k7700::normalize_angle_180(DBL_MAX), DBL_MAX);

    double xy[2];
    k7700::polar_to_xy(xy, 2.0, 90.0);
    // The cosine of 90 degrees is not exactly 0 in floating point, hence the tolerance.
    EXPECT_NEAR(xy[0], 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(xy[1], 2.0);
    // An undefined angle makes both coordinates undefined, even with a valid amplitude.
    k7700::polar_to_xy(xy, 2.0, DBL_MAX);
    EXPECT_TRUE(k7700::is_undef(xy[0]) && k7700::is_undef(xy[1]));
}

} // namespace
