#pragma once
// Places the labels of one paint so that none covers another and none runs
// out of its frame. The placer keeps the rectangles of the texts it has
// placed (and any the caller reserves); each kind of label has its own way
// of giving way when its first place is taken:
// - axis ticks: every step-th label is kept, the step growing until the
//   kept ones stand clear of each other;
// - date-time labels: both whole where they fit, else the times alone and
//   the date once between them where it finds room;
// - read-outs: shortened with "…" at the frame's or the next text's edge;
// - marker labels: moved down a row at a time (staggered) and left out when
//   no row is free; callers place them in order of priority.
// The placer draws with the DC's current font, colours and background mode.

#include "platform/gui/gdi.h"

#include <string>
#include <vector>

class TextPlacer
{
  public:
    // With `paintTexts` the placer works on that list of the paint's text
    // boxes (reading and adding to it), so placers of one paint made one
    // after the other see each other's labels.
    TextPlacer(CDC& dc, const RECT& frame, std::vector<CRect>* paintTexts = nullptr);
    TextPlacer(const TextPlacer&) = delete;
    TextPlacer& operator=(const TextPlacer&) = delete;

    const CRect& Frame() const { return frame_; }
    void SetFrame(const RECT& frame) { frame_ = frame; }
    // Marks an area as taken (a picture, a text drawn elsewhere).
    void Reserve(const RECT& r);
    // True when the rectangle lies within the frame and touches nothing placed.
    bool IsFree(const RECT& r) const;
    const std::vector<CRect>& Taken() const { return *taken_; }

    // The box a one-line text takes with its reference point at (x, y):
    // horizontal anchor 1 centre, 2 right edge, else left edge; the top at y.
    CRect BoxAt(const std::wstring& text, int x, int y, int horizontalAnchor) const;

    // Draws the text when its box is free; false (nothing drawn) otherwise.
    bool PlaceAt(const std::wstring& text, int x, int y, int horizontalAnchor);

    struct Tick {
        std::wstring text;
        int x = 0; // the anchor
        int y = 0; // the top
        int horizontalAnchor = 0;
    };
    // Keeps the ticks 0, step, 2·step … (the first anchor of each), the step
    // the smallest that leaves them clear of each other and of the placed
    // texts and inside the frame, and draws them. Ticks that leave the frame
    // or fall on a placed text are left out at any step. Returns the step.
    int PlaceTicks(const std::vector<Tick>& ticks);

    struct DateTime {
        std::wstring date, time;
    };
    // The start and end of a span on one line, the start from `left`, the
    // end up to `right`: each as date and time where both fit side by side;
    // else the two times at the ends and the date between them (once when
    // both are the same day), left out when it finds no room.
    void PlaceDateTimeSpan(const DateTime& start, const DateTime& end, int left, int right, int y);

    // Draws the read-out with its reference at (x, y), shortened with "…"
    // until it ends before the frame's edge and before any placed text on
    // its line. Returns the text drawn (empty when not even "…" fits).
    std::wstring PlaceReadout(const std::wstring& text, int x, int y, int horizontalAnchor);
    // The text PlaceReadout would draw and its box, without drawing; empty
    // when it would draw nothing.
    std::wstring FitReadout(const std::wstring& text, int x, int y, int horizontalAnchor, CRect& box) const;

    // Draws the marker label at its first free place from (x, y) downwards
    // (then upwards), `rows` rows of the text's height at most; moved inside
    // the frame sideways first. False when no row is free.
    // `placed` takes the box drawn.
    bool PlaceMarker(const std::wstring& text, int x, int y, int horizontalAnchor, int rows,
                     CRect* placed = nullptr);

    int LineHeight() const;

  private:
    void Draw(const std::wstring& text, const CRect& box);

    CDC& dc_;
    CRect frame_;
    std::vector<CRect> own_;
    std::vector<CRect>* taken_;
};

// The longest start of `text` that, with "…" after it, is at most `width`
// wide in the DC's font; the whole text when it fits, empty when not even
// "…" does.
std::wstring ElideToWidth(CDC& dc, const std::wstring& text, int width);
