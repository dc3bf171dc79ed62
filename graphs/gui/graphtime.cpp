/*
 * Draws one vibration record either as a curve over time or wound round a circle, and answers the
 * zoom and scroll requests for its value axis. CreateView picks the window to show, and Recompute
 * takes over a new record: it sets the axis ranges and the DC offset and marks the overall values
 * and the angles as out of date. DrawCurves then works out the overall values and, for the
 * circular view, the angles only when they are needed. Recompute must therefore run after each new
 * record and before the next drawing.
 */
#include "graphs/gui/graphtime.h"

#include <algorithm>
#include <cmath>

#include "core/base/undef.h"
#include "device/instrument/instrumentglobals.h"
#include "dsp/overallstats.h"
#include "graphs/gui/view.h"
#include "model/buffer/databuffer_kinds.h"
#include "ui/widgets/theme.h"

std::vector<double> WaveformAngles(const uint8_t* marks, int n, double speed, double dx)
{
    // A negative n gives an empty vector instead of a huge size after the cast.
    std::vector<double> angles(static_cast<size_t>(std::max(0, n)));
    if (n <= 0)
        return angles;
    const double turn = 2.0 * M_PI;
    // Used while fewer than two pulses are known. At 25 Hz and dx 0.001 s a sample advances 0.025
    // turn, or 9 degrees. An undefined speed falls back to one turn for all n samples.
    const double defaultStep =
        speed > 0.0 && k7700::is_defined(speed) && dx > 0.0 ? turn * speed * dx : turn / n;
    std::vector<int> pulses;
    if (marks)
        for (int i = 0; i < n; ++i)
            if (marks[i] == 1)
                pulses.push_back(i);
    // The step into sample i: the first revolution's until the second
    // pulse, then that of the revolution the sample lies in, then the last.
    double step = defaultStep;
    // With pulses at samples 3, 7 and 12 the steps into samples 1 to 7 are a quarter turn each,
    // those into 8 to 12 a fifth, and the fifth is kept to the end.
    if (pulses.size() >= 2)
        step = turn / (pulses[1] - pulses[0]);
    size_t next = 1; // the pulse that ends the current revolution
    angles[0] = M_PI / 2.0;
    for (int i = 1; i < n; ++i) {
        // The comparison is strict because the step into the pulse sample itself still belongs to
        // the revolution that ends there. One check per sample is enough, as the pulse indexes are
        // distinct and ascending.
        if (next < pulses.size() && i > pulses[next]) {
            if (next + 1 < pulses.size())
                step = turn / (pulses[next + 1] - pulses[next]);
            ++next;
        }
        angles[size_t(i)] = angles[size_t(i - 1)] - step;
    }
    return angles;
}

CGraphTime::CGraphTime()
{
    linearWindow.abscissa.SetFixedMaxOffset(1.0);
    linearWindow.bottomLabelOnTick = true;
}

// Any stored view value other than the circular one is treated as linear.
bool CGraphTime::Linear() const
{
    return Params().timeView != kTimeViewCircular;
}

// Null when there is no buffer, when it is of another kind or when it holds no samples, so callers
// must test the result before indexing it.
const double* CGraphTime::Values()
{
    auto* time = dynamic_cast<k7700::DataBufferTime*>(buffer);
    return time && !time->values.empty() ? time->values.data() : nullptr;
}

// The marks are handed out only if there is at least one status byte per sample, which lets them
// be indexed with the same sample numbers as the values.
const uint8_t* CGraphTime::Marks()
{
    auto* time = dynamic_cast<k7700::DataBufferTime*>(buffer);
    return time && time->statusBytes.size() >= time->values.size() && !time->statusBytes.empty()
               ? time->statusBytes.data()
               : nullptr;
}

bool CGraphTime::CanZoomInY()
{
    return Valid() && Linear() && linearWindow.ordinate.PixelsValid();
}

bool CGraphTime::CanZoomOutY()
{
    const Axe& y = linearWindow.ordinate;
    return Valid() && Linear() && y.zoomable() &&
           (y.windowMax() < y.fullMax() || y.windowMin() > y.fullMin());
}

// Moving the curve down means moving the axis window towards larger values, so the room that
// counts is at the upper end of the full range. MoveDown and MoveUp call the opposite axis method
// for the same reason.
bool CGraphTime::CanMoveDown()
{
    return Valid() && Linear() && linearWindow.ordinate.windowMax() < linearWindow.ordinate.fullMax();
}

bool CGraphTime::CanMoveUp()
{
    return Valid() && Linear() && linearWindow.ordinate.windowMin() > linearWindow.ordinate.fullMin();
}

// The zoom is taken at the value of the sample under the cursor. In the circular view, or without
// samples, the call does nothing.
void CGraphTime::ZoomInY()
{
    const double* v = Values();
    if (Linear() && v)
        linearWindow.ordinate.ZoomInAt(v[Window().cursor]);
}

void CGraphTime::ZoomOutY()
{
    const double* v = Values();
    if (Linear() && v)
        linearWindow.ordinate.ZoomOutAt(v[Window().cursor]);
}

void CGraphTime::MoveDown(int)
{
    if (Linear())
        linearWindow.ordinate.MoveUp();
}

void CGraphTime::MoveUp(int)
{
    if (Linear())
        linearWindow.ordinate.MoveDown();
}

void CGraphTime::OnWindowChanged()
{
    const k7700::ViewRange& w = Window();
    // This applies only while the window covers the whole record, and it is set before the range
    // so that the range is applied with it in force.
    if (HasUnitKind() && w.first == w.lowest && w.last == w.highest)
        linearWindow.abscissa.SetRoundFixedMax(true);
    linearWindow.abscissa.SetFixedRange(w.first, w.last);
}

// Both windows get the same rectangle whichever view is active, since the circular view also
// passes the linear window to its read-out.
void CGraphTime::DrawFrame(int left, int right, int top, int bottom, int)
{
    const CRect r(left, top, right, bottom);
    linearWindow.LayoutWithAxes(r, 1, true);
    circularWindow.LayoutCircular(r, 1, true);
}

void CGraphTime::BuildHeader()
{
    if (buffer && HasUnitKind())
        linearWindow.abscissa.SetRoundFixedMax(true);
    CGraphDynamicTimeOrbit::BuildHeader();
    if (buffer)
        SetTimeAxisUnit(linearWindow.abscissa);
}

// Needs a buffer, as its view state is used without a test. The angles are marked stale because
// the view may just have changed to circular.
void CGraphTime::CreateView()
{
    anglesStale = true;
    const k7700::MeasParams& p = Params();
    linearWindow.ordinate.SetRangeMode(p.rangeMode);
    circularWindow.ordinate.SetRangeMode(p.rangeMode);
    auto made = std::make_unique<ViewDynamics>(&buffer->viewState, HasUnitKind());
    // The cast gives both branches of the conditional a common pointer type, as the two window
    // classes differ.
    made->AddWindow(Linear() ? static_cast<SignalWindow*>(&linearWindow) : &circularWindow);
    view = std::move(made);
    auto* time = dynamic_cast<k7700::DataBufferTime*>(buffer);
    if (p.timeAxisDegrees == 1 && time) {
        degreesSource = std::make_unique<BufferDegreesSource>(buffer, &time->statusBytes);
        degreesCreator = SetDegreesLabels(linearWindow.abscissa, degreesSource.get());
    } else {
        // The axis is given a null source before the old one is destroyed, so that its labels do
        // not keep a pointer to a deleted object.
        degreesCreator = SetDegreesLabels(linearWindow.abscissa, nullptr);
        degreesSource.reset();
    }
    xFeedback.SetLineWindow(&buffer->viewState, HasUnitKind());
    xFeedback.SetAxes({&linearWindow.abscissa});
    yFeedback.SetAxes({&linearWindow.ordinate});
}

void CGraphTime::Recompute()
{
    anglesStale = true;
    // This value means "not computed yet"; ComputeTotals fills both in at the next drawing.
    totRms = tot0P = -DBL_MAX;
    auto* time = dynamic_cast<k7700::DataBufferTime*>(buffer);
    if (!buffer->hasRecord || !time) {
        Window().count = 0;
        ClearRecordTexts();
        linearWindow.ordinate.ResetDataRange();
        return;
    }
    // The degree labels come from the status bytes of the record, which have just changed.
    if (degreesCreator)
        degreesCreator->Invalidate();
    SyncLineCount();
    BuildRecordTexts();
    k7700::ViewRange& w = Window();
    if (w.count <= 0)
        return;
    const double s = Params().fullScale;
    // Both value axes are kept up to date, so either view finds its range ready.
    for (Axe* axis : {&linearWindow.ordinate, &circularWindow.ordinate}) {
        axis->SetCurrentRange(time->minimum, time->maximum);
        // With a full scale of 10, a record whose minimum is -0.2 gets -10 to 10, and one that
        // never goes below zero gets 0 to 10.
        axis->SetFixedRange(time->minimum < 0.0 ? -s : 0.0, s);
    }
    ApplyTrigger(linearWindow.abscissa, w, w.lowest, w.highest);
    // The samples are shown around the DC value (the probe's gap) the
    // record carries; without one, as they are.
    offset = k7700::value_or_zero(HeaderDcValue(0));
    linearWindow.ordinate.SetScaleOffset(offset);
}

// Runs once per record, as later calls find totRms already set. It covers the samples from lowest
// to highest, not just the zoomed part, so zooming leaves the overall values unchanged.
void CGraphTime::ComputeTotals()
{
    const double* v = Values();
    const k7700::ViewRange& w = Window();
    if (!v || totRms != -DBL_MAX)
        return;
    const int n = w.highest + 1;
    totRms = SignalAnalysis::rms_with_offset(v, w.lowest, w.highest, n, offset) - offset;
    tot0P = SignalAnalysis::peak_with_offset(v, w.lowest, w.highest, n, offset) - offset;
}

void CGraphTime::DrawCurves()
{
    // Comes first because both views show these values in their read-out.
    ComputeTotals();
    if (Linear())
        DrawLinear();
    else
        DrawCircular();
    // The flag is cleared in the linear view too, where no angles are computed. A change to the
    // circular view must therefore go through CreateView, which sets it again.
    anglesStale = false;
}

void CGraphTime::DrawLinear()
{
    CDC& dc = memDC;
    const k7700::ViewRange& w = Window();
    linearWindow.abscissa.SetFixedRange(w.first, w.last);
    if (showXAxis)
        linearWindow.DrawAbscissa(dc, linearWindow.plotRect);
    if (showYAxis)
        linearWindow.DrawOrdinate(dc, linearWindow.plotRect);
    if (showXAxis && showYAxis) {
        const bool minor = GlobalSettings().graphGrid && Params().timeCursorType == kTimeCursorSingle;
        linearWindow.DrawAbscissaGrid(dc, linearWindow.plotRect, minor);
        linearWindow.DrawOrdinateGrid(dc, linearWindow.plotRect, minor);
    }
    // Without valid samples the axes, grid and texts are still drawn, but no curve or marks.
    const double* v = Valid() ? Values() : nullptr;
    linearWindow.ClipToPlot(dc);
    if (v) {
        linearWindow.DrawLineCurve(dc, ChannelPen(0), v, w.first, w.last);
        DrawTriggerMark(linearWindow);
        linearWindow.DrawPulseMarks(dc, &theme().graph.tachoPen, Marks(), w.first, w.last);
        if (showCursor) {
            DrawSpeedPeriodMarks(linearWindow);
            DrawBearingPeriodMarks(linearWindow);
            DrawSegmentReadout(linearWindow, v, totRms, tot0P, L"Y");
        }
    }
    // The clip is lifted before the texts, or any part of them outside the plot would be cut off.
    linearWindow.ClearClip(dc);
    if (showXAxis)
        DrawTextAtCorner(linearWindow, Params().timeAxisDegrees == 1 ? DegreesUnitText() : xAxisText, true);
    if (showYAxis)
        DrawTextAtCorner(linearWindow, yUnitText, false);
    DrawReadout(linearWindow);
    DrawStatusText(linearWindow, 1);
}

void CGraphTime::DrawMarksUnderText(SignalWindow& area, const CRect& backdrop)
{
    if (&area != &linearWindow || !Valid() || backdrop.IsRectEmpty())
        return;
    CDC& dc = memDC;
    const k7700::ViewRange& w = Window();
    // Only the pulses' ticks on the plot's top line show above the text's
    // glyphs: through them the strokes would leave the values unreadable.
    linearWindow.ClipToPlot(dc);
    // With the plot's top at 20 and a backdrop from 15 to 60 the strip ends at 22, so inside the
    // plot only rows 20 and 21 are drawn. A backdrop that starts below the strip gives an empty
    // rectangle and no ticks.
    const CRect ticks(backdrop.left, backdrop.top, backdrop.right,
                      std::min(backdrop.bottom, std::max(backdrop.top, linearWindow.plotRect.top + 2)));
    dc.IntersectClipRect(&ticks);
    linearWindow.DrawPulseMarks(dc, &theme().graph.tachoPen, Marks(), w.first, w.last);
    linearWindow.ClearClip(dc);
}

void CGraphTime::DrawCircular()
{
    CDC& dc = memDC;
    const k7700::ViewRange& w = Window();
    const double* v = Valid() ? Values() : nullptr;
    // Angles are stored per sample of the whole record and not from the first visible one, so
    // zooming or moving the cursor reuses them.
    if (v && (anglesStale || angles.size() != size_t(w.count)))
        angles = WaveformAngles(Marks(), w.count, GetSpeed(), w.step);
    circularWindow.ClipToPlot(dc);
    circularWindow.DrawCircularFrame(dc);
    if (v) {
        circularWindow.DrawCircularCurve(dc, ChannelPen(0), v, angles.data(), w.first, w.last);
        // Each tacho pulse as a stroke in from the rim at its angle.
        circularWindow.DrawCircularMarks(dc, &theme().graph.tachoPen, Marks(), angles.data(), w.first,
                                         w.last);
        // A cursor outside the record would index past the samples and the angles.
        if (w.cursor >= w.lowest && w.cursor <= w.highest) {
            circularWindow.DrawRadialCursor(dc, &theme().graph.cursorPen, v[w.cursor],
                                            angles[size_t(w.cursor)]);
            ReadoutTimeTotals(linearWindow, w.cursor, v[w.cursor], L"Y", totRms, tot0P);
        }
    }
    circularWindow.ClearClip(dc);
    // The radial scale from the inner to the outer ring, with its unit.
    circularWindow.DrawCircularOrdinate(dc);
    DrawTextAtCorner(circularWindow, yUnitText, false);
    DrawReadout(circularWindow);
    DrawStatusText(circularWindow, 1);
}
