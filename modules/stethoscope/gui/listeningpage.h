#pragma once
// What the stethoscope and ultrasound pages share: the graph area below the
// key strips, the volume and mute keys, the "Volume" side label, the
// buffering note of the listening engine and the engine's end, which its
// loop thread posts to the page as WM_MEAS_STOPPED.

#include "engine/measenginestethoscope.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/pages/screenmodul.h"

#include <memory>

class ListeningPage : public ScreenModul
{
  public:
    static constexpr UINT kMsgStopped = MeasEngineStethoscope::kMsgMeasStopped;

    ListeningPage();
    ~ListeningPage() override;

    CString GetName() override { return CString(); }
    bool IsMeasuring() override { return listener_ != nullptr; }
    bool IsIdle() override { return listener_ == nullptr; }
    // Stops while listening, else starts (StartMeas).
    bool OnKeyEnter() override;
    // Volume up on Left, down on Right, mute on Up; always used.
    bool OnKey(UINT vk) override;
    void StopMeas() override;

    MeasEngineStethoscope* Listener() const { return listener_.get(); }
    CNotifyWnd* BufferingNote() const { return bufferingNote_.get(); }
    // The rectangle of the page's windows, in page coordinates.
    RECT GraphArea();
    static bool CanRaiseVolume();
    static bool CanLowerVolume();
    static bool SpeakersMuted();

  protected:
    // Makes the engine and starts it on the instrument's first module,
    // playing `routing`; false (no engine) after telling the user why.
    bool StartListener(bool ultrasound, const std::vector<uint8_t>& routing, bool fast);
    // The end of the engine, whoever stopped it; the derived page then
    // redraws.
    void EndListener();
    // The steps every tick shares: the "Volume" side label, the status
    // display with its stop request, and the buffering note.
    void ListenerTick();
    // The "Volume" side label and the volume keys of the key-legend layouts.
    void SetVolumeKeysOld(KeyLegend& legend);
    // Key panel: the keys of an open menu or list, then BuildKeyStrip, or
    // the engine's notice keys; false when none of them is up.
    bool FillListKeys();
    // Key panel keys 7 to 9: the eighth shortcut and the menu (not while
    // listening), the settings key with its caption.
    void SetStripKeys(const CString& settings, bool settingsEnabled);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    std::unique_ptr<MeasEngineStethoscope> listener_;
    // The audio failure that ended the listening, told at its end.
    CString audioError_;
    std::unique_ptr<CNotifyWnd> bufferingNote_;
    CString volumeText_;
};
