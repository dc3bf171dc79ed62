#pragma once
// The greasing window: the level text ("<level> <unit> / <n>% of <initial>
// <unit>") on top, the oiler picture with the level meter, the greasing
// caption ("Grease" blinking by its full stops, slow above a third of the
// initial level and fast above two thirds, else "Greased") and the
// spectrum of the channel below.

#include "graphs/gui/graphspectrum.h"
#include "graphs/gui/meterwindow.h"
#include "graphs/gui/textwindow.h"
#include "modules/unguo/unguomeasurement.h"
#include "ui/widgets/wnddoublebuffer.h"

class WndUnguo : public CWndDoubleBuffer
{
  public:
    static constexpr UINT_PTR kBlinkTimer = 1;
    static constexpr UINT kSlowBlinkMs = 600;
    static constexpr UINT kFastBlinkMs = 200;
    static constexpr int kSteps = 5;

    explicit WndUnguo(UnguoMeasurement* measurement);
    ~WndUnguo() override;

    // Creates the window and its parts over the measurement.
    bool CreateOver(CWnd* parent, const RECT& rect);
    // After the page changed something: the display stands still (static)
    // until the next update with new data.
    void Refresh();
    // The page's timer while measuring.
    void Update();
    // One blink: the next animation frame and one more full stop.
    void Blink();

    void Layout(int cx, int cy) override;
    void Draw(CDC* dc) override;

    CString ValueText() const;
    UnguoState State() const { return state_; }
    const CString& Caption() const { return caption_; }
    int Step() const { return step_; }
    UINT BlinkPeriod() const { return blinkMs_; }
    CGraphDisplay& ValueDisplay() { return value_; }
    CGraphDisplay& CaptionDisplay() { return captionDisplay_; }
    CGraphOil& LevelBar() { return oil_; }
    CGraphSpectrum& Spectrum() { return spectrum_; }

  protected:
    void OnTimer(UINT_PTR id) override;

  private:
    void UpdateState();
    void ShowCaption();
    void SetBlink(UINT ms);

    UnguoMeasurement* measurement_;
    CString unitText_;
    CString caption_;
    bool static_ = true;
    int step_ = 0;
    UnguoState state_ = UnguoState::None;
    UINT blinkMs_ = 0;
    CGraphDisplay value_;
    CGraphOil oil_;
    CGraphDisplay captionDisplay_;
    CGraphSpectrum spectrum_;
};
