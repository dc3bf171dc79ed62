// Lines, shapes, fills, pixels and blits of the device context.

#include "platform/gui/gdi_raster.h"
#include "platform/gui/textlog.h"

#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------- the pixel writer

namespace
{
// The value 31/64 is 0.484375, slightly under half a pixel. A fill spanning 0 to 3 moves to
// 0.484375..3.484375 and takes the pixel centres 0.5, 1.5 and 2.5, so pixels 0, 1 and 2. With a
// full half, both edges would land exactly on pixel centres, and Qt's rule would take the right
// one instead of the left.
constexpr double kQtToGdiShift = 31.0 / 64.0;
}

// Each early return leaves active_ false, which turns plot() and finish() into no-ops; callers
// test active() before they ask for painter(). `bounds` has to enclose everything that will be
// drawn, since output is cut to box_. For mixing modes other than R2_COPYPEN, drawing collects in
// a scratch image and meets the target once, in finish().
GdiRaster::GdiRaster(DcState* st, int rop2, const QRect& bounds, gui::TextMark mark, const QRegion& cover)
    : st_(st), rop_(rop2)
{
    if (!st_ || rop_ == R2_NOP)
        return;
    target_ = st_->target();
    if (!target_ || target_->isNull())
        return;
    clip_ = st_->drawable();
    box_ = clip_.boundingRect() & bounds;
    if (box_.isEmpty())
        return;
    // With a single clip rectangle, box_ already lies inside the clip, so inClip() can stop after
    // the box test. Otherwise the rectangles are kept in a vector for the per-pixel scan.
    simpleClip_ = clip_.rectCount() == 1;
    if (!simpleClip_)
        clipRects_.assign(clip_.begin(), clip_.end());
    scratchMode_ = rop_ != R2_COPYPEN;
    if (scratchMode_) {
        scratch_ = QImage(box_.size(), QImage::Format_ARGB32);
        if (scratch_.isNull())
            return;
        // Alpha 0 marks a scratch pixel as untouched. finish() skips such pixels, so the image
        // must start out cleared.
        scratch_.fill(0);
    }
    active_ = true;
    // The cover region is passed on for R2_COPYPEN alone, because in other modes the result can
    // still depend on what was there before. It is cut to the clip, since nothing outside that
    // gets painted.
    if (gui::current_text_log())
        watch_.emplace(target_, box_, mark, rop_ == R2_COPYPEN ? (cover & clip_) : QRegion());
}

// Commits whatever is pending, so drawing functions finish their work simply by letting the raster
// go out of scope.
GdiRaster::~GdiRaster()
{
    finish();
}

bool GdiRaster::inClip(int x, int y) const
{
    if (!box_.contains(x, y))
        return false;
    if (simpleClip_)
        return true;
    for (const QRect& r : clipRects_) {
        if (r.contains(x, y))
            return true;
    }
    return false;
}

// Coordinates are device pixels, and points outside the box are dropped. In scratch mode the exact
// clip is not tested here, because finish() tests it while merging.
void GdiRaster::plot(int x, int y, QRgb color)
{
    if (!active_ || !box_.contains(x, y))
        return;
    // The scan line is written directly, so an open QPainter on the same image has to be ended
    // first. A reference obtained earlier from painter() is invalid after this call; a later
    // painter() call makes a new one.
    endPainter();
    if (scratchMode_) {
        // The scratch image starts at the box's top-left corner, hence the subtraction. The forced
        // alpha marks the pixel as drawn, so that even black ink differs from an untouched pixel.
        reinterpret_cast<QRgb*>(scratch_.scanLine(y - box_.y()))[x - box_.x()] = color | 0xFF000000u;
        return;
    }
    if (!inClip(x, y))
        return;
    reinterpret_cast<QRgb*>(target_->scanLine(y))[x] = color | 0xFF000000u;
}

// Created on first use and kept until endPainter(). Call it only on an active raster, as an
// inactive one may have no image to paint on. The two translations add up, so callers draw in
// device coordinates in both modes.
QPainter& GdiRaster::painter()
{
    if (!painter_) {
        if (scratchMode_) {
            painter_ = std::make_unique<QPainter>(&scratch_);
            painter_->translate(-box_.topLeft());
        } else {
            painter_ = std::make_unique<QPainter>(target_);
            // Direct drawing needs the exact clip on the painter. The scratch branch sets none,
            // because its pixels pass through inClip() in finish().
            painter_->setClipRegion(clip_ & QRegion(box_));
        }
        // Without antialiasing, a solid fill leaves a scratch pixel either untouched or fully
        // drawn, which is what the alpha test in finish() relies on.
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setPen(Qt::NoPen);
        // Qt's aliased fills cover a pixel when its centre lies inside the
        // shape or on its bottom or right edge; GDI fills take the pixel's
        // top-left point with the top and left edges inside. Moving shapes
        // by just under half a pixel turns the one rule into the other.
        painter_->translate(kQtToGdiShift, kQtToGdiShift);
    }
    return *painter_;
}

void GdiRaster::endPainter()
{
    painter_.reset();
}

// Runs its work once: active_ is cleared on the first call, so the destructor does nothing more
// after an explicit finish().
void GdiRaster::finish()
{
    if (!active_)
        return;
    // The painter must have ended before the scratch pixels are read back below.
    endPainter();
    active_ = false;
    if (!scratchMode_) {
        watch_.reset();
        return;
    }
    for (int y = 0; y < box_.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(scratch_.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(target_->scanLine(box_.y() + y)) + box_.x();
        for (int x = 0; x < box_.width(); ++x) {
            if (qAlpha(s[x]) == 0 || !inClip(box_.x() + x, box_.y() + y))
                continue;
            // Fill and outline have already overwritten one another in the scratch image, so each
            // target pixel is combined once with the final colour. Mixing them one after the other
            // would, under an XOR mode for example, change the overlapping pixels twice.
            d[x] = gdi_rop2(rop_, s[x], d[x]);
        }
    }
    watch_.reset();
}

// ---------------------------------------------------------------- pens and brushes

namespace
{

// The cast gives null when the selected object is missing or is no pen. pen_draws() accepts that
// null, and current_brush() and brush_fills() work as the same kind of pair.
const PenData* current_pen(const DcState* st)
{
    return dynamic_cast<const PenData*>(st->a.pen.get());
}
const BrushData* current_brush(const DcState* st)
{
    return dynamic_cast<const BrushData*>(st->a.brush.get());
}

bool pen_draws(const PenData* pen)
{
    return pen && !pen->isNull();
}
bool brush_fills(const BrushData* brush)
{
    return brush && !brush->isNull();
}

// What a fill of `area` with `brush` paints over entirely: all of it for a
// solid brush, nothing for a pattern that lets the ground show through.
QRegion opaque_cover(const BrushData* brush, const QPainterPath& area)
{
    if (!brush_fills(brush) || brush->style != BS_SOLID || area.isEmpty())
        return QRegion();
    return QRegion(area.toFillPolygon().toPolygon(), area.fillRule());
}

// Dash patterns of one-pixel pens, in pixels on and off.
struct Dashes {
    const int* steps;
    int count;
};

// The lengths alternate between on and off, starting with on, and every table has an even count so
// that the pattern joins up when it wraps. PS_DASHDOT, for instance, repeats after 9 + 6 + 3 + 6 =
// 24 pixels. Null steps stand for an unbroken line.
Dashes cosmetic_dashes(int style)
{
    static const int dash[] = {18, 6};
    static const int dot[] = {3, 3};
    static const int dashDot[] = {9, 6, 3, 6};
    static const int dashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (style & PS_STYLE_MASK) {
    case PS_DASH:
        return {dash, 2};
    case PS_DOT:
        return {dot, 2};
    case PS_DASHDOT:
        return {dashDot, 4};
    case PS_DASHDOTDOT:
        return {dashDotDot, 6};
    default:
        return {nullptr, 0};
    }
}

// Walks a pen's dash pattern pixel by pixel along a line or outline.
class DashWalker
{
  public:
    explicit DashWalker(int style) : d_(cosmetic_dashes(style))
    {
        if (d_.steps)
            left_ = d_.steps[0];
    }
    // Whether the next pixel is drawn (on) or a gap.
    bool next()
    {
        // A solid pen has no table and a count of 0, so it has to leave before the modulo below.
        if (!d_.steps)
            return true;
        // Even entries are ink and odd ones gaps. For PS_DOT, three calls return true, then index_
        // becomes 1 and three return false, after which index_ wraps to 0.
        const bool on = (index_ % 2) == 0;
        if (--left_ == 0) {
            index_ = (index_ + 1) % d_.count;
            left_ = d_.steps[index_];
        }
        return on;
    }

  private:
    Dashes d_;
    int index_ = 0;
    int left_ = 0;
};

// One-pixel line from (x0, y0) towards (x1, y1), the last point left out.
template <class Plot> void thin_line(int x0, int y0, int x1, int y1, Plot plot)
{
    const int dx = std::abs(x1 - x0);
    const int sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0);
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0;
    int y = y0;
    while (x != x1 || y != y1) {
        // Plotting before stepping includes the start and leaves out the end. Joined segments
        // therefore draw their shared vertex once, and dash counting sees it once.
        plot(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
QPoint rounded(const QPointF& p)
{
    return QPoint(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
}

// Draws the outline through `points` (device pixels) with a one-pixel pen;
// a closed outline also joins the last point to the first and so draws
// every vertex.
void thin_outline(GdiRaster& raster, const DcState* st, const PenData* pen, const QPolygonF& points,
                  bool closed)
{
    if (points.isEmpty())
        return;
    DashWalker dashes(pen->style);
    const QRgb ink = qrgb_of(pen->color);
    const QRgb gap = qrgb_of(st->a.bkColor);
    const bool opaqueGaps = st->a.bkMode == OPAQUE;
    // Gap pixels take the background colour in OPAQUE mode and are otherwise left alone. next()
    // has to run once per pixel in either case to keep the pattern moving.
    auto plot = [&](int x, int y) {
        if (dashes.next())
            raster.plot(x, y, ink);
        else if (opaqueGaps)
            raster.plot(x, y, gap);
    };
    QPoint from = rounded(points[0]);
    for (int i = 1; i < points.size(); ++i) {
        const QPoint to = rounded(points[i]);
        thin_line(from.x(), from.y(), to.x(), to.y(), plot);
        from = to;
    }
    if (closed) {
        const QPoint first = rounded(points[0]);
        // If the caller repeated the first point at the end, the outline is already closed and no
        // joining segment is needed. A lone point would yield no segment at all, so it is plotted
        // by itself.
        if (from != first)
            thin_line(from.x(), from.y(), first.x(), first.y(), plot);
        else if (points.size() == 1)
            plot(first.x(), first.y());
    }
}

Qt::PenCapStyle qt_cap(int style)
{
    switch (style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_FLAT:
        return Qt::FlatCap;
    case PS_ENDCAP_SQUARE:
        return Qt::SquareCap;
    default:
        return Qt::RoundCap;
    }
}

Qt::PenJoinStyle qt_join(int style)
{
    switch (style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL:
        return Qt::BevelJoin;
    case PS_JOIN_MITER:
        return Qt::MiterJoin;
    default:
        return Qt::RoundJoin;
    }
}

// Used for wide strokes, where Qt measures the dashes in pen widths. One-pixel pens use the fixed
// pixel tables of cosmetic_dashes() instead. Other styles, PS_INSIDEFRAME among them, come out
// solid.
Qt::PenStyle qt_dash(int style)
{
    switch (style & PS_STYLE_MASK) {
    case PS_DASH:
        return Qt::DashLine;
    case PS_DOT:
        return Qt::DotLine;
    case PS_DASHDOT:
        return Qt::DashDotLine;
    case PS_DASHDOTDOT:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

// The area a wide pen covers along `centre` (device pixels, centres of
// pixels at integer points).
QPainterPath wide_stroke(const PenData* pen, const QPainterPath& centre, double widthScale)
{
    QPainterPathStroker stroker;
    stroker.setWidth(pen->width * widthScale);
    stroker.setCapStyle(qt_cap(pen->style));
    stroker.setJoinStyle(qt_join(pen->style));
    stroker.setDashPattern(qt_dash(pen->style));
    QPainterPath area = stroker.createStroke(centre);
    // A stroke's outline can overlap itself at joins and crossings. The winding rule keeps those
    // parts filled, where the odd-even rule would punch holes in them.
    area.setFillRule(Qt::WindingFill);
    return area;
}

// The square root of the area factor serves as one scale for pen widths. Scaling by 2 and 3 gives
// about 2.45, while a pure rotation or mirroring gives 1.
double transform_scale(const QTransform& t)
{
    return std::sqrt(std::abs(t.determinant()));
}

// Qt's pattern brushes paint just the hatch lines, so the ground shows between them unless
// fill_area() has laid the background colour first.
QBrush qt_brush(const BrushData* brush)
{
    const QColor c = qcolor_of(brush->color);
    if (brush->style != BS_HATCHED)
        return QBrush(c);
    switch (brush->hatch) {
    case HS_HORIZONTAL:
        return QBrush(c, Qt::HorPattern);
    case HS_VERTICAL:
        return QBrush(c, Qt::VerPattern);
    case HS_FDIAGONAL:
        return QBrush(c, Qt::FDiagPattern);
    case HS_BDIAGONAL:
        return QBrush(c, Qt::BDiagPattern);
    case HS_CROSS:
        return QBrush(c, Qt::CrossPattern);
    default:
        return QBrush(c, Qt::DiagCrossPattern);
    }
}

// Fills a device-space area with a brush (hatches over the background
// colour in OPAQUE mode).
void fill_area(GdiRaster& raster, const DcState* st, const BrushData* brush, const QPainterPath& area)
{
    if (!brush_fills(brush) || !raster.active())
        return;
    QPainter& p = raster.painter();
    // The background goes in before the hatch lines. Under a mixing mode both passes land in the
    // scratch image, so the pair still mixes with the target once.
    if (brush->style == BS_HATCHED && st->a.bkMode == OPAQUE)
        p.fillPath(area, qcolor_of(st->a.bkColor));
    p.fillPath(area, qt_brush(brush));
}

// Takes in pixels beyond the exact shape, leaving room for the shift in painter() and for edge
// pixels. A shape spanning 0..10 with margin 1 gives pixels -2..12. polygon_bounds() does the same
// for point lists.
QRect path_bounds(const QPainterPath& path, int margin)
{
    return path.boundingRect().toAlignedRect().adjusted(-margin - 1, -margin - 1, margin + 2, margin + 2);
}

QRect polygon_bounds(const QPolygonF& poly, int margin)
{
    return poly.boundingRect().toAlignedRect().adjusted(-margin - 1, -margin - 1, margin + 2, margin + 2);
}

// The outline of a figure: a polygon (device space) for wide pens and for
// one-pixel pens on straight figures; for curved figures the edge pixels in
// drawing order, traced from the exact shape so that they come out
// symmetric.
struct Outline {
    QPolygonF polygon;
    bool closed = true;
    std::vector<QPoint> pixels;
};

// Plots traced outline pixels with the pen's dashes.
void thin_pixels(GdiRaster& raster, const DcState* st, const PenData* pen, const std::vector<QPoint>& pixels)
{
    DashWalker dashes(pen->style);
    const QRgb ink = qrgb_of(pen->color);
    const QRgb gap = qrgb_of(st->a.bkColor);
    const bool opaqueGaps = st->a.bkMode == OPAQUE;
    for (const QPoint& p : pixels) {
        if (dashes.next())
            raster.plot(p.x(), p.y(), ink);
        else if (opaqueGaps)
            raster.plot(p.x(), p.y(), gap);
    }
}

// Draws a figure: `interior` (device space) filled with the current brush
// when `fill`, then the outline with the current pen. Everything mixes with
// SetROP2.
void draw_figure(DcState* st, const QPainterPath& interior, const Outline& outline, bool fill,
                 double penScale = 1.0)
{
    const PenData* pen = current_pen(st);
    const BrushData* brush = current_brush(st);
    const bool drawsPen = pen_draws(pen) && !outline.polygon.isEmpty();
    const bool drawsFill = fill && brush_fills(brush);
    if (!drawsPen && !drawsFill)
        return;
    // A wide pen reaches beyond its centre line, so the box grows by the scaled width and one more
    // pixel: width 3 at scale 2 gives 7.
    const int margin = drawsPen ? static_cast<int>(std::ceil(pen->width * penScale)) + 1 : 1;
    QRect bounds = polygon_bounds(outline.polygon, margin);
    if (drawsFill)
        bounds |= path_bounds(interior, 1);
    // One raster spans fill and outline, which is what makes them mix with the target as a single
    // picture. Splitting them over two rasters would mix the shared edge pixels twice.
    GdiRaster raster(st, st->a.rop2, bounds, drawsFill ? gui::TextMark::Fill : gui::TextMark::Line,
                     drawsFill ? opaque_cover(brush, interior) : QRegion());
    if (!raster.active())
        return;
    // The fill comes first so that the pen overwrites it along the edge.
    if (drawsFill)
        fill_area(raster, st, brush, interior);
    if (!drawsPen)
        return;
    // A thin pen keeps its one-pixel line up to a scale of 1. Under an enlarging transform it goes
    // through the stroker like a wide one and grows with the figure.
    if (pen->thin() && penScale <= 1.0) {
        if (!outline.pixels.empty())
            thin_pixels(raster, st, pen, outline.pixels);
        else
            thin_outline(raster, st, pen, outline.polygon, outline.closed);
        return;
    }
    QPainterPath centre;
    centre.addPolygon(outline.polygon);
    if (outline.closed)
        centre.closeSubpath();
    raster.painter().fillPath(wide_stroke(pen, centre, penScale), qcolor_of(pen->color));
}

// Geometric angle of a point seen from a centre, y pointing up, in [0, 2 pi).
double angle_of(double x, double y, double cx, double cy)
{
    double a = std::atan2(-(y - cy), x - cx);
    if (a < 0)
        a += 2 * M_PI;
    return a;
}

// The pixels of a convex shape that lie inside it (boundary included) and
// have a four-neighbour outside, ordered counter-clockwise by angle around
// (cx, cy) starting at `from` (radians).
template <class Inside>
std::vector<QPoint> trace_edge(const QRect& box, Inside inside, double cx, double cy, double from = 0)
{
    struct Entry {
        double angle;
        double distance;
        QPoint p;
    };
    std::vector<Entry> edge;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (!inside(x, y))
                continue;
            if (inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) && inside(x, y + 1))
                continue;
            // Measuring from `from` makes that direction the start of the list. Pixels just
            // clockwise of it get angles near 2 pi and end up last.
            double a = angle_of(x, y, cx, cy) - from;
            if (a < 0)
                a += 2 * M_PI;
            edge.push_back({a, std::hypot(x - cx, y - cy), QPoint(x, y)});
        }
    }
    std::sort(edge.begin(), edge.end(), [](const Entry& a, const Entry& b) {
        // Edge pixels can share an angle, for example on a diagonal. The distance breaks the tie,
        // so the dash pattern falls the same way every time.
        return a.angle != b.angle ? a.angle < b.angle : a.distance < b.distance;
    });
    std::vector<QPoint> out;
    out.reserve(edge.size());
    for (const Entry& e : edge)
        out.push_back(e.p);
    return out;
}

// Inside test of the ellipse through the pixel centres left..right-1 and
// top..bottom-1 (index space), boundary included.
struct EllipseShape {
    double cx, cy, rx, ry;
    EllipseShape(const QRectF& r)
        : cx(r.center().x()), cy(r.center().y()), rx(r.width() / 2.0), ry(r.height() / 2.0)
    {
    }
    bool operator()(int x, int y) const
    {
        const double dx = x - cx;
        const double dy = y - cy;
        // A figure one pixel wide has radius 0. Only its own column then counts as inside, and the
        // value 2.0 puts any other column out without dividing by zero.
        const double tx = rx > 0 ? (dx * dx) / (rx * rx) : (std::abs(dx) < 1e-9 ? 0.0 : 2.0);
        const double ty = ry > 0 ? (dy * dy) / (ry * ry) : (std::abs(dy) < 1e-9 ? 0.0 : 2.0);
        return tx + ty <= 1.0 + 1e-9;
    }
};

// Inside test of a rectangle with elliptic corners of radii (ex, ey).
struct RoundRectShape {
    QRectF r;
    double ex, ey;
    bool operator()(int x, int y) const
    {
        if (x < r.left() - 1e-9 || x > r.right() + 1e-9 || y < r.top() - 1e-9 || y > r.bottom() + 1e-9)
            return false;
        // The point is compared with the nearest corner centre, and along the straight parts the
        // difference is 0. With an edge at 0 and radii of 3, pixel (0,0) gives 1 + 1 and is cut
        // off, while (1,1) gives 4/9 + 4/9 and stays.
        const double cx = x < r.left() + ex ? r.left() + ex : (x > r.right() - ex ? r.right() - ex : x);
        const double cy = y < r.top() + ey ? r.top() + ey : (y > r.bottom() - ey ? r.bottom() - ey : y);
        const double dx = x - cx;
        const double dy = y - cy;
        const double tx = ex > 0 ? dx * dx / (ex * ex) : 0.0;
        const double ty = ey > 0 ? dy * dy / (ey * ey) : 0.0;
        return tx + ty <= 1.0 + 1e-9;
    }
};

// Growing the box is required: an outline through pixels 0..4 is a rectangle of width 4, which as
// a QRect holds just 0..3. Without the extra pixel, the last column and row would never be traced.
QRect trace_box(const QRectF& r)
{
    return r.toAlignedRect().adjusted(-1, -1, 1, 1);
}

// The outline polygons of a path (device space).
QPolygonF flatten_closed(const QPainterPath& path)
{
    const QList<QPolygonF> parts = path.toSubpathPolygons();
    return parts.isEmpty() ? QPolygonF() : parts.first();
}

// For left 2 and right 7 the rectangle spans 2..6. A fill of it covers pixels 2..5 and the pen
// adds column 6, so a figure drawn without a pen comes out one column and one row smaller.
QRectF figure_rect(int left, int top, int right, int bottom)
{
    // The outline runs through the pixels left..right-1 and top..bottom-1.
    return QRectF(left, top, right - 1 - left, bottom - 1 - top);
}

// The rectangle the outline runs through, moved inside for PS_INSIDEFRAME
// so that a wide pen stays within left..right-1.
QRectF outline_rect(const PenData* pen, int left, int top, int right, int bottom)
{
    QRectF r = figure_rect(left, top, right, bottom);
    if (pen && (pen->style & PS_STYLE_MASK) == PS_INSIDEFRAME && pen->width > 1) {
        // With width 5 on 0..20 the inset is 2, so the centre line runs from 2 to 17. The stroke
        // then covers pixels 0..4 on the left and 15..19 on the right, within the figure.
        const double inset = (pen->width - 1) / 2.0;
        r.adjust(inset, inset, -inset, -inset);
    }
    return r;
}

void normalize(int& left, int& top, int& right, int& bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

} // namespace

// ---------------------------------------------------------------- lines

CPoint CDC::MoveTo(int x, int y)
{
    if (!st_)
        return CPoint();
    const CPoint old(st_->a.position);
    st_->a.position = POINT{x, y};
    return old;
}

CPoint CDC::GetCurrentPosition() const
{
    return st_ ? CPoint(st_->a.position) : CPoint();
}

// The current position moves to the end point whether or not anything is drawn. It is stored in
// logical coordinates, and Polyline() applies the world transform. The end pixel stays undrawn, so
// a following LineTo() starts on it.
BOOL CDC::LineTo(int x, int y)
{
    if (!st_)
        return FALSE;
    const POINT points[2] = {st_->a.position, POINT{x, y}};
    st_->a.position = POINT{x, y};
    return Polyline(points, 2);
}

// The points are mapped before drawing, so a thin line is stepped in device pixels. The current
// position is neither used nor changed.
BOOL CDC::Polyline(const POINT* points, int count)
{
    if (!st_ || !points || count < 2)
        return FALSE;
    const QTransform world = gdi_world(st_.get());
    QPolygonF line;
    for (int i = 0; i < count; ++i)
        line << world.map(QPointF(points[i].x, points[i].y));
    Outline outline;
    outline.polygon = line;
    outline.closed = false;
    draw_figure(st_.get(), QPainterPath(), outline, false, transform_scale(world));
    return TRUE;
}

BOOL CDC::PolyPolyline(const POINT* points, const DWORD* counts, int polylines)
{
    if (!st_ || !points || !counts || polylines <= 0)
        return FALSE;
    for (int i = 0; i < polylines; ++i) {
        // Runs shorter than two points draw nothing, yet the pointer still moves past them, so
        // later runs keep their places.
        Polyline(points, static_cast<int>(counts[i]));
        points += counts[i];
    }
    return TRUE;
}

// ---------------------------------------------------------------- shapes

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    if (!st_)
        return FALSE;
    normalize(left, top, right, bottom);
    if (right - left < 1 || bottom - top < 1)
        return TRUE;
    const QTransform world = gdi_world(st_.get());
    QPainterPath interior;
    interior.addRect(figure_rect(left, top, right, bottom));
    const QRectF o = outline_rect(current_pen(st_.get()), left, top, right, bottom);
    Outline outline;
    outline.polygon << o.topLeft() << o.topRight() << o.bottomRight() << o.bottomLeft();
    // Mapping the four corners instead of a rectangle lets the outline follow a rotation or shear.
    outline.polygon = world.map(outline.polygon);
    draw_figure(st_.get(), world.map(interior), outline, true, transform_scale(world));
    return TRUE;
}

BOOL CDC::RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    if (!st_)
        return FALSE;
    normalize(left, top, right, bottom);
    if (right - left < 1 || bottom - top < 1)
        return TRUE;
    const QTransform world = gdi_world(st_.get());
    // The ellipse sizes are full diameters. They are limited to the figure's extent and then
    // halved, so a width of 30 on a figure 20 wide gives a radius of 10.
    const double rx = std::min(std::abs(ellipseWidth), right - left) / 2.0;
    const double ry = std::min(std::abs(ellipseHeight), bottom - top) / 2.0;
    QPainterPath interior;
    interior.addRoundedRect(figure_rect(left, top, right, bottom), rx, ry);
    const QRectF o = outline_rect(current_pen(st_.get()), left, top, right, bottom);
    QPainterPath path;
    path.addRoundedRect(o, rx, ry);
    Outline outline;
    outline.polygon = world.map(flatten_closed(path));
    // Edge tracing works on untransformed pixel positions, so it applies only with an identity
    // transform. Otherwise the pixel list stays empty, and a thin pen follows the flattened
    // polygon.
    if (world.isIdentity())
        outline.pixels = trace_edge(trace_box(o), RoundRectShape{o, rx, ry}, o.center().x(), o.center().y());
    draw_figure(st_.get(), world.map(interior), outline, true, transform_scale(world));
    return TRUE;
}

// Same scheme as RoundRect(): a path for the fill and for wide or transformed outlines, and traced
// pixels for thin pens. Tracing starts at the rightmost pixel and runs counter-clockwise, which is
// where the dashes begin.
BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    if (!st_)
        return FALSE;
    normalize(left, top, right, bottom);
    if (right - left < 1 || bottom - top < 1)
        return TRUE;
    const QTransform world = gdi_world(st_.get());
    QPainterPath interior;
    interior.addEllipse(figure_rect(left, top, right, bottom));
    const QRectF o = outline_rect(current_pen(st_.get()), left, top, right, bottom);
    QPainterPath path;
    path.addEllipse(o);
    Outline outline;
    outline.polygon = world.map(flatten_closed(path));
    if (world.isIdentity()) {
        const EllipseShape shape(o);
        outline.pixels = trace_edge(trace_box(o), shape, shape.cx, shape.cy);
    }
    draw_figure(st_.get(), world.map(interior), outline, true, transform_scale(world));
    return TRUE;
}

namespace
{

enum class ArcKind { Arc, Pie, Chord };

struct ArcGeometry {
    double cx, cy, rx, ry;
    double startAngle, sweep; // geometric, counter-clockwise, radians
    QPolygonF points;         // along the arc, index space
};

// The counter-clockwise arc of the ellipse through pixels left..right-1,
// top..bottom-1 between the radials through `start` and `end`; equal
// radials give the whole ellipse.
ArcGeometry arc_geometry(int left, int top, int right, int bottom, POINT start, POINT end)
{
    ArcGeometry g;
    g.cx = (left + right - 1) / 2.0;
    g.cy = (top + bottom - 1) / 2.0;
    g.rx = (right - 1 - left) / 2.0;
    g.ry = (bottom - 1 - top) / 2.0;
    g.startAngle = angle_of(start.x, start.y, g.cx, g.cy);
    g.sweep = angle_of(end.x, end.y, g.cx, g.cy) - g.startAngle;
    while (g.sweep <= 1e-9)
        g.sweep += 2 * M_PI;
    // Points on the ellipse by its parameter, which differs from the
    // geometric angle unless the ellipse is a circle.
    auto param = [&](double a) { return std::atan2(g.rx * std::sin(a), g.ry * std::cos(a)); };
    const double t1 = param(g.startAngle);
    double tSweep = param(g.startAngle + g.sweep) - t1;
    while (tSweep <= 1e-9)
        tSweep += 2 * M_PI;
    // On a full turn both ends have the same parameter, so rounding alone would decide the
    // difference. Setting it outright ensures the whole ellipse.
    if (g.sweep >= 2 * M_PI - 1e-9)
        tSweep = 2 * M_PI;
    // One step covers at most about two pixels along the curve, with no fewer than eight steps in
    // total. A full circle of radius 50 gets 158.
    const int steps = std::max(8, static_cast<int>(std::ceil(tSweep * std::max(g.rx, g.ry) / 2.0)));
    for (int i = 0; i <= steps; ++i) {
        const double t = t1 + tSweep * i / steps;
        g.points << QPointF(g.cx + g.rx * std::cos(t), g.cy - g.ry * std::sin(t));
    }
    return g;
}

// The traced edge pixels of the arc, in drawing order.
std::vector<QPoint> arc_pixels(const ArcGeometry& g)
{
    const QRectF r(g.cx - g.rx, g.cy - g.ry, 2 * g.rx, 2 * g.ry);
    const EllipseShape shape(r);
    std::vector<QPoint> all = trace_edge(trace_box(r), shape, g.cx, g.cy, g.startAngle);
    std::vector<QPoint> out;
    for (const QPoint& p : all) {
        double a = angle_of(p.x(), p.y(), g.cx, g.cy) - g.startAngle;
        if (a < 0)
            a += 2 * M_PI;
        if (a <= g.sweep + 1e-9)
            out.push_back(p);
    }
    return out;
}

// One-pixel line pixels from a to b, both ends included.
void append_line(std::vector<QPoint>& out, QPoint a, QPoint b)
{
    thin_line(a.x(), a.y(), b.x(), b.y(), [&](int x, int y) { out.emplace_back(x, y); });
    out.push_back(b);
}

BOOL draw_arc(DcState* st, ArcKind kind, int left, int top, int right, int bottom, POINT start, POINT end)
{
    if (!st)
        return FALSE;
    normalize(left, top, right, bottom);
    if (right - left < 1 || bottom - top < 1)
        return TRUE;
    const QTransform world = gdi_world(st);
    const ArcGeometry g = arc_geometry(left, top, right, bottom, start, end);
    QPolygonF points = g.points;
    Outline outline;
    const QPoint first = rounded(points.first());
    const QPoint last = rounded(points.last());
    const QPoint centre = rounded(QPointF(g.cx, g.cy));
    if (world.isIdentity()) {
        std::vector<QPoint> pixels;
        // The pieces are put together in drawing order: a pie runs from the centre to the arc's
        // start, along the arc and back, while a chord appends the straight line from end to
        // start.
        if (kind == ArcKind::Pie)
            append_line(pixels, centre, first);
        const std::vector<QPoint> arc = arc_pixels(g);
        pixels.insert(pixels.end(), arc.begin(), arc.end());
        if (kind == ArcKind::Pie)
            append_line(pixels, last, centre);
        else if (kind == ArcKind::Chord)
            append_line(pixels, last, first);
        outline.pixels = std::move(pixels);
    }
    // An arc is an open line, so it gets an empty interior and is never filled, whatever brush is
    // selected.
    if (kind == ArcKind::Arc) {
        outline.polygon = world.map(points);
        outline.closed = false;
        draw_figure(st, QPainterPath(), outline, false, transform_scale(world));
        return TRUE;
    }
    // Putting the centre first makes the closed polygon a wedge. Without it, closing the points
    // would give the chord's shape.
    if (kind == ArcKind::Pie)
        points.prepend(QPointF(g.cx, g.cy));
    QPainterPath interior;
    interior.addPolygon(points);
    interior.closeSubpath();
    outline.polygon = world.map(points);
    draw_figure(st, world.map(interior), outline, true, transform_scale(world));
    return TRUE;
}

} // namespace

// The arc runs counter-clockwise on screen from the direction of (x3, y3) to that of (x4, y4).
// Swapping the two points draws the remaining part of the ellipse.
BOOL CDC::Arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    return draw_arc(st_.get(), ArcKind::Arc, left, top, right, bottom, POINT{x3, y3}, POINT{x4, y4});
}
BOOL CDC::Arc(const RECT* r, POINT start, POINT end)
{
    return r ? Arc(r->left, r->top, r->right, r->bottom, start.x, start.y, end.x, end.y) : FALSE;
}
BOOL CDC::Pie(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    return draw_arc(st_.get(), ArcKind::Pie, left, top, right, bottom, POINT{x3, y3}, POINT{x4, y4});
}
BOOL CDC::Pie(const RECT* r, POINT start, POINT end)
{
    return r ? Pie(r->left, r->top, r->right, r->bottom, start.x, start.y, end.x, end.y) : FALSE;
}
BOOL CDC::Chord(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4)
{
    return draw_arc(st_.get(), ArcKind::Chord, left, top, right, bottom, POINT{x3, y3}, POINT{x4, y4});
}
BOOL CDC::Chord(const RECT* r, POINT start, POINT end)
{
    return r ? Chord(r->left, r->top, r->right, r->bottom, start.x, start.y, end.x, end.y) : FALSE;
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    // The address of the single count serves as a one-element array.
    return PolyPolygon(points, &count, 1);
}

BOOL CDC::PolyPolygon(const POINT* points, const int* counts, int polygons)
{
    if (!st_ || !points || !counts || polygons <= 0)
        return FALSE;
    const QTransform world = gdi_world(st_.get());
    QPainterPath interior;
    // The fill mode decides what happens where polygons overlap. With odd-even filling, a square
    // nested inside another becomes a hole; with winding it stays filled if both run the same way
    // round.
    interior.setFillRule(st_->a.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    std::vector<QPolygonF> outlines;
    const POINT* p = points;
    for (int i = 0; i < polygons; ++i) {
        // The raster does not exist yet, so a bad count anywhere in the list fails the call before
        // a single pixel changes.
        if (counts[i] < 2)
            return FALSE;
        QPolygonF poly;
        for (int k = 0; k < counts[i]; ++k)
            poly << world.map(QPointF(p[k].x, p[k].y));
        p += counts[i];
        interior.addPolygon(poly);
        interior.closeSubpath();
        outlines.push_back(poly);
    }
    // Fill once, then each outline, all mixed together.
    DcState* st = st_.get();
    const PenData* pen = current_pen(st);
    const BrushData* brush = current_brush(st);
    QRect bounds = path_bounds(interior, pen ? pen->width + 1 : 1);
    // A single raster takes in the fill and every outline, so edges that cross or coincide mix
    // with the target once.
    GdiRaster raster(st, st->a.rop2, bounds, brush_fills(brush) ? gui::TextMark::Fill : gui::TextMark::Line,
                     opaque_cover(brush, interior));
    if (!raster.active())
        return TRUE;
    fill_area(raster, st, brush, interior);
    if (!pen_draws(pen))
        return TRUE;
    const double scale = transform_scale(world);
    for (const QPolygonF& poly : outlines) {
        if (pen->thin() && scale <= 1.0) {
            thin_outline(raster, st, pen, poly, true);
            continue;
        }
        QPainterPath centre;
        centre.addPolygon(poly);
        centre.closeSubpath();
        raster.painter().fillPath(wide_stroke(pen, centre, scale), qcolor_of(pen->color));
    }
    return TRUE;
}

// ---------------------------------------------------------------- fills

namespace
{

QPainterPath device_rect_path(const DcState* st, const QRect& r)
{
    QPainterPath path;
    path.addRect(QRectF(r));
    return gdi_world(st).map(path);
}

// Fills a rectangle with a brush, whatever the mixing mode.
void fill_rect(DcState* st, const QRect& r, const BrushData* brush)
{
    if (!st || r.isEmpty() || !brush_fills(brush))
        return;
    const QPainterPath area = device_rect_path(st, r);
    GdiRaster raster(st, R2_COPYPEN, path_bounds(area, 1), gui::TextMark::Fill, opaque_cover(brush, area));
    fill_area(raster, st, brush, area);
}

// Sets the colour alone, so the style is whatever a default BrushData has.
void fill_rect_color(DcState* st, const QRect& r, COLORREF color)
{
    BrushData solid;
    solid.color = color;
    fill_rect(st, r, &solid);
}

// A RECT with swapped edges yields a negative size, which fill_rect() treats as empty. Callers
// that accept such input normalise the result themselves.
QRect rect_from(const RECT* r)
{
    return QRect(r->left, r->top, r->right - r->left, r->bottom - r->top);
}

// A negative extent reaches back from the origin without including it: x = 10 with cx = -1 gives
// column 9. Draw3dRect() depends on this.
QRect normalized(int x, int y, int cx, int cy)
{
    if (cx < 0) {
        x += cx;
        cx = -cx;
    }
    if (cy < 0) {
        y += cy;
        cy = -cy;
    }
    return QRect(x, y, cx, cy);
}

// Applies a raster operation over a device-space region: pattern = the
// DC's brush colour, no source.
void pattern_rop(DcState* st, const QRegion& area, DWORD rop)
{
    QImage* target = st->target();
    if (!target)
        return;
    // Bits 16 to 23 of a raster operation hold its truth table, which gdi_rop3() takes as the
    // code.
    const uint8_t code = static_cast<uint8_t>(rop >> 16);
    const BrushData* brush = current_brush(st);
    const QRgb pattern = brush_fills(brush) ? qrgb_of(brush->color) : 0xFF000000u;
    const QRegion todo = area & st->drawable();
    for (const QRect& r : todo) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* d = reinterpret_cast<QRgb*>(target->scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x)
                d[x] = gdi_rop3(code, pattern, 0, d[x]);
        }
    }
}

} // namespace

void CDC::FillRect(const RECT* rect, CBrush* brush)
{
    if (!st_ || !rect)
        return;
    fill_rect(st_.get(), rect_from(rect), gdi_data<BrushData>(brush));
}

void CDC::FrameRect(const RECT* rect, CBrush* brush)
{
    if (!st_ || !rect)
        return;
    const QRect r = rect_from(rect);
    if (r.isEmpty())
        return;
    const BrushData* b = gdi_data<BrushData>(brush);
    // Four strips one pixel thick form the frame. QRect's right() and bottom() name the last pixel
    // inside, so the frame stays within the rectangle. Corners are painted twice, which leaves no
    // trace because fill_rect() copies regardless of the mixing mode.
    fill_rect(st_.get(), QRect(r.left(), r.top(), r.width(), 1), b);
    fill_rect(st_.get(), QRect(r.left(), r.bottom(), r.width(), 1), b);
    fill_rect(st_.get(), QRect(r.left(), r.top(), 1, r.height()), b);
    fill_rect(st_.get(), QRect(r.right(), r.top(), 1, r.height()), b);
}

void CDC::InvertRect(const RECT* rect)
{
    if (!st_ || !rect)
        return;
    pattern_rop(st_.get(), QRegion(rect_from(rect)), DSTINVERT);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color)
{
    if (!st_ || !rect)
        return;
    // The background colour stays changed after the call, so later opaque text gaps, dashes and
    // hatches pick it up.
    SetBkColor(color);
    fill_rect_color(st_.get(), rect_from(rect).normalized(), color);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    if (!st_)
        return;
    SetBkColor(color);
    fill_rect_color(st_.get(), normalized(x, y, cx, cy), color);
}

void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (rect)
        Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft,
                   bottomRight);
}

// For 10 x 5 at the origin, the top strip covers columns 0..8 and the left one rows 0..3. The
// negative extents put the others on column 9 and row 4 at full length, so the top-right and
// bottom-left corners take the second colour. That colour is also left behind as the background
// colour.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

BOOL CDC::FillRgn(CRgn* region, CBrush* brush)
{
    auto* r = gdi_data<RgnData>(region);
    const BrushData* b = gdi_data<BrushData>(brush);
    if (!st_ || !r || !b)
        return FALSE;
    // An empty region or a brush that paints nothing counts as success, whereas a missing region
    // or brush object fails above.
    if (r->region.isEmpty() || !brush_fills(b))
        return TRUE;
    QPainterPath area;
    area.addRegion(r->region);
    area = gdi_world(st_.get()).map(area);
    GdiRaster raster(st_.get(), R2_COPYPEN, path_bounds(area, 1), gui::TextMark::Fill, opaque_cover(b, area));
    fill_area(raster, st_.get(), b, area);
    return TRUE;
}

BOOL CDC::FrameRgn(CRgn* region, CBrush* brush, int width, int height)
{
    auto* r = gdi_data<RgnData>(region);
    if (!st_ || !r || !gdi_data<BrushData>(brush) || width < 0 || height < 0)
        return FALSE;
    // The border: the region less what remains after shrinking it by
    // width pixels from the left and right and height from top and bottom.
    const QRegion& whole = r->region;
    // A region covering columns 0..9 with width 2 becomes 2..9 and 0..7 when shifted, which leaves
    // 2..7 in common. The border is then columns 0, 1, 8 and 9. Zero for both sizes leaves no
    // border.
    const QRegion inner = whole & whole.translated(width, 0) & whole.translated(-width, 0) &
                          whole.translated(0, height) & whole.translated(0, -height);
    CRgn border;
    // Creating an empty region first gives the object its RgnData, which the next line fills in.
    border.CreateRectRgn(0, 0, 0, 0);
    gdi_data<RgnData>(&border)->region = whole - inner;
    return FillRgn(&border, brush);
}

BOOL CDC::InvertRgn(CRgn* region)
{
    auto* r = gdi_data<RgnData>(region);
    if (!st_ || !r)
        return FALSE;
    pattern_rop(st_.get(), r->region, DSTINVERT);
    return TRUE;
}

BOOL CDC::PaintRgn(CRgn* region)
{
    if (!st_)
        return FALSE;
    return FillRgn(region, GetCurrentBrush());
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    if (!st_)
        return FALSE;
    const QRect r = normalized(x, y, width, height);
    if (r.isEmpty())
        return TRUE;
    // PATCOPY takes the brush route, which can draw hatches. Other operations need the old pixel
    // values and go through pattern_rop() with the plain brush colour.
    if (rop == PATCOPY) {
        fill_rect(st_.get(), r, current_brush(st_.get()));
        return TRUE;
    }
    pattern_rop(st_.get(), QRegion(r), rop);
    return TRUE;
}

// Handles the two rectangle modes and fails for others. The mesh is read as GRADIENT_RECT entries,
// whose two indices must lie below vertexCount. An entry with a bad index ends the call, and
// rectangles before it stay drawn.
BOOL CDC::GradientFill(const TRIVERTEX* vertices, DWORD vertexCount, const void* mesh, DWORD meshCount,
                       DWORD mode)
{
    if (!st_ || !vertices || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V))
        return FALSE;
    const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
    for (DWORD i = 0; i < meshCount; ++i) {
        if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount)
            return FALSE;
        const TRIVERTEX& a = vertices[rects[i].UpperLeft];
        const TRIVERTEX& b = vertices[rects[i].LowerRight];
        int left = a.x, top = a.y, right = b.x, bottom = b.y;
        // Only the axis of the gradient decides whether the colours trade places. The first colour
        // then belongs to the left or top edge, matching the normalised rectangle.
        const bool swapped = mode == GRADIENT_FILL_RECT_H ? left > right : top > bottom;
        const TRIVERTEX& from = swapped ? b : a;
        const TRIVERTEX& to = swapped ? a : b;
        normalize(left, top, right, bottom);
        const int steps = mode == GRADIENT_FILL_RECT_H ? right - left : bottom - top;
        if (steps <= 0 || top == bottom || left == right)
            continue;
        const QRect band(left, top, right - left, bottom - top);
        GdiRaster raster(st_.get(), R2_COPYPEN, band, gui::TextMark::Fill, QRegion(band));
        if (!raster.active())
            continue;
        QPainter& p = raster.painter();
        for (int k = 0; k < steps; ++k) {
            auto mix = [&](WORD c0, WORD c1) {
                // Vertex colours have 16 bits, and the shift keeps the upper eight. From 0 to
                // 0xFF00 over four steps the values are 0, 63, 127 and 191; k stops one short of
                // steps, so the end colour itself is not reached.
                return (static_cast<int>(c0) + (static_cast<int>(c1) - static_cast<int>(c0)) * k / steps) >>
                       8;
            };
            const QColor c(mix(from.Red, to.Red), mix(from.Green, to.Green), mix(from.Blue, to.Blue));
            if (mode == GRADIENT_FILL_RECT_H)
                p.fillRect(QRect(left + k, top, 1, bottom - top), c);
            else
                p.fillRect(QRect(left, top + k, right - left, 1), c);
        }
    }
    return TRUE;
}

// ---------------------------------------------------------------- pixels

COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    if (!st_)
        return CLR_INVALID;
    QImage* target = st_->target();
    if (!target || !st_->drawable().contains(QPoint(x, y)))
        return CLR_INVALID;
    reinterpret_cast<QRgb*>(target->scanLine(y))[x] = qrgb_of(color);
    return color & 0x00FFFFFF;
}

BOOL CDC::SetPixelV(int x, int y, COLORREF color)
{
    return SetPixel(x, y, color) != CLR_INVALID;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    if (!st_)
        return CLR_INVALID;
    const QImage* target = st_->target();
    // The drawable region is the range check for the access below; a point outside it reads as
    // CLR_INVALID.
    if (!target || !st_->drawable().contains(QPoint(x, y)))
        return CLR_INVALID;
    return colorref_of(reinterpret_cast<const QRgb*>(target->constScanLine(y))[x]);
}

// ---------------------------------------------------------------- blits

namespace
{

bool rop_uses_source(DWORD rop)
{
    const uint8_t code = static_cast<uint8_t>(rop >> 16);
    // In the truth table, entries that differ only in the source bit lie two apart, so the code is
    // compared with itself shifted by two. SRCCOPY, 0xCC, gives 0x33 and uses the source; PATCOPY,
    // 0xF0, gives 0 and does not.
    return ((code >> 2) ^ code) & 0x33;
}

// Copies `src` (its pixel (sx, sy) onto the destination's (dx, dy), over
// w x h) into the DC with a raster operation; source pixels outside `src`
// are left out.
void blit_image(DcState* st, int dx, int dy, int w, int h, const QImage* src, int sx, int sy, DWORD rop)
{
    QImage* target = st->target();
    if (!target || w <= 0 || h <= 0)
        return;
    QRect dest(dx, dy, w, h);
    const bool usesSource = rop_uses_source(rop);
    if (usesSource) {
        if (!src || src->isNull())
            return;
        // Limits the work to pixels the source really has. With a source 10 wide, sx 5, dx 100 and
        // w 20, the source lies over 95..104, so columns 100..104 remain. This also bounds the row
        // and column reads below.
        dest &= src->rect().translated(dx - sx, dy - sy);
    }
    const QRegion area = QRegion(dest) & st->drawable();
    if (area.isEmpty())
        return;
    // These four operations give a result that does not depend on the old pixel, so the area
    // counts as fully covered.
    const bool opaque = rop == SRCCOPY || rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS;
    gui::TextInkWatch watch(target, area.boundingRect(),
                            usesSource ? gui::TextMark::Picture : gui::TextMark::Fill,
                            opaque ? area : QRegion());
    if (opaque)
        gui::text_log_blitted(target, area.boundingRect(), usesSource ? src : nullptr, dx - sx, dy - sy);
    // A blit within one image reads from a copy.
    QImage copy;
    // When a DC is scrolled onto itself, the loop would otherwise read rows it had already
    // overwritten.
    if (usesSource && src == target) {
        copy = src->copy();
        src = &copy;
    }
    // The three listed formats can be read directly as 32-bit pixels; others are converted first.
    // An empty image here means no conversion was needed, and `source` must live as long as `src`
    // points to it.
    const QImage source = usesSource && src->format() != QImage::Format_RGB32 &&
                                  src->format() != QImage::Format_ARGB32_Premultiplied &&
                                  src->format() != QImage::Format_ARGB32
                              ? src->convertToFormat(QImage::Format_RGB32)
                              : QImage();
    if (!source.isNull())
        src = &source;
    const uint8_t code = static_cast<uint8_t>(rop >> 16);
    const BrushData* brush = current_brush(st);
    const QRgb pattern = brush_fills(brush) ? qrgb_of(brush->color) : 0xFF000000u;
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* d = reinterpret_cast<QRgb*>(target->scanLine(y));
            // The row pointer is offset so that destination columns index it directly: with dx 100
            // and sx 5, s[100] is source column 5.
            const QRgb* s = usesSource
                                ? reinterpret_cast<const QRgb*>(src->constScanLine(y - dy + sy)) + (sx - dx)
                                : nullptr;
            if (rop == SRCCOPY) {
                for (int x = r.left(); x <= r.right(); ++x)
                    d[x] = s[x] | 0xFF000000u;
                continue;
            }
            for (int x = r.left(); x <= r.right(); ++x)
                d[x] = gdi_rop3(code, pattern, s ? s[x] : 0, d[x]);
        }
    }
}

// The source rectangle scaled to |width| x |height|, mirrored where the
// signs of the two extents differ.
QImage scaled_source(const QImage& src, int xs, int ys, int ws, int hs, int width, int height, bool smooth)
{
    QRect from = QRect(xs, ys, ws, hs).normalized();
    // A negative extent includes its starting pixel: four pixels leftwards from 9 are 6..9, not
    // 5..8, hence the shift by one.
    if (ws < 0)
        from.translate(1, 0);
    if (hs < 0)
        from.translate(0, 1);
    QImage part = src.copy(from);
    if (part.isNull())
        return part;
    // Two negative extents on the same axis cancel out, so a flip is needed only when exactly one
    // of them is negative.
    const bool mirrorX = (ws < 0) != (width < 0);
    const bool mirrorY = (hs < 0) != (height < 0);
    QImage out = part.scaled(std::abs(width), std::abs(height), Qt::IgnoreAspectRatio,
                             smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    if (mirrorX || mirrorY)
        out = out.mirrored(mirrorX, mirrorY);
    return out;
}

// A negative extent runs from x (included) towards smaller coordinates.
QRect dest_rect(int x, int y, int width, int height)
{
    const int left = width < 0 ? x + width + 1 : x;
    const int top = height < 0 ? y + height + 1 : y;
    return QRect(left, top, std::abs(width), std::abs(height));
}

// SRCCOPY onto a DC with a world transform goes through a painter.
void transformed_copy(DcState* st, const QRect& dest, const QImage& image)
{
    QImage* target = st->target();
    if (!target)
        return;
    gui::TextInkWatch watch(target, gdi_world(st).mapRect(dest), gui::TextMark::Picture);
    QPainter p(target);
    // The clip is in device pixels and must be set before the world transform, because QPainter
    // would otherwise transform it too.
    p.setClipRegion(st->drawable());
    p.setWorldTransform(gdi_world(st));
    p.drawImage(QRectF(dest), image);
    // Painting ends before the watch goes out of scope, so the watch spans the complete change.
    p.end();
}

} // namespace

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop)
{
    if (!st_)
        return FALSE;
    const QImage* src = source ? source->GetImage() : nullptr;
    // Operations that ignore the source work without one. This check also guarantees a source for
    // the SRCCOPY branch below.
    if (rop_uses_source(rop) && !src)
        return FALSE;
    const QTransform world = gdi_world(st_.get());
    if (!world.isIdentity() && rop == SRCCOPY) {
        // The copied part is a separate image, so reading stays apart from painting even when both
        // DCs share a bitmap.
        transformed_copy(st_.get(), QRect(x, y, width, height), src->copy(xSrc, ySrc, width, height));
        return TRUE;
    }
    blit_image(st_.get(), x, y, width, height, src, xSrc, ySrc, rop);
    return TRUE;
}

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop)
{
    // An HDC is used here as a pointer to a CDC, so the call goes straight to the member function.
    return dc ? dc->BitBlt(x, y, width, height, source, xSrc, ySrc, rop) : FALSE;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, DWORD rop)
{
    if (!st_)
        return FALSE;
    if (!rop_uses_source(rop))
        return PatBlt(x, y, width, height, rop);
    const QImage* src = source ? source->GetImage() : nullptr;
    if (!src || width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0)
        return FALSE;
    // Equal sizes need no scaling. Both extents must be positive, because BitBlt() has no
    // mirroring and treats negative ones as nothing to draw.
    if (width == srcWidth && height == srcHeight && width > 0 && height > 0)
        return BitBlt(x, y, width, height, source, xSrc, ySrc, rop);
    const QImage scaled =
        scaled_source(*src, xSrc, ySrc, srcWidth, srcHeight, width, height, st_->a.stretchMode == HALFTONE);
    if (scaled.isNull())
        return FALSE;
    const QRect dest = dest_rect(x, y, width, height);
    if (!gdi_world(st_.get()).isIdentity() && rop == SRCCOPY) {
        transformed_copy(st_.get(), dest, scaled);
        return TRUE;
    }
    // Scaling and mirroring are already done, so the image is copied from its own origin to the
    // normalised rectangle. Being a separate image, it also allows a DC to be stretched onto
    // itself.
    blit_image(st_.get(), dest.x(), dest.y(), dest.width(), dest.height(), &scaled, 0, 0, rop);
    return TRUE;
}

BOOL CDC::TransparentBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                         int srcHeight, UINT keyColor)
{
    if (!st_ || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return FALSE;
    const QImage* src = source ? source->GetImage() : nullptr;
    QImage* target = st_->target();
    if (!src || !target)
        return FALSE;
    // The key is matched on the nearest source pixel; HALFTONE only smooths
    // the colours drawn.
    const QImage nearest = scaled_source(*src, xSrc, ySrc, srcWidth, srcHeight, width, height, false)
                               .convertToFormat(QImage::Format_RGB32);
    const QImage colours = st_->a.stretchMode == HALFTONE
                               ? scaled_source(*src, xSrc, ySrc, srcWidth, srcHeight, width, height, true)
                                     .convertToFormat(QImage::Format_RGB32)
                               : nearest;
    if (nearest.isNull())
        return FALSE;
    const QRgb key = qrgb_of(keyColor);
    const QRegion area = QRegion(QRect(x, y, width, height)) & st_->drawable();
    gui::TextInkWatch watch(target, area.boundingRect(), gui::TextMark::Picture);
    for (const QRect& r : area) {
        for (int py = r.top(); py <= r.bottom(); ++py) {
            const auto* k = reinterpret_cast<const QRgb*>(nearest.constScanLine(py - y));
            const auto* c = reinterpret_cast<const QRgb*>(colours.constScanLine(py - y));
            auto* d = reinterpret_cast<QRgb*>(target->scanLine(py));
            for (int px = r.left(); px <= r.right(); ++px) {
                // The alpha byte is forced on before comparing, so that the colour alone decides.
                // Both scaled images match the destination rectangle in size, so the same offset
                // serves for key and colour.
                if ((k[px - x] | 0xFF000000u) != key)
                    d[px] = c[px - x] | 0xFF000000u;
            }
        }
    }
    return TRUE;
}

BOOL CDC::AlphaBlend(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, BLENDFUNCTION blend)
{
    if (!st_ || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0 || blend.BlendOp != AC_SRC_OVER)
        return FALSE;
    const QImage* src = source ? source->GetImage() : nullptr;
    QImage* target = st_->target();
    if (!src || !target)
        return FALSE;
    const QImage scaled =
        scaled_source(*src, xSrc, ySrc, srcWidth, srcHeight, width, height, st_->a.stretchMode == HALFTONE)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (scaled.isNull())
        return FALSE;
    const int constant = blend.SourceConstantAlpha;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    const QRegion area = QRegion(QRect(x, y, width, height)) & st_->drawable();
    gui::TextInkWatch watch(target, area.boundingRect(), gui::TextMark::Picture);
    for (const QRect& r : area) {
        for (int py = r.top(); py <= r.bottom(); ++py) {
            const auto* s = reinterpret_cast<const QRgb*>(scaled.constScanLine(py - y));
            auto* d = reinterpret_cast<QRgb*>(target->scanLine(py));
            for (int px = r.left(); px <= r.right(); ++px) {
                const QRgb sp = s[px - x];
                // The coverage of the source is its own alpha times the constant alpha, or the
                // constant alone when AC_SRC_ALPHA is not set.
                const int sa = perPixel ? qAlpha(sp) * constant / 255 : constant;
                // Source colours are premultiplied by their own alpha, so
                // only the constant alpha scales them.
                auto channel = [&](int sc, int dc) {
                    // With constant alpha 128, an opaque source value of 200 over 100 gives 25600
                    // / 255 = 100 plus 12700 / 255 = 49, so 149. Each division truncates
                    // separately, which can lose a level.
                    return std::clamp(sc * constant / 255 + dc * (255 - sa) / 255, 0, 255);
                };
                const QRgb dp = d[px];
                // qRgb() sets full alpha, so the target stays opaque however transparent the
                // source was.
                d[px] = qRgb(channel(qRed(sp), qRed(dp)), channel(qGreen(sp), qGreen(dp)),
                             channel(qBlue(sp), qBlue(dp)));
            }
        }
    }
    return TRUE;
}
