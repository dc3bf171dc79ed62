#pragma once
// A balancer project: the settings record, one entry per plane and the run
// table (run r, plane p at r * P + p), kept in one file in the balancer's
// projects folder. The run table is kept consistent here: every operation
// that changes a run recalculates it and drops the runs that rested on the
// old data. The arithmetic itself is in balancecalc.h and correction.h.
//
// Run numbering with P planes: run 0 the initial run, runs 1..P the trial
// runs (run t carries the trial weight of plane t - 1), later runs the
// correction runs. Results from run P on are corrections.

#include <complex>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "core/base/limits.h"
#include "model/project/balancerrecords.h"
#include "model/project/balancervectorset.h"
#include "model/project/project.h"
#include "modules/balancer/balancecalc.h"
#include "modules/balancer/correction.h"

namespace k7700
{

class Stream;

// The texts of the CSV report's keys, in the order of the report.
struct BalancerCsvKeys {
    std::string plane = "plane";
    std::string point = "point";
    std::string name = "name";
    std::string dateTime = "date and time";
    std::string planes = "planes";
    std::string balancingSpeed = "balancing speed";
    std::string operatingSpeed = "operating speed";
    std::string rotorMass = "rotor mass";
    std::string correctionRadius = "correction radius";
    std::string qualityGrade = "quality grade";
    std::string permissibleUnbalance = "permissible unbalance";
    std::string removeTrialWeight = "remove trial weight";
    std::string components = "components";
    std::string dynamicFactor = "df"; // the report always writes "df"
    std::string initialRun = "initial run";
    std::string trialWeight = "trial weight";
    std::string trialRun = "trial run";
    std::string correctionRun = "correction run";
    std::string correctionWeight = "correction weight";
    std::string initialUnbalance = "initial unbalance and quality";
    std::string residualUnbalance = "residual unbalance and quality";
    std::string withinGrade = "in";
    std::string outsideGrade = "out";
};

class ProjectBalancer : public Project
{
  public:
    // `defaultDetection` (may be null) supplies the detection of a record
    // whose own detection is 0.
    explicit ProjectBalancer(int* defaultDetection = nullptr);

    // ------------------------------------------------------------ storage

    // Reads folder/name: 0, or the error code (26 missing file, 4 older
    // format, 3 newer version, 20 damaged or cut-off file).
    int Load(const std::wstring& folder, const std::wstring& name);
    // The whole stored form from the stream. A file that ends inside a
    // block is refused (20), never taken as a shorter project.
    int Read(Stream& stream);
    // Replaces folder/name through a temporary file that takes the name
    // only when it was written whole: 18 without folder or name, else 0 or
    // the error code (the old file is then unchanged).
    int Save();
    int SaveToStream(Stream& stream);
    void Clear();
    bool IsLoaded() const { return loaded_; }
    const std::wstring& GetFolder() const { return root_; }
    const std::wstring& GetFileName() const { return name_; }
    void SetLocation(const std::wstring& folder, const std::wstring& name);

    // ----------------------------------------------------- file operations

    static int CreateProject(const std::wstring& folder, const std::wstring& name,
                             const BalancerRecord& record);
    static int CreateFromTemplate(const std::wstring& folder, const std::wstring& newName,
                                  const std::wstring& templateName);
    static int ClearRunsOf(const std::wstring& folder, const std::wstring& name);
    // Deletes or renames the project together with its previous version.
    static int DeleteProject(const std::wstring& folder, const std::wstring& name);
    static int RenameProject(const std::wstring& folder, const std::wstring& oldName,
                             const std::wstring& newName);
    static bool HasMeasurements(const std::wstring& folder, const std::wstring& name);

    // ---------------------------------------------------------- run table

    const BalancerRecord& GetRecord() const { return record_; }
    BalancerRecord& GetRecord() { return record_; }
    int GetPlaneCount() const { return record_.GetPlaneCount(); }

    BalancerRunEntry* GetEntry(int run, int plane);
    const BalancerRunEntry* GetEntry(int run, int plane) const;
    int GetRunCount() const;
    int GetLastRun() const { return GetRunCount() - 1; }
    bool AppendRun();
    void TruncateRuns(int count);
    void ClearRuns() { runs_.clear(); }

    void ResizePlaneEntries(int count);
    int GetPlanePoint(int plane) const;
    const BalancerPlaneEntry* GetPlaneEntry(int plane) const;
    const std::vector<BalancerPlaneEntry>& GetPlaneEntries() const { return planes_; }
    bool SetPlaneEntries(const std::vector<BalancerPlaneEntry>& entries);
    int CountPoints() const;

    const std::vector<double>& GetBlockAngles(int run, int plane) const;
    BalancerRunTrend* GetTrendRecord(int run, int plane);

    // (runKind, laterCorrection) of run r.
    static std::pair<uint32_t, uint32_t> GetRunKind(int run, int planes);
    bool IsRunComplete(int run) const;
    bool IsEntryComplete(int run, int plane) const;
    int GetLastCompleteRun() const;

    // Entry limits: mass > 0; -360 <= angle <= 360; 0 < speed < 5000 Hz and
    // 0 < weight < 1000000 g in the record's units; 1 <= component <= N.
    static ConstraintList GetMassLimits();
    static ConstraintList GetAngleLimits();
    ConstraintList GetSpeedLimits() const;
    ConstraintList GetWeightLimits() const;
    std::vector<std::shared_ptr<Extreme<int>>> GetComponentLimits(bool secondPlane) const;

    bool operator==(const ProjectBalancer& other) const;

    // ------------------------------------------------------- calculation

    bool SetMeasuredValues(int run, int plane, const sys::FILETIME& time, bool entered, double amplitude,
                           double phase, double speed);
    bool SetDynamicFactor(int trial, int point, const sys::FILETIME& time, double amplitude, double phase);
    void SetTrialWeight(int plane, double mass, double angle);
    void SetSlidingBlockAngles(int run, int plane, const std::vector<double>& angles);
    void SetSplitAngles(int run, int plane, double angle1, double angle2);
    void SetSplitComponents(int run, int plane, int component1, int component2);
    void RejectWarnings(int run, int plane = -1);
    void ResetEntry(int run, int plane, bool clearBlocks);
    void ResetRun(int run, bool clearBlocks);
    void UpdateRuns(bool recalculate);
    void Calculate(int run, bool fromInitial);

    // The reading in the record's units and detection; false (no values)
    // when the entry is missing or the conversion fails.
    bool GetReadout(int run, int point, double& amplitude, double& phase, double& speed) const;
    bool GetReadoutComplex(int run, int point, std::complex<double>& value, double* speed = nullptr) const;
    // The stored factor (mm/s RMS per kg); false when not valid.
    bool GetDynamicFactor(int trial, int point, double& amplitude, double& phase) const;
    bool GetStoredDynamicFactor(int trial, int point, double speed, std::complex<double>& value) const;
    bool GetTrialWeightComplex(int plane, std::complex<double>& kg) const;
    bool GetTrialEffect(int run, int point, double& percent) const;
    bool KeepsTrialWeight(int plane) const;
    bool TrialWeightStaysForNextRuns(int plane) const;
    bool HasTrialWeight(int plane) const;
    bool EntryHasValue(int run, int plane) const;
    bool RunHasAnyValue(int run) const;
    bool AnyRunHasValue() const;
    bool EntryReadingValid(int run, int plane) const;
    bool AllTrialReadingsValid() const;
    bool AllTrialDfsValid() const;
    bool HasValidDf(int trial, int point) const;
    // The components count of plane 1, or of plane 2 (0: as plane 1, 1: 0).
    int ComponentsOf(bool secondPlane) const;
    bool UsesComponents(bool secondPlane) const { return ComponentsOf(secondPlane) > 2; }
    bool AnyPlaneUsesComponents() const;
    // Every plane entry of the run holds a valid reading.
    bool RunReadingsValid(int run) const;

    // ------------------------------------------------------- run state

    bool IsTrialRun(int run) const { return run >= 1 && run <= GetPlaneCount(); }
    int TrialPlaneOfRun(int run) const { return IsTrialRun(run) ? run - 1 : -1; }
    static int TrialRunOfPlane(int plane) { return plane + 1; }
    bool IsCorrectionStage(int run) const { return run >= GetPlaneCount(); }
    // From the last trial run on, the plane-0 entry holds a correction mass.
    bool HasCorrection(int run) const;
    bool TrialRunHasTrialWeight(int run) const;
    bool TrialRunLacksTrialWeight(int run) const;
    // A trial run with a valid factor at some point.
    bool AnyValidDf(int run) const;
    // A trial run whose factors were all entered rather than measured: each
    // entry has a valid factor and not both a valid reading and a trial
    // weight.
    bool DfEnteredForRun(int run) const;
    bool DfEnteredAt(int run, int plane) const;
    bool AllTrialRunsComplete() const;
    bool EntryHasErrors(int run, int plane) const;
    bool RunHasErrors(int run) const;
    // Both split angles defined and different.
    bool HasSplitAngles(int run, int plane) const;
    // Two different split components chosen.
    bool HasSplitComponents(int run, int plane) const;
    // Outside sliding-block mode always true; else the entry (every entry
    // with plane -1) holds exactly slidingBlocksNumber defined angles.
    bool BlockAnglesComplete(int run, int plane = -1) const;
    // The quality grade, no value when it is 0.
    double GetQualityGradeOrNone() const;
    // The error / warning byte; 255 and false when the entry is missing.
    bool GetEntryFlags(int run, int plane, uint8_t& flags) const;
    bool GetEntryWarnings(int run, int plane, uint8_t& warnings) const;
    BalancerFlagGroups GetEntryFlagGroups(int run, int plane) const;

    // ------------------------------------------------- settings changes

    // Keeps the trial weight of plane 1 on the rotor during the trial run
    // of plane 2; recalculates the last trial run and drops the correction
    // runs that rested on the old choice.
    void SetKeepTrialTemporarily(bool keep);
    // Changes the angle counting only while no run holds a value; false
    // when refused.
    bool SetAnglesAgainstRotation(bool against);
    // Takes a new record: the runs are dropped when NeedsRunReset, the split
    // choices cleared when the components change, and the first trial run
    // whose trial weight now stays (or no longer stays) on the rotor is
    // recalculated and its later runs dropped. False for a null record.
    bool ApplyRecord(const BalancerRecord* record);
    // Runs exist and the record changes the plane count, the balancing
    // speed or the sliding-block mode.
    bool NeedsRunReset(const BalancerRecord& record) const;
    // The first plane (1-based) whose trial weight stays on the rotor under
    // one record and not under the other; -1 when none.
    int FirstChangedTrialPlane(const BalancerRecord& record) const;
    // What to do with the trial weights after trial run `run`, one value per
    // plane.
    enum TrialInstruction { kNoInstruction = 0, kKeepTrial = 1, kRemoveTrial = 2, kAskTrialStays = 3 };
    std::vector<int> GetTrialInstructions(int run) const;

    // ------------------------------------------------------ presentation

    bool GetCorrectionWeight(int run, int plane, double& mass, double& angle) const;
    bool GetCorrection(int run, int plane, BalancerCorrection& correction) const;
    bool GetTrialWeight(int plane, double& mass, double& angle) const;
    bool GetSpeedHz(int run, int point, double& speedHz) const;
    // In the record's unbalance unit; no value when not available.
    double GetPermissibleUnbalance(int run, int point) const;
    // The same with the speed, grade, mass and units of an edited record
    // (the measured speeds stay the project's).
    bool GetSpeedHz(const BalancerRecord& record, int run, int point, double& speedHz) const;
    double GetPermissibleUnbalance(const BalancerRecord& record, int run, int point) const;
    bool GetRecommendedTrialMass(double& mass, int plane) const;
    bool GetCorrectionMassKg(int run, int plane, double& kg) const;
    bool GetUnbalanceAndQuality(int run, double& quality, double& unbalance) const;
    // The same for one plane with its share of the rotor mass, at the speed
    // of its point.
    bool GetPlaneUnbalance(int run, int plane, double& quality, double& unbalance) const;
    // For a complete correction run: the initial run's amplitude at the
    // point and the per cent of it the run removed (100 - A * 100 / A0).
    bool GetVibrationReduction(int run, int point, double& initial, double& reduction) const;
    // The correction radius of the plane in mm.
    double GetPlaneRadius(int plane) const;
    // The sum of the corrections of every run from the last trial run on
    // (and a trial weight that stays on the rotor) as the weight to mount,
    // split onto the components when the plane uses them.
    void GetTotalCorrection(int plane, BalancerCorrection& correction) const;
    // The largest converted amplitude of all runs and points; 0 when none.
    double GetMaxAmplitude() const;
    // The largest converted amplitude of the run; false when a readout
    // fails.
    bool GetMaxRunAmplitude(int run, double& maximum) const;
    // One list per plane of the runs' readings as points x + iy, up to the
    // first run without a full reading.
    void FillPolarVectors(BalancerVectorSet& vectors) const;
    // The rotation the plane is seen with: the odd planes see a defined
    // rotation mirrored.
    int GetViewRotation(int plane) const;

    // The semicolon-separated report of the project.
    void WriteCsvReport(std::ostream& out, const std::string& dateText, const BalancerCsvKeys& keys) const;

  private:
    void CheckAmplitude(BalancerRunEntry& e) const;
    void CheckPhase(BalancerRunEntry& e) const;
    void CheckSpeed(BalancerRunEntry& e) const;
    void CheckTrialWeight(BalancerRunEntry& e, int plane) const;
    void CheckTrialEffect(BalancerRunEntry& e, int run, int point) const;
    void CheckReading(BalancerRunEntry& e) const;
    void CalculateOnePlane(int run, bool fromInitial);
    void CalculateTwoPlanes(int run, bool fromInitial);
    void SolveOnePlane(BalancerRunEntry& e, std::complex<double> v, std::complex<double> d) const;
    void SolveTwoPlanes(BalancerRunEntry& a, BalancerRunEntry& b, const TwoPlaneSystem& s) const;
    void StoreCorrection(BalancerRunEntry& e, std::complex<double> kg) const;
    std::complex<double> BlocksKg(const BalancerRunEntry& e) const;
    void StoreDynamicFactor(int trial, int point, std::complex<double> d);
    bool EntryReadingHasValue(const BalancerRunEntry* e) const;
    bool UnbalanceOfPlanes(int run, int first, int end, double& quality, double& unbalance) const;

    BalancerRecord record_;
    std::vector<BalancerPlaneEntry> planes_;
    std::vector<BalancerRunEntry> runs_;
    bool loaded_ = false;
};

} // namespace k7700
