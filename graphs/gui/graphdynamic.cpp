/*
 * Answers which cursor, scroll and zoom steps a dynamic record allows, and keeps the buffer's line
 * window fitted to the record shown. The tests, the trigger placement and the second cursor share
 * the state in Window(): the visible lines first..last lie within the data lowest..highest, with
 * cursor and band as positions among them. BuildHeader refits that window when the line count
 * changes. On the time axis, scale, trigger offset and degree labels are set separately. For time
 * and orbit graphs, drawing the second cursor also fixes its width in band if none was chosen, and
 * later key steps start from that width.
 */
#include "graphs/gui/graphdynamic.h"

#include <algorithm>

#include "core/base/specwindowparams.h"
#include "device/instrument/instrumentglobals.h"
#include "dsp/overallstats.h"
#include "graphs/gui/graphaxisparams.h"
#include "graphs/gui/signalwindow.h"
#include "model/buffer/databuffer.h"
#include "model/celltype/windowops.h"
#include "text/sensortexts.h"
#include "ui/widgets/theme.h"

bool CGraphDynamic::Valid()
{
    // The order matters: a null buffer ends the test before its record flag is read. The move and
    // zoom tests all go through here, so none of them allows a step on an empty line window.
    return buffer && buffer->hasRecord != 0 && Window().count > 0;
}

bool CGraphDynamic::CanMoveCursorLeft()
{
    return showCursor && Valid() && CursorMin() < Window().cursor;
}

bool CGraphDynamic::CanMoveCursorRight()
{
    return showCursor && Valid() && Window().cursor < CursorMax();
}

bool CGraphDynamic::CanMoveLeft()
{
    return Valid() && Window().lowest < Window().first;
}

bool CGraphDynamic::CanMoveRight()
{
    return Valid() && Window().last < Window().highest;
}

bool CGraphDynamic::CanZoomInX()
{
    // The width is last - first, so a window already at minZoomWidth or narrower cannot shrink
    // further.
    return Valid() && minZoomWidth < Window().last - Window().first;
}

bool CGraphDynamic::CanZoomOutX()
{
    const k7700::ViewRange& w = Window();
    // One hidden line on either side is enough to allow zooming out.
    return Valid() && (w.lowest < w.first || w.last < w.highest);
}

void CGraphDynamic::BuildRecordTexts()
{
    BuildAveragesText();
    BuildSpeedValueText();
    BuildStatusText();
}

bool CGraphDynamic::HasUnitKind() const
{
    return buffer && buffer->viewKind != 0;
}

AxisMeasurement CGraphDynamic::AxisDescriptor() const
{
    return AxisMeasurementOf(Type());
}

AxisDisplayParams CGraphDynamic::AxisParams() const
{
    return AxisDisplayParamsOf(Params());
}

void CGraphDynamic::BuildHeader()
{
    CGraph::BuildHeader();
    if (buffer)
        SyncLineCount();
}

void CGraphDynamic::SyncLineCount()
{
    k7700::ViewRange& w = Window();
    // A copy first: std::min takes references, and the header is packed.
    const uint32_t values = Header().valueCount;
    // Limiting to INT32_MAX before the cast keeps a huge unsigned count from turning into a
    // negative line count.
    const int n = static_cast<int>(std::min<uint32_t>(values, INT32_MAX));
    // An unchanged count leaves the user's zoom and cursor as they are.
    if (n == w.count)
        return;
    if (n <= 0) {
        // Only the count is cleared, which makes Valid() false. The next record with lines then
        // differs from 0 and goes through Resize.
        w.count = 0;
        return;
    }
    const k7700::DataCellTypeParam& type = Type();
    // A zoomed spectrum does not begin at zero, so its first line takes the spectrum's start as
    // abscissa.
    const double x0 = type.IsZoomed() ? type.GetSpectrumStart() : 0.0;
    w.Resize(n, type.GetDeltaX(), x0);
    NormalizeLineWindow();
}

void CGraphDynamic::SetTimeAxisUnit(Axe& axis)
{
    SetTimeAxisUnit(axis, Window().step, xAxisText);
}

void CGraphDynamic::SetTimeAxisUnit(Axe& axis, double dx, CString& unitText)
{
    const double duration = Type().GetRecordDuration();
    if (duration == 0.0) {
        axis.SetScaleFactor(dx);
        // Exactly 5 s still counts as milliseconds: with dx = 0.001 the factor is 1.0 and the unit
        // "ms", while a 6 s record keeps 0.001 and "s".
        unitText.Empty();
    } else if (duration > 0.0 && duration <= 5.0) {
        axis.SetScaleFactor(dx * 1000.0);
        unitText = L"ms";
    } else {
        axis.SetScaleFactor(dx);
        unitText = L"s";
    }
}

// ------------------------------------------------------ BufferDegreesSource

const uint8_t* BufferDegreesSource::Pulses() const
{
    const k7700::ViewRange& w = buffer_->viewState;
    // Fewer pulse bytes than lines yields null, so a reader indexing by line cannot run past the
    // vector. A longer vector is accepted.
    if (pulses_ == nullptr || pulses_->empty() || w.count <= 0 || pulses_->size() < size_t(w.count))
        return nullptr;
    return pulses_->data();
}

int BufferDegreesSource::First() const
{
    return buffer_->viewState.first;
}

int BufferDegreesSource::Last() const
{
    return buffer_->viewState.last;
}

int BufferDegreesSource::DataFirst() const
{
    return buffer_->viewState.lowest;
}

int BufferDegreesSource::DataLast() const
{
    // Never past the pulse bytes the record holds.
    const k7700::ViewRange& w = buffer_->viewState;
    // With highest = 1023 but count = 1000 the last index is 999, matching the size Pulses() has
    // checked.
    return std::min(w.highest, w.count - 1);
}

bool BufferDegreesSource::AnglesAgainstRotation() const
{
    // The current record's header takes precedence; the buffer's own header serves when there is
    // none.
    const k7700::DataRecordHeader& h = buffer_->currentHeader ? *buffer_->currentHeader : buffer_->header;
    return (h.proc103 & 1) != 0;
}

AxeValuesCreatorDegrees* CGraphDynamic::SetDegreesLabels(Axe& axis, const DegreesSource* source)
{
    if (source == nullptr) {
        axis.labels().SetCreator(nullptr);
        return nullptr;
    }
    auto made = std::make_unique<AxeValuesCreatorDegrees>(source);
    // The raw pointer must be taken before the move, which empties `made`. It stays usable only as
    // long as the axis keeps this creator.
    AxeValuesCreatorDegrees* creator = made.get();
    axis.labels().SetCreator(std::move(made));
    return creator;
}

CString CGraphDynamic::DegreesUnitText() const
{
    return RotationDegreeSuffixText((Header().proc103 & 1) != 0);
}

void CGraphDynamic::ApplyTrigger(Axe& axis, k7700::ViewRange& lineWindow, int lo, int hi)
{
    const k7700::DataRecordHeader& h = Header();
    if (h.proc20 == 0)
        return;
    // The trigger's index is signed: a delay puts it before the record.
    const int trigger = static_cast<int32_t>(h.proc25);
    // The offset is set on each call, but the cursor moves only when the trigger differs from the
    // one kept in `spare`, so a cursor the user has moved since stays put. Example: trigger -50
    // with lo 0 and hi 1023 gives offset 50, cursor 0 and spare -50.
    axis.SetScaleOffset(-trigger);
    if (trigger != lineWindow.spare) {
        // std::clamp requires its upper bound not to lie below the lower one; for an empty range
        // such as lo 0, hi -1 the cursor becomes lo.
        lineWindow.cursor = std::clamp(trigger, lo, std::max(lo, hi));
        lineWindow.spare = trigger;
    }
}

void CGraphDynamic::DrawTimeMark(SignalWindowDynamic& window, const k7700::SpecWindowParams* windowRecord,
                                 int lastLine)
{
    if (windowRecord == nullptr)
        return;
    const double dt = Type().GetSamplingPeriod();
    const k7700::DataRecordHeader& h = Header();
    const int trigger = h.proc20 != 0 ? static_cast<int32_t>(h.proc25) : 0;
    const int start = k7700::index_from_time(windowRecord->shift_ms, dt, trigger);
    // The length is counted from the window's start, not from the trigger, so a change of shift
    // moves both ends together.
    const int end = k7700::index_from_time(windowRecord->length_ms, dt, start);
    if (windowRecord->type == k7700::SPEC_WIN_TRANSIENT)
        window.DrawRectangularWindow(memDC, start, end);
    else if (windowRecord->type == k7700::SPEC_WIN_EXPONENTIAL)
        window.DrawExponentialWindow(memDC, start, end, lastLine);
}

// ---------------------------------------------------- CGraphDynamicTimeOrbit

int CGraphDynamicTimeOrbit::TimeCursorType() const
{
    return Params().timeCursorType;
}

bool CGraphDynamicTimeOrbit::CanMoveSegmentLeft()
{
    // Without a buffer the type falls back to 0, the single cursor, which has no width to change.
    const int type = buffer ? TimeCursorType() : 0;
    return Valid() && HasSegment() && (type == kTimeCursorPeriodic || type == kTimeCursorDelta) &&
           Window().band > 1;
}

bool CGraphDynamicTimeOrbit::CanMoveSegmentRight()
{
    if (!Valid() || !HasSegment())
        return false;
    const k7700::ViewRange& w = Window();
    switch (TimeCursorType()) {
    case kTimeCursorPeriodic:
        return w.band < w.highest;
    case kTimeCursorDelta:
        // In delta mode the width ends at cursor + band: with highest 1023 and cursor 1000, a band
        // of 23 can grow no more, while a periodic one still could.
        return w.cursor + w.band < w.highest;
    default:
        return false;
    }
}

void CGraphDynamicTimeOrbit::MoveSegmentLeft(int step)
{
    const int type = TimeCursorType();
    if (type != kTimeCursorPeriodic && type != kTimeCursorDelta)
        return;
    k7700::ViewRange& w = Window();
    w.band = std::max(1, w.band - KeyStep(step));
}

void CGraphDynamicTimeOrbit::MoveSegmentRight(int step)
{
    k7700::ViewRange& w = Window();
    switch (TimeCursorType()) {
    case kTimeCursorPeriodic:
        w.band = std::min(w.band + KeyStep(step), w.highest);
        break;
    case kTimeCursorDelta:
        // The step is cut at the last data line: cursor 1000, band 20 and a key step of 10 give 23
        // when highest is 1023.
        w.band = std::min(w.band + KeyStep(step), w.highest - w.cursor);
        break;
    default:
        break;
    }
}

int CGraphDynamicTimeOrbit::ChosenWidth()
{
    k7700::ViewRange& w = Window();
    // Zero or less means no width chosen yet. The default is written back to the window, at least
    // 1, so drawing and the segment keys use the same width. Needs a non-null buffer.
    if (w.band <= 0)
        w.band = std::max(1, buffer->GetDefaultBand());
    return w.band;
}

void CGraphDynamicTimeOrbit::DrawSegmentReadout(SignalWindow2D& window, const double* values, double totRms,
                                                double tot0P, const CString& name)
{
    k7700::ViewRange& w = Window();
    // This guard must precede the read of values[w.cursor] below.
    if (values == nullptr || w.cursor < w.lowest || w.cursor > w.highest)
        return;
    CDC& dc = memDC;
    GraphColours& g = theme().graph;
    const bool labels = GlobalSettings().showCursorValues;
    const double value = values[w.cursor];
    switch (TimeCursorType()) {
    case kTimeCursorPeriodic: {
        const int width = ChosenWidth();
        const int count = static_cast<int>(GlobalSettings().graphProperties.periodicLines);
        window.DrawSidebandCursors(dc, &g.cursorDotPen, w.cursor, width, count);
        window.DrawCrossCursor(dc, &g.cursorPen, w.cursor, value, labels, labels);
        ReadoutSegment(window, w.cursor, width, value, name, L"totRMS", totRms, L"tot0P", tot0P);
        break;
    }
    case kTimeCursorDelta: {
        const int width = ChosenWidth();
        // highest is an inclusive index, so the number of values is one more.
        const int n = w.highest + 1;
        const double rms = SignalAnalysis::rms_with_offset(values, w.cursor, w.cursor + width, n, 0.0);
        const double peak = SignalAnalysis::peak_with_offset(values, w.cursor, w.cursor + width, n, 0.0);
        window.DrawLevelLine(dc, &g.cursorDotPen, rms);
        // The segment may end beyond the visible lines; its end line is then left out, while RMS
        // and peak still cover the segment.
        if (w.cursor + width <= w.last)
            window.DrawCursorLine(dc, &g.cursorDotPen, w.cursor + width);
        window.DrawCrossCursor(dc, &g.cursorPen, w.cursor, value, labels, labels);
        ReadoutSegment(window, w.cursor, width, value, name, L"RMS", rms, L"0P", peak);
        break;
    }
    default:
        window.DrawCrossCursor(dc, &g.cursorPen, w.cursor, value, labels, labels);
        ReadoutTimeTotals(window, w.cursor, value, name, totRms, tot0P);
        break;
    }
}
