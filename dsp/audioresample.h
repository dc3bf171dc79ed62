#pragma once
// Block statistics of the listening path (its envelope and its rate steps
// are PeakFollower and OctaveResampler).

namespace SignalAnalysis
{

// The largest |x[i] + offset| for i in first..last, both cut to the array;
// 0 when nothing is left.
double max_in_range(const double* x, int first, int last, int length, double offset);
// sqrt(mean((x[i] + offset)²)) for i in first..last (last cut to length − 1);
// 0 when nothing is left.
double rms_in_range(const double* x, int first, int last, int length, double offset);

} // namespace SignalAnalysis
