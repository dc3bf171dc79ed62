// The cursor keys of a plot: how far one press moves the cursor line.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/base/undef.h"
#include "graphs/gui/signalwindow.h"

namespace
{

// A value that can win the search for the largest one in a column.
bool Comparable(const double* values, int i)
{
    return std::isfinite(values[i]) && k7700::is_defined(values[i]);
}

} // namespace

// Number of lines for one press. With a span of 5000 lines on 1000 pixels a column holds 5; at
// repeat 20 the factor is (20 - 10) / 5 + 1 = 3, giving 15. With accelerate the first ten repeats
// move by a single line, for fine positioning.
int SignalWindowDynamic::CursorStepSize(int span, int repeat, bool accelerate) const
{
    if (accelerate && repeat < 10)
        return 1;
    const int pixels = std::abs(abscissa.pixelEnd() - abscissa.pixelStart());
    const int perColumn = pixels > 0 ? std::max(1, span / pixels) : 1;
    return perColumn * (std::max(0, repeat - 10) / 5 + 1);
}

int SignalWindowDynamic::StepCursorRight(const double* values, int minIndex, int maxIndex, int cursor,
                                         int first, int last, int repeat, bool plainStep,
                                         bool accelerate) const
{
    if (maxIndex <= 0 || maxIndex < cursor)
        return 0;
    // A cursor outside the visible range first comes to its nearer edge, and the step is counted
    // from there.
    int g = std::min(last, std::max(cursor, first));
    if (plainStep && abscissa.scale() == kScaleLinear) {
        g += CursorStepSize(last - first, repeat, accelerate);
    } else if (values != nullptr) {
        // On this path the step is measured in pixels: the target must lie strictly beyond the
        // cursor's column, and one column further for every five repeats.
        int h = abscissa.ValueToPixel(cursor) + repeat / 5;
        int i = g + 1;
        for (; i <= maxIndex; ++i) {
            if (i == maxIndex)
                return std::max(minIndex, maxIndex);
            if (abscissa.ValueToPixel(i) > h)
                break;
        }
        if (i <= maxIndex) {
            // A plain step on a non-linear scale takes the first line past that column; otherwise
            // the search goes on for the column's largest value.
            if (plainStep)
                return std::max(minIndex, std::min(maxIndex, i));
            g = i;
            h = abscissa.ValueToPixel(i);
            // Among the lines sharing the column of i the largest value wins, the leftmost on a
            // tie. If line i itself has no usable value, the first usable one replaces it.
            for (int j = i + 1; j <= maxIndex && abscissa.ValueToPixel(j) <= h; ++j)
                if (Comparable(values, j) && (!Comparable(values, g) || values[j] > values[g]))
                    g = j;
        }
    }
    return std::max(minIndex, std::min(maxIndex, g));
}

int SignalWindowDynamic::StepCursorLeft(const double* values, int minIndex, int maxIndex, int cursor,
                                        int first, int last, int repeat, bool plainStep,
                                        bool accelerate) const
{
    if (maxIndex <= 0)
        return 0;
    int g = std::min(last, std::max(std::min(maxIndex, cursor), first));
    if (plainStep && abscissa.scale() == kScaleLinear) {
        g -= CursorStepSize(last - first, repeat, accelerate);
    } else if (values != nullptr) {
        int h = abscissa.ValueToPixel(cursor) - repeat / 5;
        int i = g - 1;
        for (; i >= 0; --i) {
            if (i == 0)
                return std::max(minIndex, 0);
            if (abscissa.ValueToPixel(i) < h)
                break;
        }
        if (i >= 0) {
            if (plainStep)
                return std::max(minIndex, std::min(maxIndex, i));
            g = i;
            h = abscissa.ValueToPixel(i);
            // The scan runs leftwards, so on a tie the rightmost line of the column stays.
            for (int j = i - 1; j >= 0 && abscissa.ValueToPixel(j) >= h; --j)
                if (Comparable(values, j) && (!Comparable(values, g) || values[j] > values[g]))
                    g = j;
        }
    }
    return std::max(minIndex, std::min(maxIndex, g));
}

bool SignalWindowDynamic::StepIndexRightByPixels(const double* xs, int current, int fallback, int count,
                                                 int minPixels, int& result) const
{
    if (xs == nullptr || count <= 0)
        return false;
    // A negative current index stands for no position and gives way to the fallback; if that is
    // negative too, the step lands on point 0.
    int i = current < 0 ? fallback : current;
    if (i >= count - 1)
        return false;
    if (i < 0) {
        result = 0;
        return true;
    }
    const int p = abscissa.ValueToPixel(xs[i]);
    // Stops at the first point at least minPixels away, or at the last point even if it is nearer.
    // With pixels 10, 12, 15, 21 and minPixels 5, a step from point 0 lands on point 2.
    while (i < count - 1 && abscissa.ValueToPixel(xs[i]) - p < minPixels)
        ++i;
    result = i;
    return true;
}

bool SignalWindowDynamic::StepIndexLeftByPixels(const double* xs, int current, int fallback, int count,
                                                int minPixels, int& result) const
{
    if (xs == nullptr || count <= 0)
        return false;
    int i = current < 0 ? fallback : current;
    if (i <= 0)
        return false;
    // An index past the end comes back to the last point without any distance test.
    if (i >= count) {
        result = count - 1;
        return true;
    }
    const int p = abscissa.ValueToPixel(xs[i]);
    // Looks at the next point to the left before moving. With pixels 10, 12, 15, 21 and minPixels
    // 5, a step from point 3 lands on point 2; when no point is far enough, point 0 is taken.
    for (; i > 0; --i) {
        if (p - abscissa.ValueToPixel(xs[i - 1]) >= minPixels) {
            result = i - 1;
            return true;
        }
    }
    result = 0;
    return true;
}
