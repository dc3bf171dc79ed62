#pragma once
// The order analyzer: the master of the order processors of one channel.
// It cuts the channel into revolutions at the tacho pulses (or at pulses
// made from a typed-in speed), resamples blocks of N revolutions to a fixed
// number of samples per revolution and hands each block to the shared
// post-processor, which computes the windowed spectra and the single order
// lines its dependents registered. The dependents read the results and the
// block's mean speed inside this processor's stored-reading notification.

#include "dsp/processors/dataprocessor.h"
#include "dsp/processors/ordapostprocessor.h"
#include "dsp/processors/ordertracker.h"
#include "dsp/pulsedivider.h"

#include <memory>

namespace SignalAnalysis
{

// Record status bit of a reading ended because the shaft ran faster than
// the order analysis can follow (kStatusNoTrigger, 0x80, marks too slow).
inline constexpr uint32_t kStatusSpeedTooHigh = 0x100;

// What the order analyzer of a dependent cell measures: type 56 with the
// channel of the probe (0 the cell's first, 1 its second) and that
// channel's scale, the standard fmax of the cell's fmax, the cell's
// revolutions, rate and speed limits, and a count of count × averages. Amp+
// phase cells pass their typed-in speed, order-time cells their channel's
// integration: a master with another speed or integration is another master.
// The inner cell of a density (its density time set) gets a master whose
// readings each last that time, block after block, so the density counts a
// value of every block it can.
CellSettings order_master_cell(const CellSettings& cell, int probe, bool withUserSpeed = false,
                               bool withIntegration = false);

class DataProcessorOrdAnalyzer : public DataProcessor
{
  public:
    using DataProcessor::DataProcessor;

    void ProcessSample(double x, uint8_t mark) override;
    unsigned GetScalarCount() const override { return 1; }
    // The master's own reading carries no value.
    void StoreResult(ProcessorOutput& out) override
    {
        const std::complex<double> scalar;
        out.SetScalarValues(&scalar, 1);
    }

    // A windowed block (and its spectrum when withFft) per block; a pulse
    // multiple of 2 lets blocks begin only at every second pulse, which
    // keeps the phase of a half order steady.
    const OrderSpectrumResult* RegisterSpectrum(const WindowSettings& window, bool withFft,
                                                int pulseMultiple);
    // The complex RMS value of one line of the windowed block per block.
    const OrderLineValue* RegisterValue(const WindowSettings& window, int line, int pulseMultiple);
    // The mean shaft speed of the last block (Hz).
    const double* GetSpeedPtr() const { return &speed_; }

    const OrderTracker& Tracker() const { return tracker_; }
    int PulseDivisor() const { return divider_.N(); }
    // Switches to pulses generated at that speed (Hz); ≤ 0 drops the
    // segments and follows the tacho pulses again.
    void SetSpeedSource(double speed) { tracker_.SetUserSpeed(speed); }
    // Takes the module's speed-check value when the cell follows it.
    bool Connect(int channel) override;

  protected:
    bool Prepare() override;
    void Restart() override;

  private:
    void EnsurePostProcessor(int pulseMultiple);
    void BlockDone();

    PulseDivider divider_;
    OrderTracker tracker_;
    std::shared_ptr<OrdaPostProcessor> post_;
    double speed_ = 0.0;
    // A reading that lasts a time: its samples so far and the samples it
    // spans (0: a reading is one block).
    uint64_t samples_ = 0;
    uint64_t samplesWanted_ = 0;
    const double* speedCheck_ = nullptr; // the module's speed-check value
    double followed_ = 0.0;              // the value the tracker follows
};

} // namespace SignalAnalysis
