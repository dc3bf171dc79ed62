// The curves of a 2D plot window: line, peak, stick, bar, step and XY
// curves, trends, the anti-aliased curves and the marks of orbits. The pixel
// geometry of the long curves comes from graphs/axis/curvestrokes; here it
// is handed to the device context, one polyline per stroke, so a missing
// value never gets a line drawn through it.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphs/gui/cursorfinders.h"
#include "graphs/gui/dcscope.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/signalwindow.h"
#include "platform/gui/gdiplus.h"
#include "ui/widgets/plotreducer.h"

// The counts cut the flat point list into strokes: counts 3 and 2 mean points 0 to 2, then 3 and
// 4. That is why the running position is not reset between strokes. polyline_ is a member, so its
// storage is reused from stroke to stroke.
void SignalWindow2D::DrawStrokes(CDC& dc, const PixelStrokes& strokes)
{
    size_t at = 0;
    for (int count : strokes.counts) {
        polyline_.resize(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k, ++at)
            polyline_[static_cast<size_t>(k)] = POINT{strokes.points[at].x, strokes.points[at].y};
        dc.Polyline(polyline_.data(), count);
    }
}

void SignalWindow2D::DrawLineCurve(CDC& dc, CPen* pen, const double* values, int first, int last)
{
    // The finder gets the same array and range as the drawing, so a tap is matched against the
    // lines of this curve. It is set even for null values, which the finder answers with false
    // inside the plot.
    SetFinder(std::make_unique<Pt2Cursor1D>(this, values, first, last));
    SetIndexAbscissa(false);
    BuildLineStrokes(abscissa, ordinate, values, first, last, plotRect.Width(), strokes_);
    DcObjectsScope scope(dc, pen);
    DrawStrokes(dc, strokes_);
}

void SignalWindow2D::DrawPeakCurve(CDC& dc, CPen* pen, const double* values, int first, int last)
{
    SetFinder(std::make_unique<Pt2Cursor1D>(this, values, first, last));
    SetIndexAbscissa(false);
    BuildPeakStrokes(abscissa, ordinate, values, first, last, strokes_);
    DcObjectsScope scope(dc, pen);
    DrawStrokes(dc, strokes_);
}

void SignalWindow2D::DrawStickCurve(CDC& dc, CPen* pen, const double* values, int first, int last)
{
    SetFinder(std::make_unique<Pt2Cursor1D>(this, values, first, last));
    SetIndexAbscissa(false);
    std::vector<PixelPoint> tops;
    BuildStickTops(abscissa, ordinate, values, first, last, plotRect.Width(), tops);
    DcObjectsScope scope(dc, pen);
    // The reduced tops are joined to the bottom edge of the plot, not to the zero of the ordinate.
    for (const PixelPoint& p : tops)
        VerticalLine(dc, p.x, p.y, plotRect.bottom);
}

void SignalWindow2D::DrawXYCurve(CDC& dc, CPen* pen, const double* xs, const double* ys, int first, int last)
{
    // Both coordinates are free here, so the finder compares pairs and cannot treat the index as
    // the abscissa.
    SetFinder(std::make_unique<Pt2Cursor2D>(this, xs, ys, first, last));
    BuildXYStrokes(abscissa, ordinate, xs, ys, first, last, strokes_);
    DcObjectsScope scope(dc, pen);
    DrawStrokes(dc, strokes_);
}

void SignalWindow2D::DrawMinMaxBand(CDC& dc, CPen* pen, const double* minValues, const double* maxValues,
                                    int first, int last)
{
    // A line of the band has two values, so the finder ignores the row and rounds the abscissa
    // under the pointer. It keeps the address of this window's abscissa and must not outlive the
    // window.
    SetFinder(std::make_unique<Pt2CursorProporcional>(&abscissa));
    SetIndexAbscissa(false);
    BuildMinMaxBandStrokes(abscissa, ordinate, minValues, maxValues, first, last, plotRect.Width(), strokes_);
    DcObjectsScope scope(dc, pen);
    DrawStrokes(dc, strokes_);
}

namespace
{

// Selects the style's pen and brush, those that are set.
void SelectStyle(CDC& dc, const CurveStyle& style)
{
    if (style.pen != nullptr)
        dc.SelectObject(style.pen);
    if (style.brush != nullptr)
        dc.SelectObject(style.brush);
}

void Circle(CDC& dc, int x, int y, int radius)
{
    // The bounding box is 2 * radius on a side, so radius 5 gives a box of 10 pixels around the
    // point.
    dc.Ellipse(x - radius, y - radius, x + radius, y + radius);
}

} // namespace

void SignalWindow2D::DrawBarCurve(CDC& dc, const CurveStyle& style, const double* values, int first, int last,
                                  const double* marks1, const double* marks2)
{
    SetFinder(std::make_unique<Pt2Cursor1D>(this, values, first, last));
    SetIndexAbscissa(false);
    if (values == nullptr)
        return;
    DcObjectsScope scope(dc);
    SelectStyle(dc, style);
    PlotResources& res = GetPlotResources();
    // This is half the width of a bar: a plot 800 pixels wide gives 10, so bars are 20 wide.
    const int w = plotRect.Width() / 80;
    int y0 = 0;
    if (!Y(0.0, y0))
        y0 = 10000; // no zero on the ordinate: the bars rise from below the plot
    for (int i = first; i <= last; ++i) {
        int x = 0;
        if (!X(i == 0 ? 0.5 : i, x))
            continue;
        int y = 0;
        // A value without a pixel is shown as a cross on the zero line. The cross is lifted when
        // it would hang below the plot: with w = 10 and the bottom at 400, a zero line at 398 puts
        // its centre at 390, while one at 300 is kept. This also covers y0 = 10000.
        if (!Y(values[i], y)) {
            const int m = w / 2;
            const int cy = plotRect.bottom < y0 + m ? plotRect.bottom - w : y0;
            CPen* old = dc.SelectObject(&res.noValuePen);
            dc.MoveTo(x - m, cy - m);
            // LineTo leaves out its end pixel, so one more is added to make the arms equally long.
            dc.LineTo(x + m + 1, cy + m + 1);
            dc.MoveTo(x + m, cy - m);
            dc.LineTo(x - m - 1, cy + m + 1);
            // The pen has to be put back here, or the bars that follow would be outlined with the
            // cross's pen.
            dc.SelectObject(old);
            continue;
        }
        // A value below zero has its pixel under the zero line, so the two rows are ordered first.
        // Rectangle excludes its lower edge, hence the added 1.
        dc.Rectangle(x - w, std::min(y0, y), x + w, std::max(y0, y) + 1);
        int c = 0;
        // A mark on the same pixel row as the bar's end is left out. The mark arrays are indexed
        // like values, by line and not from first.
        const bool mark1 = marks1 != nullptr && Y(marks1[i], c) && c != y;
        int t = 0;
        const bool mark2 = marks2 != nullptr && Y(marks2[i], t) && t != y;
        if (!mark1 && !mark2)
            continue;
        CPen* old = dc.SelectObject(&res.markPen);
        // The first mark covers two rows and is inset by a pixel on both sides. Away from the zero
        // line it runs down from its level, 250 to 252; on a zero line at 300 it moves up by one,
        // 299 to 301. The second mark always lies just above its level.
        if (mark1)
            dc.Rectangle(x - w + 1, c - (c == y0 ? 1 : 0), x + w - 1, c + (c != y0 ? 1 : 0) + 1);
        if (mark2)
            dc.Rectangle(x - w + 1, t - 2, x + w - 1, t);
        dc.SelectObject(old);
    }
}

void SignalWindow2D::DrawStepCurve(CDC& dc, const double* values, int first, int last)
{
    if (values == nullptr || first > last)
        return;
    int start = 0;
    if (!X(first, start))
        return;
    for (int i = first; i <= last; ++i) {
        int end = 0;
        // A step reaches to the position of the next line, so even the last one needs a pixel for
        // last + 1. The first right edge without a pixel ends the curve.
        if (!X(i + 1, end))
            return;
        // Neighbouring lines may share a pixel column; a step still gets a length of one, as
        // LineTo from a point to itself would draw nothing.
        end = std::max(end, start + 1);
        int y = 0;
        if (Y(values[i], y)) {
            dc.MoveTo(start, y);
            dc.LineTo(end, y);
        }
        // The start moves on even when the value is missing, which leaves a gap the width of that
        // line.
        start = end + 1;
    }
}

void SignalWindow2D::DrawAreaAA(Gdiplus::Graphics& graphics, const Gdiplus::Pen& pen, const double* values,
                                const uint32_t* skipMask, int first, int last)
{
    if (values == nullptr)
        return;
    PlotContext context{&graphics};
    StemDrawer columns(&context, &pen, plotRect.bottom);
    for (int i = first; i <= last; ++i) {
        if (skipMask != nullptr && (skipMask[i / 32] >> (i % 32) & 1u) != 0)
            continue;
        int x = 0;
        int y = 0;
        if (X(i, x) && Y(values[i], y))
            columns.Add(x, y);
    }
    columns.Flush();
}

void SignalWindow2D::DrawCurveAA(Gdiplus::Graphics& graphics, const Gdiplus::Pen& pen, const double* values,
                                 int first, int last)
{
    if (values == nullptr)
        return;
    PlotContext context{&graphics};
    PolylineReducer strip(&context, &pen);
    for (int i = first; i <= last; ++i) {
        int x = 0;
        int y = 0;
        // X and Y both have to succeed; otherwise the stroke is ended here and the next good point
        // begins a new one. Without the Flush the points on both sides of the gap would be joined.
        if (X(i, x) && Y(values[i], y))
            strip.Add(x, y);
        else
            strip.Flush();
    }
    // The loop ends strokes only at gaps, so the one still open after the last line needs its own
    // Flush.
    strip.Flush();
}

void SignalWindow2D::DrawSparseCurveAA(Gdiplus::Graphics& graphics, const Gdiplus::Pen& pen,
                                       const int* indices, const double* values, int count, int first,
                                       int last)
{
    if (indices == nullptr || values == nullptr)
        return;
    PlotContext context{&graphics};
    PolylineReducer strip(&context, &pen);
    for (int k = 0; k < count; ++k) {
        const int line = indices[k];
        if (line < first - 1)
            continue;
        if (line > last + 1)
            break;
        int x = 0;
        int y = 0;
        if (X(line, x) && Y(values[k], y))
            strip.Add(x, y);
        else
            strip.Flush();
    }
    strip.Flush();
}

void SignalWindow2D::DrawMarkedXYCurve(CDC& dc, CBrush* brush, CPen* pen, const double* xs, const double* ys,
                                       const uint8_t* flags, int first, int last)
{
    SetFinder(std::make_unique<Pt2Cursor2D>(this, xs, ys, first, last));
    if (xs == nullptr || ys == nullptr || flags == nullptr)
        return;
    // Only points with bit 0 of their flag set are circled and joined; px and py carry the last
    // such point from one pass to the next.
    DcObjectsScope scope(dc, pen);
    if (brush != nullptr)
        dc.SelectObject(brush);
    constexpr int kRadius = 5;
    bool started = false;
    int px = 0;
    int py = 0;
    for (int i = first; i <= last; ++i) {
        const bool flagged = (flags[i] & 1) != 0;
        if (!started) {
            // Leading unflagged points, and flagged ones with no pixel, are
            // left out until the first one to join from.
            if (!flagged || !X(xs[i], px) || !Y(ys[i], py))
                continue;
            started = true;
            Circle(dc, px, py, kRadius);
            continue;
        }
        const int fromX = px;
        const int fromY = py;
        X(xs[i], px); // a missing pixel keeps the previous one
        Y(ys[i], py);
        // X and Y have already written to px and py, so an unflagged point must restore them; the
        // next line would otherwise start from a point that is not marked.
        if (!flagged) {
            px = fromX;
            py = fromY;
            continue;
        }
        dc.MoveTo(fromX, fromY);
        dc.LineTo(px, py);
        Circle(dc, px, py, kRadius);
    }
}

void SignalWindow2D::DrawTrendCurve(CDC& dc, const CurveStyle& style, const double* xs, const double* ys,
                                    int first, int last, bool showDots)
{
    SetFinder(std::make_unique<Pt2Cursor2D>(this, xs, ys, first, last));
    if (xs == nullptr || ys == nullptr)
        return;
    DcObjectsScope scope(dc);
    SelectStyle(dc, style);
    constexpr int kRadius = 3;
    const int span = std::abs(abscissa.pixelEnd() - abscissa.pixelStart());
    // Dots are drawn only while the points are on average more than two pixels apart: on an 800
    // pixel axis last - first must be below 400. The difference is taken in long long so that
    // extreme indices cannot overflow.
    const bool dots = showDots && static_cast<long long>(last) - first < span / 2;
    bool inStroke = false;
    for (int i = first; i <= last; ++i) {
        int x = 0;
        int y = 0;
        if (!X(xs[i], x) || !Y(ys[i], y)) {
            inStroke = false;
            continue;
        }
        // The start of a stroke gets its dot even when dots are off, since a point between two
        // missing ones has no line to show it.
        if (!inStroke) {
            dc.MoveTo(x, y);
            Circle(dc, x, y, kRadius);
            inStroke = true;
            continue;
        }
        dc.LineTo(x, y);
        if (dots)
            Circle(dc, x, y, kRadius);
        dc.MoveTo(x, y);
    }
}

void SignalWindow2D::DrawTrendCurveWithLimits(CDC& dc, const CurveStyle& style, const double* xs,
                                              const double* ys, int first, int last, bool showPoints,
                                              const TrendLimitsStyle* limits)
{
    SetFinder(std::make_unique<Pt2Cursor2D>(this, xs, ys, first, last));
    DcObjectsScope scope(dc);
    // The limit lines come first so that the curve and its points lie on top of them. They are
    // drawn even when there is no data; a line without a pen or with its level off the ordinate is
    // skipped.
    if (limits != nullptr) {
        for (const TrendLimitsStyle::Line& line : limits->LimitLines()) {
            int y = 0;
            if (line.pen == nullptr || !Y(line.level, y))
                continue;
            dc.SelectObject(line.pen);
            dc.MoveTo(plotRect.left, y);
            dc.LineTo(plotRect.right, y);
        }
    }
    SelectStyle(dc, style);
    if (xs == nullptr || ys == nullptr || first > last)
        return;
    // With more points than pixel columns the dense reduction is used, and the points are not
    // coloured by the limits. On a plot 1000 wide, 1001 points still take the full path, because
    // last - first is then 1000.
    if (static_cast<long long>(last) - first > plotRect.Width()) {
        BuildDenseXYStrokes(abscissa, ordinate, xs, ys, first, last, strokes_);
        DrawStrokes(dc, strokes_);
        // A dot where each stroke starts, lone points included.
        bool inStroke = false;
        for (int i = first; i <= last; ++i) {
            int x = 0;
            int y = 0;
            const bool present = X(xs[i], x) && Y(ys[i], y);
            if (present && !inStroke)
                Circle(dc, x, y, 3);
            inStroke = present;
        }
        return;
    }
    BuildXYStrokes(abscissa, ordinate, xs, ys, first, last, strokes_);
    DrawStrokes(dc, strokes_);
    bool firstPoint = true;
    for (int i = first; i <= last; ++i) {
        int x = 0;
        int y = 0;
        if (!X(xs[i], x) || !Y(ys[i], y))
            continue;
        // Without showPoints the first point that has a pixel still gets its dot, and the loop
        // ends at the next one.
        if (!firstPoint && !showPoints)
            break;
        firstPoint = false;
        // The limits may choose a brush from the point's own values, and the style's brush comes
        // second. It is selected anew for each point, because the previous one may have left
        // another brush in place.
        CBrush* brush = limits != nullptr ? limits->PointBrush(xs[i], ys[i]) : nullptr;
        dc.SelectObject(brush != nullptr         ? brush
                        : style.brush != nullptr ? style.brush
                                                 : dc.GetCurrentBrush());
        Circle(dc, x, y, 5);
    }
}

void SignalWindow2D::DrawOrbitArrow(CDC& dc, CPen* pen, const double* xs, const double* ys, int count,
                                    double low, double high, int length)
{
    if (xs == nullptr || ys == nullptr || count < 2)
        return;
    // The direction is taken from the first point more than a tenth of the range away from the
    // start, so that jitter between close samples does not turn the arrow. For -50 to 50 the reach
    // is 10. If no point gets that far, the last one is used.
    const double reach = std::abs(high - low) / 10;
    int k = 1;
    while (k < count - 1 && std::hypot(xs[k] - xs[0], ys[k] - ys[0]) <= reach)
        ++k;
    const double dx = xs[k] - xs[0];
    const double dy = ys[k] - ys[0];
    // Without any displacement there is no direction, so no arrow is drawn.
    if (dx == 0 && dy == 0)
        return;
    int tx = 0;
    int ty = 0;
    if (!X(xs[0], tx) || !Y(ys[0], ty))
        return;
    const double theta = std::atan2(dy, dx);
    // Pixel at a given length and angle from the arrow's tail. The sine is subtracted because rows
    // grow downwards while the ordinate grows upwards.
    const auto at = [&](int len, double angle) {
        return POINT{static_cast<LONG>(tx + std::lround(len * std::cos(angle))),
                     static_cast<LONG>(ty - std::lround(len * std::sin(angle)))};
    };
    const POINT a = at(length, theta);
    // The barbs end at four fifths of the length, measured from the tail and turned by 0.2 radians
    // to either side: for length 20 they lie 16 pixels out, about 3 off the shaft.
    const int headLength = length - length / 5;
    const POINT b = at(headLength, theta - 0.2);
    const POINT c = at(headLength, theta + 0.2);
    DcObjectsScope scope(dc, pen);
    dc.MoveTo(tx, ty);
    dc.LineTo(a.x, a.y);
    dc.LineTo(b.x, b.y);
    // The first barb moved the pen away from the tip, so it returns there before drawing the
    // second.
    dc.MoveTo(a.x, a.y);
    dc.LineTo(c.x, c.y);
}

void SignalWindow2D::DrawKeyphasorMarks(CDC& dc, CPen* pen, const double* xs, const double* ys,
                                        const uint8_t* flags, int first, int last)
{
    if (xs == nullptr || ys == nullptr || flags == nullptr)
        return;
    DcObjectsScope scope(dc, pen);
    const int h = GetPlotMetrics().labelTextHeight;
    for (int i = first; i <= last; ++i) {
        int x = 0;
        int y = 0;
        if ((flags[i] & 1) == 0 || !X(xs[i], x) || !Y(ys[i], y))
            continue;
        // The angle is that of the point seen from the data origin, so a mark points straight away
        // from (0, 0), one label height long.
        const double phi = std::atan2(ys[i], xs[i]);
        POINT end{static_cast<LONG>(x + std::lround(h * std::cos(phi))),
                  static_cast<LONG>(y - std::lround(h * std::sin(phi)))};
        // A mark that would leave the plot is turned round to point inwards: with h = 14, a point
        // at x = 790 and angle 0 in a plot ending at 800, the end moves from 804 to 776.
        if (!plotRect.PtInRect(end))
            end = POINT{static_cast<LONG>(x - std::lround(h * std::cos(phi))),
                        static_cast<LONG>(y + std::lround(h * std::sin(phi)))};
        dc.MoveTo(x, y);
        dc.LineTo(end.x, end.y);
    }
}

void SignalWindowCircular::DrawCircularMarks(CDC& dc, CPen* pen, const uint8_t* flags, const double* angles,
                                             int first, int last)
{
    if (flags == nullptr || angles == nullptr)
        return;
    DcObjectsScope scope(dc, pen);
    // Marks run from the rim towards the centre, one label height long: radius 200 and height 14
    // give 200 to 186. The angles are in radians and grow counterclockwise, with zero to the
    // right.
    const int inner = outerRadius - GetPlotMetrics().labelTextHeight;
    for (int i = first; i <= last; ++i) {
        if ((flags[i] & 1) == 0 || !std::isfinite(angles[i]))
            continue;
        const double c = std::cos(angles[i]);
        const double s = std::sin(angles[i]);
        dc.MoveTo(static_cast<int>(centre.x + std::lround(outerRadius * c)),
                  static_cast<int>(centre.y - std::lround(outerRadius * s)));
        dc.LineTo(static_cast<int>(centre.x + std::lround(inner * c)),
                  static_cast<int>(centre.y - std::lround(inner * s)));
    }
}
