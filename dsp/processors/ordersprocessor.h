#pragma once
// Orders: amplitude and phase of the shaft orders ½ (optional), 1, 2 … N
// of one channel, one line value per order from the order analyzer's
// blocks, vector-averaged over the readings. The filtered orbit pairs the
// orders of two probes so that each order can be drawn as an ellipse.

#include "dsp/averagers.h"
#include "dsp/processors/dependentprocessor.h"
#include "dsp/processors/ordanalyzer.h"
#include "dsp/processors/valuesdependent.h"

#include <vector>

namespace SignalAnalysis
{

// The orders setting of a cell: the half order and the orders 1 … count.
struct OrdersSetting {
    bool halfOrder = false;
    int count = 1; // 0 … 255
};

// The record values of a reading: the amplitudes and the phases of the
// entries, then, with more than one average of a time-limited reading (a
// Density or MinMax cell), their smallest and their largest amplitudes.
class DataProcessorOrdaNew : public DataProcessorDependent
{
  public:
    using DataProcessorDependent::DataProcessorDependent;

    // Registers one line per order at the master (made for this cell's
    // channel, fmax and revolutions); false without one.
    bool SetDependencyInput(DataProcessorOrdAnalyzer* master, const OrdersSetting& orders);
    bool SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors) override;
    unsigned GetScalarCount() const override { return 1; }

    // Of the last reading, entries 0 … N: entry 0 is the half order (no
    // value while it is off), entry i order i.
    const std::vector<double>& Amplitudes() const { return amplitude_; }
    const std::vector<double>& Phases() const { return phase_; }
    const std::vector<double>& Orders() const { return orders_; }
    bool HalfOrder() const { return orders_.size() > 0 && orders_[0] > 0.0; }
    // The overall value: √(Σ a²) over the orders shown.
    double Overall() const;
    void StoreResult(ProcessorOutput& out) override
    {
        const std::complex<double> scalar(Overall(), 0.0);
        out.SetScalarValues(&scalar, 1);
    }

  protected:
    void Restart() override;
    void ComputeFromInputs() override;

  private:
    std::vector<const OrderLineValue*> requests_; // null: no line (entry 0 off, or between lines)
    std::vector<double> orders_;
    const double* speed_ = nullptr;
    OrderAverager averager_;
    TimeAverager speedAverager_;
    uint32_t wanted_ = 1; // averages of a reading that is not time-limited
    std::vector<double> amplitude_, phase_, values_;
};

class DataProcessorFOrbit : public ValuesDependent
{
  public:
    using ValuesDependent::ValuesDependent;

    static constexpr int kEntries = 11; // ½ and 1 … 10

    // The orders processors of the first and the second probe; false
    // unless both exist.
    bool SetDependencyInput(DataProcessorOrdaNew* probe1, DataProcessorOrdaNew* probe2);
    bool SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors) override;
    unsigned GetScalarCount() const override { return 1; }
    // √(Σ a²) of the orders of each probe.
    void StoreResult(ProcessorOutput& out) override
    {
        if (values_.size() < size_t(4 * kEntries + 3))
            return;
        const std::complex<double> scalars[2] = {{values_[4 * kEntries + 1], 0.0},
                                                 {values_[4 * kEntries + 2], 0.0}};
        out.SetScalarValues(scalars, 2);
    }

  protected:
    void ComputeFromInputs() override;

  private:
    const DataProcessorOrdaNew* probes_[2] = {};
    // Amplitudes and phases of probe 1, then of probe 2 (kEntries each),
    // then the largest amplitude and √(Σ a²) of each probe.
    std::vector<double> values_;
};

} // namespace SignalAnalysis
