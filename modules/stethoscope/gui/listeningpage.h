#pragma once
// What the stethoscope and ultrasound pages share: the graph area below the
// key strips, the volume and mute keys, the "Volume" side label, the
// buffering note of the listening engine, the preview of a played record
// with its keys, and the engine's end, which its loop thread posts to the
// page as WM_MEAS_STOPPED.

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
    // With the record preview showing all: the arrows move through the
    // preview. Otherwise volume up on Left, down on Right, mute on Up.
    // Always used.
    bool OnKey(UINT vk) override;
    // Toggles the record preview's show-all mode; nothing without one.
    bool OnKeyF3() override;
    void RefreshData() override;
    void StopMeas() override;

    MeasEngineStethoscope* Listener() const { return listener_.get(); }
    CNotifyWnd* BufferingNote() const { return bufferingNote_.get(); }
    // The rectangle of the page's windows, in page coordinates.
    RECT GraphArea();
    // The graph area without the record preview's strip at its top.
    RECT ContentArea();
    static bool CanRaiseVolume();
    static bool CanLowerVolume();
    static bool SpeakersMuted();

  protected:
    // Makes the engine and starts it on the instrument's first module,
    // playing `routing`; false (no engine) after telling the user why.
    bool StartListener(bool ultrasound, const std::vector<uint8_t>& routing, bool fast);
    // The end of the engine, whoever stopped it (the record preview shows
    // where the record stands); the derived page then redraws.
    void EndListener();
    // The steps every tick shares: the record preview's cursor, the
    // "Volume" side label, the status display with its stop request, and the
    // buffering note.
    void ListenerTick();
    // Lays the record preview across the top of the graph area while the
    // instrument plays a record (none otherwise).
    void AddRecordPreview();
    // The "Volume" side label and the volume keys of the key-legend layouts,
    // or the record preview's own keys while it shows all.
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
