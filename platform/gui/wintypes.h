/*
 * Defines the basic Windows types, the packing of two 16-bit values into message parameters, and
 * the point, size and rectangle classes. The structs hold plain data that starts at zero; CPoint,
 * CSize and CRect derive from them and add operations but no fields, so converting to the base
 * loses nothing. CRect computes simple changes itself and hands intersection and union to the
 * global functions. Coordinates are 32-bit inside these types but only 16-bit once packed in a
 * message.
 */
#pragma once
// The Win32 scalar types, points, sizes and rectangles the window layer and
// the drawing code share. Rectangles follow the Windows rule: left and top are
// inside, right and bottom are one past the last pixel.

#include <cstdint>

using BOOL = int;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using LONG = int32_t;
using UINT_PTR = uintptr_t;
using INT_PTR = intptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

class CWnd;
// A window handle. Handles are never reused, so a handle kept after its
// window was destroyed (by a worker thread, in a queued message) is simply
// no longer a window; CWnd::FromHandle gives the window object back.
using HWND = struct HWND__*;

constexpr WORD LOWORD(uintptr_t v)
{
    return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(uintptr_t v)
{
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
// Each half is masked to 16 bits, so a negative low part cannot spill into the high one: (-1, 2)
// gives 0x0002FFFF. The step through uint32_t keeps a 64-bit result from being sign-extended.
constexpr LPARAM MAKELPARAM(int lo, int hi)
{
    return static_cast<LPARAM>(static_cast<uint32_t>((static_cast<uint32_t>(lo) & 0xFFFF) |
                                                     ((static_cast<uint32_t>(hi) & 0xFFFF) << 16)));
}
constexpr WPARAM MAKEWPARAM(int lo, int hi)
{
    return static_cast<WPARAM>(MAKELPARAM(lo, hi)) & 0xFFFFFFFFu;
}
constexpr LRESULT MAKELRESULT(int lo, int hi)
{
    return MAKELPARAM(lo, hi);
}
// Signed coordinates packed in an lParam (mouse messages).
constexpr int GET_X_LPARAM(LPARAM lp)
{
    // The int16_t cast brings the sign back: 0xFFFF becomes -1, which a position left of the
    // window's origin needs.
    return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lp)));
}
constexpr int GET_Y_LPARAM(LPARAM lp)
{
    return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lp)));
}
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM wp)
{
    // Signed for the same reason: a high word of 0xFF88 becomes -120, a turn in the opposite
    // direction to +120.
    return static_cast<int16_t>(HIWORD(wp));
}
constexpr int GET_KEYSTATE_WPARAM(WPARAM wp)
{
    return LOWORD(wp);
}

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

// Nothing keeps the sides in order. An inverted rectangle counts as empty until
// CRect::NormalizeRect swaps its sides.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* r);
BOOL CopyRect(RECT* dst, const RECT* src);
// True when the rectangle has no area (right <= left or bottom <= top).
BOOL IsRectEmpty(const RECT* r);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL OffsetRect(RECT* r, int dx, int dy);
BOOL InflateRect(RECT* r, int dx, int dy);
// A point is inside when left <= x < right and top <= y < bottom.
BOOL PtInRect(const RECT* r, POINT pt);
// The common part; an empty result is set to all zeros and returns FALSE.
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
// The smallest rectangle holding both; empty inputs are ignored.
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);

// A POINT with arithmetic. The operators take POINT, so they accept both types, and they return
// CPoint so that calls can be chained.
class CPoint : public POINT
{
  public:
    CPoint() = default;
    CPoint(int x_, int y_)
    {
        x = x_;
        y = y_;
    }
    // Left implicit on purpose of use: a function that returns a plain POINT can initialise a
    // CPoint directly.
    CPoint(POINT p) : POINT(p) {}
    // From a packed lParam, as mouse messages carry it.
    explicit CPoint(LPARAM lp)
    {
        x = GET_X_LPARAM(lp);
        y = GET_Y_LPARAM(lp);
    }

    void Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
    }
    void SetPoint(int x_, int y_)
    {
        x = x_;
        y = y_;
    }
    bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
    bool operator!=(const POINT& o) const { return !(*this == o); }
    CPoint operator+(const POINT& o) const { return CPoint(x + o.x, y + o.y); }
    CPoint operator-(const POINT& o) const { return CPoint(x - o.x, y - o.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
    CPoint& operator+=(const POINT& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    CPoint& operator-=(const POINT& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
};

class CSize : public SIZE
{
  public:
    CSize() = default;
    CSize(int cx_, int cy_)
    {
        cx = cx_;
        cy = cy_;
    }
    CSize(SIZE s) : SIZE(s) {}

    bool operator==(const SIZE& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const SIZE& o) const { return !(*this == o); }
    CSize operator+(const SIZE& o) const { return CSize(cx + o.cx, cy + o.cy); }
    CSize operator-(const SIZE& o) const { return CSize(cx - o.cx, cy - o.cy); }
};

// A RECT with operations. Members named like the global functions hide them inside the class, so
// calls to the global ones must be written with ::.
class CRect : public RECT
{
  public:
    CRect() = default;
    CRect(int l, int t, int r, int b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    CRect(const RECT& r) : RECT(r) {}
    // Reads through the pointer at once, so r must not be null.
    CRect(const RECT* r) : RECT(*r) {}
    CRect(POINT topLeft, SIZE size)
    {
        left = topLeft.x;
        top = topLeft.y;
        right = left + size.cx;
        bottom = top + size.cy;
    }
    // The corners are stored as given; swapped corners make an inverted rectangle.
    CRect(POINT topLeft, POINT bottomRight)
    {
        left = topLeft.x;
        top = topLeft.y;
        right = bottomRight.x;
        bottom = bottomRight.y;
    }

    // Negative for an inverted rectangle, and Height likewise.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division drops the fraction: sides 0 and 5 give 2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    // Stricter than IsRectEmpty: a rectangle with all four sides at 5 is empty but not null.
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    void SetRect(int l, int t, int r, int b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRectEmpty() { left = top = right = bottom = 0; }
    // Assigns through the base type, which also serves operator=. r must not be null.
    void CopyRect(const RECT* r) { *static_cast<RECT*>(this) = *r; }
    bool EqualRect(const RECT* r) const
    {
        return left == r->left && top == r->top && right == r->right && bottom == r->bottom;
    }
    void OffsetRect(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    // The right side has to be set first, because Width() still needs the old left: 10..30 moved
    // to 5 gives right 5 + 20 = 25, then left 5. MoveToY follows the same order.
    void MoveToX(int x)
    {
        right = x + Width();
        left = x;
    }
    void MoveToY(int y)
    {
        bottom = y + Height();
        top = y;
    }
    void MoveToXY(int x, int y)
    {
        MoveToX(x);
        MoveToY(y);
    }
    void MoveToXY(POINT p) { MoveToXY(p.x, p.y); }
    void InflateRect(int dx, int dy)
    {
        left -= dx;
        top -= dy;
        right += dx;
        bottom += dy;
    }
    // Positive amounts push each side outwards, so DeflateRect only has to negate them.
    void InflateRect(int l, int t, int r, int b)
    {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    // Swaps sides that are in the wrong order. Without this a rectangle dragged from right to left
    // would contain no point at all.
    void NormalizeRect()
    {
        if (left > right) {
            LONG t = left;
            left = right;
            right = t;
        }
        if (top > bottom) {
            LONG t = top;
            top = bottom;
            bottom = t;
        }
    }
    BOOL IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }

    // Lets a CRect be passed where a RECT pointer is expected, without taking its address.
    operator RECT*() { return this; }
    operator const RECT*() const { return this; }
    bool operator==(const RECT& r) const { return EqualRect(&r); }
    bool operator!=(const RECT& r) const { return !EqualRect(&r); }
    CRect& operator=(const RECT& r)
    {
        CopyRect(&r);
        return *this;
    }
    CRect& operator+=(POINT p)
    {
        OffsetRect(p);
        return *this;
    }
    CRect& operator-=(POINT p)
    {
        OffsetRect(-p.x, -p.y);
        return *this;
    }
    // The destination is also the first input, which ::IntersectRect allows. Without a common part
    // this rectangle becomes all zeros.
    CRect& operator&=(const RECT& r)
    {
        ::IntersectRect(this, this, &r);
        return *this;
    }
    // An empty operand is ignored, so a union can be gathered starting from a default CRect.
    CRect& operator|=(const RECT& r)
    {
        ::UnionRect(this, this, &r);
        return *this;
    }
    // Works on a copy and leaves this rectangle alone, as do the three operators below.
    CRect operator+(POINT p) const
    {
        CRect c(*this);
        c.OffsetRect(p);
        return c;
    }
    CRect operator-(POINT p) const
    {
        CRect c(*this);
        c.OffsetRect(-p.x, -p.y);
        return c;
    }
    CRect operator&(const RECT& r) const
    {
        CRect c;
        ::IntersectRect(&c, this, &r);
        return c;
    }
    CRect operator|(const RECT& r) const
    {
        CRect c;
        ::UnionRect(&c, this, &r);
        return c;
    }
};
