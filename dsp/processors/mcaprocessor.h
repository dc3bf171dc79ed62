#pragma once
// Motor current signature analysis of one or three phase currents: spectra
// of the phases (and a finer one of the first phase), from which the phase
// currents, their phase differences at the supply frequency, the harmonic
// content and four condition scores are derived. The scores share one
// scale: 85 and 170 are the two limit marks, 1 … 255 the range, 0 a score
// that could not be computed.

#include "dsp/processors/apsprocessor.h"
#include "dsp/processors/ordanalyzer.h"
#include "dsp/processors/spectrumprocessor.h"
#include "dsp/procnoiselevel.h"
#include "dsp/speedchecksettings.h"

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace SignalAnalysis
{

// The motor's characteristic frequencies (Hz) and the rotor-bar limits, as
// the motor-current buffer plans them from the supply frequency, the speed,
// the pole pairs and the rotor bars.
struct MotorFrequencies {
    double supply = 0.0;      // fL
    double synchronous = 0.0; // fL / pole pairs
    double speed = 0.0;       // n, revolutions per second
    // fL ∓ the pole-pass frequency; only when none of the flags is set.
    double lowerSideband = 0.0;
    double upperSideband = 0.0;
    // fb − 3 fL, fb − fL, fb, fb + fL, fb + 3 fL with fb = rotor bars × n.
    std::array<double, 5> rotorBar{};
    bool hasRotorBars = false;
    // The rotor-bar limits L1 (score 85) and L2 (score 170), dB.
    double limit1 = -50.0;
    double limit2 = -40.0;
    // The three evaluation flags: no valid supply frequency; no speed; the
    // speed at or above the synchronous one (or sidebands too close).
    bool supplyInvalid = false;
    bool noSpeed = false;
    bool noSlip = false;
};

// A score as its byte: 255.5 and above 255, below 0 (and 0) 1, else
// rounded half up (0 or 1 → 1); a score that is not a number was not
// computed and stays 0.
uint8_t mca_score_byte(double score);

// The rotor-bar score of a spectrum of the first phase: the stronger of the
// two pole-pass sidebands that stand clear of the supply line (a drop of
// more than 10 dB on the way to it) against the supply line, rated on the
// line through (L1, 85) and (L2, 170). Not a number (no score) when the
// supply line or both sidebands have no energy, or lie outside the
// spectrum.
double mca_rotor_bar_score(const Signal& spectrum, int lines, const MotorFrequencies& motor);

class DataProcessorMca : public DataProcessor
{
  public:
    // The packed result record: four score bytes (rotor bar, unbalance,
    // noise, harmonics), three phase currents, three phase differences
    // (degrees), three harmonic ratios, fL, fL / pole pairs, n and the slip
    // fL / pole pairs − n (floats).
    static constexpr int kResultSize = 56;
    using Result = std::array<uint8_t, kResultSize>;
    enum Score { RotorBar, Unbalance, Noise, Harmonics };

    // Three phases when the cell says so, else one; the spectra take the
    // cell's settings until SetSpectrumCells gives their own.
    explicit DataProcessorMca(const CellSettings& cell);

    // Before Init: the cells of the main spectrum (the first phase, finely
    // resolved to part the sidebands from the supply line) and of the phase
    // spectra; the motor's frequencies; where the spectra go (each may be
    // null).
    void SetSpectrumCells(const CellSettings& mainSpectrum, const CellSettings& phaseSpectrum);
    void SetMotor(const MotorFrequencies& motor) { motor_ = motor; }
    void SetSpectrumOutputs(ProcessorOutput* main, const std::array<ProcessorOutput*, 3>& phases);
    // Before Init: where the phase shift of phase k against k + 1 (3
    // against 1) goes, with three phases (null: nowhere).
    void SetPhaseShiftOutputs(const std::array<ProcessorOutput*, 3>& shifts) { shiftOutputs_ = shifts; }
    // The module's local channels of the three phases (the first is the
    // cell's own); the module feeds them together to ProcessPhases.
    void SetPhaseChannels(const std::array<int, 3>& channels) { phaseChannels_ = channels; }
    int PhaseChannel(int phase) const { return phaseChannels_[size_t(phase)]; }
    // The module's channels of the phases.
    bool UsesAcChannel(int32_t channel) const override
    {
        for (int k = 0; k < phases_; ++k)
            if (phaseChannels_[size_t(k)] == channel)
                return true;
        return false;
    }

    // One phase: the first phase's sample.
    void ProcessSample(double x, uint8_t mark) override;
    // One sample of every phase (as many as the analysis has).
    void ProcessPhases(const double* x, uint8_t mark);
    // The check of the supply frequency: the strongest line of the cell's
    // channel (no expected frequency, tolerance 100 %, 2 Hz resolution).
    // The engine installs it in the phase-shift child buffers, and the
    // analysis follows the check its first phase-shift buffer carries
    // (SetSupplyCheck; until then this one).
    static SpeedCheckSettings SupplyCheck(const CellSettings& cell);
    void SetSupplyCheck(const SpeedCheckSettings& check) { supplyCheck_ = check; }
    const SpeedCheckSettings& GetSupplyCheck() const { return supplyCheck_; }
    // Takes the value of its supply check (the frequency it finds) and the
    // speed of the module's blocks from the hub.
    bool Connect(int channel) override;
    // Marks a drift of more than six lines of the main spectrum: of the
    // supply frequency the supply check finds from the planned one (0x4000)
    // and of the module's speed from the planned speed (0x800); only when the
    // check has found a frequency and the module has a speed. The next
    // result carries the marks.
    void Poll() override;
    bool IsDone() const override { return done_; }
    unsigned GetScalarCount() const override { return 7; }
    unsigned GetSamplesCollected() const override { return main_->GetSamplesCollected(); }
    // The main spectrum sets how long a reading takes: the count-down
    // follows it.
    const DataProcessor* GetMaster() const override;

    int Phases() const { return phases_; }
    const Result& GetResult() const { return result_; }
    // The scalar values of a result (GetScalarCount of them): the three
    // phase currents as phasors at their phase differences, then the four
    // score bytes (rotor bar, unbalance, noise, harmonics) as real values.
    std::array<std::complex<double>, 7> ScalarValues() const;
    // Of the last result: the phase currents (RMS), the phase differences
    // of phase k against k + 1 at the supply line (degrees; 0 with one
    // phase) and the scores as computed (not a number: no score).
    const std::array<double, 3>& Currents() const { return currents_; }
    const std::array<double, 3>& PhaseDifferences() const { return differences_; }
    const std::array<double, 4>& Scores() const { return scores_; }

  protected:
    bool Prepare() override;
    void Restart() override;

  private:
    void StartSubReadings();
    // The processors of the phase shifts, masters first (null where none).
    std::array<DataProcessor*, 9> PhaseShiftChain() const;
    bool AllHaveNewResults() const;
    void Evaluate();

    int phases_;
    MotorFrequencies motor_;
    std::unique_ptr<DataProcessorSpec> main_;
    std::array<std::unique_ptr<DataProcessorSpec>, 3> phase_;
    ProcessorOutput* mainOutput_ = nullptr;
    std::array<ProcessorOutput*, 3> phaseOutputs_{};
    std::array<ProcessorOutput*, 3> shiftOutputs_{};
    // With three phases: per phase an order analysis at the supply
    // frequency (its first order) with the amplitude and phase of that
    // line, and the phase shift of phase k against k + 1 (3 against 1),
    // which gives the phase differences.
    std::array<std::unique_ptr<DataProcessorOrdAnalyzer>, 3> analyzers_;
    std::array<std::unique_ptr<DataProcessorApsNew>, 3> aps_;
    std::array<std::unique_ptr<DataProcessorPhaseShift>, 3> shifts_;
    // Readings of the sub-spectra (main, phases) and of the phase shifts at
    // the last evaluation.
    std::array<uint32_t, 7> seen_{};
    std::array<std::unique_ptr<ProcNoiseLevel>, 3> noise_;
    std::array<std::vector<NoiseLine>, 3> noiseLines_;
    std::array<double, 3> currents_{};
    std::array<double, 3> differences_{};
    std::array<double, 3> harmonics_{};
    std::array<double, 4> scores_{};
    Result result_{};
    SpeedCheckSettings supplyCheck_;
    const double* speedCheck_ = nullptr; // the hub's; null without a supply check
    const double* modulSpeed_ = nullptr;
    uint32_t drift_ = 0; // the marks of Poll since the last result
    std::array<int, 3> phaseChannels_{0, 1, 2};
};

} // namespace SignalAnalysis
