// The deflection-shape page's project list in the running window, with the
// data disc in use: the geometry files a PC put on the disc (in its root or
// in the module's folder there) become projects when the page is opened
// from the launcher, each with the file as its model; a new project opens
// by keys with its settings dialog, keeps the files it was given, and opens
// again without the dialog.
//
// With KR7_SCREENSHOTS=<folder> the test writes PNGs of the list and of the
// opened project.

#include "modules/owx/gui/screenmodulowx.h"

#include "files/datadisc.h"
#include "modules/owx/gui/owxdialog.h"
#include "modules/owx/gui/owxwindow.h"
#include "modules/owx/owxmodel.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/pages/screenlauncher.h"

#include "tests/modules/modulwindow.h"

#include <cstdlib>

namespace
{

namespace fs = std::filesystem;
using modultest::ModulWindow;

// A beam of three points measured along z at each end and across at the
// middle.
owx::Model Beam()
{
    owx::Model m;
    m.vertices = {{"a", 0, 0, 0}, {"b", 1, 0, 0}, {"c", 2, 0, 0}};
    m.edges = {{"a", "b"}, {"b", "c"}};
    m.directions = {{1, "a", 0.0, 1.5707963267948966}, {2, "b", 0.0, 0.0}, {3, "c", 0.0, 1.5707963267948966}};
    return m;
}

class OwxProjectList : public ModulWindow
{
  protected:
    void SetUp() override
    {
        ModulWindow::SetUp();
        setenv("KR7_DATA_DISC", disc_.path().c_str(), 1);
        discWasUsed_ = data_disc_settings().useFlash;
        GlobalSettings().useFlash = true;
        GlobalSettings().exportQuestion = false;
        data_disc_settings().useFlash = true;
    }
    void TearDown() override
    {
        ModulWindow::TearDown();
        data_disc_settings().useFlash = discWasUsed_;
        GlobalSettings().exportQuestion = true;
        unsetenv("KR7_DATA_DISC");
    }

    ScreenLauncher* Launcher() { return dynamic_cast<ScreenLauncher*>(dialog_->Launcher()); }
    ScreenModulOWX* Page() { return dynamic_cast<ScreenModulOWX*>(dialog_->Page()); }
    static fs::path Root() { return fs::path(sys::wide_to_utf8(k7700::app_paths().work_dir)) / "KR7owx"; }

    // The arrows from the focused icon to the page's icon, then Enter.
    void OpenByKeys()
    {
        const auto& icons = Launcher()->Icons();
        int target = -1;
        for (size_t i = 0; i < icons.size(); ++i)
            if (icons[i]->GetDlgCtrlID() == MODUL_OWX)
                target = static_cast<int>(i);
        ASSERT_GE(target, 0);
        for (int steps = 0; Launcher()->FocusedIndex() != target && steps < 40; ++steps)
            Press(VK_RIGHT);
        ASSERT_EQ(Launcher()->FocusedIndex(), target);
        Press(VK_RETURN);
        ASSERT_NE(Page(), nullptr);
    }
    std::vector<std::wstring> Rows()
    {
        std::vector<std::wstring> out;
        if (MySelectDlg* list = Page()->SecondList())
            for (int i = 0; i < list->Count(); ++i)
                out.push_back(list->Cell(i)->GetText().str());
        return out;
    }
    // Down the list to the row by keys.
    void WalkTo(const wchar_t* name)
    {
        MySelectDlg* list = Page()->SecondList();
        ASSERT_NE(list, nullptr);
        const int row = list->FindByText(name);
        ASSERT_GE(row, 0);
        for (int steps = 0; list->CurIndex() != row && steps <= list->Count(); ++steps)
            Press(list->CurIndex() < row ? VK_DOWN : VK_UP);
        ASSERT_EQ(list->CurIndex(), row);
    }

    kr7test::TempDir disc_;
    bool discWasUsed_ = false;
};

TEST_P(OwxProjectList, AGeometryOnTheDataDiscBecomesAProjectThatOpensAndIsKept)
{
    const std::string mesh = owx::ModelToJson(Beam()).toStyledString();
    kr7test::write_bytes(disc_.path() / "Pump.owx", mesh);
    fs::create_directories(disc_.path() / "KR7owx");
    kr7test::write_bytes(disc_.path() / "KR7owx" / "Fan.owx", mesh);
    StartWindow();
    OpenByKeys();

    // Both files were moved into new project folders as their models.
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Fan", L"Pump"}));
    EXPECT_FALSE(fs::exists(disc_.path() / "Pump.owx"));
    EXPECT_FALSE(fs::exists(disc_.path() / "KR7owx" / "Fan.owx"));
    const fs::path pump = Root() / "Pump";
    EXPECT_EQ(kr7test::read_bytes(pump / "mesh"), mesh);
    EXPECT_EQ(kr7test::read_bytes(Root() / "Fan" / "mesh"), mesh);
    SettledScreenshot("owx_imported_list");

    // Enter opens the new project: its files are written and the settings
    // dialog asks for the measurement, kept as offered.
    WalkTo(L"Pump");
    RunDialog(VK_RETURN, [](uitest::DialogScript& s) {
        s.when([] {
             return dynamic_cast<owx::OwxDialog*>(gui::current_modal_window()) != nullptr;
         }).key(VK_LEFT);
    });
    ScreenModulOWX* page = Page();
    ASSERT_NE(page->View(), nullptr);
    EXPECT_EQ(page->GetName(), CString(L"Pump"));
    EXPECT_EQ(page->View()->GetModel().directions.size(), 3u);
    EXPECT_EQ(page->View()->GetSelection(), std::vector<int>{1});
    EXPECT_TRUE(fs::exists(pump / "owx"));
    EXPECT_TRUE(fs::exists(pump / "script"));
    SettledScreenshot("owx_imported_open");

    // Closed, it is listed on its row; opened again it is no longer new.
    Press(VK_ESCAPE);
    ASSERT_EQ(page->View(), nullptr);
    ASSERT_NE(page->SecondList(), nullptr);
    EXPECT_EQ(page->SecondList()->GetCurText(), CString(L"Pump"));
    EXPECT_EQ(kr7test::read_bytes(pump / "mesh"), mesh);
    bool askedAgain = false;
    uitest::DialogScript unexpected;
    unexpected.when([] { return gui::current_modal_window() != nullptr; })
        .then([&askedAgain] { askedAgain = true; })
        .key(VK_ESCAPE);
    unexpected.start();
    Press(VK_RETURN);
    EXPECT_FALSE(askedAgain);
    ASSERT_NE(page->View(), nullptr);
    EXPECT_EQ(page->View()->GetModel().directions.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, OwxProjectList, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

} // namespace
