// Rows of label, value and unit grouped into columns: the common width, the
// right-aligned values ending where the units begin, the wide value, font
// shrinking, the chain of columns and the full text.

#include "ui/widgets/display3.h"

#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/wndutils.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace
{

using uitest::UiEnvironment;

// Builds rows in a test window and compares their window rectangles, fonts and drawn pixels with
// widths measured in the same fonts. A row is created, placed and given its texts, and a row with
// a column reports to it. FitChain on the first column then lays out that column's rows and the
// columns linked after it. Once that has run, changing a text is expected to redo the layout
// without another call. Each test runs once per layout number, which its environment is built
// with.
constexpr COLORREF kRowInk = RGB(255, 255, 0);
// Has to differ from kRowInk, because the value's ink is found on the screenshot by its colour.
constexpr COLORREF kRowPaper = RGB(0, 0, 120);

// Expected widths are measured, not written as literals, so they hold in the fonts of every
// layout.
int width_in(CFont* font, const wchar_t* text)
{
    return MeasureText(font, text).cx;
}

// The rows are handed the address of the brush. Members are destroyed in reverse order, so with
// paper declared first it outlives them.
struct RowSet {
    CBrush paper{kRowPaper};
    std::array<Display3, 3> rows;
};

class Display3Test : public testing::TestWithParam<int>
{
};

TEST_P(Display3Test, ValuesEndAndUnitsBeginAtTheColumnsCommonWidth)
{
    UiEnvironment env(GetParam());
    CFont* font = &theme().fontText;
    // Declared before the rows, which get its address in Create, so that it is destroyed after
    // them.
    Display3Column column;
    RowSet set;
    const wchar_t* labels[] = {L"Speed:", L"Amplitude peak:", L"A:"};
    const wchar_t* values[] = {L"1500", L"3.25", L"123456789"};
    const wchar_t* units[] = {L"rpm", L"mm/s", L""};
    int top = 20;
    for (int i = 0; i < 3; ++i) {
        set.rows[i].Create(&column, env.main(), font, font, kRowInk, &set.paper, &set.paper, labels[i]);
        // PlaceBelow returns where the next row starts, so the rows stack without computing their
        // tops here.
        top = set.rows[i].PlaceBelow(20, 600, top, 40);
        set.rows[i].SetValueText(values[i]);
        set.rows[i].SetUnit(units[i]);
    }
    column.FitChain();

    const int eight = width_in(font, L"8");
    int expected = 0;
    // A row needs its label plus the larger of value plus one digit and six digits. With an 8 of
    // 10 pixels, a value of 40 pixels gets max(50, 60) = 60 and one of 90 gets max(100, 60) = 100.
    // The column takes the largest sum.
    for (int i = 0; i < 3; ++i)
        expected = std::max(expected, width_in(font, labels[i]) +
                                          std::max(width_in(font, values[i]) + eight, 6 * eight));
    EXPECT_EQ(column.width, expected);
    EXPECT_EQ(column.fontIndex, 29); // everything fits: no font changed

    const QImage screen = env.Screen();
    uitest::save_screenshot(screen, "display3_column_layout" + std::to_string(GetParam()));
    // Negative until the first row is measured. That row's right edge is then the reference for
    // the others.
    int valueInkRight = -1;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Display3& row = set.rows[i];
        const CRect label = GetNormalWindowRect(&row.Label());
        const CRect value = GetNormalWindowRect(&row.Value());
        const CRect unit = GetNormalWindowRect(&row.Unit());
        EXPECT_EQ(label.left, 20);
        EXPECT_EQ(label.Width(), width_in(font, labels[i]));
        EXPECT_EQ(value.left, label.right);
        EXPECT_EQ(value.right, 20 + expected);
        EXPECT_EQ(unit.left, 20 + expected);
        // Label and value on the value font's line, all reaching the row's bottom.
        const int middle = row.GetTop() + 20;
        EXPECT_EQ(value.top, middle - GetFontHeight(font) / 2);
        EXPECT_EQ(value.bottom, row.GetBottom());
        // The unit uses a different font, so its top differs from the value's although both are
        // centred on the row's middle.
        EXPECT_EQ(unit.top, middle - GetFontHeight(&theme().fontGraph) / 2);
        EXPECT_EQ(unit.bottom, row.GetBottom());
        // The value text is drawn right-aligned: every value ends at the same x.
        const CRect ink = uitest::box_of(screen, value, kRowInk);
        // Stops the test here, since the edges of an empty box would make the comparisons below
        // meaningless.
        ASSERT_FALSE(ink.IsRectEmpty());
        if (valueInkRight < 0)
            valueInkRight = ink.right;
        EXPECT_NEAR(ink.right, valueInkRight, 2);
        // The width includes at least one spare digit, so right-aligned text leaves a gap on the
        // left. Left-aligned text would fail here.
        EXPECT_GT(ink.left, value.left + 2);
        EXPECT_LE(ink.right, value.right);
    }
    // The units' texts are shown in brackets; the empty one stays empty.
    EXPECT_EQ(GetWindowTextOf(&set.rows[0].Unit()), L"[rpm]");
    EXPECT_EQ(GetWindowTextOf(&set.rows[2].Unit()), L"");
}

TEST_P(Display3Test, ValueWidthNeededCountsOneDigitMoreAndSixWithTheWideFlag)
{
    UiEnvironment env(GetParam());
    CFont* font = &theme().fontText;
    const int eight = width_in(font, L"8");
    struct Case {
        const wchar_t* value;
        bool wide;
        int needed;
    };
    // The wide flag sets a minimum, not a limit: ten digits still get their own width plus one
    // digit. Without the flag an empty value keeps the room of a single digit.
    const Case cases[] = {
        {L"7", true, 6 * eight},
        {L"7", false, width_in(font, L"7") + eight},
        {L"", false, eight},
        {L"1234567890", true, width_in(font, L"1234567890") + eight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CString(c.value).GetString() << " wide " << c.wide);
        // A new column and row for each case, so no width or font carries over from the case
        // before.
        Display3Column column;
        Display3 row;
        row.Create(&column, env.main(), font, font, kRowInk, nullptr, nullptr, L"Label:");
        row.SetWideValue(c.wide);
        row.PlaceBelow(10, 700, 10, 40);
        row.SetValueText(c.value);
        column.FitChain();
        EXPECT_EQ(row.ValueWidthNeeded(), c.needed);
        // With a single row in the column nothing else widens it, so the value window gets exactly
        // what the row asks for.
        EXPECT_EQ(GetNormalWindowRect(&row.Value()).Width(), c.needed);
    }
}

TEST_P(Display3Test, AValueTooLongShrinksTheWholeColumnsFontsAndMovesItsUnits)
{
    UiEnvironment env(GetParam());
    // Start in the table's font of index 6 so that the shrinking is seen.
    CFont* start = theme().normalFonts.Get(6);
    Display3Column column;
    RowSet set;
    int top = 30;
    for (int i = 0; i < 3; ++i) {
        set.rows[i].Create(&column, env.main(), start, start, kRowInk, &set.paper, &set.paper, L"Value:");
        // From 30 to 220 a row has 190 pixels, enough for the short values but not for the long
        // one set later.
        top = set.rows[i].PlaceBelow(30, 220, top, GetFontHeight(start) + 6);
        set.rows[i].SetValueText(L"1.5");
        set.rows[i].SetUnit(L"g");
    }
    column.FitChain();
    // Create receives font pointers, not an index, so the index is set to match before the
    // shrinking is measured against it.
    column.fontIndex = 6; // the table index of the fonts in use
    const int unitLeftBefore = GetNormalLeft(&set.rows[0].Unit());

    // No FitChain follows: the setter alone has to refit the column, including the two rows whose
    // text did not change.
    set.rows[1].SetValueText(L"123456789.123456");

    EXPECT_LT(column.fontIndex, 6);
    CFont* now = theme().normalFonts.Get(column.fontIndex);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Display3& row = set.rows[i];
        EXPECT_EQ(row.Label().GetFont(), now);
        EXPECT_EQ(row.Value().GetFont(), now);
        const CRect unit = GetNormalWindowRect(&row.Unit());
        EXPECT_EQ(unit.left, 30 + column.width);
        EXPECT_GT(unit.left, unitLeftBefore);
        EXPECT_LE(unit.left + width_in(&theme().fontGraph, L"[g]"), row.GetRight());
    }
    // One step larger would not have fitted.
    CFont* larger = theme().normalFonts.Get(column.fontIndex + 1);
    // The shrinking must stop at the first size that fits. The same sum of label, value, spare
    // digit and unit, taken one index higher, has to exceed the 190 pixels between 30 and 220.
    EXPECT_GT(width_in(larger, L"Value:") + width_in(larger, L"123456789.123456") + width_in(larger, L"8") +
                  width_in(&theme().fontGraph, L"[g]"),
              190);
    uitest::save_screenshot(env.Screen(), "display3_shrunk" + std::to_string(GetParam()));
}

TEST_P(Display3Test, AColumnStartsRightOfItsLeftNeighboursWidestUnitAlsoAfterTheyGrow)
{
    UiEnvironment env(GetParam());
    CFont* font = &theme().fontText;
    Display3Column left, right;
    RowSet leftRows, rightRows;
    std::vector<Display3*> neighbours;
    int topLeft = 20, topRight = 20;
    for (int i = 0; i < 3; ++i) {
        leftRows.rows[i].Create(&left, env.main(), font, font, kRowInk, nullptr, nullptr, L"Run:");
        topLeft = leftRows.rows[i].PlaceBelow(10, 400, topLeft, 36);
        leftRows.rows[i].SetValueText(L"12.5");
        leftRows.rows[i].SetUnit(i == 1 ? L"mm/s" : L"g");
        neighbours.push_back(&leftRows.rows[i]);
        rightRows.rows[i].Create(&right, env.main(), font, font, kRowInk, nullptr, nullptr, L"Phase:");
        // Placed from x = 10 like the left column. Only the layout moves these rows to the right,
        // while their right edge stays at 780.
        topRight = rightRows.rows[i].PlaceBelow(10, 780, topRight, 36);
        rightRows.rows[i].SetValueText(L"90");
        rightRows.rows[i].SetUnit(L"deg");
    }
    right.SetLeftNeighbours(neighbours);
    left.SetNext(&right);
    // Only the left column is fitted. The right one is reached through SetNext and takes its start
    // from the neighbours' units.
    left.FitChain();

    const int widest = GetNormalRight(&leftRows.rows[1].Unit());
    for (auto& row : rightRows.rows) {
        EXPECT_EQ(row.GetLeft(), widest);
        EXPECT_EQ(GetNormalLeft(&row.Label()), widest);
        EXPECT_EQ(row.GetRight(), 780);
    }

    // A longer unit in the left column relays out the chain after it.
    leftRows.rows[2].SetUnit(L"mm/s rms peak");
    // This row had the short unit before, so the widest unit is now in another row and has to be
    // searched for again.
    const int grown = GetNormalRight(&leftRows.rows[2].Unit());
    EXPECT_GT(grown, widest);
    for (auto& row : rightRows.rows)
        EXPECT_EQ(GetNormalLeft(&row.Label()), grown);
    uitest::save_screenshot(env.Screen(), "display3_two_columns" + std::to_string(GetParam()));
}

TEST_P(Display3Test, FullTextAndRowsWithoutAColumn)
{
    UiEnvironment env(GetParam());
    CFont* font = &theme().fontText;
    Display3 row;
    row.Create(nullptr, env.main(), font, font, kRowInk, nullptr, nullptr, L"Speed::");
    row.PlaceBelow(10, 300, 10, 30);
    row.Set(L"Speed::", L"1500", L"rpm");
    // With true, all trailing colons of the label are dropped, not just one. With false the label
    // stays as it was set.
    EXPECT_EQ(row.GetFullText(true), L"Speed 1500 [rpm]");
    EXPECT_EQ(row.GetFullText(false), L"Speed:: 1500 [rpm]");
    EXPECT_EQ(row.GetLabelText(true), L"Speed");
    // A row without a column is never laid out by its setters.
    EXPECT_EQ(GetNormalWindowRect(&row.Value()).Width(), 0);
    row.SetUnit(L"");
    // An empty unit loses its brackets but the space before it remains. After Clear the two
    // separating spaces are all that is left.
    EXPECT_EQ(row.GetFullText(true), L"Speed 1500 ");
    row.Clear();
    EXPECT_EQ(row.GetFullText(false), L"  ");
}

// Supplies the layout numbers. Without it the parameterised tests above would have nothing to run
// with.
INSTANTIATE_TEST_SUITE_P(Layouts, Display3Test, ::testing::ValuesIn(uitest::kLayouts));

} // namespace
