// Axis lines with their ticks and label texts below and left of the plot,
// and the grid lines inside it. The labels are laid out by the axis; these
// routines only draw them.

#include "graphs/gui/plotresources.h"
#include "graphs/gui/signalwindow.h"

namespace
{

// Selects the axis pen, the axis font, the axis text colour and a
// transparent background, and restores what was selected before.
class AxisDrawingScope
{
  public:
    explicit AxisDrawingScope(CDC& dc) : dc_(dc)
    {
        PlotResources& res = GetPlotResources();
        pen_ = dc.SelectObject(&res.axisPen);
        font_ = dc.SelectObject(&res.axisFont);
        colour_ = dc.SetTextColor(res.axisTextColour);
        bkMode_ = dc.SetBkMode(TRANSPARENT);
        align_ = dc.GetTextAlign();
    }
    ~AxisDrawingScope()
    {
        if (pen_ != nullptr)
            dc_.SelectObject(pen_);
        if (font_ != nullptr)
            dc_.SelectObject(font_);
        dc_.SetTextColor(colour_);
        dc_.SetBkMode(bkMode_);
        dc_.SetTextAlign(align_);
    }
    AxisDrawingScope(const AxisDrawingScope&) = delete;
    AxisDrawingScope& operator=(const AxisDrawingScope&) = delete;

  private:
    CDC& dc_;
    CPen* pen_ = nullptr;
    CFont* font_ = nullptr;
    COLORREF colour_ = 0;
    int bkMode_ = 0;
    UINT align_ = 0;
};

// Emphasised labels (the zero line) always with the major grid pen, the
// others with the grid pen and only when minor lines are wanted.
CPen* GridPenFor(const AxeLabel& label, bool drawMinor)
{
    PlotResources& res = GetPlotResources();
    if (label.emphasis)
        return &res.majorGridPen;
    return drawMinor ? &res.gridPen : nullptr;
}

} // namespace

void SignalWindowDynamic::DrawAbscissaLabels(CDC& dc, const Axe& axis, int y)
{
    AxisDrawingScope scope(dc);
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    HorizontalLine(dc, y, axis.pixelShift() + axis.pixelStart(), axis.pixelShift() + axis.pixelEnd());
    for (const AxeLabel& label : axis.labels().list) {
        VerticalLine(dc, label.position, y + kPlotGap, y);
        dc.TextOut(label.start, y + kPlotGap, label.text.str());
    }
}

void SignalWindowDynamic::DrawAbscissa(CDC& dc, const RECT& rect)
{
    {
        CFont* old = dc.SelectObject(&GetPlotResources().axisFont);
        DcTextMeasurer measurer(dc);
        abscissa.DrawLabels(measurer);
        dc.SelectObject(old);
    }
    DrawAbscissaLabels(dc, abscissa, rect.bottom + 1);
}

void SignalWindowDynamic::DrawOrdinateLabels(CDC& dc, const Axe& axis, int x)
{
    AxisDrawingScope scope(dc);
    dc.SetTextAlign(TA_RIGHT | TA_TOP);
    VerticalLine(dc, x, axis.pixelShift() + axis.pixelEnd(), axis.pixelShift() + axis.pixelStart());
    for (const AxeLabel& label : axis.labels().list) {
        HorizontalLine(dc, label.position, x, x - kPlotGap);
        dc.TextOut(x - kPlotGap, label.start, label.text.str());
    }
}

void SignalWindowDynamic::DrawOrdinate(CDC& dc, const RECT& rect)
{
    {
        CFont* old = dc.SelectObject(&GetPlotResources().axisFont);
        DcTextMeasurer measurer(dc);
        ordinate.DrawLabels(measurer);
        dc.SelectObject(old);
    }
    DrawOrdinateLabels(dc, ordinate, rect.left - 1);
}

void SignalWindowDynamic::DrawAbscissaGrid(CDC& dc, const RECT& rect, bool drawMinor)
{
    CPen* old = dc.GetCurrentPen();
    for (const AxeLabel& label : abscissa.labels().list) {
        if (label.position == rect.left)
            continue;
        CPen* pen = GridPenFor(label, drawMinor);
        if (pen == nullptr)
            continue;
        dc.SelectObject(pen);
        VerticalLine(dc, label.position, rect.top, rect.bottom);
    }
    if (old != nullptr)
        dc.SelectObject(old);
}

void SignalWindowDynamic::DrawOrdinateGrid(CDC& dc, const RECT& rect, bool drawMinor)
{
    CPen* old = dc.GetCurrentPen();
    for (const AxeLabel& label : ordinate.labels().list) {
        if (label.position == rect.bottom)
            continue;
        CPen* pen = GridPenFor(label, drawMinor);
        if (pen == nullptr)
            continue;
        dc.SelectObject(pen);
        HorizontalLine(dc, label.position, rect.left - 1, rect.right);
    }
    if (old != nullptr)
        dc.SelectObject(old);
}
