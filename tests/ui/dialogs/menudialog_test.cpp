// The main menu: its grid from the entries, the keys in both key models,
// and Home on the panel.

#include "ui/dialogs/menudialog.h"

#include "platform/gui/vkeys.h"
#include "text/moduletexts.h"
#include "ui/widgets/softkeys.h"

#include "tests/ui/dialog_script.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace
{

using uitest::DialogScript;
using uitest::UiEnvironment;

// The first flag hides an entry when false, as for id 2; the second makes it visible but not
// selectable, as for id 3.
const std::vector<MainMenuEntry> kEntries = {
    {0, true, true},  {1, true, true},  {2, false, true}, {3, true, false},
    {11, true, true}, {12, true, true}, {30, true, true}, {31, true, true},
};

struct Placed {
    int id;
    uint32_t column, row;
    bool selectable;
};

TEST(MainMenuDialog, EntriesFillTheGridInOrder)
{
    UiEnvironment env(2);
    MainMenuDialog menu(kEntries);
    std::vector<Placed> cells;
    DialogScript script;
    // The cells are copied while the menu is open and compared after it has closed.
    script.then([&] {
        const MyCellBox& l = menu.List();
        for (int i = 0; i < l.Count(); ++i)
            cells.push_back({l.Cell(i)->id, l.Cell(i)->firstColumn, l.Cell(i)->firstRow, l.IsSelectable(i)});
    });
    script.key(VK_ESCAPE).start();
    EXPECT_EQ(menu.DoModal(), 2);
    // Headings have id 0; the hidden entry 2 leaves no gap.
    const std::vector<std::tuple<int, uint32_t, uint32_t, bool>> expected = {
        {0, 0, 0, false}, {1, 0, 1, true},  {3, 0, 2, false}, {11, 1, 1, true},
        {12, 1, 2, true}, {0, 2, 0, false}, {30, 2, 1, true}, {31, 2, 2, true},
    };
    // The loop below indexes both lists with the same i, so a different length has to stop the
    // test here.
    ASSERT_EQ(cells.size(), expected.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::make_tuple(cells[i].id, cells[i].column, cells[i].row, cells[i].selectable),
                  expected[i]);
    }
    // Cell 0 is a heading, so cell 1 is the entry with id 1, and its id is also the number of its
    // text.
    EXPECT_EQ(menu.List().Cell(1)->GetText(), SingleLineText(1));
}

// Layout 2 is the panel and 0 the key legend. Result 1 means an entry was chosen, and only then is
// chosenId compared; 2 means the menu was left. The keys must not be empty, since the test looks
// at the last one.
struct MenuCase {
    const char* name;
    int layout;
    std::vector<UINT> keys;
    int result;
    int chosenId;
};

class MenuKeys : public testing::TestWithParam<MenuCase>
{
};

TEST_P(MenuKeys, ChooseOrBackOut)
{
    const MenuCase& c = GetParam();
    UiEnvironment env(c.layout);
    if (c.layout >= 2)
        SoftKeys::BuildPanel();
    MainMenuDialog menu(kEntries);
    DialogScript script;
    for (UINT vk : c.keys)
        script.key(vk);
    // If the keys leave the menu open, this ends it with -7, a result no case expects, so the test
    // fails instead of hanging.
    script.then([&] { menu.EndIfModal(-7); });
    script.start();
    EXPECT_EQ(menu.DoModal(), c.result);
    if (c.result == 1) {
        EXPECT_EQ(menu.List().GetCurId(), c.chosenId);
    }
    // Messages still waiting when the menu closes are handled now, before the main window's record
    // is read.
    gui::PumpMessages(false);
    const auto& got = env.main()->appMessages;
    const bool leave = std::find(got.begin(), got.end(), WM_LEAVE_IF_IDLE) != got.end();
    // Escape and Home on the panel both return 2; this message is what tells them apart. In
    // legend_home the menu is closed by the Escape that follows, and no message may arrive.
    EXPECT_EQ(leave, c.layout >= 2 && c.keys.back() == VK_HOME);
    // The soft keys are shared by all cases, so they are put back here before the next one,
    // whichever layout it uses.
    SoftKeys::DestroyPanel();
    SoftKeys::Reset();
}

// Right moves from id 1 to the same row of the next column, which is id 11. The lambda turns the
// name field into the test's name, so each name must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(MainMenuDialog, MenuKeys,
                         testing::Values(MenuCase{"panel_enter", 2, {VK_RETURN}, 1, 1},
                                         // Down passes the entry that cannot be chosen and the
                                         // heading to the second column.
                                         MenuCase{"panel_down_enter", 2, {VK_DOWN, VK_RETURN}, 1, 11},
                                         MenuCase{"panel_right_enter", 2, {VK_RIGHT, VK_RETURN}, 1, 11},
                                         MenuCase{"panel_escape", 2, {VK_ESCAPE}, 2, 0},
                                         MenuCase{"panel_home", 2, {VK_HOME}, 2, 0},
                                         MenuCase{"legend_enter", 0, {VK_RETURN}, 1, 1},
                                         // The arrows do nothing with the key legend.
                                         MenuCase{"legend_arrows", 0, {VK_DOWN, VK_RIGHT, VK_RETURN}, 1, 1},
                                         MenuCase{"legend_home", 0, {VK_HOME, VK_ESCAPE}, 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
