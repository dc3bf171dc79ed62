#pragma once
// The base of the graphs that show one record of a dynamic measurement (a
// vector of lines at one x step: spectra, time waveforms, orbits ...): the
// cursor and window tests of the arrow keys over the buffer's line window,
// the adaptation of that window to a record of another line count, the
// time-axis unit and the degrees unit text. It keeps no state of its own.
// CGraphDynamicTimeOrbit adds the second cursor of the time-domain graphs
// (periodic and delta cursor) and their read-out with the record totals.

#include "graphs/gui/graph.h"

#include "graphs/axis/axissettings.h"
#include "graphs/axis/valuescreator.h"

class Axe;
class SignalWindow2D;
class SignalWindowDynamic;
namespace k7700
{
struct SpecWindowParams;
} // namespace k7700

// What the degree labels of a time axis read of a time or orbit buffer:
// the record's pulse bytes, the buffer's line window and the rotation flag
// of its record header. Read while the graph holds the buffer's lock.
class BufferDegreesSource : public DegreesSource
{
  public:
    BufferDegreesSource(const k7700::DataBuffer* buffer, const std::vector<uint8_t>* pulses)
        : buffer_(buffer), pulses_(pulses)
    {
    }
    const uint8_t* Pulses() const override;
    int First() const override;
    int Last() const override;
    int DataFirst() const override;
    int DataLast() const override;
    bool AnglesAgainstRotation() const override;

  private:
    const k7700::DataBuffer* buffer_;    // not owned
    const std::vector<uint8_t>* pulses_; // not owned
};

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
    // Over a time signal, the shape of the analysis window of a channel:
    // the transient window as a rectangle, the exponential one as its decay
    // drawn up to lastLine, both placed from the trigger line by the
    // window's shift and length; other windows, or none, draw nothing.
    void DrawTimeMark(SignalWindowDynamic& window, const k7700::SpecWindowParams* windowRecord, int lastLine);

  protected:
    // Labels the time axis in degrees of rotation over the pulses of
    // `source` (null: the axis takes its ordinary labels again); the
    // creator, owned by the axis, or null.
    static AxeValuesCreatorDegrees* SetDegreesLabels(Axe& axis, const DegreesSource* source);
    bool Valid();
    // The averaging, speed and status texts of the record (emptied by
    // CGraph::ClearRecordTexts when there is none).
    void BuildRecordTexts();
    // The record's values have a unit kind of abscissa (seconds, hertz).
    bool HasUnitKind() const;
    // What a value axis takes from the type record and the item's display
    // parameters (Axe::ApplyDisplaySettings and its kin).
    AxisMeasurement AxisDescriptor() const;
    AxisDisplayParams AxisParams() const;
};

// Time kinds of the second cursor (the item's timeCursorType).
enum TimeCursorType : int { kTimeCursorSingle = 0, kTimeCursorPeriodic = 1, kTimeCursorDelta = 2 };

class CGraphDynamicTimeOrbit : public CGraphDynamic
{
  public:
    bool CanMoveSegmentLeft() override;
    bool CanMoveSegmentRight() override;
    void MoveSegmentLeft(int step) override;
    void MoveSegmentRight(int step) override;
    // Whether the current view offers the second cursor.
    virtual bool HasSegment() { return false; }

    // The second cursor of the time cursor type over `values` in `window`
    // and the read-out with the record totals (single cursor), the totals
    // or the segment's RMS and 0-peak; nothing when the cursor lies
    // outside the data.
    void DrawSegmentReadout(SignalWindow2D& window, const double* values, double totRms, double tot0P,
                            const CString& name);

  protected:
    int TimeCursorType() const;
    // The second-cursor width, chosen from the record when not yet.
    int ChosenWidth();
};
