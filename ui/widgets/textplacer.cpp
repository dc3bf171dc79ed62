// Placing the labels of one paint clear of each other and of their frame.

#include "ui/widgets/textplacer.h"

#include <algorithm>

namespace
{

constexpr wchar_t kEllipsis[] = L"\u2026";

// The comparisons are strict, so boxes that only share an edge do not overlap: one ending at 10
// and one starting at 10 can stand side by side.
bool BoxesOverlap(const CRect& a, const CRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Within(const CRect& box, const CRect& frame)
{
    return box.left >= frame.left && box.right <= frame.right && box.top >= frame.top &&
           box.bottom <= frame.bottom;
}

// Moves the box sideways into the frame as far as its width allows.
CRect Nudged(CRect box, const CRect& frame)
{
    // The left edge is corrected last and so wins: a box wider than the frame starts at the
    // frame's left edge and runs out on the right.
    if (box.right > frame.right)
        box.OffsetRect(frame.right - box.right, 0);
    if (box.left < frame.left)
        box.OffsetRect(frame.left - box.left, 0);
    return box;
}

} // namespace

std::wstring ElideToWidth(CDC& dc, const std::wstring& text, int width)
{
    if (dc.GetTextExtent(text).cx <= width)
        return text;
    // The widths grow with the length: search the longest start that fits.
    size_t lo = 0, hi = text.size();
    while (lo < hi) {
        // Rounding up is what ends the search. With lo 3 and hi 4, mid is 4, so either lo or hi
        // moves; rounded down it would be 3 and lo = mid would change nothing.
        const size_t mid = (lo + hi + 1) / 2;
        if (dc.GetTextExtent(text.substr(0, mid) + kEllipsis).cx <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    // The search never measures a start of length 0, so the ellipsis alone is tested here.
    if (lo == 0 && dc.GetTextExtent(kEllipsis).cx > width)
        return std::wstring();
    std::wstring out = text.substr(0, lo);
    // Blanks before the ellipsis are dropped, which only makes the text narrower. A start of
    // nothing but blanks leaves the bare ellipsis.
    while (!out.empty() && out.back() == L' ')
        out.pop_back();
    return out + kEllipsis;
}

// own_ is used only when no list is passed in. A list passed in is kept by pointer and has to
// outlive the placer, as does the DC.
TextPlacer::TextPlacer(CDC& dc, const RECT& frame, std::vector<CRect>* paintTexts)
    : dc_(dc), frame_(frame), taken_(paintTexts != nullptr ? paintTexts : &own_)
{
}

void TextPlacer::Reserve(const RECT& r)
{
    const CRect box(r);
    // An empty box is not stored: one of zero width lying inside another box would still pass the
    // overlap test and block that place.
    if (!box.IsRectEmpty())
        taken_->push_back(box);
}

bool TextPlacer::IsFree(const RECT& r) const
{
    const CRect box(r);
    if (!Within(box, frame_))
        return false;
    return std::none_of(taken_->begin(), taken_->end(),
                        [&box](const CRect& t) { return BoxesOverlap(box, t); });
}

int TextPlacer::LineHeight() const
{
    return dc_.GetTextExtent(L"0").cy;
}

CRect TextPlacer::BoxAt(const std::wstring& text, int x, int y, int horizontalAnchor) const
{
    const CSize size = dc_.GetTextExtent(text);
    int left = x;
    if (horizontalAnchor == 1)
        left = x - size.cx / 2;
    else if (horizontalAnchor == 2)
        left = x - size.cx;
    return CRect(left, y, left + size.cx, y + size.cy);
}

// Does not test whether the box is free; callers do that first. The box is added to the taken
// list, so later labels avoid it, and the DC gets its former alignment back.
void TextPlacer::Draw(const std::wstring& text, const CRect& box)
{
    const UINT align = dc_.SetTextAlign(TA_LEFT | TA_TOP);
    dc_.TextOut(box.left, box.top, text);
    dc_.SetTextAlign(align);
    taken_->push_back(box);
}

bool TextPlacer::PlaceAt(const std::wstring& text, int x, int y, int horizontalAnchor)
{
    const CRect box = BoxAt(text, x, y, horizontalAnchor);
    if (!IsFree(box))
        return false;
    Draw(text, box);
    return true;
}

int TextPlacer::PlaceTicks(const std::vector<Tick>& ticks)
{
    std::vector<CRect> boxes;
    std::vector<bool> inside;
    for (const Tick& t : ticks) {
        boxes.push_back(BoxAt(t.text, t.x, t.y, t.horizontalAnchor));
        // A tick on a label already placed (a unit text) is left out
        // rather than thinning all the others.
        inside.push_back(IsFree(boxes.back()));
    }
    const size_t n = ticks.size();
    size_t step = 1;
    // Tries steps 1, 2, 3 and so on. With boxes 30 wide set 20 apart, step 1 gives 0 to 30 and 20
    // to 50, which overlap; step 2 gives 0 to 30 and 40 to 70, which are clear. If no step below n
    // is clear, step ends at n and only tick 0 remains; an empty list returns 1.
    for (; step < std::max<size_t>(n, 1); ++step) {
        std::vector<CRect> kept;
        bool clear = true;
        for (size_t i = 0; i < n && clear; i += step) {
            if (!inside[i])
                continue;
            clear = std::none_of(kept.begin(), kept.end(),
                                 [&](const CRect& k) { return BoxesOverlap(k, boxes[i]); });
            kept.push_back(boxes[i]);
        }
        if (clear)
            break;
    }
    for (size_t i = 0; i < n; i += step)
        if (inside[i])
            Draw(ticks[i].text, boxes[i]);
    return static_cast<int>(step);
}

void TextPlacer::PlaceDateTimeSpan(const DateTime& start, const DateTime& end, int left, int right, int y)
{
    const std::wstring startText = start.date + L" " + start.time;
    const std::wstring endText = end.date + L" " + end.time;
    const CRect a = BoxAt(startText, left, y, 0), b = BoxAt(endText, right, y, 2);
    if (!BoxesOverlap(a, b) && IsFree(a) && IsFree(b)) {
        Draw(startText, a);
        Draw(endText, b);
        return;
    }
    // Each time is placed on its own, so the end can appear without the start. The date is tried
    // last, against both times, and only when the start is shown.
    const bool startShown = PlaceAt(start.time, left, y, 0);
    PlaceAt(end.time, right, y, 2);
    const std::wstring date = start.date == end.date ? start.date : start.date + L"\u2013" + end.date;
    if (startShown)
        PlaceAt(date, (left + right) / 2, y, 1);
}

std::wstring TextPlacer::PlaceReadout(const std::wstring& text, int x, int y, int horizontalAnchor)
{
    CRect box;
    const std::wstring shown = FitReadout(text, x, y, horizontalAnchor, box);
    if (!shown.empty())
        Draw(shown, box);
    return shown;
}

std::wstring TextPlacer::FitReadout(const std::wstring& text, int x, int y, int horizontalAnchor,
                                    CRect& box) const
{
    const CRect whole = BoxAt(text, x, y, horizontalAnchor);
    // Shortening changes only the width, so a line that leaves the frame at the top or bottom is
    // given up at once.
    if (whole.top < frame_.top || whole.bottom > frame_.bottom)
        return std::wstring();
    // The room on its line: the frame, cut at the nearest placed texts left
    // and right of the reference point.
    int left = frame_.left, right = frame_.right;
    for (const CRect& t : *taken_) {
        if (t.top >= whole.bottom || whole.top >= t.bottom)
            continue;
        // With a frame from 0 to 200, x at 100 and texts at 10 to 60 and 150 to 180 on this line,
        // the room becomes 60 to 150.
        if (t.right <= x)
            left = std::max<int>(left, t.right);
        else if (t.left >= x)
            right = std::min<int>(right, t.left);
        else
            return std::wstring(); // the reference point itself is taken
    }
    const CRect room(left, whole.top, right, whole.bottom);
    const std::wstring shown = ElideToWidth(dc_, text, room.Width());
    if (shown.empty())
        return shown;
    // The shortened text is measured again and anchored at x, then pushed sideways into the room
    // if it sticks out.
    box = Nudged(BoxAt(shown, x, y, horizontalAnchor), room);
    if (!IsFree(box))
        return std::wstring();
    return shown;
}

bool TextPlacer::PlaceMarker(const std::wstring& text, int x, int y, int horizontalAnchor, int rows,
                             CRect* placed)
{
    const CRect first = Nudged(BoxAt(text, x, y, horizontalAnchor), frame_);
    const int h = first.Height();
    for (int r = 0; r < rows; ++r) {
        // The rows alternate below and above the first place: with rows 3 and a height of 12 the
        // offsets are 0, 12, -12, 24 and -24. Row 0 is tried once, and rows of 0 or less gives
        // false.
        for (int sign : {1, -1}) {
            if (r == 0 && sign < 0)
                continue;
            CRect box = first;
            box.OffsetRect(0, sign * r * h);
            if (IsFree(box)) {
                Draw(text, box);
                if (placed != nullptr)
                    *placed = box;
                return true;
            }
        }
    }
    return false;
}
