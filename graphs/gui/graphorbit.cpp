/*
 * Shows a two-probe orbit record either as one XY curve or as two stacked waveforms, of the probe
 * signals or of the derived X and Y signals. The view setting steers nearly everything: which
 * arrays are read, which windows the view holds, and whether x zooming and moving act on the
 * orbit's value axis or on the line window of the base class. CreateView wires the axes to the
 * view and its feedbacks, and Recompute sets value ranges and offsets for a record. Drawing then
 * reads those results, and the waveform drawing fills in the RMS and peak figures that Recompute
 * has marked as missing.
 */
#include "graphs/gui/graphorbit.h"

#include <algorithm>
#include <cmath>

#include "core/base/undef.h"
#include "device/instrument/instrumentglobals.h"
#include "dsp/overallstats.h"
#include "graphs/axis/ticks.h"
#include "graphs/gui/dcscope.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/view.h"
#include "model/buffer/databuffer_kinds.h"
#include "text/counttexts.h"
#include "text/fixedformat.h"
#include "ui/widgets/theme.h"

namespace
{

// An offset that is not defined shows the values as they are.
double shown_offset(double offset)
{
    return k7700::value_or_zero(offset);
}

} // namespace

// Turns the probes' DC values into X and Y offsets by solving two linear equations: with sinDiff =
// sinB * cosA - cosB * sinA they are A = X * sinA + Y * cosA and B = X * sinB + Y * cosB. For A at
// 0 and B at 90 degrees, DC values of -8 and -9 give X = -9 and Y = -8.
bool OrbitOffsets(const k7700::AnglePair& frame, bool frameValid, double offsetA, double offsetB,
                  double& offsetX, double& offsetY)
{
    // Probes on one line give sinDiff 0 and no solution. On failure the outputs are left
    // untouched, so the caller has to preset them.
    if (!frameValid || !k7700::is_defined(offsetA) || !k7700::is_defined(offsetB) || frame.sinDiff == 0.0)
        return false;
    offsetX = (frame.cosA * offsetB - frame.cosB * offsetA) / frame.sinDiff;
    offsetY = (frame.sinB * offsetA - frame.sinA * offsetB) / frame.sinDiff;
    return true;
}

CGraphOrbit::CGraphOrbit()
{
    // Recompute rounds the value limits itself and gives both waveforms the same ones, so the
    // axes' own rounding is switched off.
    for (Axe* axis :
         {&firstWindow.ordinate, &secondWindow.ordinate, &orbitWindow.abscissa, &orbitWindow.ordinate})
        axis->SetNiceRange(false);
    firstWindow.abscissa.SetFixedMaxOffset(1.0);
    secondWindow.abscissa.SetFixedMaxOffset(1.0);
}

// A setting outside the known views falls back to the orbit, so the other methods need to tell
// just three cases apart.
int CGraphOrbit::View() const
{
    const int view = Params().orbitView;
    return view == kOrbitViewProbes || view == kOrbitViewXY ? view : kOrbitViewOrbit;
}

// Index 0 and 1 are the probe signals, 2 and 3 the derived X and Y; other values are not checked.
// The pointer is null without an orbit record or when the array is shorter than the line count, so
// a caller with a non-null pointer may read up to count - 1.
const double* CGraphOrbit::Signal(int index)
{
    auto* orbit = dynamic_cast<k7700::DataBufferOrbit*>(buffer);
    if (!orbit || !buffer->hasRecord)
        return nullptr;
    const std::vector<double>* arrays[4] = {&orbit->x, &orbit->y, &orbit->xDerived, &orbit->yDerived};
    const std::vector<double>& v = *arrays[index];
    return v.size() >= size_t(std::max(0, Window().count)) && !v.empty() ? v.data() : nullptr;
}

// Held to the same length rule as Signal, so a status byte exists for each line that is drawn with
// it.
const uint8_t* CGraphOrbit::Marks()
{
    auto* orbit = dynamic_cast<k7700::DataBufferOrbit*>(buffer);
    if (!orbit || orbit->statusBytes.size() < size_t(std::max(0, Window().count)) ||
        orbit->statusBytes.empty())
        return nullptr;
    return orbit->statusBytes.data();
}

// The base class steps the cursor over this array, so peak stepping follows the selected channel:
// a probe signal in the probes view, a derived one in the other two views.
const double* CGraphOrbit::GetCursorData()
{
    const bool second = Params().orbitChannel == 1;
    if (View() == kOrbitViewProbes)
        return Signal(second ? 1 : 0);
    return Signal(second ? 3 : 2);
}

bool CGraphOrbit::CanZoomInX()
{
    if (!Valid())
        return false;
    // In the orbit view x is a value axis and its own pixel state decides; in the waveform views x
    // is time, and zooming stops at the minimum number of lines.
    if (View() == kOrbitViewOrbit)
        return orbitWindow.abscissa.PixelsValid();
    return minZoomWidth < Window().last - Window().first;
}

bool CGraphOrbit::CanZoomOutX()
{
    if (!Valid())
        return false;
    if (View() == kOrbitViewOrbit) {
        const Axe& x = orbitWindow.abscissa;
        // There is something to zoom out to as long as the window is short of the full range at
        // one end or the other.
        return x.zoomable() && (x.windowMin() > x.fullMin() || x.windowMax() < x.fullMax());
    }
    return CGraphDynamic::CanZoomOutX();
}

bool CGraphOrbit::CanZoomInY()
{
    if (!Valid())
        return false;
    return View() == kOrbitViewOrbit ? orbitWindow.ordinate.PixelsValid()
                                     : firstWindow.ordinate.PixelsValid();
}

bool CGraphOrbit::CanZoomOutY()
{
    if (!Valid())
        return false;
    // The first waveform's ordinate answers for both, because ZoomY and the vertical moves treat
    // the two waveforms alike.
    const Axe& y = View() == kOrbitViewOrbit ? orbitWindow.ordinate : firstWindow.ordinate;
    return y.zoomable() && (y.windowMin() > y.fullMin() || y.windowMax() < y.fullMax());
}

bool CGraphOrbit::CanMoveLeft()
{
    if (!Valid())
        return false;
    if (View() == kOrbitViewOrbit)
        return orbitWindow.abscissa.windowMin() > orbitWindow.abscissa.fullMin();
    return Window().lowest < Window().first;
}

bool CGraphOrbit::CanMoveRight()
{
    if (!Valid())
        return false;
    if (View() == kOrbitViewOrbit)
        return orbitWindow.abscissa.windowMax() < orbitWindow.abscissa.fullMax();
    return Window().last < Window().highest;
}

bool CGraphOrbit::CanMoveDown()
{
    const Axe& y = View() == kOrbitViewOrbit ? orbitWindow.ordinate : firstWindow.ordinate;
    // Moving the curve down means showing higher values, so there must be range left above the
    // window. MoveDown accordingly calls the axis's MoveUp, and CanMoveUp and MoveUp are the
    // mirror image.
    return Valid() && y.windowMax() < y.fullMax();
}

bool CGraphOrbit::CanMoveUp()
{
    const Axe& y = View() == kOrbitViewOrbit ? orbitWindow.ordinate : firstWindow.ordinate;
    return Valid() && y.windowMin() > y.fullMin();
}

void CGraphOrbit::ZoomOutX()
{
    if (View() != kOrbitViewOrbit)
        return CGraph::ZoomOutX();
    // The orbit zooms around the X value under the cursor, so that point is the anchor and not the
    // middle of the plot. Without a signal nothing changes.
    if (const double* x = Signal(2))
        orbitWindow.abscissa.ZoomOutAt(x[Window().cursor]);
}

void CGraphOrbit::ZoomInX()
{
    if (View() != kOrbitViewOrbit)
        return CGraph::ZoomInX();
    if (const double* x = Signal(2))
        orbitWindow.abscissa.ZoomInAt(x[Window().cursor]);
}

// Shared by both y zooms, with the axis method passed in. The orbit has one ordinate, anchored at
// the Y value under the cursor; the waveforms zoom one by one, each around its own signal's value
// at the same line.
void CGraphOrbit::ZoomY(void (Axe::*zoom)(double))
{
    const int c = Window().cursor;
    if (View() == kOrbitViewOrbit) {
        if (const double* y = Signal(3))
            (orbitWindow.ordinate.*zoom)(y[c]);
        return;
    }
    // First index of the signal pair on show: 0 for the probes, 2 for the derived signals.
    const int base = View() == kOrbitViewProbes ? 0 : 2;
    if (const double* a = Signal(base))
        (firstWindow.ordinate.*zoom)(a[c]);
    if (const double* b = Signal(base + 1))
        (secondWindow.ordinate.*zoom)(b[c]);
}

void CGraphOrbit::ZoomInY()
{
    ZoomY(&Axe::ZoomInAt);
}

void CGraphOrbit::ZoomOutY()
{
    ZoomY(&Axe::ZoomOutAt);
}

void CGraphOrbit::MoveLeft(int step)
{
    // In the orbit view the value axis moves by its own amount and the key step is not used.
    if (View() == kOrbitViewOrbit)
        orbitWindow.abscissa.MoveDown();
    else
        CGraph::MoveLeft(step);
}

void CGraphOrbit::MoveRight(int step)
{
    if (View() == kOrbitViewOrbit)
        orbitWindow.abscissa.MoveUp();
    else
        CGraph::MoveRight(step);
}

void CGraphOrbit::MoveDown(int)
{
    if (View() == kOrbitViewOrbit) {
        orbitWindow.ordinate.MoveUp();
        return;
    }
    firstWindow.ordinate.MoveUp();
    secondWindow.ordinate.MoveUp();
}

void CGraphOrbit::MoveUp(int)
{
    if (View() == kOrbitViewOrbit) {
        orbitWindow.ordinate.MoveDown();
        return;
    }
    firstWindow.ordinate.MoveDown();
    secondWindow.ordinate.MoveDown();
}

void CGraphOrbit::OnWindowChanged()
{
    // Both time axes take the same line range, which keeps the two waveforms aligned above each
    // other. The rounded maximum is requested when the whole range is on show.
    const k7700::ViewRange& w = Window();
    const bool all = w.first == w.lowest && w.last == w.highest;
    for (Axe* axis : {&firstWindow.abscissa, &secondWindow.abscissa}) {
        if (HasUnitKind() && all)
            axis->SetRoundFixedMax(true);
        axis->SetFixedRange(w.first, w.last);
    }
}

void CGraphOrbit::DrawFrame(int left, int right, int top, int bottom, int)
{
    // The three windows are laid out whatever the view is. The orbit fills the area with equal
    // scales, so a circle stays round, while the waveforms take half each: top 20 and bottom 420
    // split at 220.
    orbitWindow.LayoutEqualScale(CRect(left, top, right, bottom), 1, true);
    const int middle = top + (bottom - top) / 2;
    firstWindow.LayoutWithAxes(CRect(left, top, right, middle), 1, true);
    secondWindow.LayoutWithAxes(CRect(left, middle, right, bottom), 1, true);
}

// Keeps the validity beside the angles, because the rotation may be used for offsets only when Set
// succeeded for both sensors.
void CGraphOrbit::UpdateRotation()
{
    rotationValid = rotation.Set(SensorAngle(0), SensorAngle(1));
}

void CGraphOrbit::BuildHeader()
{
    if (buffer && HasUnitKind()) {
        firstWindow.abscissa.SetRoundFixedMax(true);
        secondWindow.abscissa.SetRoundFixedMax(true);
    }
    // The base header is built even without a buffer; the axis units and the rotation after it
    // need one.
    CGraphDynamicTimeOrbit::BuildHeader();
    if (!buffer)
        return;
    // Takes the text from the second axis's call and is then dropped; both time axes carry the
    // same unit.
    CString unused;
    SetTimeAxisUnit(firstWindow.abscissa);
    SetTimeAxisUnit(secondWindow.abscissa, Window().step, unused);
    UpdateRotation();
}

void CGraphOrbit::CreateView()
{
    const k7700::MeasParams& p = Params();
    for (Axe* axis :
         {&firstWindow.ordinate, &secondWindow.ordinate, &orbitWindow.abscissa, &orbitWindow.ordinate}) {
        axis->SetRangeMode(p.rangeMode);
        // Symmetric about zero, since the signals swing to both sides. The four value axes share
        // the limits, so the waveforms and the orbit have one scale.
        axis->SetFixedRange(-p.fullScale, p.fullScale);
    }
    // Needs a buffer, whose view state the new object points to. Just the windows on show are
    // added, so mouse actions do not reach the hidden ones.
    auto made = std::make_unique<ViewDynamics>(&buffer->viewState, HasUnitKind());
    if (View() == kOrbitViewOrbit) {
        made->AddWindow(&orbitWindow);
    } else {
        made->AddWindow(&firstWindow);
        made->AddWindow(&secondWindow);
    }
    view = std::move(made);
    auto* orbit = dynamic_cast<k7700::DataBufferOrbit*>(buffer);
    if (p.timeAxisDegrees == 1 && orbit)
        degreesSource = std::make_unique<BufferDegreesSource>(buffer, &orbit->statusBytes);
    else
        degreesSource.reset();
    // The axes get a bare pointer to the source owned by this graph, so both calls must follow
    // each replacement of degreesSource. The returned creators are kept for Recompute to
    // invalidate.
    degreesCreators[0] = SetDegreesLabels(firstWindow.abscissa, degreesSource.get());
    degreesCreators[1] = SetDegreesLabels(secondWindow.abscissa, degreesSource.get());
    xFeedback.SetLineWindow(&buffer->viewState, HasUnitKind());
    xFeedback.SetAxes({&firstWindow.abscissa, &secondWindow.abscissa});
    // Pairs the axes that show the same signal: X is vertical in the first waveform and horizontal
    // in the orbit, Y is vertical in both. Setting one scale can thus carry over to the other
    // view.
    yFeedbackFirst.SetAxes({&firstWindow.ordinate, &orbitWindow.abscissa});
    yFeedbackSecond.SetAxes({&secondWindow.ordinate, &orbitWindow.ordinate});
}

void CGraphOrbit::Recompute()
{
    // The lowest double marks a figure as not yet computed; DrawWaveform works it out at the next
    // drawing. Without this reset the figures of the previous record would stay on show.
    rmsA = rmsB = rmsX = rmsY = -DBL_MAX;
    zeroPeakA = zeroPeakB = zeroPeakX = zeroPeakY = -DBL_MAX;
    auto* orbit = dynamic_cast<k7700::DataBufferOrbit*>(buffer);
    // Without a usable record the line count drops to 0 and texts and data ranges are cleared, so
    // nothing of the last record remains. The buffer itself must exist.
    if (!buffer->hasRecord || !orbit) {
        Window().count = 0;
        ClearRecordTexts();
        for (Axe* axis :
             {&firstWindow.ordinate, &secondWindow.ordinate, &orbitWindow.abscissa, &orbitWindow.ordinate})
            axis->ResetDataRange();
        return;
    }
    // Degree labels come from the record's status bytes, so cached ones are out of date with new
    // data.
    for (AxeValuesCreatorDegrees* creator : degreesCreators)
        if (creator)
            creator->Invalidate();
    SyncLineCount();
    BuildRecordTexts();
    k7700::ViewRange& w = Window();
    if (w.count >= 1) {
        // Leaves a tenth of each extreme's size as margin: -50 and 40 become -55 and 44 before
        // rounding. A record of zeros would give an empty range and gets 0 to 1 instead.
        double lo = orbit->minimum - std::fabs(orbit->minimum) / 10.0;
        double hi = orbit->maximum + std::fabs(orbit->maximum) / 10.0;
        if (lo == 0.0 && hi == 0.0)
            hi = 1.0;
        else
            NiceRange(lo, hi);
        firstWindow.ordinate.SetCurrentRange(lo, hi);
        secondWindow.ordinate.SetCurrentRange(lo, hi);
        ApplyTrigger(firstWindow.abscissa, w, w.lowest, w.highest);
        ApplyTrigger(secondWindow.abscissa, w, w.lowest, w.highest);
        // The orbit needs the same symmetric range on both axes, so the larger side counts: limits
        // of -55 and 44 give -55 to 55.
        const double m = std::max(hi, -lo);
        orbitWindow.abscissa.SetCurrentRange(-m, m);
        orbitWindow.ordinate.SetCurrentRange(-m, m);
    }
    UpdateRotation();
    // The probes' DC values (gaps) the record carries; the X/Y offsets
    // follow them only when both are defined.
    offsetA = HeaderDcValue(0);
    offsetB = HeaderDcValue(1);
    // Set to undefined beforehand, because OrbitOffsets does not write them when it fails. The
    // probes view uses the raw DC values and skips the calculation.
    offsetX = offsetY = k7700::undef_value();
    if (View() != kOrbitViewProbes)
        OrbitOffsets(rotation, rotationValid, offsetA, offsetB, offsetX, offsetY);
    // An undefined offset would move every value to the no-value mark and
    // nothing would be drawn: the axes then show no offset.
    if (View() == kOrbitViewProbes) {
        firstWindow.ordinate.SetScaleOffset(shown_offset(offsetA));
        secondWindow.ordinate.SetScaleOffset(shown_offset(offsetB));
    } else if (View() == kOrbitViewXY) {
        firstWindow.ordinate.SetScaleOffset(shown_offset(offsetX));
        secondWindow.ordinate.SetScaleOffset(shown_offset(offsetY));
    } else {
        orbitWindow.abscissa.SetScaleOffset(shown_offset(offsetX));
        orbitWindow.ordinate.SetScaleOffset(shown_offset(offsetY));
    }
}

void CGraphOrbit::DrawCurves()
{
    if (View() == kOrbitViewOrbit)
        DrawOrbit();
    else
        DrawWaveforms();
}

void CGraphOrbit::DrawOrbit()
{
    CDC& dc = memDC;
    GraphColours& g = theme().graph;
    const k7700::ViewRange& w = Window();
    orbitWindow.DrawAbscissa(dc, orbitWindow.plotRect);
    orbitWindow.DrawOrdinate(dc, orbitWindow.plotRect);
    const bool minor = GlobalSettings().graphGrid;
    orbitWindow.DrawAbscissaGrid(dc, orbitWindow.plotRect, minor);
    orbitWindow.DrawOrdinateGrid(dc, orbitWindow.plotRect, minor);
    const double* x = Valid() ? Signal(2) : nullptr;
    const double* y = Valid() ? Signal(3) : nullptr;
    orbitWindow.ClipToPlot(dc);
    if (x && y) {
        orbitWindow.DrawXYCurve(dc, &g.general.pen, x, y, w.first, w.last);
        // Each tacho pulse as a short stroke outwards from its point.
        orbitWindow.DrawKeyphasorMarks(dc, &g.tachoPen, x, y, Marks(), w.first, w.last);
        // The cursor is checked against the line limits before it is used as an index into the
        // signals.
        if (w.cursor >= w.lowest && w.cursor <= w.highest)
            orbitWindow.DrawLineFromOrigin(dc, &g.cursorPen, x[w.cursor], y[w.cursor]);
    }
    if (x && y && w.count > 0) {
        // Marks sample 0, the start of the record, even when the line window begins later.
        orbitWindow.DrawPointMarker(dc, x[0], y[0], 3, &g.orbitArrowPen, &g.orbitArrowBrush);
        // The arrow points along the orbit at the first sample a tenth of
        // the record's value range away from the start.
        const auto* orbit = dynamic_cast<const k7700::DataBufferOrbit*>(buffer);
        if (orbit)
            orbitWindow.DrawOrbitArrow(dc, &g.orbitArrowPen, x, y, w.count, orbit->minimum, orbit->maximum,
                                       GetPlotMetrics().arrowSize);
    }
    // The probes' labels over the orbit's start marker and arrow.
    DrawProbeMarks(orbitWindow.plotRect);
    // The clip is lifted before the corner texts and readouts, which would otherwise be cut at the
    // plot's edge.
    orbitWindow.ClearClip(dc);
    // Both axes of the orbit show amplitudes, so the same unit is written at both corners.
    DrawTextAtCorner(orbitWindow, yUnitText, true);
    DrawTextAtCorner(orbitWindow, yUnitText, false);
    if (x && y && w.cursor >= w.lowest && w.cursor <= w.highest) {
        const CString unit = Params().timeAxisDegrees == 1 ? DegreesUnitText() : xAxisText;
        readoutText.Format(L"t=%s%s;X=%s;Y=%s", FormatFixed4(LineTime(firstWindow.abscissa, w.cursor)), unit,
                           ReadoutValueText(orbitWindow.abscissa, x[w.cursor]),
                           ReadoutValueText(orbitWindow.ordinate, y[w.cursor]));
    }
    DrawReadout(orbitWindow);
    DrawStatusText(orbitWindow, 1);
}

// Draws one waveform with its marks and readout. The rms and zeroPeak references are the graph's
// stored figures for this signal, so they are worked out once after a Recompute and reused on
// later redraws.
void CGraphOrbit::DrawWaveform(SignalWindowProporcional& window, const double* values, double offset,
                               double& rms, double& zeroPeak, CPen* pen, const CString& name)
{
    CDC& dc = memDC;
    const k7700::ViewRange& w = Window();
    const double o = shown_offset(offset);
    if (values && rms == -DBL_MAX) {
        // The figures cover the whole record from lowest to highest, not the zoomed part. A
        // highest index of 1023 means 1024 samples. The offset goes into the calculation and is
        // taken off the result; an undefined one counts as 0.
        const int n = w.highest + 1;
        rms = SignalAnalysis::rms_with_offset(values, w.lowest, w.highest, n, o) - o;
        zeroPeak = SignalAnalysis::peak_with_offset(values, w.lowest, w.highest, n, o) - o;
    }
    window.abscissa.SetFixedRange(w.first, w.last);
    window.DrawAbscissa(dc, window.plotRect);
    window.DrawOrdinate(dc, window.plotRect);
    // The minor grid is left out for cursor types other than the single one, whatever the global
    // setting says.
    const bool minor = GlobalSettings().graphGrid && Params().timeCursorType == kTimeCursorSingle;
    window.DrawAbscissaGrid(dc, window.plotRect, minor);
    window.DrawOrdinateGrid(dc, window.plotRect, minor);
    window.ClipToPlot(dc);
    // Both waveforms use this one text, so it is emptied first; otherwise the lower window could
    // show the upper one's readout when it has no values.
    readoutText.Empty();
    if (values) {
        window.DrawLineCurve(dc, pen, values, w.first, w.last);
        DrawTriggerMark(window);
        window.DrawPulseMarks(dc, &theme().graph.tachoPen, Marks(), w.first, w.last);
        DrawSpeedPeriodMarks(window);
        DrawSegmentReadout(window, values, rms, zeroPeak, name);
    }
    window.ClearClip(dc);
    DrawTextAtCorner(window, Params().timeAxisDegrees == 1 ? DegreesUnitText() : xAxisText, true);
    DrawTextAtCorner(window, yUnitText, false);
    DrawReadout(window);
}

void CGraphOrbit::DrawWaveforms()
{
    const bool probes = View() == kOrbitViewProbes;
    // A null pointer still draws the axes and grids in DrawWaveform, so an invalid record leaves
    // an empty frame.
    const double* first = Valid() ? Signal(probes ? 0 : 2) : nullptr;
    const double* second = Valid() ? Signal(probes ? 1 : 3) : nullptr;
    if (probes) {
        // Probes have their channel's pen, while the derived signals share the general one because
        // they do not belong to a single channel. Each signal keeps its own offset and stored
        // figures.
        DrawWaveform(firstWindow, first, offsetA, rmsA, zeroPeakA, ChannelPen(0), L"A");
        DrawWaveform(secondWindow, second, offsetB, rmsB, zeroPeakB, ChannelPen(1), L"B");
    } else {
        CPen* pen = &theme().graph.general.pen;
        DrawWaveform(firstWindow, first, offsetX, rmsX, zeroPeakX, pen, L"X");
        DrawWaveform(secondWindow, second, offsetY, rmsY, zeroPeakY, pen, L"Y");
    }
    // The status belongs to the record as a whole and is written once, in the upper window.
    DrawStatusText(firstWindow, 1);
}
