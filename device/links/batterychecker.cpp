/*
 * Watches the system's battery status and turns changes in it into a blinking low-battery warning,
 * repaints and a shutdown request, all through hooks. Refresh reads the status and passes it to
 * Update, which acts only when a value differs from the last one. The timer and both battery
 * queries go through Refresh first, so they answer from a new reading. Create loads the two levels
 * and takes the first reading.
 */
#include "device/links/batterychecker.h"

#include "core/log/logger.h"
#include "platform/sys/profile.h"
#include "text/langtexts.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <utility>

BatteryChecker::BatteryChecker(Hooks hooks) : hooks_(std::move(hooks))
{
    if (!hooks_.readStatus)
        hooks_.readStatus = [] { return sys::GetSystemPowerStatus(); };
}

void BatteryChecker::Create(const std::wstring& hwIniFile)
{
    warningLevel_ = kDefaultWarning;
    shutdownLevel_ = kDefaultShutdown;
    sys::ReadProfileInt(kSection, L"critical", warningLevel_, hwIniFile.c_str());
    sys::ReadProfileInt(kSection, L"shutdown", shutdownLevel_, hwIniFile.c_str());
    warning_ = false;
    blink_ = false;
    // No reading can be -1, so the first Refresh always counts as a change and the levels are
    // applied at once.
    percent_ = -1;
    charging_ = false;
    Refresh();
}

void BatteryChecker::Refresh()
{
    status_ = hooks_.readStatus();
    // A percentage above 100, such as 255 for unknown, counts as full and so raises neither
    // warning nor shutdown.
    const int32_t percent = std::min<int32_t>(status_.batteryLifePercent, 100);
    const bool charging = (status_.batteryFlag & sys::BATTERY_FLAG_CHARGING) != 0;
    // An unknown mains status (255) counts as plugged.
    const bool plugged = status_.acLineStatus != 0;
    const bool present = (status_.batteryFlag & sys::BATTERY_FLAG_NO_BATTERY) == 0;
    if (Update(percent, charging, plugged, present) && hooks_.repaint)
        hooks_.repaint();
}

bool BatteryChecker::Update(int32_t percent, bool charging, bool plugged, bool present)
{
    percent = std::min(percent, 100);
    if (percent == percent_ && charging == charging_ && plugged == plugged_ && present == present_)
        return false;
    percent_ = percent;
    charging_ = charging;
    plugged_ = plugged;
    present_ = present;
    auto yes = [](bool b) { return b ? L"yes" : L"no"; };
    MainLog.LogFormat(0, L"battery: %d%%, charging: %ls, plugged: %ls, battery: %ls", percent_,
                      yes(charging_), yes(plugged_), yes(present_));
    text_ = std::to_wstring(percent_);

    if (warning_) {
        // The warning starts at the level itself and ends only above it or on charging: with level
        // 10, a reading of 10 starts it and 11 ends it.
        if (percent_ > warningLevel_ || charging_) {
            if (hooks_.blinkTimer)
                hooks_.blinkTimer(false);
            blink_ = false;
            warning_ = false;
            MainLog.Log(0, L"battery low stopped");
        }
    } else if (percent_ <= warningLevel_ && !charging_) {
        warning_ = true;
        if (hooks_.blinkTimer)
            hooks_.blinkTimer(true);
        MainLog.Log(0, L"battery low");
    }

    // Mains power prevents the shutdown even when the battery is not charging, though the warning
    // still shows. The request is posted again for each changed reading that meets this test, for
    // example at 5 and then at 4 percent.
    if (percent_ <= shutdownLevel_ && !charging_ && !plugged_) {
        MainLog.LogFormat(0, L"battery low shutdown (%d%%)!!!", percent_);
        if (hooks_.postShutdown)
            hooks_.postShutdown();
    }
    return true;
}

void BatteryChecker::OnTimer()
{
    blink_ = !blink_;
    // Keeps the blink phase off once the level has recovered, whatever the toggle gave.
    if (percent_ > warningLevel_ || charging_)
        blink_ = false;
    if (hooks_.repaint)
        hooks_.repaint();
    Refresh();
}

bool BatteryChecker::IsLow()
{
    Refresh();
    return warning_;
}

// True means that the measurement must not go on: always on a low battery when not asking, and on
// Cancel when asking.
bool BatteryChecker::CheckBattery(bool ask)
{
    Refresh();
    if (!warning_)
        return false;
    const std::wstring& text = lang::Messages::BatteryLow();
    if (!ask) {
        if (hooks_.messageBox)
            hooks_.messageBox(text, kBoxStop);
        return true;
    }
    // Without a box to ask, the measurement stops rather than run on a low battery.
    return !hooks_.messageBox || hooks_.messageBox(text, kBoxAsk) == kResultCancel;
}

int32_t BatteryChecker::ChargeBarWidth(int32_t bodyWidth) const
{
    // A body 40 wide at 55 percent gives 22; at 3 percent the 1 is raised to 5, so the bar stays
    // visible. The -1 from before any reading counts as 0.
    return std::max(bodyWidth * std::max(percent_, 0) / 100, 5);
}

int32_t BatteryChecker::LevelBand() const
{
    // Both bounds belong to the lower band: exactly kLevelHigh gives 1 and exactly kLevelLow gives
    // 2.
    if (percent_ > kLevelHigh)
        return 0;
    if (percent_ > kLevelLow)
        return 1;
    return 2;
}

std::wstring BatteryChecker::StatusLifeText() const
{
    wchar_t text[48];
    std::swprintf(text, std::size(text), L"%ds, %ds", static_cast<int>(status_.batteryLifeTime),
                  static_cast<int>(status_.batteryFullLifeTime));
    return text;
}

std::wstring BatteryChecker::StatusRawText() const
{
    wchar_t text[32];
    // Shows the values as read, before the limit to 100, so an unknown percentage appears as ff.
    std::swprintf(text, std::size(text), L"%02x, %02x, %02x", unsigned{status_.acLineStatus},
                  unsigned{status_.batteryFlag}, unsigned{status_.batteryLifePercent});
    return text;
}
