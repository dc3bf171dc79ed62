#pragma once
// Drawing aids of the graphs with display widgets: the stair of bars a bar
// display lights, the grid that cuts a rectangle into cells, the pie of
// shares and the angle dial with its needle. Plain records owned by the
// graph that uses them; the two that draw receive the DC on every call.

#include "platform/gui/gdi.h"

#include <climits>
#include <cstdint>
#include <vector>

// Walks the cells of a stair of n bars rising from left to right, all
// standing on the rectangle's bottom, one pixel apart.
struct BarStairs {
    void Start(const RECT& r, int n);
    void Next();

    RECT rect{0, 0, 0, 0};
    RECT cell{0, 0, 0, 0};
    int32_t pitchMinusOne = 0;
    int32_t extraColumns = 0;
    int32_t step = 0;
    int32_t extraRows = 0;

  private:
    void Spread();
};

class GridLayout
{
  public:
    struct Span {
        int32_t start = 0;
        int32_t end = 0;
    };

    explicit GridLayout(const RECT& r) : rect(r) {}
    GridLayout(int left, int top, int right, int bottom) : rect{left, top, right, bottom} {}
    GridLayout(POINT at, SIZE size) : rect{at.x, at.y, at.x + size.cx, at.y + size.cy} {}

    void Init(int rows, int columns, int gapX, int gapY);
    // The whole rectangle for a cell out of range.
    RECT GetCell(int row, int column) const;
    void Clear();

    RECT rect;
    std::vector<Span> columns;
    std::vector<Span> rows;
};

struct PieChart {
    void SetBrushes(std::vector<CBrush*> slices) { brushes = std::move(slices); }
    // The largest square centred in r.
    void SetRect(const RECT& r);
    // Slice angles in radians, proportional to the values.
    void SetValues(const std::vector<double>& values);
    // A full circle, then every slice counter-clockwise from 12 o'clock.
    void Draw(CDC* dc);
    // centre + 10000 x (cos, -sin) of the angle.
    POINT PointAt(double angle) const;

    RECT rect{0, 0, 0, 0};
    POINT centre{0, 0};
    std::vector<double> angles;
    std::vector<CBrush*> brushes;
};

struct AngleDial {
    // The dial in the right part of r, with the needle at `angle` degrees
    // (counter-clockwise from the right; none for no value). Afterwards
    // `rect` holds the part of r the dial took.
    void Draw(CDC* dc, const RECT& r, COLORREF dialColour, COLORREF needleColour, double angle);

    RECT rect{0, 0, 0, 0};
    POINT centre{0, 0};
    int32_t radius = 0;
    int32_t dotRadius = 5;
    int32_t tick = 0;
    // The page's graph height: the dial is never taller.
    int32_t maxHeight = INT_MAX;
};
