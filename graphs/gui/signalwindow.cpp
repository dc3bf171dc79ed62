/*
 * Splits the rectangle a graph assigns to a window into window and plot areas, points the axes at
 * the plot's pixels, and routes zooming, dragging and cursor searches to those axes and to the
 * stored finders. Layout comes first: the axis pixels, clip regions and text positions derive from
 * its rectangles, and the 2D and 3D layouts build on it. In the 3D window the current depth is
 * shared state, held as pixel shifts on abscissa and ordinate; SetDepth sets them, and they stay
 * in force for later mapping until ResetAxisOffsets clears them.
 */
#include "graphs/gui/signalwindow.h"

#include <cmath>
#include <cstdlib>

#include "core/base/clampround.h"
#include "device/instrument/instrumentglobals.h"
#include "graphs/gui/cursorfinders.h"
#include "graphs/gui/plotresources.h"
#include "ui/widgets/drawutils.h"

TextExtent DcTextMeasurer::Measure(const CString& text)
{
    const CSize size = dc_.GetTextExtent(text.str());
    return TextExtent{size.cx, size.cy};
}

// ------------------------------------------------------------ SignalWindow

SignalWindow::SignalWindow() = default;
// Defined here because the header only forward-declares the finder classes, and unique_ptr needs
// their complete types to delete them.
SignalWindow::~SignalWindow() = default;

// Virtual and called from within Layout, so an override may use frameRect but not the plotRect of
// the new layout, which is still being computed.
int SignalWindow::GetLeftMargin()
{
    return GetPlotMetrics().labelMargin;
}

// Without a finder the result is false and index keeps the caller's value.
bool SignalWindow::FindCursor(const POINT& pt, int& index) const
{
    return finder_ != nullptr && finder_->FindCursor(pt, index);
}

bool SignalWindow::FindCursorInSlices(const POINT& pt, int& index, double& depth) const
{
    return sliceFinder_ != nullptr && sliceFinder_->FindCursorInSlice(pt, index, depth);
}

// The base versions do nothing, so range, zoom and drag calls can be made on a window without
// axes.
void SignalWindow::SetAbscissaRange(int /*first*/, int /*last*/, bool /*fullView*/) {}
void SignalWindow::ZoomAt(int /*x*/, int /*y*/, double /*factor*/, bool /*zoomAbscissa*/,
                          bool /*zoomOrdinate*/)
{
}
void SignalWindow::DragTo(int /*fromX*/, int /*fromY*/, int /*toX*/, int /*toY*/) {}
void SignalWindow::BeginDrag() {}

// The previous finder is destroyed here, so a pointer obtained earlier from finder() must not be
// kept across the call. The slice finder is left alone; the two slots are independent.
void SignalWindow::SetFinder(std::unique_ptr<Pt2Cursor> newFinder)
{
    finder_ = std::move(newFinder);
}

void SignalWindow::SetSliceFinder(std::unique_ptr<Pt2Cursor2> newFinder)
{
    sliceFinder_ = std::move(newFinder);
}

// With axes, titleLines has no effect and the margins come from the plot metrics. Without axes
// only the top moves: 2 title lines of 14 pixels put the plot 28 pixels below the window's top.
void SignalWindow::Layout(const RECT& rect, int titleLines, bool withAxes)
{
    // Set before the margins are computed, because SignalWindowFlat::GetLeftMargin takes its
    // legend width from it.
    frameRect = rect;
    {
        // A screen context supplies the font metrics, so a layout needs no paint context from the
        // caller.
        CDC screen;
        screen.CreateScreenDC();
        PlotResources& res = GetPlotResources();
        CFont* old = screen.SelectObject(withAxes ? &res.axisFont : &res.smallFont);
        TEXTMETRIC tm;
        screen.GetTextMetrics(&tm);
        lineHeight = tm.tmHeight;
        // The shared font must be out of the context again before the context is destroyed at the
        // end of this block.
        screen.SelectObject(old);
    }
    windowRect = rect;
    // The old region is released before the member receives a new one; plotRegion is treated the
    // same way below.
    windowRegion.DeleteObject();
    windowRegion.CreateRectRgnIndirect(&windowRect);
    plotRect = windowRect;
    if (withAxes) {
        plotRect.right -= kPlotGap;
        plotRect.bottom -= GetPlotMetrics().labelHeightMargin;
        plotRect.left += hasOrdinateLabels ? GetLeftMargin() : kPlotGap;
    } else {
        plotRect.top += titleLines * lineHeight;
    }
    plotRegion.DeleteObject();
    // A region leaves out its right and bottom edges, so one is added to keep curve pixels lying
    // exactly on plotRect.right and plotRect.bottom visible.
    plotRegion.CreateRectRgn(plotRect.left, plotRect.top, plotRect.right + 1, plotRect.bottom + 1);
    // Font fitting only goes downwards from its starting index, so a new layout starts high again
    // and lets the value grow in an enlarged window.
    fontFitIndex = 7;
}

void SignalWindow::ClipToPlot(CDC& dc)
{
    dc.SelectObject(&plotRegion);
}

void SignalWindow::ClearClip(CDC& dc)
{
    dc.SelectClipRgn(nullptr);
}

void SignalWindow::DrawWindowText(CDC& dc, const CString& text, int line, bool right)
{
    CRect r = windowRect;
    // The step is the line height stored by Layout, not that of the font selected in dc, so both
    // should match when line is above 0.
    if (line > 0)
        r.top += line * lineHeight;
    dc.DrawText(text.str(), &r, DT_SINGLELINE | DT_NOPREFIX | (right ? DT_RIGHT : DT_LEFT));
}

void SignalWindow::DrawPlotTextCentred(CDC& dc, const CString& text)
{
    CRect r = plotRect;
    dc.DrawText(text.str(), &r, DT_SINGLELINE | DT_NOPREFIX | DT_CENTER | DT_VCENTER);
}

void SignalWindow::DrawPlotText(CDC& dc, const CString& text, int line)
{
    CRect r = plotRect;
    if (line > 0) {
        // Measured from the selected font, unlike DrawWindowText, so this also suits fonts other
        // than the layout's.
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        r.top += line * tm.tmHeight;
    }
    dc.DrawText(text.str(), &r, DT_SINGLELINE | DT_NOPREFIX | DT_RIGHT);
}

void SignalWindow::DrawTitle(CDC& dc, const CString& title, const CString& suffix)
{
    if (title.IsEmpty())
        return;
    CFont* old = dc.SelectObject(&GetPlotResources().titleFont);
    utils::DrawTextWithSuffix(&dc, frameRect, title, suffix);
    dc.SelectObject(old);
}

void SignalWindow::DrawCornerText(CDC& dc, const CString& text, COLORREF colour, bool right)
{
    CFont* old = dc.SelectObject(&GetPlotResources().axisFont);
    const COLORREF oldColour = dc.SetTextColor(colour);
    CRect r = windowRect;
    r.OffsetRect(right ? -1 : 1, 1);
    dc.DrawText(text.str(), &r, DT_SINGLELINE | DT_NOPREFIX | (right ? DT_RIGHT : DT_LEFT));
    dc.SetTextColor(oldColour);
    dc.SelectObject(old);
}

void SignalWindow::DrawTextAtCorner(CDC& dc, const CString& text, const RECT& rect, bool bottomRight)
{
    const UINT align = dc.SetTextAlign(bottomRight ? TA_RIGHT | TA_BOTTOM : TA_LEFT | TA_TOP);
    if (bottomRight)
        dc.TextOut(rect.right - 1, rect.bottom - 1, text.str());
    else
        dc.TextOut(rect.left + 2, rect.top, text.str());
    // Restored because DrawText, used by the other text routines, expects the default top-left
    // alignment.
    dc.SetTextAlign(align);
}

void SignalWindow::DrawPlotFrame(CDC& dc)
{
    CPen* old = dc.SelectObject(&GetPlotResources().cursorPen);
    // The first corner is repeated to close the outline. A polyline leaves the interior unfilled,
    // so the frame can be drawn over existing curves.
    const POINT corners[5] = {{plotRect.left, plotRect.top},
                              {plotRect.right, plotRect.top},
                              {plotRect.right, plotRect.bottom},
                              {plotRect.left, plotRect.bottom},
                              {plotRect.left, plotRect.top}};
    dc.Polyline(corners, 5);
    dc.SelectObject(old);
}

// ----------------------------------------------------- SignalWindowDynamic

SignalWindowDynamic::SignalWindowDynamic() = default;

void SignalWindowDynamic::LayoutWithAxes(const RECT& rect, int titleLines, bool withAxes)
{
    Layout(rect, titleLines, withAxes);
    abscissa.SetPixels(plotRect.left, plotRect.right);
    // Start and end are given bottom first, so larger values lie higher although pixel rows count
    // downwards.
    ordinate.SetPixels(plotRect.bottom, plotRect.top);
}

void SignalWindowDynamic::LayoutEqualScale(const RECT& rect, int titleLines, bool withAxes)
{
    fixedZones = true;
    LayoutWithAxes(rect, titleLines, withAxes);
    const double c = std::abs(abscissa.pixelEnd() - abscissa.pixelStart());
    const double d = std::abs(ordinate.pixelEnd() - ordinate.pixelStart());
    // A plot without extent would divide by zero below; the zoom-out factors then stay as they
    // were.
    if (c <= 0 || d <= 0)
        return;
    // The longer axis gets the ratio of the lengths and the shorter one 1. A plot of 600 by 300
    // pixels gives abscissa 2 and ordinate 1; 300 by 600 gives the reverse.
    abscissa.SetZoomOut(c < d ? 1.0 : c / d);
    ordinate.SetZoomOut(c < d ? d / c : 1.0);
}

// Left of the plot only the ordinate zooms, and in the lowest tenth of the window only the
// abscissa; elsewhere, or with fixedZones, both may. The left zone is tested first, so the
// bottom-left corner belongs to the ordinate. In a window from 0 to 300 the bottom zone begins
// below row 270.
void SignalWindowDynamic::ZoomAt(int x, int y, double factor, bool zoomAbscissa, bool zoomOrdinate)
{
    if (!fixedZones) {
        if (x < plotRect.left) {
            if (zoomOrdinate)
                ordinate.WheelZoom(y, factor);
            return;
        }
        if (y > windowRect.bottom - windowRect.Height() / 10) {
            if (zoomAbscissa)
                abscissa.WheelZoom(x, factor);
            return;
        }
    }
    if (zoomAbscissa)
        abscissa.WheelZoom(x, factor);
    if (zoomOrdinate)
        ordinate.WheelZoom(y, factor);
}

void SignalWindowDynamic::BeginDrag()
{
    abscissa.BeginDrag();
    ordinate.BeginDrag();
}

void SignalWindowDynamic::DragTo(int fromX, int fromY, int toX, int toY)
{
    abscissa.DragPixels(fromX, toX);
    ordinate.DragPixels(fromY, toY);
}

bool SignalWindowDynamic::WithinAxis(const Axe& axis, int pixel)
{
    const int a = axis.pixelShift() + axis.pixelStart();
    const int b = axis.pixelShift() + axis.pixelEnd();
    // An ordinate starts at the bottom and so has its start pixel above its end pixel; both
    // directions are accepted, ends included.
    return a <= b ? (pixel >= a && pixel <= b) : (pixel >= b && pixel <= a);
}

int SignalWindowDynamic::UnitPixelWidth() const
{
    int x0 = 0;
    int x1 = 0;
    if (!X(0, x0) || !X(1, x1))
        return 0;
    // One pixel is taken off as the gap between neighbours: lines at pixels 100 and 112 give 11.
    // Lines sharing one pixel give -1, so callers must expect values below 1.
    return x1 - x0 - 1;
}

void SignalWindowDynamic::VerticalLine(CDC& dc, int x, int top, int bottom)
{
    // LineTo leaves out its end point, so the bottom pixel is drawn and the top one is not.
    // HorizontalLine likewise omits its right pixel.
    dc.MoveTo(x, bottom);
    dc.LineTo(x, top);
}

void SignalWindowDynamic::HorizontalLine(CDC& dc, int y, int left, int right)
{
    dc.MoveTo(left, y);
    dc.LineTo(right, y);
}

// ---------------------------------------------------------- SignalWindow2D

SignalWindow2D::SignalWindow2D()
{
    abscissa.SetRangeMode(kRangeFixed);
    ordinate.SetRangeMode(kRangeCurrent);
}

POINT SignalWindow2D::DataToPixel(double x, double y) const
{
    return POINT{abscissa.ValueToPixel(x), ordinate.ValueToPixel(y)};
}

void SignalWindowProporcional::SetAbscissaRange(int first, int last, bool fullView)
{
    if (indexAbscissa) {
        abscissa.SetIndexRange(first, last);
        return;
    }
    abscissa.SetRoundFixedMax(fullView);
    abscissa.SetFixedRange(first, last);
}

// ---------------------------------------------------------- SignalWindow3D

SignalWindow3D::SignalWindow3D()
{
    abscissa.SetRangeMode(kRangeFixed);
    ordinate.SetRangeMode(kRangeFixed);
    depthAxis.SetRangeMode(kRangeFixed);
}

// The front plane fills the lower left two thirds of the plot and the back plane the upper right
// two thirds. For a plot of 300 by 150, e is 100, f is 50 and h is 111, so each depth pixel shifts
// a slice about 0.9 right and 0.45 up.
void SignalWindow3D::Layout3D(const RECT& rect, int titleLines, bool withAxes)
{
    Layout(rect, titleLines, withAxes);
    const int e = plotRect.Width() / 3;
    const int f = plotRect.Height() / 3;
    frontRect = plotRect;
    frontRect.right -= e;
    frontRect.top += f;
    backRect = plotRect;
    backRect.left += e;
    backRect.bottom -= f;
    abscissa.SetPixels(frontRect.left, frontRect.right);
    ordinate.SetPixels(frontRect.bottom, frontRect.top);
    const int h = static_cast<int>(std::hypot(e, f));
    depthAxis.SetPixels(0, h);
    // A plot too small to have depth keeps the previous steps instead of dividing by zero.
    if (h > 0) {
        dxPerDepth = static_cast<double>(e) / h;
        dyPerDepth = -static_cast<double>(f) / h;
    }
}

void SignalWindow3D::Layout3DEqualScale(const RECT& rect, int titleLines, bool withAxes)
{
    Layout3D(rect, titleLines, withAxes);
    const double m = std::abs(abscissa.pixelEnd() - abscissa.pixelStart());
    const double o = std::abs(ordinate.pixelEnd() - ordinate.pixelStart());
    if (m <= 0 || o <= 0)
        return;
    if (m > o)
        abscissa.SetZoomOut(m / o);
    else if (o > m)
        ordinate.SetZoomOut(o / m);
}

void SignalWindow3D::ShiftToDepthPixel(int d)
{
    abscissa.SetPixelShift(static_cast<int>(dxPerDepth * d));
    ordinate.SetPixelShift(static_cast<int>(dyPerDepth * d));
}

void SignalWindow3D::SetDepth(double z)
{
    int d = 0;
    // A depth that yields no pixel falls back to the front plane, so shifts from an earlier slice
    // never linger.
    if (!AxisPixel(depthAxis, z, d))
        d = 0;
    ShiftToDepthPixel(d);
}

void SignalWindow3D::ResetAxisOffsets()
{
    abscissa.SetPixelShift(0);
    ordinate.SetPixelShift(0);
}

void SignalWindow3D::ClearClipAndOffsets(CDC& dc)
{
    ClearClip(dc);
    ResetAxisOffsets();
}

POINT SignalWindow3D::SliceDataToPixel(double x, double y) const
{
    return POINT{abscissa.ValueToPixel(x), ordinate.ValueToPixel(y)};
}

// Leaves the axes shifted to depth z, so a caller that next works in the front plane has to reset
// the offsets.
POINT SignalWindow3D::DataToPixel3D(double x, double y, double z)
{
    SetDepth(z);
    return SliceDataToPixel(x, y);
}

// Follows the current shifts, so SetDepth has to come first for any plane but the front one.
CRect SignalWindow3D::DepthPlotRect() const
{
    CRect r = frontRect;
    r.left += abscissa.pixelShift();
    r.right += abscissa.pixelShift();
    r.top += ordinate.pixelShift();
    r.bottom += ordinate.pixelShift();
    return r;
}

void SignalWindow3D::ClipToDepthPlot(CDC& dc, RECT& out)
{
    out = DepthPlotRect();
    // The whole plot region is selected first because IntersectClipRect can only shrink the clip;
    // otherwise the clips of successive slices would accumulate.
    dc.SelectClipRgn(&plotRegion);
    dc.IntersectClipRect(&out);
}

void SignalWindow3D::SetCascadeFinder(const std::vector<const double*>* slices,
                                      const std::vector<double>* depths, const double* extraValues,
                                      double extraDepth, int first, int last,
                                      const std::vector<double>* times)
{
    SetSliceFinder(std::make_unique<Pt2Cursor2Cascade>(this, slices, depths, extraValues, extraDepth, first,
                                                       last, times));
}

void SignalWindowFlat::SetFlatFinder(const std::vector<double>* depths, int first, int last,
                                     const std::vector<double>* times)
{
    SetSliceFinder(std::make_unique<Pt2Cursor2Flat>(this, depths, first, last, times));
}

void SignalWindow3D::ZoomAt(int x, int y, double factor, bool zoomAbscissa, bool zoomOrdinate)
{
    // The depth of the slice under the pointer; without one there is no
    // plane to zoom in.
    double depth = 0;
    int index = 0;
    const Pt2Cursor* pointFinder = finder();
    // A point finder takes precedence, even when it misses and the slice finder might hit. It must
    // also supply depths, since the hit index is looked up among them.
    if (pointFinder != nullptr) {
        const double* depths = pointFinder->GetDepthValues();
        if (depths == nullptr || !pointFinder->FindCursor(POINT{x, y}, index))
            return;
        depth = depths[index];
    } else if (sliceFinder() != nullptr) {
        // A negative depth counts as no slice, so the zoom is dropped.
        if (!sliceFinder()->FindCursorInSlice(POINT{x, y}, index, depth) || depth < 0)
            return;
    } else {
        return;
    }
    // The axes are moved into the slice's plane before zooming, so the pointer pixel is read
    // against the slice it lies on; the offsets are cleared afterwards.
    SetDepth(depth);
    if (zoomAbscissa)
        abscissa.WheelZoom(x, factor);
    if (zoomOrdinate)
        ordinate.WheelZoom(y, factor);
    ResetAxisOffsets();
}

// -------------------------------------------------------- SignalWindowFlat

SignalWindowFlat::SignalWindowFlat()
{
    abscissa.SetRangeMode(kRangeFixed);
    // Replaces the kRangeCurrent mode that the SignalWindow2D constructor, which runs first, has
    // set.
    ordinate.SetRangeMode(kRangeFixed);
    colourAxis.SetRangeMode(kRangeFixed);
}

// Also stores legendWidth as a side effect: a frame 900 pixels wide gives a legend of 60. Layout
// skips this call without axes or ordinate labels, and legendWidth then keeps its old value.
int SignalWindowFlat::GetLeftMargin()
{
    legendWidth = frameRect.Width() / 15;
    return legendWidth + GetPlotMetrics().shortLabelMargin + GetPlotMetrics().labelMargin;
}

// The setting is read only at this moment, so the call must be repeated for a changed phase range
// to show.
void SignalWindowDynamic::SetPhaseOrdinate()
{
    // Negative phases fold into the upper half only on a 0 to 360 axis;
    // folded onto a -180 to 180 axis they would leave it.
    const bool range360 = GlobalSettings().IsPhaseRange360();
    ordinate.SetLabelStyle(kStylePhase);
    ordinate.SetPhase(range360);
    ordinate.SetRangeMode(kRangeFixed);
    ordinate.SetFixedRange(range360 ? 0.0 : -180.0, range360 ? 360.0 : 180.0);
}
