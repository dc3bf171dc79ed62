#pragma once
// The density of a scalar measurement over a time span: the processor runs
// the processor of its inner cell (an overall value, a DC value and the
// like) as its only dependent, reading after reading, and hands every inner
// value to its output, which counts it into logarithmic classes. The
// reading lasts the cell's density time, counted in samples of the signal
// flow; an inner reading that ends with a status ends the density reading
// with it. With the density log on (the setting "log density"), every
// density reading that completes is also written by its output as text.

#include "dsp/processors/dataprocessor.h"
#include "dsp/processors/innerreadingtap.h"

#include <functional>
#include <memory>

namespace SignalAnalysis
{

class DataProcessorDensity : public DataProcessor
{
  public:
    // Makes and initialises the processor of the inner cell writing to
    // `output`; null when it cannot. The engine's factory gives the inner
    // processor its inputs; without one CreateProcessor and Init are used.
    using InnerFactory = std::function<std::unique_ptr<DataProcessor>(const CellSettings&, ProcessorOutput*)>;

    explicit DataProcessorDensity(const CellSettings& cell);
    ~DataProcessorDensity() override;

    // Whether completed density readings are logged; process-wide, set by
    // the settings store.
    static void SetLogDensity(bool on);
    static bool GetLogDensity();

    // Before Init.
    void SetInnerFactory(InnerFactory factory) { factory_ = std::move(factory); }
    // Before Init: where the inner readings go (the density buffer's inner
    // buffer); null for nowhere.
    void SetInnerOutput(ProcessorOutput* output) { tap_.downstream = output; }

    // Connects the inner processor (made without a factory, it reads the
    // hub inputs given to this one).
    bool Connect(int channel) override { return inner_ && inner_->Connect(channel); }
    void ProcessSample(double x, uint8_t mark) override;
    // The two probes of an inner cell that measures a pair (an Smax value).
    void ProcessPair(double first, double second, uint8_t mark) override;
    void Poll() override;
    bool IsIdle() const override { return inner_ ? inner_->IsIdle() : false; }
    const DataProcessor* GetMaster() const override { return inner_ ? inner_.get() : this; }

    // The inner processor's masters (an order cell's order analyzer).
    bool SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors) override
    {
        return !inner_ || inner_->SetDependencyInput(module, errors);
    }
    DataProcessor* Inner() { return inner_.get(); }
    const DataProcessor* Inner() const { return inner_.get(); }
    // Values counted in the current reading.
    uint32_t Counted() const { return counted_; }

  protected:
    bool Prepare() override;
    void Restart() override;

  private:
    // A density reading has completed: its output logs it when the log is on.
    void LogReading();
    // One step of the signal: `feed` hands it to the inner processor, then
    // a completed inner reading is counted.
    template <class Feed> void Step(Feed feed);

    InnerFactory factory_;
    InnerReadingTap tap_;
    std::unique_ptr<DataProcessor> inner_;
    uint64_t samples_ = 0;       // of the current reading
    uint64_t samplesWanted_ = 0; // the density time
    uint32_t seen_ = 0;          // complete inner readings taken
    uint32_t counted_ = 0;
    bool innerRunning_ = false;
};

} // namespace SignalAnalysis
