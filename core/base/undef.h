#pragma once
// The no-value sentinel of doubles. A measured or computed value that does not
// exist is stored as the largest double; older records may hold the largest
// float widened to double instead, which means the same.

#include <cfloat>

namespace k7700
{

// The sentinel itself.
constexpr double undef_value()
{
    return DBL_MAX;
}

inline void set_undef(double& x)
{
    x = DBL_MAX;
}

// A signed test: negative values (and -infinity) are ordinary values; NaN is
// not the sentinel either.
constexpr bool is_undef(double x)
{
    return x >= DBL_MAX || x == static_cast<double>(FLT_MAX);
}

constexpr bool is_defined(double x)
{
    return x < DBL_MAX && x != static_cast<double>(FLT_MAX);
}

constexpr bool is_defined_positive(double x)
{
    return x > 0.0 && is_defined(x);
}

// NaN gives 0.0 as well, since it is not defined.
constexpr double value_or_zero(double x)
{
    return is_defined(x) ? x : 0.0;
}

} // namespace k7700
