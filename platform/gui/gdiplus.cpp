// The GDI+-shaped drawing layer over QPainter.

#include "platform/gui/gdiplus.h"

#include "platform/gui/gdi_internal.h"
#include "platform/gui/textlog.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Gdiplus
{

namespace
{

// Provides GDI+ style pens, paths, bitmaps and a Graphics object that paint on QImages through
// QPainter. Shapes are first reduced to figures, which are point lists with a closed flag; arcs
// and ellipses become short straight segments. Outlines then end in StrokeFigures, areas in Fill
// and pictures in DrawImage. These take their painter from Graphics::Begin, which chooses the
// target and sets clip, transform and render hints, and they report through Done. Around the
// painting a TextInkWatch is opened before the first pixel changes and closed after the painter
// has ended.
constexpr double kPi = 3.14159265358979323846;

// Color is built with alpha first, QColor with alpha last.
QColor qcolor(const Color& c)
{
    return QColor(c.GetR(), c.GetG(), c.GetB(), c.GetA());
}

// Points of the arc of the ellipse inscribed in `r` from `startAngle` over
// `sweepAngle` (degrees, clockwise on the screen). The angles are those of
// the points seen from the centre, as GDI+ measures them.
std::vector<PointF> arc_points(const RectF& r, double startAngle, double sweepAngle)
{
    const double rx = r.Width / 2.0;
    const double ry = r.Height / 2.0;
    const double cx = r.X + rx;
    const double cy = r.Y + ry;
    // Turns an angle seen from the centre into the ellipse parameter, which differs unless the
    // ellipse is a circle. With rx = 100 and ry = 50, 45 degrees becomes atan2(100, 50), about
    // 63.4 degrees; the point there is (44.7, 44.7) from the centre, which does lie at 45 degrees.
    auto param = [&](double degrees) {
        const double a = degrees * kPi / 180.0;
        // Unwrap so that the parameter moves with the angle.
        const double turns = std::floor(a / (2 * kPi));
        // The angle within one turn; the whole turns are added back at the end. An arc from 350
        // over 20 degrees thus runs on past 360 instead of jumping back to about 10 and going the
        // long way round.
        const double rest = a - turns * 2 * kPi;
        double t = std::atan2(rx * std::sin(rest), ry * std::cos(rest));
        if (t < 0)
            t += 2 * kPi;
        return t + turns * 2 * kPi;
    };
    // More than a full turn would only retrace the ellipse. A negative sweep stays negative, and
    // the points then run the other way.
    const double sweep = std::clamp(sweepAngle, -360.0, 360.0);
    const double t0 = param(startAngle);
    const double t1 = param(startAngle + sweep);
    const double span = std::abs(t1 - t0);
    // About one segment per unit of the larger radius, and at least 4. A full circle of radius 100
    // gives ceil(628.3) = 629 steps and so 630 points, the last one back at the start.
    const int steps = std::max(4, static_cast<int>(std::ceil(span * std::max(rx, ry) / 1.0)));
    std::vector<PointF> points;
    points.reserve(static_cast<size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const double t = t0 + (t1 - t0) * i / steps;
        points.emplace_back(static_cast<REAL>(cx + rx * std::cos(t)),
                            static_cast<REAL>(cy + ry * std::sin(t)));
    }
    return points;
}

QPolygonF polygon_of(const std::vector<PointF>& points)
{
    QPolygonF poly;
    poly.reserve(static_cast<int>(points.size()));
    for (const PointF& p : points)
        poly << QPointF(p.X, p.Y);
    return poly;
}

// Wraps a single point list so that the simple shapes can share StrokeFigures and Fill with whole
// paths.
std::vector<GraphicsPath::Figure> one_figure(std::vector<PointF> points, bool closed)
{
    GraphicsPath::Figure f;
    f.points = std::move(points);
    f.closed = closed;
    return {std::move(f)};
}

// Does not check its arguments; callers test the pointer and count first.
std::vector<PointF> to_pointf(const Point* points, INT count)
{
    std::vector<PointF> out;
    for (INT i = 0; i < count; ++i)
        out.emplace_back(points[i]);
    return out;
}

} // namespace

// ---------------------------------------------------------------- pens

Status Pen::SetDashStyle(DashStyle style)
{
    // The style is checked before anything is stored, so a refused value leaves the pen as it was.
    if (style < DashStyleSolid || style > DashStyleCustom)
        return InvalidParameter;
    dashStyle_ = style;
    switch (style) {
    // Lengths alternate between dash and gap and count in pen widths: {3, 1} on a pen 2 wide draws
    // 6 and skips 2.
    case DashStyleDash:
        dashes_ = {3, 1};
        break;
    case DashStyleDot:
        dashes_ = {1, 1};
        break;
    case DashStyleDashDot:
        dashes_ = {3, 1, 1, 1};
        break;
    case DashStyleDashDotDot:
        dashes_ = {3, 1, 1, 1, 1, 1};
        break;
    case DashStyleSolid:
        // An empty list is what makes qt_pen draw an unbroken line.
        dashes_.clear();
        break;
    // Keeps the lengths already stored, whether from SetDashPattern or from an earlier style.
    case DashStyleCustom:
        break;
    }
    return Ok;
}

Status Pen::SetDashPattern(const REAL* pattern, INT count)
{
    if (!pattern || count <= 0)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // lengths. The whole pattern is checked before the old one is replaced.
        if (!(pattern[i] > 0))
            return InvalidParameter;
    }
    dashes_.assign(pattern, pattern + count);
    // Qt needs dash and gap in pairs, so an odd list repeats its last entry: {4, 2, 1} becomes {4,
    // 2, 1, 1}.
    if (dashes_.size() % 2)
        dashes_.push_back(dashes_.back());
    dashStyle_ = DashStyleCustom;
    return Ok;
}

Status Pen::SetStartCap(LineCap cap)
{
    startCap_ = cap;
    // A plain cap replaces a custom one; with the arrow left in place StrokeFigures would go on
    // drawing its head.
    startArrow_ = ArrowCap{};
    return Ok;
}

Status Pen::SetEndCap(LineCap cap)
{
    endCap_ = cap;
    endArrow_ = ArrowCap{};
    return Ok;
}

// The third argument, the cap for dashes, has no effect.
Status Pen::SetLineCap(LineCap start, LineCap end, LineCap)
{
    SetStartCap(start);
    return SetEndCap(end);
}

Status Pen::SetLineJoin(LineJoin join)
{
    join_ = join;
    return Ok;
}

// Copies the values out of the cap, so the pen does not refer to the cap object afterwards. A null
// pointer or another kind of cap returns a default ArrowCap. Height and width are later multiplied
// by the pen width.
Pen::ArrowCap Pen::ToArrow(const CustomLineCap* cap)
{
    ArrowCap a;
    if (const auto* arrow = dynamic_cast<const AdjustableArrowCap*>(cap)) {
        a.set = true;
        a.height = arrow->GetHeight();
        a.width = arrow->GetWidth();
        a.filled = arrow->IsFilled() != 0;
    }
    return a;
}

// A custom cap that is not an adjustable arrow is accepted too, but the default ArrowCap then
// takes the place of any earlier arrow.
Status Pen::SetCustomStartCap(const CustomLineCap* cap)
{
    if (!cap)
        return InvalidParameter;
    startCap_ = LineCapCustom;
    startArrow_ = ToArrow(cap);
    return Ok;
}

Status Pen::SetCustomEndCap(const CustomLineCap* cap)
{
    if (!cap)
        return InvalidParameter;
    endCap_ = LineCapCustom;
    endArrow_ = ToArrow(cap);
    return Ok;
}

// ---------------------------------------------------------------- paths

GraphicsPath::GraphicsPath(FillMode mode) : mode_(mode) {}
GraphicsPath::~GraphicsPath() = default;

// Opens a new figure only when a point is about to be added, so repeated StartFigure calls leave
// no empty figures behind. The reference is good only until figures_ grows again.
GraphicsPath::Figure& GraphicsPath::Current()
{
    if (startNew_ || figures_.empty()) {
        figures_.emplace_back();
        startNew_ = false;
    }
    return figures_.back();
}

void GraphicsPath::Append(const PointF& p)
{
    Figure& f = Current();
    // A point equal to the one before it is dropped, so connected pieces share their corner: lines
    // (0,0)-(10,0) and (10,0)-(10,10) make three points. A line of zero length leaves a single
    // point, which StrokeFigures skips.
    if (!f.points.empty() && f.points.back().X == p.X && f.points.back().Y == p.Y)
        return;
    f.points.push_back(p);
}

// Continues the open figure: if its last point is not (x1, y1), a straight segment joins the two.
Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2)
{
    Append(PointF(x1, y1));
    Append(PointF(x2, y2));
    return Ok;
}

Status GraphicsPath::AddLines(const PointF* points, INT count)
{
    if (!points || count < 1)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i)
        Append(points[i]);
    return Ok;
}

Status GraphicsPath::AddLines(const Point* points, INT count)
{
    if (!points || count < 1)
        return InvalidParameter;
    const std::vector<PointF> f = to_pointf(points, count);
    return AddLines(f.data(), count);
}

// The arc joins the open figure, with a straight segment from the last point to the start of the
// arc.
Status GraphicsPath::AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    if (rect.Width <= 0 || rect.Height <= 0)
        return InvalidParameter;
    for (const PointF& p : arc_points(rect, startAngle, sweepAngle))
        Append(p);
    return Ok;
}

Status GraphicsPath::AddEllipse(const RectF& rect)
{
    if (rect.Width <= 0 || rect.Height <= 0)
        return InvalidParameter;
    // Without a new figure the outline would be joined to whatever was added before.
    StartFigure();
    AddArc(rect, 0, 360);
    return CloseFigure();
}

// Does not test the size, unlike AddEllipse; corners that coincide with the previous one are
// dropped by Append.
Status GraphicsPath::AddRectangle(const RectF& r)
{
    StartFigure();
    Append(PointF(r.X, r.Y));
    Append(PointF(r.X + r.Width, r.Y));
    Append(PointF(r.X + r.Width, r.Y + r.Height));
    Append(PointF(r.X, r.Y + r.Height));
    return CloseFigure();
}

Status GraphicsPath::AddPolygon(const PointF* points, INT count)
{
    if (!points || count < 3)
        return InvalidParameter;
    StartFigure();
    AddLines(points, count);
    return CloseFigure();
}

// Only sets a flag; the figure itself comes into being with the next point.
Status GraphicsPath::StartFigure()
{
    startNew_ = true;
    return Ok;
}

Status GraphicsPath::CloseFigure()
{
    if (!figures_.empty())
        figures_.back().closed = true;
    // A closed figure takes no further points; the next one begins a new figure.
    startNew_ = true;
    return Ok;
}

Status GraphicsPath::Reset()
{
    figures_.clear();
    startNew_ = true;
    return Ok;
}

// ---------------------------------------------------------------- images

Image::Image() = default;
Image::~Image() = default;

UINT Image::GetWidth() const
{
    return image_ ? static_cast<UINT>(image_->width()) : 0;
}
UINT Image::GetHeight() const
{
    return image_ ? static_cast<UINT>(image_->height()) : 0;
}

// The caller owns the returned object. It is returned even when loading fails, with the reason in
// its status and without pixels.
Image* Image::FromFile(const wchar_t* path, BOOL useEmbeddedColorManagement)
{
    return new Bitmap(path, useEmbeddedColorManagement);
}

Bitmap::Bitmap(const wchar_t* path, BOOL)
{
    QImage loaded;
    // A null path is read as an empty one. On either failure image_ stays null, which the other
    // methods take as having no pixels.
    switch (gdi_read_image(path ? std::wstring(path) : std::wstring(), loaded)) {
    case ImageRead::Ok:
        image_ = std::make_unique<QImage>(loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        status_ = Ok;
        break;
    case ImageRead::NotFound:
        status_ = FileNotFound;
        break;
    case ImageRead::Unreadable:
        status_ = UnknownImageFormat;
        break;
    }
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format)
{
    // Sizes from 1 to 16384 on each side are accepted; others leave the bitmap without pixels.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        status_ = InvalidParameter;
        return;
    }
    image_ = std::make_unique<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
    // The storage is premultiplied ARGB for every format. Only 32bppARGB starts out transparent;
    // the others start as opaque black.
    image_->fill(format == PixelFormat32bppARGB ? 0u : 0xFF000000u);
}

Bitmap::Bitmap(HBITMAP bitmap, void*)
{
    auto* b = gdi_data<BitmapData>(bitmap);
    if (!b) {
        status_ = InvalidParameter;
        return;
    }
    // Works on its own image: later drawing here does not change the GDI bitmap, since QImage
    // copies on write.
    image_ = std::make_unique<QImage>(b->image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

Bitmap* Bitmap::FromFile(const wchar_t* path, BOOL useEmbeddedColorManagement)
{
    return new Bitmap(path, useEmbeddedColorManagement);
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) const
{
    if (!image_ || !color || x < 0 || y < 0 || x >= image_->width() || y >= image_->height())
        return InvalidParameter;
    // Storage is premultiplied, so colours are converted back on reading. Translucent ones can
    // come back slightly changed: red 200 at alpha 128 is stored as 100 and read as 199.
    const QRgb p = qUnpremultiply(image_->pixel(x, y));
    *color = Color(static_cast<BYTE>(qAlpha(p)), static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)),
                   static_cast<BYTE>(qBlue(p)));
    return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color)
{
    if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height())
        return InvalidParameter;
    // setPixel stores the value unchanged in this format, so it has to be premultiplied first.
    image_->setPixel(x, y, qPremultiply(qRgba(color.GetR(), color.GetG(), color.GetB(), color.GetA())));
    return Ok;
}

Status Bitmap::GetHBITMAP(const Color& background, HBITMAP* bitmap) const
{
    if (!image_ || !bitmap)
        return InvalidParameter;
    QImage flat(image_->size(), QImage::Format_RGB32);
    // The background's own alpha is ignored. The result has no transparency, so translucent pixels
    // are blended with this colour.
    flat.fill(qcolor(Color(255, background.GetR(), background.GetG(), background.GetB())));
    {
        // The inner block ends the painter before the image is handed on.
        QPainter p(&flat);
        p.drawImage(0, 0, *image_);
    }
    *bitmap = gdi_register_raw(gdi_make_bitmap(flat));
    return Ok;
}

// Only records the range; DrawImage applies it, with both ends included.
Status ImageAttributes::SetColorKey(const Color& lowColor, const Color& highColor, ColorAdjustType)
{
    keyed = true;
    low = lowColor;
    high = highColor;
    return Ok;
}

// The matrix is copied, so the caller's may go away. The flags and the adjust type have no effect.
Status ImageAttributes::SetColorMatrix(const ColorMatrix* colours, ColorMatrixFlags, ColorAdjustType)
{
    if (!colours)
        return InvalidParameter;
    matrixed = true;
    matrix = *colours;
    return Ok;
}

Status ImageAttributes::ClearColorKey(ColorAdjustType)
{
    // The range stays stored but is ignored until SetColorKey is called again.
    keyed = false;
    return Ok;
}

// ---------------------------------------------------------------- graphics

Graphics::Graphics(HDC dc) : dc_(dc)
{
    // Construction cannot return an error, so a missing target is kept as the last status.
    if (!dc_ || !dc_->GetSafeHdc())
        lastStatus_ = InvalidParameter;
}

Graphics::Graphics(Image* image) : image_(image)
{
    if (!image_ || !image_->Pixels())
        lastStatus_ = InvalidParameter;
}

Graphics::~Graphics() = default;

// Remembers the result and passes it through, so that callers can write `return Done(...)`. A
// later success replaces an earlier error.
Status Graphics::Done(Status s)
{
    lastStatus_ = s;
    return s;
}

Status Graphics::SetSmoothingMode(SmoothingMode mode)
{
    if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias)
        return Done(InvalidParameter);
    smoothing_ = mode;
    return Done(Ok);
}

Status Graphics::SetPixelOffsetMode(PixelOffsetMode mode)
{
    if (mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf)
        return Done(InvalidParameter);
    pixelOffset_ = mode;
    return Done(Ok);
}

Status Graphics::SetInterpolationMode(InterpolationMode mode)
{
    if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic)
        return Done(InvalidParameter);
    interpolation_ = mode;
    return Done(Ok);
}

// Makes the painter for one drawing call, or returns null when there is no target or the clip
// leaves nothing to paint. A usable DC is preferred to an image. `vector` is true for outlines and
// fills and false for pictures and Clear, which need no shift to pixel centres.
std::unique_ptr<QPainter> Graphics::Begin(bool vector)
{
    QImage* target = nullptr;
    QRegion clip;
    QTransform world;
    if (dc_ && dc_->GetSafeHdc()) {
        target = dc_->GetImage();
        if (target) {
            clip = dc_->State()->drawable();
            world = gdi_world(dc_->State());
        }
    } else if (image_) {
        target = image_->Pixels();
        if (target)
            clip = QRegion(target->rect());
    }
    if (!target || target->isNull() || clip.isEmpty())
        return nullptr;
    auto p = std::make_unique<QPainter>(target);
    // Set while the painter still has no transform, because the region is in device pixels.
    p->setClipRegion(clip);
    const bool smooth = smoothing_ == SmoothingModeAntiAlias || smoothing_ == SmoothingModeHighQuality;
    p->setRenderHint(QPainter::Antialiasing, smooth);
    p->setRenderHint(QPainter::SmoothPixmapTransform, interpolation_ != InterpolationModeNearestNeighbor);
    // Without a half-pixel offset, integer coordinates are pixel centres.
    const bool centred = pixelOffset_ != PixelOffsetModeHalf && pixelOffset_ != PixelOffsetModeHighQuality;
    // The shift is multiplied on after the world transform, so it is half a device pixel at any
    // scale. With no other transform, (10, 10) lands at (10.5, 10.5), which is the centre of that
    // pixel in Qt.
    if (vector && centred)
        world = world * QTransform::fromTranslate(0.5, 0.5);
    p->setWorldTransform(world);
    return p;
}

Status Graphics::Clear(const Color& color)
{
    auto p = Begin(false);
    if (!p)
        return Done(lastStatus_ == Ok ? Ok : lastStatus_);
    // Source mode replaces the pixels, alpha included; the default mode would leave them unchanged
    // under a transparent colour.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    // The rectangle below is in device pixels. The clip keeps its place when the transform is
    // reset, so only the drawable part is cleared.
    p->setWorldTransform(QTransform());
    p->fillRect(p->device()->width() > 0 ? QRect(0, 0, p->device()->width(), p->device()->height()) : QRect(),
                qcolor(color));
    gui::text_log_covered(static_cast<const QImage*>(p->device()), p->clipRegion());
    return Done(Ok);
}

namespace
{

QPen qt_pen(const Pen* pen, const std::vector<REAL>& dashes, LineCap startCap, LineCap endCap, LineJoin join,
            const Color& color, REAL width)
{
    QPen q(qcolor(color));
    // A width of zero or less draws as 1. StrokeFigures reads the width back from this pen, so
    // arrow heads follow the same rule.
    q.setWidthF(width > 0 ? width : 1.0);
    // Qt has one cap for both ends; GDI+ pens almost always use one too.
    const LineCap cap = endCap != LineCapCustom ? endCap : startCap;
    switch (cap) {
    case LineCapSquare:
        q.setCapStyle(Qt::SquareCap);
        break;
    case LineCapRound:
    case LineCapRoundAnchor:
        q.setCapStyle(Qt::RoundCap);
        break;
    default:
        q.setCapStyle(Qt::FlatCap);
        break;
    }
    switch (join) {
    case LineJoinBevel:
        q.setJoinStyle(Qt::BevelJoin);
        break;
    case LineJoinRound:
        q.setJoinStyle(Qt::RoundJoin);
        break;
    default:
        q.setJoinStyle(Qt::MiterJoin);
        break;
    }
    if (!dashes.empty()) {
        QList<qreal> pattern;
        for (REAL d : dashes)
            pattern << d;
        q.setDashPattern(pattern);
        // Qt would put the cap on each dash, and square or round caps would eat into the gaps.
        // This must come after the switch to override it.
        q.setCapStyle(Qt::FlatCap);
    }
    (void)pen;
    return q;
}

// The arrow head at `tip` pointing from `from`; the line is cut back to its
// base. Returns false when the segment has no direction.
bool arrow_head(QPointF& from, const QPointF& tip, double height, double width, QPolygonF& head,
                QPointF& base)
{
    // From (0, 0) to a tip at (100, 0) with height 10 and width 8, the base is (90, 0) and the
    // corners are (100, 0), (90, 4) and (90, -4).
    const QPointF d = tip - from;
    const double len = std::hypot(d.x(), d.y());
    // Coinciding points would mean a division by zero below; `head` and `base` are left untouched.
    if (len <= 1e-9)
        return false;
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    base = tip - u * height;
    head.clear();
    head << tip << base + n * (width / 2) << base - n * (width / 2);
    return true;
}

} // namespace

namespace
{

// The device pixels a stroke of `figures` with a pen `width` wide may touch.
QRect drawn_bounds(const QPainter& p, const std::vector<GraphicsPath::Figure>& figures, double width)
{
    QRectF all;
    // Each point is widened a little because uniting QRectF skips rectangles without any size, and
    // bare points would be lost.
    for (const auto& figure : figures)
        for (const PointF& pt : figure.points)
            all |= QRectF(pt.X, pt.Y, 0, 0).normalized().adjusted(-0.01, -0.01, 0.01, 0.01);
    // Added in device pixels after the mapping; a pen 3 wide gets ceil(36) + 2 = 38 on each side.
    const int margin = static_cast<int>(std::ceil(width * 12)) + 2; // caps, joins and arrow heads
    return p.worldTransform().mapRect(all).toAlignedRect().adjusted(-margin, -margin, margin, margin);
}

} // namespace

// Draws each figure as one path, so that corners get joins, followed by its arrow heads. Arrow
// heads apply to open figures only, and figures with fewer than two points are skipped.
Status Graphics::StrokeFigures(const Pen* pen, const std::vector<GraphicsPath::Figure>& figures)
{
    if (!pen)
        return Done(InvalidParameter);
    if (lastStatus_ == InvalidParameter && !dc_ && !image_)
        return Done(InvalidParameter);
    auto p = Begin(true);
    // A target that exists but has nothing paintable, such as an empty clip, counts as success;
    // only a missing target is an error.
    if (!p)
        return Done((dc_ && dc_->GetSafeHdc()) || (image_ && image_->Pixels()) ? Ok : InvalidParameter);
    const QPen qpen =
        qt_pen(pen, pen->dashes_, pen->startCap_, pen->endCap_, pen->join_, pen->color_, pen->width_);
    const double w = qpen.widthF();
    gui::TextInkWatch watch(static_cast<const QImage*>(p->device()), drawn_bounds(*p, figures, w),
                            gui::TextMark::Line);
    for (const auto& figure : figures) {
        QPolygonF poly = polygon_of(figure.points);
        if (poly.size() < 2)
            continue;
        std::vector<QPolygonF> heads;
        if (!figure.closed) {
            QPolygonF head;
            QPointF base;
            if (pen->endArrow_.set) {
                // Copied before the end point is moved, so the head points along the last segment.
                QPointF from = poly[poly.size() - 2];
                if (arrow_head(from, poly.last(), pen->endArrow_.height * w, pen->endArrow_.width * w, head,
                               base)) {
                    heads.push_back(head);
                    // The line stops at the base of the head; otherwise a wide pen would show on
                    // both sides of the tip.
                    poly.last() = base;
                }
            }
            if (pen->startArrow_.set) {
                // Runs after the end arrow, so in a two-point line poly[1] is already the base of
                // that head.
                QPointF from = poly[1];
                if (arrow_head(from, poly.first(), pen->startArrow_.height * w, pen->startArrow_.width * w,
                               head, base)) {
                    heads.push_back(head);
                    poly.first() = base;
                }
            }
        }
        QPainterPath path;
        path.addPolygon(poly);
        // Closing the subpath gives the last corner a join; repeating the first point alone would
        // leave two line ends there.
        if (figure.closed)
            path.closeSubpath();
        p->strokePath(path, qpen);
        for (size_t i = 0; i < heads.size(); ++i) {
            const bool filled =
                (pen->endArrow_.set && i == 0) ? pen->endArrow_.filled : pen->startArrow_.filled;
            QPainterPath head;
            head.addPolygon(heads[i]);
            head.closeSubpath();
            if (filled)
                p->fillPath(head, qpen.color());
            else
                p->strokePath(head, qpen);
        }
    }
    p->end();
    watch.Done();
    return Done(Ok);
}

// Fills all figures as one path, so that overlapping figures follow the fill rule together: with
// the alternate mode, a figure inside another one cuts a hole.
Status Graphics::Fill(const Brush* brush, const std::vector<GraphicsPath::Figure>& figures, FillMode mode)
{
    if (!brush)
        return Done(InvalidParameter);
    auto p = Begin(true);
    if (!p)
        return Done((dc_ && dc_->GetSafeHdc()) || (image_ && image_->Pixels()) ? Ok : InvalidParameter);
    QPainterPath path;
    path.setFillRule(mode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
    for (const auto& figure : figures) {
        if (figure.points.size() < 2)
            continue;
        path.addPolygon(polygon_of(figure.points));
        // Open figures are closed for filling.
        path.closeSubpath();
    }
    const QColor colour = qcolor(brush->FillColor());
    // The watch works in device pixels, while the fill below uses the unmapped path and leaves the
    // mapping to the painter.
    const QPainterPath shown = p->worldTransform().map(path);
    // Only a fully opaque colour hides what lies below, so any other alpha passes an empty cover
    // region.
    gui::TextInkWatch watch(
        static_cast<const QImage*>(p->device()), shown.boundingRect().toAlignedRect(), gui::TextMark::Fill,
        colour.alpha() == 255 ? QRegion(shown.toFillPolygon().toPolygon(), shown.fillRule()) & p->clipRegion()
                              : QRegion());
    p->fillPath(path, colour);
    p->end();
    watch.Done();
    return Done(Ok);
}

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
    return StrokeFigures(pen, one_figure({PointF(x1, y1), PointF(x2, y2)}, false));
}

Status Graphics::DrawLines(const Pen* pen, const PointF* points, INT count)
{
    if (!points || count < 2)
        return Done(InvalidParameter);
    return StrokeFigures(pen, one_figure(std::vector<PointF>(points, points + count), false));
}

Status Graphics::DrawLines(const Pen* pen, const Point* points, INT count)
{
    if (!points || count < 2)
        return Done(InvalidParameter);
    return StrokeFigures(pen, one_figure(to_pointf(points, count), false));
}

Status Graphics::DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle)
{
    if (rect.Width <= 0 || rect.Height <= 0)
        return Done(InvalidParameter);
    // Left open, so the pen's caps and arrows apply to both ends of the arc.
    return StrokeFigures(pen, one_figure(arc_points(rect, startAngle, sweepAngle), false));
}

Status Graphics::DrawEllipse(const Pen* pen, const RectF& rect)
{
    if (rect.Width <= 0 || rect.Height <= 0)
        return Done(InvalidParameter);
    return StrokeFigures(pen, one_figure(arc_points(rect, 0, 360), true));
}

Status Graphics::FillEllipse(const Brush* brush, const RectF& rect)
{
    if (rect.Width <= 0 || rect.Height <= 0)
        return Done(InvalidParameter);
    // A single outline that does not cross itself fills the same in either mode.
    return Fill(brush, one_figure(arc_points(rect, 0, 360), true), FillModeAlternate);
}

// The corners lie at X and X + Width. With pixel centres and no scaling, a one-pixel outline of
// width 10 therefore spans 11 columns.
Status Graphics::DrawRectangle(const Pen* pen, const RectF& r)
{
    return StrokeFigures(pen, one_figure({PointF(r.X, r.Y), PointF(r.X + r.Width, r.Y),
                                          PointF(r.X + r.Width, r.Y + r.Height), PointF(r.X, r.Y + r.Height)},
                                         true));
}

Status Graphics::FillRectangle(const Brush* brush, const RectF& r)
{
    return Fill(brush,
                one_figure({PointF(r.X, r.Y), PointF(r.X + r.Width, r.Y),
                            PointF(r.X + r.Width, r.Y + r.Height), PointF(r.X, r.Y + r.Height)},
                           true),
                FillModeAlternate);
}

// Two points are enough here and draw the line there and back, whereas FillPolygon needs three to
// enclose an area.
Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, INT count)
{
    if (!points || count < 2)
        return Done(InvalidParameter);
    return StrokeFigures(pen, one_figure(std::vector<PointF>(points, points + count), true));
}

Status Graphics::DrawPolygon(const Pen* pen, const Point* points, INT count)
{
    if (!points || count < 2)
        return Done(InvalidParameter);
    return StrokeFigures(pen, one_figure(to_pointf(points, count), true));
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode mode)
{
    if (!points || count < 3)
        return Done(InvalidParameter);
    return Fill(brush, one_figure(std::vector<PointF>(points, points + count), true), mode);
}

Status Graphics::FillPolygon(const Brush* brush, const Point* points, INT count, FillMode mode)
{
    if (!points || count < 3)
        return Done(InvalidParameter);
    return Fill(brush, one_figure(to_pointf(points, count), true), mode);
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path)
{
    if (!path)
        return Done(InvalidParameter);
    return StrokeFigures(pen, path->Figures());
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path)
{
    if (!path)
        return Done(InvalidParameter);
    return Fill(brush, path->Figures(), path->GetFillMode());
}

// Draws at one unit per image pixel, so a scaling world transform still changes the size.
Status Graphics::DrawImage(Image* image, INT x, INT y)
{
    if (!image || !image->Pixels())
        return Done(InvalidParameter);
    return DrawImage(image,
                     Rect(x, y, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight())));
}

Status Graphics::DrawImage(Image* image, const Rect& dest)
{
    if (!image || !image->Pixels())
        return Done(InvalidParameter);
    return DrawImage(image, dest, 0, 0, static_cast<INT>(image->GetWidth()),
                     static_cast<INT>(image->GetHeight()), UnitPixel, nullptr);
}

// Keeps fractional positions and draws the whole image directly, with no colour key or matrix.
Status Graphics::DrawImage(Image* image, const RectF& dest)
{
    if (!image || !image->Pixels())
        return Done(InvalidParameter);
    auto p = Begin(false);
    if (!p)
        return Done(Ok);
    const QRectF box(dest.X, dest.Y, dest.Width, dest.Height);
    gui::TextInkWatch watch(static_cast<const QImage*>(p->device()),
                            p->worldTransform().mapRect(box).toAlignedRect(), gui::TextMark::Picture);
    p->drawImage(box, *image->Pixels());
    p->end();
    watch.Done();
    return Done(Ok);
}

// Works on a copy of the source part: first the key, then the matrix, and scaling last in the
// painter. The image itself stays unchanged.
Status Graphics::DrawImage(Image* image, const Rect& dest, INT srcX, INT srcY, INT srcWidth, INT srcHeight,
                           Unit unit, const ImageAttributes* attributes)
{
    if (!image || !image->Pixels() || unit != UnitPixel || srcWidth <= 0 || srcHeight <= 0)
        return Done(InvalidParameter);
    // A source rectangle may reach past the image; QImage::copy fills the outside with zero, which
    // is transparent here.
    QImage part = image->Pixels()->copy(srcX, srcY, srcWidth, srcHeight);
    if (attributes && attributes->keyed) {
        // The key is tested on the source pixels, before any scaling.
        part = part.convertToFormat(QImage::Format_ARGB32);
        const Color& lo = attributes->low;
        const Color& hi = attributes->high;
        for (int y = 0; y < part.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x) {
                const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
                // All three channels must lie in the range, ends included. With low (250, 0, 250)
                // and high (255, 5, 255), the pixel (255, 0, 255) disappears and (255, 10, 255)
                // stays.
                if (r >= lo.GetR() && r <= hi.GetR() && g >= lo.GetG() && g <= hi.GetG() && b >= lo.GetB() &&
                    b <= hi.GetB())
                    row[x] = 0;
            }
        }
    }
    if (attributes && attributes->matrixed) {
        // The matrix needs plain colour values, not ones multiplied by alpha; after a key pass the
        // format is already right.
        part = part.convertToFormat(QImage::Format_ARGB32);
        const auto& m = attributes->matrix.m;
        for (int y = 0; y < part.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x) {
                // The pixel is a row vector with a fifth entry of 1, which makes the matrix's last
                // row an offset: 0.2 in m[4][0] adds 51 to red.
                const float in[5] = {qRed(row[x]) / 255.0f, qGreen(row[x]) / 255.0f, qBlue(row[x]) / 255.0f,
                                     qAlpha(row[x]) / 255.0f, 1.0f};
                int out[4];
                for (int j = 0; j < 4; ++j) {
                    float v = 0.0f;
                    for (int i = 0; i < 5; ++i)
                        v += in[i] * m[i][j];
                    // Rounded, then limited to a byte. An opaque pixel with only m[3][3] = 0.5
                    // feeding alpha gives 127.5, stored as 128.
                    out[j] = std::clamp(static_cast<int>(std::lround(v * 255.0f)), 0, 255);
                }
                row[x] = qRgba(out[0], out[1], out[2], out[3]);
            }
        }
    }
    auto p = Begin(false);
    if (!p)
        return Done(Ok);
    const QRectF box(dest.X, dest.Y, dest.Width, dest.Height);
    gui::TextInkWatch watch(static_cast<const QImage*>(p->device()),
                            p->worldTransform().mapRect(box).toAlignedRect(), gui::TextMark::Picture);
    p->drawImage(box, part);
    p->end();
    watch.Done();
    return Done(Ok);
}

} // namespace Gdiplus
