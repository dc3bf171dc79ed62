// GDI objects: the wrappers, stock objects, pens, brushes, fonts, bitmaps
// and regions.

#include "platform/gui/gdi_internal.h"

#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Computes a * b / c with a 64-bit product, so only the final quotient can overflow. Both a zero
// divisor and a quotient outside the int range return -1, which a caller cannot tell from a true
// result of -1.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    int64_t num = static_cast<int64_t>(a) * b;
    int64_t den = c;
    // The sign is moved to the numerator so that the rounding below can rely on a positive
    // divisor. For -7 * 1 / 2 it computes -((7 + 1) / 2) = -4, and for 7 * 1 / 2 it gives 4.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Round half away from zero.
    const int64_t q = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return static_cast<int>(q);
}

// ---------------------------------------------------------------- font faces

namespace
{

// One row of the face table: the name asked for and the family used in its place.
struct FaceMapping {
    const wchar_t* windowsFace;
    const wchar_t* installedFace;
};

// Windows faces and the installed families drawn in their place. The
// metric-compatible Liberation fonts stand in for the Arial family; Tahoma,
// a wider face, for DejaVu Sans.
constexpr FaceMapping kFaceMap[] = {
    {L"Arial", L"Liberation Sans"},
    {L"Arial Narrow", L"Liberation Sans Narrow"},
    {L"Helvetica", L"Liberation Sans"},
    {L"Calibri", L"Liberation Sans"},
    {L"Roboto Condensed", L"DejaVu Sans Condensed"},
    {L"Segoe UI", L"DejaVu Sans"},
    {L"Tahoma", L"DejaVu Sans"},
    {L"Verdana", L"DejaVu Sans"},
    {L"MS Shell Dlg", L"Liberation Sans"},
    {L"MS Shell Dlg 2", L"Liberation Sans"},
    {L"MS Sans Serif", L"Liberation Sans"},
    {L"System", L"Liberation Sans"},
    {L"Times New Roman", L"Liberation Serif"},
    {L"Courier New", L"Liberation Mono"},
    {L"Courier", L"Liberation Mono"},
    {L"Consolas", L"DejaVu Sans Mono"},
};

// Used when a LOGFONT names no face at all.
constexpr const wchar_t* kDefaultFace = L"Liberation Sans";

// Compares without regard to case. The lengths are compared first, which keeps the index within
// both strings and stops "Arial" from matching "Arial Narrow".
bool same_face(const std::wstring& a, const wchar_t* b)
{
    const size_t n = std::wcslen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    }
    return true;
}

} // namespace

std::wstring MapFontFace(const std::wstring& face)
{
    if (face.empty())
        return kDefaultFace;
    // A face that is not in the table is returned unchanged and left to Qt's own font matching.
    for (const auto& m : kFaceMap) {
        if (same_face(face, m.windowsFace))
            return m.installedFace;
    }
    return face;
}

// ---------------------------------------------------------------- font resolution

namespace
{

// Cell height (ascent + descent) of a font at a pixel size.
int cell_height(QFont f, int pixelSize)
{
    // The font is taken by value, so probing sizes does not alter the caller's font.
    f.setPixelSize(pixelSize);
    QFontMetrics fm(f);
    return fm.ascent() + fm.descent();
}

// Turns the LOGFONT in d.log into the QFont, its metrics and the TEXTMETRIC. The order matters:
// style and weight are set before the size is searched, since they can change the measured height,
// and the width is fitted last, against the final size.
void resolve_font(FontData& d)
{
    // The search for the terminator is bounded by the array, so a name that fills it completely is
    // not read past its end.
    const std::wstring face(d.log.lfFaceName, wcsnlen(d.log.lfFaceName, LF_FACESIZE));
    QFont f(QString::fromStdWString(MapFontFace(face)));
    f.setStyleStrategy(QFont::PreferAntialias);
    // Without kerning the advance of a character does not depend on its neighbour.
    f.setKerning(false);
    // FW_DONTCARE becomes the normal weight. Other values are held to 1 to 1000, the range QFont's
    // numeric weights cover.
    const int weight = d.log.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<int>(d.log.lfWeight, 1, 1000);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(d.log.lfItalic != 0);
    f.setUnderline(d.log.lfUnderline != 0);
    f.setStrikeOut(d.log.lfStrikeOut != 0);

    // Negative heights give the character (em) height, positive ones the
    // cell height, 0 a default cell of 16 pixels.
    int em = 0;
    if (d.log.lfHeight < 0) {
        // A height of -11 asks for an 11 pixel em directly, with no search.
        em = -d.log.lfHeight;
    } else {
        const int cell = d.log.lfHeight == 0 ? 16 : d.log.lfHeight;
        // Measures the cell at 100 pixels and scales from there. If the probe gives 120, a cell of
        // 16 leads to 16 * 100 / 120 = 13.3, so the first guess is an em of 13. The inner max
        // avoids a division by zero.
        const int probe = cell_height(f, 100);
        em = std::max(1, static_cast<int>(std::lround(cell * 100.0 / std::max(1, probe))));
        // Rounding and integer metrics can make the guess too tall, so it is stepped down until
        // the cell fits. At 1 the search stops, even if that is still too tall.
        while (em > 1 && cell_height(f, em) > cell)
            --em;
    }
    // setPixelSize needs a size above zero; the upper bound keeps an extreme height from asking
    // for enormous glyphs.
    em = std::clamp(em, 1, 4000);
    f.setPixelSize(em);

    d.fm = std::make_unique<QFontMetrics>(f);
    // A width of 0 keeps the natural proportions. Otherwise the stretch is a percentage of the
    // natural average: a width of 6 for a font averaging 8 gives 6 * 100 / 8 = 75. Negative widths
    // are treated like 0.
    if (d.log.lfWidth > 0) {
        const int natural = std::max(1, d.fm->averageCharWidth());
        f.setStretch(std::clamp(d.log.lfWidth * 100 / natural, 1, 4000));
        // The stretch changes the character widths, so the metrics are measured again before the
        // fields below read them.
        d.fm = std::make_unique<QFontMetrics>(f);
    }
    d.font = f;

    TEXTMETRIC& tm = d.metrics;
    tm = TEXTMETRIC{};
    tm.tmAscent = d.fm->ascent();
    tm.tmDescent = d.fm->descent();
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    // Internal leading is the part of the cell beyond the em: a cell of 16 with an em of 13 gives
    // 3. It is held at 0 for fonts whose cell is smaller than the em.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - em);
    tm.tmExternalLeading = std::max(0, d.fm->leading());
    tm.tmAveCharWidth = d.fm->averageCharWidth();
    tm.tmMaxCharWidth = d.fm->maxWidth();
    tm.tmWeight = weight;
    tm.tmDigitizedAspectX = kScreenDpi;
    tm.tmDigitizedAspectY = kScreenDpi;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = L'?';
    tm.tmBreakChar = L' ';
    tm.tmItalic = d.log.lfItalic;
    tm.tmUnderlined = d.log.lfUnderline;
    tm.tmStruckOut = d.log.lfStrikeOut;
    tm.tmCharSet = d.log.lfCharSet;
}

std::shared_ptr<FontData> make_font(const LOGFONT& log)
{
    auto d = std::make_shared<FontData>();
    // The request is kept as given, apart from the forced terminator. GetLogFont returns this
    // copy, so it reports the face that was asked for and not the family it was mapped to.
    d->log = log;
    d->log.lfFaceName[LF_FACESIZE - 1] = 0;
    resolve_font(*d);
    return d;
}

LOGFONT stock_logfont(int height, int weight, const wchar_t* face)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

} // namespace

// ---------------------------------------------------------------- stock objects

namespace
{

// Builds pen data without judging the style; CreatePen does that first. A negative width becomes
// 0, and the high byte of the colour is dropped, so 0x02112233 is stored as 0x00112233.
std::shared_ptr<GdiObjectData> make_pen_data(int style, int width, COLORREF color)
{
    auto p = std::make_shared<PenData>();
    p->style = style;
    p->width = std::max(width, 0);
    p->color = color & 0x00FFFFFF;
    return p;
}

std::shared_ptr<GdiObjectData> make_brush_data(UINT style, COLORREF color, int hatch)
{
    auto b = std::make_shared<BrushData>();
    b->style = style;
    // The high byte is cleared as for pens, so GetLogBrush returns the plain colour.
    b->color = color & 0x00FFFFFF;
    b->hatch = hatch;
    return b;
}

constexpr int kStockCount = 18;

// Holds the stock data and a permanent wrapper for each object, both under the stock index. These
// references last for the program, which is why handles and pointers to stock objects need no
// release.
struct StockTable {
    std::shared_ptr<GdiObjectData> data[kStockCount];
    std::unique_ptr<CGdiObject> wrappers[kStockCount];
    std::shared_ptr<GdiObjectData> defaultBitmap;
    std::unique_ptr<CBitmap> defaultBitmapWrapper;

    StockTable()
    {
        data[WHITE_BRUSH] = make_brush_data(BS_SOLID, RGB(255, 255, 255), 0);
        data[LTGRAY_BRUSH] = make_brush_data(BS_SOLID, RGB(192, 192, 192), 0);
        data[GRAY_BRUSH] = make_brush_data(BS_SOLID, RGB(128, 128, 128), 0);
        data[DKGRAY_BRUSH] = make_brush_data(BS_SOLID, RGB(64, 64, 64), 0);
        data[BLACK_BRUSH] = make_brush_data(BS_SOLID, RGB(0, 0, 0), 0);
        data[NULL_BRUSH] = make_brush_data(BS_NULL, 0, 0);
        data[WHITE_PEN] = make_pen_data(PS_SOLID, 1, RGB(255, 255, 255));
        data[BLACK_PEN] = make_pen_data(PS_SOLID, 1, RGB(0, 0, 0));
        data[NULL_PEN] = make_pen_data(PS_NULL, 1, 0);
        data[OEM_FIXED_FONT] = make_font(stock_logfont(12, FW_NORMAL, L"Courier"));
        data[ANSI_FIXED_FONT] = make_font(stock_logfont(12, FW_NORMAL, L"Courier"));
        data[ANSI_VAR_FONT] = make_font(stock_logfont(-11, FW_NORMAL, L"MS Sans Serif"));
        data[SYSTEM_FONT] = make_font(stock_logfont(16, FW_BOLD, L"System"));
        data[DEVICE_DEFAULT_FONT] = make_font(stock_logfont(16, FW_BOLD, L"System"));
        data[SYSTEM_FIXED_FONT] = make_font(stock_logfont(16, FW_NORMAL, L"Courier"));
        data[DEFAULT_GUI_FONT] = make_font(stock_logfont(-11, FW_NORMAL, L"MS Shell Dlg"));
        for (int i = 0; i < kStockCount; ++i) {
            // Indices with no object keep a null entry, and gdi_stock returns that null for them
            // just as for an index out of range.
            if (!data[i])
                continue;
            // The flag makes the free DeleteObject refuse the object and the permanent wrapper's
            // DeleteObject keep it.
            data[i]->stock = true;
            switch (data[i]->kind) {
            case OBJ_PEN:
                wrappers[i] = std::make_unique<CPen>();
                break;
            case OBJ_BRUSH:
                wrappers[i] = std::make_unique<CBrush>();
                break;
            default:
                wrappers[i] = std::make_unique<CFont>();
                break;
            }
            // No wrapper owns the data yet, so Hold makes the permanent wrapper its owner.
            // FromHandle and the DC's Wrapper() then return this wrapper for the stock object
            // instead of making temporary ones.
            GdiAccess::hold(*wrappers[i], data[i]);
        }
        // The bitmap a new memory DC starts with.
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(0xFF000000u);
        defaultBitmap = gdi_make_bitmap(one);
        defaultBitmap->stock = true;
        defaultBitmapWrapper = std::make_unique<CBitmap>();
        GdiAccess::hold(*defaultBitmapWrapper, defaultBitmap);
    }
};

// Built on the first call. The table creates fonts and measures them, so that call must come after
// the QGuiApplication has been constructed.
StockTable& stock()
{
    static StockTable table;
    return table;
}

// Wrappers that FromHandle made for objects without a suitable owner. Each shares its object,
// which therefore lives at least until DeleteObject or AfxDeleteTempMaps drops the entry.
std::map<GdiObjectData*, std::unique_ptr<CGdiObject>>& temp_map()
{
    static std::map<GdiObjectData*, std::unique_ptr<CGdiObject>> temps;
    return temps;
}

// Objects made through the handle calls (CreateDIBitmap): held here until
// DeleteObject, as their creator's reference.
std::map<GdiObjectData*, std::shared_ptr<GdiObjectData>>& raw_map()
{
    static std::map<GdiObjectData*, std::shared_ptr<GdiObjectData>> raw;
    return raw;
}

} // namespace

std::shared_ptr<GdiObjectData> gdi_stock(int index)
{
    if (index < 0 || index >= kStockCount)
        return nullptr;
    return stock().data[index];
}

std::shared_ptr<GdiObjectData> gdi_default_bitmap()
{
    return stock().defaultBitmap;
}

std::unique_ptr<CGdiObject> gdi_new_wrapper(int kind)
{
    // The class has to match the kind, because the typed FromHandle and Select calls cast the
    // result with dynamic_cast. An unknown kind gets a plain CGdiObject.
    switch (kind) {
    case OBJ_PEN:
        return std::make_unique<CPen>();
    case OBJ_BRUSH:
        return std::make_unique<CBrush>();
    case OBJ_FONT:
        return std::make_unique<CFont>();
    case OBJ_BITMAP:
        return std::make_unique<CBitmap>();
    case OBJ_REGION:
        return std::make_unique<CRgn>();
    default:
        return std::make_unique<CGdiObject>();
    }
}

// Tests the class of the wrapper and not what it holds. A plain CGdiObject can own a pen through
// Attach or CreateStockObject and would fail a cast to CPen; a null wrapper fits no kind.
bool gdi_wrapper_fits(const CGdiObject* wrapper, int kind)
{
    switch (kind) {
    case OBJ_PEN:
        return dynamic_cast<const CPen*>(wrapper) != nullptr;
    case OBJ_BRUSH:
        return dynamic_cast<const CBrush*>(wrapper) != nullptr;
    case OBJ_FONT:
        return dynamic_cast<const CFont*>(wrapper) != nullptr;
    case OBJ_BITMAP:
        return dynamic_cast<const CBitmap*>(wrapper) != nullptr;
    case OBJ_REGION:
        return dynamic_cast<const CRgn*>(wrapper) != nullptr;
    default:
        return wrapper != nullptr;
    }
}

HGDIOBJ GetStockObject(int index)
{
    // The local reference ends here, but the stock table keeps the object, so the raw handle stays
    // valid.
    auto d = gdi_stock(index);
    return d.get();
}

BOOL DeleteObject(HGDIOBJ object)
{
    // Stock objects are refused, so a caller may not end one through its handle.
    if (!object || object->stock)
        return FALSE;
    // An owned object is released through its wrapper, which also clears the wrapper's handle so
    // that it does not point at freed data.
    if (object->owner)
        return object->owner->DeleteObject();
    // Keep the object alive until both maps have let go of it.
    auto keep = object->shared_from_this();
    // The references held by the two maps go away, but a DC that still has the object selected
    // keeps its own, and the data lives until that one is replaced.
    temp_map().erase(object);
    raw_map().erase(object);
    return TRUE;
}

int GetObjectType(HGDIOBJ object)
{
    return object ? object->kind : 0;
}

HGDIOBJ gdi_register_raw(std::shared_ptr<GdiObjectData> object)
{
    // The pointer is read before the move below empties the shared_ptr. Registering an object that
    // is already in the map leaves the existing entry in place.
    HGDIOBJ h = object.get();
    if (h)
        raw_map().emplace(h, std::move(object));
    return h;
}

void AfxDeleteTempMaps()
{
    // Ends the temporary wrappers from FromHandle, so pointers to them must not be kept across
    // this call. The wrappers a DC handed out are in its own map and are not affected.
    temp_map().clear();
}

std::shared_ptr<BitmapData> gdi_make_bitmap(const QImage& image)
{
    auto b = std::make_shared<BitmapData>();
    // Leaves one of two 32-bit formats, whatever the source was. The rest of the code can then
    // treat a scan line as QRgb values.
    if (image.hasAlphaChannel())
        b->image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    else
        b->image = image.convertToFormat(QImage::Format_RGB32);
    return b;
}

// ---------------------------------------------------------------- CGdiObject

CGdiObject::~CGdiObject()
{
    // The data can outlive its wrapper, for instance while selected into a DC, so the back pointer
    // has to be cleared. The comparison keeps a wrapper that merely refers to the data from
    // clearing another one's ownership.
    if (data_ && data_->owner == this)
        data_->owner = nullptr;
}

CGdiObject::CGdiObject(CGdiObject&& other) noexcept
    : m_hObject(other.m_hObject), data_(std::move(other.data_))
{
    // The source is left empty, and the back pointer is moved to the new address; otherwise the
    // data would name a wrapper that is about to disappear. A mere reference moves without gaining
    // ownership.
    other.m_hObject = nullptr;
    if (data_ && data_->owner == &other)
        data_->owner = this;
}

CGdiObject& CGdiObject::operator=(CGdiObject&& other) noexcept
{
    // Has to come first: on self-assignment the DeleteObject below would drop the very object that
    // is being moved.
    if (this == &other)
        return *this;
    DeleteObject();
    data_ = std::move(other.data_);
    m_hObject = other.m_hObject;
    other.m_hObject = nullptr;
    if (data_ && data_->owner == &other)
        data_->owner = this;
    return *this;
}

// The one place where a wrapper takes or gives up an object as a holder. The old data loses its
// back pointer if it named this wrapper, then the handle follows the new data. Hold(nullptr)
// empties the wrapper, which is how the Create functions report a failure.
void CGdiObject::Hold(std::shared_ptr<GdiObjectData> data)
{
    if (data_ && data_->owner == this)
        data_->owner = nullptr;
    data_ = std::move(data);
    m_hObject = data_.get();
    // The first holder stays the owner. A wrapper filled by CreateStockObject shares the stock
    // data, while the permanent wrapper remains the one that FromHandle returns.
    if (data_ && !data_->owner)
        data_->owner = this;
}

BOOL CGdiObject::DeleteObject()
{
    if (!data_)
        return FALSE;
    // The permanent wrappers of stock objects keep them.
    if (data_->stock && data_->owner == this)
        return TRUE;
    // Gives up this wrapper's reference only. The data itself goes when no DC, map or other
    // wrapper shares it.
    Hold(nullptr);
    return TRUE;
}

BOOL CGdiObject::Attach(HGDIOBJ object)
{
    if (!object)
        return FALSE;
    // The wrapper takes its reference before the map entry is erased. In the other order, erasing
    // could destroy an object that only the map was holding.
    Hold(object->shared_from_this());
    // A handle the caller held (made by a handle call or detached) now
    // belongs to this wrapper.
    raw_map().erase(object);
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    if (!data_)
        return nullptr;
    // The caller holds the object from now on, until DeleteObject or Attach.
    HGDIOBJ h = gdi_register_raw(data_);
    Hold(nullptr);
    return h;
}

BOOL CGdiObject::CreateStockObject(int index)
{
    auto d = gdi_stock(index);
    if (!d)
        return FALSE;
    // The wrapper shares the stock object and is not its owner, so its own DeleteObject simply
    // releases the reference.
    Hold(d);
    return TRUE;
}

// Returns the owner when its class fits, otherwise one temporary wrapper per object, reused on
// later calls. A temporary result must not be kept beyond DeleteObject or AfxDeleteTempMaps.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ object)
{
    if (!object)
        return nullptr;
    if (object->owner && gdi_wrapper_fits(object->owner, object->kind))
        return object->owner;
    auto& temps = temp_map();
    auto it = temps.find(object);
    if (it != temps.end())
        return it->second.get();
    auto w = gdi_new_wrapper(object->kind);
    // Refers without owning, so a wrapper that attaches the handle later can still become the
    // owner.
    GdiAccess::refer(*w, object->shared_from_this());
    CGdiObject* raw = w.get();
    temps.emplace(object, std::move(w));
    return raw;
}

// ---------------------------------------------------------------- pens and brushes

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    // The style also carries cap, join and type bits, so the range check looks at the base style
    // alone. A refused pen leaves the wrapper empty, and the pen it held before is released.
    const int base = style & PS_STYLE_MASK;
    if (base > PS_INSIDEFRAME || width < 0) {
        Hold(nullptr);
        return FALSE;
    }
    // Styled pens wider than one pixel are drawn solid unless geometric, as
    // with cosmetic pens on Windows.
    int s = style;
    if (width > 1 && !(style & PS_GEOMETRIC) && base >= PS_DASH && base <= PS_DASHDOTDOT)
        s = (style & ~PS_STYLE_MASK) | PS_SOLID;
    Hold(make_pen_data(s, width, color));
    return TRUE;
}

BOOL CPen::CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount, const DWORD* styles)
{
    (void)styleCount;
    (void)styles;
    // A missing or null brush gives a pen that draws nothing. From other brushes only the colour
    // is taken, so a hatched brush yields a plain pen of its colour.
    if (!brush || brush->lbStyle == BS_NULL)
        return CreatePen(PS_NULL, width, COLORREF{0});
    return CreatePen(style | PS_GEOMETRIC, width, brush->lbColor);
}

BOOL CPen::CreatePenIndirect(const LOGPEN* pen)
{
    // A null argument leaves the current pen in place, unlike an invalid style or width, which
    // empties the wrapper. The width is the x member of the point; y is not used.
    if (!pen)
        return FALSE;
    return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

int CPen::GetLogPen(LOGPEN* pen) const
{
    auto* d = gdi_data<PenData>(this);
    if (!d || !pen)
        return 0;
    // This is the style as stored, so a wide dashed pen that CreatePen turned solid is reported as
    // solid.
    pen->lopnStyle = static_cast<UINT>(d->style);
    pen->lopnWidth = POINT{d->width, 0};
    pen->lopnColor = d->color;
    return sizeof(LOGPEN);
}

CPen* CPen::FromHandle(HPEN pen)
{
    return dynamic_cast<CPen*>(CGdiObject::FromHandle(pen));
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    Hold(make_brush_data(BS_SOLID, color, 0));
    return TRUE;
}

BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color)
{
    // Only the range from HS_HORIZONTAL to HS_DIAGCROSS is accepted; other values empty the
    // wrapper.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
        Hold(nullptr);
        return FALSE;
    }
    Hold(make_brush_data(BS_HATCHED, color, hatch));
    return TRUE;
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush)
        return FALSE;
    // Solid, null and hatched brushes are supported. Another style empties the wrapper, while a
    // null argument leaves the current brush alone.
    switch (brush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(brush->lbColor);
    case BS_NULL:
        Hold(make_brush_data(BS_NULL, 0, 0));
        return TRUE;
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    default:
        Hold(nullptr);
        return FALSE;
    }
}

int CBrush::GetLogBrush(LOGBRUSH* brush) const
{
    auto* d = gdi_data<BrushData>(this);
    if (!d || !brush)
        return 0;
    brush->lbStyle = d->style;
    brush->lbColor = d->color;
    // The hatch is meaningful for BS_HATCHED; the other styles store 0.
    brush->lbHatch = static_cast<uintptr_t>(d->hatch);
    return sizeof(LOGBRUSH);
}

CBrush* CBrush::FromHandle(HBRUSH brush)
{
    return dynamic_cast<CBrush*>(CGdiObject::FromHandle(brush));
}

// ---------------------------------------------------------------- fonts

BOOL CFont::CreateFontIndirect(const LOGFONT* font)
{
    // A null description releases the current font as well. Otherwise the font is resolved right
    // away, so drawing finds its metrics ready.
    if (!font) {
        Hold(nullptr);
        return FALSE;
    }
    Hold(make_font(*font));
    return TRUE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, const wchar_t* face)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    // Without a face the name is left alone, and an empty one later maps to the default face. At
    // most LF_FACESIZE - 1 characters are copied, and make_font sets the terminator.
    if (face)
        std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int pointSize, const wchar_t* face, CDC* dc)
{
    LOGFONT lf;
    lf.lfCharSet = DEFAULT_CHARSET;
    // The height holds tenths of a point for now; CreatePointFontIndirect converts it to pixels.
    lf.lfHeight = pointSize;
    if (face)
        std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* font, CDC* dc)
{
    if (!font)
        return FALSE;
    LOGFONT lf = *font;
    // A DC without a state has no handle and would report 0 for its resolution, so the screen
    // value is used instead.
    const int dpi = dc && dc->GetSafeHdc() ? dc->GetDeviceCaps(LOGPIXELSY) : kScreenDpi;
    // Tenths of a point to pixels: 72 points an inch.
    lf.lfHeight = -std::abs(MulDiv(dpi, lf.lfHeight, 720));
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* font) const
{
    auto* d = gdi_data<FontData>(this);
    if (!d || !font)
        return 0;
    *font = d->log;
    return sizeof(LOGFONT);
}

CFont* CFont::FromHandle(HFONT font)
{
    return dynamic_cast<CFont*>(CGdiObject::FromHandle(font));
}

// ---------------------------------------------------------------- bitmaps

namespace
{
// Limits each side before an image is allocated: at four bytes a pixel, the largest row takes
// 65536 bytes.
constexpr int kMaxBitmapSide = 16384;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    (void)dc;
    // The DC plays no part in the format, which is 32-bit in all cases. A negative or too large
    // side empties the wrapper.
    if (width < 0 || height < 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
        Hold(nullptr);
        return FALSE;
    }
    // One zero side is enough to give a 1 x 1 bitmap, so 0 x 500 does not become 1 x 500.
    if (width == 0 || height == 0)
        width = height = 1;
    QImage image(width, height, QImage::Format_RGB32);
    // QImage reports a failed allocation as a null image, which would otherwise be held as a
    // bitmap without pixels.
    if (image.isNull()) {
        Hold(nullptr);
        return FALSE;
    }
    image.fill(0xFF000000u);
    auto b = std::make_shared<BitmapData>();
    b->image = std::move(image);
    Hold(b);
    return TRUE;
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    // Here a zero side is an error, unlike in CreateCompatibleBitmap. One plane of 24 or 32 bits
    // is the only layout the copy loop below can read.
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide || planes != 1 ||
        (bitsPerPixel != 24 && bitsPerPixel != 32)) {
        Hold(nullptr);
        return FALSE;
    }
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        Hold(nullptr);
        return FALSE;
    }
    image.fill(0xFF000000u);
    if (bits) {
        const int bpp = static_cast<int>(bitsPerPixel) / 8;
        // Rows are padded to a multiple of two bytes: three pixels of 24 bits take 9 bytes and a
        // stride of 10. The caller's buffer has to cover all the rows at this stride, the first
        // row being the top one.
        const int stride = (width * bpp + 1) & ~1;
        const auto* src = static_cast<const uint8_t*>(bits);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            const uint8_t* s = src + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; ++x, s += bpp)
                row[x] = qRgb(s[2], s[1], s[0]);
        }
    }
    auto b = std::make_shared<BitmapData>();
    b->image = std::move(image);
    Hold(b);
    return TRUE;
}

int CBitmap::GetBitmap(BITMAP* bitmap) const
{
    auto* d = gdi_data<BitmapData>(this);
    if (!d || !bitmap)
        return 0;
    bitmap->bmType = 0;
    bitmap->bmWidth = d->image.width();
    bitmap->bmHeight = d->image.height();
    // Describes the stored image, not the source it was made from: a bitmap created from 24-bit
    // data reports 32 bits and the matching row size. bmBits stays null because the pixels are not
    // exposed this way.
    bitmap->bmWidthBytes = static_cast<LONG>(d->image.bytesPerLine());
    bitmap->bmPlanes = 1;
    bitmap->bmBitsPixel = 32;
    bitmap->bmBits = nullptr;
    return sizeof(BITMAP);
}

CSize CBitmap::GetBitmapDimension() const
{
    auto* d = gdi_data<BitmapData>(this);
    return d ? CSize(d->image.width(), d->image.height()) : CSize();
}

CBitmap* CBitmap::FromHandle(HBITMAP bitmap)
{
    return dynamic_cast<CBitmap*>(CGdiObject::FromHandle(bitmap));
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage)
{
    (void)dc;
    (void)info;
    // Accepts uncompressed 24 or 32-bit data with direct colours; anything else gives a null
    // handle. Without a palette to read, info is not needed.
    if (!header || usage != DIB_RGB_COLORS || header->biCompression != BI_RGB || header->biPlanes != 1 ||
        (header->biBitCount != 24 && header->biBitCount != 32))
        return nullptr;
    const int width = header->biWidth;
    // The sign of biHeight gives the row order, so the size uses the absolute value.
    const int height = std::abs(header->biHeight);
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        return nullptr;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return nullptr;
    image.fill(0xFF000000u);
    // Without CBM_INIT or without data, the bitmap stays opaque black from the fill above.
    if ((init & CBM_INIT) && bits) {
        const int bpp = header->biBitCount / 8;
        // DIB rows are padded to four bytes, not two as in CreateBitmap: three pixels of 24 bits
        // take 9 bytes and a stride of 12.
        const size_t stride = (static_cast<size_t>(width) * bpp + 3) & ~static_cast<size_t>(3);
        const auto* src = static_cast<const uint8_t*>(bits);
        const bool bottomUp = header->biHeight > 0;
        for (int y = 0; y < height; ++y) {
            // A positive height stores the bottom row first. With four rows, image row 0 is read
            // from source row 3 and image row 3 from source row 0.
            const uint8_t* s = src + stride * static_cast<size_t>(bottomUp ? height - 1 - y : y);
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x, s += bpp)
                row[x] = qRgb(s[2], s[1], s[0]);
        }
    }
    auto b = std::make_shared<BitmapData>();
    b->image = std::move(image);
    // The caller holds the new object until DeleteObject.
    return gdi_register_raw(std::move(b));
}

// ---------------------------------------------------------------- regions

namespace
{

// Classifies by the number of rectangles QRegion keeps, so a shape that reduces to a single
// rectangle counts as simple however it was built.
int region_type(const QRegion& r)
{
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Accepts the corners in either order: (10, 10, 5, 5) gives the same rectangle as (5, 5, 10, 10),
// covering the pixels 5 to 9. The right and bottom edges are not part of it.
QRect normalized_rect(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

QRegion gdi_region_from_path(const QPainterPath& path)
{
    // Rounded outward and widened by a pixel on each side, so that no pixel the fill touches falls
    // outside the mask. The memory used grows with this box and not with the covered area.
    const QRect box = path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    if (box.isEmpty())
        return QRegion();
    QImage mask(box.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    {
        // The painter lives in its own block, so it has finished with the mask before the rows are
        // read.
        QPainter p(&mask);
        // Without antialiasing a pixel is either fully covered or untouched, so the scan below
        // need only test for nonzero.
        p.setRenderHint(QPainter::Antialiasing, false);
        // Moves the corner of the box to the mask's origin, which lets paths with negative
        // coordinates work. The offset is added back when the rectangles are made.
        p.translate(-box.topLeft());
        p.fillPath(path, QColor(255, 255, 255));
    }
    // Runs of covered pixels per row, rows with equal runs merged into one band.
    std::vector<QRect> rects;
    // The runs of the row above and the index of the first rectangle in its band; together they
    // decide whether a row extends that band or starts a new one.
    std::vector<std::pair<int, int>> prevRuns;
    size_t bandStart = 0;
    for (int y = 0; y < box.height(); ++y) {
        const uchar* row = mask.constScanLine(y);
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < box.width();) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < box.width() && row[x])
                ++x;
            // A run is half-open: pixels 2, 3 and 4 are stored as (2, 5), and the width is the
            // difference, 3.
            runs.emplace_back(start, x);
        }
        // Three rows with the same runs give one set of rectangles three pixels high. An empty row
        // adds nothing but resets prevRuns, so equal rows on either side of a gap stay in separate
        // bands.
        if (!runs.empty() && runs == prevRuns) {
            for (size_t i = bandStart; i < rects.size(); ++i)
                rects[i].setBottom(rects[i].bottom() + 1);
        } else {
            bandStart = rects.size();
            for (const auto& r : runs)
                rects.emplace_back(box.x() + r.first, box.y() + y, r.second - r.first, 1);
        }
        prevRuns = std::move(runs);
    }
    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

namespace
{

std::shared_ptr<RgnData> make_region(QRegion r)
{
    auto d = std::make_shared<RgnData>();
    d->region = std::move(r);
    return d;
}

} // namespace

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    // A new region object replaces the one held before, so another wrapper sharing the old object
    // does not see the change.
    Hold(make_region(QRegion(normalized_rect(left, top, right, bottom))));
    return TRUE;
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* rect)
{
    if (!rect)
        return FALSE;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CRgn::CreateEllipticRgn(int left, int top, int right, int bottom)
{
    const QRect r = normalized_rect(left, top, right, bottom);
    QPainterPath path;
    // The ellipse touches the sides of the rectangle. Going through the path makes the region
    // consist of whole pixels.
    path.addEllipse(QRectF(r));
    Hold(make_region(gdi_region_from_path(path)));
    return TRUE;
}

BOOL CRgn::CreateEllipticRgnIndirect(const RECT* rect)
{
    if (!rect)
        return FALSE;
    return CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CRgn::CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    const QRect r = normalized_rect(left, top, right, bottom);
    QPainterPath path;
    // GDI gives the full width and height of the corner ellipse, Qt wants its radii: a width of 10
    // becomes 5.0. The sign of the sizes does not matter.
    path.addRoundedRect(QRectF(r), std::abs(ellipseWidth) / 2.0, std::abs(ellipseHeight) / 2.0);
    Hold(make_region(gdi_region_from_path(path)));
    return TRUE;
}

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    // Fewer than two points are refused and empty the wrapper. Two points pass but enclose no
    // area.
    if (!points || count < 2) {
        Hold(nullptr);
        return FALSE;
    }
    QPolygonF poly;
    for (int i = 0; i < count; ++i)
        poly << QPointF(points[i].x, points[i].y);
    QPainterPath path;
    path.addPolygon(poly);
    // Joins the last point to the first, so callers need not repeat the starting point.
    path.closeSubpath();
    // Matters where the outline crosses itself: the winding rule can fill inner parts that the
    // alternate rule leaves out. Modes other than WINDING are treated as ALTERNATE.
    path.setFillRule(fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    Hold(make_region(gdi_region_from_path(path)));
    return TRUE;
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    auto* self = gdi_data<RgnData>(this);
    auto* ra = gdi_data<RgnData>(a);
    auto* rb = gdi_data<RgnData>(b);
    // This object must already hold a region, since the result is written into it. The second
    // operand may be missing for RGN_COPY alone.
    if (!self || !ra || (mode != RGN_COPY && !rb))
        return ERROR;
    switch (mode) {
    case RGN_AND:
        // The result is complete before it is assigned, so this region may also be one of the
        // operands.
        self->region = ra->region & rb->region;
        break;
    case RGN_OR:
        self->region = ra->region | rb->region;
        break;
    case RGN_XOR:
        self->region = ra->region ^ rb->region;
        break;
    case RGN_DIFF:
        self->region = ra->region - rb->region;
        break;
    case RGN_COPY:
        self->region = ra->region;
        break;
    default:
        return ERROR;
    }
    return region_type(self->region);
}

int CRgn::CopyRgn(const CRgn* source)
{
    return CombineRgn(source, nullptr, RGN_COPY);
}

int CRgn::OffsetRgn(int dx, int dy)
{
    auto* self = gdi_data<RgnData>(this);
    if (!self)
        return ERROR;
    // Moves the region in place, so the handle stays the same and other wrappers sharing the
    // object see the move. A clip selected earlier is a copy and stays where it was.
    self->region.translate(dx, dy);
    return region_type(self->region);
}

void CRgn::SetRectRgn(int left, int top, int right, int bottom)
{
    auto* self = gdi_data<RgnData>(this);
    // Creates the region when the wrapper is empty; otherwise the existing object is changed and
    // its handle kept.
    if (!self) {
        CreateRectRgn(left, top, right, bottom);
        return;
    }
    self->region = QRegion(normalized_rect(left, top, right, bottom));
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    auto* self = gdi_data<RgnData>(this);
    return self && self->region.contains(QPoint(x, y));
}

BOOL CRgn::RectInRegion(const RECT* rect) const
{
    auto* self = gdi_data<RgnData>(this);
    if (!self || !rect)
        return FALSE;
    // True when at least one pixel is shared; the rectangle need not lie fully inside. Corners in
    // the wrong order are swapped first.
    return self->region.intersects(normalized_rect(rect->left, rect->top, rect->right, rect->bottom));
}

BOOL CRgn::EqualRgn(const CRgn* other) const
{
    auto* self = gdi_data<RgnData>(this);
    auto* o = gdi_data<RgnData>(other);
    // Compares the covered areas. If either side holds no region the result is false, so two empty
    // wrappers do not count as equal.
    return self && o && self->region == o->region;
}

int CRgn::GetRgnBox(RECT* rect) const
{
    auto* self = gdi_data<RgnData>(this);
    if (!self || !rect)
        return ERROR;
    // RECT excludes its right and bottom edges, so they are taken as left + width and top +
    // height. A region covering the pixels 5 to 9 reports 5 and 10. An empty one reports zeros.
    const QRect b = self->region.boundingRect();
    *rect =
        self->region.isEmpty() ? RECT{} : RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    return region_type(self->region);
}

CRgn* CRgn::FromHandle(HRGN region)
{
    return dynamic_cast<CRgn*>(CGdiObject::FromHandle(region));
}

// Gives the DC code the same classification the CRgn methods use; region_type itself is local to
// this file.
int gdi_region_type(const QRegion& r)
{
    return region_type(r);
}
