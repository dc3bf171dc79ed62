/*
 * Places and paints small display areas on a device context supplied by the caller. SetBounds
 * derives the inner rectangle and the clip regions, the layout methods then put icon, bars, title
 * and badge inside it, and the draw methods use the rectangles the last layout stored, so a layout
 * must come before the first drawing. Fonts and brushes come from the shared theme, and the text
 * and value widgets change to another font when their content is too large.
 */
#include "ui/widgets/displaywidgets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "text/counttexts.h"
#include "text/langtexts.h"
#include "text/unittexts.h"
#include "ui/widgets/drawaids.h"
#include "ui/widgets/drawutils.h"
#include "ui/widgets/gdiresources.h"
#include "ui/widgets/membitmap.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

namespace
{

constexpr int kTitleFontIndex = 2; // 10 points
constexpr int kUndefFontIndex = 4; // 12 points
constexpr int kStairTextStep = 17; // the 18th bar bounds the free corner

int width_of(const RECT& r)
{
    return r.right - r.left;
}
int height_of(const RECT& r)
{
    return r.bottom - r.top;
}

// A rectangle smaller than twice `by` comes out inverted, with a negative width or height, which
// is why sizes derived from it are clamped to 0.
RECT shrunk(const RECT& r, int by)
{
    return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// FLT_MAX fails the first test and so does NaN, for which the comparison is false; isfinite
// removes negative infinity.
bool is_value(float angle)
{
    return angle < FLT_MAX && std::isfinite(angle);
}

POINT offset_point(POINT c, double radius, double angle)
{
    const POINT d = utils::PolarOffset(radius, angle);
    return POINT{c.x + d.x, c.y + d.y};
}

} // namespace

// ------------------------------------------------------------------ Display

void Display::SetBounds(const RECT& r)
{
    outer = r;
    outerRegion.DeleteObject();
    outerRegion.CreateRectRgnIndirect(&outer);
    inner = framed ? shrunk(r, kFrameWidth) : r;
    innerRegion.DeleteObject();
    innerRegion.CreateRectRgnIndirect(&inner);
    OnLayout();
}

// Only the bounds are renewed here. Icon, bar, title and badge rectangles were computed from the
// old inner rectangle, so set the frame before laying those out.
void Display::SetFramed(bool on)
{
    if (on == framed)
        return;
    framed = on;
    SetBounds(outer);
}

void Display::DrawFrame(CDC* dc)
{
    if (!framed || !outerRegion.GetSafeHandle())
        return;
    dc->FrameRgn(&outerRegion, &theme().graph.graphNotSelectedBrush, kFrameWidth, kFrameWidth);
}

void Display::ClipInner(CDC* dc)
{
    if (innerRegion.GetSafeHandle())
        dc->SelectClipRgn(&innerRegion);
}

void Display::ClipNone(CDC* dc)
{
    dc->SelectClipRgn(nullptr);
}

// -------------------------------------------------------------- DisplayIcon

void DisplayIcon::PlaceIcon()
{
    int side = 0;
    // The picture has to be set before the layout, as the square is sized only here. An inner
    // width of 100 and a 64 by 48 picture give min(50, 64, 48) = 48.
    if (bitmap != nullptr && !bitmap->IsEmpty())
        side = std::min(
            {width_of(inner) / 2, static_cast<int>(bitmap->width), static_cast<int>(bitmap->height)});
    side = std::max(side, 0);
    iconRect = RECT{inner.left, inner.top, inner.left + side, inner.top + side};
}

void DisplayIcon::SetRect(const RECT& r)
{
    SetBounds(r);
    PlaceIcon();
}

void DisplayIcon::DrawIcon(CDC* dc)
{
    DrawFrame(dc);
    if (bitmap != nullptr && !bitmap->IsEmpty() && width_of(iconRect) > 0)
        bitmap->DrawTransparentStretched(dc, iconRect, RGB(0, 0, 0));
}

// ---------------------------------------------------------- DisplayIconBars

int DisplayIconBars::LitBars(uint8_t level)
{
    if (level == 0)
        return 0;
    // Level 1 gives 1 + 0 bars and level 128 gives 1 + 10 = 11. From 243 on all 20 are lit; the
    // minimum is needed for 255, which would give 21.
    return std::min(kBars, 1 + level * kBars / 255);
}

void DisplayIconBars::SetRectEx(const RECT& r, bool withText, bool inlineTitle, const wchar_t* sample)
{
    inlineText = inlineTitle;
    SetBounds(r);
    PlaceIcon();
    RECT bars = inner;
    if (withText)
        bars.top += GetFontHeight(theme().normalFonts.Get(kTitleFontIndex));
    barsRect = bars;
    secondTextRect = bars;
    if (!withText)
        return;
    if (inlineText) {
        textRect = RECT{iconRect.right, inner.top, bars.right, bars.top};
    } else {
        // Seventeen steps from the first bar reach the 18th; the title gets the space left of and
        // above it.
        BarStairs stairs;
        stairs.Start(bars, kBars);
        for (int i = 0; i < kStairTextStep; ++i)
            stairs.Next();
        textRect = RECT{iconRect.right, inner.top, stairs.cell.left, stairs.cell.top};
    }
    chooser = std::make_unique<FittedFont>();
    chooser->Bind(&theme().normalFonts);
    // The inline strip is exactly one line of the title font high, so the choice starts from that
    // index; the free corner starts from the largest font.
    chooser->SetIndex(inlineText ? kTitleFontIndex : FontTable::kCount - 1);
    if (sample != nullptr) {
        CDC screen;
        screen.CreateScreenDC();
        chooser->Fit(&screen, width_of(textRect), height_of(textRect), CString(sample));
    }
}

void DisplayIconBars::DrawStair(CDC* dc, int lit)
{
    Theme& t = theme();
    BarStairs stairs;
    stairs.Start(barsRect, kBars);
    for (int i = 0; i < kBars; ++i) {
        // An empty cell is skipped but still stepped over, which keeps bar number, brush and
        // position together.
        if (width_of(stairs.cell) > 0 && height_of(stairs.cell) > 0)
            dc->FillRect(&stairs.cell,
                         i < lit ? &t.barBrushes[static_cast<size_t>(i)] : &t.graph.unlitBarBrush);
        stairs.Next();
    }
}

void DisplayIconBars::DrawBars(CDC* dc, const CString& title, int lit)
{
    DrawIcon(dc);
    if (chooser && !title.IsEmpty())
        DrawTextFitted(dc, title, textRect, chooser->Font(), DT_CENTER | DT_VCENTER);
    DrawStair(dc, std::clamp(lit, 0, kBars));
}

void DisplayIconBars::DrawLevel(CDC* dc, const CString& title, uint8_t level)
{
    if (level != 0) {
        DrawBars(dc, title, LitBars(level));
        return;
    }
    DrawIcon(dc);
    if (!title.IsEmpty())
        DrawTextFittedIndex(dc, title, textRect, kTitleFontIndex, DT_CENTER | DT_VCENTER);
    DrawTextFittedIndex(dc, CString(lang::MeasDlg::undef()), secondTextRect, kUndefFontIndex,
                        DT_CENTER | DT_VCENTER);
}

// ----------------------------------------------------------- DisplayIconIso

const wchar_t* DisplayIconIso::ZoneLetter(int zone)
{
    switch (zone) {
    case 2:
        return L"B";
    case 3:
        return L"C";
    case 4:
        return L"D";
    default:
        return L"A";
    }
}

int DisplayIconIso::ZoneColourEntry(int zone)
{
    // Interface colours 26 (zones A and B), 27 (C) and 28 (D).
    return zone == 3 ? 27 : zone == 4 ? 28 : 26;
}

void DisplayIconIso::SetRect(const RECT& r)
{
    DisplayIcon::SetRect(r);
    // The badge's radius: the graph font's height, but at most half the inner height so that the
    // circle does not stick out above or below. With height 30 and font height 20 it is 15, and
    // the badge is 30 by 30, 15 pixels right of the icon.
    int a = GetFontHeight(&theme().fontGraph);
    const int h = height_of(inner);
    if (h < 2 * a)
        a = h / 2;
    const int y0 = inner.top + h / 2 - a;
    badge = RECT{iconRect.right + a, y0, iconRect.right + 3 * a, y0 + 2 * a};
}

void DisplayIconIso::DrawIso(CDC* dc, const CString& line1, const CString& line2, int zone)
{
    DrawIcon(dc);
    Theme& t = theme();
    CFont* previous = dc->SelectObject(&t.fontGraph);
    dc->SetBkMode(TRANSPARENT);
    const int h = GetTextHeight(dc);
    RECT text = inner;
    const int innerHeight = height_of(inner);
    // Room for three lines: the standard's number heads the group and zone lines.
    if (innerHeight > 3 * h) {
        dc->DrawText(L"20816", &text, DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);
        text.top += h;
    }
    // With text 15 high and an inner height of 40 both lines are drawn, without the number. At 30
    // or less line1 gives way, unless line2 is empty.
    if (innerHeight > 2 * h || line2.IsEmpty())
        dc->DrawText(line1.str(), &text, DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);
    dc->DrawText(line2.str(), &text, DT_SINGLELINE | DT_BOTTOM | DT_RIGHT | DT_NOPREFIX);
    if (zone != 0) {
        // The null pen leaves the badge without an outline. Pen, brush and text colour are put
        // back below; the bold font is undone by the final SelectObject.
        CGdiObject* oldPen = dc->SelectStockObject(NULL_PEN);
        CBrush* oldBrush = dc->SelectObject(t.Brush(ZoneColourEntry(zone)));
        dc->Ellipse(&badge);
        dc->SelectObject(&t.fontTextBold);
        const COLORREF oldColour = dc->SetTextColor(t.graph.semaphoreNotice);
        RECT letter = badge;
        dc->DrawText(ZoneLetter(zone), &letter, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
        dc->SetTextColor(oldColour);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    }
    dc->SelectObject(previous);
}

// -------------------------------------------------------------- DisplayText

DisplayText::DisplayText() : font(&theme().fontText) {}

// The extra is twice the 3 pixel margin that DrawText leaves, plus twice the frame width when
// framed. Two lines of a 16 pixel font in a frame need 32 + 12 = 44.
int DisplayText::HeightForLines(int n) const
{
    return n * GetFontHeight(font) + (framed ? 12 : 6);
}

void DisplayText::DrawText(CDC* dc, const CString& text, bool singleLine)
{
    DrawFrame(dc);
    ClipInner(dc);
    CFont* previous = dc->SelectObject(font);
    dc->SetTextColor(colour);
    dc->SetBkMode(TRANSPARENT);
    RECT box = shrunk(inner, 3);
    if (singleLine) {
        CString shown = text;
        const CSize size = MeasureText(dc, text);
        // The widget's own font is tried first, and the table is searched only if that fails. If
        // no entry fits, a dash in the own font replaces the text, so no cut number can be
        // misread.
        if (size.cx > width_of(box) || size.cy > height_of(box)) {
            const int index = theme().normalFonts.FindFittingIndex(dc, width_of(box), height_of(box), text,
                                                                   FontTable::kCount - 1);
            if (index >= 0)
                dc->SelectObject(theme().normalFonts.Get(index));
            else
                shown = L"-";
        }
        dc->DrawText(shown.str(), &box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    } else {
        CString wrapped = text;
        // The copy serves only for measuring; DT_WORDBREAK breaks the original text itself. The
        // graph font is not measured again, so what still overflows is cut off.
        const CSize size = FitTextToWidth(dc, wrapped, width_of(box), false);
        if (size.cx > width_of(box) || size.cy > height_of(box))
            dc->SelectObject(&theme().fontGraph);
        dc->DrawText(text.str(), &box, DT_WORDBREAK | DT_NOPREFIX);
    }
    if (previous)
        dc->SelectObject(previous);
    ClipNone(dc);
}

// ------------------------------------------------------------- DisplayValue

void DisplayValue::SetHead(const CString& name, const CString& index)
{
    // Slots 0 to 2 are the head, 3 is the number that DrawValue fills, 4 and 5 are the unit. Their
    // order is the order on the line, and the index must follow the name because Place takes its
    // baseline from the part before.
    constexpr UINT kFormat = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    parts[0] = Part{name, CString(), 0, nullptr, {0, 0}, {0, 0, 0, 0}, false, kFormat};
    // The index is a subscript: smaller, on the name's baseline.
    parts[1] = Part{index, CString(), -6, nullptr, {0, 0}, {0, 0, 0, 0}, true, kFormat};
    parts[2] = Part{CString(L" = "), CString(), 0, nullptr, {0, 0}, {0, 0, 0, 0}, false, kFormat};
}

void DisplayValue::SetUnit(const CString& unit)
{
    constexpr UINT kFormat = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    parts[4] = Part{CString(L" "), CString(), 0, nullptr, {0, 0}, {0, 0, 0, 0}, false, kFormat};
    parts[5] = Part{unit, CString(), 0, nullptr, {0, 0}, {0, 0, 0, 0}, false, kFormat};
}

bool DisplayValue::TryFit(CDC* dc)
{
    const int wa = width_of(inner) - 10;
    const int ha = height_of(inner) - 10;
    const FontTable& fonts = theme().normalFonts;
    int sum = 0;
    for (Part& p : parts) {
        p.font = fonts.Get(std::clamp(p.sizeOffset + sizeIndex, 0, kLargestIndex));
        dc->SelectObject(p.font);
        p.size = MeasureText(dc, p.text);
        if (p.size.cy > ha)
            return false;
        // The sample sets a minimum width: "5.0" takes as much room as "-888.88", so the line does
        // not shift as digits change.
        const int width = std::max<int>(p.size.cx, MeasureText(dc, p.sample).cx);
        p.size.cx = width;
        sum += width;
        if (sum > wa)
            return false;
    }
    return true;
}

void DisplayValue::Place(CDC* dc)
{
    const int middle = (inner.top + inner.bottom) / 2;
    int x = inner.left;
    for (size_t i = 0; i < parts.size(); ++i) {
        Part& p = parts[i];
        int y = middle;
        if (p.onPreviousBaseline && i > 0) {
            const Part& before = parts[i - 1];
            dc->SelectObject(before.font);
            TEXTMETRIC tm;
            dc->GetTextMetrics(&tm);
            // The subscript is centred on the baseline of the part before it, whose rectangle this
            // loop has just set. With bottom 40 and descent 4 the centre is 36, and an index 12
            // pixels high spans 30 to 42.
            y = before.rect.bottom - tm.tmDescent;
        }
        p.rect = RECT{x, y - p.size.cy / 2, x + p.size.cx, y - p.size.cy / 2 + p.size.cy};
        x = p.rect.right;
    }
    // The line is centred.
    const int shift = (inner.right - x) / 2;
    for (Part& p : parts) {
        p.rect.left += shift;
        p.rect.right += shift;
    }
}

void DisplayValue::DrawValue(CDC* dc, double value)
{
    DrawFrame(dc);
    ClipInner(dc);
    CFont* previous = dc->SelectObject(&theme().fontText);
    parts[3] = Part{
        FormatNumberDefault(value),           CString(L"-888.88"), 0, nullptr, {0, 0}, {0, 0, 0, 0}, false,
        DT_SINGLELINE | DT_VCENTER | DT_RIGHT};
    if (sizeIndex < 0)
        sizeIndex = kLargestIndex;
    // Lowered until the line fits; it never grows again by itself, so the
    // value does not jump between sizes as its digits change.
    while (!TryFit(dc)) {
        if (sizeIndex == 0) {
            // Nothing fits even at 0. The -1 makes the next drawing search again from the largest
            // size, so a widget that has been enlarged can recover.
            sizeIndex = -1;
            break;
        }
        --sizeIndex;
    }
    Place(dc);
    dc->SetTextColor(colour);
    dc->SetBkMode(TRANSPARENT);
    for (Part& p : parts) {
        dc->SelectObject(p.font);
        RECT r = p.rect;
        dc->DrawText(p.text.str(), &r, p.format | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc->SelectObject(previous);
    ClipNone(dc);
}

// ----------------------------------------------------- DisplayPhasorDiagram

DisplayPhasorDiagram::DisplayPhasorDiagram() : angleFont(&theme().fontGraphBold), labelFont(&theme().fontText)
{
}

void DisplayPhasorDiagram::DrawPhasors(CDC* dc, float a01, float a12, float a20, bool decimals)
{
    DrawFrame(dc);
    ClipInner(dc);
    CFont* previous = dc->SelectObject(labelFont);
    dc->SetBkMode(TRANSPARENT);
    const CSize im = MeasureText(dc, CString(L"IM"));
    // This one measure is the margin that leaves room for the labels, the radius of the arcs and,
    // plus 3, the distance of the angle texts; changing it moves them all.
    const int m = std::max<int>(im.cx, im.cy) + 3;

    RECT s = shrunk(inner, m);
    const int side = std::max(0, std::min(width_of(s), height_of(s)));
    const int cx = (s.left + s.right) / 2;
    const int cy = (s.top + s.bottom) / 2;
    s = RECT{cx - side / 2, cy - side / 2, cx - side / 2 + side, cy - side / 2 + side};
    centre = POINT{cx, cy};
    radius = side / 2;

    // Each start is the sum of the angles before it, so a missing angle hides the later phases.
    // With a01 = 120 and no a12, phases 0 and 1 and the first angle are drawn but phase 2 is not;
    // a20 does not affect the arrows.
    const bool startValid[3] = {true, is_value(a01), is_value(a01) && is_value(a12)};
    const double starts[3] = {0.0, a01, double(a01) + double(a12)};
    const float sweeps[3] = {a01, a12, a20};
    static const wchar_t* const kLabels[3] = {L"I\u2081", L"I\u2082", L"I\u2083"};
    const COLORREF arcColour = theme().graph.graphNotSelected;

    for (size_t k = 0; k < 3; ++k) {
        if (!startValid[k])
            continue;
        const double alpha = starts[k];
        const POINT tip = offset_point(centre, radius, alpha);
        utils::DrawLineArrows(dc, colours[k], 1.0f, centre, tip, 3.0f, 0.0f);

        // The label beside the tip, on the side away from the centre.
        dc->SelectObject(labelFont);
        dc->SetTextColor(colours[k]);
        labelPoints[k] = offset_point(centre, radius + 3, alpha);
        utils::DrawTextAtAngle(dc, CString(kLabels[k]), labelPoints[k], static_cast<float>(alpha + 180.0));

        if (!is_value(sweeps[k]))
            continue;
        const double beta = sweeps[k];
        CString angle;
        angle.Format(decimals ? L"%.1f%s" : L"%.0f%s", beta, UnitText(&k7700::units::degree).GetString());
        dc->SelectObject(angleFont);
        dc->SetTextColor(theme().graph.cursor);
        const double middle = alpha + beta / 2.0;
        anglePoints[k] = offset_point(centre, m + 3, middle);
        utils::DrawTextAtAngle(dc, angle, anglePoints[k], static_cast<float>(middle + 180.0));

        // An arc between the two phasors, 10 degrees clear of each.
        const int d = utils::RotationDirection(alpha, alpha + beta);
        // The arc starts 10 degrees on and its sweep is 20 shorter. From alpha 0 with beta 120 and
        // d = 1 it starts at 10 and sweeps 100, ending at 110. Both values are negated for
        // DrawArcArrows.
        const double sign = beta > 0.0 ? 1.0 : (beta < 0.0 ? -1.0 : 0.0);
        const RECT arc{centre.x - m, centre.y - m, centre.x + m, centre.y + m};
        utils::DrawArcArrows(dc, arcColour, 1.0f, arc, static_cast<float>(-(alpha + 10.0 * d)),
                             static_cast<float>(-(beta - 20.0 * sign)), 3.0f, 3.0f);
    }
    dc->SelectObject(previous);
    ClipNone(dc);
}
