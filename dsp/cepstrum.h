#pragma once
// The real cepstrum of a block: the inverse transform of the common logarithm
// of the (energy-averaged) magnitude spectrum of the windowed block. Families
// of harmonics and sidebands show as peaks at their period (the quefrency).
// Every array and the transform are made in Prepare.

#include "dsp/averagers.h"
#include "dsp/fft.h"
#include "dsp/spectralwindow.h"

#include <vector>

namespace SignalAnalysis
{

class CepstrumEngine
{
  public:
    // lines: the measurement's line count; without it, or when the line
    // table has no block size for it, the engine stays unprepared (N = 0).
    // settings: absent or rectangular means no window; the window is
    // multiplied by scale. averages 0 counts as 1.
    void Prepare(const int* lines, const WindowSettings* settings, double dt, int offset, double scale,
                 uint32_t averages);
    // One block of N samples; the result stays in OutRe and OutIm. Nothing
    // happens while unprepared.
    void Compute(const double* block);
    // √(outRe² + outIm²) for the first min(len, N) values.
    void Magnitude(double* out, int len) const;
    void Free();

    int N() const { return n_; }
    // Blocks in the current average, and back to none.
    uint32_t AveragesDone() const { return averager_.Count(); }
    void RestartAverage() { averager_.Reset(); }
    const double* OutRe() const { return outRe_.data(); }
    const double* OutIm() const { return outIm_.data(); }

  private:
    int n_ = 0;
    FftComplex fft_;
    std::vector<double> re_, im_, outRe_, outIm_; // N each; im_ stays zero
    std::vector<double> window_;                  // empty: rectangular
    int offset_ = 0;
    double dt_ = 0.0;
    double scale_ = 1.0;
    TimeAverager averager_;
};

} // namespace SignalAnalysis
