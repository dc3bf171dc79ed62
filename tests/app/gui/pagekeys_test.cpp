// The key tables of the program's pages in the running window, in the three
// layouts: on the project lists every key that acts says what it does, and
// the list's menu key opens the menu its legend names.
//
// With KR7_SCREENSHOTS=<folder> the tests write PNGs of each state.

#include "text/langtexts.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenmodulproject.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/mystatusbar.h"

#include "tests/modules/modulwindow.h"
#include "tests/ui/key_table.h"

namespace
{

using modultest::ModulWindow;
const std::vector<std::string> kNone;

class PageKeys : public ModulWindow
{
  protected:
    void SetUp() override
    {
        ModulWindow::SetUp();
        // No data volume to import from or export to.
        GlobalSettings().useFlash = false;
        GlobalSettings().exportQuestion = false;
    }
};

TEST_P(PageKeys, AProjectListsMenuKeyShowsItsLegendAndOpensItsMenu)
{
    StartWindow();
    for (const int32_t type : {MODUL_RECORDER, MODUL_BALANCER, MODUL_OWX, MODUL_WAVANIMATION}) {
        SCOPED_TRACE(type);
        Screen* page = SwitchTo<Screen>(type);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->SecondList() != nullptr || page->DialogList() != nullptr);
        EXPECT_EQ(uitest::silent_keys(panel()), kNone);
        // The list says what it lists.
        std::vector<std::wstring> titles;
        for (int item = 0; item <= page->KeyStrip1().GetLastItem(); ++item)
            if (const CString* text = page->KeyStrip1().GetTextRef(item, CMyStatusBar::kLeft))
                titles.push_back(text->str());
        titles.push_back(page->KeyStrip2().overlayText.str()); // the panel's second strip
        EXPECT_NE(std::find(titles.begin(), titles.end(), lang::MenuProject::ProjectList()), titles.end());
        const UINT menu = uitest::key_showing(lang::Menu::Project(), panel());
        ASSERT_NE(menu, 0u);
        Press(menu);
        ASSERT_NE(page->MenuList(), nullptr);
        EXPECT_GT(page->MenuList()->Count(), 0);
        SettledScreenshot("list_menu_" + std::to_string(type));
        Press(VK_ESCAPE);
        EXPECT_EQ(page->MenuList(), nullptr);
        EXPECT_EQ(uitest::silent_keys(panel()), kNone);
        dialog_->PostMessage(WM_SWITCH_SCREEN, 0, 0);
        gui::PumpMessages(false);
    }
}

TEST_P(PageKeys, TheDeflectionShapeListsMenuMakesANewProject)
{
    StartWindow();
    Screen* page = SwitchTo<Screen>(MODUL_OWX);
    ASSERT_NE(page, nullptr);
    const UINT menu = uitest::key_showing(lang::Menu::Project(), panel());
    ASSERT_NE(menu, 0u);
    Press(menu);
    MyListBox* entries = page->MenuList();
    ASSERT_NE(entries, nullptr);
    ASSERT_GE(entries->Count(), 1);
    EXPECT_EQ(entries->GetId(0), ScreenModulProject::kNew);
    EXPECT_TRUE(entries->IsSelectable(0));
    entries->SetCurSel(0, true);
    // The name offered is taken.
    std::wstring name;
    RunDialog(VK_RETURN, [&name](uitest::DialogScript& s) {
        s.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
            .then(
                [&name] { name = dynamic_cast<CTextEditDlg*>(gui::current_modal_window())->GetText().str(); })
            .key(VK_RETURN);
    });
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(fs::is_directory(fs::path(sys::wide_to_utf8(k7700::app_paths().work_dir)) / "KR7owx" /
                                 sys::wide_to_utf8(name)));
    ASSERT_NE(page->SecondList(), nullptr);
    EXPECT_EQ(page->SecondList()->GetCurText(), CString(name.c_str()));
    SettledScreenshot("owx_new_project");
}

INSTANTIATE_TEST_SUITE_P(Layouts, PageKeys, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Layout" + std::to_string(info.param);
                         });

} // namespace
