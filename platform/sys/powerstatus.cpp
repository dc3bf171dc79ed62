/*
 * Reads small text files below a class root and turns them into a battery and mains status and a
 * display brightness. read_attribute and read_number turn an unreadable or malformed file into an
 * empty optional, so one missing attribute does not fail the whole call. GetSystemPowerStatus
 * walks the supplies in name order, lets read_battery fill in the first battery and settles the
 * line status last, since that may depend on the battery's state. Backlight picks its device once
 * in the constructor, and later calls read the levels afresh.
 */
#include "platform/sys/powerstatus.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace sys
{

namespace
{

namespace fs = std::filesystem;

// The first line of a class attribute file, without its line end; none when
// the file cannot be read.
std::optional<std::string> read_attribute(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// The whole text must be one number: "87" is read, while "87%" gives none because stoll stops
// before the end. stoll throws when there are no digits or the value does not fit, and the catch
// turns that into none as well.
std::optional<int64_t> read_number(const fs::path& file)
{
    const std::optional<std::string> text = read_attribute(file);
    if (!text || text->empty())
        return std::nullopt;
    std::size_t used = 0;
    try {
        const long long value = std::stoll(*text, &used);
        if (used != text->size())
            return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The subfolders of `folder` in name order; none when it is missing.
std::vector<fs::path> sorted_entries(const fs::path& folder)
{
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Now and full amounts of one battery: energy (µWh) or, on batteries that
// count charge, charge (µAh); the draw in the matching unit per hour.
struct BatteryAmounts {
    std::optional<int64_t> now, full, draw;
};

BatteryAmounts read_amounts(const fs::path& battery)
{
    BatteryAmounts a;
    a.now = read_number(battery / "energy_now");
    // energy_now decides the unit for all three amounts; falling back field by field could divide
    // an energy by a current.
    if (a.now) {
        a.full = read_number(battery / "energy_full");
        a.draw = read_number(battery / "power_now");
        return a;
    }
    a.now = read_number(battery / "charge_now");
    a.full = read_number(battery / "charge_full");
    a.draw = read_number(battery / "current_now");
    return a;
}

int32_t hours_to_seconds(int64_t amount, int64_t draw)
{
    // Callers pass a draw above zero and an amount of at least zero. 30000000 µWh at 10000000 µW
    // last 3 hours, so 10800 seconds. The range is tested as a double because converting a value
    // too large for int32_t is undefined.
    const double seconds = static_cast<double>(amount) / static_cast<double>(draw) * 3600.0;
    return seconds < 2147483647.0 ? static_cast<int32_t>(seconds) : -1;
}

// Reads one battery into `status`; returns its "status" text.
std::string read_battery(const fs::path& battery, SystemPowerStatus& status)
{
    std::optional<int64_t> percent = read_number(battery / "capacity");
    const BatteryAmounts a = read_amounts(battery);
    // The reported capacity wins; this quotient is the fallback and rounds down: 20000000 of
    // 48000000 gives 41.
    if (!percent && a.now && a.full && *a.full > 0)
        percent = *a.now * 100 / *a.full;
    const std::string state = read_attribute(battery / "status").value_or("");
    const bool charging = state == "Charging";

    uint8_t flag = 0;
    if (percent) {
        // The upper limit is 254 because 255 stands for an unknown percentage.
        const int64_t p = std::clamp<int64_t>(*percent, 0, 254);
        status.batteryLifePercent = static_cast<uint8_t>(p);
        // The Win32 bands: high above 66 %, low below 33 %, critical below 5 %.
        if (p > 66)
            flag |= BATTERY_FLAG_HIGH;
        // Critical adds to low: 3 % sets both bits, 2 | 4 = 6. From 33 to 66 % no band bit is set.
        if (p < 33)
            flag |= BATTERY_FLAG_LOW;
        if (p < 5)
            flag |= BATTERY_FLAG_CRITICAL;
    }
    if (charging)
        flag |= BATTERY_FLAG_CHARGING;
    status.batteryFlag = flag;

    // A life time makes sense only while the battery is being drained; otherwise both fields keep
    // -1, as they do when the draw is missing or zero.
    if (state == "Discharging" && a.draw && *a.draw > 0) {
        if (a.now && *a.now >= 0)
            status.batteryLifeTime = hours_to_seconds(*a.now, *a.draw);
        if (a.full && *a.full >= 0)
            status.batteryFullLifeTime = hours_to_seconds(*a.full, *a.draw);
    }
    return state;
}

} // namespace

SystemPowerStatus GetSystemPowerStatus(const std::string& root)
{
    SystemPowerStatus status;
    const fs::path folder = fs::path(root) / "power_supply";
    std::error_code ec;
    // Without the folder the defaults stay, so the battery flag is unknown; with a folder but no
    // battery it becomes BATTERY_FLAG_NO_BATTERY below.
    if (!fs::is_directory(folder, ec))
        return status;

    bool batteryFound = false;
    bool mainsFound = false;
    bool online = false;
    std::string batteryState;
    for (const fs::path& supply : sorted_entries(folder)) {
        const std::string type = read_attribute(supply / "type").value_or("");
        if (type == "Battery") {
            // A battery slot that reports its battery absent is no battery.
            if (batteryFound || read_number(supply / "present").value_or(1) == 0)
                continue;
            batteryFound = true;
            batteryState = read_battery(supply, status);
        } else if (type == "Mains" || type == "USB") {
            const std::optional<int64_t> on = read_number(supply / "online");
            // An adapter without a readable "online" does not count as found, which leaves the
            // battery's state to decide the line status.
            if (!on)
                continue;
            mainsFound = true;
            online = online || *on != 0;
        }
    }
    if (!batteryFound)
        status.batteryFlag = BATTERY_FLAG_NO_BATTERY;
    if (mainsFound)
        status.acLineStatus = online ? 1 : 0;
    else if (batteryFound)
        // Without an adapter entry the battery tells: discharging means no
        // mains, charging or full means mains.
        status.acLineStatus = batteryState == "Discharging"                          ? 0
                              : batteryState == "Charging" || batteryState == "Full" ? 1
                                                                                     : POWER_STATUS_UNKNOWN;
    return status;
}

Backlight::Backlight(std::string root)
{
    for (const fs::path& entry : sorted_entries(fs::path(root) / "backlight")) {
        if (read_number(entry / "max_brightness").value_or(0) > 0) {
            device_ = entry.string();
            name_ = entry.filename().string();
            return;
        }
    }
}

std::optional<int32_t> Backlight::GetPercent() const
{
    if (device_.empty())
        return std::nullopt;
    const std::optional<int64_t> level = read_number(fs::path(device_) / "brightness");
    const std::optional<int64_t> max = read_number(fs::path(device_) / "max_brightness");
    if (!level || !max || *max <= 0)
        return std::nullopt;
    return static_cast<int32_t>(std::lround(static_cast<double>(*level) * 100.0 / static_cast<double>(*max)));
}

bool Backlight::SetPercent(int32_t percent) const
{
    if (device_.empty())
        return false;
    const std::optional<int64_t> max = read_number(fs::path(device_) / "max_brightness");
    if (!max || *max <= 0)
        return false;
    // With a maximum of 937, 50 % is 468.5 and becomes 469; reading that back gives 50.05, rounded
    // to 50.
    const int64_t level = std::llround(std::clamp(percent, 0, 100) * static_cast<double>(*max) / 100.0);
    std::ofstream out(fs::path(device_) / "brightness", std::ios::trunc);
    out << level << '\n';
    // The stream buffers the text, so a refused write may show only at the flush; testing the
    // stream before it could report success too early.
    out.flush();
    return static_cast<bool>(out);
}

} // namespace sys
