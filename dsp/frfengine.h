#pragma once
// The frequency response between a reference channel x (force hammer,
// reference sensor) and a response channel y: each block pair is windowed
// per channel, transformed, and the auto spectra Σ|X|², Σ|Y|² and the cross
// spectrum Σ conj(X)·Y are summed over a set number of blocks; the results
// are H1, H2 or their geometric mean, the coherence, and the RMS spectrum of
// the response. Every array is made in Prepare; a block pair allocates
// nothing.

#include "dsp/fft.h"
#include "dsp/spectralwindow.h"

#include <complex>
#include <vector>

namespace SignalAnalysis
{

class FrfEngine
{
  public:
    // Result kinds: the magnitude the results carry.
    enum Kind { H1 = 0, H2 = 1, HGeometric = 2, ResponseRms = 3 };

    // averages: the measurement's setting (0 counts as 1); null fails and
    // leaves the engine empty. N: block length; M: lines used (at most
    // N/2 + 1). settings1/2: the live window settings of x and y; a channel
    // gets coefficients unless its settings are absent or rectangular.
    bool Prepare(const int* averages, int n, int m, const WindowSettings* settings1,
                 const WindowSettings* settings2, double dt, int offset);
    // Rebuilds the coefficients of a channel whose settings changed since
    // they were made, and restarts the average.
    void RefreshWindows();
    // One block pair of N samples each.
    void Process(const double* x, const double* y);
    // √(Σ|X|² / index)·√2 per line: the RMS spectrum of each channel.
    void AutoSpectrumX(double* out) const;
    void AutoSpectrumY(double* out) const;
    // M lines each; the phase in degrees. Returns the blocks in the current
    // average.
    int Results(Kind kind, double* re, double* im, double* coherence, double* magnitude, double* phase) const;
    void FreeBuffers();

    int N() const { return n_; }
    int M() const { return m_; }
    int Index() const { return index_; }
    // The next block pair starts a new average.
    void RestartAverage() { index_ = 0; }
    int Averages() const { return averages_; }

    static constexpr double kScale = 1.4142135623730951; // line amplitude → RMS

  private:
    struct Channel {
        const WindowSettings* settings = nullptr; // the measurement's, live
        WindowSettings copy;                      // what the coefficients were made from
        std::vector<double> w;                    // empty: rectangular
        std::vector<double> spectrum;             // N + 2 doubles (CCS)
    };
    // Windows the block into work_ when the channel has coefficients, and
    // transforms it into the channel's spectrum with line 0 set to 0.
    void Transform(Channel& c, const double* block);
    void AutoSpectrum(const std::vector<double>& g, double* out) const;

    int n_ = 0;
    int m_ = 0;
    Channel x_, y_;
    Fft fft_;
    int offset_ = 0;
    double dt_ = 0.0;
    std::vector<double> work_;
    int averages_ = 1;
    int index_ = 0; // blocks summed in the current average
    std::vector<double> gxx_, gyy_, gxyAbs_;
    std::vector<std::complex<double>> gxy_;
};

} // namespace SignalAnalysis
