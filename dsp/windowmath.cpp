#include "dsp/windowmath.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace SignalAnalysis
{

double window_energy_factor(WindowType type)
{
    switch (type) {
    case WindowType::Hanning:
        return 1.5;
    case WindowType::FlatTop:
        return 3.7693699432470793;
    default:
        return 1.0;
    }
}

double exp_decay_factor(int32_t n)
{
    return std::exp(std::log(0.05) / std::max(n, 1));
}

double time_from_index(int32_t index, double step, int32_t firstIndex)
{
    return (double(index) - double(firstIndex)) * step * 1000.0;
}

int32_t index_from_time(double time, double step, int32_t firstIndex)
{
    // A zero or negative step would divide by zero or turn the axis; the
    // first index is the only place such an axis has.
    if (!(step > 0.0))
        return firstIndex;
    const double steps = std::trunc(time / (1000.0 * step));
    const double index = std::clamp(double(firstIndex) + (std::isnan(steps) ? 0.0 : steps), double(INT32_MIN),
                                    double(INT32_MAX));
    return static_cast<int32_t>(index);
}

} // namespace SignalAnalysis
