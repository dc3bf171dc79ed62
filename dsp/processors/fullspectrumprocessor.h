#pragma once
// Full spectra: two probes at different angles in one machine plane give
// the shaft's motion in that plane; the two signals are turned into two
// orthogonal components by the probes' position angles and transformed as
// one complex signal, so forward and backward whirl fall on the positive and
// the negative frequencies. The lines run from −fmax to +fmax.

#include "dsp/averagers.h"
#include "dsp/avgspec.h"
#include "dsp/fft.h"
#include "dsp/processors/pairframeprocessor.h"
#include "dsp/spectralwindow.h"

#include <memory>
#include <vector>

namespace SignalAnalysis
{

// Reverses the order of `lines` lines: their powers and their complex
// transforms (re, im pairs) alike.
void reverse_lines(std::vector<double>& power, std::vector<double>& lineTransform, int lines);

class DataProcessorFullSpec : public PairFrameProcessor
{
  public:
    using PairFrameProcessor::PairFrameProcessor;

    unsigned GetScalarCount() const override { return 1; }
    // The overall value: the total of the lines from −fmax to +fmax.
    void StoreResult(ProcessorOutput& out) override;

    int Lines() const { return lines_; }
    // From −fmax up: the averaged amplitude per line and the complex lines
    // (re, im pairs) of the last frame; the phase stored is that of their
    // sum over the averaged frames. The 0 Hz line is 0.
    const double* Amplitude() const { return amplitude_.data(); }
    const double* ComplexLines() const { return lineTransform_.data(); }
    // The second sensor's angle is greater than the first's: the lines are
    // stored end to end reversed.
    bool Reversed() const { return reversed_; }

  protected:
    // False also for probe angles that give no plane (undefined, or
    // |sin(A − B)| below 0.5).
    bool Prepare() override;
    void Restart() override;
    void ProcessFrame() override;

  private:
    // An envelope of the averager (powers of the L lines) as amplitudes;
    // null when the averaging kind keeps none.
    const double* EnvelopeLines(const std::vector<double>& powers, std::vector<double>& out) const;

    int lines_ = 0;
    int half_ = 0;    // K: the 0 Hz line
    int perSide_ = 0; // m: lines on each side
    uint32_t wanted_ = 1;
    bool timeSynchronous_ = false;
    bool reversed_ = false;
    double sinA_ = 0.0, cosA_ = 0.0, sinB_ = 0.0, cosB_ = 0.0, d_ = 0.0;
    std::vector<double> x_, y_, r_, s_, re_, im_;
    std::vector<double> power_;
    std::vector<double> amplitude_;
    std::vector<double> lineTransform_; // L complex lines
    std::vector<double> minimum_;       // envelopes as amplitudes
    std::vector<double> maximum_;
    SpectralWindow windowX_;
    SpectralWindow windowY_;
    FftComplex fft_;
    std::unique_ptr<AvgSpec> averager_;
    std::unique_ptr<AvgSpecLinear> timeX_;
    std::unique_ptr<AvgSpecLinear> timeY_;
    PhaseAverager phaseAverager_; // the phases of the averaged lines
};

} // namespace SignalAnalysis
