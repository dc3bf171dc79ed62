#include "dsp/processors/mcaprocessor.h"

#include "core/base/ampphase.h"
#include "core/io/packed.h"
#include "dsp/processors/signalinputs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace SignalAnalysis
{
namespace
{

constexpr uint32_t kStatusLowSpeed = 0x80;           // no speed
constexpr uint32_t kStatusHighSpeed = 0x100;         // speed at or above the synchronous one
constexpr uint32_t kStatusLineFreqError = 0x1000;    // no valid supply frequency
constexpr uint32_t kStatusUnstableSpeed = 0x800;     // the module's speed drifted from the planned one
constexpr uint32_t kStatusUnstableLineFreq = 0x4000; // the supply frequency drifted from the planned one

constexpr double kScoreSlope = 2125.0;            // a ratio of 0.04 is 85, 0.08 is 170
constexpr double kNoiseSlope = 5.666666666666667; // 15 dB is 85, 30 dB is 170
// The least share of a phase's energy its supply line must hold for a
// distortion: an amplitude of 1 % of the phase current (-40 dB).
constexpr double kFundamentalShare = 1e-4;

// √ of the energy at x ± 1 line; 0 outside the spectrum.
double amplitude_around(const Signal& spectrum, double x)
{
    return std::sqrt(spectrum.EnergyAtBinOrZero(x, 1));
}

// A sideband counts when it stands clear of the supply line: walking from
// it towards the supply line (that line excluded) some line lies more than
// 10 dB below it. Its amplitude then, else 0.
double sideband_amplitude(const Signal& spectrum, int lines, double sideband, double supply)
{
    const int is = spectrum.IndexOf(sideband), il = spectrum.IndexOf(supply);
    if (is < 0 || is >= lines || is == il)
        return 0.0;
    if (!spectrum.HasDrop(is, il, std::sqrt(10.0)))
        return 0.0;
    return amplitude_around(spectrum, sideband);
}

} // namespace

uint8_t mca_score_byte(double score)
{
    if (std::isnan(score))
        return 0;
    if (score >= 255.5)
        return 255;
    if (score < 0.0)
        return 1;
    return uint8_t(std::max(1.0, std::floor(score + 0.5)));
}

double mca_rotor_bar_score(const Signal& spectrum, int lines, const MotorFrequencies& motor)
{
    const double supply = amplitude_around(spectrum, motor.supply);
    const double sideband = std::max(sideband_amplitude(spectrum, lines, motor.lowerSideband, motor.supply),
                                     sideband_amplitude(spectrum, lines, motor.upperSideband, motor.supply));
    if (!(supply > 0.0) || !(sideband > 0.0))
        return NAN;
    const double level = 20.0 * std::log10(sideband / supply);
    const double k = motor.limit1 == motor.limit2 ? 0.0 : -85.0 / (motor.limit1 - motor.limit2);
    return 170.0 + k * (level - motor.limit2);
}

SpeedCheckSettings DataProcessorMca::SupplyCheck(const CellSettings& cell)
{
    SpeedCheckSettings check;
    check.use = true;
    check.channel = uint8_t(cell.channel);
    check.expected = 0.0;
    check.tolerance = 100;
    check.resolution = 2.0;
    return check;
}

DataProcessorMca::DataProcessorMca(const CellSettings& cell)
    : DataProcessor(cell), phases_(cell.threePhases ? 3 : 1), supplyCheck_(SupplyCheck(cell))
{
    CellSettings spectrum = cell;
    spectrum.dataType = 4;
    SetSpectrumCells(spectrum, spectrum);
}

const DataProcessor* DataProcessorMca::GetMaster() const
{
    if (main_)
        return main_.get();
    return this;
}

void DataProcessorMca::SetSpectrumCells(const CellSettings& mainSpectrum, const CellSettings& phaseSpectrum)
{
    main_ = std::make_unique<DataProcessorSpec>(mainSpectrum);
    for (int i = 0; i < phases_; ++i)
        phase_[size_t(i)] = std::make_unique<DataProcessorSpec>(phaseSpectrum);
}

void DataProcessorMca::SetSpectrumOutputs(ProcessorOutput* main,
                                          const std::array<ProcessorOutput*, 3>& phases)
{
    mainOutput_ = main;
    phaseOutputs_ = phases;
}

bool DataProcessorMca::Prepare()
{
    if (!main_->Init(mainOutput_))
        return false;
    for (int i = 0; i < phases_; ++i)
        if (!phase_[size_t(i)]->Init(phaseOutputs_[size_t(i)]))
            return false;
    // The noise floor around the rotor-bar frequencies, per phase.
    for (int i = 0; i < 3; ++i) {
        noise_[size_t(i)].reset();
        if (i < phases_ && motor_.speed > 0.0 && motor_.hasRotorBars)
            noise_[size_t(i)] = std::make_unique<ProcNoiseLevel>(
                phase_[size_t(i)]->GetSignal(), &noiseLines_[size_t(i)], 15.0, 30.0,
                motor_.rotorBar[2] - 4.0 * motor_.supply, motor_.rotorBar[2] + 4.0 * motor_.supply);
    }
    // The phase shifts between the phases at the supply line.
    for (int i = 0; i < 3; ++i) {
        analyzers_[size_t(i)].reset();
        aps_[size_t(i)].reset();
        shifts_[size_t(i)].reset();
    }
    if (phases_ == 3 && !motor_.supplyInvalid && motor_.supply > 0.0) {
        CellSettings aps = phase_[0]->Cell();
        aps.dataType = 10;
        aps.order = 1.0;
        aps.userSpeed = motor_.supply;
        // Finely resampled, below the rate's highest frequency.
        aps.fmax = std::min(16.0 * motor_.supply, aps.sampleRate / 2.56);
        aps.revolutions = 8;
        aps.averages = 1;
        aps.readings = 0;
        aps.measurementCount = 1;
        aps.valueCount = 0;
        aps.freeRunning = true;
        aps.triggerType = 0;
        for (int i = 0; i < 3; ++i) {
            analyzers_[size_t(i)] =
                std::make_unique<DataProcessorOrdAnalyzer>(order_master_cell(aps, 0, true));
            aps_[size_t(i)] = std::make_unique<DataProcessorApsNew>(aps);
            if (!analyzers_[size_t(i)]->Init(nullptr) || !aps_[size_t(i)]->Init(nullptr) ||
                !aps_[size_t(i)]->SetDependencyInput(analyzers_[size_t(i)].get()))
                return false;
        }
        CellSettings shift = aps;
        shift.dataType = 24;
        for (int i = 0; i < 3; ++i) {
            shifts_[size_t(i)] = std::make_unique<DataProcessorPhaseShift>(shift);
            // The shift gives the second channel's phase less the first's:
            // phase k + 1 goes first, so that it is phase k against k + 1.
            if (!shifts_[size_t(i)]->Init(shiftOutputs_[size_t(i)]) ||
                !shifts_[size_t(i)]->SetDependencyInput(aps_[size_t((i + 1) % 3)].get(),
                                                        aps_[size_t(i)].get()))
                return false;
        }
    }
    header_.speed = motor_.speed;
    header_.modulValue = float(motor_.supply);
    StartSubReadings();
    return true;
}

std::array<DataProcessor*, 9> DataProcessorMca::PhaseShiftChain() const
{
    std::array<DataProcessor*, 9> chain{};
    for (size_t i = 0; i < 3; ++i) {
        chain[i] = analyzers_[i].get();
        chain[3 + i] = aps_[i].get();
        chain[6 + i] = shifts_[i].get();
    }
    return chain;
}

void DataProcessorMca::StartSubReadings()
{
    main_->StartReading();
    for (int i = 0; i < phases_; ++i)
        phase_[size_t(i)]->StartReading();
    for (DataProcessor* p : PhaseShiftChain())
        if (p)
            p->StartReading();
    seen_[0] = main_->RecordCounter();
    for (int i = 0; i < phases_; ++i)
        seen_[size_t(i + 1)] = phase_[size_t(i)]->RecordCounter();
    for (int i = 0; i < 3; ++i)
        seen_[size_t(i + 4)] = shifts_[size_t(i)] ? shifts_[size_t(i)]->RecordCounter() : 0;
}

void DataProcessorMca::Restart()
{
    gate_.Reset();
}

bool DataProcessorMca::AllHaveNewResults() const
{
    if (main_->RecordCounter() == seen_[0])
        return false;
    for (int i = 0; i < phases_; ++i)
        if (phase_[size_t(i)]->RecordCounter() == seen_[size_t(i + 1)])
            return false;
    for (int i = 0; i < 3; ++i)
        if (shifts_[size_t(i)] && shifts_[size_t(i)]->RecordCounter() == seen_[size_t(i + 4)])
            return false;
    return true;
}

void DataProcessorMca::ProcessSample(double x, uint8_t mark)
{
    const double phases[3] = {x, x, x};
    ProcessPhases(phases, mark);
}

void DataProcessorMca::ProcessPhases(const double* x, uint8_t mark)
{
    if (ended_ || done_)
        return;
    main_->ProcessSample(x[0], mark);
    for (int i = 0; i < phases_; ++i) {
        phase_[size_t(i)]->ProcessSample(x[i], mark);
        if (analyzers_[size_t(i)])
            analyzers_[size_t(i)]->ProcessSample(x[i], mark);
    }
    if (AllHaveNewResults())
        Evaluate();
}

bool DataProcessorMca::Connect(int channel)
{
    (void)channel;
    speedCheck_ = hub_ != nullptr ? hub_->GetValueSource(supplyCheck_) : nullptr;
    modulSpeed_ = hub_ != nullptr ? hub_->GetModulSpeed() : nullptr;
    return true;
}

void DataProcessorMca::Poll()
{
    const double lines = 6.0 * main_->Cell().lineSpacing;
    // A speed check without a value yet, or a module without a speed (no
    // tacho), has nothing to compare with.
    if (speedCheck_ != nullptr && *speedCheck_ > 0.0 && std::fabs(*speedCheck_ - motor_.supply) > lines)
        drift_ |= kStatusUnstableLineFreq;
    if (modulSpeed_ != nullptr && *modulSpeed_ > 0.0 && std::fabs(*modulSpeed_ - motor_.speed) > lines)
        drift_ |= kStatusUnstableSpeed;
    main_->Poll();
    for (int i = 0; i < phases_; ++i)
        phase_[size_t(i)]->Poll();
    for (DataProcessor* p : PhaseShiftChain())
        if (p)
            p->Poll();
    DataProcessor::Poll();
}

void DataProcessorMca::Evaluate()
{
    done_ = true;
    scores_ = {0.0, 0.0, 0.0, 0.0};
    currents_ = {0.0, 0.0, 0.0};
    differences_ = {0.0, 0.0, 0.0};
    harmonics_ = {0.0, 0.0, 0.0};
    const double supply = motor_.supply;
    header_.speed = motor_.speed;
    // The record's supply frequency, which a stored record is read back
    // with.
    header_.modulValue = float(supply);

    for (int i = 0; i < phases_; ++i) {
        const DataProcessorSpec& p = *phase_[size_t(i)];
        const Signal& s = p.GetSignal();
        currents_[size_t(i)] = std::sqrt(s.TotalEnergy());
        try {
            // The distortion is a share of the supply line: a phase whose
            // line at the supply frequency carries almost nothing of its
            // current (a line frequency typed for another supply, a phase
            // not connected) has no distortion to show, not a quotient over
            // the noise at that line.
            const double fundamental = s.EnergyAtBin(supply, 1);
            harmonics_[size_t(i)] =
                fundamental > kFundamentalShare * s.TotalEnergy() ? s.HarmonicRatio(supply, 15) : NAN;
        } catch (const std::exception&) { // the supply line outside the spectrum
            harmonics_[size_t(i)] = NAN;
        }
    }
    // The phase differences at the supply line, of phase k against k + 1.
    for (int i = 0; i < 3; ++i)
        if (shifts_[size_t(i)])
            differences_[size_t(i)] = k7700::normalize_angle_180(shifts_[size_t(i)]->Values()[1]);

    const bool anyFlag = motor_.supplyInvalid || motor_.noSpeed || motor_.noSlip;
    if (!anyFlag)
        scores_[RotorBar] = mca_rotor_bar_score(main_->GetSignal(), main_->Lines(), motor_);

    // Unbalance: the largest deviation of a phase current from their mean,
    // relative to that current. A phase without current leaves it open.
    if (phases_ == 3) {
        const double mean = (currents_[0] + currents_[1] + currents_[2]) / 3.0;
        double d = 0.0;
        bool defined = true;
        for (double current : currents_) {
            if (!(current > 0.0))
                defined = false;
            else
                d = std::max(d, std::fabs(current - mean) / current);
        }
        scores_[Unbalance] = defined ? kScoreSlope * d : NAN;
    }

    // Harmonics: the largest harmonic ratio. A phase without a supply line
    // has no ratio, and leaves the score open.
    if (!motor_.supplyInvalid) {
        double h = 0.0;
        for (int i = 0; i < phases_; ++i)
            h = std::isfinite(harmonics_[size_t(i)]) ? std::max(h, harmonics_[size_t(i)]) : NAN;
        scores_[Harmonics] = kScoreSlope * h;
    }

    // Noise: the strongest rotor-bar line against the noise floor of its
    // phase.
    if (motor_.speed > 0.0) {
        double r = 0.0;
        for (int i = 0; i < phases_; ++i) {
            if (!noise_[size_t(i)])
                continue;
            noise_[size_t(i)]->Run();
            const double z = noise_[size_t(i)]->Level();
            if (!(z > 0.0))
                continue;
            double a = 0.0;
            for (double f : motor_.rotorBar)
                a = std::max(a, amplitude_around(phase_[size_t(i)]->GetSignal(), f));
            r = std::max(r, a / z);
        }
        scores_[Noise] = r > 0.0 ? kNoiseSlope * 20.0 * std::log10(r) : NAN;
    }

    uint32_t status = main_->Header().status;
    for (int i = 0; i < phases_; ++i)
        status |= phase_[size_t(i)]->Header().status;
    status &= ~(kStatusLowSpeed | kStatusHighSpeed | kStatusLineFreqError);
    if (motor_.supplyInvalid)
        status |= kStatusLineFreqError;
    if (motor_.noSpeed)
        status |= kStatusLowSpeed;
    if (motor_.noSlip)
        status |= kStatusHighSpeed;
    header_.status = status | drift_;
    drift_ = 0;
    header_.averagesDone = main_->Header().averagesDone;

    // The record: scores computed stay 0 only when they were not.
    const bool computed[4] = {!anyFlag, phases_ == 3, motor_.speed > 0.0, !motor_.supplyInvalid};
    for (int k = 0; k < 4; ++k)
        result_[size_t(k)] = computed[k] ? mca_score_byte(scores_[size_t(k)]) : 0;
    // A ratio without a supply line is stored as no value, not as a NaN.
    for (double& h : harmonics_)
        if (!std::isfinite(h))
            h = FLT_MAX;
    const float floats[13] = {float(currents_[0]),
                              float(currents_[1]),
                              float(currents_[2]),
                              float(differences_[0]),
                              float(differences_[1]),
                              float(differences_[2]),
                              float(harmonics_[0]),
                              float(harmonics_[1]),
                              float(harmonics_[2]),
                              float(supply),
                              float(motor_.synchronous),
                              float(motor_.speed),
                              float(motor_.synchronous - motor_.speed)};
    for (int k = 0; k < 13; ++k)
        k7700::packed::store(result_.data() + 4 + 4 * k, floats[k]);

    const std::array<std::complex<double>, 7> scalars = ScalarValues();
    PublishReading(true, [&](ProcessorOutput& out) {
        out.SetResultRecord(result_.data(), kResultSize);
        out.SetScalarValues(scalars.data(), int(scalars.size()));
    });
    Restart();
    StartSubReadings();
}

std::array<std::complex<double>, 7> DataProcessorMca::ScalarValues() const
{
    std::array<std::complex<double>, 7> scalars{};
    for (size_t i = 0; i < 3; ++i) {
        const double angle = differences_[i] * M_PI / 180.0;
        scalars[i] = {currents_[i] * std::cos(angle), currents_[i] * std::sin(angle)};
    }
    for (size_t k = 0; k < 4; ++k)
        scalars[3 + k] = {double(result_[k]), 0.0};
    return scalars;
}

} // namespace SignalAnalysis
