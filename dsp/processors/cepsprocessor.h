#pragma once
// Processors of frames that hand every full frame to an analysis engine:
// - DataProcessorCeps: the cepstrum of one channel (dsp/cepstrum.h), the
//   magnitude of the inverse transform of the log amplitude spectrum, so
//   families of harmonics and sidebands show as peaks at their period;
// - DataProcessorFresp: the frequency response between the cell's
//   reference channel x and its response channel y (dsp/frfengine.h), with
//   the coherence and both RMS spectra.
// Frames fill as in the spectrum processor: trigger gate, samples kept from
// before the trigger, overlap (PairFrameProcessor).

#include "dsp/cepstrum.h"
#include "dsp/frfengine.h"
#include "dsp/processors/pairframeprocessor.h"

#include <vector>

namespace SignalAnalysis
{

class DataProcessorCeps : public PairFrameProcessor
{
  public:
    using PairFrameProcessor::PairFrameProcessor;

    const CepstrumEngine& Engine() const { return engine_; }

  protected:
    // A cell without a line count in the transform table is refused.
    bool Prepare() override;
    void Restart() override;
    void ProcessFrame() override;

  private:
    CepstrumEngine engine_;
    WindowSettings window_;
    std::vector<double> values_;
};

class DataProcessorFresp : public PairFrameProcessor
{
  public:
    using PairFrameProcessor::PairFrameProcessor;

    const FrfEngine& Engine() const { return engine_; }

  protected:
    bool Prepare() override;
    void Restart() override;
    void ProcessFrame() override;

  private:
    FrfEngine engine_;
    WindowSettings windowX_;
    WindowSettings windowY_;
    std::vector<double> re_, im_, coherence_, magnitude_, phase_, spectrumX_, spectrumY_;
};

} // namespace SignalAnalysis
