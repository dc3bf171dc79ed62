#pragma once
// Amplitude and phase of one channel at one shaft order (the first by
// default), tracked with the speed: one line value per block of the order
// analyzer, vector-averaged over the readings. With a typed-in speed the
// order is the first whatever the cell asks.

#include "dsp/averagers.h"
#include "dsp/processors/dependentprocessor.h"
#include "dsp/processors/ordanalyzer.h"
#include "dsp/processors/valuesdependent.h"

namespace SignalAnalysis
{

class DataProcessorApsNew : public DataProcessorDependent
{
  public:
    using DataProcessorDependent::DataProcessorDependent;

    // Registers the order's line at the master (made for this cell's
    // channel, fmax, revolutions and user speed); false without one.
    bool SetDependencyInput(DataProcessorOrdAnalyzer* master);
    bool SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors) override;
    unsigned GetScalarCount() const override { return 1; }

    int Line() const { return line_; }
    // False for an order that falls between the block's lines.
    bool HasLine() const { return value_ != nullptr; }
    bool PhaseValid() const { return phaseValid_; }
    // Of the last reading: amplitude, phase (degrees), minimum and maximum
    // of the single-reading amplitudes.
    const double* Values() const { return values_; }
    // The amplitude (or gain) and the phase as a phasor.
    void StoreResult(ProcessorOutput& out) override
    {
        const std::complex<double> scalar = scalar_phasor(values_[0], values_[1]);
        out.SetScalarValues(&scalar, 1);
    }

  protected:
    void Restart() override;
    void ComputeFromInputs() override;

  private:
    const OrderLineValue* value_ = nullptr;
    const double* speed_ = nullptr;
    OrderAverager averager_;
    TimeAverager speedAverager_;
    int line_ = 0;
    bool phaseValid_ = false;
    double order_ = 1.0;
    double values_[4] = {};
};

// Gain, phase difference and coherence between two channels at one shaft
// order, from the amp+phase processors of the two channels (each in its
// sensor's own unit), averaged as transfer pairs.
class DataProcessorPhaseShift : public ValuesDependent
{
  public:
    using ValuesDependent::ValuesDependent;

    // False unless both amp+phase processors exist.
    bool SetDependencyInput(DataProcessorApsNew* channel1, DataProcessorApsNew* channel2);
    bool SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors) override;
    int DependencyErrorCode() const override { return dependencyError_; }
    unsigned GetScalarCount() const override { return 1; }
    // Of the last reading: gain, phase difference (degrees), coherence.
    const double* Values() const { return values_; }
    // The amplitude (or gain) and the phase as a phasor.
    void StoreResult(ProcessorOutput& out) override
    {
        const std::complex<double> scalar = scalar_phasor(values_[0], values_[1]);
        out.SetScalarValues(&scalar, 1);
    }

  protected:
    void Restart() override;
    void ComputeFromInputs() override;

  private:
    const DataProcessorApsNew* channels_[2] = {};
    int dependencyError_ = 0;
    TransferAverager averager_;
    double values_[3] = {};
};

} // namespace SignalAnalysis
