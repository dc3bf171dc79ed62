#pragma once
// GDI-shaped drawing over Qt: COLORREF colours, pens, brushes, fonts,
// bitmaps and regions (CGdiObject and its MFC-shaped subclasses), and the
// device context CDC that draws with them into a QImage (Format_RGB32, so
// that raster operations such as XOR work on whole pixels).
//
// The Windows rules are kept where drawing code depends on them:
// - rectangles exclude their right and bottom edges: FillRect(0,0,10,10)
//   and Rectangle(0,0,10,10) cover columns and rows 0..9; a Rectangle or
//   Ellipse drawn with NULL_PEN fills one pixel less on the right and bottom;
// - one-pixel lines are rasterised like LineTo: the last point is left out,
//   styled (dotted, dashed) lines fill their gaps with the background colour
//   in OPAQUE mode; lines and filled shapes follow SetROP2, so a shape drawn
//   twice with R2_XORPEN or R2_NOT leaves the pixels as they were;
// - fills and blits (FillRect, BitBlt with its raster operation) do not
//   follow SetROP2; text is drawn over the background box in OPAQUE mode;
// - fonts are chosen by face, height (negative: character height, positive:
//   cell height, both in pixels), weight and italic; the Windows faces map
//   to the fonts this system ships (Arial -> Liberation Sans, Tahoma ->
//   DejaVu Sans); the screen has 96 pixels per inch.
//
// Objects share their data: a pen selected into a DC stays usable by that DC
// even when its CPen is destroyed first. SelectObject returns the object that
// was selected before, as a wrapper that stays valid while the DC lives.
// All drawing belongs to the user-interface thread.

#include "platform/gui/wintypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QImage;
class QFont;
class QRegion;
class QPainter;
class QTransform;

// ---------------------------------------------------------------- colours

// 0x00BBGGRR: red in the low byte.
using COLORREF = DWORD;

constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c)
{
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 16) & 0xFF);
}
// Returned by colour queries that fail (a pixel outside the surface).
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// ---------------------------------------------------------------- constants

// Pen styles, end caps and joins.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr int PS_STYLE_MASK = 0x0000000F;
constexpr int PS_ENDCAP_ROUND = 0x00000000;
constexpr int PS_ENDCAP_SQUARE = 0x00000100;
constexpr int PS_ENDCAP_FLAT = 0x00000200;
constexpr int PS_ENDCAP_MASK = 0x00000F00;
constexpr int PS_JOIN_ROUND = 0x00000000;
constexpr int PS_JOIN_BEVEL = 0x00001000;
constexpr int PS_JOIN_MITER = 0x00002000;
constexpr int PS_JOIN_MASK = 0x0000F000;
constexpr int PS_COSMETIC = 0x00000000;
constexpr int PS_GEOMETRIC = 0x00010000;

// Brush styles and hatches.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Mixing modes of lines and filled shapes (SetROP2).
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Raster operations of the blits: bits 16..23 are the truth table over
// pattern (0xF0), source (0xCC) and destination (0xAA).
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Polygon fill modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// Stretch modes.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// Graphics modes and world transforms.
constexpr int GM_COMPATIBLE = 1;
constexpr int GM_ADVANCED = 2;
constexpr DWORD MWT_IDENTITY = 1;
constexpr DWORD MWT_LEFTMULTIPLY = 2;
constexpr DWORD MWT_RIGHTMULTIPLY = 3;

// Text alignment (SetTextAlign).
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT GDI_ERROR = 0xFFFFFFFFu;

// DrawText formats.
constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;

// ExtTextOut options.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

// Regions.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// Device capabilities.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
// Pixels per inch of every device context here.
constexpr int kScreenDpi = 96;

// Fonts.
constexpr int LF_FACESIZE = 32;
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_LIGHT = 300;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_MEDIUM = 500;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;
constexpr LONG FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;

// Gradient fills.
constexpr DWORD GRADIENT_FILL_RECT_H = 0;
constexpr DWORD GRADIENT_FILL_RECT_V = 1;

// AlphaBlend.
constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;

// CreateDIBitmap.
constexpr DWORD CBM_INIT = 0x04;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD BI_RGB = 0;

// ---------------------------------------------------------------- records

struct LOGFONT {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    wchar_t lfFaceName[LF_FACESIZE] = {};
};
using LOGFONTW = LOGFONT;

struct LOGPEN {
    UINT lopnStyle = 0;
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};

struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    uintptr_t lbHatch = 0;
};

struct TEXTMETRIC {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    wchar_t tmFirstChar = 0;
    wchar_t tmLastChar = 0;
    wchar_t tmDefaultChar = 0;
    wchar_t tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};
using TEXTMETRICW = TEXTMETRIC;

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};

#pragma pack(push, 2)
// The 14-byte header at the start of a .bmp file.
struct BITMAPFILEHEADER {
    WORD bfType = 0;
    DWORD bfSize = 0;
    WORD bfReserved1 = 0;
    WORD bfReserved2 = 0;
    DWORD bfOffBits = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

// The 40-byte information header of a device-independent bitmap.
struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct XFORM {
    float eM11 = 1;
    float eM12 = 0;
    float eM21 = 0;
    float eM22 = 1;
    float eDx = 0;
    float eDy = 0;
};

struct BLENDFUNCTION {
    BYTE BlendOp = AC_SRC_OVER;
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 255;
    BYTE AlphaFormat = 0;
};

// Colour components of a gradient vertex are 16 bits (0xFF00 is full).
struct TRIVERTEX {
    LONG x = 0;
    LONG y = 0;
    WORD Red = 0;
    WORD Green = 0;
    WORD Blue = 0;
    WORD Alpha = 0;
};

struct GRADIENT_RECT {
    DWORD UpperLeft = 0;
    DWORD LowerRight = 0;
};

// MulDiv: a * b / c in 64 bits, rounded half away from zero; -1 when c is 0
// or the result does not fit 32 bits.
int MulDiv(int a, int b, int c);

// ---------------------------------------------------------------- objects

// The data of one GDI object (pen, brush, font, bitmap, region); opaque
// outside the drawing layer. A handle is a pointer to it.
struct GdiObjectData;
using HGDIOBJ = GdiObjectData*;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HRGN = HGDIOBJ;

constexpr int OBJ_PEN = 1;
constexpr int OBJ_BRUSH = 2;
constexpr int OBJ_FONT = 6;
constexpr int OBJ_BITMAP = 7;
constexpr int OBJ_REGION = 8;

class CDC;
using HDC = CDC*;

// A stock object's handle (WHITE_BRUSH ... DEFAULT_GUI_FONT); null for an
// unknown index. Stock objects live for the whole run.
HGDIOBJ GetStockObject(int index);
// Releases the caller's hold on the object; a DC that has it selected keeps
// using it. FALSE for a null or stock handle.
BOOL DeleteObject(HGDIOBJ object);
// OBJ_PEN ... OBJ_REGION, 0 for a null handle.
int GetObjectType(HGDIOBJ object);

// Frees the wrappers that FromHandle made for handles without an owner.
// Pointers FromHandle returned for such handles are invalid afterwards.
void AfxDeleteTempMaps();

class CGdiObject
{
  public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    CGdiObject(CGdiObject&& other) noexcept;
    CGdiObject& operator=(CGdiObject&& other) noexcept;

    // The handle held, null when none (the MFC member name, kept in step
    // with the shared data).
    HGDIOBJ m_hObject = nullptr;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    // Drops the handle; FALSE when none was held.
    BOOL DeleteObject();
    // Takes a hold on an existing object (the wrapper becomes its owner when
    // it has none); a handle held before is dropped.
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    BOOL CreateStockObject(int index);
    int GetObjectType() const { return ::GetObjectType(m_hObject); }
    // The wrapper that owns the handle, or a temporary one (AfxDeleteTempMaps).
    static CGdiObject* FromHandle(HGDIOBJ object);

  protected:
    // Holds `data` from now on, as its owner.
    void Hold(std::shared_ptr<GdiObjectData> data);

  private:
    std::shared_ptr<GdiObjectData> data_;
    friend class CDC;
    friend struct GdiAccess;
};

class CPen : public CGdiObject
{
  public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    CPen(int style, int width, const LOGBRUSH* brush, int styleCount = 0, const DWORD* styles = nullptr)
    {
        CreatePen(style, width, brush, styleCount, styles);
    }
    BOOL CreatePen(int style, int width, COLORREF color);
    // A geometric pen: the brush gives the colour (solid brushes only here);
    // PS_USERSTYLE dashes are not supported.
    BOOL CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount = 0,
                   const DWORD* styles = nullptr);
    BOOL CreatePenIndirect(const LOGPEN* pen);
    int GetLogPen(LOGPEN* pen) const;
    static CPen* FromHandle(HPEN pen);
};

class CBrush : public CGdiObject
{
  public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateHatchBrush(int hatch, COLORREF color);
    BOOL CreateBrushIndirect(const LOGBRUSH* brush);
    int GetLogBrush(LOGBRUSH* brush) const;
    static CBrush* FromHandle(HBRUSH brush);
};

class CFont : public CGdiObject
{
  public:
    BOOL CreateFontIndirect(const LOGFONT* font);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, const wchar_t* face);
    // `pointSize` in tenths of a point; the height becomes
    // -(pointSize * pixels per inch / 720) for the DC (the screen when null).
    BOOL CreatePointFont(int pointSize, const wchar_t* face, CDC* dc = nullptr);
    // The same with lfHeight in tenths of a point.
    BOOL CreatePointFontIndirect(const LOGFONT* font, CDC* dc = nullptr);
    int GetLogFont(LOGFONT* font) const;
    static CFont* FromHandle(HFONT font);
};

class CBitmap : public CGdiObject
{
  public:
    // A bitmap of the DC's colour format (always 32-bit here), black. A zero
    // width or height gives a 1 x 1 bitmap as Windows does; negative or
    // very large sizes fail.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    // `bits`: rows of `bitsPerPixel` (24 or 32) top-down, each padded to 2
    // bytes as Windows device-dependent bitmaps are; null leaves it black.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    int GetBitmap(BITMAP* bitmap) const;
    CSize GetBitmapDimension() const;
    static CBitmap* FromHandle(HBITMAP bitmap);
};

class CRgn : public CGdiObject
{
  public:
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(const RECT* rect);
    BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
    BOOL CreateEllipticRgnIndirect(const RECT* rect);
    BOOL CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
    // This region becomes a combination of two others (RGN_AND, RGN_OR,
    // RGN_XOR, RGN_DIFF, RGN_COPY); it must exist. Returns the region type.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    int CopyRgn(const CRgn* source);
    int OffsetRgn(int dx, int dy);
    int OffsetRgn(POINT p) { return OffsetRgn(p.x, p.y); }
    void SetRectRgn(int left, int top, int right, int bottom);
    void SetRectRgn(const RECT* rect) { SetRectRgn(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
    BOOL RectInRegion(const RECT* rect) const;
    BOOL EqualRgn(const CRgn* other) const;
    // The bounding rectangle; returns the region type.
    int GetRgnBox(RECT* rect) const;
    static CRgn* FromHandle(HRGN region);
};

// ---------------------------------------------------------------- the device context

struct DcState;

class CDC
{
  public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // This object while a DC exists, null before (the MFC member name).
    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    static CDC* FromHandle(HDC dc) { return dc; }

    // A memory DC: it draws into the bitmap selected into it; it starts with
    // a 1 x 1 stock bitmap. `dc` (may be null: the screen) is ignored beyond
    // that, every DC here has the same colour format.
    BOOL CreateCompatibleDC(CDC* dc);
    // A DC of the screen: it measures text and draws nothing.
    BOOL CreateScreenDC();
    // A DC over a surface the caller owns (a window's back image); drawing
    // goes into `image` until the DC is deleted or another surface attached.
    BOOL AttachSurface(QImage* image);
    BOOL DeleteDC();
    // The image drawing goes into: the attached surface or the selected
    // bitmap; null for a screen DC or no DC.
    QImage* GetImage() const;
    bool IsMemoryDC() const;

    // Objects. Each returns the object selected before (null on failure).
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectObject(CGdiObject* object);
    // A region selects a copy of itself as the clip region; returns its type.
    int SelectObject(CRgn* region);
    HGDIOBJ SelectObject(HGDIOBJ object);
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;

    // Attributes.
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    int SetROP2(int mode);
    int GetROP2() const;
    UINT SetTextAlign(UINT flags);
    UINT GetTextAlign() const;
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const;
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const;
    int SetGraphicsMode(int mode);
    int GetGraphicsMode() const;
    // World transforms need GM_ADVANCED, as on Windows.
    BOOL SetWorldTransform(const XFORM* xform);
    BOOL GetWorldTransform(XFORM* xform) const;
    BOOL ModifyWorldTransform(const XFORM* xform, DWORD mode);
    int GetDeviceCaps(int index) const;
    // Saves the attributes, selected objects and clip; RestoreDC(-1) takes
    // the last one back. Returns the level, 0 on failure.
    int SaveDC();
    BOOL RestoreDC(int savedDC);

    // Clipping, in device pixels.
    int SelectClipRgn(CRgn* region);
    int SelectClipRgn(CRgn* region, int mode);
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(const RECT* rect);
    int ExcludeClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(const RECT* rect);
    int OffsetClipRgn(int dx, int dy);
    // The bounding box of what can be drawn: the clip region within the
    // surface. Returns the region type.
    int GetClipBox(RECT* rect) const;
    BOOL PtVisible(int x, int y) const;
    BOOL RectVisible(const RECT* rect) const;

    // Lines and shapes.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const;
    BOOL Polyline(const POINT* points, int count);
    BOOL PolyPolyline(const POINT* points, const DWORD* counts, int polylines);
    BOOL Polygon(const POINT* points, int count);
    BOOL PolyPolygon(const POINT* points, const int* counts, int polygons);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(const RECT* rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Ellipse(const RECT* rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
    // Arcs run counter-clockwise from the radial through (x3, y3) to the one
    // through (x4, y4) on the ellipse inscribed in the rectangle.
    BOOL Arc(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
    BOOL Arc(const RECT* rect, POINT start, POINT end);
    BOOL Pie(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
    BOOL Pie(const RECT* rect, POINT start, POINT end);
    BOOL Chord(int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
    BOOL Chord(const RECT* rect, POINT start, POINT end);

    // Fills (independent of SetROP2).
    void FillRect(const RECT* rect, CBrush* brush);
    void FrameRect(const RECT* rect, CBrush* brush);
    void InvertRect(const RECT* rect);
    // Fills with the colour; as in MFC, the colour stays the background colour.
    void FillSolidRect(const RECT* rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    BOOL FillRgn(CRgn* region, CBrush* brush);
    BOOL FrameRgn(CRgn* region, CBrush* brush, int width, int height);
    BOOL InvertRgn(CRgn* region);
    BOOL PaintRgn(CRgn* region);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
    // GRADIENT_FILL_RECT_H or _V over GRADIENT_RECT entries.
    BOOL GradientFill(const TRIVERTEX* vertices, DWORD vertexCount, const void* mesh, DWORD meshCount,
                      DWORD mode);

    // Pixels.
    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF SetPixel(POINT p, COLORREF color) { return SetPixel(p.x, p.y, color); }
    BOOL SetPixelV(int x, int y, COLORREF color);
    // CLR_INVALID outside the surface or the clip region.
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }

    // Text. Texts are wide; a count of -1 means up to the terminator.
    BOOL TextOut(int x, int y, const wchar_t* text, int count);
    BOOL TextOut(int x, int y, const std::wstring& text);
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const wchar_t* text, UINT count,
                    const int* dx = nullptr);
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const std::wstring& text,
                    const int* dx = nullptr);
    // Returns the height of the text (with DT_VCENTER or DT_BOTTOM on a
    // single line: from the rectangle's top to the text's bottom); 0 when
    // nothing is measured. DT_CALCRECT keeps left and top and sets right and
    // bottom to the text's extent without drawing.
    int DrawText(const wchar_t* text, int count, RECT* rect, UINT format);
    int DrawText(const std::wstring& text, RECT* rect, UINT format);
    CSize GetTextExtent(const wchar_t* text, int count) const;
    CSize GetTextExtent(const std::wstring& text) const;
    CSize GetOutputTextExtent(const std::wstring& text) const { return GetTextExtent(text); }
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;

    // Blits. Source pixels outside the source surface are left out.
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop);
    // Negative widths or heights mirror. HALFTONE smooths, other modes take
    // the nearest pixel.
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, DWORD rop);
    // Stretches like StretchBlt and leaves out source pixels of exactly the
    // key colour.
    BOOL TransparentBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                        int srcHeight, UINT keyColor);
    // Source-over blending with a constant alpha and, with AC_SRC_ALPHA, the
    // source's own premultiplied alpha.
    BOOL AlphaBlend(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, BLENDFUNCTION blend);

    // The drawing layer's own state; for the GDI+ and picture code.
    DcState* State() const { return st_.get(); }

  private:
    template <class T> T* Select(T* object, int kind);
    CGdiObject* Wrapper(const std::shared_ptr<GdiObjectData>& data) const;

    std::unique_ptr<DcState> st_;
};

// Win32 forms used with raw handles.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL GetTextExtentPoint32W(HDC dc, const wchar_t* text, int count, SIZE* size);
int GetDeviceCaps(HDC dc, int index);
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop);
// A bitmap from a device-independent one: 24- or 32-bit uncompressed rows,
// bottom-up for a positive height, each padded to 4 bytes. Null on failure.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);

// GetGlyphIndices: mark the characters the font has no glyph for.
constexpr DWORD GGI_MARK_NONEXISTING_GLYPHS = 0x0001;
// The glyph index of every character in the DC's font itself (the system's
// fallback fonts do not count); a character without a glyph gets 0xFFFF with
// GGI_MARK_NONEXISTING_GLYPHS, else 0. Returns the count, GDI_ERROR without a
// DC or text.
DWORD GetGlyphIndices(HDC dc, const wchar_t* text, int count, WORD* indices, DWORD flags);

// The installed family a Windows face name stands for ("Arial" -> "Liberation
// Sans", "Tahoma" -> "DejaVu Sans" ...); other names unchanged, an empty name
// the default face.
std::wstring MapFontFace(const std::wstring& face);
