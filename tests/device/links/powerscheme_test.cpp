/*
 * Runs SystemPowerManagement against a temporary copy of a power fixture tree, so brightness and
 * display settings can be changed without touching the host. The tests write a raw brightness
 * file, call the class, then compare the file with the value handed back. A last test uses a tree
 * on which Init() fails and checks what the calls then do.
 */
#include "device/links/powerscheme.h"

#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

// A copy of the fixture tree whose backlight stands at `brightness` of 100.
class PowerSchemeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::filesystem::copy(kr7test::fixture("power/charging"), dir.path(),
                              std::filesystem::copy_options::recursive);
        // With a maximum of 100, the raw file value and the brightness index are the same number,
        // so the table below can compare both directly.
        kr7test::write_bytes(dir / "backlight/intel_backlight/max_brightness", "100\n");
    }
    void SetRaw(int value)
    {
        kr7test::write_bytes(dir / "backlight/intel_backlight/brightness", std::to_string(value) + "\n");
    }
    std::string Raw() { return kr7test::read_bytes(dir / "backlight/intel_backlight/brightness"); }

    kr7test::TempDir dir;
};

TEST_F(PowerSchemeTest, StepsBrightnessFromItsTensAndReadsItBack)
{
    // The step is taken from the tens digit: 95 gives 9, one up is 10, so 100 is written. 47 gives
    // 4, one down is 3, so 30 is written, not 37.
    SystemPowerManagement power(dir.path().string());
    ASSERT_TRUE(power.Init());
    struct {
        int start;
        bool up;
        const char* written;
        int32_t readBack;
    } const steps[] = {
        {95, true, "100\n", 100},
        {100, true, "100\n", 100}, // 110 asked, the device stops at its top
        {47, false, "30\n", 30},
        {5, false, "0\n", 0}, // -10 asked
    };
    for (const auto& s : steps) {
        SetRaw(s.start);
        // No step yields -1, so a call that left the index unset would fail the comparison.
        int32_t index = -1;
        if (s.up)
            power.BrightnessUp(index);
        else
            power.BrightnessDown(index);
        EXPECT_EQ(Raw(), s.written) << s.start;
        EXPECT_EQ(index, s.readBack) << s.start;
    }
}

TEST_F(PowerSchemeTest, WritesDisplayTimeOutInSecondsForMainsAndBattery)
{
    MainLogCapture log;
    SystemPowerManagement power(dir.path().string());
    ASSERT_TRUE(power.Init());
    power.SetDisplayTurnoffMinutes(3);
    // 3 minutes times 60 gives 180 seconds, stored alike for both supplies.
    EXPECT_EQ(power.SchemeValues().displayOffAc, 180);
    EXPECT_EQ(power.SchemeValues().displayOffDc, 180);
    EXPECT_EQ(power.GetDisplayTurnoffMinutes(), 3);
    power.PwrButton(2);
    EXPECT_EQ(power.SchemeValues().buttonAc, 2);
    EXPECT_EQ(power.SchemeValues().buttonDc, 2);
    EXPECT_EQ(log.Count("SystemPowerManagement::SetDisplayTurnoffMinutes: value = 3"), 1);
    EXPECT_EQ(log.Count("SystemPowerManagement::UpdatePowerScheme intel_backlight OK"), 2);
}

TEST(PowerScheme, StaysUnloadedWithoutABacklight)
{
    MainLogCapture log;
    SystemPowerManagement power(kr7test::fixture("power/discharging").string());
    EXPECT_FALSE(power.Init());
    EXPECT_FALSE(power.IsLoaded());
    // Starts at 0 so that the 100 expected below must come from GetBrightness().
    int32_t index = 0;
    power.GetBrightness(index);
    EXPECT_EQ(index, 100);
    power.SetDisplayTurnoffMinutes(5);
    EXPECT_EQ(power.GetDisplayTurnoffMinutes(), 0);
    EXPECT_EQ(log.Count("Scheme NOT loaded"), 1);
}

} // namespace
