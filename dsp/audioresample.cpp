#include "dsp/audioresample.h"

#include "dsp/overallstats.h"

#include <algorithm>

namespace SignalAnalysis
{

// The listening path's names for the range statistics of the overall
// values; a range with nothing left in the array gives 0.
double max_in_range(const double* x, int first, int last, int length, double offset)
{
    first = std::max(first, 0);
    last = std::min(last, length - 1);
    if (last < first)
        return 0.0;
    return peak_with_offset(x, first, last, length, offset);
}

double rms_in_range(const double* x, int first, int last, int length, double offset)
{
    return rms_with_offset(x, first, last, length, offset);
}

} // namespace SignalAnalysis
