#pragma once
// The base of the module pages that show one result window over their
// whole work area (fault identification, greasing): the settings dialog
// opens with the page and its OK makes the window; Enter starts, Esc stops
// while measuring and leaves otherwise; F2 is START or STOP; the settings
// key and the main-screen keys rest while measuring; the status line shows
// the module title and the measured AC channel. A page says what its
// window, settings, start and texts are.

#include "platform/sys/cstring.h"
#include "ui/pages/screenmodul.h"

class SingleWindowPage : public ScreenModul
{
  public:
    void OnOpened() override { EditSettings(); }
    CString GetName() override { return CString(); }
    void BuildKeyStrip() override;
    void FillKeys() override;
    void FillKeysOld() override;
    void UpdateTitle() override;
    bool OnKeyMenu3() override;
    bool OnKeyEnter() override;
    bool OnKeyEscape() override;
    // With a record preview: its show-all mode on or off.
    bool OnKeyF3() override;
    void RefreshData() override { RefreshPreview(); }
    void RebuildGraph() override { PlaceResultWindow(); }
    void StopMeas() override { StopEngine(); }
    // Free-running start, no trigger.
    void SetupInstrument() override;

    virtual void EditSettings() = 0;

  protected:
    // The result window; null while the page has none.
    virtual CWnd* ResultWindow() const = 0;
    // Enter on a page with a window.
    virtual void StartFromEnter() = 0;
    virtual CString SettingsCaption() const = 0;
    virtual CString ModulTitle() const = 0;
    // The first field of the status line: the module title by default.
    virtual CString TitleText() const { return ModulTitle(); }
    // The second field: the measured AC channel by default.
    virtual CString ChannelText() const;
    // The measured AC channel, counted from 0.
    virtual int Channel() const = 0;

    // The instrument's start mode for the page's measurements.
    virtual int32_t StartMode() const { return 1; }

    // The page's client area below the key strip rows.
    RECT WorkArea();
    // Places the result window in the work area (ScreenModul::SetGraphWindow),
    // below the record preview's strip, which is made anew at its top while
    // the instrument plays a stored record.
    void PlaceResultWindow();
    // The preview follows the record on every tick.
    void UpdatePreview();
};
