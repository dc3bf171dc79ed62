// The cell list: layout of spanning cells and tiles, selection and its
// notifications, the grid cursor, edge keys, check marks, paging and the
// scroll clamp.

#include "ui/widgets/cellbox.h"

#include "files/itemorderfile.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"

#include "tests/support/fixtures.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using uitest::UiEnvironment;

// A cell of a fixed size.
class SizedCell : public MyCell
{
  public:
    SizedCell(int w, int h, int cellId = 0, bool canBeCurrent = true, const wchar_t* text = L"") : text_(text)
    {
        preferredWidth = w;
        preferredHeight = h;
        id = cellId;
        selectable = canBeCurrent ? 1 : 0;
    }
    void Paint(CDC*, const RECT&, bool) override {}
    const CString& GetText() const override { return text_; }

  private:
    CString text_;
};

// The list's owner: keeps the notifications.
class Owner : public CWnd
{
  public:
    explicit Owner(CWnd* main)
    {
        Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 400}, main, 9);
    }
    ~Owner() override { DestroyWindow(); }
    std::vector<std::pair<UINT, int>> got;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message >= WM_APP)
            got.push_back({message, static_cast<int>(wParam)});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<UINT, int>> Take()
    {
        gui::PumpMessages(false);
        auto out = got;
        got.clear();
        return out;
    }
};

class CellBoxTest : public testing::Test
{
  protected:
    void Create(int width = 300, int height = 200)
    {
        list.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, width, height}, &owner, 4);
    }
    // A single column of `n` rows of `h` pixels, ids 1..n.
    void Rows(int n, int h = 30)
    {
        for (int i = 0; i < n; ++i)
            list.AddCell(new SizedCell(100, h, i + 1));
    }

    UiEnvironment env{0};
    Owner owner{env.main()};
    MyCellBox list;
};

using Notes = std::vector<std::pair<UINT, int>>;

TEST_F(CellBoxTest, ASpanningCellGetsExactlyTheWidthItLacks)
{
    list.SetInsertPosition(0, 0);
    list.AddCell(new SizedCell(30, 20));
    list.SetInsertPosition(1, 0);
    list.AddCell(new SizedCell(40, 20));
    list.SetInsertPosition(0, 1);
    list.AddCell(new SizedCell(100, 20), 2, 1);
    Create();
    ASSERT_EQ(list.ColumnCount(), 2);
    // 30 more, shared: the wide cell fits and the columns stay in proportion
    // to what they lacked.
    EXPECT_EQ(list.ColumnWidth(0), 45);
    EXPECT_EQ(list.ColumnWidth(1), 55);
    const RECT wide = list.GetCellRect(2);
    EXPECT_EQ(wide.right - wide.left, 100);
}

TEST_F(CellBoxTest, FlowTilesShareTheRemainder)
{
    list.gridMode = 0;
    for (int i = 0; i < 6; ++i)
        list.AddCell(new SizedCell(50, 20, i + 1));
    Create(250 + ListScrollBarWidth(), 200);
    EXPECT_EQ(list.ColumnCount(), 4);
    EXPECT_EQ(list.ColumnWidth(0), 62);
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.GetCellRect(5).top, 30);
}

TEST_F(CellBoxTest, SelectionAndItsNotification)
{
    list.AddCell(new MyHeaderCell(L"Head"));
    Rows(3);
    Create();
    owner.Take();
    EXPECT_FALSE(list.SetCurSel(0, false));
    EXPECT_FALSE(list.SetCurSel(9, false));
    EXPECT_TRUE(list.SetCurSel(2, false));
    EXPECT_EQ(owner.Take(), (Notes{{WM_LIST_NOTIFY, 8}}));
    // The current cell again: true, nothing posted.
    EXPECT_TRUE(list.SetCurSel(2, false));
    EXPECT_TRUE(owner.Take().empty());
    EXPECT_EQ(list.GetCurId(), 2);
}

TEST_F(CellBoxTest, EdgeKeysAndTheSelectMessage)
{
    list.notifyMessage = WM_SELECT_NOTIFY;
    Create();
    owner.Take();
    // Empty: Enter and Right post nothing, Left posts the left edge.
    list.OnKeyEnter();
    list.OnKeyRight();
    list.OnKeyLeft();
    EXPECT_EQ(owner.Take(), (Notes{{WM_SELECT_NOTIFY, 3}}));
    Rows(2);
    list.SetCurSel(1, false);
    list.OnKeyRight();
    list.OnKeyEnter();
    list.Cancel();
    // The current-changed code always goes as the list message.
    EXPECT_EQ(
        owner.Take(),
        (Notes{{WM_LIST_NOTIFY, 8}, {WM_SELECT_NOTIFY, 4}, {WM_SELECT_NOTIFY, 1}, {WM_SELECT_NOTIFY, 2}}));
}

TEST_F(CellBoxTest, UpAndDownWrapOnlyWhenAsked)
{
    for (bool wrap : {true, false}) {
        SCOPED_TRACE(wrap);
        MyCellBox l;
        l.wrap = wrap ? 1 : 0;
        for (int i = 0; i < 5; ++i)
            l.AddCell(new SizedCell(100, 30, i + 1));
        l.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 400}, &owner, 4);
        l.SetCurSel(4, false);
        l.OnKeyDown();
        EXPECT_EQ(l.CurIndex(), wrap ? 0 : 4);
        l.SetCurSel(0, false);
        l.OnKeyUp();
        EXPECT_EQ(l.CurIndex(), wrap ? 4 : 0);
    }
}

TEST_F(CellBoxTest, TheGridCursorKeepsItsColumnOverAWideCell)
{
    // Row 0: a, b; row 1: one cell over both columns; row 2: c, d.
    const int ids[] = {1, 2, 3, 4};
    list.SetInsertPosition(0, 0);
    list.AddCell(new SizedCell(50, 20, ids[0]));
    list.SetInsertPosition(1, 0);
    list.AddCell(new SizedCell(50, 20, ids[1]));
    list.SetInsertPosition(0, 1);
    list.AddCell(new SizedCell(100, 20, 9), 2, 1);
    list.SetInsertPosition(0, 2);
    list.AddCell(new SizedCell(50, 20, ids[2]));
    list.SetInsertPosition(1, 2);
    list.AddCell(new SizedCell(50, 20, ids[3]));
    Create();
    list.SelectById(2);
    list.OnKeyDown();
    EXPECT_EQ(list.GetCurId(), 9);
    list.OnKeyDown();
    EXPECT_EQ(list.GetCurId(), 4);
    // Rows that can never be current are passed over.
    list.OnKeyRight();
    EXPECT_EQ(list.GetCurId(), 1);
}

TEST_F(CellBoxTest, ASingleSelectableCellIgnoresMoves)
{
    list.AddCell(new MyHeaderCell(L"Head"));
    list.AddCell(new SizedCell(100, 30, 5));
    list.AddCell(new SizedCell(100, 30, 6, false));
    Create();
    list.SetCurSel(1, false);
    owner.Take();
    list.OnKeyDown();
    list.OnKeyUp();
    EXPECT_EQ(list.CurIndex(), 1);
    EXPECT_TRUE(owner.Take().empty());
}

TEST_F(CellBoxTest, EscapeFirstClearsCheckMarks)
{
    list.SetMultiSelect(true);
    Rows(3);
    Create();
    list.SetCurSel(0, false);
    list.MarkAndAdvance();
    EXPECT_TRUE(list.IsChecked(0));
    EXPECT_EQ(list.CurIndex(), 1);
    owner.Take();
    list.OnKeyEscape();
    EXPECT_FALSE(list.HasChecked());
    EXPECT_TRUE(owner.Take().empty());
    list.OnKeyEscape();
    EXPECT_EQ(owner.Take(), (Notes{{WM_LIST_NOTIFY, 2}}));
}

TEST_F(CellBoxTest, CheckedIdsFallBackToTheCurrentCell)
{
    Rows(4);
    list.SetFilter([](const MyCell* c) { return c->id != 3; });
    Create();
    std::vector<int> ids;
    int first = 0;
    list.GetCheckedIds(ids, first);
    EXPECT_EQ(ids, (std::vector<int>{1}));
    list.CheckAll();
    EXPECT_FALSE(list.IsChecked(2));
    EXPECT_TRUE(list.AllChecked());
    list.GetCheckedIds(ids, first);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(first, 0);
}

// The texts of the ticked rows in row order with the index of the first;
// with none ticked the current row alone; with no current row nothing.
TEST_F(CellBoxTest, CheckedTextsAreTheTickedRowsOrTheCurrentOne)
{
    // A heading first: the list starts without a current row.
    list.AddCell(new SizedCell(100, 30, 0, false, L"heading"));
    for (const wchar_t* text : {L"alpha", L"beta", L"gamma"})
        list.AddCell(new SizedCell(100, 30, 1, true, text));
    Create();
    std::vector<std::wstring> texts{L"stale"};
    int first = 7;
    list.GetCheckedTexts(texts, first);
    EXPECT_EQ(texts, std::vector<std::wstring>{});
    EXPECT_EQ(first, -1);

    list.SetCurSel(3, false);
    list.GetCheckedTexts(texts, first);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"gamma"}));
    EXPECT_EQ(first, 3);

    list.SetMultiSelect(true);
    list.SetChecked(3, true);
    list.SetChecked(1, true);
    list.SetChecked(0, true); // a heading takes no tick
    list.GetCheckedTexts(texts, first);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"alpha", L"gamma"}));
    EXPECT_EQ(first, 1);
}

TEST_F(CellBoxTest, PagingMovesAPageAndScrollsTheRowToTheTop)
{
    Rows(20);
    Create(200, 100);
    list.SetCurSel(0, false);
    list.PageDown();
    EXPECT_EQ(list.CurIndex(), 4);
    EXPECT_EQ(list.ScrollPos(), 120);
    list.PageUp();
    EXPECT_EQ(list.CurIndex(), 0);
    EXPECT_EQ(list.ScrollPos(), 0);
}

TEST_F(CellBoxTest, ScrollPositionStaysInsideTheContent)
{
    Rows(10);
    Create(200, 100);
    struct Case {
        int to, expected;
    };
    // At the end the top row stays whole (210, not 200 with a third of row
    // 6 above the window's top), a blank below the last row.
    for (const Case c : {Case{-5, 0}, Case{150, 150}, Case{1000, 210}, Case{205, 205}}) {
        list.ScrollTo(c.to);
        EXPECT_EQ(list.ScrollPos(), c.expected) << c.to;
    }
    MyCellBox shorter;
    shorter.AddCell(new SizedCell(100, 30, 1));
    shorter.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, &owner, 5);
    shorter.ScrollTo(50);
    EXPECT_EQ(shorter.ScrollPos(), 0);
}

TEST_F(CellBoxTest, EnsureVisibleTakesBothOfItsScrollSteps)
{
    // Two rows of 30, a cell of 150, five rows of 30, in a page of 100.
    Rows(2);
    list.AddCell(new SizedCell(100, 150, 3));
    for (int i = 0; i < 5; ++i)
        list.AddCell(new SizedCell(100, 30, 4 + i));
    Create(200, 100);
    struct Case {
        const char* name;
        int from, index, expected;
    };
    const Case cases[] = {
        {"a row above", 100, 0, 0},
        {"a row below", 0, 4, 170},
        {"a row in view", 20, 1, 20},
        // The tall cell's top (-40) comes to 0, then its old bottom (110)
        // overhangs the page by 10.
        {"the tall cell above and below", 100, 2, 70},
        {"the tall cell below", 0, 2, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.ScrollTo(c.from);
        ASSERT_EQ(list.ScrollPos(), c.from);
        list.EnsureVisible(c.index);
        EXPECT_EQ(list.ScrollPos(), c.expected);
    }
}

TEST_F(CellBoxTest, PrefixSearchComparesCharactersWithoutCase)
{
    for (const wchar_t* text : {L"Abc", L"\u00C4rger", L"\u00E9t\u00E9"})
        list.AddCell(new SizedCell(100, 30, 0, true, text));
    Create();
    struct Case {
        const wchar_t* prefix;
        int index; // -1: no match
    };
    for (const Case c : {Case{L"\u00E4R", 1}, Case{L"\u00C9T\u00C9", 2}, Case{L"ab", 0}, Case{L"abcd", -1}}) {
        list.SetCurSel(0, false);
        EXPECT_EQ(list.SelectByPrefix(c.prefix), c.index >= 0);
        EXPECT_EQ(list.CurIndex(), c.index >= 0 ? c.index : 0);
    }
}

// Selection by text compares exactly; by text alone a missing text falls
// back to the first cell, by text and id it leaves the selection alone.
TEST_F(CellBoxTest, SelectionByTextAndByClampedIndex)
{
    list.AddCell(new SizedCell(100, 30, 1, true, L"alpha"));
    list.AddCell(new SizedCell(100, 30, 2, true, L"beta"));
    list.AddCell(new SizedCell(100, 30, 3, true, L"Beta"));
    list.AddCell(new SizedCell(100, 30, 4, true, L"beta"));
    Create();
    struct TextCase {
        const wchar_t* text;
        int id; // 0: by text alone
        bool found;
        int index;
    };
    const TextCase textCases[] = {
        {L"Beta", 0, true, 2}, {L"beta", 0, true, 1},  {L"gamma", 0, true, 0}, // cell 0 instead
        {L"beta", 4, true, 3}, {L"beta", 3, false, 1},                         // "Beta" has id 3
    };
    for (const TextCase& c : textCases) {
        SCOPED_TRACE(CString(c.text).GetString());
        SCOPED_TRACE(c.id);
        list.SetCurSel(1, false);
        EXPECT_EQ(c.id == 0 ? list.SelectByText(c.text) : list.SelectByTextAndId(c.text, c.id), c.found);
        EXPECT_EQ(list.CurIndex(), c.index);
    }
    for (const auto& [index, expected] : {std::pair{2, 2}, std::pair{3, 3}, std::pair{7, 3}}) {
        SCOPED_TRACE(index);
        list.SetCurSel(0, false);
        EXPECT_TRUE(list.SetCurSelClamped(index));
        EXPECT_EQ(list.CurIndex(), expected);
    }
}

} // namespace

namespace
{

TEST_F(CellBoxTest, MoveModeReordersAndTheSinkKeepsTheNewOrder)
{
    kr7test::TempDir dir;
    const std::wstring path = sys::utf8_to_wide((dir / "order.txt").string());
    ItemOrderFile order;
    const std::vector<CString> texts{L"first", L"second", L"third"};
    order.Merge(texts, path);
    {
        MyCellBox l;
        for (int i = 0; i < 3; ++i)
            l.AddCell(new SizedCell(100, 30, i + 1, true, texts[static_cast<size_t>(i)].str().c_str()));
        l.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 400}, &owner, 4);
        l.SetCurSel(0, false);
        const RECT firstPlace = l.Cell(0)->rect;
        // Without a sink move mode only moves the cursor.
        l.ToggleMoveMode();
        l.OnKeyDown();
        EXPECT_EQ(l.CurIndex(), 1);
        EXPECT_EQ(l.Cell(0)->GetText(), CString(L"first"));

        l.SetOrderSink(&order);
        l.SetCurSel(0, false);
        l.OnKeyUp(); // the first cell wraps round to the end
        EXPECT_EQ(l.CurIndex(), 2);
        EXPECT_EQ(l.Cell(2)->GetText(), CString(L"first"));
        EXPECT_EQ(l.Cell(0)->GetText(), CString(L"third"));
        EXPECT_EQ(l.Cell(0)->rect.top, firstPlace.top); // the cells took each other's places
        l.moveModeAction.Call();
        EXPECT_FALSE(l.IsMoveMode());
        l.OnKeyUp(); // a cursor move again
        EXPECT_EQ(l.CurIndex(), 1);
        l.DestroyWindow();
    }
    ItemOrderFile reread;
    EXPECT_EQ(reread.Merge(texts, path), (std::vector<CString>{L"third", L"second", L"first"}));
}

} // namespace
