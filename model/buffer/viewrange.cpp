/*
 * Keeps window, cursor and band in place on the axis while its length or scale changes. ResetAxis
 * and Resize set the new limits, map the old indices through their abscissa onto the new scale,
 * store that scale and end with Clamp. The mapping needs the old step and origin, so these must be
 * overwritten last.
 */
#include "model/buffer/viewrange.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace k7700
{

namespace
{

// Integer part of x, held inside the int32 range (a scale change can map an
// index far outside it); NaN gives 0.
int32_t truncate_index(double x)
{
    // std::clamp would pass a NaN through, and converting that to an integer is undefined.
    if (std::isnan(x))
        return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::trunc(x), lo, hi));
}

// Nearest integer, halves away from zero, held inside the int32 range.
int32_t round_index(double x)
{
    return truncate_index(std::round(x));
}

// A scale with a step of 0 (the initial state) or a non-finite step maps no
// abscissa to an index.
bool usable_step(double step)
{
    return step != 0.0 && std::isfinite(step);
}

// The index at which `index` of the old scale lies on the new one.
double map_index(double index, double oldStep, double oldOrigin, double newStep, double newOrigin)
{
    // Index 10 at step 2 and origin 0 lies at 20; on a scale with step 4 and origin 4 that is
    // index 4.
    return (index * oldStep + oldOrigin - newOrigin) / newStep;
}

// A band of -1 means none and stays none whatever the scale.
int32_t scale_band(int32_t band, double ratio, bool round)
{
    if (band < 0)
        return band;
    return round ? round_index(ratio * band) : truncate_index(ratio * band);
}

} // namespace

void ViewRange::Clamp()
{
    if (first >= lowest && last <= highest && cursor >= lowest && cursor <= highest)
        return;
    // A window that covers the limits on both sides shrinks to them; the next two branches move it
    // and keep its width where there is room.
    if (first <= lowest && last >= highest) {
        last = highest;
        first = lowest;
    } else if (last > highest) {
        // Window 5 to 15 with highest 12 becomes 2 to 12.
        first = first - last + highest;
        last = highest;
        if (first < lowest)
            first = lowest;
    } else if (first < lowest) {
        last = std::min(last - first + lowest, highest);
        first = lowest;
    }
    cursor = std::min(cursor, highest);
    cursor = std::max(cursor, lowest);
}

void ViewRange::SetLimits(int32_t from, int32_t to)
{
    from = std::max(from, 0);
    to = std::max(to, from);
    to = std::min(to, count - 1);
    highest = to;
    // The lower limit can lie past the end of the axis: 50 to 60 on 40 values gives 39 for both
    // limits.
    lowest = std::min(to, from);
    Clamp();
}

void ViewRange::FollowCursor()
{
    const int32_t entryLowest = lowest;
    const int32_t entryHighest = highest;
    if (cursor < first) {
        const int32_t w = last - first;
        // The window keeps its width and is centred on the cursor: 20 to 40 with the cursor at 10
        // becomes 0 to 20.
        first = cursor - w / 2;
        last = first + w;
        Clamp();
    }
    if (cursor > last) {
        const int32_t w = last - first;
        last = cursor + w / 2;
        first = last - w;
        Clamp();
    }
    cursor = std::max(cursor, entryLowest);
    cursor = std::min(cursor, entryHighest);
    cursor = std::min(cursor, last);
    cursor = std::max(cursor, first);
}

void ViewRange::ResetAxis(int32_t n, double newStep, double newOrigin)
{
    count = n;
    last = highest = n - 1;
    first = lowest = 0;
    if (newStep != step || newOrigin != origin) {
        if (usable_step(newStep)) {
            // Adding 0.5 before truncating rounds a non-negative index to the nearest one.
            cursor = truncate_index(map_index(cursor, step, origin, newStep, newOrigin) + 0.5);
            // The band keeps its width in abscissa units: 10 indices at step 2 become 5 at step 4.
            band = scale_band(band, step / newStep, true);
        }
        origin = newOrigin;
        step = newStep;
    }
    Clamp();
}

void ViewRange::Resize(int32_t n, double newStep, double newOrigin)
{
    // A window that showed the whole axis goes on showing the whole axis, whatever the new length.
    if (first == lowest && last == highest) {
        ResetAxis(n, newStep, newOrigin);
        return;
    }
    count = n;
    highest = n - 1;
    lowest = 0;
    if (newStep != step || newOrigin != origin) {
        if (usable_step(newStep)) {
            band = scale_band(band, step / newStep, false);
            cursor = truncate_index(map_index(cursor, step, origin, newStep, newOrigin) + 0.5);
            first = truncate_index(map_index(first, step, origin, newStep, newOrigin));
            // The start is cut down and the end pushed up so the old range stays visible: 7.5 to
            // 12.2 becomes 7 to 13.
            last = truncate_index(map_index(last, step, origin, newStep, newOrigin) + 0.999);
            if (first >= last)
                last = first + 1;
        }
        step = newStep;
        origin = newOrigin;
    }
    Clamp();
}

void ViewRange::AlignTo(const ViewRange& other)
{
    if (!usable_step(step))
        return;
    // Limits count as equal when they differ by no more than the coarser step; otherwise this
    // range keeps its own window and takes over just band and cursor.
    const double m = std::max(step, other.step);
    auto abscissa = [](const ViewRange& r, int32_t index) { return index * r.step + r.origin; };
    const bool limitsMatch = std::fabs(abscissa(*this, highest) - abscissa(other, other.highest)) <= m &&
                             std::fabs(abscissa(*this, lowest) - abscissa(other, other.lowest)) <= m;
    if (limitsMatch) {
        first = round_index(map_index(other.first, other.step, other.origin, step, origin));
        last = round_index(map_index(other.last, other.step, other.origin, step, origin));
    }
    band = other.band < 0 ? -1 : round_index(other.band * other.step / step);
    cursor = truncate_index(map_index(other.cursor, other.step, other.origin, step, origin) + 0.5);
    cursor = std::min(cursor, highest);
    cursor = std::max(cursor, lowest);
}

SignalAnalysis::AbscissaRecord ViewRange::ToAbscissa() const
{
    SignalAnalysis::AbscissaRecord record;
    record.count = count;
    record.minIndex = lowest;
    record.maxIndex = highest;
    record.dx = step;
    record.x0 = origin;
    return record;
}

} // namespace k7700
