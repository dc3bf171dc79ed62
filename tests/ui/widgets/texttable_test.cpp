// The right-aligned text table: columns measured from their texts and
// minimums, stacked from the rectangle's right edge, one line per row.

#include "ui/widgets/texttable.h"

#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <gtest/gtest.h>

namespace
{

using uitest::UiEnvironment;

constexpr COLORREF kTableInk = RGB(255, 255, 255);
constexpr COLORREF kTablePaper = RGB(128, 128, 128); // the test page

// Draws the table in the page's paint with the text font, white on grey.
void paint_table(UiEnvironment& env, const TextTable& table, const RECT& rect)
{
    env.main()->paint = [&table, rect](CDC& dc) {
        CRect client(0, 0, 2000, 2000);
        dc.FillSolidRect(&client, kTablePaper);
        CFont* old = dc.SelectObject(&theme().fontText);
        dc.SetTextColor(kTableInk);
        dc.SetBkMode(TRANSPARENT);
        table.Draw(dc, rect);
        dc.SelectObject(old);
    };
    env.main()->Invalidate();
}

TEST(TextTableTest, ColumnsTakeTheirWidestTextOrTheirMinimumInWidthsOfM)
{
    UiEnvironment env(0);
    CFont* font = &theme().fontText;
    const int m = MeasureText(font, L"M").cx;
    auto width = [font](const wchar_t* text) { return MeasureText(font, text).cx; };
    struct Case {
        const wchar_t* value;
        int minimum;
        int expected;
    };
    const Case cases[] = {
        {L"1", 2, 2 * m},
        {L"1234.567", 2, width(L"1234.567")},
        {L"1234.567", 0, width(L"1234.567")},
        {L"", 3, 3 * m},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CString(c.value).GetString() << " min " << c.minimum);
        TextTable table;
        table.SetFormats(DT_LEFT, DT_RIGHT, DT_LEFT);
        table.SetMinWidths(0, c.minimum, 0);
        table.AddRow(L"Amplitude: ", L"1", L" % ");
        table.AddRow(L"Phase: ", c.value, L" % ");
        CClientDC dc(env.main());
        dc.SelectObject(font);
        const std::vector<int> widths = table.ColumnWidths(dc);
        ASSERT_EQ(widths.size(), 3u);
        EXPECT_EQ(widths[0], width(L"Amplitude: ")); // the widest label sets it for both rows
        EXPECT_EQ(widths[1], std::max(c.expected, width(L"1")));
        EXPECT_EQ(widths[2], width(L" % "));
    }
}

TEST(TextTableTest, RowsEndAtTheRightEdgeWithValuesRightAlignedAndAreNeverClipped)
{
    UiEnvironment env(0);
    TextTable table;
    table.SetFormats(DT_LEFT, DT_RIGHT, DT_LEFT);
    table.SetMinWidths(0, 2, 0);
    table.AddRow(L"Mode 1: ", L"12.345", L"%");
    table.AddRow(L"", L"", L"");
    table.rows.back().clear(); // a row without texts only moves down a line
    table.AddRow(L"Mode 22: ", L"0.500", L"%");
    table.AddRow(L"Mode 3: ", L"100.000", L"%");
    // The rectangle is one line high: the rows below it are still drawn.
    CFont* font = &theme().fontText;
    const int line = MeasureText(font, L"M").cy;
    const RECT rect{100, 50, 500, 50 + line};
    paint_table(env, table, rect);
    const QImage screen = env.Screen();
    uitest::save_screenshot(screen, "texttable_rows");

    CClientDC dc(env.main());
    dc.SelectObject(font);
    const std::vector<int> widths = table.ColumnWidths(dc);
    const int valueRight = 500 - widths[2];
    const int valueLeft = valueRight - widths[1];
    const int labelLeft = valueLeft - widths[0];
    struct Line {
        int row;
        bool inked;
    };
    const Line lines[] = {{0, true}, {1, false}, {2, true}, {3, true}};
    int valueInkRight = -1;
    for (const Line& l : lines) {
        SCOPED_TRACE(l.row);
        const int top = 50 + l.row * line;
        const CRect whole = uitest::ink_box(screen, RECT{0, top, 700, top + line}, kTablePaper);
        if (!l.inked) {
            EXPECT_TRUE(whole.IsRectEmpty());
            continue;
        }
        ASSERT_FALSE(whole.IsRectEmpty());
        EXPECT_LE(whole.right, 500);
        EXPECT_GE(whole.right, 500 - widths[2]); // the last column ends at the right edge
        EXPECT_GE(whole.left, labelLeft);        // the label column starts where all labels start
        EXPECT_LT(whole.left, labelLeft + 3);
        const CRect value =
            uitest::ink_box(screen, RECT{valueLeft, top, valueRight, top + line}, kTablePaper);
        ASSERT_FALSE(value.IsRectEmpty());
        if (valueInkRight < 0)
            valueInkRight = value.right;
        EXPECT_NEAR(value.right, valueInkRight, 2); // right-aligned values
        EXPECT_GT(value.right, valueRight - 4);
    }
}

} // namespace
