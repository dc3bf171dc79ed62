// Balancer project records: the hand-laid files, sizes, the value_k5 rule of
// older records, and the operations on runs.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "core/project/balancerrecords.h"
#include "tests/core/project/project_testutil.h"
#include "tests/support/record_bytes.h"

using namespace k7700;
using projecttest::fixture_bytes;
using projecttest::put_u32;
using projecttest::read_from;

TEST(BalancerRecord, HandLaidFileDecodes)
{
    // The owner is only a marker value here and is not followed. It has to survive the reading, as
    // it does not come from the file.
    BalancerRecord record(reinterpret_cast<void*>(0x1));
    bool atEnd = false;
    ASSERT_TRUE(read_from(fixture_bytes("balancer_record.bin"), record, nullptr, &atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(record.owner, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(record.rotor_kind, 1u);
    EXPECT_EQ(record.value_k4, 5u);
    EXPECT_EQ(record.real_k1, 0.5);
    EXPECT_EQ(record.vibration_unit, units::ips);
    EXPECT_EQ(record.weight_unit, units::oz);
    EXPECT_EQ(record.real_k4, 3.5);
    EXPECT_EQ(sys::filetime_to_u64(record.time), 132500000000000000u);
    EXPECT_EQ(record.rotor_mass_unit, units::lb);
    EXPECT_EQ(record.radius_unit, units::in);
    // Flags are brought to 0 or 1 when read, whatever nonzero byte was stored.
    EXPECT_EQ(record.flag_k7, 1); // stored 2
    EXPECT_EQ(record.real_k6, 5.5);
    EXPECT_EQ(record.unbalance_unit, Unit(UNIT_OUNCE_METER, kNoPrefix));
    EXPECT_EQ(record.flag_k8, 1); // stored 7
    EXPECT_EQ(record.value_k5, 4u);
    EXPECT_EQ(record.flag_k3, 0); // kept: value_k5 was not 0 or 1
    EXPECT_EQ(record.value_k7, 8u);
}

TEST(BalancerRecord, DefaultRoundTripAndOlderRecords)
{
    BalancerRecord record;
    const std::vector<uint8_t> bytes = recbytes::written(record);
    // Fixes the stored size; a field added to the record or taken out would change it.
    ASSERT_EQ(bytes.size(), 316u);
    EXPECT_NE(sys::filetime_to_u64(record.time), 0u); // set by writing
    BalancerRecord back;
    ASSERT_TRUE(read_from(bytes, back));
    // Compared after writing, because writing fills in the time of record itself.
    EXPECT_EQ(back, record);

    // An older record ends before value_k5 and holds flag_k3 0.
    BalancerRecord old;
    old.flag_k3 = 0;
    std::vector<uint8_t> shorter = recbytes::written(old);
    // Cuts the last 12 bytes, with value_k5 among them. The size at the front has to be lowered to
    // 304 as well, so that the block agrees with the bytes that are left.
    shorter.resize(316 - 12);
    put_u32(shorter, 0, 316 - 12);
    ASSERT_TRUE(read_from(shorter, back));
    EXPECT_EQ(back.value_k5, 0u);
    // The absent value_k5 counts as 0, and for 0 or 1 reading sets flag_k3 to 1 in place of the
    // stored 0.
    EXPECT_EQ(back.flag_k3, 1);
    EXPECT_EQ(back.value_k7, 3u);
}

TEST(BalancerRecord, UnitPresets)
{
    BalancerRecord record;
    record.SetUnits(true);
    EXPECT_EQ(record.vibration_unit, units::ips);
    EXPECT_EQ(record.speed_unit, units::RPM);
    EXPECT_EQ(record.rotor_mass_unit, units::lb);
    EXPECT_EQ(record.unbalance_unit, Unit(UNIT_OUNCE_METER, kNoPrefix));
    record.SetUnits(false);
    // The presets for false are the defaults, so the whole record equals a new one again.
    EXPECT_EQ(record, BalancerRecord());
    record.ClearUnits();
    EXPECT_EQ(record.vibration_unit, units::None);
    EXPECT_EQ(record.radius_unit, units::None);
    // ClearUnits leaves the speed unit alone.
    EXPECT_EQ(record.speed_unit, units::RPM);
}

TEST(BalancerRun, HandLaidFileAndSizes)
{
    BalancerRun run;
    bool atEnd = false;
    ASSERT_TRUE(read_from(fixture_bytes("balancer_run.bin"), run, nullptr, &atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(run.state, 1);
    EXPECT_EQ(run.pending_state, 2);
    EXPECT_TRUE(run.flag_r1); // stored 5
    EXPECT_EQ(run.value_r3, 3u);
    EXPECT_EQ(run.weight_unit, units::gram);
    EXPECT_EQ(run.reals[6], 7.0);
    EXPECT_EQ(run.corr_b, 0.2);
    EXPECT_EQ(run.corr_kind, 3u);
    EXPECT_EQ(run.result_b, 9.0);
    EXPECT_EQ(run.values, (std::vector<double>{0.0, 90.0, 180.0}));
    EXPECT_EQ(recbytes::written(run).size(), 299u);
    // 275 bytes and three reals of 8 bytes make 299. StoredSize has to agree with what is really
    // written.
    EXPECT_EQ(run.StoredSize(), 299u);
}

TEST(BalancerRun, ShortBlocksKeepDefaultsAndMissingRealsAreZero)
{
    BalancerRun run;
    run.values = {10.0, 20.0, 30.0};
    run.corr_a = 1.0;
    std::vector<uint8_t> bytes = recbytes::written(run);
    // Cut inside the list: the block ends after the first real.
    put_u32(bytes, 0, 275 + 8);
    // The block now claims 283 bytes, room for one real, while the list still counts three. The
    // two beyond the end of the block are read as 0.0, not dropped.
    BalancerRun back;
    k7700::StreamMem stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(back.Read(stream));
    EXPECT_EQ(back.values, (std::vector<double>{10.0, 0.0, 0.0}));

    // Without the correction block its defaults stay.
    bytes = recbytes::written(run);
    // The sum is 193 bytes, beginning with the 4 of the size field and ending just before the
    // correction block.
    bytes.resize(4 + 3 + 8 + 12 + 2 + 108 + 56);
    put_u32(bytes, 0, static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(read_from(bytes, back));
    EXPECT_EQ(back.corr_a, DBL_MAX);
    EXPECT_EQ(back.corr_unit, units::mm_s);
    // back still held three values from the first read, so reading has to reset what the shorter
    // block does not contain.
    EXPECT_TRUE(back.values.empty());
}

TEST(BalancerRun, StateAndResultOperations)
{
    BalancerRun run;
    run.state = 1;
    run.pending_state = 2;
    run.result_a = 5.0;
    run.CommitState();
    // State 1 and pending 2 combine to 3. The commit clears the pending state and sets the old
    // result back to DBL_MAX, the mark for no value.
    EXPECT_EQ(run.state, 3);
    EXPECT_EQ(run.pending_state, 0);
    EXPECT_EQ(run.result_a, DBL_MAX);
    run.result_a = 6.0;
    run.CommitState(); // nothing pending: nothing changes
    EXPECT_EQ(run.result_a, 6.0);

    run.values = {1.0};
    run.work_lists[2] = {4.0};
    run.reals[5] = run.reals[6] = 3.0;
    run.flag_r4 = 1;
    // With both arguments false the lists and reals[5] are kept, but flag_r4 is cleared all the
    // same.
    run.ClearValues(false, false);
    EXPECT_EQ(run.values.size(), 1u);
    EXPECT_EQ(run.work_lists[2].size(), 1u);
    EXPECT_EQ(run.reals[5], 3.0);
    EXPECT_EQ(run.reals[0], DBL_MAX);
    EXPECT_EQ(run.flag_r4, 0);
    run.ClearValues(true, true);
    EXPECT_TRUE(run.values.empty());
    EXPECT_TRUE(run.work_lists[2].empty());

    run.SetCorrection(1.0, 2.0);
    EXPECT_EQ(run.GetCorrection(), std::make_pair(1.0, 2.0));
    run.ResetCorrection();
    EXPECT_EQ(run.GetCorrection(), std::make_pair(DBL_MAX, DBL_MAX));
}

TEST(BalancerRun, PhasorSum)
{
    BalancerRun run;
    // Each value is an angle in degrees and adds a vector of length 1, so 0 and 180 cancel. The
    // tolerance covers the rounding of sine and cosine.
    run.values = {0.0, 180.0};
    EXPECT_NEAR(std::abs(run.PhasorSum(units::gram)), 0.0, 1e-12);
    run.values = {0.0, 90.0};
    const std::complex<double> sum = run.PhasorSum(units::gram);
    EXPECT_NEAR(sum.real(), 1.0, 1e-12);
    EXPECT_NEAR(sum.imag(), 1.0, 1e-12);
    // The same sum in kilograms is a thousandth of the sum in grams.
    const std::complex<double> kg = run.PhasorSum(units::kg);
    EXPECT_NEAR(kg.real(), 0.001, 1e-12);
    EXPECT_NEAR(kg.imag(), 0.001, 1e-12);
    // Millimetres are no unit of mass, so the sum comes back unconverted.
    const std::complex<double> none = run.PhasorSum(units::mm);
    EXPECT_NEAR(none.real(), 1.0, 1e-12);
}

TEST(BalancerFlag, FiveByteBlock)
{
    BalancerFlag flag;
    flag.value = 9;
    const std::vector<uint8_t> bytes = recbytes::written(flag);
    // The size comes first, as four bytes with the lowest first, and counts itself: 4 + 1 = 5.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{5, 0, 0, 0, 9}));
    BalancerFlag back;
    ASSERT_TRUE(read_from(bytes, back));
    EXPECT_EQ(back.value, 9);
}
