// The tables of the buffer's marked lines: one row per mark with its x value
// and the values of one or two signals at that line.

#include "graphs/gui/graph.h"
#include "model/buffer/databuffer.h"
#include "text/unittexts.h"
#include "ui/widgets/textgrid.h"
#include "ui/widgets/theme.h"

#include <cfloat>
#include <vector>

namespace
{

// The value at a line, or no value (DBL_MAX) beyond the signal's values.
double value_at(const MarkerTableSignal& signal, int line)
{
    if (signal.values == nullptr || line < 0 || line >= signal.count)
        return DBL_MAX;
    return signal.values[line];
}

} // namespace

void CGraph::FillMarkerTable(TextGrid& grid, const Axe& xAxis, const Axe& yAxis,
                             const MarkerTableSignal* signals, int signalCount)
{
    const std::vector<int32_t>& marks = buffer->markedLines;
    Theme& t = theme();
    grid.Create(static_cast<int>(marks.size()) + 1, signalCount + 1, &t.fontSmall);
    CFont* oldFont = memDC.SelectObject(&t.fontSmall);
    grid.SetAllColumnWidths(static_cast<int>(memDC.GetTextExtent(std::wstring(L"+8888.88e+888")).cx) + 5);
    memDC.SelectObject(oldFont);
    grid.SetCell(xAxisText, 0, 0, false);
    for (int s = 0; s < signalCount; ++s)
        grid.SetCell(signals[s].unit ? DbUnitText(*signals[s].unit) : CString(), 0, s + 1, false);
    for (size_t i = 0; i < marks.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        grid.SetCell(AxisValueText(xAxis, marks[i]), row, 0, false);
        for (int s = 0; s < signalCount; ++s)
            grid.SetCell(AxisValueText(yAxis, value_at(signals[s], marks[i])), row, s + 1, false);
    }
}

void CGraph::DrawMarkerTable(SignalWindow2D& plot, const MarkerTableSignal& values)
{
    if (!buffer || buffer->markedLines.empty())
        return;
    TextGrid grid;
    FillMarkerTable(grid, plot.abscissa, plot.ordinate, &values, 1);
    DrawMarkerGrid(grid, plot);
}

void CGraph::DrawMarkerTable2(SignalWindow2D& xPlot, SignalWindow2D& yPlot, const MarkerTableSignal& first,
                              const MarkerTableSignal& second)
{
    if (!buffer || buffer->markedLines.empty())
        return;
    const MarkerTableSignal signals[] = {first, second};
    TextGrid grid;
    FillMarkerTable(grid, xPlot.abscissa, yPlot.ordinate, signals, 2);
    DrawMarkerGrid(grid, yPlot);
}

void CGraph::DrawMarkerGrid(TextGrid& grid, const SignalWindow& plot)
{
    Theme& t = theme();
    const CRect& r = plot.plotRect;
    // Hung from the right edge of a rectangle that starts at the plot's
    // left, one text line below the plot's top line.
    const RECT place{r.left, r.top + plot.lineHeight, r.left + grid.TotalWidth(), r.bottom - t.graphMarginA};
    CPen* oldPen = memDC.SelectObject(&t.graph.axesPen);
    CBrush* oldBrush = memDC.SelectObject(&t.graph.backgroundBrush);
    const COLORREF oldColour = memDC.SetTextColor(textColour);
    grid.Draw(memDC, place);
    memDC.SetTextColor(oldColour);
    memDC.SelectObject(oldBrush);
    memDC.SelectObject(oldPen);
}
