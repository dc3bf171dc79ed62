#pragma once
// Wrapping of phases in radians, shared by the tone routines.

#include <cmath>
#include <numbers>

namespace SignalAnalysis
{

// x wrapped into [0, 2π): the floating remainder by 2π, plus 2π when
// negative (a remainder that then rounds up to 2π becomes 0).
inline double wrap_phase(double x)
{
    constexpr double twoPi = 2.0 * std::numbers::pi;
    double r = std::fmod(x, twoPi);
    if (r < 0.0)
        r += twoPi;
    if (r >= twoPi)
        r = 0.0;
    return r;
}

} // namespace SignalAnalysis
