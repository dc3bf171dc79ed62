#pragma once
// Processors of one scalar value per reading that take their value once per
// engine cycle rather than from the samples: the DC value of a DC channel
// and the machine speed. Both scale the value with the channel's scale and
// offset, average it statistically and publish every value.

#include "dsp/avgstat.h"
#include "dsp/processors/dataprocessor.h"

#include <memory>

namespace SignalAnalysis
{

// The speed a speed processor reads: from its speed source or the signal
// flow, with the flow's flag that a speed of 0 is a valid measurement.
class SpeedInput
{
  public:
    virtual ~SpeedInput() = default;
    virtual double Speed() const = 0;
    virtual bool SpeedValid() const = 0;
};

class StaticValueProcessor : public DataProcessor
{
  public:
    using DataProcessor::DataProcessor;

    bool IsStaticResult() const override { return true; }
    unsigned GetScalarCount() const override { return 1; }
    double Value() const { return value_; }
    void StoreResult(ProcessorOutput& out) override
    {
        const std::complex<double> scalar(value_, 0.0);
        out.SetScalarValues(&scalar, 1);
    }
    // A new engine cycle: the next value may be taken.
    void Poll() override;

  protected:
    bool Prepare() override;
    // Whether a value may be taken now: a reading runs and this engine
    // cycle's value is not taken yet (an owner that starts the next
    // reading at once, as a density does, gets the next value in the next
    // cycle, not from the next sample).
    bool Taking() const { return Accepting() && !done_ && !taken_; }
    void Restart() override;
    // Scales, averages and publishes one value; at most one per Poll.
    void Publish(double measured);

  private:
    std::unique_ptr<AvgStat<double>> averager_;
    double value_ = 0.0;
    bool taken_ = false; // this engine cycle's value
};

// The DC value the module keeps for the cell's DC channel; it is taken when
// the module's update flag is set.
class DataProcessorDc : public StaticValueProcessor
{
  public:
    using StaticValueProcessor::StaticValueProcessor;
    // Before Init: where the module keeps the value and its update flag.
    void SetDcSource(const double* value, const uint8_t* updated)
    {
        dc_ = value;
        updated_ = updated;
    }
    // Takes the value of the cell's DC channel from the hub inputs.
    bool Connect(int channel) override;
    void ProcessSample(double x, uint8_t mark) override;

  protected:
    bool Prepare() override;

  private:
    const double* dc_ = nullptr;
    const uint8_t* updated_ = nullptr;
};

class DataProcessorSpeed : public StaticValueProcessor
{
  public:
    using StaticValueProcessor::StaticValueProcessor;
    // Before Init: the processor's own speed source. Without one, the
    // speed of the module's current block comes from the hub inputs.
    void SetSpeedInput(const SpeedInput* input) { input_ = input; }
    bool Connect(int channel) override;
    void ProcessSample(double x, uint8_t mark) override;

  protected:
    bool Prepare() override;

  private:
    // The module speed the hub keeps (Hz, 0 without a speed) and its
    // flag that a speed of 0 is a reading; without the flag 0 is none.
    class FlowSpeed : public SpeedInput
    {
      public:
        const double* value = nullptr;
        const uint8_t* valid = nullptr;
        double Speed() const override { return *value; }
        bool SpeedValid() const override { return valid != nullptr && *valid != 0; }
    };

    const SpeedInput* input_ = nullptr;
    FlowSpeed flowSpeed_;
};

} // namespace SignalAnalysis
