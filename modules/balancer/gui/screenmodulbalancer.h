#pragma once
// The page of the balancing module. Without an open project it lists the
// balancer projects of the projects folder (new, copy, rename, delete,
// clear); with one open, the measurement window shows the current run or
// the correction result, and the keys walk the balancing job: F2 types the
// readings of the current run, F10 the trial weight of a trial run, Tab the
// dynamic factors, Down and Up step through runs and results. Every change
// goes to the project through BalancingData, which saves it; the
// arithmetic is the project's. Menu 1 writes the RTF and CSV reports.

#include <memory>

#include "modules/balancer/balancerprojects.h"
#include "modules/balancer/balancingdata.h"
#include "ui/pages/screenmodulproject.h"

class BalancerMeasWnd;
class ModalParamDlg;

class ScreenModulBalancer : public ScreenModulProject
{
  public:
    // Menu 1 row values.
    static constexpr int kNew = 1, kRtfReport = 35, kBalancingVectors = 36, kTotalMass = 37, kCsvReport = 53;
    // Result view, per plane (plane 2: one more): split the weight to two
    // angles or two components, or back to the default.
    static constexpr int kSplitAngles = 40, kChangeComponents = 42, kDefaultAngle = 44,
                         kDefaultComponents = 46;
    static constexpr int kBasicSettings = 11, kUnitsSettings = 12, kRotorSettings = 13;

    ScreenModulBalancer();
    ~ScreenModulBalancer() override;

    // ---- project
    bool IsProjectOpen() override { return data_.IsOpen(); }
    bool OpenProject(const CString& name) override;
    void ShowProject() override;
    void ReleaseProject(bool forced) override;

    // ---- measurement: Enter in the run view measures the current run, one
    // amp+phase reading per measuring point; the live values show on each
    // tick of the measuring timer, the end stores them into the run.
    bool OnKeyEnter() override;
    void StartRun();
    void StopMeas() override;
    void OnMeasStopped() override;
    void SetupInstrument() override;
    // The measuring tick (under the engine's module lock): the live readout.
    void RefreshGraph() override;

    // ---- keys, title, menus
    void FillKeys() override;
    void FillKeysOld() override;
    void UpdateTitle() override;
    void FillMenu1(MyListBox* list) override;
    void OnMenu1Item(int index, int value, CString& text) override;
    // Menu 3 (project open): the basic, rotor and units settings.
    void FillMenu3(MyListBox* list) override;
    void OnMenu3Item(int index, int value, CString& text) override;
    bool OnKeyEscape() override;
    // With a record playing: the record preview shows all its content (and
    // takes the arrows) or goes back to its strip.
    bool OnKeyF3() override;
    // The record preview follows the played record.
    void RefreshData() override;
    // After a change of the signal source: the preview of the record now
    // played (or none) across the top, the measurement window below it.
    void RebuildGraph() override;
    bool OnKeyTab() override;
    bool OnKeyF2() override;
    bool OnKeyF10() override;
    bool OnKey(UINT vk) override;

    // ---- the balancing job
    // False (with the reason shown) when the current run cannot take new
    // values; the runs after it are dropped (after asking) otherwise.
    bool CanStartRun(bool forMeasurement);
    // The errors (and, unless `errorsOnly`, the warnings) of the current
    // run; a cancelled warning turns into an error of the run.
    void CheckRun(bool errorsOnly);
    void ShowTrialInstructions();
    void EditMeasuredValues();
    void EditTrialWeight();
    void EditDynamicFactors();
    void EditSlidingBlockAngles();
    // The two angles (or components) that carry the plane's correction in
    // the current run.
    void EditSplitAngles(int plane);
    void EditComponents(int plane);
    void RefreshMeasWnd();

    // ---- settings
    void ShowBasicSettings();
    void ShowRotorSettings();
    void ShowUnitsSettings();
    // Takes an edited record (and plane assignment): the runs it makes
    // invalid go (after asking), the others stay.
    void ApplyRotorSettings(const k7700::BalancerRecord& record,
                            const std::vector<k7700::BalancerPlaneEntry>* assignment);

    // ---- reports and pictures
    bool SaveRtfReport();
    bool SaveCsvReport();
    // The total correction of every plane, and the vectors of every run per
    // measuring point, each in a picture dialog.
    void ShowTotalMass();
    void ShowBalancingVectors();
    // The pictures the dialogs show, drawn into `area` of `dc`.
    static void PaintTotalMass(CDC* dc, const RECT& area, const k7700::ProjectBalancer& project);
    static void PaintVectors(CDC* dc, const RECT& area, const k7700::ProjectBalancer& project);

    k7700::BalancingData& Data() { return data_; }
    BalancerMeasWnd* MeasWnd() const { return measWnd_.get(); }
    k7700::BalancerProjectManager& Projects() { return projects_; }

  protected:
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    // Runs a dialog that edits a copy of the record and applies the copy
    // after Save.
    void RunRecordDialog(ModalParamDlg& dialog, const k7700::BalancerRecord& edited, const CString& status);
    // Around every settings dialog: the older key legend and the title, the
    // hints stopped before; after, the hints play again (the measurement
    // window made on the first run when there is none), keys and title
    // refreshed.
    void BeforeSettingsDialog();
    void AfterSettingsDialog();
    void ShowPicture(const CString& title, void (*paint)(CDC*, const RECT&, const k7700::ProjectBalancer&));
    void CreateMeasWnd(int mode);
    void NewProject();
    // Clears the runs of the marked projects; every project that cannot be
    // cleared adds its reason to one message.
    void ClearProjects();
    RECT GraphArea() const;
    // The graph area below the record preview's strip, where one is shown.
    RECT MeasWndArea();
    // Whether the instrument plays a record that the page shows in its
    // preview: the "Record" key then leads to the preview's keys.
    bool HasRecordKey();
    // Lines of the error or warning bits of every plane of the current run.
    std::vector<CString> RunMessages(bool warnings) const;

    k7700::BalancerProjectManager projects_;
    k7700::BalancerDiscExchange disc_;
    k7700::BalancingData data_;
    std::unique_ptr<BalancerMeasWnd> measWnd_;
    bool trialInstructionsPending_ = false;
};
