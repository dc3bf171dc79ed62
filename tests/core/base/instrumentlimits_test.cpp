/*
 * Exercises the range and list checks of a default settings record in two modes, chosen by the
 * context handed to each call. A check takes a pointer to the setting, usually an optional
 * default, and the context. When collecting, a bad setting makes the check return false and append
 * a violation (code, parameter number, limit) to a list. When repairing, the setting is
 * overwritten and the check returns true without reporting. The contexts of one test write to the
 * same list, so a test clears it before it counts entries or reads them by index. The last tests
 * cover the unit rules, the integration clamp and the plain queries.
 */
#include "core/base/instrumentlimits.h"

#include "core/base/datatype.h"
#include "core/base/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using enum k7700::DataType;
using k7700::InstrumentLimits;
using k7700::LimitCheckContext;
using k7700::LimitViolation;
using k7700::Unit;
namespace units = k7700::units;

// A default record, and a context that collects (or repairs) into `found`.
class InstrumentLimitsTest : public ::testing::Test
{
  protected:
    // The second constructor argument picks the mode, here false for collecting. The context keeps
    // adding to `found`, so two failing checks on one context leave two entries in call order.
    LimitCheckContext Collecting(std::vector<const Unit*> sensors = {}, uint32_t system = 0)
    {
        return LimitCheckContext(&found, false, system, sensors, false);
    }
    // True as the second argument selects repairing. `found` is still handed over, which lets a
    // test show that a repair adds nothing to it.
    LimitCheckContext Repairing(std::vector<const Unit*> sensors = {}, uint32_t system = 0)
    {
        return LimitCheckContext(&found, true, system, sensors, false);
    }
    // A violation holds its limit through a base pointer, so the value has to be cast to its real
    // type first. A missing limit or one of another type yields NaN, which equals nothing, so the
    // caller's EXPECT_EQ fails instead of crashing. An index past the end throws from `at`.
    float FloatLimit(size_t i) const
    {
        const auto* held = dynamic_cast<const k7700::LimitValueTempl<float>*>(found.at(i).limit.get());
        return held != nullptr ? held->value : std::nanf("");
    }

    // GoogleTest builds a new fixture for each test, so a test may change fields of this record
    // without affecting the others.
    InstrumentLimits limits;
    // Filled through the pointer the contexts hold, so it has to stay in place for as long as a
    // context is in use.
    std::vector<LimitViolation> found;
};

// One row of the fmax table; `code` is compared only for rows with `passes` false.
struct FmaxCase {
    int type;
    float fmax;
    // Widens what a list type accepts: 80000 passes for a spectrum with this set and fails without
    // it. It doesn't lift the check as a whole, as 76799 is refused even then.
    bool extended;
    // Decides whether an fmax of 0 is acceptable. With 400 behind the pointer, or with no pointer,
    // 0 passes; with 0 behind it, the same 0 is refused with code 5.
    const float* linked;
    bool passes;
    int code;
};

// Types with a list of values fail with code 1, whether the value is too low, too high or in
// between. Types with a range fail with 5 below the minimum and 4 above the maximum. NaN on a
// range type comes out as 5, so it is treated like a value that is too low.
TEST_F(InstrumentLimitsTest, FmaxByDataType)
{
    const float zero = 0.0f, some = 400.0f;
    const FmaxCase cases[] = {
        {DT_SPEC, 80000, true, nullptr, true, 0},
        {DT_SPEC, 80000, false, nullptr, false, 1}, // spectrum: list values only
        {DT_SPEC, 90000, false, nullptr, true, 0},
        {DT_SPEC, 1000, false, nullptr, false, 1},
        {DT_SPEC, 76799, true, nullptr, false, 1},
        {DT_TIME, 30000, false, nullptr, true, 0}, // Time: any value in [25, 90000]
        {DT_TIME, 0, false, &some, true, 0},
        {DT_TIME, 0, false, nullptr, true, 0},
        {DT_TIME, 0, false, &zero, false, 5},
        {DT_TIME, 90001, true, nullptr, false, 4},
        {DT_VFD_BEARING, 90000, false, nullptr, false, 1}, // VFD list stops at 25600
        {DT_ORDER_SPECTRUM, 90000, false, nullptr, true, 0},
        {DT_ZOKT_TIME, 123, false, nullptr, true, 0}, // no bounds for the type
        {DT_TIME, std::nanf(""), true, nullptr, false, 5},
    };
    for (const FmaxCase& c : cases) {
        found.clear();
        // The check takes a pointer it may write through when repairing, so it gets a copy and not
        // the const table row.
        float fmax = c.fmax;
        auto context = Collecting();
        EXPECT_EQ(limits.CheckFmax(c.type, &fmax, nullptr, context, c.linked, c.extended), c.passes)
            << "type " << c.type << " fmax " << c.fmax;
        if (!c.passes) {
            // ASSERT rather than EXPECT: with an empty list the next lines would index past its
            // end.
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].code, c.code);
            EXPECT_EQ(found[0].param, 15);
        }
    }
    // The row with fmax 0 and a linked 0 is run once more, outside the table, to read the bound
    // that was reported. It is 25, the lower end of the Time range.
    found.clear();
    float fmax = 0;
    auto context = Collecting();
    limits.CheckFmax(DT_TIME, &fmax, nullptr, context, &zero, false);
    EXPECT_EQ(FloatLimit(0), 25.0f);
}

// The wideband rows show a range with an exception: 0 passes although 0.5 is refused against a
// minimum of 1. The upper bound of 12800 still holds, so 20000 fails with code 4. The VFD bearing
// type has its own minimum of 500, and speed accepts even -5.
TEST_F(InstrumentLimitsTest, FminWithItsExceptions)
{
    struct Case {
        int type;
        float fmin;
        int code; // 0 passes
        // The bound the violation has to carry, the minimum for code 5 and the maximum for code 4.
        // Rows that pass leave it at 0 and it isn't read.
        float limit;
    };
    const Case cases[] = {
        {DT_WIDEBAND, 0, 0, 0},       {DT_WIDEBAND, 10, 0, 0},
        {DT_WIDEBAND, 0.5f, 5, 1.0f}, {DT_WIDEBAND, 20000, 4, 12800.0f},
        {DT_VFD_BEARING, 10, 5, 500}, {DT_VFD_BEARING_SPEC, 25600, 0, 0},
        {DT_SPEED, -5, 0, 0},
    };
    for (const Case& c : cases) {
        found.clear();
        float fmin = c.fmin;
        auto context = Collecting();
        EXPECT_EQ(limits.CheckFmin(c.type, &fmin, nullptr, context), c.code == 0) << c.fmin;
        if (c.code != 0) {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].code, c.code);
            EXPECT_EQ(found[0].param, 11);
            // Both directions, too low and too high, report the same kind.
            EXPECT_EQ(found[0].limit->kind, 3);
            EXPECT_EQ(FloatLimit(0), c.limit);
        }
    }
}

// Three channels all set to 0 clash in three pairs, yet one violation comes back, naming
// parameters 7 and 9. A caller therefore can't expect one entry for each clash.
TEST_F(InstrumentLimitsTest, ChannelsReportTheLastProblemOnly)
{
    auto context = Collecting();
    uint8_t a = 0, b = 0, c = 0;
    EXPECT_FALSE(limits.CheckThreeChannels(DT_WIDEBAND, &a, &b, &c, context));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, 7);
    EXPECT_EQ(found[0].param, 7);
    EXPECT_EQ(found[0].param2, 9);

    found.clear();
    // For DC, channel 4 is refused and 3 is accepted. `second` is 1 in both calls, so the result
    // turns on the first channel alone.
    uint8_t first = 4, second = 1;
    const uint8_t d1 = 0, d2 = 1;
    EXPECT_FALSE(limits.CheckTwoChannels(DT_DC, &first, &second, &d1, &d2, context));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, 1);
    EXPECT_EQ(found[0].param, 7);
    first = 3;
    EXPECT_TRUE(limits.CheckTwoChannels(DT_DC, &first, &second, &d1, &d2, context));
    second = 7; // eight binary inputs: 0 to 7
    EXPECT_TRUE(limits.CheckTwoChannels(DT_BINARY_INPUT, &first, &second, &d1, &d2, context));
    // The same variable serves as both channels, so they are certain to be equal; for speed even
    // that isn't a clash.
    EXPECT_TRUE(limits.CheckTwoChannels(DT_SPEED, &first, &first, &d1, &d2, context)); // speed: no channels

    auto repair = Repairing();
    // All three values are out of range and equal. Repairing has to do more than put each one in
    // range, since equal channels would clash again; it deals out 0, 1 and 2. This check takes no
    // defaults from the caller.
    a = 9, b = 9, c = 9;
    EXPECT_TRUE(limits.CheckThreeChannels(DT_ORBIT, &a, &b, &c, repair));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
}

// The last argument of CheckSamples switches it between counting triggers (true) and samples
// (false), with separate limits. The checks for lines and orders follow, where one setting can
// make another one invalid.
TEST_F(InstrumentLimitsTest, SamplesTriggersLinesAndOrders)
{
    auto context = Collecting();
    int32_t triggers = 17;
    EXPECT_FALSE(limits.CheckSamples(DT_TIME, &triggers, nullptr, context, true));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, 4);
    // Casting to a reference throws std::bad_cast if the limit isn't held as int32_t, so a changed
    // type fails the test rather than passing unnoticed.
    EXPECT_EQ(dynamic_cast<const k7700::LimitValueTempl<int32_t>&>(*found[0].limit).value, 16);
    const int32_t callerDefault = 8;
    auto repair = Repairing();
    EXPECT_TRUE(limits.CheckSamples(DT_TIME, &triggers, &callerDefault, repair, true));
    EXPECT_EQ(triggers, 4); // defaultTriggers, not the caller's default

    found.clear();
    // 1000 lies well inside the span of sample counts, since 8388608 passes further down, but it
    // isn't one of the listed values and gets code 1. The record type accepts the same 1000.
    int32_t samples = 1000;
    EXPECT_FALSE(limits.CheckSamples(DT_TIME, &samples, nullptr, context, false));
    EXPECT_EQ(found.at(0).code, 1);
    EXPECT_EQ(found.at(0).param, 21);
    EXPECT_TRUE(limits.CheckSamples(DT_RECORD, &samples, nullptr, context, false)); // any count > 0
    samples = 8388608;
    EXPECT_TRUE(limits.CheckSamples(DT_TIME, &samples, nullptr, context, false));

    int32_t lines = 51200;
    EXPECT_TRUE(limits.CheckLines(DT_SPEC, &lines, nullptr, context));
    EXPECT_FALSE(limits.CheckLines(DT_ORDER_SPECTRUM, &lines, nullptr, context)); // order lines stop at 25600

    // The refused CheckLines call above also left an entry, so the list has to be emptied before
    // the count of 1 below means anything.
    found.clear();
    float orders = 100;
    lines = 200;
    // The first two arguments are the parameter numbers to report, and come back as `param` and
    // `param2`. For 100 orders, 200 lines are too few and 400 are enough, so the number of lines
    // must be more than twice the orders here.
    EXPECT_FALSE(limits.CheckLinesForOrders(30, 22, &orders, &lines, context, nullptr, nullptr));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, 12);
    EXPECT_EQ(found[0].param, 30);
    EXPECT_EQ(found[0].param2, 22);
    lines = 400;
    EXPECT_TRUE(limits.CheckLinesForOrders(30, 22, &orders, &lines, context, nullptr, nullptr));
    // The 400 lines were just accepted, so this refusal comes from the NaN alone.
    orders = std::nanf("");
    EXPECT_FALSE(limits.CheckLinesForOrders(30, 22, &orders, &lines, context, nullptr, nullptr));

    found.clear();
    // Zero gets code 2 and kind 2, not the code 5 and kind 3 that fmin reports below its minimum.
    float order = 0.0f;
    EXPECT_FALSE(limits.CheckOrder(&order, nullptr, context));
    EXPECT_EQ(found.at(0).code, 2);
    EXPECT_EQ(found.at(0).limit->kind, 2);
    order = 6400.5f;
    EXPECT_FALSE(limits.CheckOrder(&order, nullptr, context));
    // The list isn't cleared after the zero case, so this violation is the second entry.
    EXPECT_EQ(found.at(1).code, 4);
    order = std::nanf("");
    EXPECT_FALSE(limits.CheckOrder(&order, nullptr, context));
}

// The last argument is fmax. With fmax 1000 the wideband type refuses 2048 while the time type
// accepts it, so the extra rule belongs to wideband. 44100 is refused for the time type with the
// same fmax.
TEST_F(InstrumentLimitsTest, SamplingFrequencyOfWidebandFollowsFmax)
{
    auto context = Collecting();
    float fs = 2048;
    EXPECT_FALSE(limits.CheckSamplingFreq(DT_WIDEBAND, &fs, nullptr, context, 1000));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, 1);
    EXPECT_EQ(found[0].param, 62);
    EXPECT_TRUE(limits.CheckSamplingFreq(DT_TIME, &fs, nullptr, context, 1000));
    fs = 44100;
    EXPECT_FALSE(limits.CheckSamplingFreq(DT_TIME, &fs, nullptr, context, 1000));
    auto repair = Repairing();
    // A repair would normally write this default. For wideband it is ignored and the setting
    // becomes 0, so passing a default doesn't guarantee that it is used.
    const float def = 65536;
    fs = 2048;
    EXPECT_TRUE(limits.CheckSamplingFreq(DT_WIDEBAND, &fs, &def, repair, 1000));
    EXPECT_EQ(fs, 0.0f); // taken from fmax again
}

// Covers the small settings: overlap, single frequency, detection, duration, line and speed
// frequency, and the multipliers.
TEST_F(InstrumentLimitsTest, SmallRangesAndValues)
{
    auto context = Collecting();
    uint8_t overlap = 101;
    EXPECT_FALSE(limits.CheckOverlap(DT_SPEC, &overlap, nullptr, context));
    EXPECT_EQ(found.at(0).code, 4);
    // The setting is a uint8_t but its limit is held as int32_t, so the cast has to name int32_t.
    EXPECT_EQ(dynamic_cast<const k7700::LimitValueTempl<int32_t>&>(*found.at(0).limit).value, 100);
    EXPECT_TRUE(limits.CheckOverlap(DT_TIME, &overlap, nullptr, context));

    // Zero is an accepted special value and not the low end of a range: 0 passes while 0.05, which
    // is larger, is refused. A rewrite as a plain minimum test would break one of the two.
    double frequency = 0.0;
    EXPECT_TRUE(limits.CheckFrequency(&frequency, nullptr, context));
    frequency = 0.05;
    EXPECT_FALSE(limits.CheckFrequency(&frequency, nullptr, context));
    frequency = std::nan("");
    EXPECT_FALSE(limits.CheckFrequency(&frequency, nullptr, context));

    uint32_t detect = 8;
    EXPECT_FALSE(limits.CheckDetect(&detect, nullptr, context));
    uint32_t duration = 0;
    // The first argument is the parameter number to report, here 3, so one check can serve more
    // than one duration setting.
    EXPECT_FALSE(limits.CheckDuration(3, &duration, nullptr, context));
    EXPECT_EQ(found.back().param, 3);

    found.clear();
    // These two take the frequency by value, so there is nothing to write a repair into. When
    // repairing, the check simply returns true, as the 5000 below shows, and the caller still
    // holds the refused number.
    EXPECT_FALSE(limits.CheckLineFrequency(1000.5f, nullptr, context));
    EXPECT_FALSE(limits.CheckSpeedFrequency(std::nanf(""), nullptr, context));
    EXPECT_EQ(found.at(0).param, 53);
    EXPECT_EQ(found.at(1).param, 54);
    auto repair = Repairing();
    EXPECT_TRUE(limits.CheckLineFrequency(5000.0f, nullptr, repair));

    // Zero isn't a valid multiplier, so the repair puts in the caller's default of 1.
    float multiplier = 0.0f;
    const float one = 1.0f;
    EXPECT_TRUE(limits.CheckAccLimitsMultiplier(&multiplier, &one, repair));
    EXPECT_EQ(multiplier, 1.0f);
}

// Every frequency, order and limit check of a settings record refuses NaN:
// collecting, it reports one violation of its parameter; repairing, the
// setting takes its default. Bounds compared with NaN are all false, so a
// check that tests "below the minimum" and "above the maximum" would let it
// through.
TEST_F(InstrumentLimitsTest, FrequencyOrderAndLimitChecksRefuseNaN)
{
    using Check = bool (*)(const InstrumentLimits&, float*, const float*, LimitCheckContext&);
    struct Case {
        const char* check;
        // Captureless lambdas convert to this plain function pointer. Each one hides the type,
        // extra arguments or value passing of its check, so a single loop can run them all.
        Check run;
        int param;
        bool repairs; // false: a value check, which repairing leaves alone
    };
    const Case cases[] = {
        // frequencies
        {"fmin, range with extras",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             return l.CheckFmin(DT_WIDEBAND, v, d, c);
         },
         11, true},
        {"fmin, VFD range",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             return l.CheckFmin(DT_VFD_BEARING, v, d, c);
         },
         11, true},
        {"fmax, list only",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             return l.CheckFmax(DT_SPEC, v, d, c, nullptr, true);
         },
         15, true},
        {"fmax, type without bounds",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             // This type accepts an ordinary number such as 123 without bounds, so NaN has to be
             // refused by a test of its own and not by a comparison.
             return l.CheckFmax(DT_ZOKT_TIME, v, d, c, nullptr, false);
         },
         15, true},
        {"Zokt fmin",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             return l.CheckZoktFmin(DT_ZOKT_TIME, v, d, c);
         },
         12, true},
        {"Zokt sampling",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             return l.CheckZoktSampling(DT_ZOKT_TIME, v, d, c);
         },
         20, true},
        {"demodulation fmin",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             return l.CheckDemodFmin(DT_DEMOD_SPEC, v, d, c);
         },
         13, true},
        {"demodulation fmax",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             return l.CheckDemodFmax(DT_DEMOD_SPEC, v, d, c);
         },
         16, true},
        {"demodulation band fmin",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             return l.CheckDemodBandFmin(DT_DEMOD_SPEC, v, d, c);
         },
         14, true},
        {"demodulation range",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             return l.CheckDemodRange(DT_DEMOD_SPEC, v, d, c);
         },
         17, true},
        {"centre frequency",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             return l.CheckCenterFreq(v, d, c);
         },
         19, true},
        {"zoom range",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             return l.CheckZoomRange(v, d, c);
         },
         15, true},
        {"sampling frequency from the list",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             // The time type is used on purpose: for wideband a repair writes 0 instead of the
             // default, and the comparison with the fallback in the loop would fail.
             return l.CheckSamplingFreq(DT_TIME, v, d, c, 1000.0f);
         },
         62, true},
        {"single frequency",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             // The setting is a double, so the value is widened, checked and written back. NaN
             // stays NaN on the way, and the fallback of 500 is exact in both types.
             double value = *v;
             const double fallback = *d;
             const bool passes = l.CheckFrequency(&value, &fallback, c);
             *v = static_cast<float>(value);
             return passes;
         },
         47, true},
        {"velocity fmin",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             return l.CheckVelFmin(v, d, c);
         },
         56, true},
        {"acceleration fmin",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             return l.CheckAccFmin(v, d, c);
         },
         57, true},
        {"line frequency",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             // Only the value goes in, so `v` still holds NaN after a successful repair; the row
             // is marked false for that reason.
             return l.CheckLineFrequency(*v, d, c);
         },
         53, false},
        // orders
        {"number of orders",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             return l.CheckOrders(v, d, c);
         },
         30, true},
        // limits
        {"velocity limits multiplier",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             return l.CheckVelLimitsMultiplier(v, d, c);
         },
         58, true},
        {"acceleration limits multiplier",
         [](const InstrumentLimits& l, float* v, const float* d, LimitCheckContext& c) {
             return l.CheckAccLimitsMultiplier(v, d, c);
         },
         59, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        const float fallback = 500.0f;

        // Collecting runs first and must leave the NaN alone, because the repairing run below
        // starts from the same variable. `found` isn't cleared in between, so its size staying at
        // 1 shows that the repair reported nothing.
        found.clear();
        float value = std::nanf("");
        auto collect = Collecting();
        EXPECT_FALSE(c.run(limits, &value, &fallback, collect));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].param, c.param);
        EXPECT_TRUE(std::isnan(value)) << "collecting leaves the setting";

        auto repair = Repairing();
        EXPECT_TRUE(c.run(limits, &value, &fallback, repair));
        if (c.repairs) {
            EXPECT_EQ(value, fallback);
        }
        EXPECT_EQ(found.size(), 1u) << "nothing reported while repairing";
    }
}

// A zero length gives two violations in a fixed order: code 2 on parameter 36, then code 1 on
// parameter 34.
TEST_F(InstrumentLimitsTest, TransientWindowNeedsALength)
{
    k7700::SpecWindowParams window;
    window.type = k7700::SPEC_WIN_TRANSIENT;
    window.shift_ms = 1.0f;
    window.length_ms = 0.0f;
    auto context = Collecting();
    EXPECT_FALSE(limits.CheckWindow(&window, 1024, 2048.0f, context));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].code, 2);
    EXPECT_EQ(found[0].param, 36);
    EXPECT_EQ(found[0].limit->kind, 2);
    EXPECT_EQ(found[1].code, 1);
    EXPECT_EQ(found[1].param, 34);

    // The new length comes from the record: 1024 samples at 2048 per second last 500 ms, so the
    // length becomes 250 ms. The shift is replaced as well, from 1 ms to 125 ms, and the window
    // keeps its type.
    auto repair = Repairing();
    EXPECT_TRUE(limits.CheckWindow(&window, 1024, 2048.0f, repair));
    EXPECT_FLOAT_EQ(window.length_ms, 250.0f); // half of a 500 ms record
    EXPECT_FLOAT_EQ(window.shift_ms, 125.0f);
    EXPECT_EQ(window.type, k7700::SPEC_WIN_TRANSIENT);

    // Without a sample count, or without a rate, there is no record length to derive from. The
    // repair then gives up the type and falls back to Hanning, which a caller must expect to find
    // changed.
    window.length_ms = 0.0f;
    EXPECT_TRUE(limits.CheckWindow(&window, 0, 2048.0f, repair)); // no sample count
    EXPECT_EQ(window.type, k7700::SPEC_WIN_HANNING);
    window.type = k7700::SPEC_WIN_EXPONENTIAL;
    EXPECT_TRUE(limits.CheckWindow(&window, 1024, 0.0f, repair)); // no rate to take a length from
    EXPECT_EQ(window.type, k7700::SPEC_WIN_HANNING);
    // A null window passes even when collecting.
    EXPECT_TRUE(limits.CheckWindow(nullptr, 1024, 2048.0f, context));

    found.clear();
    // Values outside the enumeration on both sides, 5 and -1, must be refused; a test against the
    // upper end alone would let -1 through.
    window.type = static_cast<k7700::SpecWindows>(5);
    EXPECT_FALSE(limits.CheckSecondWindow(&window, 1024, 2048.0f, context));
    EXPECT_EQ(found.at(0).param, 37);
    window.type = static_cast<k7700::SpecWindows>(-1);
    EXPECT_FALSE(limits.CheckSecondWindow(&window, 1024, 2048.0f, context));
    window.type = k7700::SPEC_WIN_EXPONENTIAL;
    window.length_ms = -1.0f;
    EXPECT_FALSE(limits.CheckSecondWindow(&window, 1024, 2048.0f, context));
    // Third entry, after the two refused types. The second window reports a bad type under 37 and
    // a bad length under 39.
    EXPECT_EQ(found.at(2).param, 39);
    // The length is still -1 from the case before, but it isn't checked for a flat top window, so
    // this passes.
    window.type = k7700::SPEC_WIN_FLAT_TOP;
    EXPECT_TRUE(limits.CheckSecondWindow(&window, 1024, 2048.0f, context));
}

// The last argument of default_unit is the unit system: for an accelerometer spectrum, 0 gives
// mm/s and 1 gives ips. The orbit, speed and demodulation types have units of their own, and the
// demodulation default needs no sensor at all.
TEST_F(InstrumentLimitsTest, UnitsFollowTheSensors)
{
    const std::vector<const Unit*> accelerometer = {&units::m_s2};
    EXPECT_EQ(*k7700::default_unit(DT_SPEC, accelerometer, 0), units::mm_s);
    EXPECT_EQ(*k7700::default_unit(DT_SPEC, accelerometer, 1), units::ips);
    EXPECT_EQ(*k7700::default_unit(DT_ORBIT, accelerometer, 0), units::um);
    EXPECT_EQ(*k7700::default_unit(DT_SPEED, accelerometer, 0), units::RPM);
    EXPECT_EQ(*k7700::default_unit(DT_DEMOD_SPEC, {}, 0), units::gAcc);
    // DC types do not integrate: the first sensor's own unit, else mV, else
    // the preferred unit.
    const std::vector<const Unit*> pressure = {&units::bar, &units::psi};
    EXPECT_EQ(*k7700::default_unit(DT_DC, pressure, 0), units::bar);
    // Pressure and frequency have no quantity in common, so the first sensor's unit can't stand
    // for both, and mV is used.
    const std::vector<const Unit*> mixed = {&units::bar, &units::Hz};
    EXPECT_EQ(*k7700::default_unit(DT_DC, mixed, 0), units::mV);
    EXPECT_EQ(*k7700::default_unit(DT_IR_TEMPERATURE, mixed, 0), units::mm_s); // no voltage for this type

    auto context = Collecting(accelerometer);
    Unit g = units::gAcc;
    EXPECT_FALSE(limits.CheckUnit(DT_SOUND_LEVEL, &g, context));
    EXPECT_EQ(found.at(0).param, 28);
    Unit v = units::mm_s;
    EXPECT_TRUE(limits.CheckUnit(DT_SPEC, &v, context));
    Unit d = units::um;
    EXPECT_FALSE(limits.CheckUnit(DT_DEMOD_WIDEBAND, &d, context)); // DEMOD takes acceleration or voltage
    Unit rpm = units::RPM;
    EXPECT_FALSE(limits.CheckUnit(DT_SPEC, &rpm, context));
    // The context carries the sensors and the unit system, so the repair arrives at ips, the same
    // unit default_unit gives for a spectrum in system 1.
    auto repair = Repairing(accelerometer, 1);
    EXPECT_TRUE(limits.CheckUnit(DT_SPEC, &rpm, repair));
    EXPECT_EQ(rpm, units::ips);

    // Current units for DC channels only when they carry a current signal.
    const std::vector<const Unit*> sensor = {&units::bar};
    EXPECT_FALSE(limits.IsUnitAllowed(DT_DC, false, sensor, units::A));
    EXPECT_TRUE(limits.IsUnitAllowed(DT_DC, true, sensor, units::A));
    EXPECT_FALSE(limits.IsUnitAllowed(DT_SPEC, true, sensor, units::A));
}

// The clamp changes fmin directly and takes no context, so nothing is reported. Acceleration to
// velocity is one integration and raises 0.5 to 2; acceleration to displacement is two and raises
// it to 5. It also enforces the upper bound: 20000 comes down to 12800.
TEST_F(InstrumentLimitsTest, IntegrationRaisesFmin)
{
    // Set here so that the expected results don't depend on the defaults, and different from each
    // other to show which of the two was applied.
    limits.minIntegrationFmin = 2.0f;
    limits.minDoubleIntegrationFmin = 5.0f;
    const std::vector<const Unit*> accelerometer = {&units::gAcc};
    float fmin = 0.5f;
    limits.ClampIntegrationFmin(DT_WIDEBAND, &fmin, units::mm_s, accelerometer);
    EXPECT_EQ(fmin, 2.0f);
    fmin = 0.5f;
    limits.ClampIntegrationFmin(DT_WIDEBAND, &fmin, units::um, accelerometer);
    EXPECT_EQ(fmin, 5.0f);
    fmin = 20000.0f;
    limits.ClampIntegrationFmin(DT_WIDEBAND, &fmin, units::um, accelerometer);
    EXPECT_EQ(fmin, 12800.0f);
    fmin = 0.5f;
    limits.ClampIntegrationFmin(DT_WIDEBAND, &fmin, units::gAcc, accelerometer); // no integration
    EXPECT_EQ(fmin, 0.5f);
    // `fmin` still holds 0.5 from the call above, and um would need a double integration for most
    // other types, so the unchanged value shows that the data type is looked at first.
    limits.ClampIntegrationFmin(DT_SPEED, &fmin, units::um, accelerometer); // speed does not integrate
    EXPECT_EQ(fmin, 0.5f);
}

// The getters return pointers to members of the record itself, so the addresses are compared and
// not the contents. A null pointer means the type has no such limit: a spectrum has no minimum
// fmax because its values come from a list.
TEST_F(InstrumentLimitsTest, QueriesAndPredicates)
{
    EXPECT_EQ(limits.GetChannelCount(DT_DC), &limits.dcChannels);
    EXPECT_EQ(limits.GetChannelCount(DT_IR_TEMPERATURE), nullptr);
    EXPECT_EQ(limits.GetFmaxList(5), &limits.vfdFmaxList);
    EXPECT_EQ(limits.GetFmaxList(DT_ORDER_TIME), &limits.orderFmaxList);
    EXPECT_EQ(limits.GetFmaxMin(DT_SPEC), nullptr);
    EXPECT_EQ(limits.GetUnitQuantities(DT_EQ_SOUND_LEVEL), &limits.soundQuantities);
    EXPECT_EQ(limits.samplingFreqs.size(), 13u);
    // Zero belongs to the list of sampling frequencies, which is why the wideband repair can leave
    // 0 in the setting.
    EXPECT_TRUE(limits.samplingFreqs.Contains(0.0f));
    EXPECT_EQ(limits.sampleCounts.size(), 18u);
    EXPECT_EQ(limits.linesList[17], 3276800);

    EXPECT_FALSE(k7700::is_ac_type(DT_IR_TEMPERATURE));
    EXPECT_TRUE(k7700::is_ac_type(DT_ULTRASOUND));
    EXPECT_TRUE(k7700::allows_integration(DT_SORVU_POINT));
    EXPECT_FALSE(k7700::allows_integration(DT_DEMOD_WIDEBAND));
    EXPECT_TRUE(k7700::allows_derivation(DT_ORDER_ANALYZER));
    EXPECT_TRUE(k7700::is_minmax_source_type(DT_VFD_BEARING_SPEC));
    EXPECT_FALSE(k7700::is_density_source_type(DT_SPEC));
    EXPECT_TRUE(k7700::is_non_negative(0.0f));
    // NaN is neither negative nor non-negative; the predicate must answer false, or it would let
    // NaN pass as a valid amount.
    EXPECT_FALSE(k7700::is_non_negative(std::nanf("")));
    EXPECT_EQ(k7700::instrument_limits().maxResolution, 100000u);
}

} // namespace
