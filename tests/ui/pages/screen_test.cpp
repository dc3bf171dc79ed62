// The page base: the current page and the page stack,
// the overlay lists and which of them is on top, the list notifications,
// the key contexts and leaving a page.

#include "ui/pages/screen.h"

#include "platform/gui/msgloop.h"
#include "text/langtexts.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/mystaticdisplay.h"

#include "tests/ui/test_page.h"

#include <gtest/gtest.h>

namespace
{

using uitest::PageTest;
using uitest::TestPage;

// The fixture has already created one page, so the stack starts with a single entry. Currency
// follows the window's life: a newer page takes over while it exists, and the older one returns
// once the newer is gone.
TEST_P(PageTest, TheNewestPageIsCurrentUntilItsWindowGoes)
{
    EXPECT_EQ(CurrentScreen(), page.get());
    EXPECT_EQ(page->initialized, 1);
    const int top = layout_metrics().pageRect.top;
    // The strip's bottom is offset by the top of the page rectangle. In the panel layout content
    // starts below the second strip; in the others both content tops are the same.
    EXPECT_EQ(ScreenContentTop1(), GetWindowBottom(&page->KeyStrip1()) + top);
    EXPECT_EQ(ScreenContentTop(), panel() ? GetWindowBottom(&page->KeyStrip2()) + top : ScreenContentTop1());
    {
        // Nothing closes this page explicitly. Its destructor at the end of the block takes it off
        // the stack, which the check after the block relies on.
        TestPage second;
        ASSERT_TRUE(second.Create(env_->main()));
        EXPECT_EQ(CurrentScreen(), &second);
        EXPECT_EQ(ScreenStack().size(), 2u);
    }
    EXPECT_EQ(CurrentScreen(), page.get());
    // Only the window goes here; the page object stays alive in the fixture, yet the stack must
    // already be empty.
    page->DestroyWindow();
    EXPECT_EQ(CurrentScreen(), nullptr);
    EXPECT_TRUE(ScreenStack().empty());
    // No key strips are published: a status text goes nowhere.
    ShowStatusText(L"nowhere");
}

TEST_P(PageTest, TheTopOverlayIsShownAndTheOthersStepBack)
{
    page->OpenSecondList(7);
    page->SecondList()->AddRowFrom(L"second", 1);
    page->ShowOpenList();
    page->OpenTestList(2);
    // The dialog list hides the second list in every layout.
    EXPECT_TRUE(page->DialogList()->IsWindowVisible());
    EXPECT_FALSE(page->SecondList()->IsWindowVisible());
    EXPECT_FALSE(page->IsWindowEnabled());
    EXPECT_EQ(CWnd::GetFocus(), page->DialogList());

    // The panel layout hides the dialog list under the menu. The other layouts leave it visible
    // but disabled, so only the menu on top takes input.
    Press(panel() ? VK_F9 : VK_F6); // menu 2 over the dialog list
    ASSERT_NE(page->MenuList(), nullptr);
    EXPECT_EQ(CWnd::GetFocus(), page->MenuList());
    if (panel()) {
        EXPECT_FALSE(page->DialogList()->IsWindowVisible());
    } else {
        EXPECT_TRUE(page->DialogList()->IsWindowVisible());
        EXPECT_FALSE(page->DialogList()->IsWindowEnabled());
    }

    // The overlays are closed from the top down. Each step must give the next one below its
    // visibility and input back, ending with the page itself enabled and focused.
    page->CloseMenu(true);
    page->CloseDialogList(true);
    EXPECT_TRUE(page->SecondList()->IsWindowVisible());
    EXPECT_TRUE(page->SecondList()->IsWindowEnabled());
    page->CloseDialogs();
    EXPECT_TRUE(page->IsWindowEnabled());
    EXPECT_EQ(CWnd::GetFocus(), page.get());
}

TEST_P(PageTest, MenuNotificationsReachTheMenuOfTheirNumberOnly)
{
    Press(panel() ? VK_F9 : VK_F6);
    ASSERT_NE(page->MenuList(), nullptr);
    // The first parameter is the list code, the second the menu number. Menu 2 is open and the
    // message names 5: the menu still closes, but no choice is recorded.
    page->SendMessage(WM_LIST_NOTIFY, listcode::Chosen, 5);
    EXPECT_EQ(page->MenuList(), nullptr);
    EXPECT_TRUE(page->chosen.empty());

    Press(panel() ? VK_F8 : VK_F5);
    // Rows count from zero, so index 1 is the second row, "Beta", whose value 11 is separate from
    // its index.
    page->MenuList()->SetCurSel(1, true);
    page->SendMessage(WM_LIST_NOTIFY, listcode::Chosen, 1);
    EXPECT_EQ(page->MenuList(), nullptr);
    ASSERT_EQ(page->chosen.size(), 1u);
    EXPECT_EQ(page->chosen[0].menu, 1);
    EXPECT_EQ(page->chosen[0].index, 1);
    EXPECT_EQ(page->chosen[0].value, 11);
    EXPECT_EQ(page->chosen[0].text, L"Beta");

    Press(panel() ? VK_F8 : VK_F5);
    // Read after the menu has opened, so that the one extra title update counted below belongs to
    // the cancel alone.
    const int titles = page->titles;
    page->SendMessage(WM_LIST_NOTIFY, listcode::Cancelled, 1);
    EXPECT_EQ(page->MenuList(), nullptr);
    EXPECT_EQ(page->chosen.size(), 1u);
    EXPECT_EQ(page->titles, titles + 1);
}

TEST_P(PageTest, ListResultsGoToTheDialogListWhenBothAreOpen)
{
    page->OpenSecondList(8);
    page->SecondList()->AddRowFrom(L"second", 1);
    // The 9 is the number that the notification below must carry; the second list was opened with
    // 8. Selecting index 2 picks the third row, hence value 3 and "Row 3".
    page->OpenTestList(3, 9);
    page->DialogList()->SetCurSel(2, true);
    page->SendMessage(WM_SELECT_NOTIFY, listcode::Chosen, 9);
    ASSERT_EQ(page->results.size(), 1u);
    EXPECT_EQ(page->results[0].value, 3);
    EXPECT_EQ(page->results[0].text, L"Row 3");
    EXPECT_TRUE(page->results2.empty());
    // The lists stay open until the page closes them.
    EXPECT_NE(page->DialogList(), nullptr);

    // With the dialog list gone, the same message reaches the second list and lands in results2
    // instead of results.
    page->CloseDialogList(true);
    page->SendMessage(WM_SELECT_NOTIFY, listcode::Chosen, 8);
    ASSERT_EQ(page->results2.size(), 1u);
    EXPECT_EQ(page->results2[0].text, L"second");
}

TEST_P(PageTest, LeavingNeedsAnIdlePageThatAgrees)
{
    env_->main()->appMessages.clear();
    // Two refusals are tried in turn: the leave key during a measurement, then a direct Leave() on
    // an idle page that does not agree.
    page->measuring = true;
    Press(panel() ? VK_HOME : VK_F9);
    page->canLeave = false;
    page->measuring = false;
    EXPECT_FALSE(page->Leave());
    // Posted messages are handled before the counts are read; otherwise a leave still waiting in
    // the queue would go unnoticed.
    gui::PumpMessages(false);
    EXPECT_EQ(page->cleanups, 0);
    EXPECT_TRUE(env_->main()->appMessages.empty());

    page->canLeave = true;
    EXPECT_TRUE(page->Leave());
    gui::PumpMessages(false);
    EXPECT_EQ(page->cleanups, 1);
    EXPECT_EQ(env_->main()->appMessages, std::vector<UINT>{WM_SWITCH_SCREEN});
}

TEST_P(PageTest, AModalPageEndsItsLoopWithTwoAndHandsTheKeysBack)
{
    env_->main()->appMessages.clear();
    TestPage modal;
    uitest::DialogScript script;
    bool wasCurrent = false;
    // RunModal() does not return until the page is left, so the steps are queued and started
    // beforehand and run inside its loop. The second step presses the leave key; without it the
    // loop would not end.
    script
        .then([&] {
            wasCurrent = CurrentScreen() == &modal;
            modal.RefreshKeys();
        })
        .then([&] { modal.HandleKey(panel() ? VK_HOME : VK_F9, 0); })
        .start();
    modal.RunModal();
    gui::PumpMessages(false);
    EXPECT_TRUE(wasCurrent);
    EXPECT_EQ(modal.cleanups, 1);
    EXPECT_EQ(modal.m_hWnd, nullptr);
    EXPECT_EQ(CurrentScreen(), page.get());
    // Leaving a modal page uncovers the page below it, so the main window must not be asked to
    // switch screens. Other messages are allowed.
    for (UINT m : env_->main()->appMessages)
        EXPECT_NE(m, WM_SWITCH_SCREEN);
}

// Runs every PageTest case once for each layout in kLayouts, with LayoutName supplying the
// readable suffix.
INSTANTIATE_TEST_SUITE_P(Screen, PageTest, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

// In the key-legend layouts a new page starts its legend with the arrows,
// Enter and Escape pictured but disabled, F10, F2, F3 and Tab blank and
// disabled, and "Sensors" and "Global" on F6 and F8.
TEST(NewPageLegend, ArrowsEnterAndEscapeKeepTheirPicturesWhileDisabled)
{
    for (const int layout : {0, 1}) {
        SCOPED_TRACE(layout);
        uitest::UiEnvironment env(layout);
        // The legend entries hold pointers to these shared pictures. They are therefore created
        // before the page and freed only after the inner block has destroyed it.
        CreateSharedKeyPictures();
        {
            TestPage page;
            ASSERT_TRUE(page.Create(env.main()));
            const KeyLegend& legend = NormalKeyLegend();
            const std::pair<int, int> pictured[] = {
                {KeyLegend::kUpKey, sharedkey::kUp},       {KeyLegend::kDownKey, sharedkey::kDown},
                {KeyLegend::kLeftKey, sharedkey::kLeft},   {KeyLegend::kRightKey, sharedkey::kRight},
                {KeyLegend::kEnterKey, sharedkey::kStart}, {KeyLegend::kEscapeKey, sharedkey::kStop}};
            for (const auto& [key, picture] : pictured) {
                const SoftKeyEntry& e = legend.Entry(key, 0);
                // Checked first because two null pointers would compare equal below and hide a
                // missing picture.
                ASSERT_NE(SharedKeyPicture(picture), nullptr);
                EXPECT_EQ(e.picture, SharedKeyPicture(picture)) << key;
                EXPECT_EQ(e.enabled, 0) << key;
            }
            for (int key : {KeyLegend::kShiftKey, KeyLegend::kF2Key, KeyLegend::kF3Key, KeyLegend::kTabKey}) {
                EXPECT_EQ(legend.Entry(key, 0).picture, nullptr) << key;
                EXPECT_EQ(legend.Entry(key, 0).enabled, 0) << key;
            }
            EXPECT_EQ(legend.Entry(KeyLegend::kF6Key, 0).DisplayText(), CString(lang::Menu::Sensors()));
            EXPECT_EQ(legend.Entry(8, 0).DisplayText(), CString(lang::Menu::Global()));
        }
        FreeSharedKeyPictures();
    }
}

TEST(KeyContexts, TheWalkSkipsContextsWithoutKeys)
{
    uitest::UiEnvironment env(2);
    // The panel must outlast the page, so it is built before the inner block and destroyed after
    // it.
    SoftKeys::BuildPanel();
    {
        TestPage page;
        ASSERT_TRUE(page.Create(env.main()));
        page.offeredContexts = {4};
        page.RefreshKeys();
        EXPECT_TRUE(page.ContextAvailable(4));
        EXPECT_FALSE(page.ContextAvailable(3));
        page.contextKeys[3]->Call();
        std::vector<int> walk;
        // Context 4 is the only one offered, so the walk goes to 4, wraps to the base context 0
        // and returns to 4, passing over 1 to 3.
        for (int i = 0; i < 3; ++i) {
            page.NextKeyContext();
            walk.push_back(page.GetKeyContext());
        }
        EXPECT_EQ(walk, (std::vector<int>{4, 0, 4}));
    }
    SoftKeys::DestroyPanel();
    // SoftKeys is used through static calls, so its state would otherwise carry over into later
    // tests.
    SoftKeys::Reset();
}

} // namespace
