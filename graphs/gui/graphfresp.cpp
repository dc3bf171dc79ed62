/*
 * Draws a frequency response in one of eight views, from amplitude over phase to the time signals
 * behind it, and answers the keys for the view shown. CreateView has the buffer build its signals,
 * then sets scales, ranges, the active view and the feedbacks. DrawCurves fetches value pointers
 * into members and calls the pane methods; the keys later read those pointers, so they act on what
 * was drawn last. Frequency panes share Window(), in lines, and time panes share viewState2, in
 * samples. A change to either window has to be passed to its axes, by OnWindowChanged or
 * RefreshTimeRanges.
 */
#include "graphs/gui/graphfresp.h"

#include "graphs/axis/rangeclamp.h"

#include <algorithm>
#include <cfloat>
#include <vector>

#include "core/base/recordstatus.h"
#include "device/instrument/instrumentglobals.h"
#include "graphs/axis/axislabels.h"
#include "graphs/gui/view.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/frespdisplay.h"
#include "text/formatsettings.h"
#include "text/unittexts.h"
#include "ui/widgets/theme.h"

namespace
{

// What the buffer's display chains take from the program's settings.
k7700::FrespDisplaySettings display_settings()
{
    return k7700::fresp_display_settings(GlobalSettings());
}

// The unit text of a signal: "out/in" for a ratio, else its unit.
CString unit_text(k7700::Signal* signal)
{
    // No signal gives an empty text. For a ratio the output unit comes first, so an output in mm
    // and an input in N read mm/N.
    if (!signal)
        return CString();
    const k7700::SignalUnit& u = *signal->GetUnit();
    if (dynamic_cast<const k7700::SignalUnitFrf*>(&u))
        return CString((u.GetOutputUnit().ToString() + L"/" + u.GetInputUnit().ToString()).c_str());
    return CString(u.GetUnit().ToString().c_str());
}

// The unit of a signal as the marker tables head their columns: a ratio
// as output over input.
SignalUnitView unit_view(k7700::Signal* signal)
{
    SignalUnitView v;
    if (!signal)
        return v;
    const k7700::SignalUnit& u = *signal->GetUnit();
    v.unit = u.GetUnit();
    if (dynamic_cast<const k7700::SignalUnitFrf*>(&u)) {
        // The input goes into the first unit here, although unit_text writes the output first;
        // swapping the two would turn the ratio in the table headings over.
        v.firstUnit = u.GetInputUnit();
        v.secondUnit = u.GetOutputUnit();
    }
    return v;
}

CString name_of(k7700::Signal* signal)
{
    return signal ? CString(signal->GetName().c_str()) : CString();
}

// Needs a signal that is not null. The callers reach it only after a value pointer for the same
// signal was found, so the signal exists and has been updated by then.
double abs_max(k7700::Signal* signal)
{
    return signal->GetCharacteristics(0)->GetMaxAbs();
}

// The held counterpart of abs_max; the range methods pass it on as the second pair of limits. The
// same precondition holds.
double held_max(k7700::Signal* signal)
{
    return signal->GetCharacteristics(0)->GetPeakMaxAbs();
}

void fix_coherence_axis(Axe& axis)
{
    axis.SetRangeMode(kRangeFixed);
    // Coherence lies between 0 and 1. Ending the axis at 1.2 leaves room above a curve that runs
    // along 1, and makes the tick drawn at 1.0 fall inside the plot.
    axis.SetFixedRange(0.0, 1.2);
    axis.SetZoomable(false);
    axis.SetLabelStyle(kStyleUpToOne);
}

} // namespace

CGraphFresp::CGraphFresp()
{
    sizeClass = 3;
    // Phase has a fixed range, so its axes refuse zooming, and KeyOrdinate gives no axis for the
    // phase view.
    for (SignalWindowProporcional* w : {&phaseWindow, &singlePhaseWindow}) {
        w->ordinate.SetRangeMode(kRangeFixed);
        w->ordinate.SetZoomable(false);
    }
    for (SignalWindowProporcional* w :
         {&singleCoherenceWindow, &amplitudeCoherenceOverlay, &upperCoherenceOverlay, &lowerCoherenceOverlay})
        fix_coherence_axis(w->ordinate);
}

int CGraphFresp::FrespView() const
{
    // Without a buffer the amplitude and phase view is assumed, so the switches on the view need
    // no case of their own for that.
    return buffer ? buffer->item.frespView.viewMode : kFrespAmplPhase;
}

k7700::DataBufferFresp* CGraphFresp::Fresp() const
{
    return dynamic_cast<k7700::DataBufferFresp*>(buffer);
}

const double* CGraphFresp::Values(k7700::Signal* signal) const
{
    // Gives a pointer only if it can be indexed over the whole window: a missing signal, no
    // record, an empty window or too few values all give null. With a count of 401 a vector of 400
    // values is refused. The pointer leads into the vector that FindValues hands out and is not
    // owned here. The buffer itself has to exist.
    const int count = Window().count;
    if (!signal || !buffer->hasRecord || count <= 0)
        return nullptr;
    const std::vector<double>& v = signal->Update(0).FindValues(0);
    return v.size() >= static_cast<size_t>(count) ? v.data() : nullptr;
}

std::vector<Axe*> CGraphFresp::FrequencyAbscissae()
{
    // All axes that count in spectrum lines, shown or not. The Nyquist abscissa is left out
    // because it carries the real part, and the time abscissae because they count samples. A new
    // frequency pane has to be added here and in the same list for frequencyFeedback in
    // CreateView.
    return {&amplitudeWindow.abscissa,
            &phaseWindow.abscissa,
            &singleAmplitudeWindow.abscissa,
            &singlePhaseWindow.abscissa,
            &singleCoherenceWindow.abscissa,
            &inputSpectrumWindow.abscissa,
            &outputSpectrumWindow.abscissa,
            &realWindow.abscissa,
            &imagWindow.abscissa,
            &amplitudeCoherenceOverlay.abscissa,
            &upperCoherenceOverlay.abscissa,
            &lowerCoherenceOverlay.abscissa};
}

// ------------------------------------------------------------ key tests

Axe* CGraphFresp::KeyOrdinate()
{
    // The axis that the Y key tests ask. Null means that the view has no Y axis to act on, as
    // phase and coherence have fixed ones. In the time view the input pane answers for both, since
    // ZoomY and MoveOrdinates treat the pair alike. The two spectra are tested one by one in the
    // callers instead.
    switch (FrespView()) {
    case kFrespNyquist:
        return &nyquistWindow.ordinate;
    case kFrespPhase:
    case kFrespCoherence:
        return nullptr;
    case kFrespTime:
        return &inputTimeWindow.ordinate;
    case kFrespAmplitudes:
        return &inputSpectrumWindow.ordinate;
    default:
        return &amplitudeWindow.ordinate;
    }
}

bool CGraphFresp::CanZoomInX()
{
    // Valid() stands first in these tests so that Fresp() is not dereferenced unless it holds. The
    // time window may shrink only while it is wider than minZoomWidth.
    if (FrespView() == kFrespTime)
        return Valid() && minZoomWidth < Fresp()->viewState2.last - Fresp()->viewState2.first;
    if (FrespView() == kFrespNyquist)
        return Valid() && nyquistWindow.abscissa.PixelsValid();
    return CGraphDynamic::CanZoomInX();
}

bool CGraphFresp::CanZoomOutX()
{
    if (FrespView() == kFrespTime) {
        const k7700::ViewRange& t = Fresp()->viewState2;
        // There is something to zoom out to as soon as samples lie outside the window on either
        // side.
        return Valid() && (t.lowest < t.first || t.last < t.highest);
    }
    if (FrespView() == kFrespNyquist) {
        const Axe& x = nyquistWindow.abscissa;
        // The Nyquist abscissa holds values and not lines, so its own window and full range
        // decide, not the line window.
        return Valid() && x.zoomable() && (x.windowMin() > x.fullMin() || x.windowMax() < x.fullMax());
    }
    return CGraphDynamic::CanZoomOutX();
}

bool CGraphFresp::CanZoomInY()
{
    if (!Valid())
        return false;
    // One spectrum that can zoom is enough, because ZoomY acts on both.
    if (FrespView() == kFrespAmplitudes)
        return inputSpectrumWindow.ordinate.PixelsValid() || outputSpectrumWindow.ordinate.PixelsValid();
    const Axe* y = KeyOrdinate();
    return y && y->PixelsValid();
}

bool CGraphFresp::CanZoomOutY()
{
    if (!Valid())
        return false;
    // An axis can widen only if it may zoom at all and its window leaves out part of the full
    // range at the top or the bottom.
    auto can = [](const Axe& y) {
        return y.zoomable() && (y.windowMax() < y.fullMax() || y.windowMin() > y.fullMin());
    };
    if (FrespView() == kFrespAmplitudes)
        return can(inputSpectrumWindow.ordinate) || can(outputSpectrumWindow.ordinate);
    const Axe* y = KeyOrdinate();
    return y && can(*y);
}

bool CGraphFresp::CanMoveLeft()
{
    if (FrespView() == kFrespTime)
        return Valid() && Fresp()->viewState2.lowest < Fresp()->viewState2.first;
    if (FrespView() == kFrespNyquist)
        return Valid() && nyquistWindow.abscissa.windowMin() > nyquistWindow.abscissa.fullMin();
    return CGraphDynamic::CanMoveLeft();
}

bool CGraphFresp::CanMoveRight()
{
    if (FrespView() == kFrespTime)
        return Valid() && Fresp()->viewState2.last < Fresp()->viewState2.highest;
    if (FrespView() == kFrespNyquist)
        return Valid() && nyquistWindow.abscissa.windowMax() < nyquistWindow.abscissa.fullMax();
    return CGraphDynamic::CanMoveRight();
}

bool CGraphFresp::CanMoveDown()
{
    if (!Valid())
        return false;
    // Moving the graph down brings larger values into sight, so the room above the window counts
    // here, and in CanMoveUp the room below it.
    if (FrespView() == kFrespAmplitudes)
        return inputSpectrumWindow.ordinate.windowMax() < inputSpectrumWindow.ordinate.fullMax() ||
               outputSpectrumWindow.ordinate.windowMax() < outputSpectrumWindow.ordinate.fullMax();
    const Axe* y = KeyOrdinate();
    return y && y->windowMax() < y->fullMax();
}

bool CGraphFresp::CanMoveUp()
{
    if (!Valid())
        return false;
    if (FrespView() == kFrespAmplitudes)
        return inputSpectrumWindow.ordinate.windowMin() > inputSpectrumWindow.ordinate.fullMin() ||
               outputSpectrumWindow.ordinate.windowMin() > outputSpectrumWindow.ordinate.fullMin();
    const Axe* y = KeyOrdinate();
    return y && y->windowMin() > y->fullMin();
}

const double* CGraphFresp::GetCursorData()
{
    // Chooses the array the cursor searches. Where a view shows several curves, the primary cursor
    // setting picks one: 0 the first, 1 the second and 2 the coherence. The arrays are those of
    // the last drawing and may be null if a signal had no values.
    const int primary = buffer ? Params().primaryCursor : 0;
    switch (FrespView()) {
    case kFrespAmpl:
        return amplitude;
    // The cursor searches the spectrum of the upper pane: the transfer
    // amplitude is not shown in this view.
    case kFrespAmplitudes:
        return inputSpectrum;
    case kFrespPhase:
        return phase;
    case kFrespCoherence:
        return coherence;
    case kFrespRealImag:
        return primary == 2 ? coherence : primary == 1 ? imag : real;
    default:
        return primary == 2 ? coherence : primary == 1 ? phase : amplitude;
    }
}

bool CGraphFresp::CanMoveCursorLeft()
{
    if (FrespView() == kFrespTime)
        return Valid() && Fresp()->viewState2.cursor > Fresp()->viewState2.lowest;
    // In the time view the cursor is checked against the whole record, lowest to highest, and not
    // against the visible part: it may step out of the window, which ApplySecondCursor then brings
    // after it.
    return CGraphDynamic::CanMoveCursorLeft();
}

bool CGraphFresp::CanMoveCursorRight()
{
    if (FrespView() == kFrespTime)
        return Valid() && Fresp()->viewState2.cursor < Fresp()->viewState2.highest;
    return CGraphDynamic::CanMoveCursorRight();
}

k7700::ViewRange* CGraphFresp::GetSecondLineWindow()
{
    // The time window, or null when the buffer is of another kind. GetSecondCursorPtr passes the
    // null on.
    k7700::DataBufferFresp* f = Fresp();
    return f ? &f->viewState2 : nullptr;
}

int* CGraphFresp::GetSecondCursorPtr()
{
    k7700::ViewRange* t = GetSecondLineWindow();
    return t ? &t->cursor : nullptr;
}

// ------------------------------------------------------------ key actions

void CGraphFresp::RefreshTimeRanges()
{
    const k7700::ViewRange& t = Fresp()->viewState2;
    // Both time panes always get the same limits, in sample indices; SetTimeAxisUnit takes care of
    // how they read as time. Call this after every change to first or last, or the axes keep
    // showing the old section.
    inputTimeWindow.abscissa.SetFixedRange(t.first, t.last);
    outputTimeWindow.abscissa.SetFixedRange(t.first, t.last);
}

void CGraphFresp::ApplySecondCursor()
{
    k7700::ViewRange* t = GetSecondLineWindow();
    if (!t)
        return;
    // To be called once the time cursor has changed. The window is moved first and the axes are
    // set after it, as they copy first and last.
    BringWindowToCursor(*t);
    RefreshTimeRanges();
}

void CGraphFresp::ZoomTime(bool in)
{
    k7700::ViewRange& t = Fresp()->viewState2;
    // The zoom is centred on the cursor, so one outside the window is first put in its middle.
    // Otherwise the view would jump to another section.
    if (t.cursor < t.first || t.cursor > t.last)
        t.cursor = t.first + (t.last - t.first) / 2;
    if (in) {
        const int oldFirst = t.first, oldLast = t.last;
        // A quarter of the width on each side halves the window: 0 to 1000 with the cursor at 500
        // becomes 250 to 750.
        const int c = (t.last - t.first) / 4;
        t.first = t.cursor - c;
        t.last = t.cursor + c;
        ClampKeepingWidth(t);
        // A window the clamping holds at its size cannot zoom further.
        k7700::ViewRange widened = t;
        const int w = t.last - t.first;
        // This trial doubles the window exactly as the branch below would. If clamping gives the
        // same limits again, the step is taken back, so zooming in leaves only a window that
        // zooming out at the same cursor can change.
        widened.first = t.cursor - w;
        widened.last = t.cursor + w;
        ClampKeepingWidth(widened);
        if (widened.first == t.first && widened.last == t.last) {
            t.first = oldFirst;
            t.last = oldLast;
        }
    } else {
        // A full width on each side doubles the window: 250 to 750 with the cursor at 500 becomes
        // 0 to 1000, before the limits of the record are applied.
        const int w = t.last - t.first;
        t.first = t.cursor - w;
        t.last = t.cursor + w;
        ClampKeepingWidth(t);
    }
    RefreshTimeRanges();
}

void CGraphFresp::MoveTime(int direction)
{
    k7700::ViewRange& t = Fresp()->viewState2;
    // One move shifts by a fifth of the visible width, so 0 to 500 becomes 100 to 600 for
    // direction 1. Both ends move by the same amount, and the clamp then holds the window within
    // the record.
    const int s = (t.last - t.first) / 5;
    t.first += direction * s;
    t.last += direction * s;
    ClampKeepingWidth(t);
    RefreshTimeRanges();
}

void CGraphFresp::MoveCursorLeft(int step)
{
    if (FrespView() != kFrespTime) {
        CGraphDynamic::MoveCursorLeft(step);
        return;
    }
    k7700::ViewRange& t = Fresp()->viewState2;
    // The step follows the curve of the input signal, and the output pane shares the resulting
    // cursor. Without input values the cursor stays, but the window is still brought to it.
    if (inputTime)
        t.cursor = inputTimeWindow.StepCursorLeft(inputTime, t.lowest, t.highest, t.cursor, t.first, t.last,
                                                  step, GlobalSettings().cursorType == 0, true);
    ApplySecondCursor();
}

void CGraphFresp::MoveCursorRight(int step)
{
    if (FrespView() != kFrespTime) {
        CGraphDynamic::MoveCursorRight(step);
        return;
    }
    k7700::ViewRange& t = Fresp()->viewState2;
    if (inputTime)
        t.cursor = inputTimeWindow.StepCursorRight(inputTime, t.lowest, t.highest, t.cursor, t.first, t.last,
                                                   step, GlobalSettings().cursorType == 0, true);
    ApplySecondCursor();
}

void CGraphFresp::ZoomOutX()
{
    if (FrespView() == kFrespNyquist) {
        // In the Nyquist plot x is a real part, so the anchor is the real value at the frequency
        // cursor's line. No values, no zoom.
        if (real)
            nyquistWindow.abscissa.ZoomOutAt(real[Window().cursor]);
    } else if (FrespView() == kFrespTime) {
        ZoomTime(false);
    } else {
        CGraphDynamic::ZoomOutX();
    }
}

void CGraphFresp::ZoomInX()
{
    if (FrespView() == kFrespNyquist) {
        if (real)
            nyquistWindow.abscissa.ZoomInAt(real[Window().cursor]);
    } else if (FrespView() == kFrespTime) {
        ZoomTime(true);
    } else {
        CGraphDynamic::ZoomInX();
    }
}

void CGraphFresp::ZoomY(bool in)
{
    // The anchor depends on the view: the cursor's value in the Nyquist, amplitude and part panes,
    // 0 for the two spectra so that their base line stays in place, and none for the time panes,
    // which use the plain zoom.
    const int c = Window().cursor;
    const auto zoomAt = [in](Axe& axis, double at) { in ? axis.ZoomInAt(at) : axis.ZoomOutAt(at); };
    switch (FrespView()) {
    case kFrespNyquist:
        if (imag)
            zoomAt(nyquistWindow.ordinate, imag[c]);
        break;
    case kFrespAmplitudes:
        zoomAt(inputSpectrumWindow.ordinate, 0.0);
        zoomAt(outputSpectrumWindow.ordinate, 0.0);
        break;
    case kFrespTime:
        for (Axe* axis : {&inputTimeWindow.ordinate, &outputTimeWindow.ordinate})
            in ? axis->ZoomIn() : axis->ZoomOut();
        break;
    default:
        // The single and the stacked amplitude pane show the same quantity and zoom together, so
        // they stay in step. Each array is tested because a view loads only the ones it needs.
        if (amplitude) {
            zoomAt(amplitudeWindow.ordinate, amplitude[c]);
            zoomAt(singleAmplitudeWindow.ordinate, amplitude[c]);
        }
        if (real)
            zoomAt(realWindow.ordinate, real[c]);
        if (imag)
            zoomAt(imagWindow.ordinate, imag[c]);
        break;
    }
}

void CGraphFresp::MoveLeft(int step)
{
    if (FrespView() == kFrespNyquist)
        nyquistWindow.abscissa.MoveDown();
    else if (FrespView() == kFrespTime)
        MoveTime(-1);
    else
        CGraphDynamic::MoveLeft(step);
}

void CGraphFresp::MoveRight(int step)
{
    if (FrespView() == kFrespNyquist)
        nyquistWindow.abscissa.MoveUp();
    else if (FrespView() == kFrespTime)
        MoveTime(1);
    else
        CGraphDynamic::MoveRight(step);
}

void CGraphFresp::MoveOrdinates(bool up)
{
    // The flag gives the direction of the axis windows and not of the picture, which goes the
    // opposite way. Every view moves the same group of axes that ZoomY zooms; phase and coherence
    // are in none of them.
    std::vector<Axe*> axes;
    switch (FrespView()) {
    case kFrespNyquist:
        axes = {&nyquistWindow.ordinate};
        break;
    case kFrespAmplitudes:
        axes = {&inputSpectrumWindow.ordinate, &outputSpectrumWindow.ordinate};
        break;
    case kFrespTime:
        axes = {&inputTimeWindow.ordinate, &outputTimeWindow.ordinate};
        break;
    default:
        axes = {&amplitudeWindow.ordinate, &singleAmplitudeWindow.ordinate, &realWindow.ordinate,
                &imagWindow.ordinate};
        break;
    }
    for (Axe* axis : axes)
        up ? axis->MoveUp() : axis->MoveDown();
}

void CGraphFresp::OnWindowChanged()
{
    const k7700::ViewRange& w = Window();
    // Hidden panes are updated too, so no frequency pane is left with an old section of the
    // spectrum.
    for (Axe* axis : FrequencyAbscissae())
        axis->SetFixedRange(w.first, w.last);
}

// ---------------------------------------------------- layout, view, data

void CGraphFresp::DrawFrame(int left, int right, int top, int bottom, int)
{
    // Every pane gets its place, not just those of the current view. Each coherence overlay is
    // given the same rectangle as the panes it is drawn under, so that a line has the same x in
    // both.
    const CRect whole(left, top, right, bottom);
    for (SignalWindowProporcional* w :
         {&singleAmplitudeWindow, &singlePhaseWindow, &singleCoherenceWindow, &amplitudeCoherenceOverlay})
        w->LayoutWithAxes(whole, 1, true);
    nyquistWindow.LayoutEqualScale(whole, 1, true);
    // The height is halved as an integer and the lower panes take what is left: from 0 to 401 the
    // upper half ends at 200 and the lower one has 201 pixels.
    const int mid = top + (bottom - top) / 2;
    for (SignalWindowProporcional* w :
         {&inputTimeWindow, &inputSpectrumWindow, &amplitudeWindow, &realWindow, &upperCoherenceOverlay})
        w->LayoutWithAxes(CRect(left, top, right, mid), 1, true);
    for (SignalWindowProporcional* w :
         {&outputTimeWindow, &outputSpectrumWindow, &phaseWindow, &imagWindow, &lowerCoherenceOverlay})
        w->LayoutWithAxes(CRect(left, mid, right, bottom), 1, true);
}

void CGraphFresp::CreateView()
{
    k7700::DataBufferFresp* fresp = Fresp();
    if (!fresp)
        return;
    // The signals have to be built before the display settings are applied to them, and both
    // before GetAmplDisplay() is asked to convert the full scale below.
    fresp->BuildSignals(Header().IsAgainstRotation());
    fresp->ApplyDisplaySettings(display_settings());
    // The item's table positions are the lines its marker tables show.
    fresp->markedLines = fresp->item.options.values208;
    const int mode = FrespView();
    // The size class follows the number of plots: 1 for a single curve pane and 2 for the views
    // with two panes, with the Nyquist plot counted among the latter.
    switch (mode) {
    case kFrespAmpl:
    case kFrespPhase:
    case kFrespCoherence:
        sizeClass = 1;
        break;
    case kFrespAmplPhase:
    case kFrespRealImag:
    case kFrespNyquist:
    case kFrespTime:
    case kFrespAmplitudes:
        sizeClass = 2;
        break;
    default:
        sizeClass = 3;
        break;
    }
    const k7700::MeasParams& p = Params();
    xAxisText = CString(FrequencyUnitLabel());
    const double factor = FrequencyUnitFactor() * Window().step;
    const int xScale = p.xScale == 1 ? kScaleLog : kScaleLinear;
    for (Axe* axis : FrequencyAbscissae()) {
        axis->SetScale(xScale, false);
        axis->SetScaleFactor(factor);
    }
    // The user's full scale is converted the same way as the amplitudes shown, so that the fixed
    // range and the curve are in the same unit.
    const double full = fresp->GetAmplDisplay()->ToDisplayValue(p.fullScale);
    for (SignalWindowProporcional* w :
         {&amplitudeWindow, &singleAmplitudeWindow, &inputSpectrumWindow, &outputSpectrumWindow}) {
        w->ordinate.SetScale(p.scaleKind, true);
        w->ordinate.SetRangeMode(p.rangeMode);
        w->ordinate.SetDecibelSpan(p.decibelSpan);
        w->ordinate.SetFixedRange(0.0, full);
    }
    // Real and imaginary parts take either sign, so their fixed range lies symmetrically about 0.
    // The Nyquist plot needs it on both axes.
    for (Axe* axis :
         {&realWindow.ordinate, &imagWindow.ordinate, &nyquistWindow.abscissa, &nyquistWindow.ordinate}) {
        axis->SetRangeMode(p.rangeMode);
        axis->SetFixedRange(-p.fullScale, p.fullScale);
    }
    phaseWindow.SetPhaseOrdinate();
    singlePhaseWindow.SetPhaseOrdinate();
    // The time panes never take the user's fixed range.
    for (SignalWindowProporcional* w : {&inputTimeWindow, &outputTimeWindow})
        w->ordinate.SetRangeMode(p.rangeMode == kRangeFixed ? kRangeCurrent : p.rangeMode);
    PrepareTimeWindow();

    if (mode >= kFrespAmplPhase && mode <= kFrespAmplitudes) {
        // Taps act on the window of the view shown: samples in the time view, lines in the others.
        // A mode outside the known range leaves the earlier view object in place.
        auto made = std::make_unique<ViewDynamics>(
            mode == kFrespTime ? &fresp->viewState2 : &buffer->viewState, false);
        switch (mode) {
        case kFrespAmplPhase:
            made->AddWindow(&amplitudeWindow);
            made->AddWindow(&phaseWindow);
            made->AddWindow(&upperCoherenceOverlay);
            break;
        case kFrespRealImag:
            made->AddWindow(&realWindow);
            made->AddWindow(&imagWindow);
            made->AddWindow(&upperCoherenceOverlay);
            break;
        case kFrespNyquist:
            made->AddWindow(&nyquistWindow);
            break;
        case kFrespAmpl:
            made->AddWindow(&singleAmplitudeWindow);
            made->AddWindow(&amplitudeCoherenceOverlay);
            break;
        case kFrespPhase:
            made->AddWindow(&singlePhaseWindow);
            break;
        case kFrespCoherence:
            made->AddWindow(&singleCoherenceWindow);
            break;
        case kFrespTime:
            made->AddWindow(&inputTimeWindow);
            made->AddWindow(&outputTimeWindow);
            break;
        default:
            made->AddWindow(&inputSpectrumWindow);
            made->AddWindow(&outputSpectrumWindow);
            break;
        }
        view = std::move(made);
    }
    // From here on, axes that show the same quantity are tied to one feedback, so a drag on one
    // pane is carried over to the others. The real part, for example, is the ordinate of its own
    // pane and the abscissa of the Nyquist plot.
    frequencyFeedback.SetLineWindow(&buffer->viewState, false);
    frequencyFeedback.SetAxes({&amplitudeWindow.abscissa, &phaseWindow.abscissa,
                               &singleAmplitudeWindow.abscissa, &singlePhaseWindow.abscissa,
                               &singleCoherenceWindow.abscissa, &inputSpectrumWindow.abscissa,
                               &outputSpectrumWindow.abscissa, &realWindow.abscissa, &imagWindow.abscissa,
                               &amplitudeCoherenceOverlay.abscissa, &upperCoherenceOverlay.abscissa,
                               &lowerCoherenceOverlay.abscissa});
    timeFeedback.SetLineWindow(&fresp->viewState2, false);
    timeFeedback.SetAxes({&inputTimeWindow.abscissa, &outputTimeWindow.abscissa});
    inputTimeFeedback.SetAxes({&inputTimeWindow.ordinate});
    outputTimeFeedback.SetAxes({&outputTimeWindow.ordinate});
    realFeedback.SetAxes({&realWindow.ordinate, &nyquistWindow.abscissa});
    imagFeedback.SetAxes({&imagWindow.ordinate, &nyquistWindow.ordinate});
    inputSpectrumFeedback.SetAxes({&inputSpectrumWindow.ordinate});
    outputSpectrumFeedback.SetAxes({&outputSpectrumWindow.ordinate});
    amplitudeFeedback.SetAxes({&singleAmplitudeWindow.ordinate, &amplitudeWindow.ordinate});
    phaseFeedback.SetAxes({&singlePhaseWindow.ordinate, &phaseWindow.ordinate});
    coherenceFeedback.SetAxes({&singleCoherenceWindow.ordinate, &amplitudeCoherenceOverlay.ordinate,
                               &upperCoherenceOverlay.ordinate, &lowerCoherenceOverlay.ordinate});
}

void CGraphFresp::PrepareTimeWindow()
{
    k7700::DataBufferFresp* f = Fresp();
    k7700::ViewRange& t = f->viewState2;
    const double dt = Type().GetSamplingPeriod();
    // The input signal alone decides the length. The bound keeps a very long vector from
    // overflowing the int.
    const int count = static_cast<int>(std::min<size_t>(f->tin.FindValues(0).size(), INT32_MAX));
    // Resized only when the length or the sampling period has changed, so that zoom and cursor
    // outlast a new record of the same shape. Without samples only the count is cleared, and the
    // axes are left alone.
    if (count > 0 && (count != t.count || t.step != dt))
        t.Resize(count, dt, 0.0);
    else if (count <= 0)
        t.count = 0;
    SetTimeAxisUnit(inputTimeWindow.abscissa, dt, timeAxisText);
    SetTimeAxisUnit(outputTimeWindow.abscissa, dt, timeAxisText);
    if (t.count > 0)
        RefreshTimeRanges();
}

void CGraphFresp::Recompute()
{
    // The result of the envelope check belongs to the old record and must not be carried over to
    // the new one.
    envelopeChecked = false;
    if (Fresp() && buffer->hasRecord && Window().count > 0)
        BuildRecordTexts();
    else
        ClearRecordTexts();
}

void CGraphFresp::SetAmplitudeRange(Axe& axis, k7700::Signal* signal)
{
    // Amplitudes start at 0. The first pair of limits comes from the present values and the second
    // from the held maximum.
    axis.SetCurrentRange(0.0, abs_max(signal), 0.0, held_max(signal));
}

void CGraphFresp::SetSymmetricRange(std::initializer_list<Axe*> axes, k7700::Signal* a, k7700::Signal* b)
{
    // Both signals share the larger maximum: 3 for the real and 5 for the imaginary part give −5
    // to 5 on every axis passed in. This keeps 0 in the middle, makes the two panes comparable and
    // gives the Nyquist plot the same range both ways.
    const double m = std::max(abs_max(a), abs_max(b));
    const double h = std::max(held_max(a), held_max(b));
    for (Axe* axis : axes)
        axis->SetCurrentRange(-m, m, -h, h);
}

// --------------------------------------------------------------- drawing

void CGraphFresp::DrawPaneFrame(SignalWindow2D& pane)
{
    // Axes and grid are drawn before clipping is switched on, since labels lie outside the plot.
    // The clip stays on for the curves, so each call has to be followed by DrawPaneTail.
    CDC& dc = memDC;
    pane.DrawAbscissa(dc, pane.plotRect);
    pane.DrawOrdinate(dc, pane.plotRect);
    const bool minor = GlobalSettings().graphGrid;
    pane.DrawAbscissaGrid(dc, pane.plotRect, minor);
    pane.DrawOrdinateGrid(dc, pane.plotRect, minor);
    pane.ClipToPlot(dc);
}

void CGraphFresp::DrawPaneTail(SignalWindow2D& pane, const CString& unitText, bool lowerRight, bool upperLeft)
{
    // Ends the clipping that DrawPaneFrame began; the corner texts come after it so that the
    // plot's edge cannot cut them off.
    pane.ClearClip(memDC);
    if (lowerRight)
        DrawTextAtCorner(pane, xAxisText, true);
    if (upperLeft)
        DrawTextAtCorner(pane, unitText, false);
}

void CGraphFresp::DrawCursor(SignalWindow2D& pane, const double* values)
{
    const k7700::ViewRange& w = Window();
    // The cursor is checked against the window's outer limits before it serves as an index into
    // the values.
    if (!showCursor || !values || w.cursor < w.lowest || w.cursor > w.highest)
        return;
    const bool labels = GlobalSettings().showCursorValues;
    pane.DrawCrossCursor(memDC, &theme().graph.cursorPen, w.cursor, values[w.cursor], labels, labels);
}

void CGraphFresp::DrawCoherenceUnder(SignalWindowProporcional& overlay)
{
    // Reads the member coherence, so the caller has to load it first. The overlay takes the same
    // line window as the pane above it, or the two curves would shift against each other.
    const k7700::ViewRange& w = Window();
    overlay.abscissa.SetFixedRange(w.first, w.last);
    if (coherence)
        overlay.DrawLineCurve(memDC, &theme().graph.referencePen, coherence, w.first, w.last);
}

void CGraphFresp::DrawAmplitudePane(SignalWindowProporcional& pane, SignalWindowProporcional& overlay)
{
    k7700::DataBufferFresp& f = *Fresp();
    // Both arrays are fetched before anything is drawn, and the ranges are set before
    // DrawPaneFrame, because the ordinate's labels depend on them.
    amplitude = Values(f.GetAmplView());
    coherence = Values(f.GetCohView());
    if (amplitude) {
        SetAmplitudeRange(amplitudeWindow.ordinate, f.GetAmplView());
        SetAmplitudeRange(singleAmplitudeWindow.ordinate, f.GetAmplView());
    }
    const k7700::ViewRange& w = Window();
    pane.abscissa.SetFixedRange(w.first, w.last);
    DrawPaneFrame(pane);
    CDC& dc = memDC;
    // Drawn first, so that the amplitude curve lies over the coherence.
    DrawCoherenceUnder(overlay);
    if (amplitude) {
        // The setting 0 draws the peak curve, 1 the sticks and 2 both, with the peak curve on top.
        const int lines = Params().graphLines;
        if (lines == 1 || lines == 2)
            pane.DrawStickCurve(dc, ChannelPen(0), amplitude, w.first, w.last);
        if (lines == 0 || lines == 2)
            pane.DrawPeakCurve(dc, ChannelPen(1), amplitude, w.first, w.last);
        DrawBorders(pane, amplitude, w.count);
        DrawCursor(pane, amplitude);
    }
    // The coherence's tick at 1 before the unit text over it.
    overlay.DrawOrdinateTick(dc, &theme().graph.referencePen, 1.0);
    DrawPaneTail(pane, unit_text(f.GetAmplView()));
    // The readout combines both values, so a missing curve or a cursor outside the lines clears
    // the text instead of leaving that of the pane before.
    if (amplitude && coherence && w.cursor >= 0 && w.cursor < w.count)
        ReadoutAmplitudeCoherence(pane, overlay, amplitude[w.cursor], coherence[w.cursor],
                                  name_of(f.GetAmplView()));
    else
        readoutText.Empty();
    DrawReadout(pane);
    const SignalUnitView amplitudeUnit = unit_view(f.GetAmplView());
    DrawMarkerTable(pane, MarkerTableSignal{amplitude, w.count, &amplitudeUnit});
}

void CGraphFresp::DrawPhasePane(SignalWindowProporcional& pane)
{
    k7700::DataBufferFresp& f = *Fresp();
    phase = Values(f.GetPhaseView());
    const k7700::ViewRange& w = Window();
    // Set again for every drawing, before the frame shows the axis. No range is taken from the
    // signal, as the phase scale does not depend on the data.
    pane.SetPhaseOrdinate();
    pane.abscissa.SetFixedRange(w.first, w.last);
    DrawPaneFrame(pane);
    if (phase) {
        pane.DrawLineCurve(memDC, ChannelPen(0), phase, w.first, w.last);
        DrawCursor(pane, phase);
    }
    DrawPaneTail(pane, DegreesUnitText());
    if (phase && w.cursor >= 0 && w.cursor < w.count)
        ReadoutPhase(pane, phase[w.cursor], name_of(f.GetPhaseView()));
    else
        readoutText.Empty();
    DrawReadout(pane);
    SignalUnitView phaseUnit;
    // The unit is given as degrees directly, matching the corner text, and is not asked of the
    // signal.
    phaseUnit.unit = k7700::Unit(k7700::UNIT_DEGREE, k7700::kNoPrefix);
    DrawMarkerTable(pane, MarkerTableSignal{phase, w.count, &phaseUnit});
}

void CGraphFresp::DrawPartPane(SignalWindowProporcional& pane, SignalWindowProporcional& overlay,
                               k7700::Signal* signal, const double* values)
{
    // Draws the real or the imaginary part. DrawCurves has to load the coherence and set the
    // common range of the two panes first; this method does neither.
    const k7700::ViewRange& w = Window();
    pane.abscissa.SetFixedRange(w.first, w.last);
    DrawPaneFrame(pane);
    DrawCoherenceUnder(overlay);
    if (values) {
        pane.DrawLineCurve(memDC, ChannelPen(0), values, w.first, w.last);
        DrawCursor(pane, values);
    }
    DrawPaneTail(pane, unit_text(signal));
    overlay.DrawOrdinateTick(memDC, &theme().graph.referencePen, 1.0);
    if (values && coherence && w.cursor >= 0 && w.cursor < w.count)
        ReadoutAmplitudeCoherence(pane, overlay, values[w.cursor], coherence[w.cursor], name_of(signal));
    else
        readoutText.Empty();
    DrawReadout(pane);
    const SignalUnitView partUnit = unit_view(signal);
    DrawMarkerTable(pane, MarkerTableSignal{values, w.count, &partUnit});
}

void CGraphFresp::DrawNyquist()
{
    k7700::DataBufferFresp& f = *Fresp();
    const k7700::ViewRange& w = Window();
    DrawPaneFrame(nyquistWindow);
    if (real && imag) {
        // Each line of the spectrum is one point of the curve, and only lines inside the frequency
        // window are joined, so zooming in frequency in another view shortens the curve here.
        nyquistWindow.DrawXYCurve(memDC, ChannelPen(0), real, imag, w.first, w.last);
        if (showCursor && w.cursor >= 0 && w.cursor < w.count)
            nyquistWindow.DrawLineFromOrigin(memDC, &theme().graph.cursorPen, real[w.cursor], imag[w.cursor]);
    }
    // The frequency text is left out because this abscissa carries the real part.
    DrawPaneTail(nyquistWindow, unit_text(f.GetImView()), false, true);
    if (real && imag && w.cursor >= 0 && w.cursor < w.count)
        ReadoutTwoValues(nyquistWindow, real[w.cursor], imag[w.cursor], name_of(f.GetReView()),
                         name_of(f.GetImView()));
    else
        readoutText.Empty();
    DrawReadout(nyquistWindow);
    const SignalUnitView realUnit = unit_view(f.GetReView()), imagUnit = unit_view(f.GetImView());
    DrawMarkerTable2(nyquistWindow, nyquistWindow, MarkerTableSignal{real, w.count, &realUnit},
                     MarkerTableSignal{imag, w.count, &imagUnit});
}

void CGraphFresp::DrawCoherencePane()
{
    k7700::DataBufferFresp& f = *Fresp();
    coherence = Values(f.GetCohView());
    const k7700::ViewRange& w = Window();
    singleCoherenceWindow.abscissa.SetFixedRange(w.first, w.last);
    DrawPaneFrame(singleCoherenceWindow);
    if (coherence) {
        singleCoherenceWindow.DrawLineCurve(memDC, &theme().graph.referencePen, coherence, w.first, w.last);
        DrawCursor(singleCoherenceWindow, coherence);
    }
    // Coherence has no unit, so the corner text is left out and the marker table gets a null unit.
    DrawPaneTail(singleCoherenceWindow, CString(), true, false);
    if (coherence && w.cursor >= 0 && w.cursor < w.count)
        ReadoutCoherence(singleCoherenceWindow, coherence[w.cursor], name_of(f.GetCohView()));
    else
        readoutText.Empty();
    DrawReadout(singleCoherenceWindow);
    DrawMarkerTable(singleCoherenceWindow, MarkerTableSignal{coherence, w.count, nullptr});
}

void CGraphFresp::DrawSpectrumPane(SignalWindowProporcional& pane, k7700::Signal* signal,
                                   const double* values, CPen* pen)
{
    const k7700::ViewRange& w = Window();
    // The range has to be set before the frame draws the ordinate. Without values the axis keeps
    // its earlier range and the pane shows an empty frame.
    if (values)
        SetAmplitudeRange(pane.ordinate, signal);
    pane.abscissa.SetFixedRange(w.first, w.last);
    DrawPaneFrame(pane);
    if (values) {
        if (Params().lineStyle == 1)
            pane.DrawStickCurve(memDC, pen, values, w.first, w.last);
        else
            pane.DrawLineCurve(memDC, pen, values, w.first, w.last);
        DrawCursor(pane, values);
    }
    DrawPaneTail(pane, unit_text(signal));
    if (values && w.cursor >= 0 && w.cursor < w.count)
        ReadoutAmplitude(pane, values[w.cursor], name_of(signal));
    else
        readoutText.Empty();
    DrawReadout(pane);
    const SignalUnitView spectrumUnit = unit_view(signal);
    DrawMarkerTable(pane, MarkerTableSignal{values, w.count, &spectrumUnit});
}

void CGraphFresp::DrawTimePane(SignalWindowProporcional& pane, k7700::Signal* signal, const double* values,
                               CPen* pen, const k7700::SpecWindowParams* analysisWindow)
{
    k7700::ViewRange& t = Fresp()->viewState2;
    if (values) {
        // A time signal swings both ways, so the range is symmetric about 0, from the present and
        // from the held maximum.
        const double a = abs_max(signal), h = held_max(signal);
        pane.ordinate.SetCurrentRange(-a, a, -h, h);
    }
    ApplyTrigger(pane.abscissa, t, t.lowest, t.highest);
    DrawPaneFrame(pane);
    // True only with values and a cursor within the record, so everything below that reads
    // values[t.cursor] depends on it.
    const bool inside = values && t.cursor >= t.lowest && t.cursor <= t.highest;
    if (values) {
        pane.DrawLineCurve(memDC, pen, values, t.first, t.last);
        const k7700::DataRecordHeader& h = Header();
        const k7700::ViewRange& w = Window();
        if (h.proc20 != 0 && static_cast<int64_t>(h.proc25) >= w.first &&
            static_cast<int64_t>(h.proc25) <= w.last)
            pane.DrawTopMark(memDC, static_cast<double>(h.proc25));
        DrawTimeMark(pane, analysisWindow, t.last);
        if (showCursor && inside) {
            const bool labels = GlobalSettings().showCursorValues;
            pane.DrawCrossCursor(memDC, &theme().graph.cursorPen, t.cursor, values[t.cursor], labels, labels);
        }
    }
    // The clip is ended here directly, as the corner text is the time unit and not the frequency
    // text DrawPaneTail would write.
    pane.ClearClip(memDC);
    DrawTextAtCorner(pane, timeAxisText, true);
    DrawTextAtCorner(pane, unit_text(signal), false);
    if (inside)
        ReadoutTime(pane, t.cursor, values[t.cursor], name_of(signal));
    else
        readoutText.Empty();
    DrawReadout(pane);
}

void CGraphFresp::DrawCurves()
{
    k7700::DataBufferFresp* f = Fresp();
    const bool valid = f && Valid();
    // The single amplitude pane is the default, so the amplitude view needs no assignment of its
    // own, and the status still has a place when nothing valid can be drawn.
    SignalWindow* statusPane = &singleAmplitudeWindow;
    if (valid) {
        switch (FrespView()) {
        case kFrespAmplPhase:
            DrawAmplitudePane(amplitudeWindow, upperCoherenceOverlay);
            DrawPhasePane(phaseWindow);
            statusPane = &amplitudeWindow;
            break;
        case kFrespRealImag:
            real = Values(f->GetReView());
            imag = Values(f->GetImView());
            // Both part panes draw the coherence below their curve but do not load it, so it is
            // fetched here once for the two.
            coherence = Values(f->GetCohView());
            if (real && imag)
                SetSymmetricRange({&realWindow.ordinate, &imagWindow.ordinate}, f->GetReView(),
                                  f->GetImView());
            DrawPartPane(realWindow, upperCoherenceOverlay, f->GetReView(), real);
            DrawPartPane(imagWindow, lowerCoherenceOverlay, f->GetImView(), imag);
            statusPane = &realWindow;
            break;
        case kFrespNyquist:
            real = Values(f->GetReView());
            imag = Values(f->GetImView());
            // Not drawn in the Nyquist plot, but GetCursorData can return it for this view when
            // the primary cursor is set to it.
            coherence = Values(f->GetCohView());
            if (real && imag)
                SetSymmetricRange({&nyquistWindow.abscissa, &nyquistWindow.ordinate}, f->GetReView(),
                                  f->GetImView());
            DrawNyquist();
            statusPane = &nyquistWindow;
            break;
        case kFrespAmpl:
            DrawAmplitudePane(singleAmplitudeWindow, amplitudeCoherenceOverlay);
            break;
        case kFrespPhase:
            DrawPhasePane(singlePhaseWindow);
            statusPane = &singlePhaseWindow;
            break;
        case kFrespCoherence:
            DrawCoherencePane();
            statusPane = &singleCoherenceWindow;
            break;
        case kFrespTime: {
            // The new record may have another length, so the time window is adapted before the
            // count is used to check the arrays.
            PrepareTimeWindow();
            const k7700::ViewRange& t = f->viewState2;
            auto time = [&t](k7700::Signal* signal) -> const double* {
                const std::vector<double>& v = signal->Update(0).FindValues(0);
                // An array shorter than the time window is refused. With 2048 input and 1024
                // output samples the window has 2048, so the output pane shows only its frame.
                return t.count > 0 && v.size() >= static_cast<size_t>(t.count) ? v.data() : nullptr;
            };
            inputTime = time(f->GetTinView());
            outputTime = time(f->GetToutView());
            DrawTimePane(inputTimeWindow, f->GetTinView(), inputTime, ChannelPen(0), Type().GetWindow());
            DrawTimePane(outputTimeWindow, f->GetToutView(), outputTime, ChannelPen(1), Type().GetWindow2());
            statusPane = &inputTimeWindow;
            break;
        }
        case kFrespAmplitudes:
            inputSpectrum = Values(f->GetAinView());
            outputSpectrum = Values(f->GetAoutView());
            DrawSpectrumPane(inputSpectrumWindow, f->GetAinView(), inputSpectrum, ChannelPen(0));
            DrawSpectrumPane(outputSpectrumWindow, f->GetAoutView(), outputSpectrum, ChannelPen(1));
            statusPane = &inputSpectrumWindow;
            break;
        default:
            break;
        }
    }
    // Drawn in every case, also for an invalid record, whose state would otherwise not be visible.
    DrawStatusText(*statusPane, 1);
}
