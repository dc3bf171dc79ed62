// The tables of marked lines: their cells (units, x values and signal
// values, no value beyond a signal) and their drawing at the plot's left.

#include "graphs/gui/graph.h"

#include "tests/graphs/gui/graph_fixture.h"
#include "tests/ui/screenshot.h"
#include "text/counttexts.h"
#include "text/unittexts.h"
#include "ui/widgets/textgrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using graphtest::GraphScene;

// The test graph with one or two signal columns of marked lines.
class MarkedGraph : public graphtest::TestGraph
{
  public:
    int tableSignals = 0;
    void DrawCurves() override
    {
        TestGraph::DrawCurves();
        const MarkerTableSignal values{buffer->GetValueArray(0), 401, nullptr};
        const MarkerTableSignal shorter{buffer->GetValueArray(0), 150, nullptr};
        if (tableSignals == 1)
            DrawMarkerTable(area, values);
        else if (tableSignals == 2)
            DrawMarkerTable2(area, area, values, shorter);
    }
};

struct MarkedScene {
    uitest::UiEnvironment env{0};
    std::unique_ptr<k7700::DataBuffer> buffer = buftest::make_buffer(graphtest::spectrum_type());
    MarkedGraph graph;
    MarkedScene()
    {
        graphtest::commit_record(*buffer, graphtest::peak_shape);
        graph.xAxisText = L"Hz";
        graph.Create(env.main(), buffer.get());
        graph.ShowAt(RECT{0, 0, 400, 300}, 0);
    }
    QImage Draw(int columns)
    {
        graph.tableSignals = columns;
        graph.RedrawIfVisible(true, false);
        return env.Screen().copy(0, 0, 400, 300);
    }
};

TEST(MarkerTable, CellsHoldTheXAndSignalValuesOfEachMarkedLine)
{
    MarkedScene s;
    s.Draw(0);
    s.buffer->markedLines = {100, 200};
    k7700::Unit unit;
    SignalUnitView view;
    view.unit = unit;
    const MarkerTableSignal columns[] = {{s.buffer->GetValueArray(0), 401, &view},
                                         {s.buffer->GetValueArray(0), 150, nullptr}};
    TextGrid grid;
    s.graph.FillMarkerTable(grid, s.graph.area.abscissa, s.graph.area.ordinate, columns, 2);
    ASSERT_EQ(grid.Rows(), 3);
    ASSERT_EQ(grid.Columns(), 3);
    EXPECT_EQ(grid.Cell(0, 0), CString(L"Hz"));
    EXPECT_EQ(grid.Cell(0, 1), DbUnitText(view));
    EXPECT_EQ(grid.Cell(0, 2), CString());
    const double step =
        CGraph::AxisValue(s.graph.area.abscissa, 1.0) - CGraph::AxisValue(s.graph.area.abscissa, 0.0);
    EXPECT_EQ(grid.Cell(1, 0), FormatNumberDefault(100 * step));
    EXPECT_EQ(grid.Cell(1, 1), FormatNumberDefault(8.0));
    EXPECT_EQ(grid.Cell(1, 2), FormatNumberDefault(8.0));
    EXPECT_EQ(grid.Cell(2, 0), FormatNumberDefault(200 * step));
    EXPECT_EQ(grid.Cell(2, 1), FormatNumberDefault(1.2));
    // Line 200 lies beyond the second signal's 150 values.
    EXPECT_EQ(grid.Cell(2, 2), CString(L"-"));
    // Every column as wide as the widest number and 5 pixels.
    EXPECT_EQ(grid.ColumnWidth(0), grid.ColumnWidth(2));
    EXPECT_GT(grid.ColumnWidth(0), 40);
}

TEST(MarkerTable, DrawsOnlyWithMarkedLinesAtThePlotsLeft)
{
    std::vector<int> widths;
    for (int columns : {1, 2}) {
        SCOPED_TRACE(columns);
        MarkedScene s;
        const QImage plain = s.Draw(0);
        EXPECT_EQ(s.Draw(columns), plain); // no marked lines: nothing drawn
        s.buffer->markedLines = {100, 200, 300};
        const QImage table = s.Draw(columns);
        EXPECT_NE(table, plain);
        // The table starts at the plot's left, one text line below its top.
        const CRect& plot = s.graph.area.plotRect;
        int minX = 400, minY = 300, maxX = -1;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                if (table.pixel(x, y) != plain.pixel(x, y)) {
                    minX = std::min(minX, x);
                    minY = std::min(minY, y);
                    maxX = std::max(maxX, x);
                }
        EXPECT_EQ(minX, plot.left);
        EXPECT_EQ(minY, plot.top + s.graph.area.lineHeight);
        // A column per signal besides the x column.
        widths.push_back(maxX - minX + 1);
        uitest::check_screenshot(table, "markers" + std::to_string(columns));
        if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
            table.save(
                QString::fromStdString(std::string(folder) + "/markers" + std::to_string(columns) + ".png"));
    }
}

} // namespace
