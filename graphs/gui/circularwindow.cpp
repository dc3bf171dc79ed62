// The circular plot of a time waveform.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/base/undef.h"
#include "graphs/gui/cursorfinders.h"
#include "graphs/gui/dcscope.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/signalwindow.h"

SignalWindowCircular::SignalWindowCircular()
{
    fixedZones = true;
    ordinate.labels().keepInside = false;
    ordinate.labels().ensureEndLabels = true;
}

void SignalWindowCircular::LayoutCircular(const RECT& rect, int titleLines, bool withAxes)
{
    // Layout sets plotRect, which is then trimmed by a text height at the top and right. Centre
    // and radii are taken from the trimmed rectangle, so the order matters.
    Layout(rect, titleLines, withAxes);
    const int textHeight = GetPlotMetrics().labelTextHeight;
    plotRect.top += textHeight;
    plotRect.right -= textHeight;
    centre = POINT{(plotRect.right + plotRect.left) / 2, (plotRect.bottom + plotRect.top) / 2};
    // Six units span the shorter side, so the outer circle fits: a plot of 600 by 480 gives r =
    // 80, with radii of 80, 160 and 240.
    const int r = std::min(plotRect.Height(), plotRect.Width()) / 6;
    innerRadius = r;
    outerRadius = 3 * r;
    zeroRadius = 2 * r;
    // The pixels of this ordinate are distances from the centre, not screen rows. Y and the label
    // positions therefore yield radii throughout this class.
    ordinate.SetPixels(r, 3 * r);
}

// The angle is in radians, zero pointing right and growing counter-clockwise, because the sine is
// subtracted from the row. Nothing is checked here: callers first test the value with Y and the
// angle for being finite and defined.
POINT SignalWindowCircular::DataToPixel(double value, double angle) const
{
    const double r = ordinate.valueToPixel()->ApplyForward(value);
    return POINT{static_cast<LONG>(centre.x + std::lround(r * std::cos(angle))),
                 static_cast<LONG>(centre.y - std::lround(r * std::sin(angle)))};
}

void SignalWindowCircular::DrawCircularCurve(CDC& dc, CPen* pen, const double* values, const double* angles,
                                             int first, int last)
{
    // The finder is set even when there is no data to draw.
    SetFinder(std::make_unique<Pt2Cursor2D>(this, values, angles, first, last));
    strokes_.Clear();
    if (values != nullptr && angles != nullptr) {
        for (int i = first; i <= last; ++i) {
            int radius = 0;
            // An undefined sample ends the stroke, so the curve shows a gap instead of a line
            // across it. The radius from Y serves as a test; the point itself comes from
            // DataToPixel.
            if (!std::isfinite(angles[i]) || !k7700::is_defined(angles[i]) || !Y(values[i], radius)) {
                strokes_.End();
                continue;
            }
            const POINT p = DataToPixel(values[i], angles[i]);
            // Neighbouring samples on the same pixel are stored once. The checks before the
            // comparison make sure that the open stroke already has a point, so that the last
            // point of an earlier stroke is not taken for its own.
            if (strokes_.open && strokes_.counts.back() > 0 &&
                strokes_.points.back() == PixelPoint{static_cast<int>(p.x), static_cast<int>(p.y)})
                continue;
            strokes_.Add(p.x, p.y);
        }
        strokes_.End();
    }
    DcObjectsScope scope(dc, pen);
    DrawStrokes(dc, strokes_);
}

// Runs from the centre itself, not from the inner circle, and is left out under the same
// conditions that break the curve.
void SignalWindowCircular::DrawRadialCursor(CDC& dc, CPen* pen, double value, double angle)
{
    int radius = 0;
    if (!Y(value, radius) || !std::isfinite(angle) || !k7700::is_defined(angle))
        return;
    const POINT p = DataToPixel(value, angle);
    DcObjectsScope scope(dc, pen);
    dc.MoveTo(centre.x, centre.y);
    dc.LineTo(p.x, p.y);
}

namespace
{

void Circle(CDC& dc, POINT centre, int radius)
{
    // The circle is filled with the selected brush, so the callers select the null brush first.
    dc.Ellipse(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius);
}

} // namespace

void SignalWindowCircular::DrawCircularGrid(CDC& dc, bool drawMinor)
{
    PlotResources& res = GetPlotResources();
    DcObjectsScope scope(dc);
    // Without the null brush, a larger circle would paint over the smaller ones drawn before it.
    dc.SelectStockObject(NULL_BRUSH);
    for (const AxeLabel& label : ordinate.labels().list) {
        if (!label.emphasis && !drawMinor)
            continue;
        dc.SelectObject(label.emphasis ? &res.majorGridPen : &res.gridPen);
        // A label position is a radius here. The labels are those of the last layout, such as the
        // one DrawCircularOrdinate starts with.
        Circle(dc, centre, label.position);
    }
}

// The cross spans the whole plotRect, while the circles depend on the radii from LayoutCircular
// alone, so the frame needs no labels. The middle circle lies halfway between the other two and
// gets the lighter role of the grid pen.
void SignalWindowCircular::DrawCircularFrame(CDC& dc)
{
    PlotResources& res = GetPlotResources();
    DcObjectsScope scope(dc);
    dc.SelectStockObject(NULL_BRUSH);
    dc.SelectObject(&res.majorGridPen);
    dc.MoveTo(plotRect.left, centre.y);
    dc.LineTo(plotRect.right, centre.y);
    dc.MoveTo(centre.x, plotRect.top);
    dc.LineTo(centre.x, plotRect.bottom);
    Circle(dc, centre, innerRadius);
    Circle(dc, centre, outerRadius);
    dc.SelectObject(&res.gridPen);
    Circle(dc, centre, zeroRadius);
}

void SignalWindowCircular::DrawCircularOrdinate(CDC& dc)
{
    // The layout comes before the selections below, as it selects and restores the axis font
    // itself.
    LayOutAxisLabels(dc, ordinate);
    PlotResources& res = GetPlotResources();
    DcObjectsScope scope(dc, &res.axisPen);
    CFont* oldFont = dc.SelectObject(&res.axisFont);
    const COLORREF oldColour = dc.SetTextColor(res.axisTextColour);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const UINT oldAlign = dc.SetTextAlign(TA_RIGHT | TA_TOP);
    // The scale stands left of the plot and covers the upper half alone, from the inner to the
    // outer radius above the centre.
    const int x = plotRect.left - 1;
    dc.MoveTo(x, centre.y - innerRadius);
    dc.LineTo(x, centre.y - outerRadius);
    const int textHeight = GetPlotMetrics().labelTextHeight;
    // The axis spaces its labels by their width (its pixels run outwards,
    // not up the screen): a label closer than a text height to the last
    // one drawn is left out.
    std::optional<int> lastY;
    for (const AxeLabel& label : ordinate.labels().list) {
        // Turns the radius into a screen row: with the centre at 300, a radius of 80 gives row
        // 220.
        const int y = centre.y - label.position;
        // The comparison is with the last label drawn, not the last one seen. With a text height
        // of 14 and rows 220, 210 and 200, the second is dropped and the third is drawn, 20 away
        // from the first.
        if (lastY && std::abs(y - *lastY) < textHeight)
            continue;
        lastY = y;
        dc.MoveTo(x, y);
        dc.LineTo(x - kPlotGap, y);
        // Half a text height up centres the text on its tick.
        dc.TextOut(x - kPlotGap, y - textHeight / 2, label.text.str());
    }
    dc.SetTextAlign(oldAlign);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColour);
    dc.SelectObject(oldFont);
}
