/*
 * Reads mains, battery and backlight state from folder trees prepared as fixtures, so no real
 * hardware is involved. The status rows name a tree and the values expected from it; the backlight
 * test works on a copy because it writes.
 */
#include "platform/sys/powerstatus.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

std::string tree(const std::string& name)
{
    return kr7test::fixture("power/" + name).string();
}

// In the expected values 255 stands for an unknown byte and -1 for an unknown time; times are in
// seconds.
struct StatusCase {
    const char* tree;
    uint8_t acLine;
    uint8_t flag;
    uint8_t percent;
    int32_t lifeTime;
    int32_t fullLifeTime;
};

class PowerStatusTrees : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(PowerStatusTrees, ReadsTheStatusOfTheTree)
{
    const StatusCase& c = GetParam();
    const sys::SystemPowerStatus s = sys::GetSystemPowerStatus(tree(c.tree));
    EXPECT_EQ(s.acLineStatus, c.acLine);
    EXPECT_EQ(s.batteryFlag, c.flag);
    EXPECT_EQ(s.batteryLifePercent, c.percent);
    EXPECT_EQ(s.batteryLifeTime, c.lifeTime);
    EXPECT_EQ(s.batteryFullLifeTime, c.fullLifeTime);
}

INSTANTIATE_TEST_SUITE_P(Trees, PowerStatusTrees,
                         ::testing::Values(
                             // 5 % on mains, charging: low (critical only below 5 %) and charging.
                             StatusCase{"charging", 1, sys::BATTERY_FLAG_LOW | sys::BATTERY_FLAG_CHARGING, 5,
                                        -1, -1},
                             // 15 of 50 Wh at 10 W: 30 %, 1.5 h left of 5 h.
                             StatusCase{"discharging", 0, sys::BATTERY_FLAG_LOW, 30, 5400, 18000},
                             // A battery slot without its battery.
                             StatusCase{"nobattery", 1, sys::BATTERY_FLAG_NO_BATTERY, 255, -1, -1},
                             // No supply folder at all.
                             StatusCase{"missing", 255, 255, 255, -1, -1}));

TEST(Backlight, ReadsAndWritesPercentOfTheMaximum)
{
    kr7test::TempDir dir;
    // Copied so that writing the brightness leaves the fixture as it is for the status test that
    // reads the same tree.
    std::filesystem::copy(tree("charging"), dir.path(), std::filesystem::copy_options::recursive);
    sys::Backlight light(dir.path().string());
    ASSERT_TRUE(light.IsAvailable());
    EXPECT_EQ(light.Name(), "intel_backlight");
    // The -1 makes a missing value fail the comparison instead of throwing.
    EXPECT_EQ(light.GetPercent().value_or(-1), 95); // 1140 of 1200

    struct {
        int32_t percent;
        const char* raw;
    } const writes[] = {{40, "480\n"}, {110, "1200\n"}, {-10, "0\n"}};
    // Percentages are limited to 0 to 100 before scaling: 40 gives 1200 * 40 / 100 = 480, 110
    // gives the full 1200 and -10 gives 0. Each write replaces the whole content, closing newline
    // included.
    for (const auto& w : writes) {
        EXPECT_TRUE(light.SetPercent(w.percent));
        EXPECT_EQ(kr7test::read_bytes(dir / "backlight/intel_backlight/brightness"), w.raw) << w.percent;
    }
}

TEST(Backlight, IsNotAvailableWithoutADevice)
{
    // This tree has a battery but no backlight; reading gives no value and writing reports
    // failure.
    sys::Backlight light(tree("discharging"));
    EXPECT_FALSE(light.IsAvailable());
    EXPECT_FALSE(light.GetPercent());
    EXPECT_FALSE(light.SetPercent(50));
}

} // namespace
