#pragma once
// The machine's power facts in the shape of the Win32 power status, read from
// the kernel's class folders: "power_supply" (mains adapters and batteries)
// and "backlight" (the display's brightness). The class root is a parameter,
// so tests read fixture trees; the program uses "/sys/class".

#include <cstdint>
#include <optional>
#include <string>

namespace sys
{

inline constexpr const char* kSysClassRoot = "/sys/class";

// Battery flag bits and special values, as the Win32 status reports them.
enum PowerFlags : uint8_t {
    BATTERY_FLAG_HIGH = 1,
    BATTERY_FLAG_LOW = 2,
    BATTERY_FLAG_CRITICAL = 4,
    BATTERY_FLAG_CHARGING = 8,
    BATTERY_FLAG_NO_BATTERY = 128,
    POWER_STATUS_UNKNOWN = 255, // mains status, battery flag or percentage not known
};

struct SystemPowerStatus {
    uint8_t acLineStatus = POWER_STATUS_UNKNOWN; // 0 offline, 1 online, 255 unknown
    uint8_t batteryFlag = POWER_STATUS_UNKNOWN;  // PowerFlags bits
    uint8_t batteryLifePercent = POWER_STATUS_UNKNOWN;
    int32_t batteryLifeTime = -1;     // seconds left, -1 not known
    int32_t batteryFullLifeTime = -1; // seconds on a full charge, -1 not known
};

// The status from `root`/power_supply: the first battery (type "Battery",
// in name order) gives the percentage ("capacity", else energy or charge now
// over full), the charging bit ("status" "Charging") and the life times
// (energy or charge over the present draw); mains adapters (type "Mains",
// "USB") give the line status ("online"). Without a battery the flag is
// BATTERY_FLAG_NO_BATTERY; without any supply folder everything is unknown.
SystemPowerStatus GetSystemPowerStatus(const std::string& root = kSysClassRoot);

// The display's backlight: the first device under `root`/backlight.
class Backlight
{
  public:
    explicit Backlight(std::string root = kSysClassRoot);

    // A device was found.
    bool IsAvailable() const { return !device_.empty(); }
    // The device's folder name, empty when none.
    const std::string& Name() const { return name_; }
    // Brightness in percent of the device's maximum, rounded; none when it
    // cannot be read.
    std::optional<int32_t> GetPercent() const;
    // Writes `percent` (limited to 0..100, since the device cannot go beyond
    // its range) as the nearest raw level; false when it cannot be written.
    bool SetPercent(int32_t percent) const;

  private:
    std::string device_; // folder of the device, empty when none
    std::string name_;
};

} // namespace sys
