// The text grid: rows that fit, placement from the right edge, widening
// columns to their text, and keeping texts when the row count shrinks.

#include "ui/widgets/textgrid.h"

#include "tests/ui/ui_fixture.h"
#include "ui/widgets/theme.h"

#include <gtest/gtest.h>

namespace
{

// Exercises the grid off screen: the scene supplies a memory device context, a grid not yet
// created, and the line height of the small theme font, in which the expected heights are counted.
// Each test calls Create first and then sets cells or the row count. The frame is read only after
// Draw, which hangs the columns from the rectangle's right edge.
struct GridScene {
    uitest::UiEnvironment env{0};
    CDC dc;
    CBitmap bitmap;
    TextGrid grid;
    int rowHeight = 0;
    GridScene()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, 400, 300);
        dc.SelectObject(&bitmap);
        CFont* old = dc.SelectObject(&theme().fontSmall);
        TEXTMETRIC tm{};
        dc.GetTextMetrics(&tm);
        rowHeight = tm.tmHeight;
        dc.SelectObject(old);
    }
};

TEST(TextGrid, DrawsTheRowsThatFitAndNoneBelowTwo)
{
    struct Case {
        int rows;
        double heightInRows;
        int shown;
    };
    // 3.5 line heights hold three whole rows, 1.9 hold one and 0.5 none; at 10.0 the six created
    // rows are the limit, not the height.
    for (const Case c :
         {Case{6, 3.5, 3}, Case{6, 10.0, 6}, Case{6, 1.9, 1}, Case{1, 5.0, 1}, Case{6, 0.5, 0}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows in " << c.heightInRows);
        GridScene s;
        ASSERT_GT(s.rowHeight, 0);
        s.grid.Create(c.rows, 2, &theme().fontSmall);
        const RECT rect{10, 20, 300, 20 + static_cast<int>(c.heightInRows * s.rowHeight)};
        EXPECT_EQ(s.grid.Draw(s.dc, rect), c.shown);
        EXPECT_EQ(s.grid.RowHeight(), s.rowHeight);
        // Hung from the right edge: two columns of 40 pixels.
        EXPECT_EQ(s.grid.Frame().left, 300 - 80);
        if (c.shown >= 2) {
            EXPECT_EQ(s.grid.Frame().bottom, 20 + c.shown * s.rowHeight);
        }
    }
}

TEST(TextGrid, ALongTextWidensOnlyItsColumnAndTheGridGrowsLeft)
{
    GridScene s;
    s.grid.Create(3, 3, &theme().fontSmall);
    s.grid.SetCell(L"1", 1, 0, true); // narrower than 40: stays 40
    s.grid.SetCell(L"a rather long cell text", 1, 1, true);
    s.grid.SetCell(L"outside", 3, 1, true); // ignored
    s.grid.SetCell(L"outside", 0, 3, true);
    EXPECT_EQ(s.grid.ColumnWidth(0), 40);
    EXPECT_GT(s.grid.ColumnWidth(1), 40);
    EXPECT_EQ(s.grid.ColumnWidth(2), 40);
    // Columns 0 and 2 are still 40 pixels wide, hence the 80; the rest of the grid's width is the
    // widened column.
    s.grid.Draw(s.dc, RECT{0, 0, 390, 200});
    EXPECT_EQ(s.grid.Frame().left, 390 - 80 - s.grid.ColumnWidth(1));
    // A shorter text never narrows the column again.
    const int wide = s.grid.ColumnWidth(1);
    s.grid.SetCell(L"x", 2, 1, true);
    EXPECT_EQ(s.grid.ColumnWidth(1), wide);
}

TEST(TextGrid, FewerRowsKeepTheirTextsMoreRowsStartEmpty)
{
    GridScene s;
    s.grid.Create(4, 2, nullptr);
    s.grid.SetCell(L"a", 0, 0, false);
    s.grid.SetCell(L"d", 3, 1, false);
    s.grid.SetRowCount(2);
    EXPECT_EQ(s.grid.Cell(0, 0), CString(L"a"));
    EXPECT_EQ(s.grid.Cell(3, 1), CString()); // beyond the rows in use
    // Going back to 4 stays within the rows first created, so "d" reappears; 5 goes beyond them,
    // and the old texts are gone.
    s.grid.SetRowCount(4);
    EXPECT_EQ(s.grid.Cell(3, 1), CString(L"d"));
    s.grid.SetRowCount(5);
    EXPECT_EQ(s.grid.Cell(0, 0), CString());
    EXPECT_EQ(s.grid.Rows(), 5);
}

} // namespace
