/*
 * Fixes what the limit checks answer for good, bad and NaN values: the return value, the code of
 * the violation and the limit carried with it. Single bounds and predefined bound lists are tested
 * first, on their own. The checks that take a value pointer run through a fixture whose two kinds
 * of context share one vector of violations: a collecting context appends to it and a repairing
 * one writes the default into the value. Because that vector outlives each context, a test clears
 * it or counts on from the earlier entries.
 */
#include "core/base/limits.h"

#include "core/base/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{

using k7700::LimitCheckContext;
using k7700::LimitViolation;

// Const, so a test copies it into a local before passing its address to a check, which may write a
// repaired value through the pointer.
const float kNan = std::numeric_limits<float>::quiet_NaN();

// ------------------------------------------------------------------ bounds

struct BoundCase {
    // Held by the common base so that one table can mix the four derived bounds, with Test reached
    // through the base pointer.
    std::shared_ptr<k7700::Extreme<double>> bound;
    double value;
    int code;
};

TEST(LimitBounds, EachBoundAnswersTheCodeItBreaks)
{
    using namespace k7700;
    const double nan = std::nan("");
    // Each kind of bound has its own code: 1 strong minimum, 2 weak minimum, 3 strong maximum, 4
    // weak maximum, and 0 for a value it accepts. Strong bounds refuse the bound itself, weak ones
    // accept it: 0.0 against a minimum of 0 gives 1 when strong and 0 when weak. The 1e-300 rows
    // leave no room for a tolerance around the bound.
    const BoundCase cases[] = {
        {std::make_shared<StrongMin<double>>(0), 0.0, 1},
        {std::make_shared<StrongMin<double>>(0), 1e-300, 0},
        {std::make_shared<WeakMin<double>>(0), 0.0, 0},
        {std::make_shared<WeakMin<double>>(0), -1e-300, 2},
        {std::make_shared<WeakMax<double>>(360), 360.0, 0},
        {std::make_shared<WeakMax<double>>(360), 360.5, 4},
        {std::make_shared<StrongMax<double>>(5), 5.0, 3},
        {std::make_shared<StrongMax<double>>(5), 4.99, 0},
        // NaN breaks every bound.
        {std::make_shared<StrongMin<double>>(0), nan, 1},
        {std::make_shared<WeakMin<double>>(0), nan, 2},
        {std::make_shared<StrongMax<double>>(0), nan, 3},
        {std::make_shared<WeakMax<double>>(0), nan, 4},
    };
    for (const BoundCase& c : cases)
        EXPECT_EQ(c.bound->Test(c.value), c.code) << c.value << " against " << c.bound->bound;

    // The same templates on int: 2 lies below the weak minimum 3 and gives 2, while 3 equals the
    // weak maximum and passes.
    EXPECT_EQ(WeakMin<int>(3).Test(2), 2);
    EXPECT_EQ(WeakMax<int>(3).Test(3), 0);
}

TEST(LimitBounds, PredefinedConstraintLists)
{
    // Walks the bounds in list order and returns the first nonzero code, so a value that breaks
    // several bounds is known by the earliest one. An empty list gives 0.
    auto first_failure = [](const k7700::ConstraintList& list, double v) {
        for (const auto& bound : list)
            if (int code = bound->Test(v))
                return code;
        return 0;
    };
    EXPECT_EQ(first_failure(k7700::constraints_positive(), 0.0), 1);
    // The angle list takes a whole negative turn and includes that end. 361 breaks a weak maximum,
    // hence code 4 and not 3.
    EXPECT_EQ(first_failure(k7700::constraints_angle(), -360.0), 0);
    EXPECT_EQ(first_failure(k7700::constraints_angle(), 361.0), 4);
    EXPECT_EQ(first_failure(k7700::constraints_symmetric_thousand(), -1000.5), 2);
    EXPECT_EQ(first_failure(k7700::constraints_zero_to_thousand(), 1000.0), 0);

    // A maximum kept in Hz (grams), converted into the caller's unit.
    const auto rpm = k7700::constraints_up_to_frequency(50.0, k7700::units::RPM);
    // Asserted, not just expected, because the next line indexes the second bound.
    ASSERT_EQ(rpm.size(), 2u);
    // 50 Hz is 50 * 60 = 3000 rpm. The maximum is strong, so 3000 itself is refused with code 3.
    EXPECT_DOUBLE_EQ(rpm[1]->bound, 3000.0);
    EXPECT_EQ(first_failure(rpm, 3000.0), 3);
    EXPECT_DOUBLE_EQ(k7700::constraints_up_to_mass(2000.0, k7700::units::kg)[1]->bound, 2.0);
    // Millimetres are no unit of mass, so the 2000 stays unconverted, while the line above turns
    // 2000 g into 2 kg.
    EXPECT_DOUBLE_EQ(k7700::constraints_up_to_mass(2000.0, k7700::units::mm)[1]->bound, 2000.0);
}

// ------------------------------------------------------------ violations

TEST(LimitViolations, AssignmentDropsAHeldLimit)
{
    LimitViolation v(5, 11, k7700::make_limit(3, 1.0f));
    // Without this check the last expectation would also hold for a violation that never had a
    // limit.
    ASSERT_TRUE(v.limit);
    v.Assign(7, 7, 8);
    EXPECT_EQ(v.code, 7);
    EXPECT_EQ(v.param2, 8);
    EXPECT_FALSE(v.limit);
}

// ---------------------------------------------------------- generic checks

// Collects or repairs, as a validation pass does.
class LimitChecks : public ::testing::Test
{
  protected:
    // The two contexts differ only in the second argument, which selects repairing. Both point at
    // the same vector, so indexes into it run on across contexts until a test clears it.
    LimitCheckContext Collecting() { return LimitCheckContext(&found, false, 0, {}, false); }
    LimitCheckContext Repairing() { return LimitCheckContext(&found, true, 0, {}, false); }

    // The cast succeeds only if the limit was stored with exactly the type T, so this also checks
    // the type. A missing limit or one of another type fails the expectation and gives T(), which
    // lets the test go on without dereferencing null. An index without a violation makes at()
    // throw.
    template <typename T> T LimitOf(size_t i) const
    {
        const auto* held = dynamic_cast<const k7700::LimitValueTempl<T>*>(found.at(i).limit.get());
        EXPECT_NE(held, nullptr);
        return held != nullptr ? held->value : T();
    }

    std::vector<LimitViolation> found;
};

struct RangeCase {
    float value;
    bool passes;
    // Read only in rows that fail, as is the limit after it; passing rows fill both with 0.
    int code;
    float limit;
};

TEST_F(LimitChecks, RangeReportsTheBrokenSideAndRefusesNaN)
{
    const float minimum = 1.0f, maximum = 12800.0f, fallback = 100.0f;
    // Both ends of the range are inclusive. Below the minimum the code is 5 with the minimum as
    // limit, above the maximum 4 with the maximum. NaN compares false with everything, so a plain
    // "value < minimum" would let it through; it has to come out as code 5.
    const RangeCase cases[] = {
        {0.5f, false, 5, 1.0f}, {20000.0f, false, 4, 12800.0f},
        {1.0f, true, 0, 0},     {12800.0f, true, 0, 0},
        {kNan, false, 5, 1.0f}, {-std::numeric_limits<float>::infinity(), false, 5, 1.0f},
    };
    for (const RangeCase& c : cases) {
        found.clear();
        float value = c.value;
        auto context = Collecting();
        EXPECT_EQ(k7700::check_range(11, &value, &fallback, context, &minimum, &maximum, 3), c.passes)
            << c.value;
        if (c.passes) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.value;
        EXPECT_EQ(found[0].code, c.code);
        EXPECT_EQ(found[0].param, 11);
        // The kind is the last argument of check_range, handed on to the limit unchanged.
        EXPECT_EQ(found[0].limit->kind, 3);
        EXPECT_EQ(LimitOf<float>(0), c.limit);
    }

    // One-sided and unbounded ranges; NaN is refused even with no bound.
    float nan = kNan;
    auto context = Collecting();
    found.clear();
    // Without a minimum, NaN is reported on the maximum with code 4. With neither bound there is
    // no limit to carry, and the code becomes 1.
    EXPECT_FALSE(k7700::check_range<float>(11, &nan, nullptr, context, nullptr, &maximum, 3));
    EXPECT_EQ(found.at(0).code, 4);
    EXPECT_FALSE(k7700::check_range<float>(11, &nan, nullptr, context, nullptr, nullptr, 3));
    EXPECT_EQ(found.at(1).code, 1);
    EXPECT_FALSE(found.at(1).limit);
    float big = 1e30f;
    EXPECT_TRUE(k7700::check_range<float>(11, &big, nullptr, context, &minimum, nullptr, 3));
    // A null value pointer passes: there is nothing to check.
    EXPECT_TRUE(k7700::check_range<float>(11, nullptr, nullptr, context, &minimum, &maximum, 3));

    // Repairs give the default, for NaN too.
    auto repair = Repairing();
    float value = kNan;
    EXPECT_TRUE(k7700::check_range(11, &value, &fallback, repair, &minimum, &maximum, 3));
    EXPECT_EQ(value, fallback);
    // The two entries are the NaN reports collected above.
    EXPECT_EQ(found.size(), 2u); // nothing appended while repairing
}

TEST_F(LimitChecks, IntegerRangesCarryTheirOwnType)
{
    const uint16_t lo = 1, hi = 100, def = 4;
    uint16_t poles = 0;
    auto context = Collecting();
    EXPECT_FALSE(k7700::check_range(51, &poles, &def, context, &lo, &hi, 1));
    // The limit must be held as uint16_t, the type of the checked value; held as an int, it would
    // fail the cast in LimitOf. The int32_t violation below is the second entry, hence index 1.
    EXPECT_EQ(LimitOf<uint16_t>(0), 1);
    const int32_t ilo = -5, ihi = 5;
    int32_t i = 6;
    EXPECT_FALSE(k7700::check_range<int32_t>(3, &i, nullptr, context, &ilo, &ihi, 1));
    EXPECT_EQ(LimitOf<int32_t>(1), 5);
}

TEST_F(LimitChecks, RangeWithExceptions)
{
    const float minimum = 1.0f, maximum = 12800.0f;
    // Deliberately unsorted. 0 lies below the minimum and passes only through this list, whereas
    // 0.5 is in neither and is reported with the code of the range.
    const float extras[] = {10, 1, 0};
    const k7700::LimitList<float> list(extras);
    const RangeCase cases[] = {
        {0.0f, true, 0, 0},  {0.5f, false, 5, 1.0f},         {12800.0f, true, 0, 0},
        {10.0f, true, 0, 0}, {20000.0f, false, 4, 12800.0f}, {kNan, false, 5, 1.0f},
    };
    for (const RangeCase& c : cases) {
        found.clear();
        float value = c.value;
        auto context = Collecting();
        EXPECT_EQ(k7700::check_range_or_list(11, &value, nullptr, context, &minimum, &maximum, &list, 3),
                  c.passes)
            << c.value;
        if (!c.passes) {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].code, c.code);
            EXPECT_EQ(LimitOf<float>(0), c.limit);
        }
    }

    // No bounds: the list decides, code 1 without a limit; no list: anything
    // but NaN.
    const float allowed[] = {25, 50};
    const k7700::LimitList<float> lines(allowed);
    auto context = Collecting();
    found.clear();
    float thirty = 30.0f;
    EXPECT_FALSE(k7700::check_range_or_list(22, &thirty, nullptr, context, nullptr, nullptr, &lines, 1));
    EXPECT_EQ(found.at(0).code, 1);
    EXPECT_FALSE(found.at(0).limit);
    EXPECT_TRUE(k7700::check_range_or_list(22, &thirty, nullptr, context, nullptr, nullptr, nullptr, 1));
    float nan = kNan;
    EXPECT_FALSE(k7700::check_range_or_list(22, &nan, nullptr, context, nullptr, nullptr, nullptr, 1));
}

TEST_F(LimitChecks, ListPositiveAndOrder)
{
    // Both entries are exact in binary, so 12.5 matches by plain equality. NaN equals no entry and
    // is refused with code 1.
    const float entries[] = {6.25f, 12.5f};
    auto context = Collecting();
    float value = 12.5f;
    EXPECT_TRUE(k7700::check_in_list(30, &value, nullptr, context, k7700::LimitList<float>(entries)));
    value = kNan;
    EXPECT_FALSE(k7700::check_in_list(30, &value, nullptr, context, k7700::LimitList<float>(entries)));
    EXPECT_EQ(found.at(0).code, 1);

    // check_positive repairs only to a positive default.
    found.clear();
    const float zero = 0.0f, two = 2.0f;
    auto repair = Repairing();
    float m = -1.0f;
    // The default 0 is not positive itself, so the repair is refused: the failure is reported with
    // code 8 even in a repairing context, and the value stays at -1.
    EXPECT_FALSE(k7700::check_positive(58, &m, &zero, repair));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, 8);
    EXPECT_EQ(m, -1.0f);
    EXPECT_TRUE(k7700::check_positive(58, &m, &two, repair));
    EXPECT_EQ(m, 2.0f);
    m = kNan;
    EXPECT_FALSE(k7700::check_positive(58, &m, nullptr, context));

    // check_less: second 0 passes; equal values fail with code 6.
    found.clear();
    float first = 10.0f, second = 0.0f;
    EXPECT_TRUE(k7700::check_less(11, 15, &first, &second, context, nullptr, nullptr));
    second = 10.0f;
    EXPECT_FALSE(k7700::check_less(11, 15, &first, &second, context, nullptr, nullptr));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, 6);
    EXPECT_EQ(found[0].param, 11);
    EXPECT_EQ(found[0].param2, 15);
    second = kNan;
    EXPECT_FALSE(k7700::check_less(11, 15, &first, &second, context, nullptr, nullptr));
    const float d1 = 1.0f, d2 = 1000.0f;
    second = 5.0f;
    // 10 is not less than 5, and the repair replaces both values by their defaults, 1 and 1000,
    // not just the offending one.
    EXPECT_TRUE(k7700::check_less(11, 15, &first, &second, repair, &d1, &d2));
    EXPECT_EQ(first, 1.0f);
    EXPECT_EQ(second, 1000.0f);
}

// NaN against the range shapes the cases above leave out: it is reported on
// the first bound there is (code 1 without any) and repaired to the default.
TEST_F(LimitChecks, NaNBreaksEveryShapeOfRange)
{
    // Static, so that the lambdas below can use them without a capture; a lambda with captures
    // does not convert to the function pointer type Check.
    static const float minimum = 1.0f, maximum = 12800.0f;
    static const float extras[] = {0, 10};
    static const k7700::LimitList<float> list(extras);
    using Check = bool (*)(float*, const float*, LimitCheckContext&);
    struct Case {
        const char* shape;
        Check run;
        int code;
        float limit; // NaN: none carried
    };
    const Case cases[] = {
        {"range, minimum only",
         [](float* v, const float* d, LimitCheckContext& c) {
             return k7700::check_range<float>(11, v, d, c, &minimum, nullptr, 3);
         },
         5, 1.0f},
        {"range in double precision",
         [](float* v, const float* d, LimitCheckContext& c) {
             // Works on double copies and writes the result back, so a repair reaches the caller's
             // float. The default is dereferenced here, so this shape needs a non-null one.
             const double lo = minimum, hi = maximum, fallback = *d;
             double value = *v;
             const bool passes = k7700::check_range<double>(47, &value, &fallback, c, &lo, &hi, 3);
             *v = static_cast<float>(value);
             return passes;
         },
         5, 1.0f},
        {"list with a minimum",
         [](float* v, const float* d, LimitCheckContext& c) {
             return k7700::check_range_or_list(11, v, d, c, &minimum, nullptr, &list, 3);
         },
         5, 1.0f},
        {"list with a maximum",
         [](float* v, const float* d, LimitCheckContext& c) {
             return k7700::check_range_or_list(11, v, d, c, nullptr, &maximum, &list, 3);
         },
         4, 12800.0f},
        {"list without a range",
         [](float* v, const float* d, LimitCheckContext& c) {
             return k7700::check_range_or_list(11, v, d, c, nullptr, nullptr, &list, 3);
         },
         1, kNan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        found.clear();
        const float fallback = 100.0f;
        float value = kNan;
        auto context = Collecting();
        EXPECT_FALSE(c.run(&value, &fallback, context));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].code, c.code);
        // NaN marks a row without a limit and equals nothing, itself included, so it needs isnan
        // and not a comparison.
        if (std::isnan(c.limit)) {
            EXPECT_FALSE(found[0].limit);
        } else {
            ASSERT_TRUE(found[0].limit);
            // The double precision shape stores its limit as double. That type is tried first,
            // because LimitOf<float> would record a failure for it.
            const auto* asDouble = dynamic_cast<const k7700::LimitValueTempl<double>*>(found[0].limit.get());
            EXPECT_EQ(asDouble != nullptr ? asDouble->value : LimitOf<float>(0), c.limit);
        }

        // The vector is not cleared before the repair, so the size of 1 at the end is the
        // collected entry alone.
        auto repair = Repairing();
        EXPECT_TRUE(c.run(&value, &fallback, repair));
        EXPECT_EQ(value, fallback);
        EXPECT_EQ(found.size(), 1u);
    }
}

TEST_F(LimitChecks, WithoutAVectorFailuresAreOnlyCounted)
{
    // With a null vector there is nowhere to append, and the check must still return false without
    // touching the pointer.
    LimitCheckContext counting(nullptr, false, 0, {}, false);
    const float minimum = 1.0f;
    float value = 0.0f;
    EXPECT_FALSE(k7700::check_range<float>(11, &value, nullptr, counting, &minimum, nullptr, 3));
}

TEST(LimitMinMax, BothStartAtTheFirstValue)
{
    const double values[] = {3.0, -1.0, 7.0, 2.0};
    double lo = 0, hi = 0;
    k7700::min_max(values, 4, lo, hi);
    EXPECT_EQ(lo, -1.0);
    EXPECT_EQ(hi, 7.0);
    // lo and hi still hold -1 and 7 from the call before. Getting 3 for both shows that they start
    // from the first value and not from what the caller left in them.
    k7700::min_max(values, 1, lo, hi);
    EXPECT_EQ(lo, 3.0);
    EXPECT_EQ(hi, 3.0);
}

} // namespace
