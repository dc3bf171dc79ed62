#pragma once
// The small dialog that sets the display brightness with Up and Down: each
// press changes the brightness at once through the power service (no undo)
// and the dialog shows the percent read back. Enter, Escape and Home close
// it; GetBrightness then gives the last value.

#include "ui/dialogs/mydialog.h"
#include "ui/widgets/mystaticdisplay.h"

#include <cstdint>

// The display brightness of the power scheme, as the dialog uses it; the
// device side installs the real one.
class BrightnessService
{
  public:
    virtual ~BrightnessService() = default;
    // Percent; below 0 when it cannot be read.
    virtual int ReadBrightness() = 0;
    // Writes the percent (0 to 100) for mains and battery power.
    virtual void WriteBrightness(int percent) = 0;
};
// Not owned; null: no service (the dialog shows 100 % and changes nothing).
void set_brightness_service(BrightnessService* service);

class SystemPowerManagement;

// The program's service: the power scheme over the display's backlight.
class PowerSchemeBrightness : public BrightnessService
{
  public:
    explicit PowerSchemeBrightness(SystemPowerManagement& power) : power_(power) {}
    // Below 0 while the scheme is not loaded.
    int ReadBrightness() override;
    void WriteBrightness(int percent) override;

  private:
    SystemPowerManagement& power_;
};

// The brightness after one step up or down from `current`: rounded down to
// a multiple of 10, moved by 10 and kept within 0 to 100.
int NextBrightness(int current, bool up);

class MyDialogBrightness : public MyDialog
{
  public:
    MyDialogBrightness() = default;
    ~MyDialogBrightness() override;
    uint32_t GetBrightness() const { return brightness_; }
    const MyStaticDisplay& ValueLabel() const { return valueLabel_; }

    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    bool OnInitDialog() override;

  private:
    void Step(bool up);

    uint32_t brightness_ = 100;
    MyStaticDisplay titleLabel_, valueLabel_;
};
