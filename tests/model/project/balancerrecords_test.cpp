// Balancer project records: the hand-laid files, sizes, the averages rule of
// older records, and the operations on runs.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "model/project/balancerrecords.h"
#include "tests/model/project/project_testutil.h"
#include "tests/support/record_bytes.h"

using namespace k7700;
using projecttest::fixture_bytes;
using projecttest::put_u32;
using projecttest::read_from;

TEST(BalancerRecord, HandLaidFileDecodes)
{
    // The pointer is a marker that is only compared: reading must leave owner as it was and not
    // follow it. EffectiveDetection does follow owner, so it must not be called on this record.
    BalancerRecord record(reinterpret_cast<void*>(0x1));
    bool atEnd = false;
    ASSERT_TRUE(read_from(fixture_bytes("balancer_record.bin"), record, nullptr, &atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(record.owner, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(record.rotor_kind, 1);
    EXPECT_EQ(record.detection, 5u);
    EXPECT_EQ(record.balancing_speed, 0.5);
    EXPECT_EQ(record.amplitude_unit, units::ips);
    EXPECT_EQ(record.mass_unit, units::oz);
    EXPECT_EQ(record.quality_grade, 3.5);
    EXPECT_EQ(sys::filetime_to_u64(record.time), 132500000000000000u);
    EXPECT_EQ(record.rotor_mass_unit, units::lb);
    EXPECT_EQ(record.radius_unit, units::in);
    EXPECT_EQ(record.angles_against_rotation, 1); // stored 2
    EXPECT_EQ(record.operating_speed, 5.5);
    EXPECT_EQ(record.unbalance_unit, Unit(UNIT_OUNCE_METER, kNoPrefix));
    EXPECT_EQ(record.keep_trial_temporarily, 1); // stored 7
    EXPECT_EQ(record.averages, 4u);
    EXPECT_EQ(record.legacy_averages, 0); // kept: averages was not 0 or 1
    EXPECT_EQ(record.sliding_blocks_number, 8);
}

TEST(BalancerRecord, DefaultRoundTripAndOlderRecords)
{
    BalancerRecord record;
    // Writing changes the record as well: it fills the time. The comparison with the copy read
    // back therefore needs this same record after writing, not a new one.
    const std::vector<uint8_t> bytes = recbytes::written(record);
    ASSERT_EQ(bytes.size(), 316u);
    EXPECT_NE(sys::filetime_to_u64(record.time), 0u); // set by writing
    BalancerRecord back;
    ASSERT_TRUE(read_from(bytes, back));
    EXPECT_EQ(back, record);

    // An older record ends before averages and holds 0 in the legacy byte.
    BalancerRecord old;
    std::vector<uint8_t> shorter = recbytes::written(old);
    // Byte 34 is the legacy averages byte. The block is cut to 304 bytes, and its size word is set
    // to match. The legacy 0 is read as 1, while the missing averages field gives 0.
    shorter[34] = 0;
    shorter.resize(316 - 12);
    put_u32(shorter, 0, 316 - 12);
    ASSERT_TRUE(read_from(shorter, back));
    EXPECT_EQ(back.averages, 0u);
    EXPECT_EQ(back.legacy_averages, 1);
    EXPECT_EQ(back.sliding_blocks_number, 3);
}

TEST(BalancerRecord, WriterNormalisesLegacyAveragesRotationAndLook)
{
    struct Case {
        uint32_t averages, rotation, look;
        uint8_t legacyByte;
        uint32_t rotationRead, lookRead;
    };
    // Rotation is valid from 0 to 2 and look from 0 to 1. The legacy byte follows averages up to
    // 255, while the 32-bit field keeps the full number, so 300 still reads back as 300.
    const Case cases[] = {
        {300, 1, 1, 255, 1, 1}, // averages above 255: the legacy byte saturates
        {7, 3, 2, 7, 0, 0},     // out-of-range rotation and look are written as 0
        {0, 2, 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        BalancerRecord record;
        record.averages = c.averages;
        record.rotation = c.rotation;
        record.look = c.look;
        const std::vector<uint8_t> bytes = recbytes::written(record);
        EXPECT_EQ(bytes[34], c.legacyByte) << c.averages;
        EXPECT_EQ(record.legacy_averages, c.legacyByte);
        BalancerRecord back;
        ASSERT_TRUE(read_from(bytes, back));
        EXPECT_EQ(back.rotation, c.rotationRead);
        EXPECT_EQ(back.look, c.lookRead);
        EXPECT_EQ(back.averages, c.averages);
    }
    // Values a damaged or foreign writer stored are brought back in range.
    BalancerRecord record;
    std::vector<uint8_t> bytes = recbytes::written(record);
    // Bytes 8 and 12 hold rotation and look. Patching them after writing bypasses the writer's own
    // correction, so here it is the reader that turns 9 and 5 into 0.
    put_u32(bytes, 8, 9);
    put_u32(bytes, 12, 5);
    BalancerRecord back;
    ASSERT_TRUE(read_from(bytes, back));
    EXPECT_EQ(back.rotation, 0u);
    EXPECT_EQ(back.look, 0u);
}

TEST(BalancerRecord, PlaneCountAndDetection)
{
    BalancerRecord record;
    for (int kind = 0; kind < 7; ++kind) {
        record.rotor_kind = kind;
        EXPECT_EQ(record.GetPlaneCount(), kind == 0 || kind == 1 || kind == 4 ? 1 : 2) << kind;
    }
    // Detection is chosen in order from the record's own field, the int that owner points to, and
    // 3. The record starts without the first two and gains them one by one.
    EXPECT_EQ(record.EffectiveDetection(), 3u);
    int instrumentDefault = 2;
    record.owner = &instrumentDefault;
    EXPECT_EQ(record.EffectiveDetection(), 2u);
    record.detection = 1;
    EXPECT_EQ(record.EffectiveDetection(), 1u);
    EXPECT_FALSE(record.TrialStaysForPlane2());
    record.correction_weights = BalancerRecord::kSlidingBlocks;
    EXPECT_TRUE(record.TrialStaysForPlane2());
}

TEST(BalancerRecord, UnitPresets)
{
    BalancerRecord record;
    record.SetUnits(true);
    EXPECT_EQ(record.amplitude_unit, units::ips);
    EXPECT_EQ(record.speed_unit, units::RPM);
    EXPECT_EQ(record.rotor_mass_unit, units::lb);
    EXPECT_EQ(record.unbalance_unit, Unit(UNIT_OUNCE_METER, kNoPrefix));
    record.SetUnits(false);
    EXPECT_EQ(record, BalancerRecord());
    // Unlike the amplitude and radius units, the speed unit is not cleared and stays RPM.
    record.ClearUnits();
    EXPECT_EQ(record.amplitude_unit, units::None);
    EXPECT_EQ(record.radius_unit, units::None);
    EXPECT_EQ(record.speed_unit, units::RPM);
}

TEST(BalancerRunEntry, HandLaidFileAndSizes)
{
    BalancerRunEntry run;
    bool atEnd = false;
    ASSERT_TRUE(read_from(fixture_bytes("balancer_run.bin"), run, nullptr, &atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(run.errors, 1);
    EXPECT_EQ(run.warnings, 2);
    EXPECT_TRUE(run.entered); // stored 5
    EXPECT_EQ(run.reading_detection, 3u);
    EXPECT_EQ(run.weight_unit, units::gram);
    EXPECT_EQ(run.reserved2, 7.0);
    EXPECT_EQ(run.df_phase, 0.2);
    EXPECT_EQ(run.df_detection, 3u);
    EXPECT_EQ(run.split_angle2, 9.0);
    EXPECT_EQ(run.block_angles, (std::vector<double>{0.0, 90.0, 180.0}));
    // 275 bytes come before the reals of the list, and three angles add 3 * 8, so the size varies
    // with block_angles.
    EXPECT_EQ(recbytes::written(run).size(), 299u);
    EXPECT_EQ(run.StoredSize(), 299u);
}

TEST(BalancerRunEntry, ShortBlocksKeepDefaultsAndMissingRealsAreZero)
{
    BalancerRunEntry run;
    run.block_angles = {10.0, 20.0, 30.0};
    run.df_amplitude = 1.0;
    std::vector<uint8_t> bytes = recbytes::written(run);
    // Cut inside the list: the block ends after the first real.
    put_u32(bytes, 0, 275 + 8);
    BalancerRunEntry back;
    // Only the size word is reduced, to 283; the buffer keeps its 299 bytes, so the last 16 lie
    // behind the block's end. The list still gets its length of three, and the two reals cut off
    // read as 0.
    k7700::StreamMem stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(back.Read(stream));
    EXPECT_EQ(back.block_angles, (std::vector<double>{10.0, 0.0, 0.0}));

    // Without the correction block its defaults stay.
    bytes = recbytes::written(run);
    // The sum is 193 bytes, the part in front of the correction block. back still holds amplitude
    // 1.0 and three angles from the read above, so DBL_MAX and the empty list show that old values
    // are not kept.
    bytes.resize(4 + 3 + 8 + 12 + 2 + 108 + 56);
    put_u32(bytes, 0, static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(read_from(bytes, back));
    EXPECT_EQ(back.df_amplitude, DBL_MAX);
    EXPECT_EQ(back.df_unit, units::mm_s);
    EXPECT_TRUE(back.block_angles.empty());
}

TEST(BalancerRunEntry, StateAndResultOperations)
{
    BalancerRunEntry run;
    run.errors = 1;
    run.warnings = 2;
    run.split_angle1 = 5.0;
    // Rejecting moves the warnings into errors, 1 and 2 giving 3, and drops the result: DBL_MAX
    // marks a value that is not there.
    run.RejectWarnings();
    EXPECT_EQ(run.errors, 3);
    EXPECT_EQ(run.warnings, 0);
    EXPECT_EQ(run.split_angle1, DBL_MAX);
    run.split_angle1 = 6.0;
    run.RejectWarnings(); // nothing pending: nothing changes
    EXPECT_EQ(run.split_angle1, 6.0);

    run.block_angles = {1.0};
    run.trend.speeds = {4.0};
    run.entered = true;
    run.reserved1 = run.reserved2 = 3.0;
    run.split_component1 = 1;
    run.df_amplitude = run.df_phase = 2.0;
    run.df_unit = k7700::units::ips;
    run.df_detection = 1;
    // With both flags false the results go, but the block angles, the trend and the reserved reals
    // stay; with both true the angles and the trend are emptied too.
    run.Reset(false, false);
    EXPECT_EQ(run.block_angles.size(), 1u);
    EXPECT_EQ(run.trend.speeds.size(), 1u);
    EXPECT_EQ(run.reserved1, 3.0);
    EXPECT_EQ(run.amplitude, DBL_MAX);
    EXPECT_EQ(run.split_component1, 0);
    EXPECT_EQ(run.GetDynamicFactor(), std::make_pair(DBL_MAX, DBL_MAX));
    // How the values came, and the dynamic factor's unit and detection, stay.
    EXPECT_TRUE(run.entered);
    EXPECT_TRUE(run.df_unit == k7700::units::ips);
    EXPECT_EQ(run.df_detection, 1u);
    run.Reset(true, true);
    EXPECT_TRUE(run.block_angles.empty());
    EXPECT_TRUE(run.trend.speeds.empty());

    run.SetDynamicFactor(1.0, 2.0);
    EXPECT_EQ(run.GetDynamicFactor(), std::make_pair(1.0, 2.0));
    run.ResetDynamicFactor();
    EXPECT_EQ(run.GetDynamicFactor(), std::make_pair(DBL_MAX, DBL_MAX));
}

TEST(BalancerRunEntry, BlockSum)
{
    BalancerRunEntry run;
    // An angle stands for a one-gram block as a unit vector: 0 and 180 degrees cancel, 0 and 90
    // give 1 + 1i. The tolerance is needed because the sine of 180 degrees is not exactly 0 in
    // floating point.
    run.block_angles = {0.0, 180.0};
    EXPECT_NEAR(std::abs(run.BlockSum(units::gram)), 0.0, 1e-12);
    run.block_angles = {0.0, 90.0};
    const std::complex<double> sum = run.BlockSum(units::gram);
    EXPECT_NEAR(sum.real(), 1.0, 1e-12);
    EXPECT_NEAR(sum.imag(), 1.0, 1e-12);
    const std::complex<double> kg = run.BlockSum(units::kg);
    EXPECT_NEAR(kg.real(), 0.001, 1e-12);
    EXPECT_NEAR(kg.imag(), 0.001, 1e-12);
    // A millimetre is no mass unit, so the sum is left unconverted, in grams.
    const std::complex<double> none = run.BlockSum(units::mm);
    EXPECT_NEAR(none.real(), 1.0, 1e-12);
}

TEST(BalancerPlaneEntry, FiveByteBlock)
{
    BalancerPlaneEntry flag;
    flag.point = 9;
    const std::vector<uint8_t> bytes = recbytes::written(flag);
    // 5 counts the four bytes of the size word, lowest byte first, and the single byte of point.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{5, 0, 0, 0, 9}));
    BalancerPlaneEntry back;
    ASSERT_TRUE(read_from(bytes, back));
    EXPECT_EQ(back.point, 9);
}
