// The read-out table: placement and the cursor, the layout of spanning
// cells, and where cells are drawn.

#include "ui/widgets/table.h"

#include "ui/widgets/textfit.h"

#include <QImage>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using Tools::Table;
using Tools::TableCell;

namespace
{

// A cell of a fixed size that remembers where it was drawn.
struct BoxCell : TableCell {
    BoxCell(int w, int h) : size(w, h) {}
    CSize GetSize() override { return size; }
    void Draw(CDC*, int left, int top, int right, int bottom) override
    {
        drawn.push_back(RECT{left, top, right, bottom});
    }
    CSize size;
    std::vector<RECT> drawn;
};

// left, top, right, bottom
std::array<LONG, 4> Edges(const RECT& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

std::shared_ptr<BoxCell> Box(int w, int h)
{
    return std::make_shared<BoxCell>(w, h);
}

} // namespace

TEST(Table, CellsTakeTheCursorAndRaiseTheCounts)
{
    Table t;
    EXPECT_TRUE(t.IsEmpty());
    t.Add(Box(10, 5));
    t.AddSpan(Box(10, 5), 2, 3);
    t.NewRow();
    t.AddSpan(nullptr, 4, 1); // a gap: only the cursor and the counts move
    EXPECT_FALSE(t.IsEmpty());
    EXPECT_EQ(t.GetColumnCount(), 4);
    EXPECT_EQ(t.GetRowCount(), 3);
    t.Clear();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.GetRowCount(), 0);
    t.Layout();
    EXPECT_EQ(t.GetSize().cx, 0);
    EXPECT_EQ(t.GetSize().cy, 0);
}

// A spanning cell widens only its last column, and only when the columns
// it spans are too narrow; rows follow the same rule with heights.
TEST(Table, LayoutGivesEachColumnAndRowTheRoomOfTheCellsEndingThere)
{
    struct Case {
        const char* name;
        // (width, columns) per placement, all in row 0 from column 0 on a
        // new row each.
        std::vector<std::pair<int, int>> cells;
        std::vector<int> columns;
    } cases[] = {
        {"single cells: the widest per column", {{10, 1}, {30, 1}, {20, 1}}, {0, 30}},
        {"a wide span widens its last column", {{10, 1}, {50, 2}}, {0, 10, 50}},
        {"a narrow span changes nothing", {{30, 1}, {20, 1}, {5, 2}}, {0, 30, 30}},
        {"every cell from column 0", {{40, 3}, {10, 1}, {25, 2}}, {0, 10, 25, 40}},
    };
    for (const Case& c : cases) {
        Table t;
        for (const auto& [width, span] : c.cells) {
            t.AddSpan(Box(width, 7), span, 1);
            t.NewRow();
        }
        t.Layout();
        std::vector<int> expected = c.columns;
        expected.resize(static_cast<size_t>(t.GetColumnCount()) + 1, c.columns.back());
        EXPECT_EQ(t.ColumnOffsets(), expected) << c.name;
        EXPECT_EQ(t.GetSize().cx, expected.back()) << c.name;
        EXPECT_EQ(t.GetSize().cy, 7 * static_cast<int>(c.cells.size())) << c.name;
    }

    Table rows;
    rows.Add(Box(5, 10));
    rows.AddSpan(Box(5, 50), 1, 2);
    rows.NewRow();
    rows.Add(Box(5, 15));
    rows.Layout();
    EXPECT_EQ(rows.RowOffsets(), (std::vector<int>{0, 10, 50}));
}

TEST(Table, CellsAreDrawnIntoTheirRectanglesAtTheTablesPosition)
{
    Table t;
    auto a = Box(10, 5);
    auto b = Box(20, 8);
    auto c = Box(40, 4);
    t.Add(a);
    t.Add(b);
    t.NewRow();
    t.AddSpan(c, 2, 1);
    t.Layout();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    t.Draw(&dc, 100, 200);
    ASSERT_EQ(a->drawn.size(), 1u);
    EXPECT_EQ(Edges(a->drawn[0]), (std::array<LONG, 4>{100, 200, 110, 208}));
    // c, 40 wide over both columns, widens column 1 beyond b's 20.
    EXPECT_EQ(Edges(b->drawn[0]), (std::array<LONG, 4>{110, 200, 140, 208}));
    EXPECT_EQ(Edges(c->drawn[0]), (std::array<LONG, 4>{100, 208, 140, 212}));
}

TEST(Table, TextCellsMeasureTheirTextAndDrawItInTheirColour)
{
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(100, L"Arial"));
    const CString text = L"Peak 12.5";
    const CSize extent = MeasureText(&font, text);
    ASSERT_GT(extent.cx, 0);
    Tools::TableStrCell str(text, &font, DT_LEFT | DT_TOP | DT_SINGLELINE, RGB(255, 0, 0));
    EXPECT_EQ(str.GetSize(), extent);
    Tools::TableSpaceCell space(text, &font, 50);
    EXPECT_EQ(space.GetSize(), CSize(extent.cx, extent.cy / 2));

    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, 200, 60);
    dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 200, 60, RGB(255, 255, 255));
    const COLORREF before = dc.SetTextColor(RGB(0, 0, 255));
    str.Draw(&dc, 10, 10, 10 + extent.cx, 10 + extent.cy);
    space.Draw(&dc, 0, 0, 200, 60);
    int red = 0;
    int other = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            const QRgb p = dc.GetImage()->pixel(x, y);
            const bool inside = x >= 10 && x < 10 + extent.cx && y >= 10 && y < 10 + extent.cy;
            if (p == qRgb(255, 255, 255))
                continue;
            if (inside && qRed(p) > qBlue(p))
                ++red;
            else
                ++other;
        }
    EXPECT_GT(red, 0);
    EXPECT_EQ(other, 0);                                // nothing outside the cell, and no background fill
    EXPECT_EQ(dc.SetTextColor(before), RGB(0, 0, 255)); // the DC's colour is restored
}
