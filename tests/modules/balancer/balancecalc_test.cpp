/*
 * Checks the balancing arithmetic on vectors held as complex numbers, against hand-worked values
 * and a simulated linear rotor. In the solving tests, readings with and without a trial weight go
 * through dynamic_factor, and the resulting vibration per kilogram goes with a reading into the
 * one-plane or two-plane solver. The remaining tests take the conversion, the checks and the flag
 * groups one at a time. The tests share only the tolerance and the comparison helper.
 */
#include "modules/balancer/balancecalc.h"

#include <gtest/gtest.h>

#include "core/base/undef.h"

namespace k7700
{
namespace
{

constexpr double kTol = 1e-9;

void ExpectNear(Cplx actual, Cplx expected, double tol = kTol)
{
    EXPECT_NEAR(actual.real(), expected.real(), tol);
    EXPECT_NEAR(actual.imag(), expected.imag(), tol);
}

TEST(BalanceCalc, PolarConversionFoldsTheAngleAndKeepsNoValue)
{
    double m = 0, a = 0;
    complex_to_polar(polar_to_complex(2.0, 270.0), m, a);
    EXPECT_NEAR(m, 2.0, kTol);
    EXPECT_NEAR(a, -90.0, kTol);
    // The negative real axis must come back as +180 and not -180, which fixes the closed end of
    // the folded range.
    complex_to_polar(Cplx(-1.0, 0.0), m, a);
    EXPECT_NEAR(a, 180.0, kTol);
    EXPECT_TRUE(is_undef(polar_to_complex(undef_value(), 10.0).real()));
}

TEST(BalanceCalc, ReadingChecksSetTheirBits)
{
    const double B = 50.0; // balancing speed in Hz
    struct Case {
        double amplitude, phase, speed;
        // The whole mask is compared, so a case also fails on an extra bit. The last case shows
        // three faults reported together, with no range bit for a speed that is missing.
        uint32_t bits;
    } cases[] = {
        {1.0, 0.0, 50.0, 0},
        {0.0, 0.0, 50.0, kAmplitudeError},
        {undef_value(), 0.0, 50.0, kAmplitudeError},
        {1.0, undef_value(), 50.0, kUnstablePhase},
        {1.0, 0.0, 53.0, kUnacceptableSpeed}, // 6 % above
        {1.0, 0.0, 47.5, 0},                  // exactly -5 %
        {1.0, 0.0, 0.005, kSpeedError},       // below 0.01 Hz: no range check
        {1.0, 0.0, undef_value(), kSpeedError},
        {-1.0, undef_value(), undef_value(), kAmplitudeError | kUnstablePhase | kSpeedError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_reading(c.amplitude, c.phase, c.speed, B), c.bits) << c.amplitude << " " << c.speed;
}

TEST(BalanceCalc, TrialEffectGivesErrorAndWarningBits)
{
    // Against an initial amplitude of 10.0 the trials change the vector by 0, 0.5, 10 and 30
    // percent. The same bit goes to the errors for the first two and to the warnings for the
    // third.
    struct Case {
        double trialAmplitude;
        uint32_t errors, warnings;
    } cases[] = {
        {10.0, kTrialLowEffect, 0}, {10.05, kTrialLowEffect, 0}, {11.0, 0, kTrialLowEffect}, {13.0, 0, 0}};
    for (const Case& c : cases) {
        double percent = 0;
        ASSERT_TRUE(trial_effect(polar_to_complex(c.trialAmplitude, 0.0), polar_to_complex(10.0, 0.0), 10.0,
                                 percent));
        uint32_t errors = 0, warnings = 0;
        check_trial_effect(percent, errors, warnings);
        EXPECT_EQ(errors, c.errors) << c.trialAmplitude;
        EXPECT_EQ(warnings, c.warnings) << c.trialAmplitude;
    }
    double percent = 0;
    EXPECT_FALSE(trial_effect(1.0, 0.0, 0.0, percent));
}

// Initial reading 10 mm/s at 0 degrees, trial run 20 mm/s at 0 degrees with
// 10 g at 0 degrees: D = 1000 mm/s per kg; removed trial weight gives
// 10 g at 180 degrees, a kept one 20 g at 180 degrees.
TEST(BalanceCalc, OnePlaneWorkedCase)
{
    const Cplx v0 = polar_to_complex(10.0, 0.0), v1 = polar_to_complex(20.0, 0.0);
    const Cplx d = dynamic_factor(v1, v0, polar_to_complex(0.010, 0.0));
    ExpectNear(d, 1000.0);
    struct Case {
        Cplx v;
        double grams;
    } cases[] = {{v0, 10.0}, {v1, 20.0}};
    for (const Case& c : cases) {
        Cplx corr;
        uint32_t errors = 0;
        ASSERT_TRUE(solve_one_plane(c.v, d, 0.0, corr, errors));
        double m = 0, a = 0;
        complex_to_polar(corr, m, a);
        // Masses are in kilograms inside the calculation, so -20 / 1000 = -0.020 for the kept
        // weight is 20 g at 180 degrees.
        EXPECT_NEAR(m * 1000.0, c.grams, 1e-9);
        EXPECT_NEAR(a, 180.0, 1e-9);
        EXPECT_EQ(errors, 0u);
    }
}

TEST(BalanceCalc, OnePlaneCancelsTheUnbalanceOfARotorModel)
{
    // Rotor: vibration = H * unbalance, with the present sliding blocks part
    // of the unbalance.
    const Cplx h = polar_to_complex(420.0, -35.0);
    const Cplx u0 = polar_to_complex(0.0123, 71.0);
    const Cplx trial = polar_to_complex(0.005, 200.0);
    // The unknown u0 drops out of the difference: (h * (u0 + trial) - h * u0) / trial = h, so d
    // equals the rotor's response and the correction must be -u0.
    const Cplx d = dynamic_factor(h * (u0 + trial), h * u0, trial);
    Cplx corr;
    uint32_t errors = 0;
    ASSERT_TRUE(solve_one_plane(h * u0, d, 0.0, corr, errors));
    EXPECT_NEAR(std::abs(h * (u0 + corr)), 0.0, 1e-9);

    // With sliding blocks the correction is the new block sum.
    const std::vector<double> blocks = {10.0, 130.0, 250.0, 300.0};
    const Cplx w = block_sum(blocks);
    // The blocks in place are already part of u0. Replacing w by corr leaves u0 - w + corr, which
    // is zero only if the solver adds w to its result.
    ASSERT_TRUE(solve_one_plane(h * u0, d, w, corr, errors));
    ExpectNear(corr - w, -u0);
}

TEST(BalanceCalc, DegenerateFactorsAreRefused)
{
    Cplx corr = 7.0;
    uint32_t errors = 0;
    // A factor this close to zero counts as zero; dividing by it would give a huge correction.
    EXPECT_FALSE(solve_one_plane(1.0, Cplx(1e-41, 0.0), 0.0, corr, errors));
    EXPECT_EQ(errors, kDynamicFactorError);
    EXPECT_EQ(corr, Cplx(7.0)); // untouched

    // Identical effects at both points: singular system.
    TwoPlaneSystem s{1.0, 2.0, Cplx(3.0, 1.0), Cplx(6.0, 2.0), Cplx(1.5, 0.5), Cplx(3.0, 1.0)};
    Cplx c1, c2;
    uint32_t ea = 0, eb = 0;
    // The factors are 1, 2, 0.5 and 1 times 3 + i, so the determinant is 1 * 1 - 2 * 0.5 = 0.
    // Neither plane can be solved alone, and both masks get the bit.
    EXPECT_FALSE(solve_two_planes(s, c1, c2, ea, eb));
    EXPECT_EQ(ea, kDynamicFactorError);
    EXPECT_EQ(eb, kDynamicFactorError);
}

TEST(BalanceCalc, TwoPlanesCancelTheUnbalanceOfARotorModel)
{
    // Influence of plane j's unbalance at point i.
    const Cplx h[2][2] = {{polar_to_complex(510.0, -20.0), polar_to_complex(160.0, 95.0)},
                          {polar_to_complex(140.0, 60.0), polar_to_complex(380.0, -140.0)}};
    const Cplx u0[2] = {polar_to_complex(0.02, 30.0), polar_to_complex(0.013, -110.0)};
    const Cplx t[2] = {polar_to_complex(0.01, 0.0), polar_to_complex(0.008, 90.0)};
    auto vibration = [&](Cplx a, Cplx b, int i) { return h[i][0] * a + h[i][1] * b; };

    for (bool kept : {false, true}) {
        // Run 0: initial, run 1: trial weight 1, run 2: trial weight 2 (with
        // trial weight 1 still on when kept).
        const Cplx k = kept ? t[0] : Cplx(0.0);
        Cplx v[3][2];
        for (int i = 0; i < 2; ++i) {
            v[0][i] = vibration(u0[0], u0[1], i);
            v[1][i] = vibration(u0[0] + t[0], u0[1], i);
            v[2][i] = vibration(u0[0] + k, u0[1] + t[1], i);
        }
        // The second factor needs the run that differs from run 2 by trial weight 2 alone. With
        // weight 1 kept that is run 1; taking run 0 would mix in the effect of weight 1.
        const int ref = kept ? 1 : 0;
        TwoPlaneSystem s;
        s.da1 = dynamic_factor(v[1][0], v[0][0], t[0]);
        s.db1 = dynamic_factor(v[1][1], v[0][1], t[0]);
        s.da2 = dynamic_factor(v[2][0], v[ref][0], t[1]);
        s.db2 = dynamic_factor(v[2][1], v[ref][1], t[1]);
        ExpectNear(s.da1, h[0][0]);
        ExpectNear(s.db2, h[1][1]);
        // The initial readings are used in both passes, so the corrections cancel u0 itself and
        // hold for a rotor with both trial weights taken off.
        s.va = v[0][0];
        s.vb = v[0][1];
        Cplx c1, c2;
        uint32_t ea = 0, eb = 0;
        ASSERT_TRUE(solve_two_planes(s, c1, c2, ea, eb));
        ExpectNear(c1, -u0[0]);
        ExpectNear(c2, -u0[1]);
        EXPECT_NEAR(std::abs(vibration(u0[0] + c1, u0[1] + c2, 0)), 0.0, 1e-9);
        EXPECT_NEAR(std::abs(vibration(u0[0] + c1, u0[1] + c2, 1)), 0.0, 1e-9);
    }
}

TEST(BalanceCalc, FlagGroupsFollowTheErrorByte)
{
    struct Case {
        uint32_t errors;
        bool exists;
        BalancerFlagGroups g;
    } cases[] = {
        {0, true, {false, false, false, false}},
        {0, false, {true, true, true, true}},
        {kUndefinedValues, true, {true, true, true, true}},
        {kTrialNotDefined, true, {true, true, true, true}},
        {kUnacceptableSpeed, true, {false, false, true, false}},
        {kSpeedError, true, {false, false, true, false}},
        {kTrialLowEffect, true, {true, true, true, false}},
        {kDynamicFactorError, true, {false, false, false, true}},
        {kUnstablePhase, true, {false, true, false, false}},
        {kAmplitudeError, true, {true, false, false, false}},
    };
    for (const Case& c : cases) {
        // A missing entry raises all four groups even without an error bit, while a weak trial
        // effect leaves out the dynamic factor.
        const BalancerFlagGroups g = balancer_flag_groups(c.errors, c.exists);
        EXPECT_EQ(g.amplitude, c.g.amplitude) << c.errors;
        EXPECT_EQ(g.phase, c.g.phase) << c.errors;
        EXPECT_EQ(g.speed, c.g.speed) << c.errors;
        EXPECT_EQ(g.dynamicFactor, c.g.dynamicFactor) << c.errors;
    }
}

} // namespace
} // namespace k7700
