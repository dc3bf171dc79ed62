#pragma once
// The base of the graphs that show one record of a dynamic measurement (a
// vector of lines at one x step: spectra, time waveforms, orbits ...): the
// cursor and window tests of the arrow keys over the buffer's line window,
// the adaptation of that window to a record of another line count, the
// time-axis unit and the degrees unit text. It keeps no state of its own.

#include "graphs/gui/graph.h"

class Axe;

class CGraphDynamic : public CGraph
{
  public:
    bool CanMoveCursorLeft() override;
    bool CanMoveCursorRight() override;
    bool CanMoveLeft() override;
    bool CanMoveRight() override;
    bool CanZoomInX() override;
    bool CanZoomOutX() override;
    // The base header, then SyncLineCount.
    void BuildHeader() override;

    // Adapts the line window to the line count the record header announces
    // (the caller holds the lock).
    void SyncLineCount();
    // The unit factor of a time axis from the record duration: "ms" up to
    // 5 s, else "s"; no unit for a duration of 0. The first form uses the
    // line window's step and writes xAxisText.
    void SetTimeAxisUnit(Axe& axis);
    void SetTimeAxisUnit(Axe& axis, double dx, CString& unitText);
    // "°" with the rotation suffix of the record (against or with rotation).
    CString DegreesUnitText() const;
    // With a trigger in the record: the axis counts from the trigger line,
    // and a trigger line not yet applied moves the cursor onto it.
    void ApplyTrigger(Axe& axis, k7700::ViewRange& lineWindow, int lo, int hi);

  protected:
    bool Valid();
};
