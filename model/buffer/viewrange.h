#pragma once
// The view range of a buffer: the visible window of value indices, the
// allowed index limits, the cursor and the abscissa scale (step and origin)
// shared by the graphs that show the buffer. When the record length or the
// scale changes, window and cursor are carried over in abscissa units so the
// user keeps looking at the same frequencies or times.
//
// All indices are value indices of the current record (0 to count - 1).

#include <cstdint>

#include "dsp/abscissaforpeak.h"

namespace k7700
{

struct ViewRange {
    // Brings window and cursor inside [lowest, highest].
    void Clamp();
    // from = max(from, 0); to = max(to, from) then at most count - 1.
    void SetLimits(int32_t from, int32_t to);
    // Moves the window so that the cursor is visible.
    void FollowCursor();
    // Shows the whole axis of a record of n values on a new scale.
    void ResetAxis(int32_t n, double newStep, double newOrigin);
    // Adapts to a new length and scale, keeping the visible abscissa range.
    void Resize(int32_t n, double newStep, double newOrigin);
    // Takes over window, band and cursor of a range of possibly other scale.
    void AlignTo(const ViewRange& other);

    // The abscissa of the axis in the form the signal analysis reads.
    SignalAnalysis::AbscissaRecord ToAbscissa() const;

    friend bool operator==(const ViewRange&, const ViewRange&) = default;

    int32_t first = 0;   // first visible index
    int32_t last = 0;    // last visible index
    int32_t lowest = 0;  // lowest allowed index
    int32_t highest = 0; // highest allowed index
    int32_t count = 0;   // values of the axis
    double step = 0.0;   // abscissa step between two indices
    double origin = 0.0; // abscissa of index 0
    int32_t cursor = 0;
    int32_t band = -1; // width of a cursor band in indices; -1 none
    int32_t spare = 0;
};

} // namespace k7700
