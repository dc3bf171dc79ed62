/*
 * Gives callers the GDI+ classes and numbers while Qt does the drawing behind them. A Graphics is
 * bound to a device context or an Image, and its drawing calls take a Pen or Brush plus
 * coordinates, most overloads only converting integers or Points to the REAL form. Outlines,
 * whether built in a GraphicsPath or passed to the private stroke and fill methods, travel as
 * lists of Figures, which are plain polylines. Pens and brushes hold values and no drawing state,
 * so one can serve several Graphics objects. Failures come back as a Status and not as exceptions,
 * so callers must look at it.
 */
#pragma once
// A GDI+-shaped layer for the anti-aliased drawing and the pictures of the
// program: Graphics over a device context or a Bitmap, pens with dashes and
// arrow caps, solid brushes, paths, and bitmaps loaded from PNG, JPEG, BMP
// and GIF files. Drawing goes through QPainter into the DC's image, clipped
// to the DC's clip region and following its world transform.
//
// Coordinates follow GDI+: with the default pixel offset mode a pixel's
// centre is at integer coordinates; angles are in degrees, clockwise on the
// screen from the x axis; colours are ARGB; pen dashes and caps scale with
// the pen width.

#include "platform/gui/gdi.h"

#include <memory>
#include <string>
#include <vector>

// Qt types are only declared here, so users of this header need no Qt headers. Members that
// destroy a QImage or QPainter through unique_ptr therefore have to be defined where the full type
// is known.
class QImage;
class QPainter;

namespace Gdiplus
{

using REAL = float;
using INT = int;
using ARGB = DWORD;
using PixelFormat = INT;

// Ok is zero, so a Status used as a condition is true on failure. The numbers are those of GDI+
// and must stay fixed for code that compares or stores them.
enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
};

enum SmoothingMode {
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
};

// In GDI+ the HighQuality and Half modes put pixel centres at half coordinates, while Default,
// HighSpeed and None keep them at whole ones. A switch between the groups shifts a drawing by half
// a pixel.
enum PixelOffsetMode {
    PixelOffsetModeInvalid = -1,
    PixelOffsetModeDefault = 0,
    PixelOffsetModeHighSpeed = 1,
    PixelOffsetModeHighQuality = 2,
    PixelOffsetModeNone = 3,
    PixelOffsetModeHalf = 4,
};

enum InterpolationMode {
    InterpolationModeInvalid = -1,
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};

enum DashStyle {
    DashStyleSolid = 0,
    DashStyleDash = 1,
    DashStyleDot = 2,
    DashStyleDashDot = 3,
    DashStyleDashDotDot = 4,
    DashStyleCustom = 5,
};

// Plain caps are small numbers and the anchors start at 0x10, so the two groups can be told apart
// by value. LineCapCustom, 0xFF, also has the 0x10 bit and must be tested for first.
enum LineCap {
    LineCapFlat = 0,
    LineCapSquare = 1,
    LineCapRound = 2,
    LineCapTriangle = 3,
    LineCapNoAnchor = 0x10,
    LineCapSquareAnchor = 0x11,
    LineCapRoundAnchor = 0x12,
    LineCapDiamondAnchor = 0x13,
    LineCapArrowAnchor = 0x14,
    LineCapCustom = 0xFF,
};

enum LineJoin {
    LineJoinMiter = 0,
    LineJoinBevel = 1,
    LineJoinRound = 2,
    LineJoinMiterClipped = 3,
};

enum Unit {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
};

// The rules differ where outlines overlap. For two nested squares drawn in the same direction, a
// point in the inner one is enclosed twice: Alternate sees an even count and leaves a hole,
// Winding sees 2, which is not zero, and fills it.
enum FillMode {
    FillModeAlternate = 0,
    FillModeWinding = 1,
};

enum ColorAdjustType {
    ColorAdjustTypeDefault = 0,
    ColorAdjustTypeBitmap = 1,
};

// The second lowest byte of a format is its bits per pixel: 0x00021808 has 0x18, which is 24, and
// the other two have 0x20, which is 32.
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;

// One colour packed in a DWORD as 0xAARRGGBB, with alpha not multiplied into the other channels.
// Opaque red is 0xFFFF0000.
class Color
{
  public:
    // The default is opaque black, not transparent. Pens made from a null brush and unset colour
    // keys start from this value.
    Color() : argb_(0xFF000000u) {}
    Color(BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(255, r, g, b)) {}
    Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(a, r, g, b)) {}
    // Converts implicitly from a bare number, whose top byte is the alpha: 0x00FF0000 is fully
    // transparent red. A COLORREF has red in its lowest byte and no alpha, so it has to go through
    // SetFromCOLORREF instead.
    Color(ARGB argb) : argb_(argb) {}

    // Each byte is widened to ARGB before its shift. Without the cast a BYTE becomes a signed int,
    // and an alpha of 128 or more shifted by 24 would run into the sign bit. MakeARGB(128, 1, 2,
    // 3) gives 0x80010203.
    static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b)
    {
        return (static_cast<ARGB>(a) << 24) | (static_cast<ARGB>(r) << 16) | (static_cast<ARGB>(g) << 8) | b;
    }
    BYTE GetA() const { return static_cast<BYTE>(argb_ >> 24); }
    BYTE GetR() const { return static_cast<BYTE>(argb_ >> 16); }
    BYTE GetG() const { return static_cast<BYTE>(argb_ >> 8); }
    BYTE GetB() const { return static_cast<BYTE>(argb_); }
    ARGB GetValue() const { return argb_; }
    void SetValue(ARGB argb) { argb_ = argb; }
    // Opaque, from a COLORREF.
    void SetFromCOLORREF(COLORREF c) { argb_ = MakeARGB(255, GetRValue(c), GetGValue(c), GetBValue(c)); }
    // Drops the alpha, so a colour sent through a COLORREF and back by SetFromCOLORREF returns
    // opaque.
    COLORREF ToCOLORREF() const { return RGB(GetR(), GetG(), GetB()); }

  private:
    ARGB argb_;
};

struct Point {
    Point() = default;
    Point(INT x, INT y) : X(x), Y(y) {}
    INT X = 0;
    INT Y = 0;
};

struct PointF {
    PointF() = default;
    PointF(REAL x, REAL y) : X(x), Y(y) {}
    // Implicit, so a Point can be passed wherever a PointF is taken. REAL is a float and holds
    // whole numbers exactly only up to 16777216; larger coordinates are rounded.
    PointF(const Point& p) : X(static_cast<REAL>(p.X)), Y(static_cast<REAL>(p.Y)) {}
    REAL X = 0;
    REAL Y = 0;
};

// Holds a corner and a size, unlike a GDI RECT, which holds two corners. A RECT's right and bottom
// must have left and top subtracted before they go in here.
struct Rect {
    Rect() = default;
    Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
    INT X = 0;
    INT Y = 0;
    INT Width = 0;
    INT Height = 0;
};

struct RectF {
    RectF() = default;
    RectF(REAL x, REAL y, REAL width, REAL height) : X(x), Y(y), Width(width), Height(height) {}
    RectF(const Rect& r)
        : X(static_cast<REAL>(r.X)), Y(static_cast<REAL>(r.Y)), Width(static_cast<REAL>(r.Width)),
          Height(static_cast<REAL>(r.Height))
    {
    }
    REAL X = 0;
    REAL Y = 0;
    REAL Width = 0;
    REAL Height = 0;
};

// Drawing code learns a brush's paint only through FillColor, so a brush always comes down to a
// single colour.
class Brush
{
  public:
    virtual ~Brush() = default;
    Status GetLastStatus() const { return Ok; }
    virtual Color FillColor() const = 0;
};

class SolidBrush : public Brush
{
  public:
    explicit SolidBrush(const Color& color) : color_(color) {}
    // A null output pointer is refused with InvalidParameter; otherwise the colour is copied out.
    Status GetColor(Color* color) const
    {
        if (!color)
            return InvalidParameter;
        *color = color_;
        return Ok;
    }
    Status SetColor(const Color& color)
    {
        color_ = color;
        return Ok;
    }
    Color FillColor() const override { return color_; }

  private:
    Color color_;
};

// Carries no data itself. The virtual destructor lets a cap be deleted through this base, and
// makes the type polymorphic so that code holding a base pointer can find out which cap it has.
class CustomLineCap
{
  public:
    virtual ~CustomLineCap() = default;
};

// A triangular arrow head: `height` along the line and `width` across it,
// both in pen widths, its tip at the line's end.
class AdjustableArrowCap : public CustomLineCap
{
  public:
    // Any nonzero isFilled counts as true, since BOOL is an integer type and is reduced to a bool
    // here. The sizes are stored without a range check.
    AdjustableArrowCap(REAL height, REAL width, BOOL isFilled = TRUE)
        : height_(height), width_(width), filled_(isFilled != 0)
    {
    }
    REAL GetHeight() const { return height_; }
    REAL GetWidth() const { return width_; }
    BOOL IsFilled() const { return filled_; }
    Status SetHeight(REAL h)
    {
        height_ = h;
        return Ok;
    }
    Status SetWidth(REAL w)
    {
        width_ = w;
        return Ok;
    }
    Status SetFillState(BOOL filled)
    {
        filled_ = filled != 0;
        return Ok;
    }

  private:
    REAL height_;
    REAL width_;
    bool filled_;
};

// A set of plain values that keeps no pointer to the brush or the custom caps it was given, so
// those may be changed or destroyed afterwards without affecting the pen. It can be copied freely.
class Pen
{
  public:
    Pen(const Color& color, REAL width = 1.0f) : color_(color), width_(width) {}
    // Takes the brush's colour at this moment; a later SetColor on the brush does not reach the
    // pen. A null brush gives an opaque black pen, not an error.
    Pen(const Brush* brush, REAL width = 1.0f) : color_(brush ? brush->FillColor() : Color()), width_(width)
    {
    }

    Status SetColor(const Color& color)
    {
        color_ = color;
        return Ok;
    }
    Status GetColor(Color* color) const
    {
        if (!color)
            return InvalidParameter;
        *color = color_;
        return Ok;
    }
    Status SetWidth(REAL width)
    {
        width_ = width;
        return Ok;
    }
    REAL GetWidth() const { return width_; }
    Status SetDashStyle(DashStyle style);
    DashStyle GetDashStyle() const { return dashStyle_; }
    // Dash and gap lengths in pen widths; an even count of positive values.
    Status SetDashPattern(const REAL* pattern, INT count);
    Status SetStartCap(LineCap cap);
    Status SetEndCap(LineCap cap);
    Status SetLineCap(LineCap start, LineCap end, LineCap dashCap);
    Status SetLineJoin(LineJoin join);
    Status SetCustomStartCap(const CustomLineCap* cap);
    Status SetCustomEndCap(const CustomLineCap* cap);
    Status GetLastStatus() const { return Ok; }

  private:
    // Dashes, caps, arrows and the join have no public getters, so Graphics reads these fields
    // directly.
    friend class Graphics;
    // The pen's own copy of an arrow cap. Sizes stay in pen widths until drawing, so a height of 4
    // and a width of 3 on a pen 2 wide make a head 8 long and 6 across. By default no arrow is set
    // and the sizes mean nothing.
    struct ArrowCap {
        bool set = false;
        REAL height = 0;
        REAL width = 0;
        bool filled = true;
    };
    static ArrowCap ToArrow(const CustomLineCap* cap);

    Color color_;
    REAL width_;
    DashStyle dashStyle_ = DashStyleSolid;
    // Dashes and gaps in turn, in pen widths: {3, 1} on a pen 2 wide gives dashes of 6 and gaps of
    // 2.
    std::vector<REAL> dashes_;
    LineCap startCap_ = LineCapFlat;
    LineCap endCap_ = LineCapFlat;
    LineJoin join_ = LineJoinMiter;
    ArrowCap startArrow_;
    ArrowCap endArrow_;
};

// Collects figures that Graphics can later stroke or fill. Only points are stored, so arcs and
// ellipses have to be turned into short line segments when they are added, and their curve
// parameters cannot be read back.
class GraphicsPath
{
  public:
    explicit GraphicsPath(FillMode mode = FillModeAlternate);
    ~GraphicsPath();
    GraphicsPath(const GraphicsPath&) = delete;
    GraphicsPath& operator=(const GraphicsPath&) = delete;

    Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
    Status AddLine(const PointF& a, const PointF& b) { return AddLine(a.X, a.Y, b.X, b.Y); }
    // Takes four integers. A call that mixes INT and REAL coordinates matches neither this
    // overload nor the REAL one better and does not compile, so cast the arguments to one type.
    Status AddLine(INT x1, INT y1, INT x2, INT y2)
    {
        return AddLine(static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2),
                       static_cast<REAL>(y2));
    }
    Status AddLines(const PointF* points, INT count);
    Status AddLines(const Point* points, INT count);
    // The arc of the ellipse inscribed in the rectangle.
    Status AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
    {
        return AddArc(RectF(x, y, width, height), startAngle, sweepAngle);
    }
    // Only the rectangle is integral; the angles stay REAL, in degrees, so fractions of a degree
    // are kept.
    Status AddArc(INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle)
    {
        return AddArc(RectF(Rect(x, y, width, height)), startAngle, sweepAngle);
    }
    Status AddEllipse(const RectF& rect);
    Status AddRectangle(const RectF& rect);
    Status AddPolygon(const PointF* points, INT count);
    Status StartFigure();
    Status CloseFigure();
    Status Reset();
    Status GetLastStatus() const { return Ok; }

    // The figures: each a polyline, closed or open.
    struct Figure {
        std::vector<PointF> points;
        // Closing is recorded as a flag beside the points, so code that walks only the points
        // misses the edge from the last one to the first.
        bool closed = false;
    };
    // A reference to the path's own list, not a copy: it follows later changes to the path and
    // must not outlive it.
    const std::vector<Figure>& Figures() const { return figures_; }
    FillMode GetFillMode() const { return mode_; }

  private:
    // Figures sit by value in a vector and move when it grows, so a reference to one must not be
    // kept across a step that adds another figure.
    Figure& Current();
    void Append(const PointF& p);

    FillMode mode_;
    std::vector<Figure> figures_;
    // Starts true because figures_ is empty at first and the first point has no figure to join.
    bool startNew_ = true;
};

// Sole owner of one picture's pixels and of the status of getting them. Copying is deleted, so
// pass it by pointer or reference.
class Image
{
  public:
    // Virtual, because a Bitmap may be deleted as an Image. It is only declared here since
    // destroying image_ needs the complete QImage.
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    static Image* FromFile(const wchar_t* path, BOOL useEmbeddedColorManagement = FALSE);
    UINT GetWidth() const;
    UINT GetHeight() const;
    Status GetLastStatus() const { return status_; }

    // The pixels (ARGB32 premultiplied); null when loading failed.
    QImage* Pixels() const { return image_.get(); }

  protected:
    Image();
    // May be null after a failed load, so check before use. Pixels() lends this pointer, which is
    // valid only while the Image lives. The stored channels are multiplied by alpha: the Color
    // 0x80FF0000, half transparent red, is held as 0x80800000.
    std::unique_ptr<QImage> image_;
    Status status_ = Ok;
};

class Bitmap : public Image
{
  public:
    explicit Bitmap(const wchar_t* path, BOOL useEmbeddedColorManagement = FALSE);
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
    // A copy of a GDI bitmap's pixels.
    Bitmap(HBITMAP bitmap, void* palette);
    static Bitmap* FromFile(const wchar_t* path, BOOL useEmbeddedColorManagement = FALSE);
    // The caller owns the result and must delete it. The pointer is never null, so success has to
    // be read from GetLastStatus.
    static Bitmap* FromHBITMAP(HBITMAP bitmap, void* palette) { return new Bitmap(bitmap, palette); }

    Status GetPixel(INT x, INT y, Color* color) const;
    Status SetPixel(INT x, INT y, const Color& color);
    // A new GDI bitmap of the picture drawn over the background colour; the
    // caller deletes it with DeleteObject.
    Status GetHBITMAP(const Color& background, HBITMAP* bitmap) const;
};

// Colours as a row (r, g, b, a, 1) of values 0 to 1 times the matrix.
struct ColorMatrix {
    // The row is the input channel and the column the output one. In an identity matrix, setting
    // m[3][3] to 0.5 halves the opacity, and setting m[4][0] to 0.2 adds 0.2 to red, because the
    // fifth input is the constant 1.
    REAL m[5][5];
};

enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0 };

// Optional settings for DrawImage, kept as public fields. The key and the matrix each have a flag
// that says whether their values count.
class ImageAttributes
{
  public:
    // Every drawn pixel's colour goes through the matrix.
    Status SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                          ColorAdjustType type = ColorAdjustTypeDefault);
    // Pixels whose red, green and blue each lie between those of `low` and
    // `high` are not drawn.
    Status SetColorKey(const Color& low, const Color& high, ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearColorKey(ColorAdjustType type = ColorAdjustTypeDefault);
    Status GetLastStatus() const { return Ok; }

    bool keyed = false;
    // Both bounds start as opaque black, a range that would match black pixels, so they must be
    // ignored while keyed is false. With low (250, 0, 250) and high (255, 10, 255), the pixel
    // (252, 5, 251) is skipped, but (252, 20, 251) is drawn because its green lies outside.
    Color low;
    Color high;
    bool matrixed = false;
    // Starts as all zeros, not as the identity. Applied without matrixed being set, it would turn
    // every pixel into transparent black.
    ColorMatrix matrix{};
};

// Draws on a target it does not own and holds the modes that later calls use. Copying is deleted,
// so one object stands for one drawing session.
class Graphics
{
  public:
    explicit Graphics(HDC dc);
    // Only the pointer is kept, so the image has to outlive this object.
    explicit Graphics(Image* image);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // The caller must delete the Graphics, and should do so before the device context goes away.
    static Graphics* FromHDC(HDC dc) { return new Graphics(dc); }
    static Graphics* FromImage(Image* image) { return new Graphics(image); }

    Status SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const { return smoothing_; }
    Status SetPixelOffsetMode(PixelOffsetMode mode);
    PixelOffsetMode GetPixelOffsetMode() const { return pixelOffset_; }
    Status SetInterpolationMode(InterpolationMode mode);
    InterpolationMode GetInterpolationMode() const { return interpolation_; }
    // Reading the status does not reset it.
    Status GetLastStatus() const { return lastStatus_; }

    Status Clear(const Color& color);

    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
    Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2)
    {
        return DrawLine(pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2),
                        static_cast<REAL>(y2));
    }
    Status DrawLine(const Pen* pen, const PointF& a, const PointF& b)
    {
        return DrawLine(pen, a.X, a.Y, b.X, b.Y);
    }
    // Forwards to the INT overload, which widens to REAL. Two Points match this one exactly, while
    // a PointF paired with a Point uses the PointF overload through the implicit conversion.
    Status DrawLine(const Pen* pen, const Point& a, const Point& b)
    {
        return DrawLine(pen, a.X, a.Y, b.X, b.Y);
    }
    Status DrawLines(const Pen* pen, const PointF* points, INT count);
    // Arrays need their own overload: one Point converts to a PointF, but a pointer to Points
    // cannot stand for a pointer to PointFs.
    Status DrawLines(const Pen* pen, const Point* points, INT count);
    Status DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status DrawArc(const Pen* pen, const Rect& rect, REAL startAngle, REAL sweepAngle)
    {
        return DrawArc(pen, RectF(rect), startAngle, sweepAngle);
    }
    Status DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
    {
        return DrawArc(pen, RectF(x, y, width, height), startAngle, sweepAngle);
    }
    Status DrawEllipse(const Pen* pen, const RectF& rect);
    Status DrawEllipse(const Pen* pen, const Rect& rect) { return DrawEllipse(pen, RectF(rect)); }
    Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height)
    {
        return DrawEllipse(pen, RectF(x, y, width, height));
    }
    // The last two numbers are a width and height, where GDI's own Ellipse call takes the right
    // and bottom edges.
    Status DrawEllipse(const Pen* pen, INT x, INT y, INT width, INT height)
    {
        return DrawEllipse(pen, RectF(Rect(x, y, width, height)));
    }
    Status FillEllipse(const Brush* brush, const RectF& rect);
    Status FillEllipse(const Brush* brush, const Rect& rect) { return FillEllipse(brush, RectF(rect)); }
    Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height)
    {
        return FillEllipse(brush, RectF(x, y, width, height));
    }
    Status FillEllipse(const Brush* brush, INT x, INT y, INT width, INT height)
    {
        return FillEllipse(brush, RectF(Rect(x, y, width, height)));
    }
    Status DrawRectangle(const Pen* pen, const RectF& rect);
    Status DrawRectangle(const Pen* pen, const Rect& rect) { return DrawRectangle(pen, RectF(rect)); }
    Status FillRectangle(const Brush* brush, const RectF& rect);
    Status FillRectangle(const Brush* brush, const Rect& rect) { return FillRectangle(brush, RectF(rect)); }
    Status DrawPolygon(const Pen* pen, const PointF* points, INT count);
    Status DrawPolygon(const Pen* pen, const Point* points, INT count);
    Status FillPolygon(const Brush* brush, const PointF* points, INT count,
                       FillMode mode = FillModeAlternate);
    Status FillPolygon(const Brush* brush, const Point* points, INT count, FillMode mode = FillModeAlternate);
    Status DrawPath(const Pen* pen, const GraphicsPath* path);
    // Takes no fill mode, unlike FillPolygon, because the path carries its own.
    Status FillPath(const Brush* brush, const GraphicsPath* path);

    // Images are drawn in pixels, whatever resolution their file names.
    Status DrawImage(Image* image, INT x, INT y);
    Status DrawImage(Image* image, const Rect& dest);
    Status DrawImage(Image* image, const RectF& dest);
    Status DrawImage(Image* image, INT x, INT y, INT width, INT height)
    {
        return DrawImage(image, Rect(x, y, width, height));
    }
    // The source part is given as a corner and a size and is scaled to fit dest when the two sizes
    // differ. Null attributes mean no colour key and no matrix.
    Status DrawImage(Image* image, const Rect& dest, INT srcX, INT srcY, INT srcWidth, INT srcHeight,
                     Unit unit, const ImageAttributes* attributes = nullptr);

  private:
    // The caller owns the painter, and its destruction ends the painting. Qt allows one active
    // painter on an image at a time, so it must be gone before another is begun on the same
    // target.
    std::unique_ptr<QPainter> Begin(bool vector);
    Status StrokeFigures(const Pen* pen, const std::vector<GraphicsPath::Figure>& figures);
    Status Fill(const Brush* brush, const std::vector<GraphicsPath::Figure>& figures, FillMode mode);
    Status Done(Status s);

    // Borrowed, like image_ below; both are null until a constructor picks the target.
    CDC* dc_ = nullptr;
    Image* image_ = nullptr;
    SmoothingMode smoothing_ = SmoothingModeDefault;
    PixelOffsetMode pixelOffset_ = PixelOffsetModeDefault;
    InterpolationMode interpolation_ = InterpolationModeDefault;
    Status lastStatus_ = Ok;
};

} // namespace Gdiplus
