#pragma once
// Display widgets: small drawing objects that are not windows. A graph owns
// them by value, gives each a rectangle of its client area when it lays
// itself out and asks each to draw into its memory DC when it paints: an
// icon with a stair of 20 level bars, a line of text that shrinks to fit, a
// composed value line ("I1 = 12.3 A") whose parts are fitted together, and
// a three-phase phasor diagram. None keeps a DC; all run on the
// user-interface thread.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/textfit.h"

class MemBitmap;

// A widget's rectangle: the outer one the owner gives, the inner one (3
// pixels in on every side when framed) and a region of each: the frame is
// drawn with the outer region, texts are clipped to the inner one.
class Display
{
  public:
    static constexpr int kFrameWidth = 3;

    Display() = default;
    virtual ~Display() = default;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    void SetBounds(const RECT& r);
    void SetFramed(bool on);
    // The frame in the "graph not selected" colour, 3 by 3 pixels.
    void DrawFrame(CDC* dc);
    void ClipInner(CDC* dc);
    static void ClipNone(CDC* dc);

    const RECT& Outer() const { return outer; }
    const RECT& Inner() const { return inner; }
    bool Framed() const { return framed; }

  protected:
    // Called at the end of every change of bounds.
    virtual void OnLayout() {}

    RECT outer{0, 0, 0, 0};
    RECT inner{0, 0, 0, 0};
    CRgn outerRegion;
    CRgn innerRegion;
    bool framed = false;
};

// A display with an icon square at the inner top left.
class DisplayIcon : public Display
{
  public:
    void SetBitmap(MemBitmap* picture) { bitmap = picture; }
    // SetBounds, then the icon square: min(inner width / 2, bitmap width,
    // bitmap height), 0 without a picture.
    virtual void SetRect(const RECT& r);
    // Frame, then the icon stretched into its square with black transparent.
    void DrawIcon(CDC* dc);

    const RECT& IconRect() const { return iconRect; }

  protected:
    void PlaceIcon();

    RECT iconRect{0, 0, 0, 0};
    MemBitmap* bitmap = nullptr; // not owned
};

// An icon, a title and a rising stair of 20 bars lit from the left.
class DisplayIconBars : public DisplayIcon
{
  public:
    static constexpr int kBars = 20;

    // Lays out icon, bars and (withText) the title: beside the icon above
    // the bars when inline, else in the free corner above the low bars. A
    // sample text chooses the largest font in which it fits the title.
    virtual void SetRectEx(const RECT& r, bool withText, bool inlineText, const wchar_t* sample);
    // Frame, icon, title and the bars, the first `lit` (0 to 20) lit.
    void DrawBars(CDC* dc, const CString& title, int lit);
    // A level byte: 0 draws the title and "undef" over the unlit bars, any
    // other lights 1 + level * 20 / 255 bars (at most 20).
    void DrawLevel(CDC* dc, const CString& title, uint8_t level);
    static int LitBars(uint8_t level);

    const RECT& BarsRect() const { return barsRect; }
    const RECT& TextRect() const { return textRect; }

  private:
    void DrawStair(CDC* dc, int lit);

    bool inlineText = false;
    RECT textRect{0, 0, 0, 0};
    // Where the "undef" of level 0 goes: the bars' rectangle.
    RECT secondTextRect{0, 0, 0, 0};
    std::unique_ptr<FittedFont> chooser;
    RECT barsRect{0, 0, 0, 0};
};

// An icon with the ISO evaluation: two text lines (above them the
// standard's number when there is room) and a round badge with the zone
// letter right of the icon.
class DisplayIconIso : public DisplayIcon
{
  public:
    void SetRect(const RECT& r) override;
    // Zone 0 draws no badge; 2 to 4 are B to D, any other A.
    void DrawIso(CDC* dc, const CString& line1, const CString& line2, int zone);
    // The zone's letter and its theme colour entry.
    static const wchar_t* ZoneLetter(int zone);
    static int ZoneColourEntry(int zone);

    const RECT& BadgeRect() const { return badge; }

  private:
    RECT badge{0, 0, 0, 0};
};

// Text in the widget's font and colour: one line shrunk to fit, or several
// lines wrapped to the width.
class DisplayText : public Display
{
  public:
    DisplayText();

    void SetFont(CFont* f) { font = f; }
    void SetColour(COLORREF c) { colour = c; }
    void SetStyle(CFont* f, COLORREF c)
    {
        font = f;
        colour = c;
    }
    // n lines of the font plus the margins (12, or 6 unframed).
    int HeightForLines(int n) const;
    void DrawText(CDC* dc, const CString& text, bool singleLine);

  private:
    CFont* font = nullptr; // not owned
    COLORREF colour = 0;
};

// A value line of six parts: name, subscript index, " = ", number, " ",
// unit, all in fonts of one size index lowered until the line fits. The
// size index found stays for the next drawing.
class DisplayValue : public Display
{
  public:
    static constexpr int kParts = 6;
    static constexpr int kLargestIndex = 29;

    struct Part {
        CString text;
        CString sample; // measured as wide as the wider of text and sample
        int sizeOffset = 0;
        CFont* font = nullptr;
        SIZE size{0, 0};
        RECT rect{0, 0, 0, 0};
        bool onPreviousBaseline = false;
        UINT format = 0;
    };

    void SetHead(const CString& name, const CString& index);
    void SetUnit(const CString& unit);
    void SetColour(COLORREF c) { colour = c; }
    // The no-value marker is formatted as any other value ("-").
    void DrawValue(CDC* dc, double value);

    int SizeIndex() const { return sizeIndex; }
    const Part& PartAt(int i) const { return parts[static_cast<size_t>(i)]; }

  private:
    // One try at the current size index: true when every part fits.
    bool TryFit(CDC* dc);
    void Place(CDC* dc);

    std::array<Part, kParts> parts;
    COLORREF colour = 0;
    int sizeIndex = -1;
};

// Three phase currents as arrows from a centre, each phase starting where
// the angle to the previous one ends, with the angles between them written
// along arcs.
class DisplayPhasorDiagram : public Display
{
  public:
    DisplayPhasorDiagram();

    void SetPhaseColour(int phase, COLORREF c) { colours[static_cast<size_t>(phase)] = c; }
    // Angles in degrees, counter-clockwise: phase 0 at 0, phase 1 at a01,
    // phase 2 at a01 + a12; FLT_MAX or more is no value.
    void DrawPhasors(CDC* dc, float a01, float a12, float a20, bool decimals);

    // Where the phase labels and the angle texts were last drawn.
    std::array<POINT, 3> labelPoints{};
    std::array<POINT, 3> anglePoints{};
    // The centre and radius of the last drawing.
    POINT centre{0, 0};
    int radius = 0;

  private:
    CFont* angleFont = nullptr;
    CFont* labelFont = nullptr;
    std::array<COLORREF, 3> colours{};
};
