#pragma once
// The shared drawing resources of the user interface: the skin's colours and
// the brushes, pens and fonts made from them, colour pairs (a colour with a
// contrasting shade), and two tables of thirty fonts in growing sizes, one
// regular and one bold. The skin set-up fills them once on the user-interface
// thread; windows then draw with them and never create their own.

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"

#include <array>
#include <cstdint>
#include <memory>

// A colour with its contrasting shade, each with a solid brush and a
// one-pixel solid pen.
struct ColourPair {
    COLORREF colour = 0;
    CBrush brush;
    CPen pen;
    COLORREF shade = 0;
    CBrush shadeBrush;
    CPen shadePen;

    // Rebuilds the four objects in place for a new colour; the shade is
    // ShadeColour(colour, 70).
    void Set(COLORREF newColour);
};

// Thirty fonts of one face and weight: entry i is 8 + i points for i up to
// 11 (8 to 19 pt), then 20, 25, 30 ... 105 pt. Null entries until Create.
class FontTable
{
  public:
    static constexpr int kCount = 30;

    // The size of entry `index` in tenths of a point (0 to 29).
    static int PointSize(int index);

    // Frees the fonts held, then creates the thirty fonts (DEFAULT_CHARSET).
    void Create(const wchar_t* face, int weight);
    void Destroy();
    // The entry at the index clamped to 0..29; null before Create.
    CFont* Get(int index) const;

    // From `start` down to 0, the first index whose font makes the text no
    // wider than `width` and no taller than `height` (measured with
    // MeasureText); -1 when none fits or `start` is negative. The last font
    // tried stays selected in the DC.
    int FindFittingIndex(CDC* dc, int width, int height, const CString& text, int start) const;
    // The same search from index 29 with the DC's font selected again after
    // it: the font found, or entry 0 when none fits (then *found is false).
    CFont* FindFitting(CDC* dc, int width, int height, const CString& text, bool* found = nullptr) const;
    // The same search from `start`, DC font restored; the index found or -1.
    int FindFitting(CDC* dc, int width, int height, const CString& text, int start) const;

  private:
    std::array<std::unique_ptr<CFont>, kCount> fonts_;
};

// A font with the measured size of a sample value text in it.
struct MeasuredFont {
    CFont font;
    int32_t width = 0;
    int32_t height = 0;
};

// The one set of shared drawing resources (members in the order the skin
// set-up knows them by).
struct GdiResources {
    int32_t layoutMeasures[5] = {};    // margins and text measures of the page layout
    const wchar_t* faceName = nullptr; // face of the skin fonts
    COLORREF coloursA[21] = {};
    COLORREF coloursB[15] = {};
    CPen pensA[16];
    CBrush brushesA[8];
    COLORREF skinColours[43] = {};
    void* reserved[3] = {};
    COLORREF coloursC[14] = {};
    CBrush brushesB[24];
    CBrush brushTriples[3][3];
    CBrush brushC;
    CBrush brushesD[20];
    CBrush brushE;
    CPen pensB[12];
    int32_t widePenWidth = 0; // pixels
    CPen widePen;
    CFont namedFonts[16]; // one per standard role
    MeasuredFont measuredFonts[8];
    ColourPair colourPairsA[2];
    ColourPair colourPairsB[4];
    FontTable regularFonts; // weight 400
    FontTable boldFonts;    // weight 700
};

// The program's set, made empty on first use and kept for the whole run.
GdiResources& gdi_resources();

// Each channel moved by `delta` towards the other half of its range: up when
// it is 128 or less, down otherwise; kept to 8 bits.
COLORREF ShadeColour(COLORREF colour, int delta);

// Deletes the object's handle when it holds one; true also when there is none.
bool DeleteGdiObject(CGdiObject* object);

// Font creation into an existing wrapper; each first deletes the handle the
// wrapper holds. A failed creation leaves it without a handle.
// Point fonts take tenths of a point; the skin face is gdi_resources().faceName.
void CreateBoldPointFont(int tenthsOfPoint, CFont* target);
void CreateRegularPointFont(int tenthsOfPoint, CFont* target);
// Height -(points * 96 / 72), rounded; weight 700 when bold, else 400.
void CreateFontPoints(CFont* target, const wchar_t* face, int points, bool bold);
void CreateSkinFontPoints(CFont* target, int points, bool bold);
// `height` is the LOGFONT height, passed unchanged.
void CreateSkinFontPixels(CFont* target, int height, bool bold);
// The largest font from `startPoints` down whose measured text fits the box;
// below 2 points it stops without measuring.
void CreateFontToFit(CFont* target, const CString& text, SIZE box, const wchar_t* face, int startPoints,
                     bool bold);
