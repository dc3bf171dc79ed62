// One-line texts stacked round the middle of a rectangle.

#include "ui/widgets/textlinestack.h"

#include "tests/ui/rect_print.h"

#include <gtest/gtest.h>

namespace
{

// Checks that a stack of equally high lines is centred vertically in a rectangle and that each
// text is centred in its own line. The order is Resize, then Layout for the line rectangles, then
// Draw, which is checked by scanning the bitmap for pixels that are no longer white.
TEST(TextLineStack, CentresTheBlockOnTheMiddle)
{
    TextLineStack stack;
    stack.Resize(3);
    // Three lines of 20 make a block of 60; the middle of 100..200 is 150, so the first line
    // starts at 150 - 30 = 120.
    stack.Layout(RECT{10, 100, 90, 200}, 20);
    EXPECT_EQ(CRect(stack.lines[0].rect), CRect(10, 120, 90, 140));
    EXPECT_EQ(CRect(stack.lines[1].rect), CRect(10, 140, 90, 160));
    EXPECT_EQ(CRect(stack.lines[2].rect), CRect(10, 160, 90, 180));

    stack.lines[1].text = L"kept?";
    // Resizing to the same count still resets the lines, texts and rectangles alike.
    stack.Resize(3);
    EXPECT_TRUE(stack.lines[1].text.IsEmpty());
    EXPECT_EQ(CRect(stack.lines[0].rect), CRect(0, 0, 0, 0));
}

TEST(TextLineStack, DrawsEachTextCentredInItsLine)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, 100, 60);
    dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 100, 60, RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    TextLineStack stack;
    stack.Resize(2);
    stack.Layout(RECT{0, 0, 100, 60}, 20); // lines 10..30 and 30..50
    stack.lines[1].text = L"III";
    stack.Draw(dc);
    int inkTop = 60, inkBottom = 0, inkLeft = 100, inkRight = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            if (dc.GetPixel(x, y) != RGB(255, 255, 255)) {
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    EXPECT_GE(inkTop, 30);
    EXPECT_LT(inkBottom, 50);
    EXPECT_NEAR((inkLeft + inkRight) / 2.0, 50, 3);
}

} // namespace
