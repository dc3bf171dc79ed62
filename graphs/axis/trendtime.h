#pragma once
// The time state every trend graph shares: live or history mode, the time
// cursor, the span of the shown data, the unzoomed window and the live
// window. The operations below move, zoom and clamp a visible time window
// inside the data and find the trend entry at the time cursor. Times are
// FILETIME stamps (100-ns ticks); a trend's x values are seconds from its
// origin. Everything here runs on the user-interface thread.

#include <cstdint>

#include "platform/sys/wintime.h"

// Trend modes: the live trend in a scrolling window, or the trend of the
// stored records with a time cursor.
enum TrendMode : int { kTrendLive = 0, kTrendHistory = 1 };

struct TrendTimeState {
    int mode = kTrendLive;
    // Label the time axis with elapsed time instead of date and time.
    bool elapsedAxis = false;
    sys::FILETIME cursor;
    // First and last record time of the shown trend; dataStart is also the
    // origin of the history trend's seconds.
    sys::FILETIME dataStart, dataEnd;
    sys::FILETIME homeStart, homeEnd;
    int64_t liveSpan = 0; // ticks; 0 or less shows the whole live trend
    sys::FILETIME liveStart, liveEnd;
    double liveStartSec = 0.0, liveEndSec = 0.0;

    // The one instance of the program.
    static TrendTimeState& Instance();

    // A live window of `minutes`, to start afresh with the next value.
    void ResetLiveWindow(double minutes);
    // History mode over the data span: home window = data span, cursor at
    // its end.
    void EnterHistory(const sys::FILETIME& first, const sys::FILETIME& last);

    // Keeps a window of width w inside the data: a window past the end is
    // moved back, one before the start forward, then both ends are cut.
    void ClampTimeWindow(sys::FILETIME& s, sys::FILETIME& e, int64_t w) const;
    // The same, taking w afresh from the window before each move.
    void ClampTimeWindow(sys::FILETIME& s, sys::FILETIME& e) const;
    // A fifth of the width back or forward.
    void MoveTimeLeft(sys::FILETIME& s, sys::FILETIME& e) const;
    void MoveTimeRight(sys::FILETIME& s, sys::FILETIME& e) const;
    // Half the width (one second at least), about the cursor when it lies
    // in the window, else about the window's middle.
    void ZoomTimeIn(sys::FILETIME& s, sys::FILETIME& e) const;
    // Twice the width, anchored at the cursor when it lies in the window,
    // else at the window start.
    void ZoomTimeOut(sys::FILETIME& s, sys::FILETIME& e) const;
    // Moves the window so that the cursor lies a third of the width inside
    // it; false (nothing changed) when the cursor is already visible.
    bool KeepTimeCursorVisible(sys::FILETIME& s, sys::FILETIME& e) const;
};

// The entry of a trend at a time: exact, or the neighbours before (-1 at
// the start) and after (count at the end).
struct TrendCursorRecord {
    bool exact = false;
    int index = -1;
    int before = -1;
    int after = 0;
};

// Searches times[0 .. count-1] (ascending) for `time`.
TrendCursorRecord TrendRecordAt(const sys::FILETIME* times, int count, const sys::FILETIME& time);

// The value of a trend row at the time cursor: `exact` only on an entry,
// `shown` also between two entries (the nearer one, the later on a tie);
// DBL_MAX for no value. In live mode both are the newest value.
struct TrendCursorValue {
    double exact;
    double shown;
};
TrendCursorValue TrendValueAtCursor(const TrendTimeState& state, const double* values,
                                    const sys::FILETIME* times, int count);
// The entry index at the time cursor: live mode the newest; history mode the
// exact entry, else the nearer neighbour (the later on a tie), 0 before the
// first and count - 1 after the last; -1 without entries.
int TrendIndexAtCursor(const TrendTimeState& state, const sys::FILETIME* times, int count);

// The entries to draw for the window [startSec, endSec] over ascending
// seconds: the first and last inside it, widened by one on each side where
// there is one, so that the curve runs into the plot from both edges.
void TrendVisibleIndices(const double* seconds, int count, double startSec, double endSec, int& first,
                         int& last);

// The statistics of a trend row over its entries that hold a value:
// their number, mean, standard deviation (divided by their number),
// maximum and minimum. All but count are DBL_MAX without entries.
struct TrendStatistics {
    int count = 0;
    double mean = 0.0;
    double deviation = 0.0;
    double maximum = 0.0;
    double minimum = 0.0;
};
TrendStatistics ComputeTrendStatistics(const double* values, int count);
// value / |mean| x 100; DBL_MAX when either has no value or the mean is 0.
double PercentOfMean(double value, double mean);
