// The limits check of a data-cell record against the instrument's limits:
// report mode lists every violation and leaves the record, repair mode
// brings the values back and passes.

#include <gtest/gtest.h>

#include "core/base/instrumentlimits.h"
#include "model/celltype/datacelltype.h"

using namespace k7700;

namespace
{

// Passing true makes SetType change the record's own type. The density test further down passes
// false on a density record, and there the type lands in innerType instead.
DataCellTypeParam record_of(DataType type)
{
    DataCellTypeParam record;
    record.SetType(type, SYSTEM_METRIC, true);
    return record;
}

// The outcome of one report run: the listed violations and what CheckLimits returned.
struct Check {
    std::vector<LimitViolation> violations;
    bool result = false;
};

// Runs the check with the repair flag off. The context gets the address of the list inside the
// result, so the violations are already in place when the check returns.
Check report(DataCellTypeParam& record)
{
    Check c;
    LimitCheckContext context(&c.violations, false, 0, {}, false);
    c.result = record.CheckLimits(&context, &instrument_limits());
    return c;
}

// Runs the check with the repair flag on and without a list, so the caller learns just whether the
// record passed and must look at the record to see what changed.
bool repair(DataCellTypeParam& record)
{
    LimitCheckContext context(nullptr, true, 0, {}, false);
    return record.CheckLimits(&context, &instrument_limits());
}

// Reduces the violations to plain triples, so one EXPECT_EQ covers their number, their codes and
// parameters, and also the order in which the check found them.
std::vector<std::array<int32_t, 3>> codes(const Check& c)
{
    std::vector<std::array<int32_t, 3>> out;
    for (const LimitViolation& v : c.violations)
        out.push_back({v.code, v.param, v.param2});
    return out;
}

} // namespace

TEST(DataCellLimits, DefaultsOfEveryCheckedTypePass)
{
    for (const DataType type :
         {DT_WIDEBAND,    DT_TIME,       DT_ORBIT,       DT_SPEC,           DT_SPEED,
          DT_ZOKT_TIME,   DT_ORDERS,     DT_APS,         DT_FRESP,          DT_DEMOD_WIDEBAND,
          DT_DEMOD_SPEC,  DT_DEMOD_TIME, DT_DC,          DT_CENTER_LINE,    DT_SMAX,
          DT_CEPSTRUM,    DT_MEROL,      DT_PHASE_SHIFT, DT_FILTERED_ORBIT, DT_ORDER_SPECTRUM,
          DT_VFD_BEARING, DT_RECORD}) {
        // Not const, because CheckLimits works on the record in place and may change it in repair
        // mode.
        DataCellTypeParam record = record_of(type);
        const Check c = report(record);
        EXPECT_TRUE(c.result) << type;
        EXPECT_TRUE(c.violations.empty())
            << type << " first code " << (c.violations.empty() ? 0 : c.violations[0].code) << " param "
            << (c.violations.empty() ? 0 : c.violations[0].param);
    }
}

TEST(DataCellLimits, MissingLimitsOrContext)
{
    // A manual entry passes before either pointer is needed, so both may be null for it.
    DataCellTypeParam manual = record_of(DT_WIDEBAND);
    manual.subtype = KR7_SUBTYPE_MANUAL_ENTRY;
    EXPECT_TRUE(manual.CheckLimits(nullptr, nullptr));

    DataCellTypeParam record = record_of(DT_WIDEBAND);
    std::vector<LimitViolation> violations;
    LimitCheckContext context(&violations, false, 0, {}, false);
    // Without limits the check fails and says so with a single violation of code 0. Without a
    // context it has nowhere to report and simply returns false.
    EXPECT_FALSE(record.CheckLimits(&context, nullptr));
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].code, 0);
    EXPECT_FALSE(record.CheckLimits(nullptr, &instrument_limits()));
}

TEST(DataCellLimits, ReportListsEveryViolationAndRepairFixesThem)
{
    using Codes = std::vector<std::array<int32_t, 3>>;
    // One way to break a record and the triples a report must give for it. A null spoil means that
    // a freshly made record of the type already breaks the limits.
    struct Case {
        const char* what;
        DataType type;
        void (*spoil)(DataCellTypeParam&);
        Codes reported;
    };
    const Case cases[] = {
        {"band closed",
         DT_WIDEBAND,
         [](DataCellTypeParam& r) { r.params.wideband.fmin = r.params.wideband.fmax = 1000.0f; },
         {{VIOLATION_NOT_LESS_THAN, LIMIT_PARAM_FMIN, LIMIT_PARAM_FMAX}}},
        {"fs beside fmax",
         DT_WIDEBAND,
         [](DataCellTypeParam& r) { r.params.wideband.fs = 8192.0f; },
         {{VIOLATION_INVALID, LIMIT_PARAM_SAMPLING_FREQ, 0}}},
        {"channel and samples",
         DT_WIDEBAND,
         [](DataCellTypeParam& r) {
             // Two unrelated fields are broken to show that the check goes on after its first
             // finding.
             r.params.wideband.channel = 9;
             r.params.wideband.samples = 0;
         },
         {{VIOLATION_INVALID, LIMIT_PARAM_CHANNEL1, 0}, {VIOLATION_INVALID, LIMIT_PARAM_SAMPLES, 0}}},
        {"ir temperature", DT_IR_TEMPERATURE, nullptr, {{VIOLATION_INVALID, 1, 0}}},
        {"recording at a rate the recorder lacks, amplitude start on channel 5",
         DT_RECORD,
         [](DataCellTypeParam& r) {
             // Three recorder fields go out of limits. The expected list follows the order of the
             // checks, not of these assignments: pretrigger is set last but reported before the
             // trigger channel.
             r.params.recorder.signalSource.sampleRate = 48000;
             r.params.recorder.recordSettings.startOfRecording = KR7_REC_TRIGGER_AMPLITUDE;
             r.params.recorder.recordSettings.triggerChannel = 5;
             r.params.recorder.recordSettings.pretrigger = 11.0f;
         },
         {{VIOLATION_INVALID, LIMIT_PARAM_RECORD_SAMPLE_RATE, 0},
          {VIOLATION_ABOVE_MAXIMUM, LIMIT_PARAM_RECORD_PRETRIGGER, 0},
          {VIOLATION_INVALID, LIMIT_PARAM_RECORD_TRIGGER_CHANNEL, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataCellTypeParam record = record_of(c.type);
        if (c.spoil != nullptr)
            c.spoil(record);
        // Taken after the spoiling, so the Equals below proves that report mode left the bad
        // values as they were.
        const DataCellTypeParam spoilt = record;
        const Check checked = report(record);
        EXPECT_FALSE(checked.result);
        EXPECT_EQ(codes(checked), c.reported);
        EXPECT_TRUE(record.Equals(spoilt));

        // Repair works on the same record, and a fresh report then confirms that its result really
        // lies within the limits.
        EXPECT_TRUE(repair(record));
        EXPECT_TRUE(report(record).result);
    }

    DataCellTypeParam band = record_of(DT_WIDEBAND);
    // A closed band is not widened around its value: both ends of 500 return to the defaults, 10
    // and 1000.
    band.params.wideband.fmin = band.params.wideband.fmax = 500.0f;
    repair(band);
    EXPECT_EQ(band.params.wideband.fmin, 10.0f);
    EXPECT_EQ(band.params.wideband.fmax, 1000.0f);

    DataCellTypeParam ir = record_of(DT_IR_TEMPERATURE);
    repair(ir);
    // This type itself is the violation, so repair has no field to correct and turns the record
    // into an overall value.
    EXPECT_EQ(ir.dataType, DT_WIDEBAND);

    DataCellTypeParam zokt = record_of(DT_ZOKT_SPEC);
    // The same check reports channel 9 of an overall value, yet this type passes with 200: its
    // channel is not compared with the limits.
    zokt.params.zoktSpec.channel = 200;
    EXPECT_TRUE(report(zokt).result);
}

TEST(DataCellLimits, DensityWithAnInnerTypeItCannotHold)
{
    DataCellTypeParam record = record_of(DT_DENSITY);
    // The record is already a density, so with false as the last argument the spectrum becomes its
    // inner type.
    record.SetType(DT_SPEC, SYSTEM_METRIC, false);
    ASSERT_EQ(record.innerType, DT_SPEC);
    const DataCellTypeParam before = record;
    const Check checked = report(record);
    EXPECT_FALSE(checked.result);
    // The second number is 2 for the inner type, where the infrared case above has 1 for the
    // record's own type.
    EXPECT_EQ(codes(checked), (std::vector<std::array<int32_t, 3>>{{VIOLATION_INVALID, 2, 0}}));
    EXPECT_TRUE(record.Equals(before));

    // The first repair swaps the inner type for an overall value but still returns false. Only the
    // second run, which finds the inner type already valid, passes, so a single false from repair
    // does not mean that nothing was changed.
    EXPECT_FALSE(repair(record));
    EXPECT_EQ(record.dataType, DT_DENSITY);
    EXPECT_EQ(record.innerType, DT_WIDEBAND);
    EXPECT_TRUE(repair(record));
}
