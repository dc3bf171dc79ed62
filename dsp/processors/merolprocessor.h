#pragma once
// Fault identification of a machine (the Merol module): from a velocity
// spectrum, the overall velocity and the overall acceleration of one
// channel, the harmonic content of the spectrum at the running speed is
// split into four fault amplitudes (unbalance, misalignment, looseness,
// other), each limited to the overall velocity, and rated with both overall
// values against the speed-dependent limits as one-byte severities. Every
// set of new master readings gives one stored result record.

#include "dsp/processors/dependentprocessor.h"

#include <array>
#include <complex>
#include <cstdint>

namespace SignalAnalysis
{

class DataProcessorApsNew;
class DataProcessorSpec;
class DataProcessorWideband;

// The masters a Merol cell reads, from its settings: the overall velocity
// (from the cell's velocity cut-off up to 1 kHz, 4096 samples of that
// band's rate), the overall acceleration (from the acceleration cut-off up
// to 25.6 kHz, 65536 samples) and the velocity spectrum (the spacing of 800
// lines over 800 Hz, from the velocity cut-off). All run at the Merol
// cell's rate on its channel, at its speed. The velocity masters keep the
// cell's unit conversion (into mm/s); the acceleration one takes the cell's
// conversion into g, and is left out when the cell's sensor gives no
// acceleration. With a running speed of at least 1 Hz also the amplitude
// and phase of the first order at that speed (8 revolutions a reading, up
// to 800 Hz), which the cell shows as its order trend.
struct MerolMasterCells {
    CellSettings velocity;
    CellSettings acceleration;
    CellSettings spectrum;
    CellSettings orders;
    bool hasAcceleration = true;
    bool hasOrders = false;
};
MerolMasterCells merol_master_cells(const CellSettings& cell);

class DataProcessorMerol : public DataProcessorDependent
{
  public:
    // The packed result record (the layout of k7700::MerolField, then a
    // no-value double at 70 and a zero byte at 78).
    static constexpr int kResultSize = 79;
    using Result = std::array<uint8_t, kResultSize>;

    explicit DataProcessorMerol(const CellSettings& cell);

    // The masters: the overall velocity (first), the overall acceleration
    // (second, may be null), the velocity spectrum and the first order's
    // amplitude and phase (may be null). False without the first or the
    // spectrum: the processor then cannot run.
    bool SetDependencyInput(DataProcessorWideband* first, DataProcessorWideband* second,
                            DataProcessorSpec* spectrum, DataProcessorApsNew* orders = nullptr);
    // The masters of merol_master_cells, found or created on the module.
    bool SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors) override;
    unsigned GetScalarCount() const override { return 6; }
    // The master that computes the spectrum (a speed source may follow its
    // peaks); null before SetDependencyInput.
    DataProcessorSpec* SpectrumProcessor() const { return spectrum_; }
    // The master of the first order's amplitude and phase; null without
    // one (no running speed).
    DataProcessorApsNew* OrdersProcessor() const { return orders_; }
    // The record of the last reading.
    const Result& GetResult() const { return result_; }
    // Its scalar values (GetScalarCount of them, real): the bearing value
    // (the second overall value), the machine value (the first) and the
    // four fault amplitudes in the record's order.
    std::array<std::complex<double>, 6> ScalarValues() const;

  protected:
    void Restart() override {}
    void ComputeFromInputs() override;

  private:
    DataProcessorWideband* first_ = nullptr;
    DataProcessorWideband* second_ = nullptr;
    DataProcessorSpec* spectrum_ = nullptr;
    DataProcessorApsNew* orders_ = nullptr;
    Result result_{};
};

} // namespace SignalAnalysis
