#pragma once
// The project window of the advanced balancer page: one run of the open
// project at a time as a grid of labels and value cells. The run view takes
// the trial weight, the speed, the point channels and typed amplitudes and
// phases; the result view of a run from the last trial run on shows the
// correction weights, the predicted residual vibrations and the weight-error
// sensitivities of each solution. The solver computes on its worker and
// reports with the end message; the window takes the results over only
// then. Key 'R' runs one comparison pass against the reference of the
// work folder's "vtools" (see ComparisonTest).

#include "model/buffer/databuffer.h"
#include "modules/advbalancer/advproject.h"
#include "modules/advbalancer/advworker.h"
#include "modules/advbalancer/comparisontest.h"
#include "platform/sys/cstring.h"
#include "ui/pages/screenmodulproject2.h"
#include "ui/widgets/ftion.h"
#include "ui/widgets/smart.h"

#include <functional>
#include <memory>
#include <vector>

class MyListBox;

class AdvBalancerWnd : public Project2Wnd
{
  public:
    static constexpr UINT kCalculationDone = k7700::AdvBalancerWorker::kDone;
    static constexpr int kReportItem = 35;
    static constexpr int kBasicSettingsItem = 11;
    static constexpr int kUnitsSettingsItem = 12;
    static constexpr int kColumns = 8;

    // The reference of a comparison pass; by default the case file of the
    // work folder's "vtools", or none.
    using ReferenceSource =
        std::function<std::unique_ptr<k7700::ComparisonBoxes>(int32_t points, int32_t planes)>;
    static ReferenceSource& ComparisonReferenceSource();
    // Where the comparison report goes; by default the work folder's
    // "vtools".
    static std::wstring& ComparisonFolder();

    // Made over the page's graph place (the page lays it out).
    AdvBalancerWnd(ScreenModulProject2* page, const CString& name, k7700::AdvBalancerProject* project);
    ~AdvBalancerWnd() override;

    // ---- what the page hands on
    void OnOpened() override;
    void RefreshAll() override;
    CString GetTitle2() override;
    // The soft-key panel's keys and the key legend's, as the page's
    // measuring state allows.
    void FillKeys() override;
    void FillKeysOld() override;
    // Up and Down the run before and after, R a comparison pass; while
    // measuring the run being measured stays in view.
    bool OnKey(UINT vk) override;
    bool OnKeyTab() override;
    bool OnKeyF10() override;
    bool OnKeyF2() override;
    CString GetMenu1Label() override;
    void FillMenu1(MyListBox* list) override;
    void OnMenu1Item(int value) override;
    CString GetMenu3Label() override;
    void FillMenu3(MyListBox* list) override;
    void OnMenu3Item(int value) override;
    // 0 or the storage error (shown).
    int SaveProject();
    // True (and the wait note shown) while a computation runs.
    bool IsBusy();
    // The project stays open while a computation runs: closing it would
    // drop the result the worker is about to hand back.
    bool KeepOpen() override { return IsBusy(); }

    // ---- the measurement the page runs (amp+phase of the 1x order at the
    // points of the measuring group)
    bool CanMeasure() override { return !resultView_; }
    // The checks before a start: not busy, the instrument's angle counting,
    // values of the group that would be replaced, later runs (asked).
    bool PrepareMeas() override;
    void SetupInstrument();
    // One buffer per point of the measuring group that has a channel,
    // appended to `out`; the window keeps them until the end.
    void GetMeasBuffers(std::vector<k7700::DataBuffer*>& out) override;
    // A measuring tick: the points' new values into the current run, the
    // progress of the averaging.
    void OnMeasTick() override;
    // The engine ended: the buffers go; a complete run is calculated.
    void OnMeasStopped() override;
    // The averaging progress shown while measuring; empty when hidden.
    CString ProgressText() const;
    void EditUnits();

    // ---- navigation and computation
    void GoToRun(uint32_t run, bool allowResultView);
    bool CanGoNext();
    void NextRun();
    void PreviousRun();
    void CalculateRun(uint32_t run);
    void RecalculateCurrentRun() { CalculateRun(currentRun_); }
    void StartComparisonPass();
    void EditBasicSettings();
    bool ApplySettings(const k7700::AdvBalancerSettings& settings);
    void ExportReport();

    // ---- for the page's tests
    uint32_t CurrentRun() const { return currentRun_; }
    bool InResultView() const { return resultView_; }
    bool Busy() const { return busy_; }
    smart::NumEntry<double>* TrialMassEntry() const { return trialMass_; }
    smart::NumEntry<double>* SpeedEntry() const { return speed_; }
    const std::vector<smart::NumEntry<double>*>& AmplitudeEntries() const { return amplitudes_; }
    const std::vector<smart::NumEntry<double>*>& PhaseEntries() const { return phases_; }
    const std::vector<smart::Display*>& PointHeaders() const { return pointHeaders_; }
    const std::vector<std::vector<smart::Display*>>& MassCells() const { return massCells_; }
    const std::vector<std::vector<smart::Display*>>& AngleCells() const { return angleCells_; }
    const std::vector<std::vector<smart::Display*>>& ResidualCells() const { return residualCells_; }
    const smart::Display* WaitNote() const { return waitNote_.get(); }
    // Every label and cell, in the order made.
    std::vector<smart::Display*> Widgets() const;

  protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    struct Placed {
        std::unique_ptr<smart::Display> widget;
        int c0, c1, r0, r1;
    };

    void RebuildLayout();
    void BuildResultView();
    void BuildRunView();
    void PlaceAll();
    // The averaging progress at the top right of a window of that size.
    void PlaceProgress(int cx, int cy);
    RECT CellRect(int c0, int c1, int r0, int r1) const;
    smart::Display* AddLabel(const CString& text, int c0, int c1, int r0, int r1,
                             UINT format = DT_LEFT | DT_VCENTER);
    smart::Display* AddCell(const CString& text, int column, int r0, int r1);
    template <typename T> T* AddEntry(std::unique_ptr<T> entry, int column, int r0, int r1);
    void FillRunView();
    void FillResultView();
    void UpdateChannelMarkers();
    // The remove-trial-weight choice shows the current run's setting.
    void UpdateRemoveTrialChoice();
    void OnCalculationDone();
    void ShowProjectMessages();
    void ShowTrialWeightHints();
    bool ConfirmDeleteNextRuns();
    bool CanEdit();
    bool StoreTrialWeight();
    bool OnTrialMassEntered();
    bool OnValueEntered(size_t position);
    void StoreManualValues();
    bool OnChannelChosen(uint32_t point);
    bool OnRemoveTrialChosen();
    void NextGroup();
    void RefreshPageKeys();
    uint32_t DefaultDetection() const;
    CString AmplitudeUnitText() const;
    CString AngleMark() const;
    CString PointHeaderText(uint32_t point) const;
    void ShowWait(bool show);
    // The page measures.
    bool Measuring() const;
    // The points' new values into the current run, the averaging progress.
    void ReadMeasurement();

    k7700::AdvBalancerProject* project_;
    uint32_t currentRun_ = 0;
    bool resultView_ = false;
    k7700::AdvBalancerWorker solver_;
    bool busy_ = false;
    std::unique_ptr<smart::Display> waitNote_;
    uint32_t groupFirst_ = 0, groupEnd_ = 0;
    std::unique_ptr<k7700::ComparisonTest> comparison_;
    bool trialHintPending_ = false;
    uint32_t comparisonPasses_ = 0;
    int rows_ = 19;

    smart::NumEntry<double>* trialMass_ = nullptr;
    smart::NumEntry<double>* trialAngle_ = nullptr;
    smart::NumEntry<double>* speed_ = nullptr;
    smart::SelectEntry<bool>* removeTrial_ = nullptr;
    std::vector<smart::SelectEntry<int>*> channels_;
    std::vector<smart::NumEntry<double>*> amplitudes_, phases_;
    std::vector<smart::NumEntry<double>*> editSequence_;
    std::vector<smart::Display*> pointHeaders_;
    std::vector<std::vector<smart::Display*>> residualCells_, massCells_, angleCells_;
    std::vector<std::vector<std::vector<smart::Display*>>> sensitivityCells_;
    std::vector<Placed> widgets_;
    std::vector<int> channelChoices_;
    // The running measurement's buffers and the point each measures.
    std::vector<std::unique_ptr<k7700::DataBuffer>> buffers_;
    std::vector<uint32_t> bufferPoints_;
    std::vector<uint32_t> commitsRead_; // each buffer's commit count at the last read
    CString progressFormat_;
    smart::Display progress_;
    bool progressShown_ = false;

  public:
    FtionVoid<AdvBalancerWnd> previousKey, nextKey, trialKey, editKey, groupKey, comparisonKey;

  private:
    void TrialKey() { OnKeyF10(); }
    void EditKey() { OnKeyTab(); }
};
