// The pop-up menus of a page: opening, toggling and placing them, running
// the chosen row, the main menu of the panel layouts and the availability
// of the main-menu actions.

#include "ui/pages/screen.h"

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "files/moduleglobals.h"
#include "platform/gui/msgloop.h"
#include "platform/sys/codepage.h"
#include "text/channelnames.h"
#include "text/langtexts.h"
#include "text/moduletexts.h"
#include "ui/dialogs/menudialog.h"
#include "ui/pages/screenservices.h"
#include "ui/widgets/mystaticdisplay.h"
#include "ui/widgets/theme.h"

#include "tests/support/discovered_instrument.h"
#include "tests/support/fixtures.h"
#include "tests/ui/test_page.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

namespace
{

using uitest::DialogScript;
using uitest::PageTest;
using uitest::TestPage;

// The menu keys: F5 to F8 in the key-legend layouts, F8 to F11 on the panel.
UINT menu_key(bool panel, int menu)
{
    // Menus are numbered from 1, so menu 1 is the base key itself and menu 4 is F5 + 3 = F8 in the
    // key-legend layouts or F8 + 3 = F11 on the panel.
    return (panel ? VK_F8 : VK_F5) + static_cast<UINT>(menu - 1);
}

TEST_P(PageTest, TheSameMenuKeyOpensAndClosesItsMenu)
{
    Press(menu_key(panel(), 1));
    ASSERT_NE(page->MenuList(), nullptr);
    EXPECT_EQ(page->MenuList()->GetDlgCtrlID(), 1);
    EXPECT_EQ(page->MenuList()->Count(), 3);
    EXPECT_EQ(page->MenuList()->CurIndex(), 0);
    EXPECT_TRUE(page->MenuList()->IsWindowVisible());
    Press(menu_key(panel(), 1));
    EXPECT_EQ(page->MenuList(), nullptr);
    // The count is still 1 after the second press, so that press closed the list without filling
    // it again. The fill counters are indexed from 0, while the list's control id is the menu
    // number counted from 1.
    EXPECT_EQ(page->menuFills[0], 1);
    EXPECT_TRUE(page->IsWindowEnabled());

    // Another menu key replaces the open menu.
    Press(menu_key(panel(), 1));
    // No closing press comes in between: one key press has to take menu 1 down and bring up menu
    // 2, filled once.
    Press(menu_key(panel(), 2));
    ASSERT_NE(page->MenuList(), nullptr);
    EXPECT_EQ(page->MenuList()->GetDlgCtrlID(), 2);
    EXPECT_EQ(page->menuFills[1], 1);
    // The panel shows the key's two-line text in one line while it is open.
    EXPECT_EQ(page->StatusText(), CString(panel() ? L"Two lines" : L""));
}

TEST_P(PageTest, ChoosingAMenuRowByKeysRunsItsOperation)
{
    // The list opens on row 0, so two steps down reach index 2, the last of its three rows.
    Press(menu_key(panel(), 1));
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_RETURN);
    // Messages the keys left in the queue are handled before the result is checked.
    gui::PumpMessages(false);
    EXPECT_EQ(page->MenuList(), nullptr);
    ASSERT_EQ(page->chosen.size(), 1u);
    EXPECT_EQ(page->chosen[0].menu, 1);
    EXPECT_EQ(page->chosen[0].index, 2);
    // The value is the row's own id and not its position: here index 2 carries id 12. The page
    // gets both, along with the row's text.
    EXPECT_EQ(page->chosen[0].value, 12);
    EXPECT_EQ(page->chosen[0].text, L"Gamma");

    Press(menu_key(panel(), 2));
    Press(VK_ESCAPE);
    gui::PumpMessages(false);
    EXPECT_EQ(page->MenuList(), nullptr);
    // Still the one record from the Enter above: Escape closes the menu without reporting a row.
    EXPECT_EQ(page->chosen.size(), 1u);
}

TEST(PageMenus, MenusStandOnTheirKeysAndTheFourthOpensLeftwards)
{
    uitest::UiEnvironment env(0);
    btn_windows().Create(env.main());
    NormalKeyLegend().Attach(&btn_windows());
    NormalKeyLegend().InitEnabled(1);
    {
        // The page lives in an inner block so that it is gone before the key windows are destroyed
        // at the end of the test.
        TestPage page;
        ASSERT_TRUE(page.Create(env.main()));
        const Theme& t = theme();
        page.HandleKey(VK_F5, 0);
        ASSERT_NE(page.MenuList(), nullptr);
        EXPECT_EQ(GetWindowBottom(page.MenuList()), layout_metrics().pageRect.bottom);
        WINDOWPLACEMENT wp;
        // The slots are compared with the placement rectangle and not with the screen rectangle of
        // GetWindowRect, because the two can have different origins.
        page.MenuList()->GetWindowPlacement(&wp);
        EXPECT_EQ(wp.rcNormalPosition.left, t.bottomSlots[0].left);
        // Its legend: OK and Cancel, the side keys off.
        EXPECT_EQ(NormalKeyLegend().Entry(KeyLegend::kEnterKey, 0).text, CString(lang::Buttons::Ok()));
        EXPECT_FALSE(NormalKeyLegend().Entry(KeyLegend::kLeftKey, 0).enabled);

        page.HandleKey(VK_F8, 0);
        ASSERT_NE(page.MenuList(), nullptr);
        page.MenuList()->GetWindowPlacement(&wp);
        // Menu 4 is matched by its right edge, where menu 1 was matched by its left: whatever its
        // width, the list grows leftwards from the last slot and does not run past it.
        EXPECT_EQ(wp.rcNormalPosition.right, t.bottomSlots[3].right);
        EXPECT_EQ(page.menuFills[3], 1);
    }
    btn_windows().DestroyWindows();
}

TEST(PageMenus, TheMainMenuOfThePanelRunsTheChosenAction)
{
    uitest::UiEnvironment env(2);
    SoftKeys::BuildPanel();
    {
        TestPage page;
        ASSERT_TRUE(page.Create(env.main()));
        page.RefreshKeys();
        bool shownAsMenu = false;
        DialogScript script;
        // The overlay text is sampled from inside the script, while the main menu is still open;
        // after HandleKey returns it would be too late to see it.
        script.then([&] { shownAsMenu = page.KeyStrip2().overlayText == CString(lang::MenuGlobals::MENU()); })
            .then([] {
                // Choose "Shortcuts" (10) in the main menu.
                auto* menu = dynamic_cast<MainMenuDialog*>(gui::current_modal_window());
                // A failed ASSERT in a lambda leaves the lambda only, not the test, so the checks
                // after HandleKey still run.
                ASSERT_NE(menu, nullptr);
                // The row is picked by its action id, so this step does not depend on where the
                // action stands in the list.
                menu->List().SelectById(10);
            })
            .key(VK_RETURN)
            // The shortcut dialog of the action opens; Escape cancels it.
            .key(VK_ESCAPE)
            .start();
        // The script has to be started before this call: the dialogs run modally inside it, and it
        // returns once the script's keys have closed them.
        page.HandleKey(VK_F11, 0);
        EXPECT_TRUE(shownAsMenu);
        ASSERT_EQ(page.chosen.size(), 1u);
        EXPECT_EQ(page.chosen[0].menu, 4);
        EXPECT_EQ(page.chosen[0].value, 10);
        // On the panel the main menu is a dialog of its own, so no drop-down list may be left on
        // the page.
        EXPECT_EQ(page.MenuList(), nullptr);
    }
    SoftKeys::DestroyPanel();
    SoftKeys::Reset();
}

TEST_P(PageTest, TheMainMenuListHoldsEveryActionInItsOrder)
{
    // The facts are global state. They are set from defaults here and put back to defaults at the
    // end, so that neither earlier nor later tests affect the result.
    page_facts() = PageFacts{};
    page_facts().powerManagementLoaded = true;
    page_facts().offersModule = [](int type) { return type == 15; };
    page->shortcut11 = false;
    std::vector<MainMenuItem> items;
    page->GetMainMenuItems(items, true);
    std::vector<int> order;
    for (const MainMenuItem& i : items)
        order.push_back(i.action);
    // The list holds each id from 0 to 31 once, but not in numeric order: 5 follows 2, 30 follows
    // 16, 28 follows 19, 27 follows 23 and 29 follows 26. A new action needs its place here too.
    EXPECT_EQ(order, (std::vector<int>{0,  1,  2,  5,  3,  4,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                       16, 30, 17, 18, 19, 28, 20, 21, 22, 23, 27, 24, 25, 26, 29, 31}));
    auto item = [&items](int action) {
        for (const MainMenuItem& i : items)
            if (i.action == action)
                return i;
        // An action missing from the list comes back with both flags false. Each row of the table
        // below expects at least one true flag, so a missing action fails there.
        return MainMenuItem{-1, false, false};
    };
    // Offered and enabled per action on this page.
    struct Expect {
        int action;
        bool offered, enabled;
    };
    const bool touch = panel() && GlobalSettings().enableTouchscreen;
    // The two flags are independent: action 5 is enabled but not offered, while action 11 is
    // offered but disabled because the page refuses it through shortcut11.
    for (const Expect& e :
         {Expect{5, false, true}, Expect{11, true, false}, Expect{17, false, true}, Expect{18, true, true},
          Expect{20, false, true}, Expect{21, false, true}, Expect{25, false, true}, Expect{28, touch, true},
          Expect{31, false, true}, Expect{7, true, true}}) {
        SCOPED_TRACE(e.action);
        EXPECT_EQ(item(e.action).offered, e.offered);
        EXPECT_EQ(item(e.action).enabled, e.enabled);
    }
    // Brightness is offered outside the main menu only.
    EXPECT_TRUE(page->IsShortcutAvailable(5, false));
    page_facts() = PageFacts{};
}

TEST_P(PageTest, AnActionTheMenuOffersRunsAndARefusedOneDoesNot)
{
    // Action 16 opens menu 2 and keeps its text as the status text.
    CString text;
    EXPECT_TRUE(page->OnMenu4Item(0, 16, text));
    ASSERT_NE(page->MenuList(), nullptr);
    EXPECT_EQ(page->MenuList()->GetDlgCtrlID(), 2);
    EXPECT_EQ(page->StatusText(), SingleLineText(16));
    // Action 11 on a page that refuses it, and an action never offered.
    page->shortcut11 = false;
    EXPECT_FALSE(page->OnMenu4Item(0, 11, text));
    EXPECT_FALSE(page->OnMenu4Item(0, 25, text));
    // The menu opened by action 16 is still there, so the two refused actions did not touch the
    // page.
    EXPECT_NE(page->MenuList(), nullptr);
}

TEST_P(PageTest, UserNotesListEditsTheTemplateFolderFile)
{
    kr7test::TempDir work;
    // The application's global paths are pointed into the temporary folder, so the notes file is
    // written there and not among the user's files.
    k7700::BuildPaths(const_cast<k7700::AppPaths&>(k7700::app_paths()),
                      sys::utf8_to_wide((work.path() / "bin" / "kr7").string()),
                      sys::utf8_to_wide(work.path().string()));
    const std::filesystem::path file = sys::wide_to_utf8(k7700::GetUserNoticesPath());
    // The folder must be missing at first; the file read at the end then shows that saving creates
    // the folder as well.
    ASSERT_FALSE(std::filesystem::exists(file.parent_path()));
    // Append the first factory note and keep it.
    DialogScript script;
    // The keys differ by layout: F2 then Escape on the panel, F5 then Enter with the key legend.
    // Both have to lead to the same file.
    if (panel())
        script.key(VK_F2).key(VK_ESCAPE);
    else
        script.key(VK_F5).key(VK_RETURN);
    script.start();
    CString text;
    EXPECT_TRUE(page->OnMenu4Item(0, 8, text));
    // The file is UTF-16LE with its byte order mark and has no line end after a single note: 2
    // bytes for the mark and 22 characters of 2 bytes, 46 in all.
    EXPECT_EQ(kr7test::read_bytes(file), "\xFF\xFE" + sys::wide_to_utf16le(L"Machine is not running"));
}

// The system menu of the key-legend layouts: its rows in order, those
// that depend on the page left out, the signal-source row last.
TEST_P(PageTest, TheSystemMenuListsTheActionsOfThePage)
{
    struct MenuPage : TestPage {
        bool notes = true, trigger = true;
        bool IsShortcut7Available() override { return notes; }
        bool IsShortcut12Available() override { return trigger; }
        // The call goes straight to the Screen base, so the rows under test are the real ones
        // whatever TestPage does in its own override.
        void FillMenu4(MyListBox* list) override { Screen::FillMenu4(list); }
    } menuPage;
    ASSERT_TRUE(menuPage.Create(env_->main()));
    auto rows = [&] {
        // The lambda runs twice, so the list of the previous run is closed before a new one is
        // opened and filled.
        menuPage.CloseMenu(false);
        menuPage.OpenMenuList(0, 200, 4, 9);
        menuPage.FillMenu4(menuPage.MenuList());
        std::vector<int> ids;
        for (int i = 0; i < menuPage.MenuList()->Count(); ++i)
            ids.push_back(menuPage.MenuList()->GetId(i));
        return ids;
    };
    const bool speed = GlobalModuleSettings().speedCheck.use || GlobalSettings().enableSpeedCheck;
    // Builds the ids in menu order. With every condition true they are 12, 1, 6, 13, 14, 9, 15, 8,
    // 7, 24, 22, 23, 2, 26, 11; the rows for the speed check (15) and the help folder (22) follow
    // the settings and disk of the machine running the test.
    auto expected = [&](bool notes, bool trigger) {
        std::vector<int> ids;
        if (trigger)
            ids.push_back(12);
        for (int id : {1, 6, 13, 14, 9})
            ids.push_back(id);
        if (speed)
            ids.push_back(15);
        if (notes) {
            ids.push_back(8);
            ids.push_back(7);
        }
        ids.push_back(24);
        if (HelpFolderExists())
            ids.push_back(22);
        for (int id : {23, 2, 26, 11})
            ids.push_back(id);
        return ids;
    };
    EXPECT_EQ(rows(), expected(true, true));
    const int last = menuPage.MenuList()->Count() - 1;
    EXPECT_EQ(menuPage.MenuList()->Cell(last)->GetText(),
              CString(lang::SignalSource::SignalSource() + L" = " + GlobalInstrument().GetRecSourcePath()));
    EXPECT_TRUE(menuPage.MenuList()->IsSelectable(last));

    menuPage.notes = false;
    menuPage.trigger = false;
    menuPage.shortcut11 = false;
    EXPECT_EQ(rows(), expected(false, false));
    // Refusing shortcut 11 does not remove the signal-source row as the other two switches remove
    // theirs: it stays last and just cannot be selected.
    EXPECT_FALSE(menuPage.MenuList()->IsSelectable(menuPage.MenuList()->Count() - 1));
}

// The sensors menu: one row per input, the all-inputs rows only where a
// kind has several inputs, the settling prolongation last; that row sets
// every module's prolongation.
TEST_P(PageTest, TheSensorsMenuListsTheInputsAndSetsTheSettlingProlongation)
{
    struct SensorsPage : TestPage {
        void FillMenu2(MyListBox* list) override { Screen::FillMenu2(list); }
        void OnMenu2Item(int index, int value, CString& text) override
        {
            Screen::OnMenu2Item(index, value, text);
        }
    } sensorsPage;
    ASSERT_TRUE(sensorsPage.Create(env_->main()));
    Instrument& instrument = GlobalInstrument();
    kr7test::discover_instrument(instrument, 1, 2);
    sensorsPage.OpenMenuList(0, 200, 2, 7);
    sensorsPage.FillMenu2(sensorsPage.MenuList());
    std::vector<int> values;
    for (int i = 0; i < sensorsPage.MenuList()->Count(); ++i)
        values.push_back(sensorsPage.MenuList()->GetId(i));
    std::vector<int> expected;
    // A row id packs the input and the kind as input * 256 + kind, so AC channel index 2 gives 2 *
    // 256 + 1 = 513. The rows for all inputs carry the bare kind.
    for (int ch = 0; ch < static_cast<int>(instrument.GetAcChannelCount()); ++ch)
        expected.push_back(ch * 256 + 1);
    for (int kind : {2, 3, 4})
        expected.push_back(kind);
    for (int ch = 0; ch < static_cast<int>(instrument.GetDcChannelCount()); ++ch)
        expected.push_back(ch * 256 + 5);
    if (instrument.GetDcChannelCount() > 1)
        expected.push_back(6);
    for (int input = 0; input < static_cast<int>(instrument.GetTachoCount()); ++input)
        expected.push_back(input * 256 + 7);
    if (instrument.GetTachoCount() > 1)
        expected.push_back(8);
    expected.push_back(9);
    EXPECT_EQ(values, expected);
    EXPECT_EQ(instrument.GetAcChannelCount(), 8u);
    EXPECT_EQ(sensorsPage.MenuList()->Cell(0)->GetText(), ChannelName(0));
    EXPECT_EQ(sensorsPage.MenuList()->Cell(static_cast<int>(values.size()) - 1)->GetText(),
              CString(lang::MenuSensors::SettlingProlongation()));
    sensorsPage.CloseMenu(false);

    // Typed seconds go to every module; a cancelled entry changes nothing.
    std::deque<CString> typed = {L"12"};
    SetTextEntryDialog([&](const CString&, CString& text, int, const CString&) {
        if (typed.empty())
            return false;
        text = typed.front();
        typed.pop_front();
        return true;
    });
    CString row;
    sensorsPage.OnMenu2Item(0, 9, row);
    EXPECT_EQ(instrument.GetModul(0)->settlingProlongation, 12u);
    EXPECT_EQ(instrument.GetModul(1)->settlingProlongation, 12u);
    sensorsPage.OnMenu2Item(0, 9, row);
    EXPECT_EQ(instrument.GetModul(1)->settlingProlongation, 12u);
    SetTextEntryDialog(nullptr);
    // The instrument is global and outlives the test, so the prolongations are set back to 0 for
    // the tests that follow.
    instrument.GetModul(0)->settlingProlongation = 0;
    instrument.GetModul(1)->settlingProlongation = 0;
}

TEST(PageMenus, TheHelpFolderIsLookedForOnce)
{
    // Clears any answer an earlier test left, so that the first lookup below really goes to the
    // disk.
    ResetHelpFolderCache();
    const std::wstring folder = k7700::GetHelpDir(1, std::wstring());
    const bool before = HelpFolderExists();
    EXPECT_EQ(before, k7700::exists(folder));
    if (!before) {
        k7700::ensure_dir(folder);
        // The folder exists by now, yet the answer is still the remembered false. On a machine
        // that already has the folder this part is skipped.
        EXPECT_FALSE(HelpFolderExists());
        std::filesystem::remove(sys::wide_to_utf8(folder));
    }
    // Drops the remembered answer again, so that later tests look for themselves.
    ResetHelpFolderCache();
}

} // namespace
