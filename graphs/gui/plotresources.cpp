#include "graphs/gui/plotresources.h"

#include "ui/theme.h"

PlotResources& GetPlotResources()
{
    static PlotResources* resources = [] {
        auto* r = new PlotResources;
        r->axisPen.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        r->gridPen.CreatePen(PS_SOLID, 1, RGB(200, 200, 200));
        r->majorGridPen.CreatePen(PS_SOLID, 1, RGB(110, 110, 110));
        r->cursorPen.CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        r->referencePen.CreatePen(PS_SOLID, 1, RGB(0, 128, 0));
        r->markPen.CreatePen(PS_SOLID, 1, RGB(0, 0, 160));
        r->noValuePen.CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
        r->slicePen.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        r->sliceBrush.CreateSolidBrush(RGB(64, 64, 64));
        r->cursorBrush.CreateSolidBrush(RGB(255, 0, 0));
        r->axisFont.CreatePointFont(80, L"Arial");
        r->smallFont.CreatePointFont(70, L"Arial");
        r->titleFont.CreatePointFont(100, L"Arial");
        r->axisTextColour = RGB(0, 0, 0);
        r->cursorLabelColour = RGB(255, 0, 0);
        r->markerColour = RGB(0, 0, 160);
        const COLORREF gradient[7] = {RGB(255, 120, 50), RGB(255, 255, 0), RGB(0, 255, 0),
                                      RGB(0, 255, 255),  RGB(0, 0, 255),   RGB(255, 0, 255),
                                      RGB(255, 255, 190)};
        for (int i = 0; i < 7; ++i)
            r->gradient[i] = gradient[i];
        return r;
    }();
    return *resources;
}

const PlotMetrics& GetPlotMetrics()
{
    static const PlotMetrics metrics = [] {
        PlotMetrics m;
        CDC dc;
        dc.CreateScreenDC();
        CFont* old = dc.SelectObject(&GetPlotResources().axisFont);
        const CSize wide = dc.GetTextExtent(L"+888888.88888");
        const CSize narrow = dc.GetTextExtent(L"+8888.8");
        dc.SelectObject(old);
        m.labelMargin = wide.cx + kPlotGap;
        m.labelHeightMargin = wide.cy + kPlotGap;
        m.shortLabelMargin = narrow.cx + kPlotGap;
        m.labelTextHeight = wide.cy;
        return m;
    }();
    return metrics;
}

namespace
{

void follow_pen(CPen& pen, COLORREF colour)
{
    LOGPEN current{};
    if (pen.GetSafeHandle() && pen.GetLogPen(&current) && current.lopnColor == colour)
        return;
    const int style = pen.GetSafeHandle() ? static_cast<int>(current.lopnStyle) : PS_SOLID;
    pen.DeleteObject();
    pen.CreatePen(style, 1, colour);
}

} // namespace

void FollowGraphColours(const GraphColours& colours)
{
    PlotResources& r = GetPlotResources();
    follow_pen(r.axisPen, colours.axes);
    follow_pen(r.gridPen, colours.grid);
    follow_pen(r.cursorPen, colours.cursor);
    follow_pen(r.referencePen, colours.reference);
    follow_pen(r.markPen, colours.faultFreqs);
    follow_pen(r.noValuePen, colours.undefinedValue);
    LOGBRUSH brush{};
    if (!r.cursorBrush.GetSafeHandle() || !r.cursorBrush.GetLogBrush(&brush) ||
        brush.lbColor != colours.cursor) {
        r.cursorBrush.DeleteObject();
        r.cursorBrush.CreateSolidBrush(colours.cursor);
    }
    r.axisTextColour = colours.axes;
    r.cursorLabelColour = colours.cursor;
    r.markerColour = colours.faultFreqs;
}
