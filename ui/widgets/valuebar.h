#pragma once
// A value bar: an analogue level meter drawn on a picture of a meter face.
// The needle swings over a logarithmic voltage scale (16 scale units a
// decade, -48 at 12 microvolts, the scale running from -50 to +50), rises at
// most 8 units a drawing towards the highest level it was sent to, holds
// that peak until it gets there and falls at most 4 units a drawing. The
// face carries the title and "Peak Level"; a status line under it reports a
// record status, an ICP error or an overload. For the user-interface thread.

#include "core/base/valuebardata.h"
#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"

class MemBitmap;

class ValueBar
{
  public:
    static constexpr double kBottom = -50.0;
    static constexpr double kTop = 50.0;

    ValueBar();

    // Both levels to the bottom of the scale and the data to its start
    // values.
    void Reset();
    // "AC <index + 1>".
    void SetTitle(int index);
    void ClearTitle();
    void SetPosition(POINT p) { position = p; }
    // A copy of the record (the levels stay); null resets the bar.
    void SetData(const ValueBarData* d);
    // The face with its top-left corner at the position, its texts, the
    // needle moved one drawing's worth and the status line under the face.
    void Draw(CDC* dc, MemBitmap* face);

    // The scale level of a voltage: 16 log10(U x 10^6 / 12) - 48, within
    // the scale; the bottom for no voltage.
    static double TargetLevel(double volts);
    // One drawing's move of the needle towards the target level.
    void MoveNeedle(double target);
    // The status line's text: the record status, else the ICP error, else
    // the overload; empty when none applies.
    CString StatusText() const;

    double shownLevel = kBottom;
    double peakLevel = kBottom;
    ValueBarData data;
    POINT position{0, 0};
    CString title;
};
