#pragma once
// Moving blocks between two rates related by a power of two (decimation or
// interpolation by 2^k through the DecimFirTaps2 table), a peak level with an
// exponential release, and a half-Hann fade-in.

#include "dsp/filters.h"

#include <memory>
#include <vector>

class OctaveResampler
{
  public:
    bool InitDecimator(int k);
    bool InitInterpolator(int k);
    void FreeStages();
    int Stages() const { return stages_; }

    // dst must hold n values; the result is true when the block came down to
    // `expected` samples (false for a length that cannot be halved k times).
    bool Decimate(const double* src, int n, double* dst, int expected);
    // dst holds `capacity` values; true when the block filled it exactly.
    bool Interpolate(const double* src, int n, double* dst, int capacity);

    // n halved k times; false as soon as an odd value would be halved (out
    // then holds the last value reached), or for k < 0 or n < 1.
    static bool DividedLength(int n, int k, int& out);
    static bool MultipliedLength(int n, int k, int& out);

  private:
    bool Grow(int n);

    int stages_ = 0;
    std::vector<double> work_;
    std::vector<std::unique_ptr<FirState>> states_;
};

// A peak level: follows a rising input at once and falls by a time constant
// of 4.7 ms (1 / 212.766 s).
class PeakFollower
{
  public:
    void Init(double fs);
    double Next(double x)
    {
        value_ = x > value_ ? x : value_ * decay_;
        return value_;
    }
    // The value written into dst for every source sample (dst may be src).
    void ProcessBlock(const double* src, double* dst, int n);
    void ProcessBlock(double* p, int n) { ProcessBlock(p, p, n); }
    double Value() const { return value_; }
    double Decay() const { return decay_; }

  private:
    double value_ = 0.0;
    double decay_ = 0.0; // per-sample factor while the input falls
};

// Scales the first n samples after Init by the rising half of a Hann window of
// 2n points; later samples stay as they are.
class FadeIn
{
  public:
    void Init(int n);
    void Apply(double* p, int count);

  private:
    int position_ = 0;
    int n_ = 0;
    int total_ = 0;
};
