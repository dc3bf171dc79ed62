/*
 * Checks two predicates against tables of conditions, each made of a first limit, a type and a
 * second limit. Measured values are compared with inclusive limits, and the undefined markers
 * DBL_MAX and FLT_MAX as well as NaN fail an upper limit. Binary states follow the type instead,
 * and an unknown type is never met.
 */
#include "online/valuecondition.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace k7700
{
namespace
{

TEST(ValueCondition, EachTypeTestsItsLimits)
{
    struct Case {
        uint32_t type;
        double value;
        bool met;
    };
    // Limits 5 and 7.
    const Case cases[] = {
        {VALUE_CONDITION_ALWAYS, DBL_MAX, true},
        {VALUE_CONDITION_AT_MOST, 4.9, true},
        {VALUE_CONDITION_AT_MOST, 5.0, true},
        {VALUE_CONDITION_AT_MOST, 5.1, false},
        {VALUE_CONDITION_AT_MOST, DBL_MAX, false},
        {VALUE_CONDITION_AT_MOST, static_cast<double>(FLT_MAX), false},
        {VALUE_CONDITION_AT_MOST, std::nan(""), false},
        {VALUE_CONDITION_AT_LEAST, 5.0, true},
        {VALUE_CONDITION_AT_LEAST, 4.9, false},
        {VALUE_CONDITION_BETWEEN, 5.0, true},
        {VALUE_CONDITION_BETWEEN, 7.0, true},
        {VALUE_CONDITION_BETWEEN, 7.1, false},
        {VALUE_CONDITION_BETWEEN, 4.0, false},
        {3, 6.0, false},
        {5, 6.0, false},
    };
    for (const Case& c : cases) {
        // The type stands between the two limits in the initializer, unlike in the table rows.
        const ValueCondition condition{5.0, c.type, 7.0};
        EXPECT_EQ(value_condition_met(condition, c.value), c.met) << c.type << " " << c.value;
    }
}

TEST(ValueCondition, BinaryStatesMeetByTheirState)
{
    struct Case {
        uint32_t type;
        double first;
        double second;
        bool met0; // by state 0
        bool met1; // by state 1
    };
    // At most means state 0 and at least means state 1, whatever the limit: 9 and -9 would
    // otherwise admit both states. Only the between type looks at its limits, so 0.5 to 1 admits
    // just state 1.
    const Case cases[] = {
        {VALUE_CONDITION_ALWAYS, 0, 0, true, true},     {VALUE_CONDITION_AT_MOST, 9, 0, true, false},
        {VALUE_CONDITION_AT_LEAST, -9, 0, false, true}, {VALUE_CONDITION_BETWEEN, 0.5, 1, false, true},
        {VALUE_CONDITION_BETWEEN, 0, 1, true, true},    {3, 0, 1, false, false},
    };
    for (const Case& c : cases) {
        const ValueCondition condition{c.first, c.type, c.second};
        EXPECT_EQ(binary_condition_met(condition, 0), c.met0) << c.type;
        EXPECT_EQ(binary_condition_met(condition, 1), c.met1) << c.type;
    }
}

} // namespace
} // namespace k7700
