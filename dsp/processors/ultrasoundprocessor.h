#pragma once
// The ultrasound cell: two overall values of the ultrasound band, each
// measured by its own overall-value processor that this processor runs; when
// both have a new result the reading stores the first as a level in dB
// (re 0.001) and the second unchanged, and both inner readings start again
// together.

#include "dsp/processors/dataprocessor.h"
#include "dsp/processors/innerreadingtap.h"

#include <functional>
#include <memory>

namespace SignalAnalysis
{

// 20 log10(v / 0.001) for a defined v; the no-value sentinels stay.
double ultrasound_level(double v);

class DataProcessorUltrasound : public DataProcessor
{
  public:
    // Makes and initialises the processor of inner cell 0 or 1 writing to
    // `output`; null when it cannot. Without one the overall-value processor
    // of the inner cell is made.
    using InnerFactory =
        std::function<std::unique_ptr<DataProcessor>(int index, const CellSettings&, ProcessorOutput*)>;

    explicit DataProcessorUltrasound(const CellSettings& cell);
    ~DataProcessorUltrasound() override;

    // Before Init.
    void SetInnerFactory(InnerFactory factory) { factory_ = std::move(factory); }
    // Before Init: the overall-value cell that inner cell 0 or 1 measures
    // (the engine gives those of the buffer's inner buffers: the 0-P and the
    // crest of the ultrasound band). Without one the inner cell is this
    // cell as an overall value.
    // The first inner cell's band (and conversion) is the band this cell
    // takes from the signal flow and hands to both.
    void SetInnerCell(int index, const CellSettings& cell);
    // Before Init: where the readings of inner cell 0 or 1 go.
    void SetInnerOutput(int index, ProcessorOutput* output) { taps_[index & 1].downstream = output; }

    // Connects both inner processors.
    bool Connect(int channel) override;
    void ProcessSample(double x, uint8_t mark) override;
    void Poll() override;
    unsigned GetScalarCount() const override { return 2; }
    DataProcessor* Inner(int index) { return inner_[index & 1].get(); }
    // Of the last reading: the level in dB and the second value.
    const double* Values() const { return values_; }
    // The level in decibels and the second value.
    void StoreResult(ProcessorOutput& out) override
    {
        const std::complex<double> scalars[2] = {{values_[0], 0.0}, {values_[1], 0.0}};
        out.SetScalarValues(scalars, 2);
    }

  protected:
    bool Prepare() override;
    void Restart() override;

  private:
    void StartInner();

    InnerFactory factory_;
    CellSettings innerCells_[2];
    bool hasInnerCell_[2] = {false, false};
    InnerReadingTap taps_[2];
    std::unique_ptr<DataProcessor> inner_[2];
    uint32_t seen_[2] = {0, 0};
    bool firstReady_ = false; // the first has a result the second has not matched yet
    bool innerRunning_ = false;
    double values_[2] = {0.0, 0.0};
};

} // namespace SignalAnalysis
