#pragma once
// The run state of the balancing page: the open balancer project, the
// current run and the selected measuring point; it forwards the page's
// changes of a run to the project, saves the project after each, and
// converts the recorded trend of a run into the project's amplitude unit
// and detection. No drawing, no dialogs.

#include <memory>
#include <string>
#include <vector>

#include "core/base/units.h"
#include "model/buffer/databuffer.h"
#include "modules/balancer/projectbalancer.h"

struct MeasStatus;

namespace k7700
{

class BalancingData
{
  public:
    // `defaultDetection` (may be null) is the instrument's detection, taken
    // by a project whose record has none.
    explicit BalancingData(int* defaultDetection = nullptr);
    ~BalancingData();
    BalancingData(const BalancingData&) = delete;
    BalancingData& operator=(const BalancingData&) = delete;

    // Opens folder/name. False with the error text appended to `errors`
    // (when given); `oldFormat` tells that the file is of the older format
    // that the converter reads.
    bool Open(const std::wstring& folder, const std::wstring& name, bool& oldFormat,
              std::vector<std::wstring>* errors);
    void Close();
    bool IsOpen() const { return project_.IsLoaded(); }
    bool IsModified() const { return modified_; }
    ProjectBalancer& Project() { return project_; }
    const ProjectBalancer& Project() const { return project_; }

    // ------------------------------------------------------------ runs

    int CurrentRun() const { return currentRun_; }
    int SelectedPoint() const { return selectedPoint_; }
    void SelectFirstRun();
    // The next run; at the last one a new run is appended and saved. False
    // when the project refuses a new run.
    bool NextRun();
    bool PreviousRun();
    void SelectLastRun();
    bool SelectFirstCorrectionRun();
    void SelectFirstIncompleteRun();
    // With a sensor shared by both planes the one point it measures (0 when
    // the selection is no plane), else -1 (all points together).
    void UpdatePointSelection();
    // With a shared sensor: the point it measures next (a plane index);
    // nothing otherwise.
    void SelectPoint(int point);

    // ------------------------------------ changes of the current run (saved)

    void DropRunsAfterCurrent();
    void ResetCurrentRun(bool clearBlockAngles);
    void RejectWarnings();
    bool StoreValues(int point, const sys::FILETIME& time, bool entered, double amplitude, double phase,
                     double speed);
    bool StoreDynamicFactor(int plane, const sys::FILETIME& time, double amplitude, double phase);
    void StoreTrialWeight(int plane, double mass, double angle);
    void SetSplitAngles(int plane, double first, double second);
    void SetComponents(int plane, int first, int second);
    void SetBlockAngles(int plane, const std::vector<double>& angles);
    void SetKeepTrialTemporarily(bool keep);
    // The instrument's angle counting, taken while no run holds a value.
    void SetAngleCounting(bool againstRotation);
    // 1 when neither the record nor the plane assignment (when given)
    // differs; else the project's ApplyRecord result. Trends are converted
    // again when the detection or the amplitude unit changes.
    int ApplySettings(const BalancerRecord& record, const std::vector<BalancerPlaneEntry>* assignment);

    // ----------------------------------------------------------- reading

    bool GetRunVector(int point, double& amplitude, double& phase, double& speed) const;
    bool GetRunVector(int run, int point, double& amplitude, double& phase, double& speed) const;
    bool GetRunDynamicFactor(int point, int& trial, int& dfPoint, double& amplitude, double& phase) const;
    bool GetTrialWeight(int plane, double& mass, double& angle) const;
    double GetTrialAngle(int plane) const;
    bool GetCorrection(int plane, BalancerCorrection& correction) const;
    // The same with the rotation as seen at the plane.
    bool GetCorrection(int plane, BalancerCorrection& correction, int& rotation) const;
    // The recommended trial mass for the plane of the current trial run; no
    // value when there is none.
    double GetRecommendedTrialMass() const;
    // The current run holds every sliding-block angle.
    bool HasBlockAngles() const;
    std::vector<double> GetBlockAngles(int point) const;
    const BalancerRunTrend* GetTrend(int point);
    // The largest converted trend amplitude of all runs and planes; 0 when
    // none.
    double GetMaxTrendAmplitude() const;

    // -------------------------------------------------------- measuring

    // The amp+phase buffers of a measurement of the current run, one per
    // measuring point (the selected one with a sensor shared by both
    // planes), appended to `buffers`; the buffers stay owned here. Entries
    // of the run with errors and the points' entries start anew, and the
    // runs after a reset one are dropped.
    void PrepareItems(std::vector<DataBuffer*>& buffers);
    // The live values of a point while the measurement runs: the amplitude
    // in the project's detection, the phase, the speed in the project's
    // speed unit and the averages; the record's status joins `status`, and
    // the buffer's trend is copied into the run entry of the point. No
    // values (and 0 averages) for a buffer without a value or one the
    // engine refused. False for a point that is not measured or a buffer
    // without anything new since the last read.
    bool ReadPoint(int point, double& amplitude, double& phase, double& speed, MeasStatus& status,
                   int& averagesDone, int& averagesWanted);
    // At the measurement's end: every point's values (none for a buffer
    // without a value or with an error) into the current run, saved; the
    // buffers are freed.
    void StoreMeasuredValues();
    void FreeItems();
    size_t ItemCount() const { return items_.size(); }
    // Some buffer was refused by the engine (its record carries a buffer
    // error code); the text of the first such code, else empty.
    bool HasBufferError() const;
    std::wstring FirstBufferError() const;

    // ----------------------------------------------------------- trends

    // Takes the raw trend of a reading in `unit` and converts it.
    static void CopyTrend(BalancerRunTrend& trend, const std::vector<double>& amplitudes,
                          const std::vector<double>& phases, const std::vector<double>& speeds,
                          const Unit& unit, const Unit& target, int detection);
    // Converted amplitudes and phases from the raw ones: unit factor and
    // offset, detection (raw values are RMS), and one or two integrations
    // or differentiations at the raw speed (Hz) value by value. A value or a
    // speed without a value gives an amplitude without a value; phases are
    // folded into (-180, 180].
    static void ConvertTrend(BalancerRunTrend& trend, const Unit& target, int detection);

  private:
    void Changed();
    // The index into items_ of a measured point; -1 when it is not
    // measured.
    int ItemOf(int point) const;
    // The buffer's current values in the project's units and detection;
    // false (no values) without a value or with an error.
    bool ReadValues(DataBuffer& buffer, double& amplitude, double& phase, double& speed) const;

    struct MeasuredPoint {
        MeasItem item;
        std::unique_ptr<DataBuffer> buffer;
        int point = 0;
        uint32_t commitsRead = 0; // the buffer's commit count at the last read
    };

    bool modified_ = false;
    ProjectBalancer project_;
    int currentRun_ = 0;
    int selectedPoint_ = -1;
    std::vector<MeasuredPoint> items_;
};

} // namespace k7700
