#pragma once
// The computing core of a sensor calibration: the unit relation between the
// reference sensor and the output unit (with the sensitivities table of the
// reference sensor), the filter chain, and the measurement that turns one
// channel's blocks of samples into a series of RMS amplitudes and level-
// crossing frequencies; and the small statistics functions the results
// window and the page use.
//
// A measurement belongs to the measuring loop's thread alone.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dsp/filters.h"
#include "dsp/hysteresis.h"
#include "dsp/iirfilter.h"
#include "dsp/octaveresampler.h"
#include "modules/calibration/kpsettings.h"

// The results of a calibration, copied by value.
struct KpResults {
    int32_t stamp = 0;
    std::vector<double> a; // one RMS amplitude per finished measurement, output unit
    std::vector<double> b; // one frequency per finished measurement, Hz
    std::vector<double> c; // the signal (settling samples, then the last measurement)
    std::vector<double> d; // spectrum of the results window; empty here
    std::vector<double> e; // bar values of the results window; empty here

    void Clear();
    // Copies `source` into `target` when their stamps differ; true then.
    static bool CopyIfNewer(const KpResults& source, KpResults& target);
};

// Statistics over a list; each gives 0 for an empty list.
double KpMedian(const std::vector<double>& values);
double KpMaxDeviation(double value, const std::vector<double>& values);
// |deviation| × 100 / reference; 0 when the reference is 0.
double KpPercentOf(double reference, double deviation);
double KpRms(const std::vector<double>& values);
// (2π f) to the power −n.
double KpIntegrationFactor(int32_t n, double f);

// The factor from one unit to another and the integrations between them
// (positive: the signal is integrated that many times). False when the
// units are not of one quantity.
bool KpRelateUnits(const std::wstring& from, const std::wstring& to, double& factor, int32_t& integration);

// The longest measurement and settling, in samples, a set-up accepts.
constexpr uint32_t kKpMaxSamples = 1u << 22;

// The folder a sensitivities file must lie in: "Calibration" in the data
// folder of the work directory.
std::wstring KpCalibrationFolder();

// frequency -> (amplitude -> sensitivity)
using KpSensitivityTable = std::map<double, std::map<double, double>>;

struct KpUnitRelation {
    double coefficient = 1.0;
    int32_t integration = 0;
    std::wstring error; // empty when the relation succeeded
    double frequencyKey = 0.0;
    double amplitudeKey = 0.0;
    double sensitivity = 0.0;
    bool fromTable = false;
    KpSensitivityTable table;
    std::wstring loadedFile;
    std::wstring sensorUnit;
    // Where sensitivities files are looked for; empty: KpCalibrationFolder().
    std::wstring folder;

    void Compute(const KpSensor& sensor, const std::wstring& outputUnit, double amplitude, double frequency);
    // Reads the table of `file`: a name relative to the folder, or a path
    // that resolves into it; any other path is refused as not found.
    bool LoadSensitivities(const std::wstring& file);
};

constexpr int KpFirTapCount = 87;
extern const double KpFirTaps[KpFirTapCount];

// Up to five stages run in place in this order: DC blocker, FIR low-pass,
// high-pass or integrator, IIR low-pass, envelope. Stages keep their state
// from block to block and are rebuilt only when their settings change.
class KpFilterChain
{
  public:
    void Configure(const KpFilters& filters, int32_t integration, int32_t sampleRate, double constant1,
                   double constant2);
    // The coefficient files the high-pass (or integrating) and IIR low-pass
    // stages of Configure read for these filters and integration.
    static std::vector<std::wstring> CoefFiles(const KpFilters& filters, int32_t integration);
    void Apply(double* samples, int count);

    bool HasDcBlocker() const { return dc_ != nullptr; }
    bool HasFir() const { return fir_ != nullptr; }
    bool HasHighPass() const { return highPass_ != nullptr; }
    bool HasLowPass() const { return lowPass_ != nullptr; }
    bool HasEnvelope() const { return envelope_ != nullptr; }

  private:
    struct Envelope {
        double release = 0.0;
        double y = 0.0;
    };

    KpFilters filters_;
    int32_t integration_ = 0;
    int32_t sampleRate_ = 0;
    double constant1_ = 0.0;
    double constant2_ = 0.0;
    std::unique_ptr<SignalAnalysis::DcBlocker> dc_;
    std::unique_ptr<FirState> fir_;
    std::unique_ptr<SignalAnalysis::IirFilter> highPass_;
    std::unique_ptr<SignalAnalysis::IirFilter> lowPass_;
    std::unique_ptr<Envelope> envelope_;
};

class KpMeasurement
{
  public:
    // False, with nothing set up, when "measLen" or "settlingLen" lies
    // beyond kKpMaxSamples.
    bool Setup(const KpProc& proc, const KpFilters& filters, double sampleRate, double coefficient,
               int32_t integration, double constant1, double constant2);
    // One block of the measured channel; the samples are not changed.
    void ProcessBlock(const double* samples, int count);

    const KpResults& Results() const { return results_; }
    const KpFilterChain& Chain() const { return chain_; }

  private:
    uint32_t measLen_ = 0;
    uint32_t measCnt_ = 0;
    double sampleRate_ = 0.0;
    double coefficient_ = 1.0;
    double frequencyFactor_ = 1.0;
    FadeIn fade_;
    KpFilterChain chain_;
    std::vector<double> work_;
    int64_t settlingRemaining_ = 0;
    std::vector<double> measurement_;
    SignalAnalysis::Hysteresis crossing_;
    int32_t triggerCount_ = 0;
    int64_t sampleCount_ = 0;
    double frequency_ = 0.0;
    KpResults results_;
};
