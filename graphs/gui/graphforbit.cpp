/*
 * Draws a filtered orbit or its order bars from one buffer and answers the cursor, zoom and move
 * keys for the view shown. CreateView reads the mode and sets up axes and feedbacks, BuildHeader
 * sets the order window and Recompute the axis offsets; the last two mark the orbit dirty.
 * DrawCurrentValues rebuilds the points when that flag is set or there are none, then draws them,
 * or hands over to DrawOrders. Window() counts orders, while OrbitWindow() counts orbit points and
 * is sized by BuildOrbit. The axis tests ask trendDrawn, which DrawCurves sets only once its
 * drawing is done.
 */
#include "graphs/gui/graphforbit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/numeric.h"
#include "core/base/recordstatus.h"
#include "core/base/undef.h"
#include "device/instrument/instrumentglobals.h"
#include "graphs/axis/ticks.h"
#include "graphs/gui/graphaxisparams.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/view.h"
#include "model/buffer/databuffer_kinds.h"
#include "text/paramtexts.h"
#include "text/sensortexts.h"
#include "text/unittexts.h"
#include "ui/widgets/drawaids.h"
#include "ui/widgets/theme.h"

namespace
{

// The abscissa of order index i: the half order at 0.5, order i at i.
double OrderAbscissa(int i)
{
    // Index 0 is the half order and has to stand at 0.5; placed at 0 it would fall on the left
    // edge of the axis that DrawOrders starts at 0.0.
    return i == 0 ? 0.5 : static_cast<double>(i);
}

} // namespace

CGraphStaticFOrbit::CGraphStaticFOrbit()
{
    for (SignalWindowProporcional* p : {&amplitudePlotA, &phasePlotA, &amplitudePlotB, &phasePlotB})
        p->abscissa.SetLabelStyle(kStyleOrders);
    // The phase axes keep a fixed range and refuse zooming, in step with YAxes, which never hands
    // out a phase axis to the keys.
    for (SignalWindowProporcional* p : {&phasePlotA, &phasePlotB}) {
        p->ordinate.SetRangeMode(kRangeFixed);
        p->ordinate.SetZoomable(false);
    }
    // BuildOrbit rounds the range itself and gives both axes the same limits, so rounding by each
    // axis on its own is switched off.
    orbitPlot.abscissa.SetNiceRange(false);
    orbitPlot.ordinate.SetNiceRange(false);
    sizeClass = 2;
}

// ------------------------------------------------------------- cursor

bool CGraphStaticFOrbit::CanMoveCursorRight()
{
    // Both views need a record. In the orbit view the cursor runs over points, and an empty orbit
    // blocks it whatever size the point window still has; in the bar view it runs over orders.
    if (!buffer || !buffer->hasRecord)
        return false;
    if (mode == kFilteredOrbitOrbit) {
        const k7700::ViewRange* w = OrbitWindow();
        return w != nullptr && !orbit.x.empty() && w->cursor < w->highest;
    }
    return mode == kFilteredOrbitBars && Window().cursor < Window().last;
}

bool CGraphStaticFOrbit::CanMoveCursorLeft()
{
    if (!buffer || !buffer->hasRecord)
        return false;
    if (mode == kFilteredOrbitOrbit) {
        const k7700::ViewRange* w = OrbitWindow();
        return w != nullptr && !orbit.x.empty() && w->cursor > w->lowest;
    }
    return mode == kFilteredOrbitBars && Window().cursor > Window().first;
}

void CGraphStaticFOrbit::MoveCursorLeft(int step)
{
    // Passing this test also proves that OrbitWindow() is not null in the orbit view, which the
    // dereference below relies on.
    if (!CanMoveCursorLeft())
        return;
    if (mode == kFilteredOrbitOrbit) {
        k7700::ViewRange& w = *OrbitWindow();
        // The step is divided down: 0 to 4 moves one point, 5 moves two, and 12 moves three, as 12
        // / 5 + 1 = 3. The max stops the cursor at the first point, so three back from point 1
        // ends at lowest. The bar view ignores the step and moves one order.
        w.cursor = std::max(w.lowest, w.cursor - (step / 5 + 1));
        w.FollowCursor();
    } else
        --Window().cursor;
}

void CGraphStaticFOrbit::MoveCursorRight(int step)
{
    if (!CanMoveCursorRight())
        return;
    if (mode == kFilteredOrbitOrbit) {
        k7700::ViewRange& w = *OrbitWindow();
        w.cursor = std::min(w.highest, w.cursor + step / 5 + 1);
        w.FollowCursor();
    } else
        ++Window().cursor;
}

k7700::ViewRange* CGraphStaticFOrbit::OrbitWindow() const
{
    // The cast gives null for a missing buffer as well as for one of another kind, so callers need
    // a single test.
    auto* f = dynamic_cast<k7700::DataBufferFOrbit*>(buffer);
    return f != nullptr ? &f->orbitWindow : nullptr;
}

void CGraphStaticFOrbit::CursorPoint(double& x, double& y) const
{
    const k7700::ViewRange* w = OrbitWindow();
    // A negative cursor converted to size_t would become a huge index, so it is held at 0 first.
    // The size tests below then cover an empty orbit and a cursor past its end.
    const size_t c = static_cast<size_t>(w != nullptr ? std::max(w->cursor, 0) : 0);
    x = c < orbit.x.size() ? orbit.x[c] : 0.0;
    y = c < orbit.y.size() ? orbit.y[c] : 0.0;
}

// ------------------------------------------------------ zoom and move

bool CGraphStaticFOrbit::CanZoomInX()
{
    return mode == kFilteredOrbitOrbit && trendDrawn && orbitPlot.abscissa.PixelsValid();
}

bool CGraphStaticFOrbit::CanZoomOutX()
{
    return mode == kFilteredOrbitOrbit && trendDrawn && AxisCanZoomOut(orbitPlot.abscissa);
}

bool CGraphStaticFOrbit::CanMoveLeft()
{
    // The helper is named after the move of the graph, not of the axis window: MoveLeft calls the
    // axis's MoveDown, just as MoveUp does for the ordinates, and so both ask AxisCanMoveUp.
    return mode == kFilteredOrbitOrbit && trendDrawn && AxisCanMoveUp(orbitPlot.abscissa);
}

bool CGraphStaticFOrbit::CanMoveRight()
{
    return mode == kFilteredOrbitOrbit && trendDrawn && AxisCanMoveDown(orbitPlot.abscissa);
}

void CGraphStaticFOrbit::ZoomOutX()
{
    double x = 0.0, y = 0.0;
    CursorPoint(x, y);
    if (mode == kFilteredOrbitOrbit)
        orbitPlot.abscissa.ZoomOutAt(x);
}

void CGraphStaticFOrbit::ZoomInX()
{
    double x = 0.0, y = 0.0;
    CursorPoint(x, y);
    if (mode == kFilteredOrbitOrbit)
        orbitPlot.abscissa.ZoomInAt(x);
}

void CGraphStaticFOrbit::MoveLeft(int)
{
    if (mode == kFilteredOrbitOrbit)
        orbitPlot.abscissa.MoveDown();
}

void CGraphStaticFOrbit::MoveRight(int)
{
    if (mode == kFilteredOrbitOrbit)
        orbitPlot.abscissa.MoveUp();
}

int CGraphStaticFOrbit::YAxes(Axe* axes[3], double at[3])
{
    // Fills in the axes with the value each zoom is anchored at and returns how many were set.
    // Amplitude axes are anchored at 0, the foot of their bars, the orbit's at the cursor's y. The
    // orbit view gives one entry and the bar view three, which is why callers pass arrays of
    // three; another mode gives none.
    double x = 0.0, y = 0.0;
    CursorPoint(x, y);
    int n = 0;
    if (mode == kFilteredOrbitBars) {
        axes[n] = &amplitudePlotA.ordinate;
        at[n++] = 0.0;
        axes[n] = &amplitudePlotB.ordinate;
        at[n++] = 0.0;
    } else if (mode != kFilteredOrbitOrbit) {
        return 0;
    }
    axes[n] = &orbitPlot.ordinate;
    at[n++] = y;
    return n;
}

bool CGraphStaticFOrbit::AnyYAxis(bool (*test)(const Axe&))
{
    // One axis that passes is enough, so a key stays enabled while either amplitude plot can
    // follow it, even when the other has reached its end.
    if (!trendDrawn)
        return false;
    if (mode == kFilteredOrbitBars)
        return test(amplitudePlotA.ordinate) || test(amplitudePlotB.ordinate);
    return mode == kFilteredOrbitOrbit && test(orbitPlot.ordinate);
}

bool CGraphStaticFOrbit::CanZoomInY()
{
    return AnyYAxis(AxisCanZoomIn);
}

bool CGraphStaticFOrbit::CanZoomOutY()
{
    return AnyYAxis(AxisCanZoomOut);
}

bool CGraphStaticFOrbit::CanMoveDown()
{
    return AnyYAxis(AxisCanMoveDown);
}

bool CGraphStaticFOrbit::CanMoveUp()
{
    return AnyYAxis(AxisCanMoveUp);
}

void CGraphStaticFOrbit::ZoomInY()
{
    Axe* axes[3] = {};
    double at[3] = {};
    for (int i = 0, n = YAxes(axes, at); i < n; ++i)
        axes[i]->ZoomInAt(at[i]);
}

void CGraphStaticFOrbit::ZoomOutY()
{
    Axe* axes[3] = {};
    double at[3] = {};
    for (int i = 0, n = YAxes(axes, at); i < n; ++i)
        axes[i]->ZoomOutAt(at[i]);
}

// A graph's move up shows smaller values: the axis window moves down.
void CGraphStaticFOrbit::MoveDown(int)
{
    Axe* axes[3] = {};
    double at[3] = {};
    for (int i = 0, n = YAxes(axes, at); i < n; ++i)
        axes[i]->MoveUp();
}

void CGraphStaticFOrbit::MoveUp(int)
{
    Axe* axes[3] = {};
    double at[3] = {};
    for (int i = 0, n = YAxes(axes, at); i < n; ++i)
        axes[i]->MoveDown();
}

// ------------------------------------------------------------- layout

void CGraphStaticFOrbit::DrawFrame(int left, int right, int top, int bottom, int titleHeight)
{
    CGraphStatic::DrawFrame(left, right, top, bottom, titleHeight);
    const RECT whole{left, top, right, bottom};
    // Both views are laid out whatever the mode is: the orbit over the whole area, the order plots
    // in four rows of it. Equal scales on both axes keep a circular shaft path round.
    orbitPlot.LayoutEqualScale(whole, 1, true);
    GridLayout rows(whole);
    rows.Init(4, 1, 0, 0);
    SignalWindowProporcional* plots[4] = {&amplitudePlotA, &phasePlotA, &amplitudePlotB, &phasePlotB};
    for (int r = 0; r < 4; ++r)
        plots[r]->LayoutWithAxes(rows.GetCell(r, 0), 1, true);
}

void CGraphStaticFOrbit::Recompute()
{
    CGraphStatic::Recompute();
    // Without a record the data ranges are dropped and the method ends before the header's DC
    // values are asked for.
    if (!buffer || !buffer->hasRecord) {
        orbitPlot.abscissa.ResetDataRange();
        orbitPlot.ordinate.ResetDataRange();
        amplitudePlotA.ordinate.ResetDataRange();
        amplitudePlotB.ordinate.ResetDataRange();
        return;
    }
    orbitDirty = true;
    // The frame has to be set before the offsets, which are solved from its sines and cosines.
    frameUsable = probeFrame.Set(SensorAngle(0), SensorAngle(1));
    // The record's DC positions of both probes move the orbit's axes to the
    // shaft's place; without them (or without a usable frame) the orbit is
    // drawn about the origin instead of being lost at the no-value mark.
    const double dA = HeaderDcValue(0), dB = HeaderDcValue(1);
    double x0 = 0.0, y0 = 0.0;
    if (frameUsable && k7700::is_defined(dA) && k7700::is_defined(dB) && probeFrame.sinDiff != 0.0) {
        // These lines solve dA = x0·sinA + y0·cosA and dB = x0·sinB + y0·cosB, with sinDiff as
        // cosA·sinB − cosB·sinA. For sinA = 0, cosA = 1, sinB = 1, cosB = 0, dA = 2 and dB = 3
        // they give x0 = 3 and y0 = 2. Parallel probes make sinDiff 0 and have no solution, hence
        // the test above.
        x0 = (probeFrame.cosA * dB - probeFrame.cosB * dA) / probeFrame.sinDiff;
        y0 = (probeFrame.sinB * dA - probeFrame.sinA * dB) / probeFrame.sinDiff;
    }
    orbitPlot.abscissa.SetScaleOffset(x0);
    orbitPlot.ordinate.SetScaleOffset(y0);
}

void CGraphStaticFOrbit::BuildHeader()
{
    CGraphStatic::BuildHeader();
    if (!buffer)
        return;
    k7700::ViewRange& w = Window();
    const k7700::OrdersParam* orders = Type().GetOrders();
    const bool half = orders != nullptr && orders->halfOrder != 0;
    const int count = orders != nullptr ? static_cast<int>(orders->count) : kFilteredOrbitOrders - 1;
    // Index 0 belongs to the window only when the half order was measured. With a count of 5 the
    // window is 0 to 5 with it and 1 to 5 without it.
    w.first = w.lowest = half ? 0 : 1;
    // The clamp keeps the last order inside the buffer's blocks, which Components reads up to
    // kFilteredOrbitOrders − 1, and lifts a count of 0 to the first order so that the window is
    // not reversed.
    w.last = w.highest = std::clamp(count, w.first, kFilteredOrbitOrders - 1);
    frameUsable = probeFrame.Set(SensorAngle(0), SensorAngle(1));
    orbitDirty = true;
}

void CGraphStaticFOrbit::CreateView()
{
    CGraphStatic::CreateView();
    asTrend = false;
    if (!buffer)
        return;
    const k7700::MeasParams& p = Params();
    mode = p.filteredOrbitView;
    // A detection type of 0 leaves the choice to the global setting. The type found here sets both
    // the scale factor and the title of the amplitude plots, so the numbers and their label agree.
    const int detect = p.detectType != 0 ? p.detectType : GlobalSettings().GetDefaultDetection();
    const double factor = k7700::detect_type_factor(3, detect);
    for (SignalWindowProporcional* a : {&amplitudePlotA, &amplitudePlotB}) {
        a->ordinate.SetRangeMode(p.rangeMode);
        a->ordinate.SetScaleFactor(factor);
        a->ordinate.SetFixedRange(0.0, p.fullScale);
    }
    phasePlotA.SetPhaseOrdinate();
    phasePlotB.SetPhaseOrdinate();
    amplitudeTitle = yUnitText + L" " + ValueTypeText(detect);
    // Orbit coordinates take either sign, so the fixed range is symmetric about 0, while the
    // amplitudes above start at 0.
    for (Axe* a : {&orbitPlot.abscissa, &orbitPlot.ordinate}) {
        a->SetRangeMode(p.rangeMode);
        a->SetFixedRange(-p.fullScale, p.fullScale);
    }
    orbitDirty = false;
    orbitXFeedback.SetAxes({&orbitPlot.abscissa});
    orbitYFeedback.SetAxes({&orbitPlot.ordinate});
    amplitudeAFeedback.SetAxes({&amplitudePlotA.ordinate});
    amplitudeBFeedback.SetAxes({&amplitudePlotB.ordinate});
    phaseAFeedback.SetAxes({&phasePlotA.ordinate});
    phaseBFeedback.SetAxes({&phasePlotB.ordinate});
    if (buffer)
        lineFeedback.SetLineWindow(&Window(), false);
    lineFeedback.SetAxes(
        {&amplitudePlotA.abscissa, &phasePlotA.abscissa, &amplitudePlotB.abscissa, &phasePlotB.abscissa});
}

// ------------------------------------------------------------ drawing

void CGraphStaticFOrbit::DrawCurves()
{
    // Cleared during drawing and set again at the end, so an axis test made in between says no.
    trendDrawn = false;
    readoutPrefix.Empty();
    if (buffer) {
        k7700::ViewRange& w = Window();
        // DrawOrders indexes its value arrays with this cursor, so it is brought into range before
        // the base class draws. The inner max keeps the upper bound from falling below the lower
        // one, which std::clamp does not allow.
        w.cursor = std::clamp(w.cursor, w.first, std::max(w.first, w.last));
        readoutPrefix.Format(L"ord=%s;", OrderNumberText(w.cursor));
    }
    CGraphStatic::DrawCurves();
    trendDrawn = true;
}

void CGraphStaticFOrbit::DrawCurrentValues()
{
    if (!ValueDrawCheck())
        return;
    if (mode == kFilteredOrbitBars) {
        DrawOrders();
    } else if (mode == kFilteredOrbitOrbit) {
        // The points are kept from one drawing to the next, so moving the cursor or zooming does
        // not rebuild them. Recompute and BuildHeader set the flag when record or orders change.
        if (orbitDirty || orbit.x.empty())
            BuildOrbit();
        orbitDirty = false;
        DrawOrbit();
    }
}

// Splits the buffer's four blocks into amplitude and phase of A, then of B, the order DrawOrders
// uses too. Without a filtered-orbit buffer every entry becomes the undefined value, so the result
// can still be passed on.
OrderComponents CGraphStaticFOrbit::Components() const
{
    OrderComponents c{};
    const auto* f = dynamic_cast<const k7700::DataBufferFOrbit*>(buffer);
    for (int i = 0; i < kFilteredOrbitOrders; ++i) {
        c.ampA[i] = f ? f->blocks[0][i] : k7700::undef_value();
        c.phaseA[i] = f ? f->blocks[1][i] : k7700::undef_value();
        c.ampB[i] = f ? f->blocks[2][i] : k7700::undef_value();
        c.phaseB[i] = f ? f->blocks[3][i] : k7700::undef_value();
    }
    return c;
}

void CGraphStaticFOrbit::BuildOrbit()
{
    frameUsable = probeFrame.Set(SensorAngle(0), SensorAngle(1));
    const k7700::ViewRange& w = Window();
    const bool against = Header().IsAgainstRotation();
    // The outer limits lowest and highest go in, not first and last, so the orbit does not depend
    // on which part of the orders is visible.
    orbitRefused = !BuildFilteredOrbit(Components(), Params().orderSelection, w.lowest, w.highest,
                                       Header().speed, against, probeFrame, frameUsable, orbit);
    // The points are the abscissa of the buffer's orbit window.
    if (k7700::ViewRange* points = OrbitWindow(); points != nullptr && !orbit.x.empty())
        points->Resize(static_cast<int32_t>(orbit.x.size()), orbit.dt, 0.0);
    // The start values are reversed on purpose: if no point is defined, lo stays above hi and the
    // method returns with the axis ranges as they were.
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (size_t i = 0; i < orbit.x.size(); ++i)
        for (double v : {orbit.x[i], orbit.y[i]})
            if (k7700::is_defined(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    if (lo > hi)
        return;
    // Saved before NiceRange changes lo and hi, because the arrow is measured against the true
    // extent of the points and not the rounded one.
    orbitLow = lo;
    orbitHigh = hi;
    NiceRange(lo, hi);
    // The larger magnitude serves both axes in both directions. If rounding gives −40 and 50, both
    // run from −50 to 50, which keeps the origin in the middle.
    const double e = std::max(std::fabs(lo), std::fabs(hi));
    orbitPlot.abscissa.SetCurrentRange(-e, e);
    orbitPlot.ordinate.SetCurrentRange(-e, e);
}

void CGraphStaticFOrbit::DrawOrbit()
{
    CDC& dc = memDC;
    GraphColours& g = theme().graph;
    // A tap on the orbit moves the point cursor to the point under it.
    if (k7700::ViewRange* points = OrbitWindow()) {
        auto made = std::make_unique<ViewDynamics>(points, false);
        made->AddWindow(&orbitPlot);
        view = std::move(made);
    }
    const CRect rect = orbitPlot.plotRect;
    orbitPlot.DrawAbscissa(dc, rect);
    orbitPlot.DrawOrdinate(dc, rect);
    const bool minor = GlobalSettings().graphGrid;
    orbitPlot.DrawAbscissaGrid(dc, rect, minor);
    orbitPlot.DrawOrdinateGrid(dc, rect, minor);
    orbitPlot.ClipToPlot(dc);
    const int n = static_cast<int>(orbit.x.size());
    // An undefined first point counts as no orbit, since the start marker and the arrow both begin
    // there.
    const bool drawn = n > 0 && k7700::is_defined(orbit.x[0]);
    if (drawn) {
        orbitPlot.DrawXYCurve(dc, &g.general.pen, orbit.x.data(), orbit.y.data(), 0, n - 1);
        // The first point of each revolution as a short stroke outwards.
        std::vector<uint8_t> marks(orbit.keyMarks.begin(), orbit.keyMarks.end());
        // Padded with zeros to the number of points, because the call below is given the range 0
        // to n − 1 and needs a mark for each.
        marks.resize(static_cast<size_t>(n), 0);
        orbitPlot.DrawKeyphasorMarks(dc, &g.tachoPen, orbit.x.data(), orbit.y.data(), marks.data(), 0, n - 1);
        double cx = 0.0, cy = 0.0;
        CursorPoint(cx, cy);
        orbitPlot.DrawLineFromOrigin(dc, &g.cursorPen, cx, cy);
    }
    DrawProbeMarks(rect);
    if (drawn) {
        const double x0 = orbit.x[0], y0 = orbit.y[0];
        orbitPlot.DrawPointMarker(dc, x0, y0, 3, &g.orbitArrowPen, &g.orbitArrowBrush);
        // The arrow points along the orbit at the first point a tenth of the
        // orbit's value range away from the start.
        orbitPlot.DrawOrbitArrow(dc, &g.orbitArrowPen, orbit.x.data(), orbit.y.data(), n, orbitLow, orbitHigh,
                                 GetPlotMetrics().arrowSize);
    }
    orbitPlot.ClearClip(dc);
    DrawTextAtCorner(orbitPlot, yUnitText, true);
    DrawTextAtCorner(orbitPlot, yUnitText, false);
    // Emptied first, so that without an orbit the values of an earlier drawing are not shown
    // again.
    readoutText.Empty();
    if (drawn) {
        double cx = 0.0, cy = 0.0;
        CursorPoint(cx, cy);
        readoutText.Format(L"X=%s;Y=%s", ReadoutValueText(orbitPlot.abscissa, cx),
                           ReadoutValueText(orbitPlot.ordinate, cy));
    }
    DrawReadout(orbitPlot);
    DrawStatusText(orbitPlot, 1);
}

void CGraphStaticFOrbit::DrawOrders()
{
    const auto* f = dynamic_cast<const k7700::DataBufferFOrbit*>(buffer);
    if (f == nullptr)
        return;
    // Taps and the wheel over the bars act through the order window.
    auto made = std::make_unique<ViewDynamics>(&Window(), false);
    for (SignalWindowProporcional* plot : {&amplitudePlotA, &phasePlotA, &amplitudePlotB, &phasePlotB})
        made->AddWindow(plot);
    view = std::move(made);
    const k7700::ViewRange& w = Window();
    // The axis leaves half an order free beside the outer bars: orders 1 to 5 run from 0.5 to 5.5.
    // With the half order it starts at 0.0, so that 0.5 is not on the edge.
    const double xLow = w.lowest == 0 ? 0.0 : w.lowest - 0.5;
    const bool minor = GlobalSettings().graphGrid;
    CPen* cursorPen = &theme().graph.cursorPen;
    const CString phaseUnit = RotationDegreeSuffixText(Header().IsAgainstRotation());
    struct Pane {
        SignalWindowProporcional& window;
        const double* values;
        bool amplitude;
        size_t channel;
        const wchar_t* lead;
    };
    const Pane panes[4] = {{amplitudePlotA, f->blocks[0], true, 0, L"A: "},
                           {phasePlotA, f->blocks[1], false, 0, L"A: "},
                           {amplitudePlotB, f->blocks[2], true, 1, L"B: "},
                           {phasePlotB, f->blocks[3], false, 1, L"B: "}};
    for (const Pane& pane : panes) {
        SignalWindowProporcional& win = pane.window;
        win.abscissa.SetFixedRange(xLow, w.highest + 0.5);
        // Both amplitude plots take the buffer's one scale, so bars of A and B compare directly. A
        // scale of 0 or less is replaced by 1.0 to avoid an axis without height.
        if (pane.amplitude)
            win.ordinate.SetCurrentRange(0.0, f->scale > 0.0 ? f->scale : 1.0);
        const CRect rect = win.plotRect;
        win.DrawAbscissa(memDC, rect);
        win.DrawOrdinate(memDC, rect);
        win.DrawOrdinateGrid(memDC, rect, minor);
        win.ClipToPlot(memDC);
        const COLORREF colour = pane.channel < channelColours.size() ? channelColours[pane.channel]
                                                                     : theme().graph.general.colour;
        CBrush brush;
        brush.CreateSolidBrush(colour);
        CPen pen(PS_SOLID, 1, colour);
        // A cross for an order without a value; a tap finds the bar under it.
        win.DrawBarCurve(memDC, CurveStyle{&pen, &brush}, pane.values, w.first, w.last, nullptr, nullptr);
        // Read without a test of its own: DrawCurves has clamped the cursor into first to last,
        // and BuildHeader keeps last inside the block.
        const double cursorValue = pane.values[w.cursor];
        if (showCursor)
            win.DrawCrossCursor(memDC, cursorPen, OrderAbscissa(w.cursor), cursorValue, false, false);
        win.ClearClip(memDC);
        DrawTextAtCorner(win, pane.amplitude ? amplitudeTitle : phaseUnit, false);
        DrawTextAtCorner(win, L"ord", true);
        if (pane.amplitude)
            ReadoutOneValue(win, L"A", cursorValue, pane.lead);
        else
            ReadoutOneSignedValue(win, L"P", cursorValue, pane.lead);
    }
    DrawStatusText(amplitudePlotA, 1);
}
