// The difference table window: row texts, measured columns, the scroll range
// from the lines under the header, scrolling by rows with the parent told,
// and the line backgrounds following the screen lines.

#include "ui/widgets/differencetable.h"

#include "platform/gui/ctrlstyles.h"
#include "platform/gui/msg.h"
#include "platform/gui/msgloop.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/wndutils.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using uitest::UiEnvironment;
using TableRow = DifferenceTableWnd::Row;

// Four colours that all differ, so a single pixel tells which brush or text colour painted it.
constexpr COLORREF kHeaderPaper = RGB(0, 0, 160);
constexpr COLORREF kEvenPaper = RGB(40, 40, 40);
constexpr COLORREF kOddPaper = RGB(0, 90, 0);
constexpr COLORREF kTableText = RGB(255, 255, 255);

// The table's setters fill a row passed by reference; this and the two helpers below return it
// instead, so that a row can be written directly as an argument. A label that is not empty gets a
// colon here, so "Point 1" is shown as "Point 1:".
TableRow ValueRow(const CString& label, const CString& value1, const CString& value2)
{
    TableRow row;
    DifferenceTableWnd::SetRow(row, label, value1, value2);
    return row;
}

TableRow BoldRow(const CString& label, const CString& value1, const CString& value2)
{
    TableRow row;
    DifferenceTableWnd::SetBoldRow(row, label, value1, value2);
    return row;
}

TableRow TitleRow(const CString& text)
{
    TableRow row;
    DifferenceTableWnd::SetTitleRow(row, text);
    return row;
}

// A child of the page that counts the scroll codes it is told.
class ScrollListener : public CWnd
{
  public:
    // In order of arrival; a test clears it after its preparations, so that only the request under
    // test is left.
    std::vector<int> codes;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The low word of wParam is the scroll code; the high word, which may carry a thumb
        // position, is cut off.
        if (message == WM_VSCROLL)
            codes.push_back(static_cast<int>(wParam & 0xFFFF));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The order of the members matters: the table is given the addresses of the brushes and is a child
// of parent, so it is declared last and destroyed first.
struct TableSetup {
    CBrush header{kHeaderPaper};
    CBrush even{kEvenPaper};
    CBrush odd{kOddPaper};
    ScrollListener parent;
    DifferenceTableWnd table;

    // `rows` value rows "Point n:", measured in the theme's list fonts; the
    // window is `lines` + 1 row heights high (header included).
    TableSetup(CWnd* page, int rows, int lines)
    {
        parent.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 800, 600}, page, 7);
        // Header and rows come before Measure, which takes the column widths from them, and
        // Measure comes before Create, because the window's height is computed from the measured
        // row height.
        table.SetHeader(BoldRow(L"Point", L"Before", L"After"));
        for (int i = 0; i < rows; ++i) {
            CString label, before, after;
            // For i = 0 the row reads "Point 1:", "10.00", "1.5"; no two rows share a text.
            label.Format(L"Point %d", i + 1);
            before.Format(L"%d.00", 10 * (i + 1));
            after.Format(L"%d.5", i + 1);
            table.AddRow(ValueRow(label, before, after));
        }
        table.SetBrushes(&header, &even, &odd);
        table.SetTextColor(kTableText);
        // Needs the parent's window, so the parent is created first.
        CClientDC dc(&parent);
        table.Measure(&dc, &theme().fontList, &theme().fontListBold);
        // Half a row is added on top of the header and the lines. With five lines the window is
        // 6.5 rows high, and the half row must not count as a sixth line.
        const int height = table.RowHeight() * (lines + 1) + table.RowHeight() / 2;
        table.Create(&parent, RECT{20, 20, 420, 20 + height}, 1);
    }
};

TEST(DifferenceTableTest, RowSettersOverwriteTheWholeRow)
{
    using Setter = void (*)(TableRow&);
    struct Case {
        const char* name;
        Setter set;
        const wchar_t* label;
        const wchar_t* value1;
        const wchar_t* value2;
        // True only for the title row, whose text runs across all three columns.
        bool fullWidth;
        bool bold;
    };
    // Only SetRow adds the colon, and only to a label with text: "Speed" becomes "Speed:", while
    // an empty label stays empty and the label, title and bold rows keep their text as given.
    const Case cases[] = {
        {"value row", [](TableRow& r) { DifferenceTableWnd::SetRow(r, L"Speed", L"1", L"2"); }, L"Speed:",
         L"1", L"2", false, false},
        {"value row without label", [](TableRow& r) { DifferenceTableWnd::SetRow(r, L"", L"1", L"2"); }, L"",
         L"1", L"2", false, false},
        {"label row", [](TableRow& r) { DifferenceTableWnd::SetLabelRow(r, L"Plane 1"); }, L"Plane 1", L"",
         L"", false, false},
        {"title row", [](TableRow& r) { DifferenceTableWnd::SetTitleRow(r, L"Result"); }, L"Result", L"", L"",
         true, true},
        {"bold row", [](TableRow& r) { DifferenceTableWnd::SetBoldRow(r, L"Sum", L"3", L"4"); }, L"Sum", L"3",
         L"4", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start from a row whose every field differs from the result, so a
        // field the setter forgets shows.
        TableRow row{L"old", L"old 1", L"old 2", !c.fullWidth, !c.bold};
        c.set(row);
        EXPECT_EQ(row.label, c.label);
        EXPECT_EQ(row.value1, c.value1);
        EXPECT_EQ(row.value2, c.value2);
        EXPECT_EQ(row.fullWidth, c.fullWidth);
        EXPECT_EQ(row.bold, c.bold);
    }
}

TEST(DifferenceTableTest, MeasureWidensEachColumnByItsSpacing)
{
    UiEnvironment env(0);
    DifferenceTableWnd table;
    table.SetHeader(BoldRow(L"Point", L"Before", L"After"));
    table.AddRow(ValueRow(L"Bearing outer race", L"1.25", L"0.5"));
    // The long title must not widen the label column; it may only raise the total width.
    table.AddRow(TitleRow(L"A title much longer than the three columns together"));
    CClientDC dc(env.main());
    table.Measure(&dc, &theme().fontList, &theme().fontListBold);
    CFont* normal = &theme().fontList;
    CFont* bold = &theme().fontListBold;
    // The unit of all column gaps is the width of two blanks in the normal font.
    const int spacing = MeasureText(normal, L"  ").cx;
    EXPECT_EQ(table.Spacing(), spacing);
    // The label is measured with the colon that SetRow added, and its column gets two spacings
    // where each value column gets one.
    EXPECT_EQ(table.LabelWidth(), MeasureText(normal, L"Bearing outer race:").cx + 2 * spacing);
    EXPECT_EQ(table.Value1Width(),
              std::max(MeasureText(bold, L"Before").cx, MeasureText(normal, L"1.25").cx) + spacing);
    EXPECT_EQ(table.Value2Width(),
              std::max(MeasureText(bold, L"After").cx, MeasureText(normal, L"0.5").cx) + spacing);
    const int title = MeasureText(bold, L"A title much longer than the three columns together").cx;
    // A title gets no spacing of its own. If it is wider than the three columns together, the
    // total is exactly its text width.
    EXPECT_EQ(table.TotalWidth(),
              std::max(title, table.LabelWidth() + table.Value1Width() + table.Value2Width()));
    EXPECT_GT(table.RowHeight(), 0);
}

// A range exists as soon as the rows fill the lines, but scrolling needs at least one row more.
// With nine rows in five lines the maximum is 8 and the page 5, so the last position is 8 - 5 + 1
// = 4. With five rows the same sum gives 0: there is a scroll bar but nowhere to go.
TEST(DifferenceTableTest, TheScrollRangeComesFromTheLinesUnderTheHeader)
{
    UiEnvironment env(0);
    struct Case {
        int rows;
        int lines;
        bool range;
        int visible;
        bool canScroll;
    };
    const Case cases[] = {
        {3, 5, false, 3, false}, // fewer rows than lines: all shown, no range
        {5, 5, true, 5, false},  // exactly the lines: a range whose page is all rows
        {9, 5, true, 5, true},
        {0, 5, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows in " << c.lines << " lines");
        TableSetup setup(env.main(), c.rows, c.lines);
        EXPECT_EQ(setup.table.HasScrollRange(), c.range);
        // The window style has to agree with the range, since WS_VSCROLL is what gives the window
        // its scroll bar.
        EXPECT_EQ((setup.table.GetStyle() & WS_VSCROLL) != 0, c.range);
        EXPECT_EQ(setup.table.VisibleRows(), c.visible);
        EXPECT_FALSE(setup.table.CanScrollUp());
        EXPECT_EQ(setup.table.CanScrollDown(), c.canScroll);
        if (c.range) {
            // The maximum is the index of the last row, not the number of rows.
            EXPECT_EQ(setup.table.ScrollMaximum(), c.rows - 1);
            EXPECT_EQ(setup.table.ScrollPage(), c.visible);
            EXPECT_EQ(setup.table.ScrollPosition(), 0);
        }
    }
}

TEST(DifferenceTableTest, ScrollRequestsMoveByRowsWithinTheRangeAndTellTheParent)
{
    UiEnvironment env(0);
    // A page is five rows, so page down from 0 is held at 4 and page up from 3 at 0. Dragging the
    // thumb follows its position, 9 being cut to 4, while SB_THUMBPOSITION, SB_ENDSCROLL and
    // SB_TOP leave the table where it is.
    struct Case {
        int from;
        int code;
        int thumb;
        int to;
    };
    // Nine rows in five lines: positions 0 to 4.
    const Case cases[] = {
        {0, SB_LINEDOWN, 0, 1},   {2, SB_LINEUP, 0, 1},     {0, SB_LINEUP, 0, 0},
        {4, SB_LINEDOWN, 0, 4},   {0, SB_PAGEDOWN, 0, 4},   {3, SB_PAGEUP, 0, 0},
        {1, SB_THUMBTRACK, 3, 3}, {1, SB_THUMBTRACK, 9, 4}, {1, SB_THUMBPOSITION, 3, 1},
        {2, SB_ENDSCROLL, 0, 2},  {2, SB_TOP, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " code " << c.code);
        TableSetup setup(env.main(), 9, 5);
        // A new table starts at row 0, so this many single steps bring it to the case's starting
        // row.
        for (int i = 0; i < c.from; ++i)
            setup.table.ScrollDown();
        ASSERT_EQ(setup.table.FirstVisibleRow(), c.from);
        // Delivers whatever the steps above left in the queue before the list is cleared, so that
        // it cannot be taken for an answer to the request.
        gui::PumpMessages(false);
        setup.parent.codes.clear();
        // Code in the low word, thumb position in the high word, as Windows packs WM_VSCROLL:
        // thumb 3 adds 3 << 16.
        setup.table.SendMessage(WM_VSCROLL, static_cast<WPARAM>(c.code | (c.thumb << 16)), 0);
        gui::PumpMessages(false);
        EXPECT_EQ(setup.table.FirstVisibleRow(), c.to);
        EXPECT_EQ(setup.table.ScrollPosition(), c.to);
        // The parent hears the code once, and only if the first row really changed; a request
        // stopped at either end stays silent.
        if (c.to != c.from)
            EXPECT_EQ(setup.parent.codes, std::vector<int>{c.code});
        else
            EXPECT_TRUE(setup.parent.codes.empty());
    }
}

TEST(DifferenceTableTest, LineBackgroundsFollowTheScreenLinesAndValuesAreRightAligned)
{
    UiEnvironment env(0);
    TableSetup setup(env.main(), 9, 5);
    setup.table.ScrollDown();
    const QImage screen = env.Screen();
    uitest::save_screenshot(screen, "differencetable_scrolled");
    const int h = setup.table.RowHeight();
    const CRect client = GetNormalWindowRect(&setup.table);
    const int x = client.right - 3; // right of every text
    const int y0 = client.top + h / 2;
    EXPECT_EQ(uitest::pixel_of(screen, x, y0), kHeaderPaper);
    for (int line = 0; line < 5; ++line) {
        SCOPED_TRACE(line);
        const COLORREF paper = line % 2 ? kOddPaper : kEvenPaper;
        // The + 1 skips the header, which keeps the top row of the window while the data scrolls.
        const int top = client.top + h * (line + 1);
        EXPECT_EQ(uitest::pixel_of(screen, x, top + h / 2), paper);
        // Row "Point n+2" on the line: the values end at their columns' right edges.
        const int v1Right = client.left + setup.table.LabelWidth() + setup.table.Value1Width();
        // The search is limited to the first value column, so neither the label nor the second
        // value can stretch the box.
        const CRect v1 = uitest::box_of(
            screen, RECT{client.left + setup.table.LabelWidth(), top, v1Right, top + h}, kTableText);
        // An empty box has no right edge worth comparing, so the test stops here if no text was
        // found.
        ASSERT_FALSE(v1.IsRectEmpty());
        EXPECT_GT(v1.right, v1Right - 3);
        const CRect label = uitest::box_of(
            screen, RECT{client.left, top, client.left + setup.table.LabelWidth(), top + h}, kTableText);
        // Labels start at the left edge, within the first three pixels, unlike the values.
        EXPECT_LT(label.left, client.left + 3);
    }
    // The first screen line shows the second data row: "Point 2", "20.00".
    EXPECT_EQ(setup.table.FirstVisibleRow(), 1);
}

} // namespace
