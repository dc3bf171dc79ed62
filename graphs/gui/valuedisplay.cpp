/*
 * Draws a value as large as its window allows, around the smaller texts at the window's edges. The
 * table, the minimum and maximum and the badge texts are drawn first, and each adds its rectangle
 * to a list of occupied areas. The value comes last, because its fitting tries fonts from large to
 * small until the centred text touches none of those areas. The chosen font index is kept between
 * calls and is the starting point of the next search.
 */
#include "graphs/gui/valuedisplay.h"

#include <algorithm>

#include "core/base/undef.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/signalwindow.h"
#include "text/counttexts.h"
#include "text/langtexts.h"
#include "ui/widgets/drawutils.h"
#include "ui/widgets/table.h"
#include "ui/widgets/theme.h"

// ------------------------------------------------------ the large value

namespace
{

// Touching counts as overlapping.
bool Touches(const CRect& a, const CRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool Inside(const CRect& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

CRect CentredIn(const RECT& rect, CSize size)
{
    // A width of 40 in a rectangle from 0 to 100 gives 30 to 70. A size larger than the rectangle
    // sticks out on both sides, which Inside then rejects.
    const int left = (rect.left + rect.right - size.cx) / 2;
    const int top = (rect.top + rect.bottom - size.cy) / 2;
    return CRect(left, top, left + size.cx, top + size.cy);
}

// The fitting shared by texts and run lists: `measure` gives the size of
// the text in value font e.
template <typename Measure>
void FitFontIndex(const RECT& rect, const std::vector<CRect>& obstacles, CRect& placed, int& fontIndex,
                  Measure measure)
{
    // An index outside 0 to 7, such as the -1 of a failed search, starts again at the largest
    // font. A valid index is an upper bound: starting at 3 never tries 4 to 7, even if the window
    // has grown.
    if (fontIndex < 0 || fontIndex > 7)
        fontIndex = 7;
    const PlotResources& res = GetPlotResources();
    const int h = GetPlotMetrics().labelTextHeight;
    const int height = rect.bottom - rect.top;
    for (int e = fontIndex; e >= 0; --e) {
        // Fonts 4 to 7 also need enough height beyond five label lines: with h = 15 and a height
        // of 200, the remaining 125 must reach the font's minimum. Fonts 0 to 3 skip this test.
        if (e < 4 || height - 5 * h >= res.valueFontMinHeight[e]) {
            const CSize size = measure(e);
            placed = CentredIn(rect, size);
            CRect test = placed;
            // Only the test rectangle is widened, by one text height, so `placed` stays the bare
            // text. The room is kept whether or not a badge follows.
            test.left -= size.cy; // room for the badge
            const bool clear = std::none_of(obstacles.begin(), obstacles.end(),
                                            [&](const CRect& o) { return Touches(test, o); });
            if (Inside(test, rect) && clear) {
                fontIndex = e;
                return;
            }
        }
        // After font 0 fails this leaves -1, which tells the callers that nothing fitted.
        fontIndex = e - 1;
    }
}

CRect Grown(CRect r, int left, int top, int right, int bottom)
{
    r.left -= left;
    r.top -= top;
    r.right += right;
    r.bottom += bottom;
    return r;
}

} // namespace

void SignalWindow::FitTextFont(CDC& dc, const CString& text, const RECT& rect,
                               const std::vector<CRect>& obstacles, CRect& placed, int& fontIndex)
{
    // Measuring selects one font after another into the caller's DC, so its own font is put back
    // afterwards.
    CFont* old = dc.GetCurrentFont();
    FitFontIndex(rect, obstacles, placed, fontIndex, [&](int e) {
        dc.SelectObject(&GetPlotResources().valueFonts[e]);
        return dc.GetTextExtent(text.str());
    });
    dc.SelectObject(old);
}

void SignalWindow::FitRunsFont(utils::TextRunList& runs, const RECT& rect,
                               const std::vector<CRect>& obstacles, CRect& placed, int& fontIndex)
{
    FitFontIndex(rect, obstacles, placed, fontIndex, [&](int e) {
        // The runs keep the font measured last, which after a successful search is the fitting
        // one, so the caller can draw them without setting it again.
        runs.SetFonts(e);
        return runs.GetExtent();
    });
}

CFont* FitFont(const CString& text, int width, int height, int& fontIndex)
{
    CDC dc;
    dc.CreateScreenDC();
    CRect placed;
    SignalWindow::FitTextFont(dc, text, CRect(0, 0, width, height), {}, placed, fontIndex);
    // The search leaves -1 when not even the smallest font fits; the caller gets null and must not
    // index the font table with it.
    if (fontIndex < 0 || fontIndex > 7)
        return nullptr;
    return &GetPlotResources().valueFonts[fontIndex];
}

void SignalWindow::DrawValueDisplay(CDC& dc, const CString& valueText, const CString& unitText,
                                    Tools::Table* table, const ValueBadge& badge, const CString& badgeSuffix,
                                    double minValue, double maxValue, bool hideMinMax, bool showMinMax,
                                    const std::vector<CRect>& obstacles, const COLORREF* colour)
{
    PlotResources& res = GetPlotResources();
    const COLORREF textColour = colour != nullptr ? *colour : res.valueTextColour;
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = dc.SelectObject(&res.axisFont);
    const COLORREF oldColour = dc.SetTextColor(textColour);
    const int h = GetPlotMetrics().labelTextHeight;
    std::vector<CRect> occupied = obstacles;
    const auto extent = [&](const CString& text) { return dc.GetTextExtent(text.str()); };

    if (table != nullptr && !table->IsEmpty()) {
        table->Layout();
        const CSize size = table->GetSize();
        table->Draw(&dc, windowRect.left, windowRect.top);
        // The following texts are measured and drawn in the axis font, whatever the table left
        // selected.
        dc.SelectObject(&res.axisFont);
        const CRect r(windowRect.left, windowRect.top, windowRect.left + size.cx, windowRect.top + size.cy);
        // Each area grows by one label height only towards the middle of the window, here right
        // and down, to keep the value at a distance.
        occupied.push_back(Grown(r, 0, 0, h, h));
    }
    if (showMinMax && !hideMinMax && k7700::is_defined(minValue) && k7700::is_defined(maxValue)) {
        CString text;
        text.Format(L"%s: %s; %s: %s", lang::Common::Min().c_str(), FormatNumberDefault(minValue),
                    lang::Common::Max().c_str(), FormatNumberDefault(maxValue));
        const CSize size = extent(text);
        CRect r(windowRect.left, windowRect.bottom - size.cy, windowRect.left + size.cx, windowRect.bottom);
        dc.DrawText(text.str(), &r, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
        occupied.push_back(Grown(r, 0, h, h, 0));
    }
    if (badge.brush != nullptr) {
        const CString first = badge.text + L" " + badgeSuffix;
        const CSize size = extent(first);
        CRect r(windowRect.right - size.cx, windowRect.top, windowRect.right, windowRect.top + size.cy);
        dc.DrawText(first.str(), &r, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
        occupied.push_back(Grown(r, h, 0, 0, h));
        if (!badge.secondText.IsEmpty()) {
            const CSize second = extent(badge.secondText);
            CRect r2(windowRect.right - second.cx, r.bottom, windowRect.right, r.bottom + second.cy);
            dc.DrawText(badge.secondText.str(), &r2, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
            // Starts at the bottom of the first badge text and is listed without extra distance.
            occupied.push_back(r2);
        }
    }
    if (!valueText.IsEmpty()) {
        utils::TextRunList runs;
        runs.Add(valueText, 0);
        runs.Add(unitText, -2);
        CRect placed;
        FitRunsFont(runs, windowRect, occupied, placed, fontFitIndex);
        if (fontFitIndex < 0) {
            // Nothing fits: the smallest font anyway, moved down below
            // the texts already drawn at the top (a status line) as far as
            // the window allows.
            fontFitIndex = 0;
            runs.SetFonts(0);
            placed = CentredIn(windowRect, runs.GetExtent());
            // Each area is compared with the position already moved by the earlier ones. If an
            // area ends 15 below the top of the text but only 10 remain to the window's bottom,
            // the text moves 10; the maximum with 0 stops it from moving up when it already sticks
            // out.
            for (const CRect& o : occupied)
                if (o.top <= placed.top && o.bottom > placed.top && o.left < placed.right &&
                    placed.left < o.right)
                    placed.OffsetRect(0, std::max(0L, std::min<long>(o.bottom - placed.top,
                                                                     windowRect.bottom - placed.bottom)));
        }
        dc.SetTextColor(textColour);
        runs.Draw(&dc, placed);
        if (badge.brush != nullptr) {
            // The badge uses the room left free by the fitting. A text height of 40 puts the
            // circle 40 left of the text with a diameter of 30, leaving a gap of 10 and reaching
            // 15 above and below the centre line.
            const int b = placed.Height();
            const int centreY = (placed.top + placed.bottom) / 2;
            const int left = placed.left - b;
            const CRect circle(left, centreY - b * 3 / 8, left + b * 3 / 4, centreY - b * 3 / 8 + b * 3 / 4);
            // The null pen leaves the circle without an outline.
            CPen* oldPen = static_cast<CPen*>(dc.SelectStockObject(NULL_PEN));
            CBrush* oldBrush = dc.SelectObject(badge.brush);
            dc.Ellipse(&circle);
            dc.SelectObject(oldBrush);
            dc.SelectObject(oldPen);
            // The letter is three fonts smaller than the value, but at least font 0: 5 gives 2,
            // and 1 gives 0.
            dc.SelectObject(&res.valueFonts[std::max(0, fontFitIndex - 3)]);
            dc.SetTextColor(res.badgeLetterColour);
            CRect letterBox = circle;
            const wchar_t letter[2] = {badge.letter, 0};
            dc.DrawText(letter, &letterBox, DT_SINGLELINE | DT_NOPREFIX | DT_CENTER | DT_VCENTER);
        }
    }
    dc.SetTextColor(oldColour);
    dc.SelectObject(oldFont);
    dc.SetBkMode(oldMode);
}

void SignalWindow::DrawValueDisplayPlain(CDC& dc, const CString& valueText, Tools::Table* table,
                                         double minValue, double maxValue, bool hideMinMax, bool showMinMax,
                                         const std::vector<CRect>& obstacles, const COLORREF* colour)
{
    // The default badge has no brush, which skips both the badge texts and the circle.
    DrawValueDisplay(dc, valueText, CString(), table, ValueBadge{}, CString(), minValue, maxValue, hideMinMax,
                     showMinMax, obstacles, colour);
}
