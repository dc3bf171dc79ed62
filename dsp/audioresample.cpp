#include "dsp/audioresample.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{

double max_in_range(const double* x, int first, int last, int length, double offset)
{
    first = std::max(first, 0);
    last = std::min(last, length - 1);
    double best = 0.0;
    for (int i = first; i <= last; ++i)
        best = std::max(best, std::fabs(x[i] + offset));
    return best;
}

double rms_in_range(const double* x, int first, int last, int length, double offset)
{
    first = std::max(first, 0);
    last = std::min(last, length - 1);
    if (last < first)
        return 0.0;
    double sum = 0.0;
    for (int i = first; i <= last; ++i)
        sum += (x[i] + offset) * (x[i] + offset);
    return std::sqrt(sum / (last - first + 1));
}

} // namespace SignalAnalysis
