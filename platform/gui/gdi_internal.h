#pragma once
// The data behind GDI handles and device contexts, shared by the drawing
// layer's own files (gdi, gdiplus, picture); callers use gdi.h.

#include "platform/gui/gdi.h"
#include "platform/gui/textlog.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRegion>
#include <QTransform>

#include <map>
#include <memory>
#include <vector>

struct GdiObjectData : std::enable_shared_from_this<GdiObjectData> {
    explicit GdiObjectData(int k) : kind(k) {}
    virtual ~GdiObjectData() = default;
    const int kind;              // OBJ_PEN ... OBJ_REGION
    bool stock = false;          // never deleted
    CGdiObject* owner = nullptr; // the wrapper that created or attached it, if still alive
};

struct PenData : GdiObjectData {
    PenData() : GdiObjectData(OBJ_PEN) {}
    int style = PS_SOLID; // with end cap, join and type bits
    int width = 1;
    COLORREF color = 0;
    int baseStyle() const { return style & PS_STYLE_MASK; }
    bool isNull() const { return baseStyle() == PS_NULL; }
    // Drawn by the one-pixel rasteriser rather than as an outline.
    bool thin() const { return width <= 1; }
};

struct BrushData : GdiObjectData {
    BrushData() : GdiObjectData(OBJ_BRUSH) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    bool isNull() const { return style == BS_NULL; }
};

struct FontData : GdiObjectData {
    FontData() : GdiObjectData(OBJ_FONT) {}
    LOGFONT log;
    QFont font; // resolved: family, pixel size, weight
    std::unique_ptr<QFontMetrics> fm;
    TEXTMETRIC metrics;
};

struct BitmapData : GdiObjectData {
    BitmapData() : GdiObjectData(OBJ_BITMAP) {}
    ~BitmapData() override { gui::text_log_forget(&image); }
    QImage image; // Format_RGB32, or ARGB32_Premultiplied when it carries alpha
};

struct RgnData : GdiObjectData {
    RgnData() : GdiObjectData(OBJ_REGION) {}
    QRegion region;
};

// Everything a device context holds.
struct DcAttributes {
    std::shared_ptr<GdiObjectData> pen, brush, font, bitmap;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = TA_LEFT | TA_TOP;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    int graphicsMode = GM_COMPATIBLE;
    QTransform world;
    POINT position;
    bool hasClip = false;
    QRegion clip; // device pixels, when hasClip
};

struct DcState {
    enum class Kind { Memory, Surface, Screen };
    Kind kind = Kind::Screen;
    QImage* surface = nullptr; // Kind::Surface, not owned
    DcAttributes a;
    std::vector<DcAttributes> saved;
    // Wrappers handed out for previously selected objects that have no owner;
    // they live as long as the DC.
    std::map<GdiObjectData*, std::unique_ptr<CGdiObject>> temps;

    QImage* target() const;
    // What drawing may touch: the clip region within the surface.
    QRegion drawable() const;
    QRect bounds() const;
};

// Access to the shared data behind wrappers.
struct GdiAccess {
    static const std::shared_ptr<GdiObjectData>& data(const CGdiObject& o) { return o.data_; }
    static void hold(CGdiObject& o, std::shared_ptr<GdiObjectData> d) { o.Hold(std::move(d)); }
    // A wrapper that refers to the data without owning it.
    static void refer(CGdiObject& o, std::shared_ptr<GdiObjectData> d)
    {
        o.data_ = std::move(d);
        o.m_hObject = o.data_.get();
    }
};

template <class T> T* gdi_data(const CGdiObject* o)
{
    if (!o || !o->m_hObject)
        return nullptr;
    return dynamic_cast<T*>(o->m_hObject);
}

template <class T> T* gdi_data(HGDIOBJ h)
{
    return h ? dynamic_cast<T*>(h) : nullptr;
}

inline QColor qcolor_of(COLORREF c, int alpha = 255)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c), alpha);
}
inline QRgb qrgb_of(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF colorref_of(QRgb p)
{
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

class QPainterPath;

// Stock object data by index (null for an unknown index) and the 1 x 1
// bitmap a new memory DC holds.
std::shared_ptr<GdiObjectData> gdi_stock(int index);
std::shared_ptr<GdiObjectData> gdi_default_bitmap();
// An empty wrapper of the class that suits the kind (CPen for OBJ_PEN ...).
std::unique_ptr<CGdiObject> gdi_new_wrapper(int kind);
// Whether a wrapper is of the class that suits the kind, so that it can be
// handed out where that class is expected.
bool gdi_wrapper_fits(const CGdiObject* wrapper, int kind);
// The pixels whose top-left point lies inside the path (GDI fill rule).
QRegion gdi_region_from_path(const QPainterPath& path);
int gdi_region_type(const QRegion& region);

// An object made through the handle calls, held until DeleteObject.
HGDIOBJ gdi_register_raw(std::shared_ptr<GdiObjectData> object);

// Reads a picture file (PNG, JPEG, BMP, GIF) through Qt's readers.
enum class ImageRead { Ok, NotFound, Unreadable };
ImageRead gdi_read_image(const std::wstring& path, QImage& out);

// A bitmap object over an image (converted to RGB32 unless it has alpha).
std::shared_ptr<BitmapData> gdi_make_bitmap(const QImage& image);
// The DC's world transform as drawing applies it (identity unless GM_ADVANCED).
QTransform gdi_world(const DcState* st);
// The font selected into a DC, resolved.
const FontData* gdi_font(const DcState* st);
