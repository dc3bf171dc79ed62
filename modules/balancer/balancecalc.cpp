/*
 * Turns amplitudes and phases into complex vectors and solves for the weights that cancel the
 * vibration. Two readings and the trial weight between them give a factor per kilogram, and the
 * solvers divide the vibration by such factors. Problems are returned as bits, which
 * balancer_flag_groups maps to display flags.
 */
#include "modules/balancer/balancecalc.h"

#include <cmath>

#include "core/base/ampphase.h"
#include "core/base/undef.h"

namespace k7700
{

Cplx polar_to_complex(double magnitude, double angleDeg)
{
    double xy[2];
    polar_to_xy(xy, magnitude, angleDeg);
    return {xy[0], xy[1]};
}

void complex_to_polar(Cplx z, double& magnitude, double& angleDeg)
{
    magnitude = std::abs(z);
    angleDeg = normalize_angle_180(std::atan2(z.imag(), z.real()) * 180.0 / M_PI);
}

uint32_t check_reading(double amplitude, double phase, double speedHz, double balancingSpeedHz)
{
    uint32_t bits = 0;
    if (!is_defined(amplitude) || amplitude <= 0.0)
        bits |= kAmplitudeError;
    if (!is_defined(phase))
        bits |= kUnstablePhase;
    if (!is_defined(speedHz) || speedHz < BalancerCheckLimits::kMinSpeedHz) {
        bits |= kSpeedError;
    } else {
        // At a balancing speed of 50 Hz the tolerance is 2.5 Hz, so 47.5 and 52.5 still pass.
        const double tol = balancingSpeedHz * BalancerCheckLimits::kSpeedTolerancePercent / 100.0;
        if (speedHz > balancingSpeedHz + tol || speedHz < balancingSpeedHz - tol)
            bits |= kUnacceptableSpeed;
    }
    return bits;
}

bool trial_effect(Cplx trialReading, Cplx referenceReading, double referenceMaxAmplitude, double& percent)
{
    if (!is_defined_positive(referenceMaxAmplitude))
        return false;
    percent = std::abs(trialReading - referenceReading) / referenceMaxAmplitude * 100.0;
    return true;
}

// 0.5 % sets only the error bit, 1 % only the warning bit, 20 % neither. Bits already set stay.
void check_trial_effect(double percent, uint32_t& errors, uint32_t& warnings)
{
    if (percent < BalancerCheckLimits::kTrialEffectError * 100.0)
        errors |= kTrialLowEffect;
    else if (percent < BalancerCheckLimits::kTrialEffectWarning * 100.0)
        warnings |= kTrialLowEffect;
}

Cplx dynamic_factor(Cplx after, Cplx before, Cplx trialKg)
{
    return (after - before) / trialKg;
}

Cplx block_sum(const std::vector<double>& blockAngles)
{
    Cplx sum = 0.0;
    for (double angle : blockAngles)
        sum += polar_to_complex(1.0, angle);
    return sum;
}

bool solve_one_plane(Cplx v, Cplx d, Cplx w, Cplx& correction, uint32_t& errors)
{
    if (std::abs(d) < BalancerCheckLimits::kMinModulus) {
        errors |= kDynamicFactorError;
        return false;
    }
    // With w = 0, v = 4 and d = 2 the correction is -2, whose effect of -4 cancels v.
    correction = w - v / d;
    return true;
}

bool solve_two_planes(const TwoPlaneSystem& s, Cplx& c1, Cplx& c2, uint32_t& errorsA, uint32_t& errorsB)
{
    // Cramer's rule for da1*x1 + da2*x2 = va and db1*x1 + db2*x2 = vb; each correction is the
    // present blocks minus x. A determinant near zero means that the effects of the two trial
    // weights are nearly proportional, so the planes cannot be told apart.
    const Cplx det = s.da1 * s.db2 - s.db1 * s.da2;
    if (std::abs(det) < BalancerCheckLimits::kMinModulus) {
        errorsA |= kDynamicFactorError;
        errorsB |= kDynamicFactorError;
        return false;
    }
    c1 = s.wa - (s.db2 * s.va - s.da2 * s.vb) / det;
    c2 = s.wb - (s.da1 * s.vb - s.db1 * s.va) / det;
    return true;
}

BalancerFlagGroups balancer_flag_groups(uint32_t errors, bool entryExists)
{
    BalancerFlagGroups g;
    if (!entryExists || (errors & (kUndefinedValues | kTrialNotDefined)) != 0) {
        g.amplitude = g.phase = g.speed = g.dynamicFactor = true;
        return g;
    }
    // A trial weight with too little effect marks the three measured values, but not the dynamic
    // factor.
    g.speed = (errors & (kUnacceptableSpeed | kSpeedError | kTrialLowEffect)) != 0;
    g.amplitude = (errors & (kAmplitudeError | kTrialLowEffect)) != 0;
    g.phase = (errors & (kUnstablePhase | kTrialLowEffect)) != 0;
    g.dynamicFactor = (errors & kDynamicFactorError) != 0;
    return g;
}

} // namespace k7700
