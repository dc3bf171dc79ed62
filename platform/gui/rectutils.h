#pragma once
// Integer rectangle arithmetic for laying out windows, pictures and small
// drawings. Coordinates are signed 32-bit; every halving is an integer
// division truncating toward zero. Pure functions of their arguments.

#include <utility>
#include <vector>

#include "platform/gui/wintypes.h"

// (smallest x, smallest y, largest x, largest y); all zero for no points.
RECT BoundingRect(const std::vector<POINT>& points);
// top + (bottom - top) / 2.
LONG RectCentreY(const RECT& rect);
// The rectangle of that size centred in the rectangle.
RECT CentreSizeInRect(const RECT& rect, const SIZE& size);
// (x - w/2, y - h/2, x + w - w/2, y + h - h/2).
RECT RectOfSizeAt(const POINT& centre, const SIZE& size);
// Starts at the point, centred on it vertically.
RECT RectOfSizeFrom(const POINT& point, const SIZE& size);
RECT SquareAround(const POINT& point, LONG radius);
// A square with the shorter side of the rectangle, centred along the longer.
RECT LargestCentredSquare(const RECT& rect);
RECT RectWithBottom(const RECT& rect, LONG bottom);
// (the top strip of that height, the rest below it).
std::pair<RECT, RECT> SplitTopStrip(const RECT& rect, LONG height);
// The inner rectangle lies within the outer one; edges may coincide.
bool RectInside(const RECT& inner, const RECT& outer);
// The rectangle overlaps one of the others; touching counts as overlapping.
bool IntersectsAny(const RECT& rect, const std::vector<RECT>& others);
// When q lies within 5 units of p on both axes, p becomes q; otherwise q
// becomes p.
void SnapPoints(POINT& p, POINT& q);
// Places a box of the given aspect ratio in the rectangle: at most the
// rectangle's size, at most the box's own size unless `enlarge`; in the
// bottom-right corner with `corner`, else centred. A box without width or
// height gives the rectangle's own size: it has no aspect ratio to keep.
void FitBoxInRect(LONG boxWidth, LONG boxHeight, const RECT& rect, RECT& out, bool enlarge, bool corner);
