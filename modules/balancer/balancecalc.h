#pragma once
// The arithmetic of the influence-coefficient balancing on one or two
// planes: vibration vectors as complex numbers, the checks of one reading,
// the effect of a trial weight, the dynamic factors and the correction
// weights. Everything here works on values already converted into the
// project's display units; masses are in kilograms. The project class calls
// these functions for its run table.

#include <complex>
#include <cstdint>
#include <vector>

namespace k7700
{

using Cplx = std::complex<double>;

// Limits shared by the balancer and the advanced balancer.
struct BalancerCheckLimits {
    static constexpr double kSpeedTolerancePercent = 5.0;
    static constexpr double kTrialEffectWarning = 0.2; // below 20 %: warning
    static constexpr double kTrialEffectError = 0.01;  // below 1 %: error
    static constexpr double kMinSpeedHz = 0.01;
    static constexpr double kMaxSpeedHz = 5000.0;
    static constexpr double kMaxWeightGram = 1000000.0;
    static constexpr double kMinModulus = 1e-40; // dynamic factor, determinant
};

// Error and warning bits of a run entry (the warning byte uses only
// kTrialLowEffect). The advanced balancer adds kUnknownError.
enum BalancerErrorBits : uint32_t {
    kUndefinedValues = 0x01,
    kUnacceptableSpeed = 0x02,
    kTrialNotDefined = 0x04,
    kTrialLowEffect = 0x08,
    kSpeedError = 0x10,
    kDynamicFactorError = 0x20,
    kUnstablePhase = 0x40,
    kAmplitudeError = 0x80,
    kUnknownError = 0x80000000u,
};

// A polar value (angle in degrees) as a complex number; no value in both
// parts when the magnitude or the angle has none.
Cplx polar_to_complex(double magnitude, double angleDeg);
// The modulus and the angle folded into (-180, 180].
void complex_to_polar(Cplx z, double& magnitude, double& angleDeg);

// The bits of one reading: amplitude (0x80), phase (0x40) and speed
// (0x10 when missing or below the minimum, 0x02 outside the balancing speed
// +-5 %). Speeds in Hz.
uint32_t check_reading(double amplitude, double phase, double speedHz, double balancingSpeedHz);

// The effect of a trial weight in per cent: |trial - reference| over the
// largest amplitude of the reference run. False when that amplitude is not a
// positive number.
bool trial_effect(Cplx trialReading, Cplx referenceReading, double referenceMaxAmplitude, double& percent);
// 0x08 as error bit below 1 %, as warning bit below 20 %.
void check_trial_effect(double percent, uint32_t& errors, uint32_t& warnings);

// The vibration change per kilogram of trial weight: (after - before) / trial.
Cplx dynamic_factor(Cplx after, Cplx before, Cplx trialKg);

// The complex sum of unit blocks at the given angles (degrees): one block
// counts as one mass unit.
Cplx block_sum(const std::vector<double>& blockAngles);

// One plane: the correction C = W - V / D, W the present sliding blocks (0
// outside sliding-block mode). False, with 0x20 in `errors`, when |D| is
// below the minimum modulus.
bool solve_one_plane(Cplx v, Cplx d, Cplx w, Cplx& correction, uint32_t& errors);

// Two planes: D*1 the factors of the first trial weight at points A and B,
// D*2 those of the second. False, with 0x20 in both error words, when the
// determinant is below the minimum modulus.
struct TwoPlaneSystem {
    Cplx va, vb;         // vibration to cancel at points A and B
    Cplx da1, da2;       // factors at point A of trial weights 1 and 2
    Cplx db1, db2;       // factors at point B
    Cplx wa = 0, wb = 0; // present sliding blocks of both planes
};
bool solve_two_planes(const TwoPlaneSystem& s, Cplx& c1, Cplx& c2, uint32_t& errorsA, uint32_t& errorsB);

// Four booleans the windows use to mark values for an entry's error byte.
struct BalancerFlagGroups {
    bool amplitude = false;
    bool phase = false;
    bool speed = false;
    bool dynamicFactor = false;
};
BalancerFlagGroups balancer_flag_groups(uint32_t errors, bool entryExists);

} // namespace k7700
