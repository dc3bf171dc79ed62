#pragma once
// The value condition of an online cell: a reading is taken only while the
// value of another cell meets it. The online cell configuration owns the
// record; buffers keep a pointer to it.

#include <cstdint>

namespace k7700
{

enum ValueConditionType : uint32_t {
    VALUE_CONDITION_ALWAYS = 0,
    VALUE_CONDITION_AT_MOST = 1,  // value <= first limit
    VALUE_CONDITION_AT_LEAST = 2, // value >= first limit
    VALUE_CONDITION_BETWEEN = 4,  // first limit <= value <= second limit
};

struct ValueCondition {
    double firstLimit = 0.0;
    uint32_t type = VALUE_CONDITION_ALWAYS;
    double secondLimit = 0.0;
};

// True when the value meets the condition. No value (the sentinel, or not a
// number) meets only type 0; a type off the list is never met.
bool value_condition_met(const ValueCondition& condition, double value);
// The same for a binary state: type 1 is met by state 0, type 2 by state 1,
// type 4 by a state within the limits.
bool binary_condition_met(const ValueCondition& condition, uint8_t state);

} // namespace k7700
