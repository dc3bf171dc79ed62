#pragma once
// Overall values of a time signal (RMS, peak, peak-to-peak, crest factor,
// kurtosis, mean) from a handful of running sums, fed sample by sample or a
// whole block at once; and the peak and RMS of part of an array around an
// offset (time and orbit graphs, the stethoscope engine).

#include <cfloat>

class OverallStats
{
  public:
    // With periods ≥ 1: samples per period = trunc(rate / frequency) (in
    // single precision) and length = that × periods; otherwise length 4096.
    // Sums cleared.
    void Init(double rate, double frequency, int periods = 0);
    // Sums cleared; length stays.
    void Reset();
    void AddSample(double x);
    // AddSample for each of the n samples in turn (the same sums, in the
    // same order).
    void AddSamples(const double* x, int n);
    // AddSamples(x[l], n) for each of `count` statistics, side by side in
    // vector lanes (kLanes at a time): each lane takes its samples in the
    // same order with the same operations, so each gets the same sums and
    // extremes to the bit as alone.
    static constexpr int kLanes = 4;
    static void AddSamplesTogether(OverallStats* const* stats, const double* const* x, int count, int n);
    // The statistics of one whole block replace the current ones. The block
    // is used as scratch: it holds x⁴ afterwards.
    void SetFromBlock(double* p, int n);

    // With no sample taken every result is the no-value sentinel DBL_MAX.
    double Peak() const;
    double PeakToPeak() const;
    double Mean() const;
    double MeanAbsolute() const;
    double Rms() const;
    double Crest() const;
    double Kurtosis() const;

    int Length() const { return length_; }
    int Count() const { return count_; }
    unsigned SamplesPerPeriod() const { return samplesPerPeriod_; }
    double Min() const { return min_; }
    double Max() const { return max_; }

  private:
    double min_ = DBL_MAX;
    double max_ = -DBL_MAX;
    double sumSq_ = 0.0;
    double sum4_ = 0.0;
    double sumAbs_ = 0.0;
    double sum_ = 0.0;
    int length_ = 4096; // samples that make one value
    int count_ = 0;     // samples in the sums
    unsigned samplesPerPeriod_ = 0;
};

namespace SignalAnalysis
{

// max(|min + x|, |max + x|) over p[a … b], both indexes limited to
// [0, n − 1] (taken in either order); 0 for an empty array.
double peak_with_offset(const double* p, int a, int b, int n, double x);
// √(Σ (p[i] + x)² / count) over p[start … end], end limited to n − 1 and
// start raised to 0; 0 when nothing is left.
double rms_with_offset(const double* p, int start, int end, int n, double x);
// out[0]: √(Σ p[i]² of the values below level / n); out[1] the same for the
// others.
void split_rms(double out[2], const double* p, int n, double level);
// Σ p[i] / n; 0 for no values.
double mean(const double* p, int n);

} // namespace SignalAnalysis
