#pragma once
// The motor-current analysis page: the currents of one or three phases of
// an induction motor, measured with the page's own current sensors, judged
// for rotor, stator, eccentricity and power-quality faults. The settings
// dialog opens with the page; Enter measures into a fresh buffer; Esc
// stops while measuring and leaves otherwise. While the page is open its
// four sensors stand in for the instrument's own of the first four
// channels.

#include "files/moduleglobals.h"
#include "model/buffer/databuffer.h"
#include "model/celltype/datacellparams.h"
#include "modules/mcsa/gui/wndmca.h"
#include "ui/pages/singlewindowpage.h"

#include <array>
#include <memory>

class ScreenModulMca : public SingleWindowPage
{
  public:
    ScreenModulMca();
    ~ScreenModulMca() override;

    void Initialize() override;
    void Cleanup(int code) override;
    void OnOpened() override;
    bool OnKeyMenu1() override { return true; }
    // Keys the page has no use for are taken without effect; Left and
    // Right move the cursor of the spectrum view.
    bool OnKey(UINT key) override;
    // The rotor (F10), eccentricity (F2) and power-quality (Tab) views.
    bool OnKeyF10() override;
    bool OnKeyF2() override;
    bool OnKeyTab() override;
    void FillKeys() override;
    void FillKeysOld() override;
    // The page has no trigger of its own to set.
    bool IsShortcut12Available() override { return false; }
    void RefreshAll() override;
    void RefreshGraph() override;
    void StartMeas(bool again) override;
    void OnMeasStopped() override;
    void EditSettings() override;

    // The settings as the measurement's parameters.
    static k7700::McsaParams Params();

    WndMca* Window() const { return window_.get(); }

    // The page's actions on its keys.
    void ShowRotorView();
    void ShowEccentricityView();
    void ShowPowerQualityView();
    void ToggleCursor();
    void CursorLeft();
    void CursorRight();
    k7700::DataBuffer* Buffer() const { return buffer_.Get(); }

  protected:
    CWnd* ResultWindow() const override { return window_.get(); }
    void StartFromEnter() override { StartMeas(false); }
    CString SettingsCaption() const override;
    CString ModulTitle() const override;
    // The module title and the view shown; no single channel is named.
    CString TitleText() const override;
    CString ChannelText() const override { return CString(); }
    int Channel() const override;
    int32_t StartMode() const override { return 0; }

  private:
    // A fresh buffer for the settings and a window on it.
    void CreateWindow();
    void MakeWindow();
    // The detected speed and line frequency (Hz) to every module for the
    // coming measurement; a value not detected hands 0 (none).
    void HandDetectedValues() const;
    static void SetModulSpeeds(double speed, double lineFrequency);
    // The warning and state bits of the buffer's record; 0 without one.
    uint32_t ReportedStatus() const;

    bool EccentricityOffered() const;

    k7700::BufferPtr buffer_;
    std::unique_ptr<WndMca> window_;
    FtionVoid<ScreenModulMca> cursorKey_{this, &ScreenModulMca::ToggleCursor};
    FtionVoid<ScreenModulMca> rotorKey_{this, &ScreenModulMca::ShowRotorView};
    FtionVoid<ScreenModulMca> eccentricityKey_{this, &ScreenModulMca::ShowEccentricityView};
    FtionVoid<ScreenModulMca> powerQualityKey_{this, &ScreenModulMca::ShowPowerQualityView};
    FtionVoid<ScreenModulMca> cursorLeftKey_{this, &ScreenModulMca::CursorLeft, true};
    FtionVoid<ScreenModulMca> cursorRightKey_{this, &ScreenModulMca::CursorRight, true};
    // The instrument's own sensors of the first channels while the page's
    // stand in for them; `swapped` of them are held.
    // The channels that take the page's sensors while it is open.
    uint32_t swapped_ = 0;
};
