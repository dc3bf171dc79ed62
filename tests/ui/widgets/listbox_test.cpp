// The row list: the label and value columns of both layouts, values that do
// not fit their destination, and the placement inside the bounding area.

#include "ui/widgets/listbox.h"

#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using uitest::UiEnvironment;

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
    EXPECT_EQ(r.right, 700);
    EXPECT_GE(r.left, 100);
}

// A list taller than its room (430 pixels) ends at a row's edge in both
// layouts, so no row shows cut; the last row, reached with Down, shows whole.
TEST(MyListBox, ATallListShowsWholeRowsAndScrollsTheLastOneInWhole)
{
    for (int layout : {0, 2}) {
        SCOPED_TRACE(layout);
        UiEnvironment env(layout);
        MyListBox list;
        MyListBox::Placement room = area(0, 600, 0, 0);
        room.maxY = 480; // a room of no whole number of rows in either layout
        list.CreateList(room, env.main(), env.main(), 1);
        for (int i = 0; i < 40; ++i)
            list.AddRow(CString(L"Row ") + CString(std::to_wstring(i).c_str()), L"0", i + 1, nullptr, nullptr,
                        0);
        list.FitToContent(false);
        list.SetCurSel(0, true);
        CRect window;
        list.GetClientRect(&window);
        ASSERT_LT(window.Height(), list.ContentHeight());
        ASSERT_GT(window.Height(), 0);
        const auto cut = [&list, &window] {
            std::vector<int> rows;
            for (int i = 0; i < list.Count(); ++i) {
                const RECT r = list.GetCellRect(i);
                const bool inside = r.top >= 0 && r.bottom <= window.Height();
                const bool outside = r.bottom <= 0 || r.top >= window.Height();
                if (!inside && !outside)
                    rows.push_back(i);
            }
            return rows;
        };
        EXPECT_EQ(cut(), std::vector<int>{});
        for (int i = 1; i < list.Count(); ++i)
            list.OnKeyDown();
        ASSERT_EQ(list.CurIndex(), list.Count() - 1);
        EXPECT_EQ(cut(), std::vector<int>{});
        const RECT last = list.GetCellRect(list.Count() - 1);
        EXPECT_LE(last.bottom, window.Height());
        EXPECT_GE(last.top, 0);
    }
}

// A list without rows says "Empty", whole within the list in every layout
// (in the panel layout its scroll bar stands on the left).
TEST(MyListBox, AnEmptyListShowsEmptyWhole)
{
    for (int layout : uitest::kLayouts) {
        SCOPED_TRACE(layout);
        UiEnvironment env(layout);
        MyListBox list;
        list.CreateList(area(100, 700, 100, 100), env.main(), env.main(), 1);
        list.FitToContent(false);
        list.ShowWindow(SW_SHOW);
        const QImage screen = env.Screen();
        uitest::save_screenshot(screen, "list_empty_" + std::to_string(layout));
        CRect rect;
        list.GetWindowRect(&rect);
        env.main()->ScreenToClient(&rect);
        const std::vector<gui::DrawnText> texts = gui::current_text_log()->OfPicture(screen);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts.front().text, L"Empty");
        EXPECT_TRUE(QRect(rect.left, rect.top, rect.Width(), rect.Height()).contains(texts.front().box))
            << uitest::text_name(texts.front()) << " in "
            << uitest::rect_name(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
    }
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
    ender.PostMessage(WM_APP + 1, 0, 0);
    EXPECT_EQ(RunListModal(&list), 5);
    EXPECT_TRUE(otherWasDisabled);
    EXPECT_TRUE(other.IsWindowEnabled());
    ender.DestroyWindow();
    other.DestroyWindow();
}

} // namespace

namespace
{

// The corner text (a unit) stands at the bottom right of its row and the
// value on top of it, in both layouts.
// The corner text (a unit) stands at the bottom right of its row and the
// value on top of it, in both layouts.
TEST(MyListBox, TheCornerTextStandsBottomRightUnderTheValue)
{
    for (int layout : {0, 2}) {
        SCOPED_TRACE(layout);
        UiEnvironment env(layout);
        MyListBox list;
        list.CreateList(area(0, 600, 0, 0), env.main(), env.main(), 1);
        list.AddRow(L"Graph Unit", L"same as meas", 1, nullptr, nullptr, 0, CString(), CString(), 0, 1,
                    L"mm/s");
        list.FitToContent(false);
        list.ShowWindow(SW_SHOW);
        CRect rect;
        list.GetWindowRect(&rect);
        env.main()->ScreenToClient(&rect);
        const QImage both = env.Screen();
        MyListBoxCell& cell = const_cast<MyListBoxCell&>(*list.Row(0));
        // The ink of a text: where two pictures, with and without it, differ.
        const auto picture = [&](bool value, bool corner) {
            const CString keptValue = cell.valueText, keptCorner = cell.corner;
            if (!value)
                cell.valueText = CString();
            if (!corner)
                cell.corner = CString();
            list.Invalidate();
            const QImage image = env.Screen();
            cell.valueText = keptValue;
            cell.corner = keptCorner;
            return image;
        };
        const auto difference = [&](const QImage& a, const QImage& b) {
            CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
            for (int y = rect.top; y < rect.bottom; ++y)
                for (int x = rect.left; x < rect.right; ++x)
                    if (uitest::pixel_of(a, x, y) != uitest::pixel_of(b, x, y)) {
                        box.left = std::min<LONG>(box.left, x);
                        box.top = std::min<LONG>(box.top, y);
                        box.right = std::max<LONG>(box.right, x + 1);
                        box.bottom = std::max<LONG>(box.bottom, y + 1);
                    }
            return box;
        };
        // Without the value the corner stays where it is (the value moves
        // when the corner goes, so the corner is taken without the value).
        const QImage unitOnly = picture(false, true);
        const CRect valueBox = difference(both, unitOnly);
        const CRect unitBox = difference(unitOnly, picture(false, false));
        ASSERT_LT(unitBox.left, unitBox.right);
        ASSERT_LT(valueBox.left, valueBox.right);
        // One over the other: the value on top, the unit under it at the
        // row's right end.
        EXPECT_GE(unitBox.top, valueBox.top + valueBox.Height() / 2);
        EXPECT_GT(unitBox.bottom, valueBox.bottom);
        EXPECT_GE(unitBox.right, valueBox.right - 1);
        uitest::check_screenshot(both, "list_unit_" + std::to_string(layout));
        uitest::save_screenshot(both.copy(rect.left, rect.top, rect.Width(), rect.Height()),
                                "list_unit_" + std::to_string(layout));
    }
}

} // namespace
