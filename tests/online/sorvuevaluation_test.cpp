// The evaluation of a Sorvu value set: percent and semaphores around the
// limits, the fast-change ratio, the set-wide operations, and the merge and
// normalisation that prepare the sets of a machine for its report.

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

#include "online/sorvupoint.h"

using namespace k7700;

namespace
{

SorvuSeverity severity_of(double warning, double danger, double ref100)
{
    SorvuSeverity severity;
    severity.warning = warning;
    severity.danger = danger;
    severity.ref100 = ref100;
    return severity;
}

// A record judged in percent directly (ref100 100), warning 25 %, danger 75 %.
SorvuPointRecord percent_record()
{
    // With ref100 at 100 the conversion to percent leaves numbers as they are, so a test can write
    // 60.0 and mean 60 %.
    SorvuPointRecord record;
    record.severity = severity_of(25.0, 75.0, 100.0);
    return record;
}

// The sample count decides whether the average counts at all: with 0 samples Evaluate leaves avg
// alone and its semaphore at 0.
void set_average(SorvuAverage& average, double avg, uint32_t samples)
{
    average.avg = avg;
    average.minimum = avg;
    average.maximum = avg;
    average.num_samples = samples;
}

// The record is valid and keeps its default status and averages. A test that needs a cleared,
// reset or invalid reading changes that field afterwards.
SorvuPointRecord live_record(double value, uint32_t id, bool used = true)
{
    SorvuPointRecord record;
    record.used = used ? 1 : 0;
    record.live.live = value;
    record.live.valid = 1;
    record.point_id = id;
    return record;
}

} // namespace

TEST(SorvuEvaluation, AveragesAndLiveInPercentWithTheirSemaphores)
{
    // Warning 2, danger 6 and ref100 8 are 25 % and 75 %.
    struct Case {
        double value;
        uint32_t samples;
        double percent;
        uint32_t semaphore;
    };
    // Percent is value / ref100 * 100, so 1.999 gives 24.9875 and stays at semaphore 1. Both
    // limits are inclusive: 2.0 is exactly 25 % and gives 2, 6.0 is exactly 75 % and gives 3.
    // Nothing is capped, as 16.0 shows with 200 %.
    const Case cases[] = {
        {1.0, 10, 12.5, 1},       {1.999, 10, 24.9875, 1}, {2.0, 10, 25.0, 2},
        {4.0, 10, 50.0, 2},       {5.999, 3, 74.9875, 2},  {6.0, 1, 75.0, 3},
        {16.0, 1, 200.0, 3},      {4.0, 0, 4.0, 0}, // no samples: untouched
        {DBL_MAX, 5, DBL_MAX, 0},                   // no value
    };
    for (const Case& c : cases) {
        SorvuPointRecord record;
        record.severity = severity_of(2.0, 6.0, 8.0);
        set_average(record.avg3, c.value, c.samples);
        // The live value has no sample count, so in the row without samples it gets DBL_MAX, its
        // own way of saying that there is no value.
        record.live.live = c.samples == 0 ? DBL_MAX : c.value;
        record.Evaluate();
        // Evaluate rewrites the limits in percent too, 2 / 8 to 25 and 6 / 8 to 75, and does so
        // even in the rows that have no value. Calling it twice on one record would therefore
        // start from other limits.
        EXPECT_DOUBLE_EQ(double(record.severity.warning), 25.0);
        EXPECT_DOUBLE_EQ(double(record.severity.danger), 75.0);
        EXPECT_DOUBLE_EQ(double(record.avg3.avg), c.percent) << c.value;
        EXPECT_EQ(uint32_t(record.avg3.semaphore_status), c.semaphore) << c.value;
        if (c.samples == 0) {
            EXPECT_EQ(double(record.live.live), DBL_MAX);
            EXPECT_EQ(uint32_t(record.live.semaphore_status), 0u);
        } else {
            EXPECT_DOUBLE_EQ(double(record.live.live), c.percent) << c.value;
            EXPECT_EQ(uint32_t(record.live.semaphore_status), c.semaphore) << c.value;
        }
    }
    // FLT_MAX is no value either.
    SorvuPointRecord old;
    old.live.live = static_cast<double>(FLT_MAX);
    old.Evaluate();
    EXPECT_EQ(double(old.live.live), static_cast<double>(FLT_MAX));
    EXPECT_EQ(uint32_t(old.live.semaphore_status), 0u);
}

TEST(SorvuEvaluation, FastChangeRatio)
{
    struct Case {
        double avg1;
        double avg2;
        uint32_t samples2;
        double ratio;
        uint32_t semaphore;
    };
    // The ratio is avg1 / avg2, formed only if avg1 lies above the warning limit: exactly 25.0
    // still gives 0, although 25 % already counts as a warning for the average itself. 50 / 0.01
    // would be 5000 and is cut to 1000. Below 2 the semaphore is 0 rather than 1, from 2 it is 2
    // and from 4 it is 3.
    const Case cases[] = {
        {60.0, 20.0, 4, 3.0, 2},    {20.0, 5.0, 4, 0.0, 0},     // below the warning limit
        {25.0, 5.0, 4, 0.0, 0},     {50.0, 0.01, 4, 1000.0, 3}, // limited to 1000
        {30.0, 20.0, 4, 1.5, 0},    {40.0, 20.0, 4, 2.0, 2},    // the fast-change limits 2 and 4
        {80.0, 20.0, 4, 4.0, 3},    {60.0, 20.0, 0, 0.0, 0},    // average 2 without samples
        {60.0, DBL_MAX, 4, 0.0, 0}, {DBL_MAX, 20.0, 4, 0.0, 0},
    };
    for (const Case& c : cases) {
        SorvuPointRecord record = percent_record();
        // Average 1 has a sample in every row, so only the missing samples of average 2 are under
        // test.
        set_average(record.avg1, c.avg1, 1);
        set_average(record.avg2, c.avg2, c.samples2);
        record.Evaluate();
        EXPECT_DOUBLE_EQ(double(record.fast_change.live), c.ratio) << c.avg1 << " / " << c.avg2;
        EXPECT_EQ(uint32_t(record.fast_change.semaphore_status), c.semaphore) << c.avg1 << " / " << c.avg2;
    }
}

TEST(SorvuEvaluation, SynchronizeTimesSemaphoreAndBorrowedConditions)
{
    SorvuValueSet set;
    // Equal limits with ref100 100 let the live values below be read as percent: 30 lies between
    // 25 and 75, 80 above both.
    for (SorvuPointRecord& point : set.points)
        point.severity = severity_of(25.0, 75.0, 100.0);
    // The low and high parts differ, so a copy that swaps or drops one half shows up in the checks
    // of the four set values.
    set.points[SORVU_MACHINE].live.time = sys::FILETIME{0x1234, 0x56};
    set.points[SORVU_MACHINE].live.live = 30.0; // 2
    set.points[SORVU_OTHER].live.live = 80.0;   // 3
    set.points[SORVU_UNBAL].used = 1;
    set.points[SORVU_UNBAL].live.time = sys::FILETIME{7, 0};
    set.points[SORVU_UNBAL].live.status = 0x42;
    // In percent this is a danger limit of 50, not the 75 that the borrowers start with, so the
    // severities can match only if they were really copied.
    set.points[SORVU_UNBAL].severity = severity_of(1.0, 2.0, 4.0);
    set.points[SORVU_LOOS].live.live = 10.0;

    set.Synchronize();

    for (const SorvuValue* value : {&set.speed, &set.machine, &set.spectrum, &set.bearing}) {
        const sys::FILETIME time = value->time;
        EXPECT_EQ(time.dwLowDateTime, 0x1234u);
        EXPECT_EQ(time.dwHighDateTime, 0x56u);
    }
    // The set takes the worst semaphore of its records: 3 from SORVU_OTHER wins over 2 from
    // SORVU_MACHINE.
    EXPECT_EQ(uint32_t(set.semaphore_status), 3u);
    // Looseness and misalignment are not measured: they take unbalance's
    // live time, status and (already evaluated) severity, nothing more.
    for (SorvuFaultClass borrower : {SORVU_LOOS, SORVU_MISAL}) {
        const SorvuPointRecord& point = set.points[borrower];
        const sys::FILETIME time = point.live.time;
        EXPECT_EQ(time.dwLowDateTime, 7u);
        EXPECT_EQ(uint32_t(point.live.status), 0x42u);
        EXPECT_EQ(point.severity, set.points[SORVU_UNBAL].severity);
        EXPECT_EQ(point.used, 0);
    }
    // The borrower's own reading stays at its 10 %. Converted with unbalance's ref100 of 4 it
    // would have become 250.
    EXPECT_DOUBLE_EQ(double(set.points[SORVU_LOOS].live.live), 10.0);

    // With none of the three used nothing is borrowed.
    SorvuValueSet unused;
    // The status alone is set and used stays 0, which shows that lending depends on used and not
    // on the presence of data.
    unused.points[SORVU_UNBAL].live.status = 0x42;
    unused.Synchronize();
    EXPECT_EQ(uint32_t(unused.points[SORVU_LOOS].live.status), kSorvuStatusNoReading);
    EXPECT_EQ(uint32_t(unused.semaphore_status), 0u);
}

TEST(SorvuEvaluation, IdsSeveritiesAndStatusMarks)
{
    SorvuValueSet set;
    set.SetId(77);
    // The first severity goes to every class except SORVU_BEARING, which takes the second.
    set.SetSeverity(severity_of(1.0, 2.0, 3.0), severity_of(4.0, 5.0, 6.0));
    for (int i = 0; i < kSorvuFaultClassCount; ++i) {
        EXPECT_EQ(uint32_t(set.points[i].point_id), 77u);
        EXPECT_EQ(double(set.points[i].severity.warning), i == SORVU_BEARING ? 4.0 : 1.0) << i;
    }
    for (const SorvuValue* value : {&set.speed, &set.machine, &set.spectrum, &set.bearing})
        EXPECT_EQ(uint32_t(value->id), 77u);

    // Bits are set beforehand because marking must replace the status: if it only added its own
    // bit, these would survive and the comparison would fail.
    set.machine.status = 0xFFFF;
    set.points[SORVU_OTHER].live.status = 0x2000 | 0x80;
    set.MarkCleared();
    for (const SorvuValue* value : {&set.speed, &set.machine, &set.spectrum, &set.bearing})
        EXPECT_EQ(uint32_t(value->status), kSorvuStatusCleared);
    for (const SorvuPointRecord& point : set.points)
        EXPECT_EQ(uint32_t(point.live.status), kSorvuStatusCleared);
    // Runs on a set that is already cleared, so the cleared mark has to give way to the reset mark
    // as well.
    set.MarkReset();
    for (const SorvuPointRecord& point : set.points)
        EXPECT_EQ(uint32_t(point.live.status), kSorvuStatusReset);
    EXPECT_EQ(uint32_t(set.bearing.status), kSorvuStatusReset);
}

TEST(SorvuEvaluation, LiveValueOrZero)
{
    struct Case {
        double value;
        uint8_t valid;
        double expected;
    };
    // A reading counts only if it is both valid and set, and DBL_MAX and FLT_MAX both mean not
    // set. Negative values pass unchanged.
    const Case cases[] = {
        {3.5, 1, 3.5},   {3.5, 0, 0.0}, {DBL_MAX, 1, 0.0}, {static_cast<double>(FLT_MAX), 1, 0.0},
        {-1.0, 1, -1.0},
    };
    for (const Case& c : cases) {
        SorvuLive live;
        live.live = c.value;
        live.valid = c.valid;
        EXPECT_EQ(live.ValueOrZero(), c.expected) << c.value;
    }
}

TEST(SorvuEvaluation, MergeKeepsTheWorstUsedRecordPerClass)
{
    // The target starts with unused records whose live value is DBL_MAX, so the first used record
    // of a class must replace them although its number is smaller.
    SorvuValueSet machine;
    SorvuValueSet first;
    first.points[SORVU_BEARING] = live_record(2.0, 1);
    first.points[SORVU_BEARING].live.status = 0x1;
    first.points[SORVU_UNBAL] = live_record(5.0, 1);
    SorvuValueSet second;
    second.points[SORVU_BEARING] = live_record(3.0, 2);
    second.points[SORVU_BEARING].live.status = 0x80;
    second.points[SORVU_UNBAL] = live_record(4.0, 2);
    second.points[SORVU_MISAL] = live_record(9.0, 2, false); // not used: never taken
    second.points[SORVU_MISAL].live.status = 0x4;

    machine.Merge(first);
    machine.Merge(second);
    EXPECT_EQ(uint32_t(machine.points[SORVU_BEARING].point_id), 2u);
    EXPECT_EQ(double(machine.points[SORVU_BEARING].live.live), 3.0);
    // Status bits are collected from both sources and from the target's own initial status,
    // whichever record wins. The 0x1 of the losing record is still there.
    EXPECT_EQ(uint32_t(machine.points[SORVU_BEARING].live.status), kSorvuStatusNoReading | 0x1u | 0x80u);
    EXPECT_EQ(uint32_t(machine.points[SORVU_UNBAL].point_id), 1u);
    // Even the higher 9.0 is not taken, as its record is not used, but its status bit 0x4 still
    // reaches the machine.
    EXPECT_EQ(machine.points[SORVU_MISAL].used, 0);
    EXPECT_EQ(double(machine.points[SORVU_MISAL].live.live), DBL_MAX);
    EXPECT_EQ(uint32_t(machine.points[SORVU_MISAL].live.status), kSorvuStatusNoReading | 0x4u);

    // A used record with a value beats one whose value is not set.
    SorvuValueSet unset;
    // DBL_MAX would win a plain comparison for the larger value, so a value that is not set has to
    // rank below every real one.
    unset.points[SORVU_OTHER] = live_record(DBL_MAX, 3);
    SorvuValueSet set;
    set.points[SORVU_OTHER] = live_record(0.5, 4);
    unset.Merge(set);
    EXPECT_EQ(uint32_t(unset.points[SORVU_OTHER].point_id), 4u);
}

TEST(SorvuEvaluation, NormalizePreparesAverageAndLiveValues)
{
    SorvuValueSet set;
    set.points[SORVU_MACHINE] = live_record(0.0, 1);
    set.points[SORVU_MACHINE].avg1.avg = 0.0;
    set.points[SORVU_MACHINE].avg2.avg = 2.5;
    set.points[SORVU_BEARING] = live_record(3.0, 1);
    // The reading is valid and 3.0, so only the cleared status can make Normalize drop it. The
    // next record tests the opposite: an untouched status with valid at 0.
    set.points[SORVU_BEARING].live.status = kSorvuStatusCleared;
    set.points[SORVU_UNBAL] = live_record(3.0, 1);
    set.points[SORVU_UNBAL].live.valid = 0;
    set.points[SORVU_LOOS] = live_record(4.0, 1);
    // This status is neither cleared nor reset, so the record must keep both its live value and
    // its minimum.
    set.points[SORVU_LOOS].live.status = 0x80;
    set.points[SORVU_LOOS].live.minimum = 1.0;
    set.points[SORVU_MISAL] = live_record(4.0, 1);
    set.points[SORVU_MISAL].live.status = kSorvuStatusReset;

    set.Normalize();
    const SorvuPointRecord& machine = set.points[SORVU_MACHINE];
    // A measured 0 is raised to 1.23e-4, while an average without a value becomes plain 0, so the
    // two stay distinguishable afterwards. Live values differ: a missing one also ends at 1.23e-4.
    EXPECT_EQ(double(machine.avg1.avg), 1.23e-4);
    EXPECT_EQ(double(machine.avg2.avg), 2.5);
    EXPECT_EQ(double(machine.avg3.avg), 0.0); // no value
    EXPECT_EQ(double(machine.avg3.minimum), 0.0);
    EXPECT_EQ(double(machine.avg3.maximum), 0.0);
    EXPECT_EQ(double(machine.live.live), 1.23e-4);
    // Cleared, not valid or reset: 0, which then stands as 1.23e-4.
    for (SorvuFaultClass faultClass : {SORVU_BEARING, SORVU_UNBAL, SORVU_MISAL, SORVU_OTHER}) {
        EXPECT_EQ(double(set.points[faultClass].live.live), 1.23e-4) << faultClass;
        EXPECT_EQ(double(set.points[faultClass].live.minimum), 0.0) << faultClass;
    }
    EXPECT_EQ(double(set.points[SORVU_LOOS].live.live), 4.0);
    EXPECT_EQ(double(set.points[SORVU_LOOS].live.minimum), 1.0);
}
