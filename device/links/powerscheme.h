#pragma once
// The one object through which the program changes the instrument's power
// settings: display brightness, display time-out and the power button's
// action. Brightness goes to the display's backlight; the time-out and the
// button action are kept in the scheme this object holds, mains and battery
// values apart, as the settings pages read them back. Without a backlight
// the object stays unloaded and its callers skip their power work.

#include "platform/sys/powerstatus.h"

#include <cstdint>
#include <memory>
#include <string>

class SystemPowerManagement
{
  public:
    // `root` is the system class folder ("/sys/class"; fixture trees in tests).
    explicit SystemPowerManagement(std::string root = sys::kSysClassRoot);

    // Finds the backlight and takes the scheme; false (and unloaded) without one.
    bool Init();
    bool IsLoaded() const;
    void Reset();

    // Battery brightness in percent; 100 when it cannot be read.
    void GetBrightness(int32_t& index);
    // Writes the index as mains and battery brightness (the backlight cannot
    // go beyond 0..100) and re-applies the scheme.
    void SetBrightness(int32_t index);
    // Steps the brightness down or up by ten from its tens (no limit), then
    // reads it back into `index`.
    void BrightnessDown(int32_t& index);
    void BrightnessUp(int32_t& index);
    // The battery display-off time-out in minutes; 0 (never) when unloaded.
    int32_t GetDisplayTurnoffMinutes() const;
    void SetDisplayTurnoffMinutes(int32_t minutes);
    // The power button's action index for mains and battery.
    void PwrButton(int32_t index);
    void UpdatePowerScheme();

    // The scheme's values as written (seconds for the time-outs).
    struct Values {
        int32_t displayOffAc = 0, displayOffDc = 0;
        int32_t buttonAc = 0, buttonDc = 0;
        int32_t savedButton = 0; // the mains button action at Init
    };
    const Values& SchemeValues() const { return values_; }

  private:
    std::string root_;
    std::unique_ptr<sys::Backlight> backlight_; // the held scheme; none when unloaded
    Values values_;
};

// While a measurement shows its status the display stays on.
void KeepDisplayOn();
void AllowDisplayOff();
// True between KeepDisplayOn and AllowDisplayOff.
bool IsDisplayKeptOn();
