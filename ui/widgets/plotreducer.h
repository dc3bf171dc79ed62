#pragma once
// Drawing a curve of many more points than pixel columns with few
// primitives: the points come one by one in integer pixel coordinates, and
// only the extremes of each pixel column (or row) are drawn.
// StemDrawer draws one vertical line per column from a base line to the
// column's highest point; PolylineReducer keeps at most four points of every
// run of points sharing one x (or one y) and draws the whole curve as one
// polyline. Each lives on the stack of one paint call.

#include "platform/gui/gdiplus.h"

#include <climits>
#include <cstdint>
#include <vector>

// The drawing context the drawers share: the graphics object and the status
// of the last GDI+ call that failed (Ok while none has).
struct PlotContext {
    Gdiplus::Graphics* graphics = nullptr;
    Gdiplus::Status status = Gdiplus::Ok;

    void Keep(Gdiplus::Status s)
    {
        if (s != Gdiplus::Ok)
            status = s;
    }
};

constexpr int32_t kPlotUnset = INT32_MAX;

struct StemDrawer {
    StemDrawer(PlotContext* context, const Gdiplus::Pen* pen, int baseY)
        : context(context), pen(pen), baseY(baseY)
    {
    }
    // Returns y.
    int Add(int x, int y);
    // Draws the stem of the last column.
    void Flush();

    PlotContext* context;
    const Gdiplus::Pen* pen;
    int32_t baseY;
    int32_t currentX = kPlotUnset;
    int32_t topY = kPlotUnset;
};

struct PolylineReducer {
    struct Point {
        int32_t x = 0;
        int32_t y = 0;
        bool operator==(const Point&) const = default;
    };

    PolylineReducer(PlotContext* context, const Gdiplus::Pen* pen) : context(context), pen(pen) {}
    void Add(int x, int y);
    // Emits the pending run, draws the polyline (two points or more) and
    // starts empty again.
    void Flush();
    // Appends unless the point equals the last one appended.
    void AddPoint(int x, int y);

    PlotContext* context;
    const Gdiplus::Pen* pen;
    std::vector<Point> points;
    int32_t lastX = kPlotUnset, lastY = kPlotUnset;
    int32_t firstX = kPlotUnset, firstY = kPlotUnset;
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    uint8_t started = 0;

  private:
    void EmitRun();
};
