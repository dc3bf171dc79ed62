/*
 * Draws the phase-shift buffer either as text with a dial or as a trend, and sends the zoom and
 * move keys to the axes of the view in use. View() picks the view for nearly everything here, and
 * the time view leaves its X keys to the base class. DrawTrend stores the values at the cursor
 * before it draws, and the zoom keys later use those stored values as their centre. When the trend
 * cannot be used, DrawTrend falls back to DrawCurrentValues.
 */
#include "graphs/gui/graphphaseshift.h"

#include "core/base/undef.h"
#include "model/buffer/databuffer_kinds.h"
#include "text/counttexts.h"
#include "text/numberformat.h"
#include "text/sensortexts.h"
#include "ui/widgets/drawaids.h"
#include "ui/widgets/theme.h"

namespace
{

// Trend rows of the phase-shift buffer.
constexpr size_t kRowRatio = 0, kRowPhase = 1, kRowCoherence = 2, kRowReal = 3, kRowImag = 4;

const wchar_t kPhaseName[] = L"ΦB-ΦA";

} // namespace

CString PhaseShiftValueText(double ratio, double phase, double coherence, const CString& degrees)
{
    CString text;
    // The text puts the phase before the ratio, although the parameters take the ratio first.
    text.Format(L"%s: %s%s; %s: %s; coh: %s", kPhaseName, FormatSignedOneDecimal(phase), degrees, L"B/A",
                FormatNumberDefault(ratio), TwoDecimalsText(coherence));
    return text;
}

CGraphStaticPhaseShift::CGraphStaticPhaseShift()
{
    // Phase and coherence keep fixed ranges and refuse zooming, which leaves the ratio as the one
    // ordinate the Y keys change in the time view; ViewOrdinate relies on this.
    phasePlot.ordinate.SetLabelStyle(kStylePhase);
    phasePlot.ordinate.SetRangeMode(kRangeFixed);
    phasePlot.ordinate.SetZoomable(false);
    coherencePlot.ordinate.SetLabelStyle(kStyleUpToOne);
    coherencePlot.ordinate.SetRangeMode(kRangeFixed);
    coherencePlot.ordinate.SetZoomable(false);
    // Coherence reaches at most 1, so the end at 1.2 keeps a curve at full coherence clear of the
    // upper edge.
    coherencePlot.ordinate.SetFixedRange(0.0, 1.2);
    // Real and imaginary parts can both be negative, so neither axis is anchored at zero.
    complexPlot.abscissa.SetAnchorZero(false);
    complexPlot.ordinate.SetAnchorZero(false);
    sizeClass = 0;
}

int CGraphStaticPhaseShift::View() const
{
    // Params() is read only with a buffer; without one the time view applies. A stored view of 2,
    // for example, gives -1, which turns the Can... tests off, while DrawTrend still draws the
    // time plots for it.
    const int v = buffer ? Params().phaseShiftView : kPhaseShiftTime;
    return v == kPhaseShiftTime || v == kPhaseShiftComplex ? v : -1;
}

// Writes the zoom centre only when it also returns an axis, so callers must test the result before
// using it. The centre comes from the last drawn trend and is DBL_MAX until there has been one.
Axe* CGraphStaticPhaseShift::ViewOrdinate(double* at)
{
    switch (View()) {
    case kPhaseShiftTime:
        if (at != nullptr)
            *at = ratioAtCursor.shown;
        return &ratioPlot.ordinate;
    case kPhaseShiftComplex:
        if (at != nullptr)
            *at = imagAtCursor.shown;
        return &complexPlot.ordinate;
    default:
        return nullptr;
    }
}

// --------------------------------------------------------------- X keys

bool CGraphStaticPhaseShift::CanZoomInX()
{
    switch (View()) {
    case kPhaseShiftTime:
        return CGraphStatic::CanZoomInX();
    case kPhaseShiftComplex:
        // The abscissa of the complex view is the real part, not time, so the base class's time
        // window does not apply and the plot's own axis decides.
        return trendDrawn && complexPlot.abscissa.PixelsValid();
    default:
        return false;
    }
}

bool CGraphStaticPhaseShift::CanZoomOutX()
{
    switch (View()) {
    case kPhaseShiftTime:
        return CGraphStatic::CanZoomOutX();
    case kPhaseShiftComplex:
        return trendDrawn && AxisCanZoomOut(complexPlot.abscissa);
    default:
        return false;
    }
}

bool CGraphStaticPhaseShift::CanMoveLeft()
{
    switch (View()) {
    case kPhaseShiftTime:
        return CGraphStatic::CanMoveLeft();
    case kPhaseShiftComplex:
        // Moving is possible while part of the full range lies beyond the window: with 0.5 to 1.5
        // shown of 0 to 2, both left (0.5 > 0) and right (1.5 < 2) are open.
        return trendDrawn && complexPlot.abscissa.windowMin() > complexPlot.abscissa.fullMin();
    default:
        return false;
    }
}

bool CGraphStaticPhaseShift::CanMoveRight()
{
    switch (View()) {
    case kPhaseShiftTime:
        return CGraphStatic::CanMoveRight();
    case kPhaseShiftComplex:
        return trendDrawn && complexPlot.abscissa.windowMax() < complexPlot.abscissa.fullMax();
    default:
        return false;
    }
}

void CGraphStaticPhaseShift::ZoomOutX()
{
    // Zooming is centred on the real part at the cursor, the abscissa of the marker in the plot.
    if (View() == kPhaseShiftComplex)
        complexPlot.abscissa.ZoomOutAt(realAtCursor.shown);
    else
        CGraphStatic::ZoomOutX();
}

void CGraphStaticPhaseShift::ZoomInX()
{
    if (View() == kPhaseShiftComplex)
        complexPlot.abscissa.ZoomInAt(realAtCursor.shown);
    else
        CGraphStatic::ZoomInX();
}

void CGraphStaticPhaseShift::MoveLeft(int step)
{
    // The step counts only in the base class's time window; the complex axis moves by its own
    // amount.
    if (View() == kPhaseShiftComplex)
        complexPlot.abscissa.MoveDown();
    else
        CGraphStatic::MoveLeft(step);
}

void CGraphStaticPhaseShift::MoveRight(int step)
{
    if (View() == kPhaseShiftComplex)
        complexPlot.abscissa.MoveUp();
    else
        CGraphStatic::MoveRight(step);
}

// --------------------------------------------------------------- Y keys

bool CGraphStaticPhaseShift::CanZoomInY()
{
    const Axe* axis = ViewOrdinate();
    return trendDrawn && axis != nullptr && axis->PixelsValid();
}

bool CGraphStaticPhaseShift::CanZoomOutY()
{
    const Axe* axis = ViewOrdinate();
    return trendDrawn && axis != nullptr && AxisCanZoomOut(*axis);
}

bool CGraphStaticPhaseShift::CanMoveDown()
{
    const Axe* axis = ViewOrdinate();
    // The Down key shifts the window towards higher values, so the curve sinks on the screen;
    // hence the test of the upper end here and the call of the axis's MoveUp in MoveDown. With 1
    // to 2 shown of 0 to 4, Down is open because 2 < 4, and Up because 1 > 0.
    return trendDrawn && axis != nullptr && axis->windowMax() < axis->fullMax();
}

bool CGraphStaticPhaseShift::CanMoveUp()
{
    const Axe* axis = ViewOrdinate();
    return trendDrawn && axis != nullptr && axis->windowMin() > axis->fullMin();
}

void CGraphStaticPhaseShift::ZoomInY()
{
    double at = 0.0;
    if (Axe* axis = ViewOrdinate(&at))
        axis->ZoomInAt(at);
}

void CGraphStaticPhaseShift::ZoomOutY()
{
    double at = 0.0;
    if (Axe* axis = ViewOrdinate(&at))
        axis->ZoomOutAt(at);
}

void CGraphStaticPhaseShift::MoveDown(int)
{
    if (Axe* axis = ViewOrdinate())
        axis->MoveUp();
}

void CGraphStaticPhaseShift::MoveUp(int)
{
    if (Axe* axis = ViewOrdinate())
        axis->MoveDown();
}

// ------------------------------------------------------------- the slots

void CGraphStaticPhaseShift::DrawFrame(int left, int right, int top, int bottom, int titleHeight)
{
    CGraphStatic::DrawFrame(left, right, top, bottom, titleHeight);
    // Both layouts are made whatever the view, so either can be drawn afterwards. The complex plot
    // takes the whole rectangle, while the time plots share the height down to bottomTextY in
    // three cells: phase, ratio, coherence.
    complexPlot.LayoutEqualScale(RECT{left, top, right, bottom}, 1, true);
    GridLayout grid(left, top, right, bottomTextY);
    grid.Init(3, 1, 0, 0);
    phasePlot.LayoutWithAxes(grid.GetCell(0, 0), 1, true);
    ratioPlot.LayoutWithAxes(grid.GetCell(1, 0), 1, true);
    coherencePlot.LayoutWithAxes(grid.GetCell(2, 0), 1, true);
}

void CGraphStaticPhaseShift::CreateView()
{
    CGraphStatic::CreateView();
    // View() copes with a missing buffer, so the size class can be set before the return below,
    // which protects the reads of Params().
    sizeClass = asTrend ? (View() == kPhaseShiftComplex ? 2 : 3) : 0;
    if (!buffer)
        return;
    // Any range mode other than fixed is treated as the current range.
    const int mode = Params().rangeMode == kRangeFixed ? kRangeFixed : kRangeCurrent;
    for (Axe* a : {&ratioPlot.ordinate, &complexPlot.abscissa, &complexPlot.ordinate})
        a->SetRangeMode(mode);
    phasePlot.SetPhaseOrdinate();
    // The three time axes share one feedback, whereas each ordinate has its own.
    timeFeedback.SetAxes({&ratioPlot.abscissa, &phasePlot.abscissa, &coherencePlot.abscissa});
    ratioFeedback.SetAxes({&ratioPlot.ordinate});
    phaseFeedback.SetAxes({&phasePlot.ordinate});
    coherenceFeedback.SetAxes({&coherencePlot.ordinate});
    realFeedback.SetAxes({&complexPlot.abscissa});
    imagFeedback.SetAxes({&complexPlot.ordinate});
}

void CGraphStaticPhaseShift::DrawCurrentValues()
{
    // Cleared first, so that an early return leaves no dial area from an earlier drawing.
    dialRect = RECT{0, 0, 0, 0};
    if (!ValueDrawCheck())
        return;
    // The cast also gives null for a buffer of another kind, and then nothing is drawn.
    const auto* shift = dynamic_cast<const k7700::DataBufferPhaseShift*>(buffer);
    if (shift == nullptr)
        return;
    const double ratio = shift->values[0], phase = shift->values[1], coherence = shift->values[2];
    valueText =
        PhaseShiftValueText(ratio, phase, coherence, RotationDegreeSuffixText((Header().proc103 & 1) != 0));
    // A ratio without value has no phase to point at.
    dialRect = DrawValueWithDial(phase, k7700::is_defined(ratio));
    DrawStatusText(plot, 0);
}

void CGraphStaticPhaseShift::DrawTrend()
{
    k7700::TrendStore* trend = ShownTrend();
    // The row count is checked only after the visible range was found. All five rows are needed: a
    // trend with four has size 4 <= kRowImag and shows the current values instead.
    if (!ComputeVisibleRange(trend) || trend->values.size() <= kRowImag) {
        DrawCurrentValues();
        return;
    }
    trendDrawn = true;
    // The shown values place the markers and the zoom centres; the exact ones go into the
    // readouts.
    ratioAtCursor = ValueAtCursor(*trend, kRowRatio);
    phaseAtCursor = ValueAtCursor(*trend, kRowPhase);
    coherenceAtCursor = ValueAtCursor(*trend, kRowCoherence);
    realAtCursor = ValueAtCursor(*trend, kRowReal);
    imagAtCursor = ValueAtCursor(*trend, kRowImag);
    for (SignalWindowProporcional* p : {&ratioPlot, &phasePlot, &coherencePlot})
        PutTimeWindowOnAxis(*p);
    FitValueRange(ratioPlot, trend->row_minimum[kRowRatio], trend->row_maximum[kRowRatio], false, 0.0);
    phasePlot.SetPhaseOrdinate();
    FitSquareRange(complexPlot, trend->row_minimum[kRowReal], trend->row_maximum[kRowReal],
                   trend->row_minimum[kRowImag], trend->row_maximum[kRowImag]);
    // Follows the fitting, since it scrolls within the fitted axes. Clearing the flag makes it
    // happen once, so later drawings do not pull the window back to the cursor.
    if (previewLoaded) {
        complexPlot.abscissa.ScrollToValue(realAtCursor.shown);
        complexPlot.ordinate.ScrollToValue(imagAtCursor.shown);
        previewLoaded = false;
    }
    const COLORREF general = theme().graph.general.colour;
    if (View() == kPhaseShiftComplex) {
        DrawXYPlotWithMarker(complexPlot, trend->values[kRowReal].data(), trend->values[kRowImag].data(),
                             general, CString(), realAtCursor.shown, CString(), imagAtCursor.shown);
        AddToTrendView(complexPlot, *trend);
        if (showCursor) {
            // Phase and ratio are converted through the ordinates of the time plots, which this
            // view does not draw; that is why those axes are set up before the branch.
            readoutText.Format(L"Re=%s;Im=%s;%s=%s;%s=%s;Coh=%s",
                               AxisValueText(complexPlot.abscissa, realAtCursor.exact),
                               AxisValueText(complexPlot.ordinate, imagAtCursor.exact), kPhaseName,
                               FormatSignedOneDecimal(AxisValue(phasePlot.ordinate, phaseAtCursor.exact)),
                               L"B/A", AxisValueText(ratioPlot.ordinate, ratioAtCursor.exact),
                               TwoDecimalsText(coherenceAtCursor.exact));
            DrawReadout(complexPlot);
        }
        DrawStatusText(complexPlot, 1);
        return;
    }
    // Bit 0 of proc103 selects the degree suffix, as in the text of the current values.
    const CString degrees = RotationDegreeSuffixText((Header().proc103 & 1) != 0);
    DrawTrendPlot(ratioPlot, *trend, kRowRatio, general, CString(), ratioAtCursor.shown, false, 0.0);
    DrawTrendPlot(phasePlot, *trend, kRowPhase, general, degrees, phaseAtCursor.shown, false, 0.0);
    DrawTrendPlot(coherencePlot, *trend, kRowCoherence, general, CString(), coherenceAtCursor.shown, false,
                  0.0);
    ReadoutOneValue(ratioPlot, L"B/A", ratioAtCursor.exact);
    ReadoutOneSignedValue(phasePlot, kPhaseName, phaseAtCursor.exact);
    ReadoutOneValue(coherencePlot, L"Coh", coherenceAtCursor.exact);
    DrawStatusText(phasePlot, 1);
    DrawWindowTimes(coherencePlot);
}
