// Measurement definition: stored sizes of its optional parts, the reading of
// summaries, equality against SameProcessing, and the summary operations.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "model/project/measdef.h"
#include "tests/model/project/project_testutil.h"
#include "tests/support/record_bytes.h"

using namespace k7700;
using projecttest::read_from;

namespace
{

// Exercises a measurement definition by writing it to bytes, reading those bytes back and
// comparing the results, and by calling its operations directly. complete_entry builds a summary
// that the definition accepts as a previous or kept value; setting its kind to 1 or its value to
// DBL_MAX makes it incomplete. On that basis the tests cover stored sizes, the dropping of
// incomplete summaries, the strict and the looser equality, and the scaled speed limits.
ValueEntry complete_entry(double value)
{
    ValueEntry e;
    // The second number is the one that ends up in values[0] of the entry, which is where the
    // tests look for it; the leading 10.0 is not read back here.
    const double values[4] = {10.0, value, 0.0, 0.0};
    MeasDefinition::MakeValueEntry(e, sys::u64_to_filetime(5), values, 0);
    return e;
}

} // namespace

TEST(MeasDefinition, StoredSizeOfThePlainAndTheDelayedDefinition)
{
    MeasDefinition d;
    // The cell type and the options report their own stored size, so only the remaining parts are
    // fixed numbers. A new field in the definition changes this sum.
    const uint32_t plain = 126 + d.cell_type.StoredSize() + d.options.StoredSize() + 4 + 4 + 4;
    EXPECT_EQ(recbytes::written(d).size(), plain);
    d.own_delay = true;
    d.delay_after_min = 30;
    const std::vector<uint8_t> bytes = recbytes::written(d);
    // The delay is stored only when own_delay is set, and then adds exactly four bytes.
    ASSERT_EQ(bytes.size(), plain + 4);
    MeasDefinition back;
    ASSERT_TRUE(read_from(bytes, back));
    EXPECT_EQ(back.delay_after_min, 30);
    EXPECT_EQ(back, d);

    d.has_save_params = true;
    d.save_params.rel_limits = {1.0, 2.0, 3.0};
    d.previous_value = std::make_unique<ValueEntry>(complete_entry(1.0));
    // Three relative limits of 8 bytes each make the 24. The optional parts add to the delayed
    // form, so own_delay still contributes its 4.
    EXPECT_EQ(recbytes::written(d).size(), plain + 4 + 41 + 24 + 45);
}

TEST(MeasDefinition, IncompleteStoredSummariesAreDropped)
{
    MeasDefinition d;
    d.previous_value = std::make_unique<ValueEntry>(complete_entry(1.0));
    // Kind 1 marks an entry without a value. The writer stores it as it is and the reader discards
    // it, while the complete kept value next to it must still come through.
    d.previous_value->kind = 1;
    d.kept_value = std::make_unique<ValueEntry>(complete_entry(2.0));
    MeasDefinition back;
    ASSERT_TRUE(read_from(recbytes::written(d), back));
    EXPECT_EQ(back.previous_value, nullptr);
    ASSERT_NE(back.kept_value, nullptr);
    EXPECT_EQ(back.kept_value->values[0], 2.0);
}

TEST(MeasDefinition, SaveParamsCountOnlyWhenPresent)
{
    MeasDefinition a;
    MeasDefinition b;
    b.save_params.save_interval = 5;
    b.save_params.abs_limits = {1.0};
    // The two save_params differ, but neither definition has them switched on, so the difference
    // does not count until both flags are set below.
    EXPECT_EQ(a, b);
    a.has_save_params = b.has_save_params = true;
    EXPECT_NE(a, b);
}

TEST(MeasDefinition, EqualityAgainstSameProcessing)
{
    // Full equality sees a change in each of these fields, while SameProcessing ignores those
    // marked true. Switching active off, for example, makes two definitions unequal but leaves
    // their processing the same.
    const struct {
        const char* what;
        void (*change)(MeasDefinition&);
        bool sameProcessing;
    } cases[] = {
        {"active", [](MeasDefinition& d) { d.active = false; }, true},
        {"options", [](MeasDefinition& d) { d.options.int5 = 9; }, true},
        {"state", [](MeasDefinition& d) { d.state = 1; }, true},
        {"value_f", [](MeasDefinition& d) { d.value_f = 1; }, true},
        {"last value", [](MeasDefinition& d) { d.last_value.status = 4; }, true},
        {"online saving", [](MeasDefinition& d) { d.online_saving = false; }, true},
        {"value_h", [](MeasDefinition& d) { d.value_h = 1; }, true},
        {"cell type", [](MeasDefinition& d) { d.cell_type.SetType(DT_SPEC, 0, true); }, false},
        {"condition", [](MeasDefinition& d) { d.condition_id = 3; }, false},
        {"ctrl button", [](MeasDefinition& d) { d.ctrl_button = 1; }, false},
        {"speed source",
         [](MeasDefinition& d) { d.speed_source = SpeedSourceParam::Create(SPEED_SOURCE_DC); }, false},
        {"threshold", [](MeasDefinition& d) { d.threshold = 0.0; }, false},
        {"speed coef", [](MeasDefinition& d) { d.speed_coef = 2.0; }, false},
        {"repeat", [](MeasDefinition& d) { d.repeat_count = 0; }, false},
        {"speed check", [](MeasDefinition& d) { d.speed_check = std::make_unique<SpeedCheckSettings>(); },
         false},
    };
    for (const auto& c : cases) {
        MeasDefinition changed;
        c.change(changed);
        // This also guards the table: a change that happened to set the default value would say
        // nothing about SameProcessing.
        EXPECT_NE(changed, MeasDefinition()) << c.what;
        EXPECT_EQ(changed.SameProcessing(MeasDefinition()), c.sameProcessing) << c.what;
    }
    MeasDefinition a;
    MeasDefinition b;
    // NaN differs from itself in a plain comparison, so both functions have to treat two NaN
    // thresholds as equal.
    a.threshold = b.threshold = std::nan("");
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a.SameProcessing(b));
}

TEST(MeasDefinition, SummaryOperations)
{
    MeasDefinition d;
    // Without a stored summary the getter returns an empty entry, with kind 1 and time zero, so a
    // caller must look at the kind before using the values.
    ValueEntry fresh = d.GetPreviousValue();
    EXPECT_EQ(fresh.kind, 1);
    EXPECT_EQ(sys::filetime_to_u64(fresh.time), 0u);

    d.SetPreviousValue(complete_entry(3.0));
    ASSERT_NE(d.previous_value, nullptr);
    EXPECT_EQ(d.GetPreviousValue().values[0], 3.0);
    // An entry whose value is missing drops the summary.
    d.SetPreviousValue(complete_entry(DBL_MAX));
    EXPECT_EQ(d.previous_value, nullptr);
    d.SetKeptValue(complete_entry(4.0));
    // The previous value was dropped just above, so the getter now answers with the kept one.
    EXPECT_EQ(d.GetPreviousValue().values[0], 4.0);

    d.state = 3;
    d.last_value = complete_entry(5.0);
    d.last_value.status = 8;
    d.SetPreviousValue(complete_entry(6.0));
    d.ClearOwned();
    EXPECT_EQ(d.state, 0);
    EXPECT_EQ(d.last_value.kind, 1);
    EXPECT_EQ(d.last_value.status, 0);
    // Only the kind and the status are reset. The number stays in place, so the kind alone tells
    // that it no longer counts.
    EXPECT_EQ(d.last_value.values[0], 5.0); // kept
    EXPECT_EQ(d.previous_value, nullptr);
    EXPECT_EQ(d.kept_value, nullptr);
}

TEST(MeasDefinition, SpeedRange)
{
    MeasDefinition d;
    // The default range starts at 0 and has no upper limit that 1e300 would reach; only the
    // negative speed below is outside.
    for (double speed : {0.0, 1e300})
        EXPECT_FALSE(d.IsSpeedOutside(speed)) << speed;
    EXPECT_TRUE(d.IsSpeedOutside(-0.1));
    d.speed_coef = 2.0;
    d.minimum_speed = 10.0;
    d.maximum_speed = 50.0;
    // Both limits are multiplied by speed_coef: 10 * 2 = 20 and 50 * 2 = 100. The ends themselves
    // belong to the range.
    const struct {
        double speed;
        bool outside;
    } cases[] = {{20.0, false}, {100.0, false}, {19.9, true}, {100.1, true}};
    for (const auto& c : cases)
        EXPECT_EQ(d.IsSpeedOutside(c.speed), c.outside) << c.speed;
    EXPECT_EQ(d.GetMinimumSpeedScaled(), 20.0);
    EXPECT_EQ(d.GetMaximumSpeedScaled(), 100.0);
}

TEST(MeasDefinition, SavingListRealsPastTheBlockReadAsZero)
{
    OnlineSaveParams p;
    p.abs_limits = {7.0, 8.0, 9.0};
    std::vector<uint8_t> bytes = recbytes::written(p);
    // The block ends after the first real of the list; the bytes stay.
    projecttest::put_u32(bytes, 0, 4 + 1 + 1 + 4 + 4 + 8);
    OnlineSaveParams read;
    k7700::StreamMem stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(read.Read(stream));
    // The block size is now 22 while the list still announces three reals. The reader must stop at
    // the block's end and fill up with zeros, although 8.0 and 9.0 are still in the buffer behind
    // it.
    EXPECT_EQ(read.abs_limits, (std::vector<double>{7.0, 0.0, 0.0}));
    EXPECT_TRUE(read.rel_limits.empty());
    EXPECT_EQ(read.interval_b, 86400u);
}
