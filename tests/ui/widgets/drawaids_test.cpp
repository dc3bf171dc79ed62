// Bar stairs, the cell grid, the pie and the angle dial.

#include "ui/widgets/drawaids.h"

#include "core/base/undef.h"
#include "platform/gui/textlog.h"
#include "tests/platform/gui/gdi_canvas.h"

#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

using uitest::UiEnvironment;

TEST(BarStairs, CellsRiseOnePixelApartAndShareTheRemainders)
{
    BarStairs stairs;
    stairs.Start(RECT{0, 0, 41, 20}, 20);
    EXPECT_EQ(CRect(stairs.cell), CRect(0, 19, 2, 20));
    stairs.Next();
    EXPECT_EQ(CRect(stairs.cell), CRect(3, 18, 4, 20));
    for (int i = 2; i < 20; ++i)
        stairs.Next();
    EXPECT_EQ(CRect(stairs.cell), CRect(39, 0, 40, 20));

    stairs.Start(RECT{10, 10, 40, 23}, 3); // pitch 10, step 4, one extra row
    EXPECT_EQ(CRect(stairs.cell), CRect(10, 18, 19, 23));
    stairs.Next();
    EXPECT_EQ(CRect(stairs.cell), CRect(20, 14, 29, 23));
    stairs.Next();
    EXPECT_EQ(CRect(stairs.cell), CRect(30, 10, 39, 23));
    stairs.Next(); // beyond the rectangle: clamped
    EXPECT_EQ(stairs.cell.right, 40);
    EXPECT_EQ(stairs.cell.top, 10);
}

TEST(GridLayout, SplitsWithGapsAndGivesTheLastCellTheEnd)
{
    GridLayout grid(0, 0, 10, 9);
    grid.Init(3, 3, 1, 0);
    EXPECT_EQ(CRect(grid.GetCell(0, 0)), CRect(0, 0, 3, 3));
    EXPECT_EQ(CRect(grid.GetCell(1, 1)), CRect(4, 3, 6, 6));
    EXPECT_EQ(CRect(grid.GetCell(2, 2)), CRect(7, 6, 10, 9));
    EXPECT_EQ(CRect(grid.GetCell(3, 0)), CRect(0, 0, 10, 9)); // out of range
    EXPECT_EQ(CRect(grid.GetCell(0, -1)), CRect(0, 0, 10, 9));

    GridLayout wide(POINT{5, 5}, SIZE{4, 2});
    wide.Init(1, 2, 5, 0); // gap not below the pitch: no gap
    EXPECT_EQ(CRect(wide.GetCell(0, 0)), CRect(5, 5, 7, 7));
    EXPECT_EQ(CRect(wide.GetCell(0, 1)), CRect(7, 5, 9, 7));

    GridLayout empty(RECT{8, 8, 8, 20});
    empty.Init(2, 2, 1, 1);
    EXPECT_EQ(CRect(empty.GetCell(1, 1)).left, 8);
    EXPECT_EQ(CRect(empty.GetCell(1, 1)).right, 8);
    empty.Clear();
    EXPECT_EQ(CRect(empty.GetCell(0, 0)), CRect(8, 8, 8, 20));
}

class DrawAidsOnScreen : public testing::Test
{
  protected:
    DrawAidsOnScreen() : env(0)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, 200, 200);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, 200, 200, RGB(0, 0, 0));
    }
    COLORREF at(int x, int y) { return dc.GetPixel(x, y); }

    UiEnvironment env;
    CDC dc;
    CBitmap bitmap;
};

TEST_F(DrawAidsOnScreen, PieSlicesRunCounterClockwiseFromTwelve)
{
    CBrush red(RGB(255, 0, 0)), green(RGB(0, 255, 0));
    PieChart pie;
    pie.SetBrushes({&red, &green});
    pie.SetRect(RECT{0, 0, 200, 100});
    EXPECT_EQ(CRect(pie.rect), CRect(50, 0, 150, 100));
    pie.SetValues({1, 1});
    pie.Draw(&dc);
    EXPECT_EQ(at(70, 50), RGB(255, 0, 0));  // left half: first slice
    EXPECT_EQ(at(130, 50), RGB(0, 255, 0)); // right half: second
    EXPECT_EQ(at(10, 50), RGB(0, 0, 0));

    dc.FillSolidRect(0, 0, 200, 200, RGB(0, 0, 0));
    pie.SetValues({0, 1}); // the empty slice is skipped: one full circle in brush 1
    pie.Draw(&dc);
    EXPECT_EQ(at(70, 50), RGB(0, 255, 0));
    EXPECT_EQ(at(130, 50), RGB(0, 255, 0));

    pie.SetValues({0, 0});
    EXPECT_TRUE(pie.angles.empty());
    const POINT p = pie.PointAt(std::numbers::pi / 2);
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 50 - 10000);
}

TEST_F(DrawAidsOnScreen, TheDialTakesTheRightPartAndPointsTheNeedle)
{
    AngleDial dial;
    dial.Draw(&dc, RECT{0, 0, 200, 120}, RGB(255, 255, 255), RGB(255, 0, 0), 90);
    EXPECT_EQ(dial.rect.right, 200);
    EXPECT_EQ(dial.rect.top, 0);
    EXPECT_EQ(dial.rect.bottom, 120);
    EXPECT_LT(dial.rect.left, dial.centre.x - dial.radius);
    // The needle at 90 degrees runs straight up from the centre.
    EXPECT_EQ(at(dial.centre.x, dial.centre.y - dial.radius + 5), RGB(255, 0, 0));
    EXPECT_NE(at(dial.centre.x + dial.radius - 5, dial.centre.y), RGB(255, 0, 0));
    // The circle in the dial colour (smoothed edges: at least half bright).
    EXPECT_GE(GetRValue(at(dial.centre.x - dial.radius, dial.centre.y + 2)), 128);
    EXPECT_EQ(GetRValue(at(dial.centre.x - dial.radius / 2, dial.centre.y + dial.radius / 2)), 0);

    dc.FillSolidRect(0, 0, 200, 200, RGB(0, 0, 0));
    dial.maxHeight = 60; // the page's graph height limits the dial
    dial.Draw(&dc, RECT{0, 0, 200, 120}, RGB(255, 255, 255), RGB(255, 0, 0), k7700::undef_value());
    EXPECT_EQ(dial.rect.bottom, 60);
    int red = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            red += at(x, y) == RGB(255, 0, 0);
    EXPECT_EQ(red, 0); // no value: no needle
}

// The four angle labels stand clear of the circle's two-pixel line in the
// fonts of both layouts, in a tall and in a short place.
TEST(AngleDialLabels, StandClearOfTheCircle)
{
    for (const int layout : {0, 2}) {
        UiEnvironment env(layout);
        for (const int height : {120, 44}) {
            SCOPED_TRACE(testing::Message() << "layout " << layout << ", height " << height);
            gditest::Canvas canvas(200, 200);
            gui::DrawnTextLog log;
            AngleDial dial;
            dial.Draw(&canvas.dc, RECT{0, 0, 200, height}, RGB(255, 255, 255), RGB(255, 0, 0), 45);
            ASSERT_GT(dial.radius, 5);
            const std::vector<gui::DrawnText> labels = log.On(canvas.dc.GetImage());
            ASSERT_EQ(labels.size(), 4u);
            for (const gui::DrawnText& label : labels) {
                SCOPED_TRACE(label.text);
                // The box's point nearest the centre lies beyond the line
                // (radius + 1) by at least two pixels.
                const QRect& b = label.box;
                const int nx = std::clamp<int>(dial.centre.x, b.left(), b.right());
                const int ny = std::clamp<int>(dial.centre.y, b.top(), b.bottom());
                EXPECT_GE(std::hypot(nx - dial.centre.x, ny - dial.centre.y), dial.radius + 3.0);
                // Inside the place given and the part the dial took.
                EXPECT_GE(b.top(), 0);
                EXPECT_LE(b.bottom(), height - 1);
                EXPECT_GE(b.left(), dial.rect.left);
                // Clear of the cross's lines by a pixel: "-90°" used to
                // start on the vertical line.
                const int reach = dial.radius + dial.tick;
                const QRect vertical(dial.centre.x - 1, dial.centre.y - reach, 3, 2 * reach + 1);
                const QRect horizontal(dial.centre.x - reach, dial.centre.y - 1, 2 * reach + 1, 3);
                EXPECT_FALSE(b.intersects(vertical)) << "vertical line";
                EXPECT_FALSE(b.intersects(horizontal)) << "horizontal line";
            }
        }
    }
}

} // namespace
