#pragma once
// Processors that read the band levels of the octave filter bank of their
// channel (dsp/octavebank.h), which the module's signal flow runs and shares
// between processors of equal settings:
// - DataProcessorOctave: the octave spectrum, the bands optionally weighted,
//   with their linear and weighted totals;
// - DataProcessorSoundLevel: one sound level per reading, the total of the
//   bands, optionally weighted;
// - DataProcessorEqLevel: the same level integrated over the cell's
//   equivalent-level time.
// Each smooths the bank's levels over the cell's averaging length by energy,
// then averages the smoothed results as the cell asks. At most one bank
// update is taken per engine cycle (Poll).

#include "dsp/averagers.h"
#include "dsp/octavebank.h"
#include "dsp/processors/dataprocessor.h"

#include <vector>

namespace SignalAnalysis
{

// The bank a cell asks of its signal flow: octaves − 1 halvings, the cell's
// bands per octave and bank rate.
OctaveBankSettings octave_bank_settings(const CellSettings& cell);

class OctaveBankProcessor : public DataProcessor
{
  public:
    using DataProcessor::DataProcessor;

    // Before Init: the bank of the cell's channel, read only; it must
    // outlive the processor's measurement. Without one (or hub inputs that
    // give it at Connect) Init fails.
    void SetOctaveBank(const OctaveFilterBank* bank) { bank_ = bank; }
    // Takes the bank of the channel from the hub inputs and prepares for it.
    bool Connect(int channel) override;

    void ProcessSample(double x, uint8_t mark) override;
    unsigned GetScalarCount() const override { return 1; }
    // The bank's buffer length × the smoothed updates so far.
    unsigned GetSamplesCollected() const override;

    // The band weights (empty without weighting).
    const std::vector<double>& Weights() const { return weights_; }
    uint32_t SmoothingLength() const { return smoothing_.N(); }

  protected:
    // Arrays and averagers from the bank; weights when `weighted` and the
    // cell has a weighting. bandsAveraged: the result averager runs over
    // every band (else over one level).
    bool PrepareBank(bool weighted, bool bandsAveraged);
    void Restart() override;
    // One smoothed set of bands in work_: average, publish.
    virtual void Evaluate() = 0;

    const OctaveFilterBank* bank_ = nullptr;
    TimeAverager smoothing_;
    TimeAverager result_;
    std::vector<double> work_;
    std::vector<double> weights_;
};

class DataProcessorOctave : public OctaveBankProcessor
{
  public:
    using OctaveBankProcessor::OctaveBankProcessor;
    bool IsStaticResult() const override { return true; }

    double LinearTotal() const { return linearTotal_; }
    double WeightedTotal() const { return weightedTotal_; }
    double Overall() const { return overall_; }
    // √(Σ band²) of the stored (weighted) bands.
    void StoreResult(ProcessorOutput& out) override
    {
        const std::complex<double> scalar(spectrum_overall(bands_.data(), int(bands_.size()), 1.0), 0.0);
        out.SetScalarValues(&scalar, 1);
    }

  protected:
    bool Prepare() override;
    void Evaluate() override;

  private:
    std::vector<double> bands_; // the published, weighted bands
    double linearTotal_ = 0.0;
    double weightedTotal_ = 0.0;
    double overall_ = 0.0;
};

class DataProcessorSoundLevel : public OctaveBankProcessor
{
  public:
    using OctaveBankProcessor::OctaveBankProcessor;
    bool IsStaticResult() const override { return true; }
    // The averaged level of the last reading.
    double Level() const { return level_; }
    void StoreResult(ProcessorOutput& out) override
    {
        const std::complex<double> scalar(level_, 0.0);
        out.SetScalarValues(&scalar, 1);
    }

  protected:
    bool Prepare() override;
    void Evaluate() override;

  private:
    double level_ = 0.0;
};

// The sound level integrated over the cell's equivalent-level time (the
// cell's averaging length: 64 per second).
class DataProcessorEqLevel : public DataProcessorSoundLevel
{
  public:
    using DataProcessorSoundLevel::DataProcessorSoundLevel;
    bool IsStaticResult() const override { return false; }
};

} // namespace SignalAnalysis
