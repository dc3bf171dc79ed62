/*
 * Works out the geometry of small graph elements and paints two of them. The bar stair and the
 * grid only yield rectangles, with leftover pixels handed out one by one from the first bar or
 * cell; Start comes before Next, and Init before GetCell can give single cells. The pie needs its
 * rectangle and values before Draw, while the dial derives its layout inside Draw from the label
 * sizes.
 */
#include "ui/widgets/drawaids.h"

#include "core/base/undef.h"
#include "text/formatsettings.h"
#include "ui/widgets/drawutils.h"
#include "ui/widgets/theme.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

// ---------------------------------------------------------------- BarStairs

void BarStairs::Spread()
{
    // One leftover pixel goes to each bar until none is left. A width of 103 for 10 bars gives a
    // pitch of 10 and 3 over, so the first three bars advance by 11 and the rest by 10.
    if (extraRows > 0) {
        --extraRows;
        --cell.top;
    }
    if (extraColumns > 0) {
        --extraColumns;
        ++cell.right;
    }
    cell.left = std::min(cell.left, rect.right);
    cell.right = std::min(cell.right, rect.right);
    cell.top = std::max(cell.top, rect.top);
}

void BarStairs::Start(const RECT& r, int n)
{
    rect = r;
    n = std::max(n, 1);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    pitchMinusOne = w / n - 1;
    extraColumns = w % n;
    step = h / n;
    extraRows = h % n;
    cell = RECT{r.left, r.bottom - step, r.left + pitchMinusOne, r.bottom};
    Spread();
}

void BarStairs::Next()
{
    cell.left = cell.right + 1;
    cell.right = cell.left + pitchMinusOne;
    cell.top -= step;
    Spread();
}

// ---------------------------------------------------------------- GridLayout

namespace
{

// Cuts s..e into even spans with a gap between neighbours. For 0..103, four spans and a gap of 5,
// the pitch is 25 with 3 left over, giving 0-21, 26-47, 52-73 and 78-103.
void split(std::vector<GridLayout::Span>& spans, int s, int e, int gap)
{
    const int n = static_cast<int>(spans.size());
    if (n == 0)
        return;
    if (e <= s) {
        for (auto& span : spans)
            span = {s, s};
        return;
    }
    const int pitch = (e - s) / n;
    // A gap as wide as the pitch would leave no span, so it is dropped and the spans touch.
    const int size = gap < pitch ? pitch - gap : pitch;
    int rem = (e - s) % n;
    int start = s;
    int end = s + size;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            end += pitch;
        if (rem > 0) {
            ++end;
            --rem;
        }
        end = std::min(end, e);
        spans[static_cast<size_t>(i)] = {start, end};
        start = gap < pitch ? end + gap : end;
    }
    // Nothing follows the last span, so it also takes the gap that would come after it.
    spans.back().end = e;
}

} // namespace

void GridLayout::Init(int rowCount, int columnCount, int gapX, int gapY)
{
    Clear();
    columns.assign(static_cast<size_t>(std::max(columnCount, 0)), Span{});
    rows.assign(static_cast<size_t>(std::max(rowCount, 0)), Span{});
    split(columns, rect.left, rect.right, gapX);
    split(rows, rect.top, rect.bottom, gapY);
}

RECT GridLayout::GetCell(int row, int column) const
{
    if (row < 0 || column < 0 || row >= static_cast<int>(rows.size()) ||
        column >= static_cast<int>(columns.size()))
        return rect;
    const Span& c = columns[static_cast<size_t>(column)];
    const Span& r = rows[static_cast<size_t>(row)];
    return RECT{c.start, r.start, c.end, r.end};
}

void GridLayout::Clear()
{
    columns.clear();
    rows.clear();
}

// ---------------------------------------------------------------- PieChart

void PieChart::SetRect(const RECT& r)
{
    const int side = std::min(r.right - r.left, r.bottom - r.top);
    centre = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Adding the full side to the left edge keeps odd sides exact: 7 runs from centre - 3 to
    // centre + 4.
    rect = RECT{centre.x - side / 2, centre.y - side / 2, centre.x - side / 2 + side,
                centre.y - side / 2 + side};
}

void PieChart::SetValues(const std::vector<double>& values)
{
    angles.clear();
    const double sum = std::accumulate(values.begin(), values.end(), 0.0);
    if (values.empty() || sum == 0)
        return;
    for (double v : values)
        angles.push_back(v * 2 * std::numbers::pi / sum);
}

// GDI's Pie uses only the direction of these points, and the long distance keeps truncation to
// whole pixels from turning an edge noticeably.
POINT PieChart::PointAt(double angle) const
{
    return POINT{centre.x + static_cast<LONG>(10000 * std::cos(angle)),
                 centre.y + static_cast<LONG>(-10000 * std::sin(angle))};
}

// Each slice is painted from its start all the way round to 12 o'clock, and the next one covers
// what is not its own. With values 1 and 3 the first fills the disc and the second then covers
// three quarters, so the last slice closes the circle without a rounding gap.
void PieChart::Draw(CDC* dc)
{
    GraphColours& g = theme().graph;
    CBrush* oldBrush = g.backgroundBrush.GetSafeHandle() ? dc->SelectObject(&g.backgroundBrush) : nullptr;
    CPen* oldPen = g.cursorPen.GetSafeHandle() ? dc->SelectObject(&g.cursorPen) : nullptr;
    dc->Ellipse(&rect);
    const double top = 2.5 * std::numbers::pi;
    double a = std::numbers::pi / 2;
    for (size_t i = 0; i < angles.size(); ++i) {
        // Slices under 1.5 degrees are skipped without moving the start, so their share falls to
        // the last slice drawn.
        if (angles[i] < std::numbers::pi / 120)
            continue;
        // Here both edges would coincide and GDI would fill the whole disc over the earlier
        // slices.
        if (a >= top)
            break;
        if (i < brushes.size() && brushes[i])
            dc->SelectObject(brushes[i]);
        dc->Pie(&rect, PointAt(a), PointAt(top));
        a += angles[i];
    }
    if (oldBrush)
        dc->SelectObject(oldBrush);
    if (oldPen)
        dc->SelectObject(oldPen);
}

// ---------------------------------------------------------------- AngleDial

void AngleDial::Draw(CDC* dc, const RECT& r, COLORREF dialColour, COLORREF needleColour, double angle)
{
    rect = r;
    CFont* oldFont = dc->SelectObject(&theme().fontSmall);
    const std::wstring t0 = L" 0\u00B0", t90 = L"90\u00B0", t180 = L"180\u00B0";
    const std::wstring t270 = CurrentFormatSettings().phaseRange == 1 ? L"270\u00B0" : L"-90\u00B0";
    const CSize s0 = dc->GetTextExtent(t0);
    const int w180 = dc->GetTextExtent(t180).cx;
    const int h = std::min<int>(r.bottom - r.top, maxHeight);
    // The labels keep clear of the circle's two-pixel line by a gap on
    // every side.
    const int gap = std::max(3, static_cast<int>(s0.cy) / 5);
    // A label and a gap are taken off above and below: a height of 200 with labels 15 high gives a
    // gap of 3 and a radius of 82.
    radius = std::max(0, (h - 2 * static_cast<int>(s0.cy) - 2 * gap) / 2);
    centre = POINT{r.right - radius - s0.cx - gap, r.top + radius + s0.cy + gap};
    tick = std::min<int>(s0.cx, s0.cy);
    dotRadius = 5;
    utils::DrawCircle(dc, dialColour, 2, centre, radius, false);
    utils::DrawLine(dc, dialColour, 255, 0.5f, POINT{centre.x, centre.y + radius + tick},
                    POINT{centre.x, centre.y - radius - tick});
    utils::DrawLine(dc, dialColour, 255, 0.5f, POINT{centre.x - radius - tick, centre.y},
                    POINT{centre.x + radius + tick, centre.y});
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const UINT oldAlign = dc->GetTextAlign();
    // Each label beside the cross's line that runs out to it, a pixel clear
    // of it.
    dc->SetTextAlign(TA_BOTTOM);
    dc->TextOut(centre.x + radius + gap, centre.y - 1, t0);
    dc->SetTextAlign(TA_BOTTOM | TA_RIGHT);
    dc->TextOut(centre.x - 1, centre.y - radius - gap, t90);
    dc->SetTextAlign(TA_RIGHT);
    dc->TextOut(centre.x - radius - gap, centre.y + 2, t180);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->TextOut(centre.x + 2, centre.y + radius + gap, t270);
    if (k7700::is_defined(angle)) {
        const double rad = angle * std::numbers::pi / 180;
        // Five pixels inside the circle, the same as the dot's radius, so its rim just meets the
        // circle.
        const POINT p{centre.x + static_cast<LONG>((radius - 5) * std::cos(rad)),
                      centre.y - static_cast<LONG>((radius - 5) * std::sin(rad))};
        utils::FillCircle(dc, needleColour, 255, p, dotRadius);
        utils::DrawLine(dc, needleColour, 255, 1, centre, p);
    }
    dc->SetTextAlign(oldAlign);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
    // The left edge allows for the 180 label and the cross's tick; what lies further left in r
    // stays free.
    rect = RECT{r.right - 2 * radius - std::max(tick, gap) - w180 - s0.cx - gap, r.top, r.right, r.top + h};
}
