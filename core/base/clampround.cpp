/*
 * Clamps first, so the cast never meets a NaN or an out-of-range value.
 */
#include "core/base/clampround.h"

#include <climits>
#include <cmath>

int ClampRound(double x)
{
    if (x > 10000.0)
        return 10000;
    if (x < -10000.0)
        return -10000;
    if (std::isnan(x))
        return INT_MIN;
    return static_cast<int>(std::round(x));
}
