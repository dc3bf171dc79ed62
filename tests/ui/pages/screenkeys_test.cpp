// Key dispatch of a page and the keys it shows: the route of a key to the
// open menu, the open lists or the page, the throttling of held arrows, the
// key sets of lists, the key contexts and the shortcut keys.

#include "ui/pages/screen.h"

#include "device/instrument/instrumentglobals.h"
#include "platform/gui/msgloop.h"
#include "text/langtexts.h"
#include "text/moduletexts.h"

#include "tests/ui/test_page.h"

#include <gtest/gtest.h>

namespace
{

using uitest::PageTest;
using uitest::TestPage;

class SmallLayoutKeys : public PageTest
{
};

TEST_P(SmallLayoutKeys, AHeldArrowMovesOnTheFirstPressAndEveryFourthRepeat)
{
    Press(VK_F5);
    MyListBox* menu = page->MenuList();
    ASSERT_NE(menu, nullptr);
    menu->SetCurSel(0, true);
    std::vector<int> rows;
    Press(VK_DOWN);
    rows.push_back(menu->CurIndex());
    for (int repeat = 1; repeat <= 4; ++repeat) {
        Press(VK_DOWN, kRepeat);
        rows.push_back(menu->CurIndex());
    }
    // Only the first press and the fourth repeat moved.
    EXPECT_EQ(rows, (std::vector<int>{1, 1, 1, 1, 2}));
    EXPECT_EQ(page->RepeatCount(), 2);
    Press(VK_UP);
    EXPECT_EQ(page->RepeatCount(), 1);
}

TEST_P(SmallLayoutKeys, RepeatedKeysOtherThanArrowsDoNothing)
{
    for (UINT vk : {VK_RETURN, VK_ESCAPE, VK_TAB, VK_F2, VK_F5, VK_F9, VK_SPACE}) {
        SCOPED_TRACE(vk);
        page->ProcessKey(vk, kRepeat);
        EXPECT_EQ(page->MenuList(), nullptr);
        EXPECT_TRUE(page->keys.empty());
        EXPECT_EQ(page->cleanups, 0);
    }
    // Without a list the arrows and Enter reach the page.
    EXPECT_TRUE(page->ProcessKey(VK_LEFT, 0));
    page->enterResult = false;
    EXPECT_FALSE(page->ProcessKey(VK_RETURN, 0));
    EXPECT_EQ(page->keys, (std::vector<UINT>{VK_LEFT, VK_RETURN}));
}

TEST_P(SmallLayoutKeys, LeftChecksAllRowsOfAMultiSelectListOrNone)
{
    MySelectDlg* list = page->OpenTestList(3);
    list->SetMultiSelect(true);
    list->SetChecked(0, true);
    list->SetChecked(2, true);
    Press(VK_LEFT);
    EXPECT_TRUE(list->AllChecked());
    Press(VK_LEFT, kRepeat); // a repeat never flips them
    Press(VK_LEFT, kRepeat);
    Press(VK_LEFT, kRepeat);
    Press(VK_LEFT, kRepeat);
    EXPECT_TRUE(list->AllChecked());
    Press(VK_LEFT);
    EXPECT_FALSE(list->HasChecked());
    // The legend follows: "Select all" now, and F3 marks the current row.
    EXPECT_EQ(NormalKeyLegend().Entry(KeyLegend::kLeftKey, 0).text, CString(lang::Buttons::SelectAll()));
    list->SetCurSel(1, true);
    Press(VK_F3);
    EXPECT_TRUE(list->IsChecked(1));
    EXPECT_EQ(list->CurIndex(), 2);
}

TEST_P(SmallLayoutKeys, TheListKeysGoToTheListOrThePageAsItsSettingsSay)
{
    MySelectDlg* list = page->OpenTestList(3);
    list->rightToPage = 1;
    Press(VK_RIGHT);
    EXPECT_EQ(page->dialogRights, 1);
    // F2 with neither "F2 to page" nor find: its legend key is off, and
    // when it still arrives it is used and nothing happens.
    EXPECT_FALSE(NormalKeyLegend().Entry(KeyLegend::kF2Key, 0).enabled);
    NormalKeyLegend().SetKeyEnabled(KeyLegend::kF2Key, 1, 0);
    EXPECT_TRUE(page->ProcessKey(VK_F2, 0));
    EXPECT_EQ(list->CurIndex(), 0);
    // Paging: Tab pages down; with the menu open above the list Tab does nothing.
    list->paging = 1;
    list->SetCurSel(0, true);
    page->RefreshKeys();
    Press(VK_TAB);
    const int paged = list->CurIndex();
    EXPECT_GT(paged, 0);
    Press(VK_F5);
    ASSERT_NE(page->MenuList(), nullptr);
    Press(VK_TAB);
    EXPECT_EQ(list->CurIndex(), paged);
    // Enter on the menu chooses its row, not the list's.
    Press(VK_RETURN);
    EXPECT_EQ(page->MenuList(), nullptr);
    ASSERT_EQ(page->chosen.size(), 1u);
    EXPECT_EQ(page->chosen[0].text, L"Alpha");
    EXPECT_TRUE(page->results.empty());
}

TEST_P(SmallLayoutKeys, TheLegendOfAOneRowListOffersNoMovesButOk)
{
    MySelectDlg* list = page->OpenTestList(1);
    list->paging = 1;
    list->find = 1;
    static const CString ok = L"Take";
    list->okText = &ok;
    page->RefreshKeys();
    const KeyLegend& legend = NormalKeyLegend();
    for (int key : {KeyLegend::kUpKey, KeyLegend::kDownKey, KeyLegend::kShiftKey, KeyLegend::kTabKey,
                    KeyLegend::kF2Key}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(legend.Entry(key, 0).enabled);
    }
    EXPECT_TRUE(legend.Entry(KeyLegend::kEnterKey, 0).enabled);
    EXPECT_EQ(legend.Entry(KeyLegend::kEnterKey, 0).text, ok);
    // A disabled key is not handled at all.
    EXPECT_FALSE(page->ProcessKey(VK_TAB, 0));
}

INSTANTIATE_TEST_SUITE_P(Screen, SmallLayoutKeys, testing::Values(0));

class PanelKeys : public PageTest
{
};

TEST_P(PanelKeys, TabCyclesThroughTheOfferedContextsAndBackspaceReturns)
{
    page->offeredContexts = {2, 5};
    page->RefreshKeys();
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(17));
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(16));
    std::vector<int> walk;
    for (int i = 0; i < 3; ++i) {
        Press(VK_TAB);
        walk.push_back(page->GetKeyContext());
    }
    EXPECT_EQ(walk, (std::vector<int>{2, 5, 0}));
    Press(VK_TAB);
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(16));
    EXPECT_EQ(SoftKeys::GetKeyText(0), CString(L"In context 2"));
    Press(VK_BACK);
    EXPECT_EQ(page->GetKeyContext(), 0);
    EXPECT_EQ(SoftKeys::GetKeyText(0), CString(L"Start"));
}

TEST_P(PanelKeys, HomeLeavesOnlyAnIdlePage)
{
    page->measuring = true;
    page->RefreshKeys();
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(18));
    page->measuring = false;
    page->RefreshKeys();
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(18));
}

TEST_P(PanelKeys, AModalDialogKeepsTheKeysOfThePage)
{
    page->RefreshKeys();
    page->EnableWindow(FALSE);
    SoftKeys::SetKeyText(0, L"Dialog", true, nullptr, nullptr);
    page->RefreshKeys();
    EXPECT_EQ(SoftKeys::GetKeyText(0), CString(L"Dialog"));
    page->EnableWindow(TRUE);
    page->RefreshKeys();
    EXPECT_EQ(SoftKeys::GetKeyText(0), CString(L"Start"));
}

TEST_P(PanelKeys, RightOfAListMovesInsideItAndProcessKeyLeavesThePageAlone)
{
    MySelectDlg* list = page->OpenTestList(3);
    list->rightToPage = 1;
    list->rightEnabled = 1;
    page->RefreshKeys();
    // The soft keys offer "Properties" on F2 for the page's own operation.
    EXPECT_EQ(SoftKeys::GetKeyText(0), CString(lang::Buttons::Properties()));
    Press(VK_F2);
    EXPECT_EQ(page->dialogRights, 1);
    EXPECT_TRUE(page->ProcessKey(VK_RIGHT, 0));
    EXPECT_EQ(page->dialogRights, 1);
}

TEST_P(PanelKeys, AMultiSelectListGetsItsMarkingKeys)
{
    MySelectDlg* list = page->OpenTestList(3);
    list->SetMultiSelect(true);
    list->SetFilter([](const MyCell* c) { return c->id != 2; });
    list->SetCurSel(1, true);
    page->RefreshKeys();
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(2)); // row 2 cannot carry a mark
    EXPECT_EQ(SoftKeys::GetKeyText(3), CString(lang::Buttons::SelectAll()));
    Press(VK_F5);
    EXPECT_TRUE(list->IsChecked(0));
    EXPECT_TRUE(list->IsChecked(2));
    EXPECT_FALSE(list->IsChecked(1));
    EXPECT_EQ(SoftKeys::GetKeyText(3), CString(lang::Buttons::DeselectAll()));
}

INSTANTIATE_TEST_SUITE_P(Screen, PanelKeys, testing::Values(2));

TEST_P(PageTest, ShortcutKeysShowTheirActionOrAFullStop)
{
    auto& table = GlobalSettings().shortcuts;
    const auto saved = table;
    table = {11, static_cast<uint32_t>(-1), 0, 23, 0, 0, 0, 0, 0};
    EXPECT_EQ(page->GetShortcutText(0), MainMenuActionText(11));
    EXPECT_EQ(page->GetShortcutText(1), CString(L"."));
    EXPECT_EQ(page->GetShortcutText(2), CString(L"."));
    EXPECT_EQ(page->GetShortcutText(3), MainMenuActionText(23));
    EXPECT_EQ(page->GetShortcutText(9), CString(L"."));
    EXPECT_TRUE(page->IsShortcutUsable(0));
    page->shortcut11 = false;
    EXPECT_FALSE(page->IsShortcutUsable(0));
    EXPECT_FALSE(page->IsShortcutUsable(1));
    EXPECT_TRUE(page->IsShortcutUsable(3));
    table = saved;
}

} // namespace
