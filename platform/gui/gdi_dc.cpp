// The device context: creation, selected objects, attributes and clipping.

#include "platform/gui/gdi_internal.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

// ---------------------------------------------------------------- state

QImage* DcState::target() const
{
    // The image that drawing lands on, or null when there is none: a screen DC has no pixels here,
    // and a memory DC has some only while its bitmap slot holds a BitmapData.
    switch (kind) {
    case Kind::Surface:
        return surface;
    case Kind::Memory: {
        auto* b = dynamic_cast<BitmapData*>(a.bitmap.get());
        return b ? &b->image : nullptr;
    }
    case Kind::Screen:
        return nullptr;
    }
    return nullptr;
}

QRect DcState::bounds() const
{
    // Without a target the rectangle is empty, which makes drawable() empty too, so clip queries
    // on a screen DC find nothing visible.
    const QImage* img = target();
    return img ? img->rect() : QRect();
}

QRegion DcState::drawable() const
{
    // The clip is cut to the surface here, on each query, and not when it is stored. A clip lying
    // partly outside the image therefore keeps its full shape, and OffsetClipRgn can bring the
    // outer part back into view.
    const QRegion whole(bounds());
    return a.hasClip ? (a.clip & whole) : whole;
}

QTransform gdi_world(const DcState* st)
{
    // Outside GM_ADVANCED the stored matrix is ignored and drawing gets the identity.
    if (!st || st->a.graphicsMode != GM_ADVANCED)
        return QTransform();
    return st->a.world;
}

const FontData* gdi_font(const DcState* st)
{
    // dynamic_cast on an empty slot gives null, so a missing DC and a missing font both reach the
    // fallback below.
    const auto* f = st ? dynamic_cast<const FontData*>(st->a.font.get()) : nullptr;
    if (f)
        return f;
    // The static shared_ptr holds the stock font for the rest of the run, so the raw pointer
    // returned from it stays valid.
    static const auto fallback = gdi_stock(SYSTEM_FONT);
    return static_cast<const FontData*>(fallback.get());
}

namespace
{

// Fills the four object slots with stock objects, so that the first SelectObject on a new DC
// already has a previous object to return.
void init_defaults(DcState& st)
{
    st.a = DcAttributes{};
    st.a.pen = gdi_stock(BLACK_PEN);
    st.a.brush = gdi_stock(WHITE_BRUSH);
    st.a.font = gdi_stock(SYSTEM_FONT);
    st.a.bitmap = gdi_default_bitmap();
}

} // namespace

// ---------------------------------------------------------------- creation

CDC::CDC() = default;

CDC::~CDC()
{
    DeleteDC();
}

// The source DC is not consulted: the new state gets the stock defaults and the 1 x 1 default
// bitmap. An existing state is dropped first, with its saved levels and the wrappers it handed
// out.
BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    (void)dc;
    DeleteDC();
    st_ = std::make_unique<DcState>();
    st_->kind = DcState::Kind::Memory;
    init_defaults(*st_);
    // The handle is the CDC itself, which is why the free functions can call straight through an
    // HDC. It is valid only while this object lives at this address.
    m_hDC = this;
    return TRUE;
}

BOOL CDC::CreateScreenDC()
{
    DeleteDC();
    st_ = std::make_unique<DcState>();
    st_->kind = DcState::Kind::Screen;
    init_defaults(*st_);
    m_hDC = this;
    return TRUE;
}

BOOL CDC::AttachSurface(QImage* image)
{
    if (!image)
        return FALSE;
    // An existing state is kept, so attaching another image leaves the selected objects,
    // attributes, clip and saved levels as they were. Only the kind and the target change.
    if (!st_) {
        st_ = std::make_unique<DcState>();
        init_defaults(*st_);
    }
    st_->kind = DcState::Kind::Surface;
    // Only the pointer is stored. The caller keeps ownership, and the image must outlive its use
    // through this DC.
    st_->surface = image;
    m_hDC = this;
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    // Safe to repeat: without a state it just reports FALSE. Resetting the state also destroys its
    // temps, so pointers that SelectObject returned for ownerless objects end here.
    if (!st_)
        return FALSE;
    st_.reset();
    m_hDC = nullptr;
    return TRUE;
}

QImage* CDC::GetImage() const
{
    return st_ ? st_->target() : nullptr;
}

bool CDC::IsMemoryDC() const
{
    return st_ && st_->kind == DcState::Kind::Memory;
}

// ---------------------------------------------------------------- objects

CGdiObject* CDC::Wrapper(const std::shared_ptr<GdiObjectData>& data) const
{
    if (!data)
        return nullptr;
    // The owning wrapper is preferred, so callers get back the very object they selected. It is
    // passed over when its class does not suit the kind, as when a plain CGdiObject owns a pen,
    // because the typed callers would cast it to null.
    if (data->owner && gdi_wrapper_fits(data->owner, data->kind))
        return data->owner;
    auto it = st_->temps.find(data.get());
    if (it != st_->temps.end())
        return it->second.get();
    auto w = gdi_new_wrapper(data->kind);
    // The wrapper refers to the data without becoming its owner. It still shares the reference, so
    // the data address used as the map key cannot be freed and reused while the entry exists.
    GdiAccess::refer(*w, data);
    CGdiObject* raw = w.get();
    st_->temps.emplace(data.get(), std::move(w));
    return raw;
}

template <class T> T* CDC::Select(T* object, int kind)
{
    // Rejects an empty wrapper and one whose object is of another kind, before any slot is
    // touched. A failed selection leaves the DC unchanged.
    if (!st_ || !object || !object->m_hObject || object->m_hObject->kind != kind)
        return nullptr;
    std::shared_ptr<GdiObjectData>* slot = nullptr;
    switch (kind) {
    case OBJ_PEN:
        slot = &st_->a.pen;
        break;
    case OBJ_BRUSH:
        slot = &st_->a.brush;
        break;
    case OBJ_FONT:
        slot = &st_->a.font;
        break;
    case OBJ_BITMAP:
        // Only memory DCs hold bitmaps.
        if (st_->kind != DcState::Kind::Memory)
            return nullptr;
        slot = &st_->a.bitmap;
        break;
    default:
        return nullptr;
    }
    // The old reference is copied out before the slot is overwritten, because the slot may hold
    // the last one. Wrapper() then needs living data to build a wrapper around.
    std::shared_ptr<GdiObjectData> previous = *slot;
    *slot = GdiAccess::data(*object);
    return dynamic_cast<T*>(Wrapper(previous));
}

CPen* CDC::SelectObject(CPen* pen)
{
    return Select(pen, OBJ_PEN);
}
CBrush* CDC::SelectObject(CBrush* brush)
{
    return Select(brush, OBJ_BRUSH);
}
CFont* CDC::SelectObject(CFont* font)
{
    return Select(font, OBJ_FONT);
}
CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return Select(bitmap, OBJ_BITMAP);
}

// Regions have no slot in the DC. The call copies the region into the clip and returns a region
// type instead of a previous object; a null region removes the clip.
int CDC::SelectObject(CRgn* region)
{
    return SelectClipRgn(region);
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    if (!object || !object->m_hObject)
        return nullptr;
    // The kind of the data picks the slot, not the class of the wrapper, so a plain CGdiObject
    // holding a pen works here. A region returns null even on success, since there is no previous
    // region to hand back.
    switch (object->m_hObject->kind) {
    case OBJ_PEN:
        return Select(object, OBJ_PEN);
    case OBJ_BRUSH:
        return Select(object, OBJ_BRUSH);
    case OBJ_FONT:
        return Select(object, OBJ_FONT);
    case OBJ_BITMAP:
        return Select(object, OBJ_BITMAP);
    case OBJ_REGION:
        SelectClipRgn(dynamic_cast<CRgn*>(object));
        return nullptr;
    default:
        return nullptr;
    }
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object)
{
    // Goes through wrappers in both directions: the handle is turned into its owner or a temporary
    // wrapper, selected by kind, and the previous wrapper is reduced to its handle. A null handle
    // ends as a null result.
    CGdiObject* w = CGdiObject::FromHandle(object);
    CGdiObject* previous = SelectObject(w);
    return previous ? previous->m_hObject : nullptr;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    return SelectObject(CGdiObject::FromHandle(GetStockObject(index)));
}

CPen* CDC::GetCurrentPen() const
{
    return st_ ? dynamic_cast<CPen*>(Wrapper(st_->a.pen)) : nullptr;
}
CBrush* CDC::GetCurrentBrush() const
{
    return st_ ? dynamic_cast<CBrush*>(Wrapper(st_->a.brush)) : nullptr;
}
CFont* CDC::GetCurrentFont() const
{
    return st_ ? dynamic_cast<CFont*>(Wrapper(st_->a.font)) : nullptr;
}
CBitmap* CDC::GetCurrentBitmap() const
{
    // The kind is checked because init_defaults fills the bitmap slot for surface and screen DCs
    // as well, where it is not what drawing goes to.
    return st_ && st_->kind == DcState::Kind::Memory ? dynamic_cast<CBitmap*>(Wrapper(st_->a.bitmap))
                                                     : nullptr;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    return dc ? dc->SelectObject(object) : nullptr;
}

// ---------------------------------------------------------------- attributes

namespace
{
// Stores the new value and returns the old one, so that a caller can put the attribute back later.
template <class T> T exchange_attr(T& slot, T value)
{
    T old = slot;
    slot = value;
    return old;
}
} // namespace

COLORREF CDC::SetTextColor(COLORREF color)
{
    // The mask clears the high byte, so a stored colour can never equal CLR_INVALID, which signals
    // a DC without state.
    return st_ ? exchange_attr(st_->a.textColor, color & 0x00FFFFFF) : CLR_INVALID;
}
COLORREF CDC::GetTextColor() const
{
    return st_ ? st_->a.textColor : CLR_INVALID;
}
COLORREF CDC::SetBkColor(COLORREF color)
{
    return st_ ? exchange_attr(st_->a.bkColor, color & 0x00FFFFFF) : CLR_INVALID;
}
COLORREF CDC::GetBkColor() const
{
    return st_ ? st_->a.bkColor : CLR_INVALID;
}

int CDC::SetBkMode(int mode)
{
    // Unknown modes are refused and the current one stays. The result 0 means failure, as in the
    // other mode setters below.
    if (!st_ || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return exchange_attr(st_->a.bkMode, mode);
}
int CDC::GetBkMode() const
{
    return st_ ? st_->a.bkMode : 0;
}

int CDC::SetROP2(int mode)
{
    if (!st_ || mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    return exchange_attr(st_->a.rop2, mode);
}
int CDC::GetROP2() const
{
    return st_ ? st_->a.rop2 : 0;
}

UINT CDC::SetTextAlign(UINT flags)
{
    // The flags are stored unchecked; GDI_ERROR is returned only for a DC without state.
    return st_ ? exchange_attr(st_->a.textAlign, flags) : GDI_ERROR;
}
UINT CDC::GetTextAlign() const
{
    return st_ ? st_->a.textAlign : GDI_ERROR;
}

int CDC::SetPolyFillMode(int mode)
{
    if (!st_ || (mode != ALTERNATE && mode != WINDING))
        return 0;
    return exchange_attr(st_->a.polyFillMode, mode);
}
int CDC::GetPolyFillMode() const
{
    return st_ ? st_->a.polyFillMode : 0;
}

int CDC::SetStretchBltMode(int mode)
{
    if (!st_ || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return exchange_attr(st_->a.stretchMode, mode);
}
int CDC::GetStretchBltMode() const
{
    return st_ ? st_->a.stretchMode : 0;
}

int CDC::SetGraphicsMode(int mode)
{
    if (!st_ || (mode != GM_COMPATIBLE && mode != GM_ADVANCED))
        return 0;
    // Leaving the advanced mode needs the identity transform, as on Windows.
    if (mode == GM_COMPATIBLE && st_->a.graphicsMode == GM_ADVANCED && !st_->a.world.isIdentity())
        return 0;
    return exchange_attr(st_->a.graphicsMode, mode);
}
int CDC::GetGraphicsMode() const
{
    return st_ ? st_->a.graphicsMode : 0;
}

namespace
{
QTransform to_qtransform(const XFORM& x)
{
    // Both types use row vectors, x' = x * m11 + y * m21 + dx, so the elements carry over in the
    // same order without transposing.
    return QTransform(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
}
XFORM to_xform(const QTransform& t)
{
    XFORM x;
    x.eM11 = static_cast<float>(t.m11());
    x.eM12 = static_cast<float>(t.m12());
    x.eM21 = static_cast<float>(t.m21());
    x.eM22 = static_cast<float>(t.m22());
    x.eDx = static_cast<float>(t.dx());
    x.eDy = static_cast<float>(t.dy());
    return x;
}
} // namespace

BOOL CDC::SetWorldTransform(const XFORM* xform)
{
    // A matrix can be set in the advanced mode only. Together with the identity check in
    // SetGraphicsMode this keeps a non-identity matrix from existing in compatible mode.
    if (!st_ || !xform || st_->a.graphicsMode != GM_ADVANCED)
        return FALSE;
    st_->a.world = to_qtransform(*xform);
    return TRUE;
}

BOOL CDC::GetWorldTransform(XFORM* xform) const
{
    if (!st_ || !xform)
        return FALSE;
    *xform = to_xform(st_->a.world);
    return TRUE;
}

BOOL CDC::ModifyWorldTransform(const XFORM* xform, DWORD mode)
{
    if (!st_ || st_->a.graphicsMode != GM_ADVANCED)
        return FALSE;
    // Qt applies the left factor first. With a world that scales by 2 and an xform that moves x by
    // 10, the point x = 1 goes to (1 + 10) * 2 = 22 after a left multiply and to 1 * 2 + 10 = 12
    // after a right multiply.
    switch (mode) {
    case MWT_IDENTITY:
        st_->a.world = QTransform();
        return TRUE;
    case MWT_LEFTMULTIPLY:
        if (!xform)
            return FALSE;
        st_->a.world = to_qtransform(*xform) * st_->a.world;
        return TRUE;
    case MWT_RIGHTMULTIPLY:
        if (!xform)
            return FALSE;
        st_->a.world = st_->a.world * to_qtransform(*xform);
        return TRUE;
    default:
        return FALSE;
    }
}

int CDC::GetDeviceCaps(int index) const
{
    if (!st_)
        return 0;
    // The answers do not depend on the kind of DC: a memory DC also reports the size of the
    // primary screen for HORZRES and VERTRES, not that of its bitmap.
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return kScreenDpi;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case HORZRES:
    case VERTRES: {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return 0;
        const QSize s = screen->size();
        return index == HORZRES ? s.width() : s.height();
    }
    default:
        return 0;
    }
}

int GetDeviceCaps(HDC dc, int index)
{
    return dc ? dc->GetDeviceCaps(index) : 0;
}

int CDC::SaveDC()
{
    if (!st_)
        return 0;
    // The copy shares the selected objects, which keeps them alive while the level exists. The
    // returned level is the new stack depth, counted from 1, so 0 is free to mean failure.
    st_->saved.push_back(st_->a);
    return static_cast<int>(st_->saved.size());
}

BOOL CDC::RestoreDC(int savedDC)
{
    if (!st_)
        return FALSE;
    const int depth = static_cast<int>(st_->saved.size());
    // Negative values count back from the top: with three saved levels, -1 gives 3 + 1 - 1 = 3,
    // the latest, and -3 gives 1. Zero falls outside the range and fails.
    const int level = savedDC < 0 ? depth + 1 + savedDC : savedDC;
    if (level < 1 || level > depth)
        return FALSE;
    // Copied before the resize, which destroys this level and those above it. Restoring level 1 of
    // 3 empties the stack.
    DcAttributes restored = st_->saved[static_cast<size_t>(level - 1)];
    st_->saved.resize(static_cast<size_t>(level - 1));
    // A surface or screen DC never holds a bitmap of its own.
    if (st_->kind != DcState::Kind::Memory)
        restored.bitmap = st_->a.bitmap;
    st_->a = std::move(restored);
    return TRUE;
}

// ---------------------------------------------------------------- clipping

int CDC::SelectClipRgn(CRgn* region)
{
    return SelectClipRgn(region, RGN_COPY);
}

int CDC::SelectClipRgn(CRgn* region, int mode)
{
    if (!st_)
        return ERROR;
    // A null or empty region wrapper gives null here. RGN_COPY takes that as a request to remove
    // the clip, while the combining modes fail on it.
    auto* r = gdi_data<RgnData>(region);
    DcAttributes& a = st_->a;
    if (mode == RGN_COPY) {
        a.hasClip = r != nullptr;
        // The region is copied by value, so later changes to the CRgn do not reach the DC.
        a.clip = r ? r->region : QRegion();
    } else {
        if (!r)
            return ERROR;
        // Without a clip, combining starts from the whole surface: RGN_DIFF then leaves the
        // surface minus the region. An unknown mode returns before anything is stored.
        const QRegion current = a.hasClip ? a.clip : QRegion(st_->bounds());
        switch (mode) {
        case RGN_AND:
            a.clip = current & r->region;
            break;
        case RGN_OR:
            a.clip = current | r->region;
            break;
        case RGN_XOR:
            a.clip = current ^ r->region;
            break;
        case RGN_DIFF:
            a.clip = current - r->region;
            break;
        default:
            return ERROR;
        }
        a.hasClip = true;
    }
    return gdi_region_type(st_->drawable());
}

namespace
{
QRect rect_of(int left, int top, int right, int bottom)
{
    // An inverted or empty rectangle becomes an empty one; the corners are not swapped, unlike in
    // the CRgn functions.
    return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
}
} // namespace

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    if (!st_)
        return ERROR;
    // The coordinates are taken as device pixels, without the world transform. An empty rectangle
    // leaves an empty clip, and with hasClip set nothing is visible any more.
    DcAttributes& a = st_->a;
    const QRegion current = a.hasClip ? a.clip : QRegion(st_->bounds());
    a.clip = current & QRegion(rect_of(left, top, right, bottom));
    a.hasClip = true;
    return gdi_region_type(st_->drawable());
}

int CDC::IntersectClipRect(const RECT* rect)
{
    return rect ? IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom) : ERROR;
}

int CDC::ExcludeClipRect(int left, int top, int right, int bottom)
{
    if (!st_)
        return ERROR;
    DcAttributes& a = st_->a;
    const QRegion current = a.hasClip ? a.clip : QRegion(st_->bounds());
    // On a 100 x 100 surface without a clip, excluding (0, 0, 50, 100) leaves the columns 50 to
    // 99, a single rectangle. An empty rectangle removes nothing.
    a.clip = current - QRegion(rect_of(left, top, right, bottom));
    a.hasClip = true;
    return gdi_region_type(st_->drawable());
}

int CDC::ExcludeClipRect(const RECT* rect)
{
    return rect ? ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom) : ERROR;
}

int CDC::OffsetClipRgn(int dx, int dy)
{
    if (!st_)
        return ERROR;
    // Without a clip there is nothing to move, and the whole surface stays visible.
    if (st_->a.hasClip)
        st_->a.clip.translate(dx, dy);
    return gdi_region_type(st_->drawable());
}

int CDC::GetClipBox(RECT* rect) const
{
    if (!st_ || !rect)
        return ERROR;
    const QRegion d = st_->drawable();
    // The right and bottom edges are computed as left + width and top + height, because RECT
    // excludes them while QRect::right() names the last pixel inside. An empty region gives an
    // all-zero rectangle.
    const QRect b = d.boundingRect();
    *rect = d.isEmpty() ? RECT{} : RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return gdi_region_type(d);
}

BOOL CDC::PtVisible(int x, int y) const
{
    return st_ && st_->drawable().contains(QPoint(x, y));
}

BOOL CDC::RectVisible(const RECT* rect) const
{
    if (!st_ || !rect)
        return FALSE;
    // True as soon as one pixel of the rectangle is visible. An inverted rectangle turns empty in
    // rect_of and is never visible.
    return st_->drawable().intersects(rect_of(rect->left, rect->top, rect->right, rect->bottom));
}
