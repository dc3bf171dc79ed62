#pragma once
// The greasing page: one AC channel's acceleration level and spectrum while
// the user greases a bearing, and how far the level has fallen from its
// value at the start. The settings dialog (the channel) opens with the page;
// its OK makes the window when there is none. Enter starts, Esc stops while
// measuring and leaves otherwise.

#include "modules/unguo/gui/wndunguo.h"
#include "modules/unguo/unguomeasurement.h"
#include "ui/pages/singlewindowpage.h"

#include <memory>

class ScreenModulUnguo : public SingleWindowPage
{
  public:
    ScreenModulUnguo();
    ~ScreenModulUnguo() override;

    void Initialize() override;
    void Cleanup(int code) override;
    // Every other key is not the page's.
    // A record preview in show-all mode takes the arrows; the key still
    // counts as not taken.
    bool OnKey(UINT vk) override
    {
        PreviewArrowKey(vk);
        return false;
    }
    void RefreshAll() override;
    void RefreshGraph() override;
    void OnMeasStopped() override;

    void EditSettings() override;
    void Start();

    WndUnguo* Window() const { return window_.get(); }
    UnguoMeasurement* Measurement() const { return measurement_.get(); }

  protected:
    CWnd* ResultWindow() const override { return window_.get(); }
    void StartFromEnter() override { Start(); }
    CString SettingsCaption() const override;
    CString ModulTitle() const override;
    int Channel() const override;

  private:
    void CreateWindow();
    void RemoveWindow();

    std::unique_ptr<UnguoMeasurement> measurement_;
    std::unique_ptr<WndUnguo> window_;
};
