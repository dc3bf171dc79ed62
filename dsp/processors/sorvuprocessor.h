#pragma once
// The measuring point of the permanent monitoring of a machine: it reads no
// samples itself but the readings of hidden masters on its channel (a
// velocity spectrum, an acceleration spectrum, the overall velocity, the
// VFD bearing value and, for a point without a speed source, an order
// spectrum) and turns each new set of them into the point's
// values: the running speed, the overall velocity, the acceleration value,
// the bearing value and the values of six fault classes (machine, bearing,
// unbalance, looseness, misalignment, other), which the long-term
// evaluators take. The points of one machine share a threshold group (is
// the machine running?) and a speed-detection group (the machine's speed
// from the velocity spectra of its points); both hold the masters' buffers.

#include "dsp/processors/dependentprocessor.h"
#include "dsp/processors/faultclassevaluator.h"
#include "online/sorvupoint.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace SignalAnalysis
{

class DataProcessorOrdSpecNew;
class DataProcessorSpec;
class DataProcessorVfdBearing;
class DataProcessorWideband;

// What the point's settings give the processor, filled by the layer that
// owns the cell records: its machine, its kind and the cells of its hidden
// masters.
struct SorvuPointSettings {
    int32_t machineId = 0;
    int32_t channel = 0;           // the instrument's AC channel (from 0)
    bool accelerationOnly = false; // point kind 1: only the bearing is judged
    // Misalignment is judged instead of unbalance and looseness. No field
    // of the point's stored record holds it, so the engine leaves it off.
    bool coupling = false;
    // The machine's speed is the speed-detection group's times this factor
    // (the point's measurement definition).
    double speedFactor = 1.0;
    // Whether the cell's own or the engine's speed source gives the
    // machine's speed. A point without one whose speed factor is 1 also
    // measures an order spectrum (over the module's tacho pulses), whose
    // readings give the speed and the harmonic values.
    bool hasSpeedSource = false;
    CellSettings orderSpectrum; // data type 29
    // The highest harmonic of the harmonic values ("num harms").
    int harmonics = 10;
    CellSettings velocitySpectrum; // data type 4
    CellSettings accelerationSpectrum;
    CellSettings overall; // data type 1, the overall velocity
    CellSettings bearing; // data type 53
    // The point's speed condition: true when the speed lies outside the
    // range its measurement asks for (none: every speed passes).
    std::function<bool(double speed)> rejectsSpeed;
};

// The unbalance and looseness values of a spectrum's harmonic values at the
// speed (kHarmonicValues of them: total, 1×, 2×, 3×, all, from 2×, rest),
// weighted by r = (harmonics from 2×) / 1×: unbalance 1× times 1 below
// r = 0.2, 1.8 − 4r below 0.4, else 0.2; looseness all harmonics times 0
// below 0.1, 10r − 1 below 0.2, else 1. A spectrum without 1× (r not a
// number) weighs as the largest r.
double sorvu_unbalance_value(const double* harmonics);
double sorvu_looseness_value(const double* harmonics);

class DataProcessorSorvu : public DataProcessorDependent
{
  public:
    // The live values of the point's scalar record (the result layout of
    // the fault identification).
    static constexpr int kResultSize = 79;
    using Result = std::array<uint8_t, kResultSize>;

    // Every value of the point starts as no value (status 8192).
    explicit DataProcessorSorvu(const CellSettings& cell);
    ~DataProcessorSorvu() override;

    // Before SetDependencyInput: the point's settings.
    void SetPoint(const SorvuPointSettings& point) { point_ = point; }
    const SorvuPointSettings& Point() const { return point_; }

    // The long-term evaluators of every point made from now on; without a
    // factory an evaluator keeps only the live value of its slot.
    static void InstallEvaluators(FaultClassEvaluatorFactory factory);

    // Binds the point: its id goes into every record of its values; the
    // evaluators of the classes the point judges are made (named from the
    // point's name, id, channel and class); the two limit records are
    // copied in (the machine's into every class but the bearing), as the
    // point's definition gives them after its speed range fixed automatic
    // limits (k7700::update_severities); then the values go to the output
    // (or to the one Init gives).
    void SetSorvuContext(uint32_t id, const std::wstring& name, const k7700::SorvuSeverity& machine,
                         const k7700::SorvuSeverity& bearing);
    // The values back to their initial state (ids and limits kept), also in
    // the output.
    void ClearSorvuState() override;

    // The masters, found or made on the module; their buffers join the
    // groups. False without the velocity spectrum or the overall velocity
    // (an order spectrum the module refuses is only missing); the values
    // are then cleared.
    bool SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors) override;
    // The groups of the point's machine replace the point's own; the point
    // adds its buffers to them (the acceleration spectrum of an
    // acceleration-only point, else the overall velocity, to the threshold
    // group; the velocity spectrum to the speed-detection group).
    void AddToTresholdGroup(const std::shared_ptr<ITresholdGroup>& group) override;
    void AddToSpeedDetectionGroup(const std::shared_ptr<SpeedDetectionGroup>& group) override;
    // Once a block: asks the groups for the machine's speed and state,
    // which the next result takes. The groups lock their members' buffers,
    // so they are asked here, outside any reading's lock, never while a
    // master's buffer is held (points of one machine on two modules would
    // wait for each other).
    void Poll() override;

    // The master that computes the velocity spectrum, and the one of the
    // acceleration spectrum; null before SetDependencyInput.
    DataProcessorSpec* VelocitySpectrumProcessor() const { return velocitySpectrum_; }
    DataProcessorSpec* AccelerationSpectrumProcessor() const { return accelerationSpectrum_; }
    // The order spectrum of a point without a speed source; else null.
    DataProcessorOrdSpecNew* OrderSpectrumProcessor() const { return orderSpectrum_; }
    // The local time each result is stamped with (the system's when none
    // is given): the time of its stored record and of the samples the
    // evaluators take.
    void SetTimeSource(std::function<sys::FILETIME()> clock) { timeSource_ = std::move(clock); }

    // The raw values and the scalar record of the last result.
    const k7700::SorvuValueSet& Values() const { return values_; }
    const Result& GetResult() const { return result_; }
    const double* HarmonicValues() const { return harmonics_.data(); }
    bool HasEvaluator(k7700::SorvuFaultClass c) const { return evaluators_[size_t(c)] != nullptr; }

  protected:
    // The output takes the point's values as they are.
    bool Prepare() override;
    void Restart() override {}
    void ComputeFromInputs() override;

  private:
    void PublishValues();

    SorvuPointSettings point_;
    DataProcessorOrdSpecNew* orderSpectrum_ = nullptr;
    DataProcessorSpec* velocitySpectrum_ = nullptr;
    DataProcessorSpec* accelerationSpectrum_ = nullptr;
    DataProcessorWideband* overall_ = nullptr;
    DataProcessorVfdBearing* bearing_ = nullptr;
    // Their buffers, for the groups (null when the module keeps none).
    k7700::DataBuffer* velocitySpectrumBuffer_ = nullptr;
    k7700::DataBuffer* accelerationSpectrumBuffer_ = nullptr;
    k7700::DataBuffer* overallBuffer_ = nullptr;
    k7700::SorvuValueSet values_;
    std::shared_ptr<ITresholdGroup> tresholdGroup_;
    std::shared_ptr<SpeedDetectionGroup> speedGroup_;
    std::array<std::unique_ptr<IFaultClassEvaluator>, k7700::kSorvuFaultClassCount> evaluators_;
    double groupSpeed_ = 0.0;  // of the speed-detection group, at the last Poll
    uint32_t groupStatus_ = 0; // of the threshold group, at the last Poll
    std::array<double, kHarmonicValues> harmonics_{};
    Result result_{};
    std::function<sys::FILETIME()> timeSource_;
};

} // namespace SignalAnalysis
