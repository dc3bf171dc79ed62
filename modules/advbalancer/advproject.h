#pragma once
// The data of one advanced balancing project: the settings, the measured
// runs (run 0 initial, runs 1..P trial runs, later runs correction runs),
// the trial weights and, per run and solution, the computed correction
// weights, the predicted residual vibrations and the weight-error
// sensitivities; with the checks of the runs and the project file "script"
// in the project folder. Amplitudes are RMS in the amplitude unit, angles in
// degrees, undefined values the no-value sentinel.

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/units.h"

namespace k7700
{

class Stream;
struct BalancerRecord;

struct AdvMeasuredVector {
    uint32_t reserved = 0;
    double amplitude; // RMS
    double phase;
    double speed; // in the speed unit
    AdvMeasuredVector();
};

struct AdvPolarValue {
    uint32_t reserved = 0;
    double magnitude;
    double angle; // degrees
    AdvPolarValue();
    AdvPolarValue(double m, double a) : magnitude(m), angle(a) {}
    // Both parts no value when the magnitude or the angle has none.
    std::complex<double> ToComplex() const;
};

struct AdvSensitivityCurve {
    uint32_t reserved = 0;
    float percent = 0.0f;        // the weight error: 5, 10 or 20
    std::vector<double> maximum; // per point, RMS
};

struct AdvSensitivitySet {
    uint32_t reserved = 0;
    std::vector<AdvSensitivityCurve> curves;
};

struct AdvBalancerSettings {
    // The most planes and measuring points a project has (the settings
    // dialog offers 1 to 8 of each); a stored file claiming more is refused.
    static constexpr uint32_t kMaxPlanes = 8;
    static constexpr uint32_t kMaxPoints = 8;

    uint32_t reserved = 0; // not stored, not compared
    uint32_t planeCount = 1;
    uint32_t pointCount = 1;
    std::vector<int32_t> pointChannels{0};
    Unit amplitudeUnit = units::mm_s;
    uint32_t detection = 0; // 0 the caller's default, 1 peak, 2 peak-peak, 3 RMS
    Unit massUnit = units::gram;
    Unit speedUnit = units::Hz;
    uint32_t measMode = 1;
    uint32_t averages = 1;
    uint32_t resolution = 4; // revolutions
    std::vector<uint8_t> removeTrialWeight{1};
    uint8_t anglesAgainstRotation = 0;
    std::vector<uint8_t> keepTrialWeight{0};
    uint32_t sampling = 0;

    // At least as many points as planes; the lists sized to them.
    void Normalize();
    bool operator!=(const AdvBalancerSettings& other) const;
    bool operator==(const AdvBalancerSettings& other) const { return !(*this != other); }
    void FromBalancerRecord(const BalancerRecord& record);
    void ToBalancerRecord(BalancerRecord& record) const;
};

class AdvBalancerProject
{
  public:
    static constexpr uint32_t kFileVersion = 1;
    static constexpr const wchar_t* kScriptName = L"script";

    using Vectors = std::vector<AdvMeasuredVector>;
    using Polars = std::vector<AdvPolarValue>;

    AdvBalancerProject();
    explicit AdvBalancerProject(const AdvBalancerSettings& settings);

    // ----------------------------------------------------------- editing
    void SetPointChannel(uint32_t point, int32_t channel);
    void SetRemoveTrialWeight(uint32_t planeNumber, bool flag);
    void SetKeepTrialWeight(uint32_t planeIndex, bool flag);
    void SetAnglesAgainstRotation(bool flag);
    void SetTrialWeight(uint32_t trialRun, double mass, double angle);
    void SetMeasuredVector(uint32_t run, uint32_t point, const AdvMeasuredVector& vector);
    void SetResults(uint32_t run, const std::vector<Polars>& corrections,
                    const std::vector<Polars>& residuals,
                    const std::vector<AdvSensitivitySet>& sensitivities);
    void TruncateRuns(uint32_t run);
    void ClearRuns();
    void ClearResults(uint32_t run);
    void ClearPath() { path_.clear(); }

    // ----------------------------------------------------------- reading
    AdvMeasuredVector GetMeasuredVectorRaw(uint32_t run, uint32_t point) const;
    AdvMeasuredVector GetMeasuredVector(uint32_t run, uint32_t point, uint32_t defaultDetection) const;
    int32_t GetPointChannel(uint32_t point) const;
    double FirstDefinedSpeed() const;
    AdvPolarValue GetTrialWeight(uint32_t trialRun) const;
    AdvPolarValue GetCorrectionWeight(uint32_t run, uint32_t solution, uint32_t plane) const;
    Polars GetCorrectionWeights(uint32_t run, uint32_t solution) const;
    AdvPolarValue GetResidual(uint32_t run, uint32_t solution, uint32_t point,
                              uint32_t defaultDetection) const;
    Polars GetResiduals(uint32_t run, uint32_t solution) const;
    AdvSensitivitySet GetSensitivity(uint32_t run, uint32_t solution, uint32_t defaultDetection) const;
    uint32_t GetSolutionCount(uint32_t run) const;
    AdvBalancerSettings& GetSettings() { return settings_; }
    const AdvBalancerSettings& GetSettings() const { return settings_; }
    uint32_t GetRunCount() const { return static_cast<uint32_t>(runs_.size()); }
    uint32_t GetPlaneCount() const { return settings_.planeCount; }
    uint32_t GetPointCount() const { return settings_.pointCount; }
    uint32_t GetLastRun() const { return runs_.empty() ? 0 : GetRunCount() - 1; }
    bool HasRuns() const { return !runs_.empty(); }
    bool HasRunIndex(uint32_t run) const { return run < runs_.size(); }
    bool HasRun(uint32_t run) const { return HasRunIndex(run) && !runs_[run].empty(); }
    bool IsRunMeasured(uint32_t run) const;
    bool HasAllAmplitudes(uint32_t run) const;
    bool HasCorrectionWeights(uint32_t run) const;
    bool IsRunComplete(uint32_t run) const;
    bool IsTrialRun(uint32_t run) const { return run >= 1 && run <= GetPlaneCount(); }
    bool IsLastTrialRun(uint32_t run) const { return run == GetPlaneCount(); }
    bool IsCorrectionStage(uint32_t run) const { return run >= GetPlaneCount(); }
    bool IsOverdetermined() const { return GetPlaneCount() < GetPointCount(); }
    // low <= value < high.
    static bool IsInRange(uint32_t value, uint32_t low, uint32_t high)
    {
        return low <= value && value < high;
    }
    bool IsTrialWeightLeftOn(uint32_t planeIndex) const;
    bool StaysForNextTrials(uint32_t planeIndex) const;
    bool IsTrialWeightRemoved(uint32_t trialRun) const;
    uint32_t GetErrors() const { return errors_; }
    uint32_t GetWarnings() const { return warnings_; }
    bool HasErrors() const { return errors_ != 0; }
    void ClearFlags() { errors_ = warnings_ = 0; }
    void SetErrors(uint32_t errors) { errors_ = errors; }

    // RMS to the shown detection (the project's, or the default when 0).
    double DetectionFactor(uint32_t defaultDetection) const;

    bool AnyVectorDefined(uint32_t run, uint32_t from, uint32_t to) const;
    bool AllVectorsDefined(uint32_t run, uint32_t from, uint32_t to) const;
    bool RunsWouldBeDropped(const AdvBalancerSettings& settings) const;
    // The plane number (from 1) of the first plane whose trial weight is
    // handled differently under `settings`, or -1.
    int FirstChangedPlane(const AdvBalancerSettings& settings) const;

    // Measurement groups: consecutive points whose channels differ.
    uint32_t NextGroupStart(uint32_t first) const;
    // [first, end) of the group that holds the point.
    void GetGroupOfPoint(uint32_t point, uint32_t& first, uint32_t& end) const;
    // The group from `cursor` on; true when it wrapped to the first group.
    bool NextGroup(uint32_t& first, uint32_t& cursor) const;
    bool NeedsSeveralGroups() const;

    struct ApplyResult {
        bool amplitudeUnitAdopted = true;
        bool speedUnitAdopted = true;
        bool massUnitAdopted = true;
        bool amplitudeConverted = true;
    };
    // New settings: runs that no longer fit are dropped, stored values follow
    // a change of unit (a unit that cannot be converted is kept).
    ApplyResult ApplySettings(AdvBalancerSettings settings);

    // ------------------------------------------------------------ checks
    void ValidateRun(uint32_t run, bool ignoreMissing);
    void ValidateUpTo(uint32_t target);

    // ---------------------------------------------------------- the file
    // Replaces "script" in the project folder through a temporary file: 0,
    // 18 without a path, or the stream's error code (the old file is then
    // unchanged).
    int Save();
    // Creates the folder, adopts it and saves.
    int SaveAs(const std::wstring& path);
    // 0, the stream's error code (20 for a file that ends inside its
    // content), or 3 for another version; any failure leaves the default
    // project.
    int Load(const std::wstring& path);
    int Write(Stream& stream) const;
    int Read(Stream& stream);
    std::wstring GetScriptPath() const;
    const std::wstring& GetPath() const { return path_; }

    bool operator==(const AdvBalancerProject& other) const;

  private:
    void CheckSpeed(uint32_t run);
    void CheckVectors(uint32_t run, bool ignoreMissing);
    void CheckTrialWeight(uint32_t run);

    std::wstring path_;
    AdvBalancerSettings settings_;
    uint32_t errors_ = 0;
    uint32_t warnings_ = 0;
    std::vector<Vectors> runs_;
    Polars trialWeights_;
    std::vector<std::vector<Polars>> corrections_;
    std::vector<std::vector<Polars>> residuals_;
    std::vector<std::vector<AdvSensitivitySet>> sensitivities_;
};

} // namespace k7700
