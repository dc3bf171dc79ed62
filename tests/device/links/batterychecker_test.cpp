/*
 * Drives a battery checker with made-up power readings and checks its warnings, shutdown requests,
 * display texts and message boxes. The checker sees the machine only through hooks: Refresh pulls
 * the status from one hook, and the checker answers through the others, which here just record
 * what they are given. A reading changed in the test therefore has no effect until Refresh runs.
 * State carries over from one reading to the next, so the order of the readings matters. The last
 * test swaps the made-up status for one read from a fixture tree.
 */
#include "device/links/batterychecker.h"

#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A gauge whose status and window side are recorded.
struct Gauge {
    // The readStatus hook returns this field, so a test may write it directly and then call
    // Refresh, as the blink test does.
    sys::SystemPowerStatus status;
    std::vector<bool> timer;
    int shutdowns = 0;
    std::vector<uint32_t> boxes;
    int32_t answer = 0;
    // The hooks hold this object's address, so a Gauge must stay where it was built. The checker
    // is declared last, so the fields its hooks use are built before it and outlive it.
    BatteryChecker checker{BatteryChecker::Hooks{
        [this] { return status; }, [this](bool on) { timer.push_back(on); }, [this] { ++shutdowns; }, nullptr,
        [this](const std::wstring&, uint32_t flags) {
            boxes.push_back(flags);
            return answer;
        }}};

    // Feeds one reading and refreshes at once. Without charging the flag byte is 0, which also
    // means that a battery is present.
    void Set(uint8_t percent, bool charging, uint8_t acLine)
    {
        status.batteryLifePercent = percent;
        status.batteryFlag = charging ? sys::BATTERY_FLAG_CHARGING : 0;
        status.acLineStatus = acLine;
        checker.Refresh();
    }
};

// One Gauge takes all the steps, so a row depends on the rows before it. Without settings the
// warning starts at 6% and the shutdown at 4%, both inclusive: 7% is quiet and 6% warns. The
// shutdown count is a running total, not a count per row.
TEST(BatteryChecker, WarnsAndRequestsShutdownAtItsThresholds)
{
    MainLogCapture log;
    Gauge g;
    struct {
        uint8_t percent;
        bool charging;
        uint8_t acLine;
        bool warning;
        int shutdowns;
    } const steps[] = {
        {7, false, 0, false, 0},  {6, false, 0, true, 0}, {5, false, 1, true, 0}, // plugged: no shutdown
        {4, false, 1, true, 0},   {4, false, 0, true, 1}, {3, false, 0, true, 2}, // every change repeats it
        {3, true, 0, false, 2},   // charging stops the warning at once
        {4, false, 255, true, 2}, // an unknown mains status counts as plugged
    };
    for (const auto& s : steps) {
        g.Set(s.percent, s.charging, s.acLine);
        // The cast to int prints the percent as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(g.checker.IsWarning(), s.warning) << int(s.percent);
        EXPECT_EQ(g.shutdowns, s.shutdowns) << int(s.percent);
    }
    // The timer hook is called only when the warning changes: on at 6%, off when charging starts,
    // on again at the last step. The readings between make no further calls.
    EXPECT_EQ(g.timer, (std::vector<bool>{true, false, true}));
    // Three steps read 4%, but the shutdown line appears once, because only one of them was surely
    // off the mains.
    EXPECT_EQ(log.Count("battery low shutdown (4%)!!!"), 1);
    EXPECT_EQ(log.Count("battery low stopped"), 1);
    EXPECT_EQ(log.Count("battery: 5%, charging: no, plugged: yes, battery: yes"), 1);
}

TEST(BatteryChecker, BlinksOnlyWhileWarning)
{
    Gauge g;
    // 5% is below the warning threshold of 6%, so the ticks that follow may blink.
    g.Set(5, false, 0);
    g.checker.OnTimer();
    EXPECT_TRUE(g.checker.IsBlinkOn());
    g.checker.OnTimer();
    EXPECT_FALSE(g.checker.IsBlinkOn());
    // The third tick turns the blink on again, so the next check shows that charging clears it
    // rather than finding it already off.
    g.checker.OnTimer();
    g.status.batteryFlag = sys::BATTERY_FLAG_CHARGING;
    g.checker.Refresh();
    EXPECT_FALSE(g.checker.IsBlinkOn());
    g.checker.OnTimer(); // a late tick while charging keeps it off
    EXPECT_FALSE(g.checker.IsBlinkOn());
}

TEST(BatteryChecker, CapsThePercentAndSizesTheBar)
{
    Gauge g;
    // A reading above 100 is cut to 100 before the text, the bar and the band are worked out.
    g.Set(120, false, 1);
    EXPECT_EQ(g.checker.Percent(), 100);
    EXPECT_EQ(g.checker.PercentText(), L"100");
    EXPECT_EQ(g.checker.ChargeBarWidth(200), 200);
    EXPECT_EQ(g.checker.LevelBand(), 0);
    // 2% of 200 would be a width of 4, but the bar is kept at 5, so a nearly empty battery still
    // shows something.
    g.Set(2, false, 1);
    EXPECT_EQ(g.checker.ChargeBarWidth(200), 5);
    EXPECT_EQ(g.checker.LevelBand(), 2);
    // 11% of 200 is 22, above the smallest width. The band is the middle one, between 0 for a full
    // battery and 2 for a nearly empty one.
    g.Set(11, false, 1);
    EXPECT_EQ(g.checker.ChargeBarWidth(200), 22);
    EXPECT_EQ(g.checker.LevelBand(), 1);
}

// The status display's two lines show the last power status as the
// machine gave it: life times in seconds, the raw bytes in hexadecimal.
TEST(BatteryChecker, TheStatusLinesShowTheRawPowerStatus)
{
    // The raw text is mains, flag and percent, two lower-case hexadecimal digits each: 80% gives
    // 50. Values that Percent would cap or that mean unknown pass through unchanged, such as 255
    // as ff and a life of -1 as -1s.
    struct {
        uint8_t acLine, flag, percent;
        int32_t life, full;
        const wchar_t* lifeText;
        const wchar_t* rawText;
    } const cases[] = {
        {1, sys::BATTERY_FLAG_CHARGING, 80, 3600, 7200, L"3600s, 7200s", L"01, 08, 50"},
        {0, 0, 5, 120, 7200, L"120s, 7200s", L"00, 00, 05"},
        {255, sys::BATTERY_FLAG_NO_BATTERY, 255, -1, -1, L"-1s, -1s", L"ff, 80, ff"},
    };
    for (const auto& c : cases) {
        Gauge g;
        g.status.acLineStatus = c.acLine;
        g.status.batteryFlag = c.flag;
        g.status.batteryLifePercent = c.percent;
        g.status.batteryLifeTime = c.life;
        g.status.batteryFullLifeTime = c.full;
        g.checker.Refresh();
        EXPECT_EQ(g.checker.StatusLifeText(), c.lifeText);
        EXPECT_EQ(g.checker.StatusRawText(), c.rawText);
    }
}

// A true result means the caller must stop. With false as argument a low battery gives the stop
// box and always refuses; with true the ask box's answer decides, and only the cancel answer is
// shown to refuse. At 50% no box opens.
TEST(BatteryChecker, CheckBatteryStopsOrAsksOnlyWhenLow)
{
    Gauge g;
    g.Set(50, false, 0);
    EXPECT_FALSE(g.checker.CheckBattery(true));
    EXPECT_TRUE(g.boxes.empty());

    g.Set(5, false, 0);
    EXPECT_TRUE(g.checker.CheckBattery(false));
    g.answer = 8; // yes: go on
    EXPECT_FALSE(g.checker.CheckBattery(true));
    g.answer = BatteryChecker::kResultCancel;
    EXPECT_TRUE(g.checker.CheckBattery(true));
    EXPECT_EQ(g.boxes, (std::vector<uint32_t>{BatteryChecker::kBoxStop, BatteryChecker::kBoxAsk,
                                              BatteryChecker::kBoxAsk}));
}

// The key critical sets the warning threshold and shutdown the other one. A missing key or a value
// that is no number falls back to the default, 6 or 4.
TEST(BatteryChecker, ReadsThresholdsFromTheHardwareSettings)
{
    kr7test::TempDir dir;
    struct {
        const char* ini;
        int32_t warning;
        int32_t shutdown;
    } const cases[] = {
        {"[BATTERY LEVELS]\ncritical=12\nshutdown=8\n", 12, 8},
        {"[BATTERY LEVELS]\ncritical=high\n", 6, 4},
        {"", 6, 4},
    };
    for (const auto& c : cases) {
        kr7test::write_bytes(dir / "hw.ini", c.ini);
        // A new Gauge per case keeps the thresholds of the case before from hiding a default that
        // was not applied.
        Gauge g;
        g.checker.Create((dir / "hw.ini").wstring());
        EXPECT_EQ(g.checker.WarningThreshold(), c.warning) << c.ini;
        EXPECT_EQ(g.checker.ShutdownThreshold(), c.shutdown) << c.ini;
    }
}

// Hooks that read the status of a fixture tree and nothing else.
BatteryChecker::Hooks reading(const std::string& tree)
{
    BatteryChecker::Hooks hooks;
    // The tree's name is captured by value, because the hook is called after this function's
    // parameter is gone.
    hooks.readStatus = [tree] {
        return sys::GetSystemPowerStatus(kr7test::fixture("power/" + tree).string());
    };
    return hooks;
}

TEST(BatteryChecker, ReadsTheMachineStatusFromAFixtureTree)
{
    BatteryChecker checker(reading("discharging"));
    checker.Refresh();
    EXPECT_EQ(checker.Percent(), 30);
    EXPECT_FALSE(checker.IsCharging());
    EXPECT_FALSE(checker.IsPlugged());
    EXPECT_TRUE(checker.IsPresent());

    // A machine without a battery must run on the mains, so it counts as plugged.
    BatteryChecker none(reading("nobattery"));
    none.Refresh();
    EXPECT_FALSE(none.IsPresent());
    EXPECT_TRUE(none.IsPlugged());
}

} // namespace
