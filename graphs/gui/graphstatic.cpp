/*
 * Prepares, fits and paints the plots of a graph that shows a trend of single values or the
 * current value. BuildHeader settles the time window, CreateView chooses trend or value, and
 * DrawCurves clears the results of the last pass and calls the subclass. A trend presentation
 * first calls ComputeVisibleRange, which fills the window in seconds and the index range; the
 * axis, fitting and drawing helpers read these members instead of taking them as arguments.
 * History graphs share the data start, home window and time cursor through TrendTimeState, while
 * each graph keeps its own visible window. An axis drag comes back through AxeFeedbackTrend and
 * ends in a redraw that repeats this path.
 */
#include "graphs/gui/graphstatic.h"
#include "graphs/gui/graphheights.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "core/base/filetimes.h"
#include "core/base/undef.h"
#include "device/instrument/instrumentglobals.h"
#include "graphs/axis/ticks.h"
#include "graphs/gui/cursorfinders.h"
#include "graphs/gui/dcscope.h"
#include "graphs/gui/graphcontainer.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/view.h"
#include "model/buffer/databuffer.h"
#include "platform/sys/wintime.h"
#include "text/datetexts.h"
#include "text/numberformat.h"
#include "ui/widgets/drawaids.h"
#include "ui/widgets/textplacer.h"
#include "ui/widgets/theme.h"

using k7700::operator<;
using k7700::operator>;
using k7700::operator!=;
using k7700::operator-;

namespace
{

using Guard = std::lock_guard<sys::CriticalSection>;

// A range that does not reach the reference is widened to it.
void WidenToReference(double& min, double& max, bool withReference, double reference)
{
    // An unusable reference such as DBL_MAX is ignored, as it would stretch the range until the
    // data became a flat line. With 2..5, a reference of 7 gives 2..7, 1 gives 1..5, and 3 changes
    // nothing.
    if (!withReference || !RangeBoundUsable(reference))
        return;
    if (max < reference)
        max = reference;
    else if (min > reference)
        min = reference;
}

} // namespace

bool AxisCanZoomOut(const Axe& axis)
{
    return axis.zoomable() && (axis.windowMin() > axis.fullMin() || axis.windowMax() < axis.fullMax());
}

bool AxisCanZoomIn(const Axe& axis)
{
    return axis.PixelsValid();
}

// Moving down needs room at the upper end, moving up at the lower one. In a full range of 0..10, a
// window of 2..5 can move both ways, 0..5 can move down but not up, and 0..10 can do neither.
bool AxisCanMoveDown(const Axe& axis)
{
    return axis.windowMax() < axis.fullMax();
}

bool AxisCanMoveUp(const Axe& axis)
{
    return axis.windowMin() > axis.fullMin();
}

bool RangeBoundUsable(double value)
{
    // The comparison is false for NaN, so NaN is refused along with the infinities and DBL_MAX.
    // Testing for "greater than FLT_MAX" and negating the result would let NaN through.
    return std::fabs(value) <= static_cast<double>(FLT_MAX);
}

void AxeFeedbackTrend::SetAxisWindow(Axe* /*axis*/, double low, double high)
{
    // The time axis is scaled in seconds from the data start, so its bounds pass on without
    // conversion.
    if (graph_ != nullptr)
        graph_->SetTimeWindowSeconds(low, high);
}

CGraphStatic::CGraphStatic()
{
    // The mode is copied at construction. ModeState puts this copy in place of the shared mode, so
    // cursor lookups keep to the mode the graph was made in.
    timeMode = State().mode == kTrendHistory;
    runupTrend = timeMode;
    showPoints = timeMode;
    timeFeedback.SetGraph(this);
}

int CGraphStatic::OnCreate(LPCREATESTRUCT cs)
{
    // A nonzero result from the base makes window creation fail, so it is handed on before the
    // parent is looked at.
    if (const int result = CGraph::OnCreate(cs); result != 0)
        return result;
    // A parent of another class gives null from the cast and leaves runupTrend as the constructor
    // set it; this step can raise the flag but does not clear it.
    if (const auto* container = dynamic_cast<const CGraphWnd*>(GetParent());
        container && container->UsesRunupChecker())
        runupTrend = true;
    return 0;
}

// ---------------------------------------------------------- window keys

bool CGraphStatic::CanZoomInX()
{
    // The difference of the two file times is in ticks. A window of exactly one second can no
    // longer be zoomed in, which keeps repeated zooming from shrinking it to nothing.
    return trendDrawn && timeMode && windowEnd - windowStart > k7700::kTicksPerSecond;
}

bool CGraphStatic::CanZoomOutX()
{
    // Both ends are compared rather than the width, so a window as wide as the home window but
    // shifted from it can still be zoomed out.
    return trendDrawn && timeMode && (windowStart != State().homeStart || windowEnd != State().homeEnd);
}

bool CGraphStatic::CanMoveLeft()
{
    return trendDrawn && timeMode && windowStart > State().homeStart;
}

bool CGraphStatic::CanMoveRight()
{
    return trendDrawn && timeMode && windowEnd < State().homeEnd;
}

// The four window operations let the shared state work on this graph's own window ends. They
// request no redraw themselves, unlike SetTimeWindowSeconds.
void CGraphStatic::ZoomOutX()
{
    State().ZoomTimeOut(windowStart, windowEnd);
}

void CGraphStatic::ZoomInX()
{
    State().ZoomTimeIn(windowStart, windowEnd);
}

// The step argument is ignored here and in MoveRight; one call makes one move by the shared
// state's rule.
void CGraphStatic::MoveLeft(int)
{
    State().MoveTimeLeft(windowStart, windowEnd);
}

void CGraphStatic::MoveRight(int)
{
    State().MoveTimeRight(windowStart, windowEnd);
}

bool CGraphStatic::ValueDrawCheck()
{
    if (!buffer || !buffer->hasRecord) {
        DrawNoData();
        return false;
    }
    // The base version must be named. This class overrides HasAveragingProgress to return true, so
    // an unqualified call would end here every time and the status text would never replace the
    // value.
    if (CGraph::HasAveragingProgress())
        return true;
    // The text is built on demand if Recompute has left it empty. If it is still empty afterwards,
    // the record has nothing to report and the value may be drawn.
    if (statusText.IsEmpty()) {
        BuildStatusText();
        if (statusText.IsEmpty())
            return true;
    }
    DrawStatus();
    return false;
}

void CGraphStatic::SetTimeWindowSeconds(double startSec, double endSec)
{
    // Nothing is clamped here. In history mode ComputeVisibleRange clamps the window when the
    // trend is next drawn; in live mode it replaces both ends with the live window.
    windowStart = k7700::add_seconds(startSec, State().dataStart);
    windowEnd = k7700::add_seconds(endSec, State().dataStart);
    RedrawIfVisible(true, true);
}

// ------------------------------------------------------- the graph slots

void CGraphStatic::DrawFrame(int, int, int, int bottom, int)
{
    // DrawWindowTimes writes its line at this height, so the frame has to be laid out before the
    // window times are drawn.
    bottomTextY = bottom - GetPlotMetrics().labelHeightMargin;
}

void CGraphStatic::BuildHeader()
{
    CGraph::BuildHeader();
    if (!timeMode || !buffer)
        return;
    TrendTimeState& st = State();
    // The history trend is kept in the buffer and built once, so later header passes reuse it.
    if (!buffer->trendStore2)
        buffer->RebuildTrendFrom(st.dataStart);
    // A new graph starts with the unzoomed window.
    if (!windowChosen) {
        windowStart = st.homeStart;
        windowEnd = st.homeEnd;
        // From now on the window belongs to the user: later header passes keep a zoomed or moved
        // window instead of returning to home.
        windowChosen = true;
    }
    // This comes after the home window is set, because the cursor is checked against both window
    // ends.
    st.KeepTimeCursorVisible(windowStart, windowEnd);
}

void CGraphStatic::CreateView()
{
    // The item's trend-view setting makes a run-up show its trend.
    asTrend = timeMode || (runupTrend && buffer != nullptr && buffer->item.measParams.trendView == 1);
}

void CGraphStatic::DrawCurves()
{
    // The old view goes first, since AddToTrendView would otherwise add this pass's plots to the
    // view of the last one. Clearing trendDrawn disables the zoom and move keys until a trend is
    // drawn again, also when DrawTrend falls back to the current value.
    view.reset();
    trendDrawn = false;
    curvesDrawn = false;
    if (asTrend)
        DrawTrend();
    else
        DrawCurrentValues();
}

void CGraphStatic::Recompute()
{
    if (buffer && buffer->hasRecord) {
        BuildAveragesText();
        BuildSpeedValueText();
        BuildStatusText();
    } else {
        // Clears what an earlier record left, so its averages, speed and status are not shown for
        // a buffer without a record.
        ClearRecordTexts();
    }
}

// ------------------------------------------------------ trend arithmetic

TrendTimeState CGraphStatic::ModeState() const
{
    // Works on a copy, so setting the mode here does not switch the other graphs that use the
    // shared state.
    TrendTimeState st = State();
    st.mode = timeMode ? kTrendHistory : kTrendLive;
    return st;
}

k7700::TrendStore* CGraphStatic::ShownTrend() const
{
    if (!buffer)
        return nullptr;
    // The pointer is borrowed: the buffer owns both stores, and the result is null while the store
    // for this mode has not been built.
    return timeMode ? buffer->trendStore2.get() : buffer->trendStore.get();
}

bool CGraphStatic::StepDrawnPoints(int count, bool forward, sys::FILETIME& time)
{
    const k7700::TrendStore* trend = ShownTrend();
    SignalWindow* plot = GetTrendWindow();
    if (!timeMode || trend == nullptr || plot == nullptr || count < 1)
        return false;
    const auto* points = dynamic_cast<const Pt2Cursor2D*>(plot->finder());
    if (points == nullptr)
        return false;
    // The smaller of the entry count and the stored times bounds every index used below.
    const int n = static_cast<int>(std::min<size_t>(trend->count, trend->times.size()));
    // The finder's indices date from the last drawing, so they are cut to the entries the trend
    // holds now.
    const int first = std::max(points->First(), 0);
    const int last = std::min(points->Last(), n - 1);
    const uint64_t cursor = sys::filetime_to_u64(State().cursor);
    // The points beyond the cursor, nearest first.
    const int step = forward ? 1 : -1;
    int seen = 0;
    for (int i = forward ? first : last; i >= first && i <= last; i += step) {
        const uint64_t t = sys::filetime_to_u64(trend->times[static_cast<size_t>(i)]);
        // The comparison is strict, so the point under the cursor does not count as a step. With
        // times 10, 20, 30 and 40, the cursor at 20 and the point at 30 not drawn, one step
        // forward gives 40. The walk relies on ascending times.
        if (!points->Drew(i) || (forward ? t <= cursor : t >= cursor))
            continue;
        if (++seen == count) {
            time = trend->times[static_cast<size_t>(i)];
            return true;
        }
    }
    // Fewer than count points lie that way; time is left untouched.
    return false;
}

bool CGraphStatic::ComputeVisibleRange(const k7700::TrendStore* trend)
{
    // Past this test the live branch uses buffer unchecked. A non-null trend from ShownTrend
    // implies a buffer, so pass that one.
    if (trend == nullptr || trend->count == 0)
        return false;
    TrendTimeState& st = State();
    const int n = static_cast<int>(trend->count);
    if (timeMode) {
        // Clamping comes before the conversion, so the seconds on the axis and the indices below
        // describe the same window.
        st.ClampTimeWindow(windowStart, windowEnd);
        windowStartSec = k7700::seconds_between(windowStart, st.dataStart);
        windowEndSec = k7700::seconds_between(windowEnd, st.dataStart);
        TrendVisibleIndices(trend->x.data(), n, windowStartSec, windowEndSec, firstIndex, lastIndex);
    } else {
        // The live window is written to the shared state and then copied into this graph's
        // members, which replaces any window set before.
        buffer->GetLiveTrendWindow(st.liveStart, st.liveEnd, st.liveStartSec, st.liveEndSec, st.liveSpan);
        windowStart = st.liveStart;
        windowEnd = st.liveEnd;
        windowStartSec = st.liveStartSec;
        windowEndSec = st.liveEndSec;
        // The live window may have dropped old entries.
        firstIndex = 0;
        lastIndex = static_cast<int>(trend->count) - 1;
    }
    return windowEnd > windowStart;
}

TrendCursorValue CGraphStatic::ValueAtCursor(const k7700::TrendStore& trend, size_t row) const
{
    // A row the trend does not have gives DBL_MAX for both values, which RangeBoundUsable refuses.
    if (row >= trend.values.size())
        return {DBL_MAX, DBL_MAX};
    return TrendValueAtCursor(ModeState(), trend.values[row].data(), trend.times.data(),
                              static_cast<int>(trend.count));
}

int CGraphStatic::IndexAtCursor(const k7700::TrendStore& trend) const
{
    return TrendIndexAtCursor(ModeState(), trend.times.data(), static_cast<int>(trend.count));
}

// ----------------------------------------------------------------- ranges

void CGraphStatic::PutTimeWindowOnAxis(SignalWindowDynamic& plot)
{
    // Needs ComputeVisibleRange first: the axis takes the window in seconds from the data start,
    // the scale the trend's x values are searched in.
    curvesDrawn = true;
    plot.abscissa.SetFixedRange(windowStartSec, windowEndSec);
}

void CGraphStatic::FitValueRange(SignalWindowDynamic& plot, double min, double max, bool withReference,
                                 double reference)
{
    // A row without usable bounds leaves the axis ranges as they were.
    if (!RangeBoundUsable(min) || !RangeBoundUsable(max))
        return;
    WidenToReference(min, max, withReference, reference);
    plot.ordinate.SetCurrentRange(min, max);
    // The signs are judged after the widening. With a full scale of 10, data of 2..6 gives 0..10,
    // -6..-2 gives -10..0, and 2..6 with a reference of -1 becomes -1..6 and gives -10..10.
    if (buffer && Params().rangeMode == kRangeFixed) {
        const double m = Params().fullScale;
        if (min <= 0.0 && max <= 0.0)
            plot.ordinate.SetFixedRange(-m, 0.0);
        else if (min >= 0.0 && max >= 0.0)
            plot.ordinate.SetFixedRange(0.0, m);
        else
            plot.ordinate.SetFixedRange(-m, m);
    }
}

double CGraphStatic::FirstDefinedValue(const double* values, int last)
{
    if (values == nullptr)
        return 0.0;
    // The caller must keep last inside the array, as no length is passed. A negative last skips
    // the loop and gives 0.
    for (int i = 0; i <= last; ++i)
        if (!k7700::is_undef(values[i]))
            return values[i];
    return 0.0;
}

namespace
{

// The nice half width of a range; a range of no width gets 1.
double NiceHalfWidth(double h)
{
    // Constant data would otherwise give an axis of no length; values that are all 5 get 4..6.
    return h > 0.0 ? RoundUpToNiceValue(h) : 1.0;
}

} // namespace

void CGraphStatic::FitSquareAbout(SignalWindowDynamic& plot, double cx, double cy, double h)
{
    // Nice rounding is switched off on both axes, because each rounding its own ends could give
    // them different lengths and distort the square.
    plot.abscissa.SetNiceRange(false);
    plot.ordinate.SetNiceRange(false);
    plot.abscissa.SetCurrentRange(cx - h, cx + h);
    plot.ordinate.SetCurrentRange(cy - h, cy + h);
    // Without a buffer there is no full scale, so the fixed range equals the current one.
    const double m = buffer ? Params().fullScale : h;
    plot.abscissa.SetFixedRange(cx - m, cx + m);
    plot.ordinate.SetFixedRange(cy - m, cy + m);
}

void CGraphStatic::FitSquareRange(SignalWindowDynamic& plot, double xMin, double xMax, double yMin,
                                  double yMax)
{
    for (double v : {xMin, xMax, yMin, yMax})
        if (!RangeBoundUsable(v))
            return;
    // The whole larger span becomes the half width, which leaves a margin around the data. For x
    // 0..4 and y 10..12 the centres are 2 and 11 and the half width is at least 4, so x covers at
    // least -2..6 and y 7..15.
    FitSquareAbout(plot, (xMin + xMax) / 2, (yMin + yMax) / 2,
                   NiceHalfWidth(std::max(std::fabs(xMax - xMin), std::fabs(yMax - yMin))));
}

void CGraphStatic::FitSquareFromFirst(SignalWindowDynamic& plot, const double* xs, const double* ys,
                                      double xMin, double xMax, double yMin, double yMax)
{
    for (double v : {xMin, xMax, yMin, yMax})
        if (!RangeBoundUsable(v))
            return;
    // The search starts at entry 0, not at firstIndex, so zooming in time does not move the centre
    // as long as the first defined entry is not after lastIndex.
    const double cx = FirstDefinedValue(xs, lastIndex);
    const double cy = FirstDefinedValue(ys, lastIndex);
    FitSquareAbout(plot, cx, cy,
                   NiceHalfWidth(std::max({std::fabs(xMax - cx), std::fabs(xMin - cx), std::fabs(yMax - cy),
                                           std::fabs(yMin - cy)})));
}

void CGraphStatic::FitAroundFirst(SignalWindowDynamic& plot, const double* values, double min, double max,
                                  bool withReference, double reference)
{
    if (!RangeBoundUsable(min) || !RangeBoundUsable(max))
        return;
    WidenToReference(min, max, withReference, reference);
    const double c = FirstDefinedValue(values, lastIndex);
    // With a first value of 10, bounds of 8..13 and a reference of 20, the upper bound becomes 20
    // and the half width at least 10, so the axis covers at least 0..20.
    const double h = NiceHalfWidth(std::max(std::fabs(max - c), std::fabs(min - c)));
    plot.ordinate.SetCurrentRange(c - h, c + h);
    const double m = buffer ? Params().fullScale : h;
    // Unlike in FitValueRange, the fixed range is set whatever the buffer's range mode is.
    plot.ordinate.SetFixedRange(c - m, c + m);
}

// ---------------------------------------------------------------- drawing

// The axes and grids of an XY plot, leaving the plot area clipped for its
// curve.
void CGraphStatic::DrawXYFrame(SignalWindow2D& plot)
{
    CDC& dc = memDC;
    const CRect rect = plot.plotRect;
    const bool minor = GlobalSettings().graphGrid;
    plot.DrawOrdinate(dc, rect);
    plot.DrawAbscissa(dc, rect);
    plot.DrawAbscissaGrid(dc, rect, minor);
    plot.DrawOrdinateGrid(dc, rect, minor);
    // The clip stays on for the caller, who must call ClearClip before writing the corner titles.
    plot.ClipToPlot(dc);
}

void CGraphStatic::DrawXYPlot(SignalWindow2D& plot, const double* xs, const double* ys, COLORREF colour,
                              const CString& xTitle, double cursorX, const CString& yTitle, double cursorY)
{
    CDC& dc = memDC;
    DrawXYFrame(plot);
    {
        CPen pen(PS_SOLID, 1, colour);
        CBrush brush;
        brush.CreateSolidBrush(colour);
        const int first = std::max(0, firstIndex);
        plot.DrawTrendCurveWithLimits(dc, CurveStyle{&pen, &brush}, xs, ys, first, lastIndex, showPoints,
                                      nullptr);
    }
    if (timeMode && showCursor) {
        CPen* cursorPen = &GetPlotResources().cursorPen;
        if (k7700::is_defined(cursorX))
            plot.DrawCursorLine(dc, cursorPen, cursorX);
        if (k7700::is_defined(cursorY))
            plot.DrawLevelLine(dc, cursorPen, cursorY);
    }
    plot.ClearClip(dc);
    DrawTextAtCorner(plot, xTitle, true);
    DrawTextAtCorner(plot, yTitle, false);
}

void CGraphStatic::DrawXYPlotWithMarker(SignalWindow2D& plot, const double* xs, const double* ys,
                                        COLORREF colour, const CString& title1, double cursorX,
                                        const CString& title2, double cursorY)
{
    CDC& dc = memDC;
    DrawXYFrame(plot);
    CPen pen(PS_SOLID, 1, colour);
    // Missing arrays or an empty index range still leave the frame and titles drawn.
    if (xs != nullptr && ys != nullptr && firstIndex <= lastIndex) {
        plot.DrawXYCurve(dc, &pen, xs, ys, firstIndex, lastIndex);
        if (showPoints) {
            CBrush brush;
            brush.CreateSolidBrush(colour);
            for (int i = firstIndex; i <= lastIndex; ++i)
                if (k7700::is_defined(xs[i]) && k7700::is_defined(ys[i]))
                    plot.DrawPointMarker(dc, xs[i], ys[i], 2, &pen, &brush);
        }
    }
    // The line needs both coordinates, whereas DrawXYPlot draws each of its two cursor lines by
    // itself.
    if (timeMode && showCursor && k7700::is_defined(cursorX) && k7700::is_defined(cursorY))
        plot.DrawLineFromOrigin(dc, &theme().graph.cursorPen, cursorX, cursorY);
    plot.ClearClip(dc);
    DrawTextAtCorner(plot, title1, false);
    DrawTextAtCorner(plot, title2, true);
}

void CGraphStatic::ReadoutXYValues(SignalWindowDynamic& plot, const CString& labelX, double x,
                                   const CString& labelY, double y)
{
    if (!showCursor)
        return;
    readoutText.Format(L"%s%s=%s;%s=%s", readoutPrefix, labelX, AxisValueText(plot.abscissa, x), labelY,
                       AxisValueText(plot.ordinate, y));
    DrawReadout(plot);
}

void CGraphStatic::DrawTrendPlot(SignalWindow2D& plot, const k7700::TrendStore& trend, size_t row,
                                 COLORREF colour, const CString& unitText, double shownValue,
                                 bool withReference, double reference, const TrendLimitsStyle* limits)
{
    // A row the trend lacks is passed as null: axes, reference and cursor are still drawn, but no
    // curve or marks.
    DrawTrendValues(plot, trend, row < trend.values.size() ? trend.values[row].data() : nullptr, colour,
                    unitText, shownValue, withReference, reference, limits);
}

void CGraphStatic::DrawTrendValues(SignalWindow2D& plot, const k7700::TrendStore& trend, const double* ys,
                                   COLORREF colour, const CString& unitText, double shownValue,
                                   bool withReference, double reference, const TrendLimitsStyle* limits)
{
    CDC& dc = memDC;
    const CRect rect = plot.plotRect;
    const bool minor = GlobalSettings().graphGrid;
    plot.DrawOrdinate(dc, rect);
    if (State().elapsedAxis)
        plot.DrawAbscissaSeconds(dc, plot.plotRect);
    else
        plot.DrawAbscissaDates(dc, plot.plotRect, trend.origin);
    plot.DrawAbscissaGrid(dc, rect, minor);
    plot.DrawOrdinateGrid(dc, rect, minor);
    plot.ClipToPlot(dc);

    const double* xs = trend.x.data();
    const int n = static_cast<int>(trend.count);
    const int first = std::max(0, firstIndex);
    // The indices are cut to the entries of this trend, so a stale lastIndex cannot read past its
    // end.
    const int last = std::min(n - 1, lastIndex);
    CPen pen(PS_SOLID, 1, colour);
    {
        // The curve with the limit lines under it; with limits each point
        // takes the colour of its band.
        CBrush brush;
        brush.CreateSolidBrush(colour);
        // With bit 0 off, the values are withheld but the call is still made, so the limits are
        // passed on either way.
        plot.DrawTrendCurveWithLimits(dc, CurveStyle{&pen, &brush}, xs, (drawOptions & 1) != 0 ? ys : nullptr,
                                      first, last, showPoints, limits);
    }
    if (!trend.marks.empty() && ys != nullptr) {
        PlotResources& res = GetPlotResources();
        // Marks are looked up by entry index, so the array must reach the last drawn entry: with
        // last at 9, at least 10 marks are needed.
        if ((drawOptions & 2) != 0 && static_cast<int>(trend.marks.size()) > last) {
            // The marked entries joined by lines, each an open circle.
            CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
            plot.DrawMarkedXYCurve(dc, nullptr, &res.markPen, xs, ys, trend.marks.data(), first, last);
            dc.SelectObject(oldBrush);
        }
        if (!trend.text.empty()) {
            CFont* oldFont = dc.SelectObject(&res.smallFont);
            // The opaque background keeps the caption readable where it lies over the curve.
            const int oldMode = dc.SetBkMode(OPAQUE);
            const COLORREF oldColour = dc.SetTextColor(theme().graph.textSelected);
            CRect r = rect;
            r.DeflateRect(3, 1);
            dc.DrawText(CString(trend.text.c_str()).str(), &r,
                        DT_SINGLELINE | DT_NOPREFIX | DT_RIGHT | DT_BOTTOM);
            dc.SetTextColor(oldColour);
            dc.SetBkMode(oldMode);
            dc.SelectObject(oldFont);
        }
    }
    if (withReference)
        plot.DrawLevelLine(dc, &theme().graph.referencePen, reference);
    if (timeMode && showCursor) {
        CPen* cursorPen = &GetPlotResources().cursorPen;
        // The cursor is a file time and is converted to seconds from the data start to match the
        // axis.
        plot.DrawCursorLine(dc, cursorPen, k7700::seconds_between(State().cursor, State().dataStart));
        if (k7700::is_defined(shownValue))
            plot.DrawLevelLine(dc, cursorPen, shownValue);
    }
    plot.ClearClip(dc);
    DrawTextAtCorner(plot, unitText, false);
    AddToTrendView(plot, trend);
}

void CGraphStatic::AddToTrendView(SignalWindow& plot, const k7700::TrendStore& trend)
{
    // One view over every plot of the history trend: a tap on any of them
    // picks the entry under it. A live trend picks nothing.
    if (!timeMode)
        return;
    auto* trends = dynamic_cast<ViewTrends*>(view.get());
    if (trends == nullptr) {
        // The view takes the trend of the first plot; later calls add just their plot, so all
        // plots of one graph have to show the same store.
        auto made = std::make_unique<ViewTrends>(this, &trend);
        trends = made.get();
        view = std::move(made);
    }
    trends->AddWindow(&plot);
}

void CGraphStatic::ReadoutOneValue(SignalWindowDynamic& plot, const CString& label, double value,
                                   const CString& lead)
{
    // With the cursor off, readoutText keeps its last content and nothing is drawn.
    if (!showCursor)
        return;
    readoutText.Format(L"%s%s%s=%s", lead, readoutPrefix, label, AxisValueText(plot.ordinate, value));
    DrawReadout(plot);
}

void CGraphStatic::ReadoutOneSignedValue(SignalWindowDynamic& plot, const CString& label, double value,
                                         const CString& lead)
{
    if (!showCursor)
        return;
    readoutText.Format(L"%s%s%s=%s", lead, readoutPrefix, label,
                       FormatSignedOneDecimal(AxisValue(plot.ordinate, value)));
    DrawReadout(plot);
}

void CGraphStatic::DrawWindowTimes(SignalWindow& plot)
{
    CDC& dc = memDC;
    CFont* oldFont = dc.SelectObject(&GetPlotResources().smallFont);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.SetTextColor(textColour);
    // Measured after the small font is selected, since the height of the text strip depends on it.
    const int lineHeight = dc.GetTextExtent(L"0").cy;
    TextPlacer placer(
        dc, CRect(plot.windowRect.left, bottomTextY, plot.windowRect.right, bottomTextY + lineHeight),
        &paintTexts);
    placer.PlaceDateTimeSpan({FileTimeDateText(&windowStart).str(), FileTimeTimeText(&windowStart).str()},
                             {FileTimeDateText(&windowEnd).str(), FileTimeTimeText(&windowEnd).str()},
                             plot.plotRect.left, plot.plotRect.right, bottomTextY);
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
}

RECT CGraphStatic::DrawValueWithDial(double phase, bool withDial, double minimum, double maximum)
{
    RECT area = plot.plotRect;
    // With a status text, the dial area starts one label height below the window top, so the dial
    // does not cover the status line.
    if (!statusText.IsEmpty())
        area.top = plot.windowRect.top + GetPlotMetrics().labelTextHeight;
    RECT dialRect{0, 0, 0, 0};
    std::vector<CRect> obstacles;
    if (withDial) {
        // No taller than the page's smallest graph height.
        AngleDial dial;
        if (const int h0 = GraphHeights()[0]; h0 > 0)
            dial.maxHeight = h0;
        dial.Draw(&memDC, area, textColour, theme().graph.textError, phase);
        dialRect = dial.rect;
        // The drawn dial becomes an obstacle, which is why it is drawn before the value text is
        // placed.
        obstacles.emplace_back(dialRect);
    }
    DrawValuePlain(obstacles, minimum, maximum);
    return dialRect;
}

void CGraphStatic::DrawValuePlain(const std::vector<CRect>& obstacles, double minimum, double maximum,
                                  const COLORREF* colour)
{
    const bool averaged = buffer != nullptr && Type().HasAveraging();
    plot.DrawValueDisplayPlain(memDC, valueText, &readoutTable, minimum, maximum, timeMode, averaged,
                               obstacles, colour);
}
