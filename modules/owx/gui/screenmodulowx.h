#pragma once
// The page of the deflection-shape module. With a project open it shows the
// 3-D view of the structure model in a frame and, below or instead of it,
// the graph of the selected direction's record. The user picks directions
// in the view (arrow keys or a typed list), measures them with Enter, looks
// at the result, optionally turns its phase by 180 degrees and saves it for
// every selected direction; the project derives the deflection values the
// view animates.
//
// Layouts: 0 view alone, 1 view over graph (keys on the view), 2 view over
// graph (keys on the graph), 3 graph alone. Arrow modes of the view: 0
// point and direction, 1 zoom, 2 move, 3 rotate, 4 blink and hide.
// User-interface thread only; the live buffer is shared with the engine.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "modules/owx/owx_project.h"
#include "modules/owx/owx_transfer.h"
#include "modules/owx/owxbinder.h"
#include "ui/pages/screenmodulproject.h"
#include "ui/widgets/ftion.h"

class CGraphWnd;
class CWndFramed;

namespace owx
{
class OwxWindow;
}

class ScreenModulOWX : public ScreenModulProject
{
  public:
    // The folder name of the module's projects under the work directory.
    static constexpr const wchar_t* kRootName = L"KR7owx";

    ScreenModulOWX();
    ~ScreenModulOWX() override;

    // ---- project page base
    bool IsProjectOpen() override { return view_ != nullptr; }
    // Records stored or cleared since the project was opened or saved.
    bool HasDataChanged() override { return project_.IsDataChanged(); }
    bool OpenProject(const CString& name) override;
    // Called after a project was opened: the view over the whole area; a
    // new project gets its files and the settings dialog.
    void ShowProject() override;
    // Keeps the view flags and selection, then drops everything.
    void ReleaseProject(bool forced) override;

    // ---- measurement
    void StopMeas() override;
    void OnMeasStopped() override;
    // Resets the triggers and sets free run.
    void SetupInstrument() override;
    void StartMeasurement();

    // ---- keys and texts
    void FillKeys() override;
    void FillKeysOld() override;
    void BuildKeyStrip() override;
    void UpdateTitle() override;
    bool OnKeyMenu1() override;
    bool OnKeyMenu3() override;
    bool OnKeyEnter() override;
    bool OnKeyEscape() override;
    bool OnKeyTab() override;
    bool OnKeyF2() override;
    bool OnKeyF3() override;
    bool OnKeyF10() override;
    bool OnKey(UINT vk) override;
    void RefreshData() override;
    void RefreshGraph() override;
    void RefreshAll() override;
    void RebuildGraph() override;

    // ---- page functions
    void SetLayout(int mode);
    void LoadRecord(int direction);
    void PrepareRecord();
    void SaveMeasured();
    void SaveSpeedParams();
    void SelectDirections(const std::vector<int>& list);
    void StartAnimation();
    void SaveViewSettings();
    void PushViewFlags();
    void PushMeasuredDirections();
    void PushReferenceDirection();
    void SettingsDialog();
    // The typed direction list: "1,4-7" gives {1, 4, 7}; a piece that is
    // not a number is left out.
    static std::vector<int> ParseDirectionList(const std::wstring& text);
    void EnterDirections();
    bool HasNewRecord() const;
    bool IsViewActive() const { return view_ != nullptr && !graphActive_; }
    bool IsGraphActive() const { return graphActive_; }
    // Heading, message and detail of the exception being handled.
    static void ErrorTexts(const std::exception_ptr& error, CString& heading, CString& message,
                           CString& detail);
    void ReportError(const std::exception_ptr& error);
    // The three demonstration projects in the module's root.
    void GenerateTestProjects();

    // ---- the arrow-key actions
    void KeyNextPoint();
    void KeyPrevPoint();
    void KeyNextDirection();
    void KeyPrevDirection();
    void KeyZoomIn();
    void KeyZoomOut();
    void KeyMoveUp();
    void KeyMoveDown();
    void KeyMoveRight();
    void KeyMoveLeft();
    void KeyRotateUp();
    void KeyRotateDown();
    void KeyRotateLeft();
    void KeyRotateRight();
    void KeyToggleBlink();
    void KeyToggleHide();
    void KeySave() { SaveMeasured(); }
    void KeyToggle180() { phase180_ = !phase180_; }
    void KeyZoomLayout();
    // Back from the camera row to the main row.
    void KeyMainRow();

    owx::Project& Project() { return project_; }
    owx::Manager& GetManager() { return manager_; }
    owx::OwxWindow* View() const { return view_.get(); }
    CGraphWnd* GraphWindow() const { return graphWnd_.get(); }
    owx::Binder* Live() const { return binder_.get(); }
    int Layout() const { return layout_; }
    int ArrowMode() const { return arrowMode_; }
    bool Phase180() const { return phase180_; }

    // The area below the key strips, in page client coordinates.
    RECT GraphArea();

  private:
    void CreateView();
    void CreateBinder();
    void CreateGraphWindow();
    // Stops and closes a running engine at once (the page is going or the
    // live record is about to be replaced).
    void DropEngine();
    void DestroyGraphAndBinder();
    void DestroyAll();
    int ReferenceForType() const;
    int PanStep() const;
    void StopAnimationShowArrows();
    template <typename Step> void Guarded(Step step);

    // The disc prompt and the progress dialog of the geometry import and
    // the data export.
    class TransferUi : public owx::ITransferUi
    {
      public:
        std::wstring GetFlashDiscPathPrompt() override;
        void RunProcessor(Processor& processor, const std::wstring& title) override;
    };

    owx::DiscExchange disc_;
    TransferUi transferUi_;
    owx::Manager manager_;
    int layout_ = 0;
    int arrowMode_ = 0;
    std::unique_ptr<CWndFramed> frame_;
    std::unique_ptr<owx::OwxWindow> view_;
    bool resumeAnimation_ = false;
    bool saveSpeedParams_ = false;
    bool phase180_ = false;
    bool newRecord_ = false;
    bool graphActive_ = false;
    int keySubLayout_ = 0;
    owx::Project project_;
    std::unique_ptr<owx::Binder> binder_;
    std::unique_ptr<CGraphWnd> graphWnd_;

  public:
    FtionVoid<ScreenModulOWX> saveKey{this, &ScreenModulOWX::KeySave};
    FtionVoid<ScreenModulOWX> toggle180Key{this, &ScreenModulOWX::KeyToggle180};
    FtionVoid<ScreenModulOWX> prevPointKey{this, &ScreenModulOWX::KeyPrevPoint, true};
    FtionVoid<ScreenModulOWX> nextPointKey{this, &ScreenModulOWX::KeyNextPoint, true};
    FtionVoid<ScreenModulOWX> nextDirectionKey{this, &ScreenModulOWX::KeyNextDirection, true};
    FtionVoid<ScreenModulOWX> prevDirectionKey{this, &ScreenModulOWX::KeyPrevDirection, true};
    FtionVoid<ScreenModulOWX> zoomInKey{this, &ScreenModulOWX::KeyZoomIn, true};
    FtionVoid<ScreenModulOWX> zoomOutKey{this, &ScreenModulOWX::KeyZoomOut, true};
    FtionVoid<ScreenModulOWX> moveUpKey{this, &ScreenModulOWX::KeyMoveUp, true};
    FtionVoid<ScreenModulOWX> moveDownKey{this, &ScreenModulOWX::KeyMoveDown, true};
    FtionVoid<ScreenModulOWX> moveRightKey{this, &ScreenModulOWX::KeyMoveRight, true};
    FtionVoid<ScreenModulOWX> moveLeftKey{this, &ScreenModulOWX::KeyMoveLeft, true};
    FtionVoid<ScreenModulOWX> rotateUpKey{this, &ScreenModulOWX::KeyRotateUp, true};
    FtionVoid<ScreenModulOWX> rotateDownKey{this, &ScreenModulOWX::KeyRotateDown, true};
    FtionVoid<ScreenModulOWX> rotateLeftKey{this, &ScreenModulOWX::KeyRotateLeft, true};
    FtionVoid<ScreenModulOWX> rotateRightKey{this, &ScreenModulOWX::KeyRotateRight, true};
    FtionVoid<ScreenModulOWX> toggleBlinkKey{this, &ScreenModulOWX::KeyToggleBlink};
    FtionVoid<ScreenModulOWX> toggleHideKey{this, &ScreenModulOWX::KeyToggleHide};
    FtionVoid<ScreenModulOWX> zoomLayoutKey{this, &ScreenModulOWX::KeyZoomLayout};
    FtionVoid<ScreenModulOWX> mainRowKey{this, &ScreenModulOWX::KeyMainRow};
};
