#pragma once
// The deflection shape as the 3-D views animate it: every direction of the
// model carries harmonic components {amplitude, phase, frequency}, and a
// vertex moves along its directions by the sum of their sines.

#include <map>
#include <string>
#include <vector>

#include "modules/owx/owxmodel.h"

namespace owx
{

// One deflection value (a harmonic component) of a direction.
struct DirectionValue {
    double amplitude = 0.0; // unit of the record
    double phase = 0.0;     // radians
    double frequency = 0.0; // Hz
};

// Direction id -> its components.
using DirectionValues = std::map<int, std::vector<DirectionValue>>;

// Mean of the vertex coordinates; the zero vector without vertices.
Vec3 GetCentroid(const Model& model);
// Largest distance of a vertex from the point; 0 without vertices.
double GetLargestDistance(const Model& model, const Vec3& point);

// Sum over the directions at the point of unit vector x
// sum_k A_k sin(2 pi f_k t + phi_k); the zero vector at time exactly 0.
Vec3 GetDisplacement(const Model& model, const DirectionValues& values, const std::string& point,
                     double time);

// vibrationFactor x radius / largest component amplitude of the model's
// directions; 0 when there is no positive amplitude.
double GetAmplitudeFactor(const Model& model, const DirectionValues& values, double vibrationFactor);

// 1 / (2.5 x geometric mean of the component frequencies of the model's
// directions): one mean period lasts 50 animation ticks. Frequencies that are
// not positive have no logarithm and are left out; 1 when none is left.
double GetAnimationPeriod(const Model& model, const DirectionValues& values);

} // namespace owx
