/*
 * Draws the amplitude and phase of shaft orders as current values or bars, as trends over time or
 * speed, as vector distances and as polar plots with or without a time depth. BuildHeader decides
 * whether the record holds an order spectrum and sets the range of order indices, CreateView then
 * picks the view and sets up its axes, and DrawCurves clamps the order cursor before the base
 * class draws. DrawTrend reads four rows per order and falls back to DrawCurrentValues when they
 * cannot be shown. It keeps the values at the cursor in members, which XAxes and YAxes later hand
 * to the zoom commands as centres.
 */
#include "graphs/gui/graphorda.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cwchar>

#include "core/base/datatype.h"
#include "core/base/numeric.h"
#include "core/base/undef.h"
#include "device/instrument/instrumentglobals.h"
#include "graphs/axis/ticks.h"
#include "graphs/gui/graphaxisparams.h"
#include "graphs/gui/plotresources.h"
#include "model/buffer/databuffer_kinds.h"
#include "text/formatsettings.h"
#include "text/numberformat.h"
#include "text/paramtexts.h"
#include "text/sensortexts.h"
#include "ui/widgets/drawaids.h"
#include "ui/widgets/theme.h"

namespace
{

// Rows of order k in an order trend: amplitude, phase, X and Y component.
constexpr size_t kRowsPerOrder = 4;

// The abscissa of order index i: the half order at 0.5, order i at i.
double OrderAbscissa(int i)
{
    return i == 0 ? 0.5 : static_cast<double>(i);
}

} // namespace

// Fills out with the length of the vector from point at to each point. With points (0,0) and (3,4)
// and at = 1 the result is 5 and 0. A point with an undefined coordinate gets the undefined value,
// and when the centre itself is undefined the whole result is undefined.
void VectorDistances(const double* xs, const double* ys, int count, int at, std::vector<double>& out)
{
    // The result is sized before at is tested, so an index outside the data leaves count zeros and
    // a negative count leaves an empty vector. Values of an earlier call never survive.
    out.assign(static_cast<size_t>(std::max(count, 0)), 0.0);
    if (at < 0 || at >= count)
        return;
    const double cx = xs[at], cy = ys[at];
    const bool centre = k7700::is_defined(cx) && k7700::is_defined(cy);
    for (int i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = centre && k7700::is_defined(xs[i]) && k7700::is_defined(ys[i])
                                          ? std::hypot(xs[i] - cx, ys[i] - cy)
                                          : k7700::undef_value();
}

CGraphStaticOrda::CGraphStaticOrda()
{
    orderAmplitudePlot.abscissa.SetLabelStyle(kStyleOrders);
    orderPhasePlot.abscissa.SetLabelStyle(kStyleOrders);
    // Phase is shown over a fixed range, so its ordinates are not zoomable. YAxes accordingly
    // leaves the phase plots out of the axes it offers.
    for (SignalWindowProporcional* p : {&orderPhasePlot, &phaseTimePlot, &phaseSpeedPlot}) {
        p->ordinate.SetRangeMode(kRangeFixed);
        p->ordinate.SetZoomable(false);
    }
    polarPlot.abscissa.SetAnchorZero(false);
    polarPlot.ordinate.SetAnchorZero(false);
    // The stacked panes of the histories and of the order bars are short:
    // their end values may stand half past the panes' ends.
    for (SignalWindowProporcional* p :
         {&orderAmplitudePlot, &orderPhasePlot, &amplitudeTimePlot, &phaseTimePlot, &speedTimePlot,
          &amplitudeSpeedPlot, &phaseSpeedPlot, &distanceSpeedPlot})
        p->ordinate.labels().endsMayOverhang = true;
}

bool CGraphStaticOrda::HasProperties()
{
    // The buffer is tested before Type() is asked. In trend or history mode the answer is true
    // even without a buffer.
    return runupTrend || timeMode || (buffer && Type().dataType != k7700::DT_COMPLEX_SMAX);
}

// The view used for the keys: a viewKind outside the range from kOrderCurrent to kOrderPolar3D
// counts as the time view. DrawTrend's default branch draws the time view for the same values, so
// keys and picture agree. A new view outside this range would get the keys of the time view.
int CGraphStaticOrda::KeyView() const
{
    return viewKind >= kOrderCurrent && viewKind <= kOrderPolar3D ? viewKind : kOrderTime;
}

CString CGraphStaticOrda::PhaseUnit() const
{
    // Bit 0 of proc103 alone selects the suffix; the other bits are masked off.
    return RotationDegreeSuffixText((Header().proc103 & 1) != 0);
}

// ---------------------------------------------------------- order cursor

bool CGraphStaticOrda::CanMoveCursorRight()
{
    // The order cursor can move only while an order spectrum is on display: DrawCurves clears
    // orderSpectrumShown and the drawing methods set it again. Both ends of the window are valid
    // cursor positions, so the last step right goes from last - 1 to last.
    return orderSpectrumShown && Window().cursor < Window().last;
}

bool CGraphStaticOrda::CanMoveCursorLeft()
{
    return orderSpectrumShown && Window().cursor > Window().first;
}

void CGraphStaticOrda::MoveCursorLeft(int)
{
    // The step count is ignored: one call moves by one order, and the test keeps the cursor from
    // leaving the window at its first order.
    if (CanMoveCursorLeft())
        --Window().cursor;
}

void CGraphStaticOrda::MoveCursorRight(int)
{
    if (CanMoveCursorRight())
        ++Window().cursor;
}

// ------------------------------------------------------------ axes by view

int CGraphStaticOrda::XAxes(Axe* axes[3], double at[3])
{
    // Fills in the abscissas that the X keys act on and the value each is zoomed about, and
    // returns their number. The arrays have to offer three places.
    switch (KeyView()) {
    case kOrderSpeed:
    case kOrderDistance:
        axes[0] = &amplitudeSpeedPlot.abscissa;
        // The second entry is the lower plot that the view really shows, phase for the speed view
        // and distance for the distance view. AnyXAxis asks just the first two entries, so
        // swapping the order here would make it judge by the hidden plot.
        axes[1] = KeyView() == kOrderSpeed ? &phaseSpeedPlot.abscissa : &distanceSpeedPlot.abscissa;
        axes[2] = KeyView() == kOrderSpeed ? &distanceSpeedPlot.abscissa : &phaseSpeedPlot.abscissa;
        at[0] = at[1] = at[2] = speedAtCursor.shown;
        // The third follows the others but is not shown.
        return 3;
    case kOrderPolar:
        axes[0] = &polarPlot.abscissa;
        at[0] = xAtCursor.shown;
        return 1;
    case kOrderPolar3D:
        axes[0] = &polar3DPlot.abscissa;
        at[0] = xAtCursor.shown;
        return 1;
    // The time view gets no axes here because its time window is handled by the base class, and
    // the view of the current orders offers none to zoom or move.
    default:
        return 0;
    }
}

int CGraphStaticOrda::YAxes(Axe* axes[2], double at[2])
{
    // The counterpart of XAxes for the ordinates, with room for two entries.
    switch (KeyView()) {
    case kOrderCurrent:
        axes[0] = &orderAmplitudePlot.ordinate;
        // The order bars are zoomed about 0, not about the cursor's amplitude.
        at[0] = 0.0;
        return 1;
    case kOrderSpeed:
        axes[0] = &amplitudeSpeedPlot.ordinate;
        at[0] = ampAtCursor.shown;
        return 1;
    case kOrderDistance:
        axes[0] = &amplitudeSpeedPlot.ordinate;
        axes[1] = &distanceSpeedPlot.ordinate;
        at[0] = ampAtCursor.shown;
        at[1] = distAtCursor.shown;
        return 2;
    case kOrderPolar:
        axes[0] = &polarPlot.ordinate;
        at[0] = yAtCursor.shown;
        return 1;
    case kOrderPolar3D:
        axes[0] = &polar3DPlot.ordinate;
        at[0] = yAtCursor.shown;
        return 1;
    // The time view shows three plots but offers two ordinates: the phase in the middle is left
    // out because its range is fixed.
    default:
        axes[0] = &amplitudeTimePlot.ordinate;
        axes[1] = &speedTimePlot.ordinate;
        at[0] = ampAtCursor.shown;
        at[1] = speedAtCursor.shown;
        return 2;
    }
}

// Tells whether at least one of the shown abscissas passes the test, so a key stays enabled as
// long as one plot can still follow. Until trendDrawn is set the answer is false.
template <typename Test> bool CGraphStaticOrda::AnyXAxis(Test test)
{
    Axe* axes[3] = {};
    double at[3] = {};
    // Only the shown plots are asked (the speed views show two of three).
    const int n = std::min(XAxes(axes, at), 2);
    for (int i = 0; i < n; ++i)
        if (trendDrawn && test(*axes[i]))
            return true;
    return false;
}

// Works as AnyXAxis does. DrawOrders sets trendDrawn as well, which is what enables these keys for
// the bars of the current record.
template <typename Test> bool CGraphStaticOrda::AnyYAxis(Test test)
{
    Axe* axes[2] = {};
    double at[2] = {};
    const int n = YAxes(axes, at);
    for (int i = 0; i < n; ++i)
        if (trendDrawn && test(*axes[i]))
            return true;
    return false;
}

bool CGraphStaticOrda::CanZoomInX()
{
    if (KeyView() == kOrderTime)
        return CGraphStatic::CanZoomInX();
    return AnyXAxis(AxisCanZoomIn);
}

bool CGraphStaticOrda::CanZoomOutX()
{
    if (KeyView() == kOrderTime)
        return CGraphStatic::CanZoomOutX();
    return AnyXAxis(AxisCanZoomOut);
}

bool CGraphStaticOrda::CanMoveLeft()
{
    if (KeyView() == kOrderTime)
        return CGraphStatic::CanMoveLeft();
    return AnyXAxis(AxisCanMoveUp);
}

bool CGraphStaticOrda::CanMoveRight()
{
    if (KeyView() == kOrderTime)
        return CGraphStatic::CanMoveRight();
    return AnyXAxis(AxisCanMoveDown);
}

bool CGraphStaticOrda::CanZoomInY()
{
    return AnyYAxis(AxisCanZoomIn);
}

bool CGraphStaticOrda::CanZoomOutY()
{
    return AnyYAxis(AxisCanZoomOut);
}

bool CGraphStaticOrda::CanMoveDown()
{
    return AnyYAxis(AxisCanMoveDown);
}

bool CGraphStaticOrda::CanMoveUp()
{
    return AnyYAxis(AxisCanMoveUp);
}

void CGraphStaticOrda::ZoomOutX()
{
    if (KeyView() == kOrderTime)
        return CGraphStatic::ZoomOutX();
    // The centres are the cursor values stored by the last DrawTrend, so zooming keeps to the
    // record at the cursor. The hidden third plot is zoomed too, so that switching between the
    // speed and the distance view finds all speed axes in step.
    Axe* axes[3] = {};
    double at[3] = {};
    for (int i = 0, n = XAxes(axes, at); i < n; ++i)
        axes[i]->ZoomOutAt(at[i]);
}

void CGraphStaticOrda::ZoomInX()
{
    if (KeyView() == kOrderTime)
        return CGraphStatic::ZoomInX();
    Axe* axes[3] = {};
    double at[3] = {};
    for (int i = 0, n = XAxes(axes, at); i < n; ++i)
        axes[i]->ZoomInAt(at[i]);
}

void CGraphStaticOrda::MoveLeft(int step)
{
    if (KeyView() == kOrderTime)
        return CGraphStatic::MoveLeft(step);
    // Outside the time view the step is not used: each axis is moved by one MoveDown per call.
    Axe* axes[3] = {};
    double at[3] = {};
    for (int i = 0, n = XAxes(axes, at); i < n; ++i)
        axes[i]->MoveDown();
}

void CGraphStaticOrda::MoveRight(int step)
{
    if (KeyView() == kOrderTime)
        return CGraphStatic::MoveRight(step);
    Axe* axes[3] = {};
    double at[3] = {};
    for (int i = 0, n = XAxes(axes, at); i < n; ++i)
        axes[i]->MoveUp();
}

void CGraphStaticOrda::ZoomInY()
{
    Axe* axes[2] = {};
    double at[2] = {};
    for (int i = 0, n = YAxes(axes, at); i < n; ++i)
        axes[i]->ZoomInAt(at[i]);
}

void CGraphStaticOrda::ZoomOutY()
{
    Axe* axes[2] = {};
    double at[2] = {};
    for (int i = 0, n = YAxes(axes, at); i < n; ++i)
        axes[i]->ZoomOutAt(at[i]);
}

// A graph's move up shows smaller values: the axis window moves down.
void CGraphStaticOrda::MoveDown(int)
{
    Axe* axes[2] = {};
    double at[2] = {};
    for (int i = 0, n = YAxes(axes, at); i < n; ++i)
        axes[i]->MoveUp();
}

void CGraphStaticOrda::MoveUp(int)
{
    Axe* axes[2] = {};
    double at[2] = {};
    for (int i = 0, n = YAxes(axes, at); i < n; ++i)
        axes[i]->MoveDown();
}

// ------------------------------------------------------- Z: the 3-D time

// Only the 3-D view has a depth: its Z keys act on the time window as the X
// keys of the time view do.
bool CGraphStaticOrda::CanZoomInZ()
{
    return KeyView() == kOrderPolar3D && CGraphStatic::CanZoomInX();
}

bool CGraphStaticOrda::CanZoomOutZ()
{
    return KeyView() == kOrderPolar3D && CGraphStatic::CanZoomOutX();
}

bool CGraphStaticOrda::CanMoveZBack()
{
    return KeyView() == kOrderPolar3D && CGraphStatic::CanMoveLeft();
}

bool CGraphStaticOrda::CanMoveZForward()
{
    return KeyView() == kOrderPolar3D && CGraphStatic::CanMoveRight();
}

void CGraphStaticOrda::ZoomInZ()
{
    // The test is repeated here because the base method acts on the time window whatever the view;
    // without it a Z key in another view would change the time range.
    if (CanZoomInZ())
        CGraphStatic::ZoomInX();
}

void CGraphStaticOrda::ZoomOutZ()
{
    if (CanZoomOutZ())
        CGraphStatic::ZoomOutX();
}

void CGraphStaticOrda::MoveZBack()
{
    if (CanMoveZBack())
        CGraphStatic::MoveLeft(0);
}

void CGraphStaticOrda::MoveZForward()
{
    if (CanMoveZForward())
        CGraphStatic::MoveRight(0);
}

// ------------------------------------------------------------- the slots

void CGraphStaticOrda::DrawFrame(int left, int right, int top, int bottom, int titleHeight)
{
    // Gives each plot its rectangle, including those that the present view does not draw. The time
    // and speed stacks end at bottomTextY instead of bottom.
    CGraphStatic::DrawFrame(left, right, top, bottom, titleHeight);
    const RECT whole{left, top, right, bottom};
    polarPlot.LayoutEqualScale(whole, 1, true);
    polar3DPlot.Layout3DEqualScale(whole, 1, true);
    // The amplitude pane is halved to make room for the phase just when showOption is set, the
    // same condition by which DrawOrders draws the second pane. The two have to change together,
    // or the panes would overlap or leave a gap.
    if (showOption) {
        GridLayout halves(whole);
        halves.Init(2, 1, 0, 0);
        orderAmplitudePlot.LayoutWithAxes(halves.GetCell(0, 0), 1, true);
        orderPhasePlot.LayoutWithAxes(halves.GetCell(1, 0), 1, true);
    } else {
        orderAmplitudePlot.LayoutWithAxes(whole, 1, true);
        orderPhasePlot.LayoutWithAxes(whole, 1, true);
    }
    GridLayout two(left, top, right, bottomTextY);
    two.Init(2, 1, 0, 0);
    amplitudeSpeedPlot.LayoutWithAxes(two.GetCell(0, 0), 1, true);
    phaseSpeedPlot.LayoutWithAxes(two.GetCell(1, 0), 1, true);
    // Phase and distance share the lower cell on purpose: the speed view draws the one and the
    // distance view the other, never both.
    distanceSpeedPlot.LayoutWithAxes(two.GetCell(1, 0), 1, true);
    GridLayout three(left, top, right, bottomTextY);
    three.Init(3, 1, 0, 0);
    amplitudeTimePlot.LayoutWithAxes(three.GetCell(0, 0), 1, true);
    phaseTimePlot.LayoutWithAxes(three.GetCell(1, 0), 1, true);
    speedTimePlot.LayoutWithAxes(three.GetCell(2, 0), 1, true);
}

void CGraphStaticOrda::Recompute()
{
    CGraphStatic::Recompute();
    // Without a record the amplitude axis forgets its data range. With one the order table is just
    // marked, and DrawOrders refills it when the table is really to be shown.
    if (!buffer || !buffer->hasRecord)
        orderAmplitudePlot.ordinate.ResetDataRange();
    else
        orderTable.dirty = true;
}

void CGraphStaticOrda::BuildHeader()
{
    CGraphStatic::BuildHeader();
    if (!buffer)
        return;
    const k7700::DataCellTypeParam& type = Type();
    const bool complex = type.dataType == k7700::DT_COMPLEX_SMAX;
    polarXName = complex ? L"X" : L"Re";
    polarYName = complex ? L"Y" : L"Im";
    // Density and min-max data wrap another type, so the inner type decides here whether the
    // record is an order spectrum.
    const int effective = type.dataType == k7700::DT_DENSITY || type.dataType == k7700::DT_MIN_MAX
                              ? static_cast<int>(type.innerType)
                              : static_cast<int>(type.dataType);
    isOrderSpectrum = effective == k7700::DT_ORDERS;
    k7700::ViewRange& w = Window();
    if (isOrderSpectrum) {
        const k7700::OrdersParam& orders = type.params.orda.orders;
        // Index 0 stands for the half order, so the window starts at 0 with it and at 1 without
        // it. With a count of 5, below the cap, the indices run 0 to 5 or 1 to 5. The cursor is
        // left alone here, and DrawCurves brings it into the window.
        w.first = w.lowest = orders.halfOrder != 0 ? 0 : 1;
        w.last = w.highest = std::min<int>(orders.count, k7700::DataBufferOrda::kOrders - 1);
    } else {
        // Data without orders has the single index 0, cursor included, which makes DrawTrend read
        // rows 0 to 3.
        w.first = w.lowest = w.last = w.highest = w.cursor = 0;
    }
}

void CGraphStaticOrda::CreateView()
{
    CGraphStatic::CreateView();
    if (!buffer)
        return;
    const k7700::MeasParams& p = Params();
    viewKind = p.orderView;
    // An order spectrum is shown as a trend only when a trend is on and the view is not that of
    // the current orders. Other data has no order bars, so that view is replaced by the time view
    // and asTrend stays as the base class left it.
    if (isOrderSpectrum)
        asTrend = runupTrend && viewKind != kOrderCurrent;
    else if (viewKind == kOrderCurrent)
        viewKind = kOrderTime;
    if (asTrend)
        // The three time plots and the 3-D polar plot need the taller class.
        sizeClass =
            KeyView() == kOrderTime || KeyView() == kOrderPolar3D || viewKind == kOrderCurrent ? 3 : 2;
    else
        sizeClass = isOrderSpectrum ? 2 : 0;

    orderAmplitudePlot.ordinate.ApplyTrendSettings(AxisMeasurementOf(Type()), AxisDisplayParamsOf(p));
    const bool complex = Type().dataType == k7700::DT_COMPLEX_SMAX;
    // A detect type of 0 stands for the default from the global settings.
    const int detect = p.detectType != 0 ? p.detectType : GlobalSettings().GetDefaultDetection();
    // Complex data keeps the factor 1. For the rest the factor depends on the detection chosen
    // above, and the same factor goes to the amplitude and the polar axes, so their readings can
    // be compared.
    const double factor = complex ? 1.0 : k7700::detect_type_factor(3, detect);
    for (Axe* a : {&amplitudeTimePlot.ordinate, &amplitudeSpeedPlot.ordinate}) {
        // Any range mode other than the fixed one becomes the current range for these amplitude
        // axes, whereas the polar axes below take the mode as it is set.
        a->SetRangeMode(p.rangeMode == kRangeFixed ? kRangeFixed : kRangeCurrent);
        a->SetFixedRange(0.0, p.fullScale);
        a->SetScaleFactor(factor);
    }
    speedTimePlot.ordinate.SetRangeMode(kRangeCurrent);
    for (Axe* a : {&polarPlot.abscissa, &polarPlot.ordinate, &polar3DPlot.abscissa, &polar3DPlot.ordinate}) {
        a->SetRangeMode(p.rangeMode);
        a->SetScaleFactor(factor);
    }
    // The unit is read back from the axis, so this has to come after ApplyTrendSettings. The
    // amplitude, distance and polar plots all label their values with it.
    amplitudeUnit = orderAmplitudePlot.ordinate.displayUnitText();
    yUnitText = amplitudeUnit;
    // Speed is the ordinate in the time view and the abscissa in the speed views. All four axes
    // need the same factor for a speed to read alike in each.
    for (Axe* a : {&speedTimePlot.ordinate, &amplitudeSpeedPlot.abscissa, &phaseSpeedPlot.abscissa,
                   &distanceSpeedPlot.abscissa})
        a->SetScaleFactor(SpeedUnitFactor());
    for (SignalWindowProporcional* ph : {&orderPhasePlot, &phaseTimePlot, &phaseSpeedPlot})
        ph->SetPhaseOrdinate();

    // Each feedback object gets the axes that show the same quantity across the views: time,
    // amplitude, phase, speed, distance and the two polar pairs. A new plot's axes belong in the
    // matching group.
    timeFeedback.SetAxes({&amplitudeTimePlot.abscissa, &phaseTimePlot.abscissa, &speedTimePlot.abscissa});
    amplitudeFeedback.SetAxes(
        {&orderAmplitudePlot.ordinate, &amplitudeTimePlot.ordinate, &amplitudeSpeedPlot.ordinate});
    phaseFeedback.SetAxes({&orderPhasePlot.ordinate, &phaseTimePlot.ordinate, &phaseSpeedPlot.ordinate});
    speedFeedback.SetAxes({&speedTimePlot.ordinate, &amplitudeSpeedPlot.abscissa, &phaseSpeedPlot.abscissa,
                           &distanceSpeedPlot.abscissa});
    distanceFeedback.SetAxes({&distanceSpeedPlot.ordinate});
    polarFeedback.SetAxes({&polarPlot.abscissa, &polarPlot.ordinate});
    polar3DFeedback.SetAxes({&polar3DPlot.abscissa, &polar3DPlot.ordinate});
}

void CGraphStaticOrda::DrawCurves()
{
    // What the last drawing left behind is cleared before the base class draws, so that no cursor
    // key, dial rectangle or order prefix outlives the view it belonged to.
    orderSpectrumShown = false;
    dialRect = RECT{0, 0, 0, 0};
    readoutPrefix.Empty();
    if (buffer) {
        k7700::ViewRange& w = Window();
        // The upper bound is raised to first because std::clamp needs ordered bounds. Without a
        // half order and with a count of 0 the window is 1 to 0, and the cursor then becomes 1.
        w.cursor = std::clamp(w.cursor, w.first, std::max(w.first, w.last));
        if (isOrderSpectrum)
            readoutPrefix.Format(L"ord=%s;", OrderNumberText(w.cursor));
    }
    CGraphStatic::DrawCurves();
}

// ------------------------------------------------------ current record

void CGraphStaticOrda::DrawCurrentValues()
{
    if (!ValueDrawCheck())
        return;
    orderSpectrumShown = isOrderSpectrum;
    if (isOrderSpectrum)
        DrawOrders();
    else
        DrawCurrentValue();
}

void CGraphStaticOrda::DrawOrders()
{
    // A buffer of another class gives a null pointer, and then nothing is drawn and trendDrawn is
    // not set.
    const auto* orda = dynamic_cast<const k7700::DataBufferOrda*>(buffer);
    if (orda == nullptr)
        return;
    trendDrawn = true;
    const k7700::ViewRange& w = Window();
    // Leaves half an order of room beside the outer bars. Orders 1 to 8 give an axis from 0.5 to
    // 8.5. The half order stands at 0.5 instead of 0, so with it the axis starts at 0.0.
    const double xLow = w.first == 0 ? 0.0 : w.first - 0.5;
    const COLORREF colour = channelColours.empty() ? theme().graph.general.colour : channelColours.front();
    const bool minor = GlobalSettings().graphGrid;
    CPen* cursorPen = &theme().graph.cursorPen;
    struct Pane {
        SignalWindowProporcional& window;
        const double* values;
        CString unit;
    };
    Pane panes[2] = {{orderAmplitudePlot, orda->amplitudes, amplitudeUnit},
                     {orderPhasePlot, orda->phases, PhaseUnit()}};
    orderAmplitudePlot.ordinate.SetCurrentRange(0.0, orda->scale);
    orderPhasePlot.SetPhaseOrdinate();
    CBrush brush;
    brush.CreateSolidBrush(colour);
    CPen pen(PS_SOLID, 1, colour);
    const CurveStyle bars{&pen, &brush};
    for (int pane = 0; pane < (showOption ? 2 : 1); ++pane) {
        SignalWindowProporcional& win = panes[pane].window;
        win.abscissa.SetFixedRange(xLow, w.last + 0.5);
        const CRect rect = win.plotRect;
        win.DrawAbscissa(memDC, rect);
        win.DrawOrdinate(memDC, rect);
        win.DrawOrdinateGrid(memDC, rect, minor);
        // The clip confines bars and cursor to the plot. It has to be lifted again before the
        // texts in the corners are drawn.
        win.ClipToPlot(memDC);
        // The buffer holds no warning or alarm levels of its orders: bars
        // without marks.
        win.DrawBarCurve(memDC, bars, panes[pane].values, w.first, w.last, nullptr, nullptr);
        // The index is not checked here; it relies on DrawCurves having clamped the cursor into
        // the window.
        const double cursorValue = panes[pane].values[w.cursor];
        if (showCursor)
            win.DrawCrossCursor(memDC, cursorPen, OrderAbscissa(w.cursor), cursorValue, false, false);
        win.ClearClip(memDC);
        DrawTextAtCorner(win, panes[pane].unit, false);
        DrawTextAtCorner(win, L"ord", true);
        if (pane == 0)
            ReadoutOneValue(win, L"A", cursorValue);
        else
            ReadoutOneSignedValue(win, L"P", cursorValue);
    }
    if (Params().showOrderTable != 0 && !simpleMode) {
        // The table is filled again after a new record or when it has no rows yet; otherwise the
        // cells of the last drawing are reused.
        if (orderTable.dirty || orderTable.Rows() == 0)
            FillOrderTable(orda->amplitudes, orda->phases);
        DrawOrderTable();
    }
    DrawStatusText(orderAmplitudePlot, 1);
}

void CGraphStaticOrda::FillOrderTable(const double* amplitudes, const double* phases)
{
    const k7700::ViewRange& w = Window();
    CFont* font = &GetPlotResources().smallFont;
    // One heading row and one row for each order: orders 1 to 8 need 8 - 1 + 2 = 9 rows. An empty
    // window still gets the heading.
    orderTable.Create(std::max(w.last - w.first + 2, 1), 3, font);
    CFont* oldFont = memDC.SelectObject(font);
    // The text is measured with the font selected in the device context, so the table's font has
    // to be selected first. The long sample number sets the width of all columns, and the order
    // column is narrowed afterwards.
    orderTable.SetAllColumnWidths(static_cast<int>(memDC.GetTextExtent(std::wstring(L"+8888.88e+888")).cx) +
                                  5);
    orderTable.SetColumnWidth(0, static_cast<int>(memDC.GetTextExtent(std::wstring(L"1/2")).cx) + 5);
    memDC.SelectObject(oldFont);
    CString heading;
    heading.Format(L"A [%s]", amplitudeUnit);
    orderTable.SetCell(heading, 0, 1, false);
    orderTable.SetCell(L"P [" + PhaseUnit() + L"]", 0, 2, false);
    for (int order = w.first; order <= w.last; ++order) {
        // Row 0 is the heading, so the first order lands in row 1 whether the window starts at 0
        // or at 1.
        const int row = order - w.first + 1;
        orderTable.SetCell(OrderNumberText(order), row, 0, false);
        orderTable.SetCell(AxisValueText(orderAmplitudePlot.ordinate, amplitudes[order]), row, 1, false);
        orderTable.SetCell(FormatSignedOneDecimal(AxisValue(orderPhasePlot.ordinate, phases[order])), row, 2,
                           false);
    }
    orderTable.dirty = false;
}

void CGraphStaticOrda::DrawOrderTable()
{
    // Hung from the right edge of the amplitude plot, one text line below the
    // top of its window, down to the plot's last line but one: the last
    // holds the axis's "ord" in the corner, which the table's rows and frame
    // would cover.
    const CRect& r = orderAmplitudePlot.plotRect;
    const int top = orderAmplitudePlot.windowRect.top + orderAmplitudePlot.lineHeight;
    // In a very low plot the bottom would come out above the top; the maximum then gives a
    // rectangle of no height instead of an inverted one.
    const RECT place{r.left, top, r.right,
                     std::max(top, static_cast<int>(r.bottom) - orderAmplitudePlot.lineHeight)};
    CPen* oldPen = memDC.SelectObject(&GetPlotResources().axisPen);
    CBrush* oldBrush = memDC.SelectObject(&theme().graph.backgroundBrush);
    const COLORREF oldColour = memDC.SetTextColor(textColour);
    orderTable.Draw(memDC, place);
    memDC.SetTextColor(oldColour);
    memDC.SelectObject(oldBrush);
    memDC.SelectObject(oldPen);
}

void CGraphStaticOrda::DrawCurrentValue()
{
    const auto* aps = dynamic_cast<const k7700::DataBufferAps*>(buffer);
    if (aps == nullptr)
        return;
    const bool defined = k7700::is_defined(aps->amplitude);
    const CString amplitudeText =
        defined ? AxisValueText(orderAmplitudePlot.ordinate, aps->amplitude) : CString();
    // An undefined amplitude is shown as a dash before the unit, and the text of the amplitude
    // stays empty.
    valueText = defined ? ValueWithUnit(amplitudeText, amplitudeUnit) : CString(L"- ") + amplitudeUnit;
    // A vector that reads as no length ("0.000") has no phase worth showing:
    // the dial stays without its dot rather than showing the angle that
    // noise or a zero happens to give.
    const bool readsZero = defined && std::wcstod(amplitudeText.str().c_str(), nullptr) == 0.0;
    // The test reads back the formatted text, not the amplitude: a small value that is not zero
    // but is written as "0.000" counts as zero too. The limit thus follows the number format and
    // the scale of the axis.
    const double phase = defined && !readsZero ? aps->phase : k7700::undef_value();
    // An averaged reading shows the least and the largest amplitude of the
    // record's readings.
    const auto shown = [this](double v) {
        // DBL_MAX marks a missing extreme for the dial, while defined values are converted to the
        // units of the axis first.
        return k7700::is_defined(v) ? AxisValue(orderAmplitudePlot.ordinate, v) : DBL_MAX;
    };
    dialRect = DrawValueWithDial(phase, defined, shown(aps->minimum), shown(aps->maximum));
    DrawStatusText(plot, 0);
}

// ----------------------------------------------------------------- trend

void CGraphStaticOrda::DrawTrend()
{
    k7700::TrendStore* trend = ShownTrend();
    const int k = buffer ? Window().cursor : 0;
    // Order k occupies four rows from 4k on. Order 2 has its amplitude in row 8, phase in 9, X in
    // 10 and Y in 11.
    const size_t row = kRowsPerOrder * static_cast<size_t>(std::max(k, 0));
    // The row test follows the trend through its pointer, so it must stay behind
    // ComputeVisibleRange. A trend with too few rows for this order is replaced by the current
    // values.
    if (!ComputeVisibleRange(trend) || trend->values.size() < row + kRowsPerOrder) {
        DrawCurrentValues();
        return;
    }
    orderSpectrumShown = isOrderSpectrum;
    trendDrawn = true;
    const int count = static_cast<int>(trend->count);
    // The range is padded in copies. The speed axes of the XY plots use the padded range, while
    // the time view's speed plot is fitted to the stored extremes.
    double speedLow = trend->speed_minimum, speedHigh = trend->speed_maximum;
    PadRange(speedLow, speedHigh);
    const double* amp = trend->values[row].data();
    const double* phase = trend->values[row + 1].data();
    const double* xs = trend->values[row + 2].data();
    const double* ys = trend->values[row + 3].data();
    const double* speeds = trend->speeds.data();
    // Of each cursor value, shown places the cursor and centres the zoom, and exact supplies the
    // text of the readout.
    ampAtCursor = ValueAtCursor(*trend, row);
    phaseAtCursor = ValueAtCursor(*trend, row + 1);
    xAtCursor = ValueAtCursor(*trend, row + 2);
    yAtCursor = ValueAtCursor(*trend, row + 3);
    speedAtCursor = TrendValueAtCursor(ModeState(), speeds, trend->times.data(), count);

    for (SignalWindowProporcional* p : {&amplitudeTimePlot, &phaseTimePlot, &speedTimePlot})
        PutTimeWindowOnAxis(*p);
    for (SignalWindowProporcional* p : {&amplitudeSpeedPlot, &phaseSpeedPlot, &distanceSpeedPlot})
        p->abscissa.SetFixedRange(speedLow, speedHigh);
    FitValueRange(amplitudeTimePlot, trend->row_minimum[row], trend->row_maximum[row], false, 0.0);
    FitValueRange(speedTimePlot, trend->speed_minimum, trend->speed_maximum, false, 0.0);
    FitValueRange(amplitudeSpeedPlot, trend->row_minimum[row], trend->row_maximum[row], false, 0.0);
    phaseTimePlot.SetPhaseOrdinate();
    phaseSpeedPlot.SetPhaseOrdinate();
    // X and Y ranges go in together because both polar axes need a common scale; fitted one by one
    // they would distort the angles.
    FitSquareRange(polarPlot, trend->row_minimum[row + 2], trend->row_maximum[row + 2],
                   trend->row_minimum[row + 3], trend->row_maximum[row + 3]);
    FitSquareRange(polar3DPlot, trend->row_minimum[row + 2], trend->row_maximum[row + 2],
                   trend->row_minimum[row + 3], trend->row_maximum[row + 3]);
    polar3DPlot.depthAxis.SetFixedRange(windowStartSec, windowEndSec);
    // Once after a preview is loaded, the axes are scrolled to the cursor's values. This needs the
    // ranges set above, and clearing the flag leaves later scrolling by the user alone.
    if (previewLoaded) {
        for (SignalWindowProporcional* p : {&amplitudeSpeedPlot, &phaseSpeedPlot, &distanceSpeedPlot})
            p->abscissa.ScrollToValue(speedAtCursor.shown);
        polarPlot.abscissa.ScrollToValue(xAtCursor.shown);
        polarPlot.ordinate.ScrollToValue(yAtCursor.shown);
        polar3DPlot.abscissa.ScrollToValue(xAtCursor.shown);
        polar3DPlot.ordinate.ScrollToValue(yAtCursor.shown);
        previewLoaded = false;
    }

    const COLORREF colour = channelColours.empty() ? theme().graph.general.colour : channelColours.front();
    const CString phaseUnit = PhaseUnit();
    const CString speedUnit(SpeedUnitLabel());
    // Writes the order prefix, the speed and one more value, such as "ord=2;S=1500;A=3.1". Without
    // the cursor neither the text nor the window is touched.
    auto readoutPair = [&](SignalWindowDynamic& window, const wchar_t* label, double value,
                           bool signedValue) {
        if (!showCursor)
            return;
        const CString shown = signedValue ? FormatSignedOneDecimal(AxisValue(window.ordinate, value))
                                          : ReadoutValueText(window.ordinate, value);
        readoutText.Format(L"%s%s=%s;%s=%s", readoutPrefix, L"S",
                           ReadoutValueText(window.abscissa, speedAtCursor.exact), label, shown);
        DrawReadout(window);
    };
    switch (viewKind) {
    case kOrderCurrent:
        DrawCurrentValues();
        return;
    case kOrderSpeed:
        DrawXYPlot(amplitudeSpeedPlot, speeds, amp, colour, speedUnit, speedAtCursor.shown, amplitudeUnit,
                   ampAtCursor.shown);
        DrawXYPlot(phaseSpeedPlot, speeds, phase, colour, speedUnit, speedAtCursor.shown, phaseUnit,
                   phaseAtCursor.shown);
        AddToTrendView(amplitudeSpeedPlot, *trend);
        AddToTrendView(phaseSpeedPlot, *trend);
        readoutPair(amplitudeSpeedPlot, L"A", ampAtCursor.exact, false);
        readoutPair(phaseSpeedPlot, L"P", phaseAtCursor.exact, true);
        DrawStatusText(amplitudeSpeedPlot, 1);
        return;
    case kOrderDistance: {
        // The distances are measured from the vector at the cursor, so they change as a whole when
        // it moves and are computed anew for each drawing. The cursor's own distance is 0 when its
        // vector is defined.
        VectorDistances(xs, ys, count, IndexAtCursor(*trend), distances);
        // DBL_MAX means that no defined distance has been met yet. Distances of 2, undefined, 0
        // and 5 give a range of 0 to 5; with none defined both ends stay DBL_MAX.
        distMin = distMax = DBL_MAX;
        for (double d : distances)
            if (k7700::is_defined(d)) {
                distMin = distMin == DBL_MAX ? d : std::min(distMin, d);
                distMax = distMax == DBL_MAX ? d : std::max(distMax, d);
            }
        FitValueRange(distanceSpeedPlot, distMin, distMax, false, 0.0);
        distAtCursor = TrendValueAtCursor(ModeState(), distances.data(), trend->times.data(), count);
        DrawXYPlot(amplitudeSpeedPlot, speeds, amp, colour, speedUnit, speedAtCursor.shown, amplitudeUnit,
                   ampAtCursor.shown);
        DrawXYPlot(distanceSpeedPlot, speeds, distances.data(), colour, speedUnit, speedAtCursor.shown,
                   amplitudeUnit, distAtCursor.shown);
        AddToTrendView(amplitudeSpeedPlot, *trend);
        AddToTrendView(distanceSpeedPlot, *trend);
        readoutPair(amplitudeSpeedPlot, L"A", ampAtCursor.exact, false);
        readoutPair(distanceSpeedPlot, L"D", distAtCursor.exact, false);
        DrawStatusText(amplitudeSpeedPlot, 1);
        return;
    }
    case kOrderPolar:
        DrawXYPlotWithMarker(polarPlot, xs, ys, colour, amplitudeUnit, xAtCursor.shown, amplitudeUnit,
                             yAtCursor.shown);
        AddToTrendView(polarPlot, *trend);
        if (showCursor) {
            // The polar plot has no axis for amplitude or phase, so these two are converted with
            // the ordinates of the time plots, although those are not drawn in this view.
            readoutText.Format(
                L"%s%s=%s;%s=%s;%s=%s;%s=%s", readoutPrefix, polarXName,
                ReadoutValueText(polarPlot.abscissa, xAtCursor.exact), polarYName,
                ReadoutValueText(polarPlot.ordinate, yAtCursor.exact), L"A",
                ReadoutValueText(amplitudeTimePlot.ordinate, ampAtCursor.exact), L"P",
                FormatSignedOneDecimal(AxisValue(phaseTimePlot.ordinate, phaseAtCursor.exact)));
            DrawReadout(polarPlot);
        }
        DrawStatusText(amplitudeSpeedPlot, 1);
        return;
    case kOrderPolar3D:
        DrawPolar3D(*trend, xs, ys, colour);
        return;
    default:
        DrawTrendPlot(amplitudeTimePlot, *trend, row, colour, amplitudeUnit, ampAtCursor.shown, false, 0.0);
        DrawTrendPlot(phaseTimePlot, *trend, row + 1, colour, phaseUnit, phaseAtCursor.shown, false, 0.0);
        ReadoutOneValue(amplitudeTimePlot, L"A", ampAtCursor.exact);
        ReadoutOneSignedValue(phaseTimePlot, L"P", phaseAtCursor.exact);
        // Speed is not among the four rows of an order, so its values are passed directly instead
        // of by row number.
        DrawTrendValues(speedTimePlot, *trend, speeds, colour, speedUnit, speedAtCursor.shown, false, 0.0);
        ReadoutOneValue(speedTimePlot, L"S", speedAtCursor.exact);
        DrawStatusText(amplitudeTimePlot, 1);
        DrawWindowTimes(speedTimePlot);
        return;
    }
}

void CGraphStaticOrda::DrawPolar3D(const k7700::TrendStore& trend, const double* xs, const double* ys,
                                   COLORREF colour)
{
    CDC& dc = memDC;
    SignalWindow3DPolar& p = polar3DPlot;
    const int count = static_cast<int>(trend.count);
    const double* seconds = trend.x.data();
    // The time plane stands at the cursor's record in history mode, else at
    // the newest record.
    const int at = timeMode ? IndexAtCursor(trend) : count - 1;
    // When there is no such record, for instance in an empty trend where at is -1, the plane
    // stands at the end of the time window.
    polar3DDepth = at >= 0 && at < count ? seconds[at] : windowEndSec;
    // The offsets are reset before the axes and the grid are drawn, and ClearClipAndOffsets
    // further down ends both them and the clip. The corner texts come after that.
    p.ResetAxisOffsets();
    const CRect front = p.frontRect;
    p.DrawAbscissa(dc, front);
    p.DrawOrdinate(dc, front);
    p.Draw3DGrid(dc, GlobalSettings().graphGrid);
    p.ClipToPlot(dc);
    if (showCursor)
        p.DrawPolarFrameAtDepth(dc, polar3DDepth);
    CPen pen(PS_SOLID, 1, colour);
    // The visible indices are limited to the stored records: with 100 records, indices -3 to 120
    // become 0 to 99. An empty trend gives last = -1, below first.
    const int first = std::max(0, firstIndex);
    const int last = std::min(count - 1, lastIndex);
    CurveStyle style;
    style.pen = &pen;
    p.Draw3DPoints(dc, style, xs, ys, seconds, first, last, showPoints);
    AddToTrendView(p, trend);
    if (timeMode && showCursor && k7700::is_defined(xAtCursor.shown) && k7700::is_defined(yAtCursor.shown)) {
        const POINT c = p.DataToPixel3D(xAtCursor.shown, yAtCursor.shown, polar3DDepth);
        CPen* old = dc.SelectObject(&theme().graph.cursorPen);
        // LineTo leaves out its end point, so + 6 draws up to + 5 and the arms of the cross are
        // equally long, 11 pixels in all.
        dc.MoveTo(c.x - 5, c.y);
        dc.LineTo(c.x + 6, c.y);
        dc.MoveTo(c.x, c.y - 5);
        dc.LineTo(c.x, c.y + 6);
        dc.SelectObject(old);
    }
    p.ClearClipAndOffsets(dc);
    DrawTextAtCorner(p, amplitudeUnit, false);
    DrawTextAtCorner(p, amplitudeUnit, true);
    if (showCursor) {
        readoutText.Format(L"%s%s=%s;%s=%s;%s=%s;%s=%s", readoutPrefix, polarXName,
                           ReadoutValueText(p.abscissa, xAtCursor.exact), polarYName,
                           ReadoutValueText(p.ordinate, yAtCursor.exact), L"A",
                           ReadoutValueText(amplitudeTimePlot.ordinate, ampAtCursor.exact), L"P",
                           FormatSignedOneDecimal(AxisValue(phaseTimePlot.ordinate, phaseAtCursor.exact)));
        DrawReadout(p);
    }
    DrawStatusText(p, 1);
}
