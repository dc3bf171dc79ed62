// Cursors, level and reference lines, markers and octave bars of a plot
// window. Vertical lines run from the plot's bottom to its top, horizontal
// ones from its left to its right.

#include <cmath>

#include "graphs/gui/cursorfinders.h"
#include "graphs/gui/plotresources.h"
#include "graphs/gui/signalwindow.h"

namespace
{

// Restores the pen, brush and background mode a routine changed.
class DcObjectsScope
{
  public:
    explicit DcObjectsScope(CDC& dc)
        : dc_(dc), pen_(dc.GetCurrentPen()), brush_(dc.GetCurrentBrush()), bkMode_(dc.GetBkMode())
    {
    }
    ~DcObjectsScope()
    {
        if (pen_ != nullptr)
            dc_.SelectObject(pen_);
        if (brush_ != nullptr)
            dc_.SelectObject(brush_);
        dc_.SetBkMode(bkMode_);
    }
    DcObjectsScope(const DcObjectsScope&) = delete;
    DcObjectsScope& operator=(const DcObjectsScope&) = delete;

  private:
    CDC& dc_;
    CPen* pen_;
    CBrush* brush_;
    int bkMode_;
};

} // namespace

void SignalWindowDynamic::DrawCursorLine(CDC& dc, double x)
{
    int px = 0;
    if (!X(x, px) || !WithinAxis(abscissa, px))
        return;
    DcObjectsScope scope(dc);
    dc.SetBkMode(TRANSPARENT);
    VerticalLine(dc, px, plotRect.top, plotRect.bottom);
}

void SignalWindowDynamic::DrawCursorLine(CDC& dc, CPen* pen, double x)
{
    DcObjectsScope scope(dc);
    if (pen != nullptr)
        dc.SelectObject(pen);
    DrawCursorLine(dc, x);
}

void SignalWindowDynamic::DrawSidebandCursors(CDC& dc, CPen* pen, double centre, double spacing, int count)
{
    for (int k = 1; k <= count; ++k)
        DrawCursorLine(dc, pen, centre + k * spacing);
    for (int k = 1; k <= count; ++k)
        DrawCursorLine(dc, pen, centre - k * spacing);
}

void SignalWindowDynamic::DrawLevelLine(CDC& dc, double y)
{
    int py = 0;
    if (Y(y, py))
        HorizontalLine(dc, py, plotRect.left, plotRect.right);
}

void SignalWindowDynamic::DrawLevelLine(CDC& dc, CPen* pen, double y)
{
    DcObjectsScope scope(dc);
    if (pen != nullptr)
        dc.SelectObject(pen);
    DrawLevelLine(dc, y);
}

void SignalWindowDynamic::DrawReferenceLevel(CDC& dc, double y)
{
    int py = 0;
    if (!Y(y, py) || !WithinAxis(ordinate, py))
        return;
    DcObjectsScope scope(dc);
    dc.SelectObject(&GetPlotResources().referencePen);
    HorizontalLine(dc, py, plotRect.left, plotRect.right);
}

void SignalWindowDynamic::DrawReferenceLine(CDC& dc, double line)
{
    int px = 0;
    if (!X(line, px) || !WithinAxis(abscissa, px))
        return;
    DcObjectsScope scope(dc);
    dc.SelectObject(&GetPlotResources().referencePen);
    VerticalLine(dc, px, plotRect.top, plotRect.bottom);
}

void SignalWindowDynamic::DrawCursorWithLevels(CDC& dc, double x, double y1, double y2)
{
    DcObjectsScope scope(dc);
    dc.SelectObject(&GetPlotResources().cursorPen);
    int px = 0;
    if (X(x, px))
        VerticalLine(dc, px, plotRect.top, plotRect.bottom);
    DrawLevelLine(dc, y1);
    DrawLevelLine(dc, y2);
}

void SignalWindowDynamic::DrawPointMarker(CDC& dc, double x, double y, int radius, CPen* pen, CBrush* brush)
{
    int px = 0;
    int py = 0;
    if (!X(x, px) || !Y(y, py))
        return;
    DcObjectsScope scope(dc);
    if (pen != nullptr)
        dc.SelectObject(pen);
    if (brush != nullptr)
        dc.SelectObject(brush);
    dc.Ellipse(px - radius, py - radius, px + radius, py + radius);
}

void SignalWindowDynamic::DrawCursorTriangle(CDC& dc, double x)
{
    int px = 0;
    if (!X(std::floor(x + 0.5), px))
        return;
    const int a = kPlotGap / 2 + 1;
    const POINT corners[3] = {{px, plotRect.bottom + 2},
                              {px - a, plotRect.bottom + 2 * a + 1},
                              {px + a, plotRect.bottom + 2 * a + 1}};
    DcObjectsScope scope(dc);
    dc.SelectObject(&GetPlotResources().cursorPen);
    dc.SelectObject(&GetPlotResources().cursorBrush);
    dc.Polygon(corners, 3);
}

void SignalWindowDynamic::DrawOctaveBars(CDC& dc, const double* values, int first, int last)
{
    SetFinder(std::make_unique<Pt2CursorOctBars>(&abscissa));
    SetIndexAbscissa(true);
    if (values == nullptr)
        return;
    const int bottom = ordinate.pixelShift() + ordinate.pixelStart() + 1;
    for (int i = first; i <= last; ++i) {
        int left = 0;
        int right = 0;
        int top = 0;
        if (!X(i, left) || !X(i + 1, right) || !Y(values[i], top))
            continue;
        if (left + 8 < right - 1)
            --right;
        dc.Rectangle(left, top, right, bottom);
    }
}
