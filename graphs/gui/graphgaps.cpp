/*
 * Draws two gap readings, A and B, and a centre position, X and Y, either as one line of current
 * values or as a trend. The trend has three views: A over B against time, X over Y against time,
 * or Y against X in one equal-scale plot. View() picks the view, and both the drawing and the zoom
 * and move keys branch on it. DrawTrend fits the axes and stores the four cursor values that the
 * zoom keys later use as their centre. The base class handles the X keys of the two time views,
 * while the centre plot moves its own abscissa.
 */
#include "graphs/gui/graphgaps.h"

#include <algorithm>
#include <cmath>

#include "graphs/gui/dcscope.h"
#include "model/buffer/databuffer_kinds.h"
#include "text/counttexts.h"
#include "ui/widgets/drawaids.h"
#include "ui/widgets/theme.h"

namespace
{

// Bits of the record's status word: the first blanks reading A, the second reading B, and either
// one blanks X and Y.
constexpr uint32_t kWarningA = 0x1u;
constexpr uint32_t kWarningB = 0x2u;

} // namespace

CGraphStaticGaps::CGraphStaticGaps()
{
    for (SignalWindowProporcional* p : {&plotA, &plotB, &plotX, &plotY})
        p->ordinate.SetNiceRange(true);
    centrePlot.abscissa.SetNiceRange(false);
    centrePlot.ordinate.SetNiceRange(false);
    sizeClass = 0;
}

int CGraphStaticGaps::View() const
{
    // Params() is read only when there is a buffer; without one the centreline view stands in.
    return buffer ? Params().orbitView : kGapsCentreline;
}

// Fills the arrays with the ordinates of the current view and the cursor value on each, and
// returns how many were filled. Callers must use only that many entries: the centreline view fills
// one, and an unknown view fills none, so the Y keys then do nothing.
int CGraphStaticGaps::ViewOrdinates(Axe* axes[2], double at[2])
{
    switch (View()) {
    case kGapsCentreline:
        axes[0] = &centrePlot.ordinate;
        at[0] = cursorY.exact;
        return 1;
    case kGapsAB:
        axes[0] = &plotA.ordinate;
        axes[1] = &plotB.ordinate;
        at[0] = cursorA.exact;
        at[1] = cursorB.exact;
        return 2;
    case kGapsXY:
        axes[0] = &plotX.ordinate;
        axes[1] = &plotY.ordinate;
        at[0] = cursorX.exact;
        at[1] = cursorY.exact;
        return 2;
    default:
        return 0;
    }
}

// --------------------------------------------------------------- X keys

bool CGraphStaticGaps::CanZoomInX()
{
    const int v = View();
    // The centre plot's abscissa carries X values, not time, so the base class's test does not
    // apply to it. It also needs a drawn trend.
    if (v == kGapsCentreline)
        return trendDrawn && centrePlot.abscissa.PixelsValid();
    return (v == kGapsAB || v == kGapsXY) && CGraphStatic::CanZoomInX();
}

bool CGraphStaticGaps::CanZoomOutX()
{
    const int v = View();
    if (v == kGapsCentreline)
        return trendDrawn && AxisCanZoomOut(centrePlot.abscissa);
    return (v == kGapsAB || v == kGapsXY) && CGraphStatic::CanZoomOutX();
}

bool CGraphStaticGaps::CanMoveLeft()
{
    const int v = View();
    if (v == kGapsCentreline)
        return trendDrawn && centrePlot.abscissa.windowMin() > centrePlot.abscissa.fullMin();
    return (v == kGapsAB || v == kGapsXY) && CGraphStatic::CanMoveLeft();
}

bool CGraphStaticGaps::CanMoveRight()
{
    const int v = View();
    if (v == kGapsCentreline)
        return trendDrawn && centrePlot.abscissa.windowMax() < centrePlot.abscissa.fullMax();
    return (v == kGapsAB || v == kGapsXY) && CGraphStatic::CanMoveRight();
}

void CGraphStaticGaps::ZoomOutX()
{
    const int v = View();
    // The zoom centres on the X value that the last DrawTrend stored for the cursor.
    if (v == kGapsCentreline)
        centrePlot.abscissa.ZoomOutAt(cursorX.exact);
    else if (v == kGapsAB || v == kGapsXY)
        CGraphStatic::ZoomOutX();
}

void CGraphStaticGaps::ZoomInX()
{
    const int v = View();
    if (v == kGapsCentreline)
        centrePlot.abscissa.ZoomInAt(cursorX.exact);
    else if (v == kGapsAB || v == kGapsXY)
        CGraphStatic::ZoomInX();
}

void CGraphStaticGaps::MoveLeft(int step)
{
    // In the centreline view the step is ignored and the axis moves by its own amount; a lower
    // window on the abscissa is a move to the left.
    const int v = View();
    if (v == kGapsCentreline)
        centrePlot.abscissa.MoveDown();
    else if (v == kGapsAB || v == kGapsXY)
        CGraphStatic::MoveLeft(step);
}

void CGraphStaticGaps::MoveRight(int step)
{
    const int v = View();
    if (v == kGapsCentreline)
        centrePlot.abscissa.MoveUp();
    else if (v == kGapsAB || v == kGapsXY)
        CGraphStatic::MoveRight(step);
}

// --------------------------------------------------------------- Y keys

template <typename Test> bool CGraphStaticGaps::AnyViewOrdinate(Test test)
{
    // One ordinate passing the test is enough to enable a key. ForEachViewOrdinate then acts on
    // every ordinate of the view, so if only A can still zoom, B gets the same call.
    Axe* axes[2] = {};
    double at[2] = {};
    const int n = ViewOrdinates(axes, at);
    for (int i = 0; i < n; ++i)
        if (trendDrawn && test(*axes[i]))
            return true;
    return false;
}

template <typename Action> void CGraphStaticGaps::ForEachViewOrdinate(Action action)
{
    Axe* axes[2] = {};
    double at[2] = {};
    const int n = ViewOrdinates(axes, at);
    for (int i = 0; i < n; ++i)
        action(*axes[i], at[i]);
}

bool CGraphStaticGaps::CanZoomInY()
{
    return AnyViewOrdinate(AxisCanZoomIn);
}

bool CGraphStaticGaps::CanZoomOutY()
{
    return AnyViewOrdinate(AxisCanZoomOut);
}

bool CGraphStaticGaps::CanMoveDown()
{
    return AnyViewOrdinate(AxisCanMoveDown);
}

bool CGraphStaticGaps::CanMoveUp()
{
    return AnyViewOrdinate(AxisCanMoveUp);
}

void CGraphStaticGaps::ZoomInY()
{
    ForEachViewOrdinate([](Axe& a, double at) { a.ZoomInAt(at); });
}

void CGraphStaticGaps::ZoomOutY()
{
    ForEachViewOrdinate([](Axe& a, double at) { a.ZoomOutAt(at); });
}

void CGraphStaticGaps::MoveDown(int)
{
    // The axis window goes up so that the curve goes down on the screen; MoveUp is the mirror
    // case.
    ForEachViewOrdinate([](Axe& a, double) { a.MoveUp(); });
}

void CGraphStaticGaps::MoveUp(int)
{
    ForEachViewOrdinate([](Axe& a, double) { a.MoveDown(); });
}

// ------------------------------------------------------------- the slots

void CGraphStaticGaps::DrawFrame(int left, int right, int top, int bottom, int titleHeight)
{
    CGraphStatic::DrawFrame(left, right, top, bottom, titleHeight);
    // The centre plot takes the whole area, while the time plots are stacked in two cells that end
    // at bottomTextY.
    centrePlot.LayoutEqualScale(RECT{left, top, right, bottom}, 1, true);
    GridLayout grid(left, top, right, bottomTextY);
    grid.Init(2, 1, 0, 0);
    // A and X share the upper cell, B and Y the lower one. This works because DrawTrend draws just
    // one of the pairs.
    plotA.LayoutWithAxes(grid.GetCell(0, 0), 1, true);
    plotX.LayoutWithAxes(grid.GetCell(0, 0), 1, true);
    plotB.LayoutWithAxes(grid.GetCell(1, 0), 1, true);
    plotY.LayoutWithAxes(grid.GetCell(1, 0), 1, true);
}

void CGraphStaticGaps::CreateView()
{
    CGraphStatic::CreateView();
    sizeClass = asTrend ? 2 : 0;
    if (!buffer)
        return;
    const k7700::MeasParams& p = Params();
    // Every range mode other than the fixed one is treated as the current range.
    const int mode = p.rangeMode == kRangeFixed ? kRangeFixed : kRangeCurrent;
    for (Axe* a : {&plotA.ordinate, &plotB.ordinate, &plotX.ordinate, &plotY.ordinate, &centrePlot.abscissa,
                   &centrePlot.ordinate}) {
        a->SetRangeMode(mode);
        // The fixed range is symmetric about zero: a fullScale of 50 gives -50 to 50.
        a->SetFixedRange(-p.fullScale, p.fullScale);
    }
    timeFeedback.SetAxes({&plotA.abscissa, &plotB.abscissa, &plotX.abscissa, &plotY.abscissa});
    feedbackA.SetAxes({&plotA.ordinate});
    feedbackB.SetAxes({&plotB.ordinate});
    // X is the ordinate of its time plot but the abscissa of the centre plot, so one feedback
    // object serves both axes; Y is shared between two ordinates in the same way.
    feedbackX.SetAxes({&plotX.ordinate, &centrePlot.abscissa});
    feedbackY.SetAxes({&plotY.ordinate, &centrePlot.ordinate});
}

void CGraphStaticGaps::BuildValueText()
{
    const auto* gaps = dynamic_cast<const k7700::DataBufferGaps*>(buffer);
    const uint32_t status = buffer ? Header().status : 0;
    // Gives a dash with the unit when the buffer is of another kind or a masked status bit is set.
    // With status 0x1, A, X and Y show dashes and B keeps its number, because the centre is shown
    // only if both gaps are free of warnings.
    auto text = [&](double value, uint32_t warningMask) {
        if (gaps == nullptr || (status & warningMask) != 0) {
            CString none;
            none.Format(L"- %s", yUnitText);
            return none;
        }
        return ValueWithUnit(FormatNumberDefault(value), yUnitText);
    };
    // The DBL_MAX placeholders never reach the text, since the lambda returns the dash first when
    // gaps is null.
    const double a = gaps ? gaps->gap1 : DBL_MAX, b = gaps ? gaps->gap2 : DBL_MAX;
    const double x = gaps ? gaps->centreX : DBL_MAX, y = gaps ? gaps->centreY : DBL_MAX;
    valueText.Format(L"A: %s; B: %s; X: %s; Y: %s", text(a, kWarningA), text(b, kWarningB),
                     text(x, kWarningA | kWarningB), text(y, kWarningA | kWarningB));
}

void CGraphStaticGaps::DrawCurrentValues()
{
    if (!ValueDrawCheck())
        return;
    BuildValueText();
    DrawValuePlain({});
    DrawStatusText(plot, 0);
}

void CGraphStaticGaps::DrawTrend()
{
    k7700::TrendStore* trend = ShownTrend();
    // The order matters: the rows are counted only after the range check has passed. Fewer than
    // four rows falls back to the current values.
    if (!ComputeVisibleRange(trend) || trend->values.size() < 4) {
        DrawCurrentValues();
        return;
    }
    trendDrawn = true;
    // Row order is fixed: 0 is A, 1 is B, 2 is X and 3 is Y. The plots array below follows it.
    const std::vector<std::vector<double>>& rows = trend->values;
    SignalWindowProporcional* plots[4] = {&plotA, &plotB, &plotX, &plotY};
    // All four time plots are fitted whatever the view, not just the two that will be drawn.
    for (size_t r = 0; r < 4; ++r) {
        PutTimeWindowOnAxis(*plots[r]);
        FitAroundFirst(*plots[r], rows[r].data(), trend->row_minimum[r], trend->row_maximum[r], false, 0.0);
    }
    FitSquareFromFirst(centrePlot, rows[2].data(), rows[3].data(), trend->row_minimum[2],
                       trend->row_maximum[2], trend->row_minimum[3], trend->row_maximum[3]);
    cursorA = ValueAtCursor(*trend, 0);
    cursorB = ValueAtCursor(*trend, 1);
    cursorX = ValueAtCursor(*trend, 2);
    cursorY = ValueAtCursor(*trend, 3);
    // Done once after a preview load, and only after the fit and the cursor lookup, as it scrolls
    // the fitted axes to the cursor's values before anything is drawn.
    if (previewLoaded) {
        centrePlot.abscissa.ScrollToValue(cursorX.shown);
        centrePlot.ordinate.ScrollToValue(cursorY.shown);
        previewLoaded = false;
    }
    const COLORREF general = theme().graph.general.colour;
    const COLORREF first = channelColours.empty() ? general : channelColours.front();
    // With a single channel colour both curves use it; with none, both use the theme's general
    // colour.
    const COLORREF second = channelColours.size() > 1 ? channelColours[1] : first;
    switch (View()) {
    case kGapsAB:
        // The shown cursor value places the mark on the curve, while the exact one goes to the
        // read-out.
        DrawTrendPlot(plotA, *trend, 0, first, yUnitText, cursorA.shown, false, 0.0);
        DrawTrendPlot(plotB, *trend, 1, second, yUnitText, cursorB.shown, false, 0.0);
        ReadoutOneValue(plotA, L"A", cursorA.exact);
        ReadoutOneValue(plotB, L"B", cursorB.exact);
        DrawStatusText(plotA, 1);
        DrawWindowTimes(plotB);
        break;
    case kGapsXY:
        DrawTrendPlot(plotX, *trend, 2, general, yUnitText, cursorX.shown, false, 0.0);
        DrawTrendPlot(plotY, *trend, 3, general, yUnitText, cursorY.shown, false, 0.0);
        ReadoutOneValue(plotX, L"X", cursorX.exact);
        ReadoutOneValue(plotY, L"Y", cursorY.exact);
        DrawStatusText(plotX, 1);
        DrawWindowTimes(plotY);
        break;
    default:
        DrawXYPlotWithMarker(centrePlot, rows[2].data(), rows[3].data(), general, yUnitText, cursorX.shown,
                             yUnitText, cursorY.shown);
        AddToTrendView(centrePlot, *trend);
        DrawProbeMarks(centrePlot.plotRect);
        ReadoutXYValues(centrePlot, L"X", cursorX.exact, L"Y", cursorY.exact);
        DrawStatusText(centrePlot, 1);
        break;
    }
}
