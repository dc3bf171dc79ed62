// The row list: the label and value columns of both layouts, values that do
// not fit their destination, and the placement inside the bounding area.

#include "ui/listbox.h"

#include "ui_fixture.h"

#include <functional>

#include <gtest/gtest.h>

namespace
{

using uitest::UiEnvironment;

// Checks the row list on real windows of a test environment: how labels and values are laid out,
// how a value is copied out, where the list is placed and how its modal loop ends. The helper
// gives each list a bounding area and a preferred span; CreateList takes it before rows are added,
// since the rows are measured for the list's layout. The modal test needs a second window to act
// while RunListModal blocks.
MyListBox::Placement area(int minX, int maxX, int left, int right)
{
    MyListBox::Placement p;
    p.minX = minX;
    p.maxX = maxX;
    p.minY = 50;
    p.maxY = 500;
    p.left = left;
    p.right = right;
    p.top = p.bottom = 50;
    return p;
}

TEST(MyListBox, TheFirstLayoutAddsAColonOnlyBeforeAValue)
{
    UiEnvironment env(0);
    MyListBox list;
    list.CreateList(area(0, 600, 0, 0), env.main(), env.main(), 1);
    list.AddRow(L"Lines", L"400", 1, nullptr, nullptr, 0);
    list.AddRow(L"Save", CString(), 0, nullptr, nullptr, 0);
    EXPECT_EQ(list.Row(0)->displayLabel, CString(L"Lines:"));
    EXPECT_EQ(list.Row(1)->displayLabel, CString(L"Save"));
}

TEST(MyListBox, PanelLabelColumnIsAtLeastAQuarterOfThePlacement)
{
    UiEnvironment env(2);
    MyListBox list;
    list.CreateList(area(0, 600, 0, 0), env.main(), env.main(), 1);
    list.AddRow(L"A", L"1", 1, nullptr, nullptr, 0);
    list.AddRow(L"Bb", L"2", 2, nullptr, nullptr, 0);
    // A quarter of the 600 wide area. Both labels are far shorter, so the minimum decides and the
    // rows come out equally wide.
    EXPECT_EQ(list.style.labelColumnWidth, 150);
    EXPECT_EQ(list.Row(0)->preferredWidth, list.Row(1)->preferredWidth);
}

TEST(MyListBox, AValueIsCopiedOnlyWhenItFits)
{
    UiEnvironment env(0);
    MyListBox list;
    list.CreateList(area(0, 600, 0, 0), env.main(), env.main(), 1);
    const uint32_t four = 0x01020304;
    list.AddRow(L"Gain", L"x", 1, nullptr, &four, 4);
    list.SetCurSel(0, false);
    uint16_t small = 7;
    uint32_t wide = 0;
    // Four stored bytes do not fit into two, so the call fails and leaves the destination as it
    // was, without a partial copy.
    EXPECT_FALSE(list.CopyCurValue(&small, sizeof small));
    EXPECT_EQ(small, 7);
    EXPECT_TRUE(list.CopyCurValue(&wide, sizeof wide));
    EXPECT_EQ(wide, four);
}

TEST(MyListBox, WideContentAtTheRightIsAlignedToItsRight)
{
    UiEnvironment env(0);
    MyListBox list;
    list.CreateList(area(100, 700, 650, 700), env.main(), env.main(), 1);
    list.AddRow(L"A rather long label for a row", L"12345", 1, nullptr, nullptr, 0);
    list.FitToContent(false);
    CRect r;
    list.GetWindowRect(&r);
    env.main()->ScreenToClient(&r);
    // The preferred span from 650 to 700 is too narrow for this row. The right edge stays at 700
    // and the list grows to the left, but not past the bound of 100.
    EXPECT_EQ(r.right, 700);
    EXPECT_GE(r.left, 100);
}

} // namespace

namespace
{

TEST(MyListBox, CornerTextGoesToTheFirstRowWithExactlyThatLabel)
{
    UiEnvironment env(0);
    MyListBox list;
    list.CreateList(area(0, 600, 0, 0), env.main(), env.main(), 1);
    list.AddRow(L"Lines", L"400", 1, nullptr, nullptr, 0);
    list.AddRow(L"Lines", L"800", 2, nullptr, nullptr, 0);
    list.SetCornerTextByLabel(L"Lines", L"!");
    // The comparison is case-sensitive, so this text finds no row. It neither replaces the mark on
    // row 0 nor lands on row 1.
    list.SetCornerTextByLabel(L"lines", L"?");
    EXPECT_EQ(list.Row(0)->corner, CString(L"!"));
    EXPECT_EQ(list.Row(1)->corner, CString());
}

TEST(MyListBox, AModalListDisablesTheOtherTabStopsUntilItsOwnerEndsIt)
{
    UiEnvironment env(0);
    CWnd other;
    other.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 50, 50}, env.main(), 7);
    MyListBox list;
    list.CreateList(area(0, 600, 0, 0), env.main(), env.main(), 1);
    list.ShowWindow(SW_SHOW);
    bool otherWasDisabled = false;
    struct Ender : CWnd {
        std::function<void()> step;
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            // RunListModal does not return while the list is open, so the state of the other
            // window has to be read from a message handled inside its loop.
            if (m == WM_APP + 1)
                step();
            return CWnd::WindowProc(m, w, l);
        }
    } ender;
    ender.Create(nullptr, nullptr, WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0);
    ender.step = [&] {
        otherWasDisabled = !other.IsWindowEnabled();
        list.EndModalLoop(5);
    };
    // Posted before the loop starts, the message waits in the queue until the loop dispatches it.
    // Sending it would run the step too early, with no loop to end.
    ender.PostMessage(WM_APP + 1, 0, 0);
    EXPECT_EQ(RunListModal(&list), 5);
    EXPECT_TRUE(otherWasDisabled);
    EXPECT_TRUE(other.IsWindowEnabled());
    ender.DestroyWindow();
    other.DestroyWindow();
}

} // namespace
