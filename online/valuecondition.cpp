/*
 * Tests a reading or a binary state against a ValueCondition, choosing the comparison by the
 * condition's type. Both functions keep no state, and a type off the list is answered with false.
 */
#include "online/valuecondition.h"

#include "core/base/undef.h"

namespace k7700
{

bool value_condition_met(const ValueCondition& condition, double value)
{
    if (condition.type == VALUE_CONDITION_ALWAYS)
        return true;
    // Comes after the unconditional case, which has to accept an undefined value too.
    if (!is_defined(value))
        return false;
    switch (condition.type) {
    case VALUE_CONDITION_AT_MOST:
        return value <= condition.firstLimit;
    case VALUE_CONDITION_AT_LEAST:
        return value >= condition.firstLimit;
    case VALUE_CONDITION_BETWEEN:
        return value >= condition.firstLimit && value <= condition.secondLimit;
    default:
        return false;
    }
}

bool binary_condition_met(const ValueCondition& condition, uint8_t state)
{
    switch (condition.type) {
    case VALUE_CONDITION_ALWAYS:
        return true;
    case VALUE_CONDITION_AT_MOST:
        return state == 0;
    case VALUE_CONDITION_AT_LEAST:
        return state == 1;
    case VALUE_CONDITION_BETWEEN:
        // The state is compared as a double: limits 0.5 and 1.5 accept 1 and reject 0.
        return condition.firstLimit <= state && state <= condition.secondLimit;
    default:
        return false;
    }
}

} // namespace k7700
