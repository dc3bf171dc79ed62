/*
 * Draws smoothed lines, arcs, circles and frames through GDI+, and texts through plain GDI. The
 * shape helpers share one pattern: a graphics object made for the call, a pen or brush converted
 * from the COLORREF, then the drawing, so the DC's selected objects stay as they are. The helpers
 * that place text measure it with the DC's current font, so callers select that first. A run list
 * is filled by Add, given its fonts by SetFonts, and then measured or drawn.
 */
#include "ui/widgets/drawutils.h"

#include "core/base/clampround.h"
#include "ui/widgets/textfit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace utils
{

namespace
{

constexpr double kPi = 3.14159265358979323846;

Gdiplus::Color colour_of(COLORREF c, BYTE alpha = 255)
{
    return Gdiplus::Color(ToArgb(c, alpha));
}

// A graphics object on the DC with high-quality smoothing.
struct Smooth {
    Gdiplus::Graphics g;
    explicit Smooth(CDC* dc) : g(dc) { g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality); }
};

void set_dashes(Gdiplus::Pen& pen)
{
    const Gdiplus::REAL pattern[] = {4, 4};
    pen.SetDashPattern(pattern, 2);
}

Gdiplus::RectF square(POINT centre, int radius)
{
    return Gdiplus::RectF(static_cast<float>(centre.x - radius), static_cast<float>(centre.y - radius),
                          static_cast<float>(2 * radius), static_cast<float>(2 * radius));
}

} // namespace

COLORREF GetPenColor(CDC* dc)
{
    return dc ? GetPenColor(dc->GetCurrentPen()) : 0;
}

COLORREF GetPenColor(CPen* pen)
{
    LOGPEN lp;
    if (!pen || !pen->GetLogPen(&lp))
        return 0;
    return lp.lopnColor;
}

// The byte orders differ, as COLORREF has red lowest and ARGB has blue lowest, so the channels are
// taken apart. Opaque red 0x000000FF becomes 0xFFFF0000.
Gdiplus::ARGB ToArgb(COLORREF colour, BYTE alpha)
{
    return Gdiplus::Color::MakeARGB(alpha, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

Gdiplus::Rect ToGdiplusRect(const RECT& r)
{
    return Gdiplus::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void FillClipBox(CDC* dc, CBrush* brush)
{
    if (!dc)
        return;
    CRect box;
    dc->GetClipBox(&box);
    CBrush* previous = dc->SelectObject(brush);
    dc->PatBlt(box.left, box.top, box.Width(), box.Height(), PATCOPY);
    if (previous)
        dc->SelectObject(previous);
}

void DrawLine(CDC* dc, COLORREF colour, BYTE alpha, float width, POINT from, POINT to)
{
    Smooth s(dc);
    Gdiplus::Pen pen(colour_of(colour, alpha), width);
    s.g.DrawLine(&pen, from.x, from.y, to.x, to.y);
}

void DrawDashedLine(CDC* dc, COLORREF colour, BYTE alpha, float width, POINT from, POINT to)
{
    Smooth s(dc);
    Gdiplus::Pen pen(colour_of(colour, alpha), width);
    set_dashes(pen);
    s.g.DrawLine(&pen, from.x, from.y, to.x, to.y);
}

namespace
{

// A cap of height 0 is not attached, which leaves that end of the line plain.
void set_arrows(Gdiplus::Pen& pen, Gdiplus::AdjustableArrowCap& endCap, Gdiplus::AdjustableArrowCap& startCap)
{
    if (endCap.GetHeight() > 0)
        pen.SetCustomEndCap(&endCap);
    if (startCap.GetHeight() > 0)
        pen.SetCustomStartCap(&startCap);
}

} // namespace

void DrawLineArrows(CDC* dc, COLORREF colour, float width, POINT from, POINT to, float endCapSize,
                    float startCapSize)
{
    Smooth s(dc);
    Gdiplus::Pen pen(colour_of(colour), width);
    Gdiplus::AdjustableArrowCap endCap(endCapSize, endCapSize, TRUE);
    Gdiplus::AdjustableArrowCap startCap(startCapSize, startCapSize, TRUE);
    set_arrows(pen, endCap, startCap);
    s.g.DrawLine(&pen, from.x, from.y, to.x, to.y);
}

void DrawArcArrows(CDC* dc, COLORREF colour, float width, const RECT& rect, float startAngle,
                   float sweepAngle, float endCapSize, float startCapSize)
{
    Smooth s(dc);
    Gdiplus::Pen pen(colour_of(colour), width);
    Gdiplus::AdjustableArrowCap endCap(endCapSize, endCapSize, TRUE);
    Gdiplus::AdjustableArrowCap startCap(startCapSize, startCapSize, TRUE);
    set_arrows(pen, endCap, startCap);
    s.g.DrawArc(&pen, ToGdiplusRect(rect), startAngle, sweepAngle);
}

void DrawCircle(CDC* dc, COLORREF colour, float width, POINT centre, int radius, bool dashed)
{
    Smooth s(dc);
    Gdiplus::Pen pen(colour_of(colour), width);
    if (dashed)
        set_dashes(pen);
    s.g.DrawEllipse(&pen, square(centre, radius));
}

void DrawEllipse(CDC* dc, COLORREF colour, const RECT& rect)
{
    Smooth s(dc);
    Gdiplus::Pen pen(colour_of(colour), 1.0f);
    s.g.DrawEllipse(&pen, ToGdiplusRect(rect));
}

void FillEllipse(CDC* dc, COLORREF colour, BYTE alpha, const RECT& rect)
{
    Smooth s(dc);
    Gdiplus::SolidBrush brush(colour_of(colour, alpha));
    s.g.FillEllipse(&brush, ToGdiplusRect(rect));
}

void FillCircle(CDC* dc, COLORREF colour, BYTE alpha, POINT centre, int radius)
{
    Smooth s(dc);
    Gdiplus::SolidBrush brush(colour_of(colour, alpha));
    s.g.FillEllipse(&brush, square(centre, radius));
}

void DrawRoundRect(CDC* dc, const RECT& rect, COLORREF colour, BYTE radius, int width)
{
    if (!dc)
        return;
    Smooth s(dc);
    Gdiplus::Pen pen(colour_of(colour), static_cast<float>(width));
    const float l = static_cast<float>(rect.left);
    const float t = static_cast<float>(rect.top);
    const float r = static_cast<float>(rect.right);
    const float b = static_cast<float>(rect.bottom);
    Gdiplus::GraphicsPath path;
    if (radius == 0) {
        path.AddRectangle(Gdiplus::RectF(l, t, r - l, b - t));
    } else {
        const float d = 2.0f * radius;
        // The arcs run clockwise from the top-left corner; the path joins each to the next with a
        // straight side, and closing the figure adds the left one.
        path.AddArc(l, t, d, d, 180, 90);
        path.AddArc(r - d, t, d, d, 270, 90);
        path.AddArc(r - d, b - d, d, d, 0, 90);
        path.AddArc(l, b - d, d, d, 90, 90);
        path.CloseFigure();
    }
    s.g.DrawPath(&pen, &path);
}

void DrawChevron(CDC* dc, const RECT& rect)
{
    if (!dc)
        return;
    const int w = rect.right - rect.left;
    const int tipX = (rect.left + rect.right) / 2;
    // Lowering the tip by a quarter of the width centres the mark in height. In a 16 by 16
    // rectangle the tip is at (8, 12) and the arms start at (0, 4) and (16, 4).
    const int tipY = (rect.top + rect.bottom) / 2 + w / 4;
    Smooth s(dc);
    Gdiplus::Pen pen(colour_of(dc->GetTextColor()), 1.0f);
    s.g.DrawLine(&pen, tipX - w / 2, tipY - w / 2, tipX, tipY);
    s.g.DrawLine(&pen, tipX, tipY, tipX + w / 2, tipY - w / 2);
}

// ---------------------------------------------------------------- texts

void DrawTextAtAngle(CDC* dc, const CString& text, POINT point, float angle)
{
    if (!dc)
        return;
    const CSize extent = dc->GetTextExtent(text.str());
    const double cx = extent.cx;
    const double cy = extent.cy;
    CRect box(point.x, point.y, point.x + extent.cx, point.y + extent.cy);
    if (angle < FLT_MAX) {
        // fmod keeps the sign, so negative angles are lifted by a turn first. The range then
        // becomes -45 to 315, which gives each side one unbroken quarter: -90 becomes 270, and 350
        // becomes -10.
        double a = std::fmod(static_cast<double>(angle), 360.0);
        if (a < 0)
            a += 360.0;
        if (a > 315.0)
            a -= 360.0;
        int dx = 0;
        int dy = 0;
        // On each side the text touches the point in one direction and slides in the other, and
        // neighbouring sides agree at the corners, so nothing jumps as the angle changes. A text
        // of 40 by 16 at 60 degrees lies below the point, shifted left by 33; at 90 the shift is
        // 20, which centres it.
        if (a < 45.0) {
            dx = -extent.cx;
            dy = ClampRound(cy * (a / 90.0 - 0.5));
        } else if (a < 135.0) {
            dx = ClampRound(cx * (a / 90.0 - 1.5));
        } else if (a < 225.0) {
            dy = ClampRound(cy * (1.5 - a / 90.0));
        } else {
            dx = ClampRound(cx * (2.5 - a / 90.0));
            dy = -extent.cy;
        }
        box.OffsetRect(dx, dy);
    }
    dc->DrawText(text.str(), &box, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void DrawTextWithSuffix(CDC* dc, const RECT& rect, const CString& mainText, const CString& suffix)
{
    if (!dc)
        return;
    CRect main(rect);
    dc->DrawText(mainText.str(), &main, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    if (suffix.IsEmpty())
        return;
    CRect right(rect);
    // The suffix has no part in the centring, so the main text stays in place whatever follows it.
    // In a rectangle from 0 to 100 with a main text 30 wide, the suffix starts at 66.
    right.left = (rect.left + rect.right) / 2 + dc->GetTextExtent(mainText.str()).cx / 2 + 1;
    dc->DrawText(suffix.str(), &right, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// ---------------------------------------------------------------- angles and layout

int RotationDirection(double a, double b)
{
    const double c = std::fmod(a, 360.0);
    const double d = std::fmod(b, 360.0);
    const double diff = d - c;
    // A difference of 180 or more means the shorter way crosses 0. From 350 to 10 the difference
    // is -340, so the turn is increasing; from 10 to 350 it is 340 and the turn is decreasing.
    const bool increasing = (diff > 0 && std::abs(diff) < 180.0) || (diff <= 0 && std::abs(diff) >= 180.0);
    return increasing ? 1 : -1;
}

POINT PolarOffset(double radius, double angle)
{
    const double phi = angle * kPi / 180.0;
    return POINT{static_cast<LONG>(std::cos(phi) * radius), static_cast<LONG>(-std::sin(phi) * radius)};
}

float AngleBetween(POINT p1, POINT p2)
{
    // The result lies within -180 to 180: a p1 straight above p2 gives 90, and equal points give
    // 0.
    return static_cast<float>(std::atan2(static_cast<double>(p2.y - p1.y), static_cast<double>(p1.x - p2.x)) *
                              180.0 / kPi);
}

std::vector<RECT> LayoutRow(const RECT& area, int itemWidth, int itemHeight, int count)
{
    std::vector<RECT> row;
    if (count <= 0)
        return row;
    const RECT first{area.left, area.top, area.left + itemWidth, area.top + itemHeight};
    row.push_back(first);
    // Returning here also keeps the division below from dividing by zero.
    if (count == 1)
        return row;
    // The step is in whole pixels: four items of 20 in a width of 100 step by 26. Items too wide
    // to fit side by side overlap.
    const int step = (area.right - area.left - itemWidth) / (count - 1);
    for (int i = 1; i < count; ++i) {
        RECT r = first;
        r.left += i * step;
        r.right += i * step;
        row.push_back(r);
    }
    return row;
}

POINT PolarProjection::ToPoint(double radius, double angle) const
{
    const double phi = angle * kPi / 180.0 + offset_;
    const double x = cx_ + radius * std::cos(phi);
    const double y = yWithSine_ ? cy_ + radius * std::sin(phi) : cy_ - radius * std::sin(phi);
    // The centre is added before rounding to the nearest pixel, whereas PolarOffset truncates.
    return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
}

// ---------------------------------------------------------------- runs of text

std::array<CFont*, 9>& GradedFonts()
{
    static std::array<CFont*, 9> fonts{};
    return fonts;
}

void TextRunList::Add(const CString& text, int sizeStep)
{
    runs_.push_back(TextRun{text, sizeStep, nullptr});
}

void TextRunList::SetFonts(int offset)
{
    // The pointers are copied into the runs, so SetFonts has to be called again after the table
    // changes. A step of 6 with an offset of 4 is limited to 8.
    for (TextRun& run : runs_)
        run.font = GradedFonts()[static_cast<size_t>(std::clamp(run.sizeStep + offset, 0, 8))];
}

CSize TextRunList::GetExtent() const
{
    CSize extent(0, 0);
    for (const TextRun& run : runs_) {
        const CSize size = MeasureText(run.font, run.text);
        extent.cx += size.cx;
        extent.cy = std::max(extent.cy, size.cy);
    }
    return extent;
}

void TextRunList::Draw(CDC* dc, const RECT& rect) const
{
    if (!dc)
        return;
    CFont* previous = dc->GetCurrentFont();
    CRect r(rect);
    for (const TextRun& run : runs_) {
        // A run without a font is drawn in whatever font is selected, which may be the previous
        // run's.
        if (run.font)
            dc->SelectObject(run.font);
        CRect box = r;
        dc->DrawText(run.text.str(), &box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        // Measured while the run's font is still selected, so the next run starts where this one
        // ends.
        r.left += MeasureText(dc, run.text).cx;
    }
    dc->SelectObject(previous);
}

} // namespace utils
