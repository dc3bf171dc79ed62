#pragma once
// What the user mounts for a correction weight: a single weight, a weight
// split between two angles or between two of N fixed positions
// (components), or a new arrangement of sliding blocks; and the unbalance
// figures of the rotor (permissible unbalance from the quality grade,
// unbalance and the quality grade it gives, recommended trial mass).
// Angles in degrees.

#include <cstdint>
#include <vector>

#include "core/base/undef.h"

namespace k7700
{

struct BalancerCorrection {
    enum Kind : int32_t { Single = 0, SplitAngles = 1, SplitComponents = 2, SlidingBlocks = 3 };

    int32_t kind = Single;
    double mass = undef_value(); // negative in remove mode
    double angle = undef_value();
    double angle1 = undef_value();
    double angle2 = undef_value();
    int32_t position1 = 0; // 1-based
    int32_t position2 = 0;
    double mass1 = undef_value();
    double mass2 = undef_value();
    std::vector<double> blockAngles; // ascending
    double excess = 0.0;             // mass the blocks cannot cover
};

// A correction shown as material to remove: the mass negated and the angle
// turned by 180 degrees.
void to_remove_mode(double& mass, double& angle);

// mass1 at angle1 plus mass2 at angle2 equals `mass` at `angle` as vectors.
// False (both no value) when the two angles are the same direction.
bool split_two_angles(double angle, double mass, double angle1, double angle2, double& mass1, double& mass2);

// The angle folded into [0, 360); no value passes.
double normalize_angle_360(double angle);

// Splits onto the two neighbouring positions of N components (position k
// at k * 360 / N); the positions come back 1-based. False for N below 3.
bool split_two_components(double angle, double mass, int n, int& position1, int& position2, double& mass1,
                          double& mass2);
// As above with chosen 0-based positions (returned 1-based). False for N
// below 3, a position outside 0..N-1 or two equal positions.
bool split_on_components(double angle, double mass, int n, int& position1, int& position2, double& mass1,
                         double& mass2);

// N equal sliding blocks (one block = one mass unit): N - 2 blocks at the
// angle and two at angle + 180 +- alpha so that they add up to |mass| at the
// angle; what N blocks cannot cover goes to `excess`. False when fewer than
// two blocks are given, and when |mass| is below N - 4 (no arrangement of
// this kind reaches so small a mass).
bool arrange_sliding_blocks(double angle, double mass, int n, std::vector<double>& blockAngles,
                            double& excess);

// Permissible unbalance in g*m: grade (mm/s) / (2 pi f) * rotor mass (kg).
// False when a figure is missing or not positive.
bool permissible_unbalance(double qualityGrade, double rotorMassKg, double speedHz, double& unbalanceGm);

// Recommended trial mass in kg: 8 * U / planes / radius (mm). False for a
// radius that is missing or not positive, or a U or plane count that is not
// positive.
bool recommended_trial_mass(double permissibleGm, int planes, double radiusMm, double& massKg);

// Unbalance in g*m of the correction masses (kg) at their radii (mm), and the
// quality grade (mm/s) it gives for the rotor mass at f. False when a radius
// is not positive or a mass missing; quality no value without rotor mass or
// speed.
bool unbalance_and_quality(const std::vector<double>& massesKg, const std::vector<double>& radiiMm,
                           double rotorMassKg, double speedHz, double& unbalanceGm, double& quality);

} // namespace k7700
