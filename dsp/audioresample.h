#pragma once
// The pieces of the listening path: a peak follower that turns a signal into
// its envelope before it is slowed down, rate halving and doubling stages
// over the 87-tap low-pass of the decimation chains, and block statistics.
// Each object keeps its delay lines from block to block and allocates only
// in its set-up.

#include "dsp/filters.h"

#include <memory>
#include <vector>

namespace SignalAnalysis
{

// h = x when x > h, else h·exp(−212.7659574468085 / fs): a 4.7 ms decay.
class EnvelopeFollower
{
  public:
    void Init(double fs);
    double Next(double x);
    void Run(const double* src, double* dst, int n);

  private:
    double decay_ = 0.0;
    double held_ = 0.0;
};

// The length after `stages` halvings; false when a halving meets an odd count
// or an argument is negative.
bool decimated_count(int count, int stages, int& out);
// The length after `stages` doublings; false for a negative argument.
bool interpolated_count(int count, int stages, int& out);

// Halves the rate `stages` times: each stage filters and keeps every second value.
class Decimator
{
  public:
    // False when `count` cannot be halved `stages` times.
    bool Init(int stages, int count);
    // `src` holds the count of Init; `dst` gets OutCount() values.
    bool Run(const double* src, double* dst);
    int OutCount() const { return outCount_; }

  private:
    std::vector<std::unique_ptr<FirState>> firs_;
    std::vector<double> work_;
    int count_ = 0;
    int outCount_ = 0;
};

// Doubles the rate `stages` times: each stage inserts a zero after every
// value (the values doubled, so the level stays) and filters.
class Interpolator
{
  public:
    bool Init(int stages, int count);
    bool Run(const double* src, double* dst);
    int OutCount() const { return outCount_; }

  private:
    std::vector<std::unique_ptr<FirState>> firs_;
    std::vector<double> work_;
    int count_ = 0;
    int outCount_ = 0;
};

// The largest |x[i] + offset| for i in first..last, both cut to the array;
// 0 when nothing is left.
double max_in_range(const double* x, int first, int last, int length, double offset);
// sqrt(mean((x[i] + offset)²)) for i in first..last (last cut to length − 1);
// 0 when nothing is left.
double rms_in_range(const double* x, int first, int last, int length, double offset);

} // namespace SignalAnalysis
