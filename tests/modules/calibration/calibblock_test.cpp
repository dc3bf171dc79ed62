/*
 * Checks the calibration block as raw bytes, the conversions around it, and its round trip through
 * the simulated board's flash. The first tests work on values alone; the fixture loads the
 * simulator as the FTDI driver and gives its test a control object that reads the flash directly
 * and makes access fail. Reading the flash that way keeps the write check independent of
 * ReadCalibBlock.
 */
#include "modules/calibration/calibblock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "device/links/ftdidriver.h"
#include "engine/sources/boardtable.h"
#include "kr7_test_paths.h"
#include "tests/support/boardsim_control.h"

namespace
{

TEST(CalibBlock, FieldsAreBigEndianAtTheirOffsets)
{
    CalibBlock block;
    block.SetAc(1, 1.0f);
    block.SetDc(3, -2.0f);
    block.SetDcZero(2, -1);
    block.SetBattery(0.5f);
    // 1.0f is 0x3F800000 in IEEE 754, so the high byte must come first; little-endian storage
    // would put 0x3F in byte 17 instead.
    EXPECT_EQ((std::array<uint8_t, 4>{block.bytes[14], block.bytes[15], block.bytes[16], block.bytes[17]}),
              (std::array<uint8_t, 4>{0x3F, 0x80, 0x00, 0x00}));
    EXPECT_EQ(block.bytes[62], 0xC0);
    EXPECT_EQ(block.bytes[70], 0xFF);
    EXPECT_EQ(block.bytes[71], 0xFF);
    EXPECT_EQ(block.bytes[75], 0x3F);
    EXPECT_EQ(block.Ac(1), 1.0f);
    EXPECT_EQ(block.Dc(3), -2.0f);
    EXPECT_EQ(block.DcZero(2), -1);
    EXPECT_EQ(block.Battery(), 0.5f);
    block.Seal();
    uint8_t x = 0;
    for (uint8_t b : block.bytes)
        x ^= b;
    EXPECT_EQ(x, 0);
}

TEST(CalibBlock, ConstantsAndConversions)
{
    float constant = 7.0f;
    EXPECT_TRUE(CalibConstant(100.0, 80.0, constant));
    EXPECT_FLOAT_EQ(constant, 1.25f);
    // Nothing usable to store: the caller's constant stays.
    for (double measured : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), 1e-300}) {
        // 100 / 1e-300 is about 1e302, far beyond the float range, so it is refused like a zero or
        // NaN reading.
        SCOPED_TRACE(measured);
        constant = 7.0f;
        EXPECT_FALSE(CalibConstant(100.0, measured, constant));
        EXPECT_EQ(constant, 7.0f);
    }
    struct Offset {
        double volts;
        int16_t count;
    };
    // One count is a millivolt: -0.5 goes to 0 and 1.5 to 2, so neither truncation nor rounding
    // halves away from zero would pass.
    for (const Offset o : {Offset{-0.0005, 0}, Offset{-0.001, -1}, Offset{0.0015, 2}, Offset{0.0, 0}})
        EXPECT_EQ(DcOffsetCount(o.volts), o.count) << o.volts;
    EXPECT_NEAR(BatteryVolts(0x8000), 4.275, 1e-12);
    // The integer division gives 251658, which stands for 50.00005 Hz, hence the tolerance.
    EXPECT_NEAR(TachoFrequency(12582912 / 50), 50.0, 1e-3);
    EXPECT_EQ(TachoFrequency(0), 0.0);
    for (const auto& [hz, kept] : {std::pair{0.0, 1.0}, {0.5, 1.0}, {55.5, 55.5}, {333.3, 111.0}})
        EXPECT_EQ(ClampStrobo(hz), kept) << hz;
    // NaN compares false with both limits, so it needs a case of its own.
    EXPECT_EQ(ClampStrobo(std::numeric_limits<double>::quiet_NaN()), 1.0);
}

TEST(CalibBlock, TemperatureTexts)
{
    // Both readings fit steps of 0.02 K: 32767 * 0.02 - 273.15 = 382.19, and 14658 gives 20.01.
    EXPECT_EQ(TemperatureText(0x7FFF), L"382.2 \u00B0C");
    EXPECT_EQ(TemperatureText(0x8000), L"error (0x8000)");
    EXPECT_EQ(TemperatureText(0xE12C), L"error I2C (0xe12c)");
    EXPECT_EQ(TemperatureText(14658), L"20.0 \u00B0C");
}

class CalibBlockFlash : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        FtdiDriver::Load(KR7_BOARDSIM_PATH);
        ASSERT_TRUE(FtdiDriver::IsLoaded());
        sim.reset(1);
        sim.setPace(0);
        BoardTable::Clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(sim.openHandles(), 0);
        FtdiDriver::Unload();
    }
    BoardSimControl sim;
};

TEST_F(CalibBlockFlash, WriteSealsVerifiesAndAFailedWriteLeavesTheFlash)
{
    CalibBlock block;
    ASSERT_EQ(ReadCalibBlock(block), FlashResult::Ok);
    block.SetAc(0, 1.125f);
    ASSERT_EQ(WriteCalibBlock(block), FlashResult::Ok);
    uint8_t flash[kCalibBlockSize];
    sim.flash(flash);
    CalibBlock stored;
    std::copy(flash, flash + kCalibBlockSize, stored.bytes.begin());
    EXPECT_EQ(stored.Ac(0), 1.125f);
    // The caller's block was not sealed here, so the comparison needs a sealed copy.
    CalibBlock sealed = block;
    sealed.Seal();
    EXPECT_EQ(stored.bytes, sealed.bytes);

    block.SetAc(0, 2.0f);
    sim.failWrites(0, 0xFE, 1);
    EXPECT_EQ(WriteCalibBlock(block), FlashResult::Failed);
    sim.flash(flash);
    std::copy(flash, flash + kCalibBlockSize, stored.bytes.begin());
    EXPECT_EQ(stored.Ac(0), 1.125f);

    sim.setAccessCode("WRONG12");
    EXPECT_EQ(ReadCalibBlock(block), FlashResult::Failed);
}

} // namespace
