// The sensor calibration record: its 40-byte block and the first-real rule.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/base/sensor.h"
#include "core/base/sensorcalib.h"
#include "tests/support/record_bytes.h"

using namespace k7700;

TEST(SensorCalib, BlockAndFirstRealRule)
{
    SensorCalib calib;
    calib.factor = 2.0f;
    calib.version = 9;
    calib.real_a = 3.0;
    calib.value = 4;
    recbytes::Bytes expected;
    expected.u32(40).f32(2.0f).u32(1).f64(3.0).f64(0.5).u32(4).f64(1.0);
    const std::vector<uint8_t> bytes = recbytes::written(calib);
    EXPECT_EQ(bytes, expected.data);
    SensorCalib back;
    ASSERT_TRUE(recbytes::read_back(bytes, back));
    EXPECT_EQ(back, calib);

    // A first real of 1.0 is taken from the word after the float.
    recbytes::Bytes older;
    older.u32(40).f32(1.0f).u32(7).f64(1.0).f64(0.5).u32(0).f64(1.0);
    ASSERT_TRUE(recbytes::read_back(older.data, back));
    EXPECT_EQ(back.real_a, 7.0);

    SensorCalib nan1;
    SensorCalib nan2;
    nan1.real_b = nan2.real_b = std::nan("");
    EXPECT_EQ(nan1, nan2);
    nan2.real_c = 2.0;
    EXPECT_NE(nan1, nan2);
}

TEST(SensorCalib, ToTachoIsTheTachoRecordOfTheSameBlock)
{
    SensorCalib calib;
    calib.factor = 0.25f;
    calib.real_a = 60.0;
    calib.real_b = 2.5;
    calib.value = 1;
    calib.real_c = 0.5;
    const SensorTacho tacho = calib.ToTacho();
    EXPECT_EQ(tacho.trigThreshold, 0.25f);
    EXPECT_EQ(tacho.ppr, 60.0);
    EXPECT_EQ(tacho.minSpeedHz, 2.5);
    EXPECT_EQ(tacho.trigEdge, 1);
    EXPECT_EQ(tacho.speedCoef, 0.5);
    // The stored block read as a tacho record gives the same record.
    SensorTacho stored;
    ASSERT_TRUE(recbytes::read_back(recbytes::written(calib), stored));
    EXPECT_EQ(stored, tacho);
    EXPECT_EQ(SensorCalib().ToTacho(), SensorTacho::Default());
}
