/*
 * Computes rectangles from points, sizes and other rectangles, with no state kept between calls.
 * Most functions return a new rectangle, while SnapPoints and FitBoxInRect write through reference
 * arguments. Widths and heights are plain edge differences, so right and bottom lie one size
 * beyond left and top.
 */
#include "platform/gui/rectutils.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

RECT BoundingRect(const std::vector<POINT>& points)
{
    if (points.empty())
        return RECT{};
    // Starting from the first point rather than zero keeps the origin out of the result.
    RECT r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const POINT& p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

LONG RectCentreY(const RECT& rect)
{
    return rect.top + (rect.bottom - rect.top) / 2;
}

RECT CentreSizeInRect(const RECT& rect, const SIZE& size)
{
    const LONG left = (rect.left + rect.right) / 2 - size.cx / 2;
    const LONG top = (rect.top + rect.bottom) / 2 - size.cy / 2;
    return RECT{left, top, left + size.cx, top + size.cy};
}

RECT RectOfSizeAt(const POINT& centre, const SIZE& size)
{
    // The far edge adds what the first halving left over, so odd sizes survive: width 5 at x 10
    // gives 8 to 13.
    return RECT{centre.x - size.cx / 2, centre.y - size.cy / 2, centre.x + size.cx - size.cx / 2,
                centre.y + size.cy - size.cy / 2};
}

RECT RectOfSizeFrom(const POINT& point, const SIZE& size)
{
    return RECT{point.x, point.y - size.cy / 2, point.x + size.cx, point.y + size.cy - size.cy / 2};
}

RECT SquareAround(const POINT& point, LONG radius)
{
    return RECT{point.x - radius, point.y - radius, point.x + radius, point.y + radius};
}

RECT LargestCentredSquare(const RECT& rect)
{
    const LONG width = rect.right - rect.left;
    const LONG height = rect.bottom - rect.top;
    const LONG side = std::min(width, height);
    RECT r = rect;
    if (width > height) {
        r.left = rect.left + (width - side) / 2;
        r.right = r.left + side;
    } else {
        r.top = rect.top + (height - side) / 2;
        r.bottom = r.top + side;
    }
    return r;
}

RECT RectWithBottom(const RECT& rect, LONG bottom)
{
    return RECT{rect.left, rect.top, rect.right, bottom};
}

std::pair<RECT, RECT> SplitTopStrip(const RECT& rect, LONG height)
{
    return {RECT{rect.left, rect.top, rect.right, rect.top + height},
            RECT{rect.left, rect.top + height, rect.right, rect.bottom}};
}

bool RectInside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool IntersectsAny(const RECT& rect, const std::vector<RECT>& others)
{
    // Sums and differences in 64 bits: coordinates near the 32-bit limits
    // must not wrap.
    const auto overlaps = [](int64_t a1, int64_t a2, int64_t b1, int64_t b2) {
        // Compares the summed lengths with twice the distance between the centres. For 0..10 and
        // 10..20 that is 20 >= 20, so touching counts; the absolute values make swapped edges
        // harmless.
        return std::llabs(a2 - a1) + std::llabs(b2 - b1) >= std::llabs((b1 + b2) - (a1 + a2));
    };
    for (const RECT& o : others) {
        if (overlaps(rect.left, rect.right, o.left, o.right) &&
            overlaps(rect.top, rect.bottom, o.top, o.bottom))
            return true;
    }
    return false;
}

void SnapPoints(POINT& p, POINT& q)
{
    // Both points end up equal; a difference of exactly 5 still moves p, while 6 on either axis
    // moves q.
    if (std::abs(q.x - p.x) <= 5 && std::abs(q.y - p.y) <= 5)
        p = q;
    else
        q = p;
}

void FitBoxInRect(LONG boxWidth, LONG boxHeight, const RECT& rect, RECT& out, bool enlarge, bool corner)
{
    LONG width = rect.right - rect.left;
    LONG height = rect.bottom - rect.top;
    if (boxWidth > 0 && boxHeight > 0) {
        // A box smaller in both directions becomes its own limit, so the scaling below returns its
        // size unchanged.
        if (!enlarge && boxWidth < width && boxHeight < height) {
            width = boxWidth;
            height = boxHeight;
        }
        const LONG targetHeight = height;
        // Fits the width first, then falls back to the height if that is too tall. A 400x300 box
        // in 200x100 gives height 150, so height becomes 100 and width 133. The 64-bit products
        // keep large sides from overflowing before the division.
        height = static_cast<LONG>(int64_t{boxHeight} * width / boxWidth);
        if (height > targetHeight) {
            height = targetHeight;
            width = static_cast<LONG>(int64_t{boxWidth} * targetHeight / boxHeight);
        }
    }
    LONG left;
    LONG top;
    if (corner) {
        left = rect.right - width;
        top = rect.bottom - height;
    } else {
        left = (rect.left + rect.right) / 2 - width / 2;
        top = (rect.top + rect.bottom) / 2 - height / 2;
    }
    out = RECT{left, top, left + width, top + height};
}
