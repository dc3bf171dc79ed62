#pragma once
// The shaft centre line: the DC gaps of two proximity probes, each scaled,
// averaged linearly, and the shaft position they give in orthogonal
// components (OrbitConverter with the probes' mounting angles). Like the DC
// processor it takes the module's latest DC values once per engine cycle,
// when the module reports fresh ones.

#include "dsp/averagers.h"
#include "dsp/processors/dataprocessor.h"
#include "dsp/processors/orbitconverter.h"

namespace SignalAnalysis
{

class DataProcessorGaps : public DataProcessor
{
  public:
    using DataProcessor::DataProcessor;

    // Before Init: where the module keeps the DC values of the cell's first
    // and second DC channel and the flag set while they are fresh. Without
    // them Init fails.
    void SetDcSources(const double* dc1, const double* dc2, const uint8_t* updated)
    {
        dc1_ = dc1;
        dc2_ = dc2;
        updated_ = updated;
    }
    // Takes the values of the cell's two DC channels from the hub inputs.
    bool Connect(int channel) override;
    void ProcessSample(double x, uint8_t mark) override;
    unsigned GetScalarCount() const override { return 1; }

    // Of the last reading: gap 1, gap 2 and the two position components.
    const double* Values() const { return values_; }
    // The two gaps.
    void StoreResult(ProcessorOutput& out) override
    {
        const std::complex<double> scalars[2] = {{values_[0], 0.0}, {values_[1], 0.0}};
        out.SetScalarValues(scalars, 2);
    }

  protected:
    bool Prepare() override;
    void Restart() override;

  private:
    const double* dc1_ = nullptr;
    const double* dc2_ = nullptr;
    const uint8_t* updated_ = nullptr;
    OrbitConverter converter_;
    TimeAverager average1_;
    TimeAverager average2_;
    double values_[4] = {0.0, 0.0, 0.0, 0.0};
};

} // namespace SignalAnalysis
