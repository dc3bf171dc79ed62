/*
 * Sets the display brightness through a backlight and keeps the time-out and button values in
 * memory. Init has to find a backlight first; until then the setters return without effect,
 * GetBrightness gives 100 and the time-out reads 0. Reset drops the backlight but leaves values_
 * alone, so the values outlive a new Init. The display-on flag at the end belongs to the process,
 * not to the object.
 */
#include "device/links/powerscheme.h"

#include "core/log/logger.h"

#include <atomic>
#include <utility>

SystemPowerManagement::SystemPowerManagement(std::string root) : root_(std::move(root)) {}

bool SystemPowerManagement::Init()
{
    // Done first, so that a failed second Init leaves the object unloaded instead of holding the
    // old backlight.
    Reset();
    MainLog.Log(0, L"Initializing power management");
    auto backlight = std::make_unique<sys::Backlight>(root_);
    if (!backlight->IsAvailable()) {
        MainLog.Log(0, L"Scheme NOT loaded");
        return false;
    }
    backlight_ = std::move(backlight);
    MainLog.Log(0, L"Scheme loaded");
    MainLog.LogFormat(0, L"Scheme name = %hs", backlight_->Name().c_str());
    // Taken from values_, not read from the system: 0 at the first Init, later the last index
    // PwrButton stored.
    values_.savedButton = values_.buttonAc;
    return true;
}

bool SystemPowerManagement::IsLoaded() const
{
    return backlight_ != nullptr;
}

void SystemPowerManagement::Reset()
{
    backlight_.reset();
}

void SystemPowerManagement::GetBrightness(int32_t& index)
{
    index = 100;
    if (!IsLoaded())
        return;
    const std::optional<int32_t> percent = backlight_->GetPercent();
    if (!percent) {
        MainLog.Log(0, L"GetBrightness PowerReadDCValueIndex ERROR");
        return;
    }
    index = *percent;
}

void SystemPowerManagement::SetBrightness(int32_t index)
{
    if (!IsLoaded())
        return;
    MainLog.LogFormat(0, L"SystemPowerManagement::SetBrightness: index = %d", index);
    // One backlight serves mains and battery alike.
    if (!backlight_->SetPercent(index))
        MainLog.Log(0, L"SetBrightness PowerWriteDCValueIndex ERROR");
    UpdatePowerScheme();
}

void SystemPowerManagement::BrightnessDown(int32_t& index)
{
    int32_t b = 100;
    GetBrightness(b);
    // The integer division drops the units first: 47 becomes 40 and then 30, while 5 gives -10.
    SetBrightness(b / 10 * 10 - 10);
    GetBrightness(index);
}

void SystemPowerManagement::BrightnessUp(int32_t& index)
{
    int32_t b = 100;
    GetBrightness(b);
    // 47 gives 50, and 100 gives 110; the caller gets the value read back below, not this one.
    SetBrightness(b / 10 * 10 + 10);
    GetBrightness(index);
}

int32_t SystemPowerManagement::GetDisplayTurnoffMinutes() const
{
    return IsLoaded() ? values_.displayOffDc / 60 : 0;
}

void SystemPowerManagement::SetDisplayTurnoffMinutes(int32_t minutes)
{
    if (!IsLoaded())
        return;
    MainLog.LogFormat(0, L"SystemPowerManagement::SetDisplayTurnoffMinutes: value = %d", minutes);
    values_.displayOffAc = minutes * 60;
    values_.displayOffDc = minutes * 60;
    UpdatePowerScheme();
}

void SystemPowerManagement::PwrButton(int32_t index)
{
    if (!IsLoaded())
        return;
    MainLog.LogFormat(0, L"SystemPowerManagement::PwrButton: index = %d", index);
    values_.buttonAc = index;
    values_.buttonDc = index;
    UpdatePowerScheme();
}

void SystemPowerManagement::UpdatePowerScheme()
{
    if (!IsLoaded())
        return;
    MainLog.LogFormat(0, L"SystemPowerManagement::UpdatePowerScheme %hs OK", backlight_->Name().c_str());
}

namespace
{
// A flag, not a count: one AllowDisplayOff undoes several KeepDisplayOn calls.
std::atomic<bool> g_displayKeptOn{false};
}

void KeepDisplayOn()
{
    g_displayKeptOn = true;
}

void AllowDisplayOff()
{
    g_displayKeptOn = false;
}

bool IsDisplayKeptOn()
{
    return g_displayKeptOn;
}
