#pragma once
// The fault-identification page: one AC channel judged for machine faults
// (unbalance, misalignment, looseness, other sources, bearing failure) and
// the machine's condition. The settings dialog opens with the page; Enter
// asks for the running speed, which the measurement needs, hands it to
// every module and measures into a fresh buffer; Esc stops while measuring
// and leaves otherwise.

#include "model/celltype/datacellparams.h"
#include "modules/merol/gui/wndmerol.h"
#include "ui/pages/singlewindowpage.h"

#include <memory>
#include <vector>

class ScreenModulMerol : public SingleWindowPage
{
  public:
    ScreenModulMerol();
    ~ScreenModulMerol() override;

    void Initialize() override;
    void Cleanup(int code) override;
    bool OnKeyMenu1() override { return true; }
    // Keys the page has no use for are taken without effect.
    // Only a record preview in show-all mode takes the arrows.
    bool OnKey(UINT vk) override
    {
        PreviewArrowKey(vk);
        return true;
    }
    void RefreshAll() override;
    void RefreshGraph() override;
    void StartMeas(bool again) override;
    void OnMeasStopped() override;
    void ApplyDetectedSpeed(bool detected) override;
    void EditSettings() override;

    // The settings as the measurement's parameters.
    static k7700::MerolParams Params();
    // mm/s in the metric unit system, ips in the imperial one.
    static k7700::Unit VelocityUnit();

    WndMerol* Window() const { return window_.get(); }
    const MerolItem& Item() const { return item_; }

  protected:
    CWnd* ResultWindow() const override { return window_.get(); }
    void StartFromEnter() override { StartMeas(false); }
    CString SettingsCaption() const override;
    CString ModulTitle() const override;
    int Channel() const override;
    // Over the spectrum: the page's middle holds the distribution's caption
    // and the 1x reading.
    int MeasEndMessageTop() const override { return window_ ? window_->MessageTop() : 0; }

  private:
    void CreateWindow();
    void RemoveWindow();
    // Every module gets the known speed (0: none) as the speed of its
    // readings.
    static void HandSpeed(double hz);

    MerolItem item_;
    std::unique_ptr<WndMerol> window_;
};
