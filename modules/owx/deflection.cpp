/*
 * Computes what an animation of the deflection shape needs: a vertex's displacement at a given
 * time, a scale for the amplitudes and the length of a period. The three calculations walk the
 * components through ForEachComponent, so values count only if their direction belongs to the
 * model. GetDisplacement returns unscaled values; applying the amplitude factor is left to the
 * caller.
 */
#include "modules/owx/deflection.h"

#include <algorithm>
#include <cmath>

namespace owx
{
namespace
{

// Calls `visit` for every component of every model direction, in model order.
template <typename Visit>
void ForEachComponent(const Model& model, const DirectionValues& values, Visit visit)
{
    for (const Direction& direction : model.directions) {
        const auto found = values.find(direction.id);
        if (found == values.end())
            continue;
        for (const DirectionValue& value : found->second)
            visit(direction, value);
    }
}

} // namespace

Vec3 GetCentroid(const Model& model)
{
    Vec3 sum;
    if (model.vertices.empty())
        return sum;
    for (const Vertex& v : model.vertices) {
        sum.x += v.x;
        sum.y += v.y;
        sum.z += v.z;
    }
    const double n = static_cast<double>(model.vertices.size());
    return {sum.x / n, sum.y / n, sum.z / n};
}

double GetLargestDistance(const Model& model, const Vec3& point)
{
    double largest = 0.0;
    for (const Vertex& v : model.vertices)
        largest = std::max(largest, std::hypot(v.x - point.x, v.y - point.y, v.z - point.z));
    return largest;
}

Vec3 GetDisplacement(const Model& model, const DirectionValues& values, const std::string& point, double time)
{
    Vec3 sum;
    // Time 0 gives the shape at rest. Without this, a component with a phase of pi/2 would already
    // stand at its full amplitude.
    if (time == 0.0)
        return sum;
    ForEachComponent(model, values, [&](const Direction& direction, const DirectionValue& value) {
        if (direction.vertexId != point)
            return;
        const double s = value.amplitude * std::sin(2.0 * M_PI * value.frequency * time + value.phase);
        const Vec3 u = UnitVector(direction);
        sum.x += u.x * s;
        sum.y += u.y * s;
        sum.z += u.z * s;
    });
    return sum;
}

double GetAmplitudeFactor(const Model& model, const DirectionValues& values, double vibrationFactor)
{
    double largest = 0.0;
    ForEachComponent(model, values, [&](const Direction&, const DirectionValue& value) {
        largest = std::max(largest, value.amplitude);
    });
    if (largest == 0.0)
        return 0.0;
    // With a factor of 0.1, a radius of 5 and a largest amplitude of 0.25 the result is 2, which
    // draws that component 0.5 long, a tenth of the radius.
    return vibrationFactor * GetLargestDistance(model, GetCentroid(model)) / largest;
}

double GetAnimationPeriod(const Model& model, const DirectionValues& values)
{
    double logSum = 0.0;
    size_t count = 0;
    ForEachComponent(model, values, [&](const Direction&, const DirectionValue& value) {
        // A single infinite or NaN frequency would spoil the whole sum, so it is left out like
        // those without a logarithm.
        if (!(value.frequency > 0.0) || !std::isfinite(value.frequency))
            return;
        logSum += std::log(value.frequency);
        ++count;
    });
    if (count == 0)
        return 1.0;
    // 10 and 40 Hz have the geometric mean 20 Hz, which gives 1 / 50 = 0.02 s.
    return 1.0 / (2.5 * std::exp(logSum / static_cast<double>(count)));
}

} // namespace owx
