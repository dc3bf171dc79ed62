#pragma once
// Confirms the running speed from a vibration channel: collects a block long
// enough for the wanted resolution, takes its flat-top windowed magnitude
// spectrum and finds the strongest peak in the tolerance band around the
// expected speed. Everything is made at construction; Feed allocates nothing.

#include "dsp/fft.h"
#include "dsp/peakfinder.h"
#include "dsp/spectralwindow.h"
#include "dsp/speedchecksettings.h"

#include <memory>
#include <vector>

namespace SignalAnalysis
{

class SpeedCheck
{
  public:
    // N = 2^ceil_log2(trunc(fs / resolution)), at most 2^kMaxOrder; a
    // resolution that is not a positive number counts as the default 0.5 Hz.
    // The band is expected ± tolerance % (the whole spectrum for expected ≤ 0).
    SpeedCheck(const SpeedCheckSettings& settings, double fs, int tag);
    SpeedCheck(const SpeedCheck&) = delete;
    SpeedCheck& operator=(const SpeedCheck&) = delete;

    // Collects up to the free room (the rest of the block is dropped); when
    // full, searches the spectrum and starts collecting anew. Returns the last
    // speed found in Hz, 0 when none.
    double Feed(const double* samples, int n);
    void Reset();
    bool IsFull() const { return fill_ == n_; }

    double Value() const { return value_; }
    int N() const { return n_; }
    double Dx() const { return dx_; }
    double BandLow() const { return lo_; }
    double BandHigh() const { return hi_; }
    int Fill() const { return fill_; }
    int Tag() const { return tag_; }
    const SpeedCheckSettings& Settings() const { return settings_; }

    static constexpr int kMaxOrder = 22;

  private:
    double value_ = 0.0;
    SpeedCheckSettings settings_;
    int fill_ = 0;
    int n_ = 0;
    std::vector<double> samples_;  // N
    std::vector<double> spectrum_; // N + 2 (CCS)
    Fft fft_;
    SpectralWindow window_;
    double dx_ = 0.0;
    std::unique_ptr<PeakFinder> finder_; // over the first N/2 + 1 samples
    int tag_ = 0;
    double lo_ = 0.0;
    double hi_ = 0.0;
};

} // namespace SignalAnalysis
