#pragma once
// Small drawing operations shared by the graphs, value displays, balancing
// and deflection-shape pictures and the launcher: anti-aliased lines,
// dashed lines, arrows, arcs, circles and rounded frames drawn through the
// GDI+ layer with high-quality smoothing; texts placed around a point or
// followed by a suffix; text lines made of runs in graded fonts; and the
// angle arithmetic of the polar pictures. Colours come as COLORREF and are
// opaque unless an alpha is given.

#include "platform/gui/gdi.h"
#include "platform/gui/gdiplus.h"
#include "platform/sys/cstring.h"

#include <array>
#include <vector>

namespace utils
{

// The colour of the pen selected into the DC, or of the given pen.
COLORREF GetPenColor(CDC* dc);
COLORREF GetPenColor(CPen* pen);
Gdiplus::ARGB ToArgb(COLORREF colour, BYTE alpha);
// (left, top, right, bottom) as (x, y, width, height).
Gdiplus::Rect ToGdiplusRect(const RECT& rect);

// Fills the DC's clip box with the brush (pattern copy); the DC's brush is
// restored.
void FillClipBox(CDC* dc, CBrush* brush);

void DrawLine(CDC* dc, COLORREF colour, BYTE alpha, float width, POINT from, POINT to);
// Dashes of 4 on, 4 off, in pen widths.
void DrawDashedLine(CDC* dc, COLORREF colour, BYTE alpha, float width, POINT from, POINT to);
// Filled arrow heads of the given sizes (in pen widths, as long as wide) at
// the end and the start; a size of 0 draws no head.
void DrawLineArrows(CDC* dc, COLORREF colour, float width, POINT from, POINT to, float endCapSize,
                    float startCapSize);
// The arc of the ellipse inscribed in the rectangle, angles in degrees
// clockwise from the x axis, with arrow heads as above.
void DrawArcArrows(CDC* dc, COLORREF colour, float width, const RECT& rect, float startAngle,
                   float sweepAngle, float endCapSize, float startCapSize);
void DrawCircle(CDC* dc, COLORREF colour, float width, POINT centre, int radius, bool dashed);
void DrawEllipse(CDC* dc, COLORREF colour, const RECT& rect);
void FillEllipse(CDC* dc, COLORREF colour, BYTE alpha, const RECT& rect);
// The filled circle inscribed in the square centre +- radius.
void FillCircle(CDC* dc, COLORREF colour, BYTE alpha, POINT centre, int radius);
// The rectangle's outline with quarter-circle corners; nothing for a null DC.
void DrawRoundRect(CDC* dc, const RECT& rect, COLORREF colour, BYTE radius, int width);
// A downward "v" in the DC's text colour, one pixel wide.
void DrawChevron(CDC* dc, const RECT& rect);

// The text beside the point on the side the angle (degrees) names: at 0 left
// of it, at 90 below, at 180 right, at 270 above, each centred along that
// side; FLT_MAX or more leaves the text's top-left corner at the point.
void DrawTextAtAngle(CDC* dc, const CString& text, POINT point, float angle);
// The main text centred in the rectangle and the suffix just right of it.
void DrawTextWithSuffix(CDC* dc, const RECT& rect, const CString& mainText, const CString& suffix);

// +1 when the shorter turn from angle a to angle b (degrees) increases the
// angle, else -1 (also for equal angles).
int RotationDirection(double a, double b);
// (cos, -sin) x radius of the angle in degrees, each truncated toward zero.
POINT PolarOffset(double radius, double angle);
// The direction from p2 to p1 in degrees, screen y turned upward.
float AngleBetween(POINT p1, POINT p2);
// `count` rectangles of the item size in one row across the area, the first
// at its left and the last at its right. One rectangle for a count of 1,
// none for less.
std::vector<RECT> LayoutRow(const RECT& area, int itemWidth, int itemHeight, int count);

// Screen points of polar coordinates around a centre.
class PolarProjection
{
  public:
    // `yWithSine`: screen y grows with the sine (else against it);
    // `angleOffset` in radians.
    PolarProjection(POINT centre, bool yWithSine, double angleOffset)
        : cx_(centre.x), cy_(centre.y), yWithSine_(yWithSine), offset_(angleOffset)
    {
    }
    POINT ToPoint(double radius, double angle) const;

  private:
    double cx_;
    double cy_;
    bool yWithSine_;
    double offset_;
};

// The skin's nine graded fonts, smallest first; the skin set-up fills them.
std::array<CFont*, 9>& GradedFonts();

struct TextRun {
    CString text;
    int sizeStep = 0;
    CFont* font = nullptr;
};

// One line of text made of runs in different sizes, drawn left to right.
class TextRunList
{
  public:
    void Add(const CString& text, int sizeStep);
    // Run i takes graded font (its size step + offset), limited to 0..8.
    void SetFonts(int offset);
    // The sum of the run widths by the largest run height, each run measured
    // in its own font.
    CSize GetExtent() const;
    // Each run on one line, vertically centred in the rectangle, from its
    // left edge on; the DC's font is restored.
    void Draw(CDC* dc, const RECT& rect) const;
    const std::vector<TextRun>& Runs() const { return runs_; }

  private:
    std::vector<TextRun> runs_;
};

} // namespace utils
