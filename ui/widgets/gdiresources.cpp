/*
 * Creates and frees the shared fonts, brushes and pens, and picks fonts by measuring text. The
 * skin font functions read faceName from the one GdiResources object, so it has to be set before
 * they run. Both FindFitting overloads end in FindFittingIndex, which walks from large to small
 * and leaves its last font in the DC; the overloads put the caller's font back. The creation
 * functions fill a wrapper owned by the caller and delete the handle it held first.
 */
#include "ui/widgets/gdiresources.h"

#include "ui/widgets/textfit.h"

#include <algorithm>
#include <cwchar>

GdiResources& gdi_resources()
{
    // A function-local static is built at the first call, so initialisers of other static objects
    // can use it whatever their order.
    static GdiResources resources;
    return resources;
}

COLORREF ShadeColour(COLORREF colour, int delta)
{
    // With a delta of 70, 128 becomes 198 and 129 becomes 59. The mask wraps larger sums: a delta
    // of 128 takes 128 to 0.
    auto shade = [delta](int c) { return (c <= 128 ? c + delta : c - delta) & 0xFF; };
    return RGB(shade(GetRValue(colour)), shade(GetGValue(colour)), shade(GetBValue(colour)));
}

bool DeleteGdiObject(CGdiObject* object)
{
    if (!object || !object->GetSafeHandle())
        return true;
    return object->DeleteObject() != FALSE;
}

// The wrappers stay in place and only their handles change, so a pointer to brush or pen stays
// usable while a copied handle does not. RGB(200, 100, 0) gets the shade RGB(130, 170, 70).
void ColourPair::Set(COLORREF newColour)
{
    DeleteGdiObject(&brush);
    DeleteGdiObject(&pen);
    DeleteGdiObject(&shadeBrush);
    DeleteGdiObject(&shadePen);
    colour = newColour;
    brush.CreateSolidBrush(colour);
    pen.CreatePen(PS_SOLID, 1, colour);
    shade = ShadeColour(colour, 70);
    shadeBrush.CreateSolidBrush(shade);
    shadePen.CreatePen(PS_SOLID, 1, shade);
}

// ---------------------------------------------------------------- font tables

int FontTable::PointSize(int index)
{
    index = std::clamp(index, 0, kCount - 1);
    // Entry 11 gives 190, entry 12 gives 200 and entry 29 gives 200 + 50 * 17 = 1050.
    return index <= 11 ? 80 + 10 * index : 200 + 50 * (index - 12);
}

void FontTable::Create(const wchar_t* face, int weight)
{
    Destroy();
    for (int i = 0; i < kCount; ++i) {
        LOGFONT lf;
        // CreatePointFontIndirect reads lfHeight as tenths of a point, so PointSize goes in
        // unconverted.
        lf.lfHeight = PointSize(i);
        lf.lfWeight = weight;
        lf.lfCharSet = DEFAULT_CHARSET;
        if (face)
            std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        auto font = std::make_unique<CFont>();
        font->CreatePointFontIndirect(&lf);
        fonts_[static_cast<size_t>(i)] = std::move(font);
    }
}

void FontTable::Destroy()
{
    for (auto& font : fonts_) {
        if (!font)
            continue;
        font->DeleteObject();
        font.reset();
    }
}

CFont* FontTable::Get(int index) const
{
    return fonts_[static_cast<size_t>(std::clamp(index, 0, kCount - 1))].get();
}

int FontTable::FindFittingIndex(CDC* dc, int width, int height, const CString& text, int start) const
{
    if (!dc || start < 0)
        return -1;
    // Going down from the largest allowed entry makes the first hit the largest font that fits. A
    // start above 29 counts as 29.
    for (int index = std::min(start, kCount - 1); index >= 0; --index) {
        dc->SelectObject(Get(index));
        const CSize size = MeasureText(dc, text);
        if (size.cx <= width && size.cy <= height)
            return index;
    }
    return -1;
}

CFont* FontTable::FindFitting(CDC* dc, int width, int height, const CString& text, bool* found) const
{
    const int index = FindFitting(dc, width, height, text, kCount - 1);
    if (found)
        *found = index >= 0;
    // Entry 0 also comes back when dc is null; `found` is what tells a real fit from this
    // fallback.
    return Get(index < 0 ? 0 : index);
}

int FontTable::FindFitting(CDC* dc, int width, int height, const CString& text, int start) const
{
    if (!dc)
        return -1;
    CFont* previous = dc->GetCurrentFont();
    const int index = FindFittingIndex(dc, width, height, text, start);
    dc->SelectObject(previous);
    return index;
}

// ---------------------------------------------------------------- font creation

namespace
{

void create_point_font(int tenths, CFont* target, const wchar_t* face, int weight)
{
    if (!target)
        return;
    DeleteGdiObject(target);
    LOGFONT lf;
    lf.lfHeight = tenths;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    if (face)
        std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    target->CreatePointFontIndirect(&lf);
}

void create_font(CFont* target, const wchar_t* face, int height, bool bold)
{
    if (!target)
        return;
    DeleteGdiObject(target);
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    if (face)
        std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    target->CreateFontIndirect(&lf);
}

int screen_pixels_per_inch()
{
    CDC screen;
    screen.CreateScreenDC();
    return screen.GetDeviceCaps(LOGPIXELSY);
}

} // namespace

void CreateBoldPointFont(int tenthsOfPoint, CFont* target)
{
    create_point_font(tenthsOfPoint, target, gdi_resources().faceName, FW_BOLD);
}

void CreateRegularPointFont(int tenthsOfPoint, CFont* target)
{
    create_point_font(tenthsOfPoint, target, gdi_resources().faceName, FW_NORMAL);
}

void CreateFontPoints(CFont* target, const wchar_t* face, int points, bool bold)
{
    // A negative LOGFONT height asks for the character height without internal leading. MulDiv
    // rounds: 10 points at 96 pixels per inch are 13.33, so the height is -13.
    create_font(target, face, -MulDiv(points, screen_pixels_per_inch(), 72), bold);
}

void CreateSkinFontPoints(CFont* target, int points, bool bold)
{
    CreateFontPoints(target, gdi_resources().faceName, points, bold);
}

void CreateSkinFontPixels(CFont* target, int height, bool bold)
{
    create_font(target, gdi_resources().faceName, height, bold);
}

void CreateFontToFit(CFont* target, const CString& text, SIZE box, const wchar_t* face, int startPoints,
                     bool bold)
{
    if (!target)
        return;
    // Each round replaces the font in target. Starting at 20 points with a fit at 14 makes seven
    // fonts; when not even 2 points fit, the 1-point font stays, fitting or not.
    for (int points = startPoints;; --points) {
        CreateFontPoints(target, face, points, bold);
        if (points < 2)
            return;
        const CSize size = MeasureText(target, text);
        if (size.cx <= box.cx && size.cy <= box.cy)
            return;
    }
}
