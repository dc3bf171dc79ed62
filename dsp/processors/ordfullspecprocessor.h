#pragma once
// The full order spectrum of a shaft from two proximity probes: the two
// resampled order blocks are combined sample by sample into the shaft
// centre's orthogonal components, and x + j·y is transformed, so forward
// orders fall on the positive side and backward orders on the negative
// side of the centre line (order 0). Lines run from −O to +O orders.

#include "dsp/averagers.h"
#include "dsp/avgspec.h"
#include "dsp/fft.h"
#include "dsp/processors/dependentprocessor.h"
#include "dsp/processors/orbitconverter.h"
#include "dsp/processors/ordanalyzer.h"

#include <memory>
#include <vector>

namespace SignalAnalysis
{

class DataProcessorOrdFullSpecNew : public DataProcessorDependent
{
  public:
    using DataProcessorDependent::DataProcessorDependent;

    // The order analyzers of the first and the second probe (the same
    // fmax and revolutions); false unless both exist.
    bool SetDependencyInput(DataProcessorOrdAnalyzer* probe1, DataProcessorOrdAnalyzer* probe2);
    bool SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors) override;
    unsigned GetScalarCount() const override { return 1; }
    // Of the last reading, from order −O up.
    const std::vector<double>& Amplitude() const { return amplitude_; }
    // The overall value of the lines.
    void StoreResult(ProcessorOutput& out) override;

  protected:
    bool Prepare() override;
    void Restart() override;
    void ComputeFromInputs() override;

  private:
    const OrderSpectrumResult* blocks_[2] = {};
    const double* speed_ = nullptr;
    OrbitConverter converter_;
    bool geometry_ = false; // probes far enough apart to give components
    bool reversed_ = false; // the second probe at the greater angle
    std::unique_ptr<AvgSpec> averager_;
    PhaseAverager phaseAverager_; // the phases of the averaged lines
    FftComplex fft_;
    int lines_ = 0;
    std::vector<double> x_, y_, re_, im_;
    std::vector<double> power_, amplitude_, lineTransform_;
    std::vector<double> minimum_, maximum_; // envelopes of a time-limited reading
};

} // namespace SignalAnalysis
