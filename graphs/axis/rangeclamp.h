#pragma once
// Holding a window [lo, hi] inside a full range [min, max]: shifted back in
// keeping its width where it can, then cut at the ends.

inline void ClampKeepingWidth(double& lo, double& hi, double min, double max)
{
    const double width = hi - lo;
    if (hi > max) {
        hi = max;
        lo = max - width;
    }
    if (lo < min) {
        lo = min;
        hi = min + width;
    }
    if (hi > max)
        hi = max;
    if (lo < min)
        lo = min;
}
