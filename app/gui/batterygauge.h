#pragma once
// The battery gauge of the main window: a battery outline with its charge
// bar (green, yellow, red by the charge's band), the charge in percent, a
// plug mark while on mains, and the bar blinking while the charge is low. It
// draws what the battery model holds; a double click asks the main window
// for a screenshot. With the setting "battery show status" it shows the
// machine's raw power status instead.

#include "ui/widgets/wnddoublebuffer.h"

class BatteryChecker;

class BatteryGauge : public CWndDoubleBuffer
{
  public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 22;

    explicit BatteryGauge(BatteryChecker& battery) : battery_(battery) {}
    ~BatteryGauge() override;

    using CWndDoubleBuffer::Create;
    void Draw(CDC* dc) override;

  protected:
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;

  private:
    BatteryChecker& battery_;
};
