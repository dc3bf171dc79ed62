#pragma once
// The greasing page: one AC channel's acceleration level and spectrum while
// the user greases a bearing, and how far the level has fallen from its
// value at the start. The settings dialog (the channel) opens with the page;
// its OK makes the window when there is none. Enter starts, Esc stops while
// measuring and leaves otherwise.

#include "modules/unguo/gui/wndunguo.h"
#include "modules/unguo/unguomeasurement.h"
#include "ui/pages/screenmodul.h"

#include <memory>

class ScreenModulUnguo : public ScreenModul
{
  public:
    ScreenModulUnguo();
    ~ScreenModulUnguo() override;

    void Initialize() override;
    void OnOpened() override;
    void Cleanup(int code) override;
    CString GetName() override { return CString(); }
    void BuildKeyStrip() override;
    void FillKeys() override;
    void FillKeysOld() override;
    void UpdateTitle() override;
    bool OnKeyMenu3() override;
    bool OnKeyEnter() override;
    bool OnKeyEscape() override;
    // Every other key is not the page's.
    bool OnKey(UINT) override { return false; }
    void RefreshAll() override;
    void RebuildGraph() override;
    void RefreshGraph() override;
    void StopMeas() override;
    void OnMeasStopped() override;
    void SetupInstrument() override;

    void EditSettings();
    void Start();

    WndUnguo* Window() const { return window_.get(); }
    UnguoMeasurement* Measurement() const { return measurement_.get(); }

  private:
    void CreateUnguoWindow();
    void RemoveWindow();
    void PlaceWindow();

    std::unique_ptr<UnguoMeasurement> measurement_;
    std::unique_ptr<WndUnguo> window_;
};
