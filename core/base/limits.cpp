/*
 * Turns limit rules into either lists of bound objects or an immediate answer about one setting.
 * The range checks first build a violation, in which code 0 means the value passed, and hand a
 * real one to the context, which records it or puts the default in place. check_positive and
 * check_less handle repair themselves because their rules for defaults differ. A null setting
 * passes, and a setting is written only in repair mode.
 */
#include "core/base/limits.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "core/base/unitconv.h"
#include "core/base/units.h"

namespace k7700
{

namespace
{

template <typename T> bool is_nan(T value)
{
    // Decided at compile time, so std::isnan is not instantiated for the integer types that
    // check_range also serves.
    if constexpr (std::is_floating_point_v<T>)
        return std::isnan(value);
    else
        return false;
}

// The violation of a value outside [minimum, maximum] (either may be null),
// or code 0 when it lies inside. NaN lies outside every range.
template <typename T>
LimitViolation range_violation(int32_t code, T value, const T* minimum, const T* maximum, int32_t kind)
{
    const bool nan = is_nan(value);
    // NaN compares false with everything, so value < *minimum alone would let it through; hence
    // the separate flag.
    if (minimum != nullptr && (nan || value < *minimum))
        return LimitViolation(VIOLATION_BELOW_MINIMUM, code, make_limit(kind, *minimum));
    if (maximum != nullptr && (nan || value > *maximum))
        return LimitViolation(VIOLATION_ABOVE_MAXIMUM, code, make_limit(kind, *maximum));
    // Only a NaN with neither bound given gets this far.
    if (nan)
        return LimitViolation(VIOLATION_INVALID, code);
    return LimitViolation(0, code);
}

// A maximum kept in `from`, in the caller's unit; unchanged when it does not
// convert.
double in_unit(double value, const Unit& from, const Unit& to)
{
    convert_in_place(value, &from, &to, nullptr, nullptr);
    return value;
}

ConstraintList open_range(double maximum)
{
    // Both ends are excluded: with a maximum of 50, 0 and 50 fail while 49.9 passes.
    return {std::make_shared<StrongMin<double>>(0.0), std::make_shared<StrongMax<double>>(maximum)};
}

} // namespace

ConstraintList constraints_positive()
{
    return {std::make_shared<StrongMin<double>>(0.0)};
}

ConstraintList constraints_angle()
{
    return {std::make_shared<WeakMin<double>>(-360.0), std::make_shared<WeakMax<double>>(360.0)};
}

ConstraintList constraints_up_to_frequency(double maximumHz, const Unit& unit)
{
    return open_range(in_unit(maximumHz, units::Hz, unit));
}

ConstraintList constraints_up_to_mass(double maximumGrams, const Unit& unit)
{
    return open_range(in_unit(maximumGrams, units::gram, unit));
}

ConstraintList constraints_symmetric_thousand()
{
    return {std::make_shared<WeakMin<double>>(-1000.0), std::make_shared<WeakMax<double>>(1000.0)};
}

ConstraintList constraints_zero_to_thousand()
{
    return {std::make_shared<WeakMin<double>>(0.0), std::make_shared<WeakMax<double>>(1000.0)};
}

bool check_positive(int32_t code, float* value, const float* defaultValue, LimitCheckContext& context)
{
    // Written as "greater than 0 passes", so NaN fails the comparison and goes on to repair or
    // report.
    if (value == nullptr || *value > 0.0f)
        return true;
    // Context.Fail would answer true in repair mode whatever the default is; here repair counts
    // only if the result is really positive.
    if (context.repair && defaultValue != nullptr && *defaultValue > 0.0f) {
        *value = *defaultValue;
        return true;
    }
    // A default that is not positive cannot repair: reported as found.
    context.Report(LimitViolation(VIOLATION_NOT_POSITIVE, code));
    return false;
}

template <typename T>
bool check_range(int32_t code, T* value, const T* defaultValue, LimitCheckContext& context, const T* minimum,
                 const T* maximum, int32_t kind)
{
    if (value == nullptr)
        return true;
    LimitViolation violation = range_violation(code, *value, minimum, maximum, kind);
    if (violation.code == 0)
        return true;
    return context.Fail(value, defaultValue, std::move(violation));
}

// The template's body is visible only in this file, so each type needs an instantiation here to
// match the extern declarations; use with another type would not link.
template bool check_range<uint16_t>(int32_t, uint16_t*, const uint16_t*, LimitCheckContext&, const uint16_t*,
                                    const uint16_t*, int32_t);
template bool check_range<int32_t>(int32_t, int32_t*, const int32_t*, LimitCheckContext&, const int32_t*,
                                   const int32_t*, int32_t);
template bool check_range<uint32_t>(int32_t, uint32_t*, const uint32_t*, LimitCheckContext&, const uint32_t*,
                                    const uint32_t*, int32_t);
template bool check_range<float>(int32_t, float*, const float*, LimitCheckContext&, const float*,
                                 const float*, int32_t);
template bool check_range<double>(int32_t, double*, const double*, LimitCheckContext&, const double*,
                                  const double*, int32_t);

bool check_in_list(int32_t code, float* value, const float* defaultValue, LimitCheckContext& context,
                   const LimitList<float>& list)
{
    if (value == nullptr || list.Contains(*value))
        return true;
    return context.Fail(value, defaultValue, LimitViolation(VIOLATION_INVALID, code));
}

bool check_range_or_list(int32_t code, float* value, const float* defaultValue, LimitCheckContext& context,
                         const float* minimum, const float* maximum, const LimitList<float>* list,
                         int32_t kind)
{
    if (value == nullptr)
        return true;
    // The list comes before the range so that exceptions win: with range 1 to 10 and list {0}, 0
    // passes, 0.5 is below the minimum and 11 is above the maximum.
    if (list != nullptr && list->Contains(*value))
        return true;
    if (minimum == nullptr && maximum == nullptr) {
        // No range: without a list anything but NaN passes; with one, only
        // its entries.
        if (list == nullptr && !std::isnan(*value))
            return true;
        return context.Fail(value, defaultValue, LimitViolation(VIOLATION_INVALID, code));
    }
    LimitViolation violation = range_violation(code, *value, minimum, maximum, kind);
    if (violation.code == 0)
        return true;
    return context.Fail(value, defaultValue, std::move(violation));
}

bool check_less(int32_t code, int32_t code2, float* first, float* second, LimitCheckContext& context,
                const float* firstDefault, const float* secondDefault)
{
    // Equal values fail: with first at 10, second passes at 20 or 0 but not at 10. The test for 0
    // must stay ahead of the comparison, which would reject 0 for a positive first.
    if (first == nullptr || second == nullptr || *second == 0.0f || *second > *first)
        return true;
    // Each default is applied on its own, so a null one leaves its setting as found and the check
    // still passes.
    if (context.repair) {
        if (firstDefault != nullptr)
            *first = *firstDefault;
        if (secondDefault != nullptr)
            *second = *secondDefault;
        return true;
    }
    context.Report(LimitViolation(VIOLATION_NOT_LESS_THAN, code, code2));
    return false;
}

void min_max(const double* values, size_t count, double& minimum, double& maximum)
{
    minimum = values[0];
    maximum = values[0];
    for (size_t i = 1; i < count; ++i) {
        // The else is sound because minimum never exceeds maximum, so a value above the maximum
        // cannot also be a new minimum. For 3, 5, 1 the pair goes from (3, 3) to (3, 5) to (1, 5).
        if (values[i] > maximum)
            maximum = values[i];
        else if (values[i] < minimum)
            minimum = values[i];
    }
}

} // namespace k7700
