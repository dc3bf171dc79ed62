/*
 * Turns a computed correction weight into what can be mounted on the rotor, and works out the
 * unbalance figures. The functions keep no state and return their results through reference
 * parameters. split_two_components picks two neighbouring positions and hands them to
 * split_on_components, which turns positions into angles and leaves the vector equation to
 * split_two_angles. A change to the sine formula there therefore reaches all three ways of
 * splitting.
 */
#include "modules/balancer/correction.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/base/ampphase.h"

namespace k7700
{

namespace
{

constexpr double kDeg = M_PI / 180.0;

// |sin| below this means the two directions are parallel.
constexpr double kParallel = 1e-12;

} // namespace

// The two changes cancel as vectors: 5 at 170 becomes -5 at 350, which folds to -10. A missing
// mass or angle stays missing while the other one still changes.
void to_remove_mode(double& mass, double& angle)
{
    if (is_defined(mass))
        mass = -mass;
    if (is_defined(angle))
        angle = normalize_angle_180(normalize_angle_180(angle) + 180.0);
}

bool split_two_angles(double angle, double mass, double angle1, double angle2, double& mass1, double& mass2)
{
    set_undef(mass1);
    set_undef(mass2);
    if (!is_defined(angle) || !is_defined(mass) || !is_defined(angle1) || !is_defined(angle2))
        return false;
    const double s = std::sin((angle1 - angle2) * kDeg);
    if (std::fabs(s) < kParallel)
        return false;
    // Sine rule: 10 at 30 degrees split on 0 and 90 gives s = -1, mass1 = 8.66 and mass2 = 5.
    mass1 = mass * std::sin((angle - angle2) * kDeg) / s;
    mass2 = -mass * std::sin((angle - angle1) * kDeg) / s;
    return true;
}

double normalize_angle_360(double angle)
{
    if (!is_defined(angle))
        return angle;
    if (angle >= 0.0 && angle < 360.0)
        return angle;
    double r = std::fmod(angle, 360.0);
    if (r < 0.0)
        r += 360.0;
    // A tiny negative remainder plus 360 can round to exactly 360, which lies outside the
    // half-open range.
    if (r >= 360.0)
        r -= 360.0;
    return r;
}

bool split_two_components(double angle, double mass, int n, int& position1, int& position2, double& mass1,
                          double& mass2)
{
    if (n < 3 || !is_defined(angle))
        return false;
    const double phi = normalize_angle_360(angle);
    // For N = 6 an angle of 100 gives k1 = 1 and k2 = 2, the positions at 60 and 120. Rounding
    // just below 360 could give k1 = N, hence the wrap to 0.
    int k1 = static_cast<int>(phi / (360.0 / n));
    if (k1 >= n)
        k1 = 0;
    int k2 = k1 + 1;
    if (k2 >= n)
        k2 = 0;
    position1 = k1;
    position2 = k2;
    return split_on_components(angle, mass, n, position1, position2, mass1, mass2);
}

bool split_on_components(double angle, double mass, int n, int& position1, int& position2, double& mass1,
                         double& mass2)
{
    set_undef(mass1);
    set_undef(mass2);
    if (n < 3 || position1 < 0 || position1 >= n || position2 < 0 || position2 >= n || position1 == position2)
        return false;
    const double step = 360.0 / n;
    // Opposite positions of an even N are parallel: split_two_angles refuses.
    if (!split_two_angles(normalize_angle_360(angle), mass, position1 * step, position2 * step, mass1, mass2))
        return false;
    ++position1;
    ++position2;
    return true;
}

bool arrange_sliding_blocks(double angle, double mass, int n, std::vector<double>& blockAngles,
                            double& excess)
{
    blockAngles.clear();
    excess = 0.0;
    if (n < 2 || !is_defined(angle) || !is_defined(mass))
        return false;
    const double mu = std::fabs(mass);
    double alpha = 180.0;
    if (mu > n) {
        excess = mu - n;
    } else {
        // Along the angle the blocks add up to (n - 2) - 2 cos(alpha), which is solved for |mass|.
        // Four blocks and a mass of 2 give c = 0 and alpha = 90: two blocks carry the mass, the
        // other two cancel each other.
        const double c = (n - 2 - mu) / 2.0;
        if (c > 1.0)
            return false;
        alpha = std::acos(c) / kDeg;
    }
    blockAngles.assign(static_cast<size_t>(n), normalize_angle_180(angle));
    blockAngles[0] = normalize_angle_180(normalize_angle_180(angle + 180.0 + alpha));
    blockAngles[1] = normalize_angle_180(normalize_angle_180(angle + 180.0 - alpha));
    std::sort(blockAngles.begin(), blockAngles.end());
    return true;
}

bool permissible_unbalance(double qualityGrade, double rotorMassKg, double speedHz, double& unbalanceGm)
{
    set_undef(unbalanceGm);
    if (!is_defined_positive(qualityGrade) || !is_defined_positive(rotorMassKg) || !is_defined(speedHz) ||
        speedHz <= DBL_MIN)
        return false;
    unbalanceGm = qualityGrade / (2.0 * M_PI * speedHz) * rotorMassKg;
    return true;
}

bool recommended_trial_mass(double permissibleGm, int planes, double radiusMm, double& massKg)
{
    set_undef(massKg);
    if (!is_defined_positive(radiusMm) || !is_defined_positive(permissibleGm) || planes <= 0)
        return false;
    // A g*m divided by mm is a kg: 10 g*m on 2 planes at 100 mm gives 0.4 kg.
    massKg = 8.0 * permissibleGm / planes / radiusMm;
    return true;
}

bool unbalance_and_quality(const std::vector<double>& massesKg, const std::vector<double>& radiiMm,
                           double rotorMassKg, double speedHz, double& unbalanceGm, double& quality)
{
    set_undef(unbalanceGm);
    set_undef(quality);
    if (massesKg.size() != radiiMm.size() || massesKg.empty())
        return false;
    double u = 0.0;
    for (size_t i = 0; i < massesKg.size(); ++i) {
        if (!is_defined_positive(radiiMm[i]) || !is_defined(massesKg[i]))
            return false;
        u += massesKg[i] * radiiMm[i];
    }
    // The unbalance stands by itself: without rotor mass or speed the result is still true and
    // quality keeps no value.
    unbalanceGm = u;
    if (is_defined_positive(rotorMassKg) && is_defined(speedHz) && speedHz > DBL_MIN)
        quality = u / rotorMassKg * 2.0 * M_PI * speedHz;
    return true;
}

} // namespace k7700
