#pragma once
// Zoom spectra: the signal flow shifts the zoom band to 0 Hz and decimates
// it to the zoom rate, delivering a complex signal (a pair per step). Each
// frame of N pairs is windowed, transformed as one complex signal, averaged
// as power and stored as L lines centred on the zoom centre, in the cell's
// unit (the integration of the unit conversion is done on the lines).

#include "dsp/averagers.h"
#include "dsp/avgspec.h"
#include "dsp/fft.h"
#include "dsp/processors/pairframeprocessor.h"
#include "dsp/spectralwindow.h"
#include "dsp/triggerblockbuffer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace SignalAnalysis
{

class DataProcessorSpecZoom : public PairFrameProcessor
{
  public:
    using PairFrameProcessor::PairFrameProcessor;

    unsigned GetScalarCount() const override { return 1; }
    // The overall value: the total of the lines.
    void StoreResult(ProcessorOutput& out) override;

    int Lines() const { return lines_; }
    // In line order (lowest frequency first): the averaged amplitude per
    // line, and the complex lines (re, im pairs) of the last frame; the
    // phase stored is that of their sum over the averaged frames.
    const double* Amplitude() const { return amplitude_.data(); }
    const double* ComplexLines() const { return lineTransform_.data(); }
    // √(Σ amplitude² ÷ the window's energy factor).
    double Total() const;
    // The background history exists and is not yet full.
    bool IsCollectingBackground() const override
    {
        return collectingBackground_ && history_ && !history_->IsFull();
    }
    // The background per bin of the transform (unscaled amplitudes); empty
    // without one.
    const std::vector<double>& Background() const { return background_; }

  protected:
    bool Prepare() override;
    void Restart() override;
    void ProcessFrame() override;
    void KeepWaitingPair(double first, double second) override;
    void WaitingMark(uint8_t& mark) override;

  private:
    // √power of a bin less the background, never negative.
    double BinAmplitude(double power, size_t bin) const
    {
        const double a = std::sqrt(power);
        return background_.empty() ? a : std::max(a - background_[bin], 0.0);
    }
    // An envelope of the averager (powers of the N bins) as lines: in line
    // order, rooted, converted and scaled like the amplitude; null when the
    // averaging kind keeps none.
    const double* EnvelopeLines(const std::vector<double>& powers, std::vector<double>& out) const;
    // Lines from the lowest frequency up: the upper bins of the transform
    // hold the frequencies below the centre.
    size_t BinOfLine(int line) const;

    int lines_ = 0;
    double amplitudeScale_ = 0.0;
    double energyFactor_ = 1.0;
    uint32_t wanted_ = 1;
    std::vector<double> windowedRe_;
    std::vector<double> windowedIm_;
    std::vector<double> re_;
    std::vector<double> im_;
    std::vector<double> power_;
    std::vector<double> amplitude_;
    std::vector<double> lineTransform_; // L complex lines
    std::vector<double> minimum_;       // envelopes as lines
    std::vector<double> maximum_;
    SpectralWindow window_;
    FftComplex fft_;
    std::unique_ptr<AvgSpec> averager_;
    PhaseAverager phaseAverager_; // the phases of the averaged lines
    // Amplitude trigger with a background: the second and a frame of pairs
    // before the first trigger (after a skip, rolling until it comes), and
    // the background taken from them.
    bool collectingBackground_ = false;
    std::unique_ptr<TriggerBlockBuffer2> history_;
    std::vector<double> background_;
};

} // namespace SignalAnalysis
