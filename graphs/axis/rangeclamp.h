#pragma once
// Holding a window [lo, hi] inside a full range [min, max]: shifted back in
// keeping its width where it can, then cut at the ends. The line-window
// forms do the same for a window of lines inside the data's lines, and
// bring the window to a cursor that left it.

#include <algorithm>

#include "model/buffer/viewrange.h"

template <typename T> void ClampKeepingWidth(T& lo, T& hi, T min, T max)
{
    const T width = hi - lo;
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

// first..last within lowest..highest.
inline void ClampKeepingWidth(k7700::ViewRange& lines)
{
    ClampKeepingWidth(lines.first, lines.last, lines.lowest, lines.highest);
}

// The cursor held within the data; a window the cursor left is centred on
// it at the same width, then held within the data.
inline void BringWindowToCursor(k7700::ViewRange& lines)
{
    lines.cursor = std::clamp(lines.cursor, lines.lowest, std::max(lines.lowest, lines.highest));
    const int width = lines.last - lines.first;
    if (lines.cursor < lines.first) {
        lines.first = lines.cursor - width / 2;
        lines.last = lines.first + width;
    } else if (lines.cursor > lines.last) {
        lines.last = lines.cursor + width / 2;
        lines.first = lines.last - width;
    }
    ClampKeepingWidth(lines);
}
