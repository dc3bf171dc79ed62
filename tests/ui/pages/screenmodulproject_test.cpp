// The project page base over a real project folder: the list, opening and
// closing, and the project operations of menu 1 with their refusals.

#include "ui/pages/screenmodulproject.h"

#include "device/instrument/instrumentglobals.h"
#include "files/datadisc.h"
#include "model/project/project.h"
#include "model/project/projectmanager.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "text/errortexts.h"
#include "text/langstore.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/texteditdlg.h"

#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The page base with an open project reduced to a name. Opening sets the string, releasing clears
// it, and the tests read it to see which project the base asked for.
class ProjectPage : public ScreenModulProject
{
  public:
    explicit ProjectPage(k7700::ProjectManager* manager) { SetManager(manager); }
    ~ProjectPage() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    bool IsProjectOpen() override { return !open.empty(); }
    bool OpenProject(const CString& name) override
    {
        // A project opens if its folder exists under the manager's root. Returning false is how
        // the base learns that the opening failed and that the list has to be shown.
        if (!fs::exists(fs::path(sys::wide_to_utf8(Manager()->root)) / sys::wide_to_utf8(name.str())))
            return false;
        open = name.str();
        return true;
    }
    void ShowProject() override { ++shown; }
    // Clearing the name is what makes IsProjectOpen false, whatever the argument says.
    void ReleaseProject(bool) override { open.clear(); }
    void StopMeas() override {}
    void OnMeasStopped() override {}
    void FillKeys() override
    {
        // The list exists only while no project is open, so there are no dialog keys to set
        // otherwise.
        if (SecondList())
            SetDialogKeys(false);
    }
    void FillKeysOld() override
    {
        if (SecondList())
            SetDialogKeysOld();
    }
    void UpdateTitle() override {}

    std::wstring open;
    // Counts the calls of ShowProject, so a project shown twice would be noticed.
    int shown = 0;
};

class ProjectPageTest : public uitest::KeyModelTest
{
  protected:
    void SetUp() override
    {
        uitest::KeyModelTest::SetUp();
        // The data volume stays out of the tests unless one turns it on itself; TearDown sets the
        // global value to true again.
        GlobalSettings().useFlash = false;
        root = dir / "projects";
        for (const char* name : {"Alpha", "Beta", "Gamma"}) {
            fs::create_directories(root / name);
            // The file holds its project's name, so after a copy or a rename its contents tell
            // which project they came from.
            kr7test::write_bytes(root / name / "data.bin", name);
        }
        manager.root = root.wstring();
        page = std::make_unique<ProjectPage>(&manager);
        ASSERT_TRUE(page->Create(env_->main()));
        gui::PumpMessages(false);
    }
    void TearDown() override
    {
        page.reset();
        GlobalSettings().useFlash = true;
        uitest::KeyModelTest::TearDown();
    }
    // Gives no rows when the list is closed as well as when it is empty; a test that cares about
    // the difference checks SecondList itself.
    std::vector<std::wstring> Rows() const
    {
        std::vector<std::wstring> rows;
        if (MySelectDlg* list = page->SecondList())
            for (int i = 0; i < list->Count(); ++i)
                rows.push_back(list->Cell(i)->GetText().str());
        return rows;
    }
    std::vector<std::string> Folders() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root))
            names.push_back(e.path().filename().string());
        // A directory is iterated in no fixed order, so the names are sorted to be comparable.
        // Plain files in the root would be listed too, so leftovers of a refused operation also
        // show up.
        std::sort(names.begin(), names.end());
        return names;
    }
    void Select(const wchar_t* name)
    {
        MySelectDlg* list = page->SecondList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->SetCurSel(list->FindByText(name), true));
    }
    // Answers the name dialog with each text in turn (an empty text
    // cancels), each refusal box with Enter; records the boxes' texts.
    void Naming(const std::vector<std::wstring>& names, const std::function<void()>& work)
    {
        uitest::DialogScript script;
        for (const std::wstring& name : names) {
            script.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; });
            // A refused name makes the page ask again, so a list that ends in a refusal needs a
            // final empty text: its Escape ends the asking.
            if (name.empty()) {
                script.key(VK_ESCAPE);
                continue;
            }
            script.then([name] {
                for (wchar_t c : name)
                    CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
            });
            script.key(VK_RETURN);
            // This step has no condition, because a box may or may not follow. With Beta and then
            // Alpha two, the first Enter brings a box, which is recorded and closed; the second
            // brings none, so the step does nothing and boxes holds one entry.
            script.then([this] {
                if (auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window())) {
                    boxes.push_back(box->MainText().str());
                    details.push_back(box->DetailText().str());
                    uitest::DialogScript::press(VK_RETURN);
                }
            });
        }
        // The script starts before the work, since the work opens modal dialogs that wait for the
        // script's keys.
        script.start();
        work();
        gui::PumpMessages(false);
    }

    MainLogCapture log;
    kr7test::TempDir dir;
    fs::path root;
    k7700::ProjectManagerForDirectories manager;
    std::unique_ptr<ProjectPage> page;
    // Filled in step with details by Naming, so the same index belongs to the same box. Some tests
    // add main texts alone.
    std::vector<std::wstring> boxes;
    std::vector<std::wstring> details; // of the boxes Naming answered
};

TEST_P(ProjectPageTest, ListsTheProjectsAndOpensAndClosesOne)
{
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Alpha", L"Beta", L"Gamma"}));
    uitest::save_screenshot(env_->Screen(), panel() ? "project_list_panel" : "project_list_keylegend");
    CString text = L"Beta";
    page->OnDialog2Result(1, ScreenModulProject::kProjectList, 2, 1, text);
    EXPECT_EQ(page->open, L"Beta");
    EXPECT_EQ(page->GetName(), CString(L"Beta"));
    EXPECT_EQ(page->shown, 1);
    // Opening a project closes the list.
    EXPECT_EQ(page->SecondList(), nullptr);
    // F9 closes the project and returns to the list on its row; the page
    // stays.
    EXPECT_TRUE(page->OnKeyBack());
    EXPECT_TRUE(page->open.empty());
    ASSERT_NE(page->SecondList(), nullptr);
    EXPECT_EQ(page->SecondList()->GetCurText(), CString(L"Beta"));
    // No message reached the main window, so Back was used up by closing the project.
    EXPECT_TRUE(env_->main()->appMessages.empty());
}

// The list's title and key texts are those of the language of now: a list
// opened after a change of language shows the new texts.
TEST_P(ProjectPageTest, TheListsTextsFollowTheLanguage)
{
    const fs::path file = dir / "CZE.txt";
    // FF FE is the byte order mark of little-endian UTF-16, the encoding of the text after it.
    kr7test::write_bytes(file,
                         "\xFF\xFE" + sys::wide_to_utf16le(L"[MenuProject]\r\nProjectList=Seznam\r\n\r\n"
                                                           L"[Buttons]\r\nOk=Potvrdit\r\n"));
    lang::language_store().Load(file.wstring(), std::wstring());
    page->CloseSecondDialog(true);
    page->FillProjectList();
    MySelectDlg* list = page->SecondList();
    ASSERT_NE(list, nullptr);
    // The list holds pointers to its texts, so they are checked before the comparisons read
    // through them.
    ASSERT_NE(list->hint, nullptr);
    ASSERT_NE(list->okText, nullptr);
    EXPECT_EQ(*list->hint, CString(L"Seznam"));
    EXPECT_EQ(*list->okText, CString(L"Potvrdit"));
    // The store is global, so the test's texts are unloaded before other tests run. The list
    // opened next must follow this change as well.
    lang::language_store().Load(std::wstring(), std::wstring());
    page->CloseSecondDialog(true);
    page->FillProjectList();
    ASSERT_NE(page->SecondList(), nullptr);
    // Compared with the text the store gives now, not with a literal, so the check does not depend
    // on the wording.
    EXPECT_EQ(*page->SecondList()->hint, CString(lang::MenuProject::ProjectList()));
}

TEST_P(ProjectPageTest, CopyAsksAgainAfterARefusalAndKeepsTheSource)
{
    Select(L"Alpha");
    Naming({L"Beta", L"Alpha two"}, [this] { page->CopySelected(); });
    // One box for two names: Beta was refused and Alpha two accepted.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], lang::Messages::ErrCopyingProject());
    EXPECT_EQ(details[0], ErrorCodeText(9).str()); // name taken
    EXPECT_EQ(Folders(), (std::vector<std::string>{"Alpha", "Alpha two", "Beta", "Gamma"}));
    // The copy holds Alpha's contents, and Beta, whose name was refused, still has its own.
    EXPECT_EQ(kr7test::read_bytes(root / "Alpha two" / "data.bin"), "Alpha");
    EXPECT_EQ(kr7test::read_bytes(root / "Beta" / "data.bin"), "Beta");
    EXPECT_EQ(page->SecondList()->GetCurText(), CString(L"Alpha two"));
}

TEST_P(ProjectPageTest, AnInvalidNameIsRefusedAndAskedAgain)
{
    Select(L"Beta");
    // The slash would make the name a path of two parts. The empty text then cancels the second
    // asking.
    Naming({L"x/y", L""}, [this] { page->RenameSelected(); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], lang::Messages::ErrRenamingProject());
    // A different code from the 9 of a taken name, so the user is told which of the two is wrong.
    EXPECT_EQ(details[0], ErrorCodeText(12).str());
    EXPECT_EQ(Folders(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

TEST_P(ProjectPageTest, RenameRefusesATakenNameAndALockedProject)
{
    Select(L"Gamma");
    Naming({L"Alpha", L""}, [this] { page->RenameSelected(); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], lang::Messages::ErrRenamingProject());
    EXPECT_EQ(details[0], ErrorCodeText(9).str());
    EXPECT_EQ(Folders(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

    // Returns 0 when the lock was made; without it the refusal below would not be tested.
    ASSERT_EQ(k7700::ProjectAnalyser::CreateLock(manager.root, L"Gamma"), 0);
    Select(L"Gamma");
    uitest::DialogScript script;
    // Waits for whatever modal window comes. If the name dialog opened in place of the refusal,
    // the cast would give null, nothing would be recorded and the count of boxes below would fail.
    script.when([] { return gui::current_modal_window() != nullptr; })
        .then([this] {
            if (auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window()))
                boxes.push_back(box->MainText().str());
        })
        .key(VK_RETURN)
        .start();
    page->RenameSelected();
    ASSERT_EQ(boxes.size(), 2u);
    // The lock is reported before a name is asked for, with the reason as the main text and not as
    // a detail under a heading.
    EXPECT_EQ(boxes[1], ErrorCodeText(k7700::kProjectLocked).str());
    EXPECT_TRUE(fs::exists(root / "Gamma" / "data.bin"));
}

TEST_P(ProjectPageTest, RenameMovesTheFolder)
{
    Select(L"Beta");
    Naming({L"Delta"}, [this] { page->RenameSelected(); });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Folders(), (std::vector<std::string>{"Alpha", "Delta", "Gamma"}));
    // The old contents under the new name show that the folder was moved, not created afresh.
    EXPECT_EQ(kr7test::read_bytes(root / "Delta" / "data.bin"), "Beta");
    EXPECT_EQ(page->SecondList()->GetCurText(), CString(L"Delta"));
}

TEST_P(ProjectPageTest, DeleteAndClearAskFirstAndSkipALockedProject)
{
    MySelectDlg* list = page->SecondList();
    // No row marked: the current one is not taken, nothing is asked.
    Select(L"Beta");
    // Deletion works on the marked rows, so a row that is merely current must not be lost.
    page->DeleteChecked();
    gui::PumpMessages(false);
    EXPECT_EQ(Folders(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

    list->SetChecked(list->FindByText(L"Alpha"), true);
    list->SetChecked(list->FindByText(L"Gamma"), true);
    ASSERT_EQ(k7700::ProjectAnalyser::CreateLock(manager.root, L"Gamma"), 0);
    uitest::DialogScript script;
    // Two boxes are expected: the question, then the report that something could not be deleted.
    for (int i = 0; i < 2; ++i)
        script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([this] {
                boxes.push_back(dynamic_cast<CMsgDlg*>(gui::current_modal_window())->MainText().str());
            })
            .key(VK_RETURN);
    script.start();
    page->DeleteChecked();
    ASSERT_EQ(boxes.size(), 2u);
    // The question counts the marked rows, the locked Gamma included, because the lock comes into
    // play after the answer.
    EXPECT_EQ(boxes[0], L"Delete (2 items)?");
    EXPECT_EQ(boxes[1], lang::Messages::CannotDeleteItems());
    // Alpha is deleted and the locked Gamma is kept; Beta was current at the start but not marked.
    EXPECT_EQ(Folders(), (std::vector<std::string>{"Beta", "Gamma"}));
    EXPECT_TRUE(fs::exists(root / "Gamma" / "data.bin"));
}

// With the data volume in use a project's copy there follows its rename and
// goes with its deletion; a copy of another project stays.
TEST_P(ProjectPageTest, TheDataVolumesCopyFollowsARenameAndADeletion)
{
    kr7test::TempDir disc;
    // Points the data volume at a temporary folder for the length of this test.
    setenv("KR7_DATA_DISC", disc.path().c_str(), 1);
    const bool savedUse = data_disc_settings().useFlash;
    // Both switches are turned on here, and both are put back at the end.
    data_disc_settings().useFlash = true;
    GlobalSettings().useFlash = true;
    // Names the folder on the volume that holds this manager's projects, so a copy of Beta is
    // expected in Shapes/Beta.
    manager.flashFolder = L"Shapes";
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        fs::create_directories(disc.path() / "Shapes" / name);
        kr7test::write_bytes(disc.path() / "Shapes" / name / "data.bin", name);
    }
    auto discFolders = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(disc.path() / "Shapes"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    Select(L"Beta");
    Naming({L"Delta"}, [this] { page->RenameSelected(); });
    EXPECT_EQ(discFolders(), (std::vector<std::string>{"Alpha", "Delta", "Gamma"}));
    EXPECT_EQ(kr7test::read_bytes(disc.path() / "Shapes" / "Delta" / "data.bin"), "Beta");

    Select(L"Alpha");
    // Selecting the row is not enough, as deletion goes by the marks.
    page->SecondList()->SetChecked(page->SecondList()->FindByText(L"Alpha"), true);
    uitest::DialogScript script;
    script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; }).key(VK_RETURN);
    script.start();
    page->DeleteChecked();
    gui::PumpMessages(false);
    EXPECT_EQ(Folders(), (std::vector<std::string>{"Delta", "Gamma"}));
    // The copy of Alpha went with its project, while Gamma's, which was not marked, is still
    // there.
    EXPECT_EQ(discFolders(), (std::vector<std::string>{"Delta", "Gamma"}));

    // The settings and the environment belong to the whole process, so they are put back before
    // the next test.
    data_disc_settings().useFlash = savedUse;
    GlobalSettings().useFlash = false;
    unsetenv("KR7_DATA_DISC");
}

TEST_P(ProjectPageTest, ClearEmptiesTheMarkedProjectsOnly)
{
    MySelectDlg* list = page->SecondList();
    list->SetChecked(list->FindByText(L"Beta"), true);
    uitest::DialogScript script;
    script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
        .then([this] {
            boxes.push_back(dynamic_cast<CMsgDlg*>(gui::current_modal_window())->MainText().str());
        })
        .key(VK_RETURN)
        .start();
    page->ClearChecked();
    ASSERT_EQ(boxes.size(), 1u);
    // With one project marked the question gives its name; with several it gives their number.
    EXPECT_EQ(boxes[0], L"Clear Beta?");
    // Clearing removes the contents and keeps the folder, so the project stays in the list.
    EXPECT_TRUE(fs::exists(root / "Beta"));
    EXPECT_FALSE(fs::exists(root / "Beta" / "data.bin"));
    EXPECT_TRUE(fs::exists(root / "Alpha" / "data.bin"));
}

// A project that cannot be cleared (locked) is said, headed as a failed
// clear; the next marked project is cleared all the same.
TEST_P(ProjectPageTest, AClearThatFailsGoesOnWithTheNextProject)
{
    MySelectDlg* list = page->SecondList();
    list->SetChecked(list->FindByText(L"Alpha"), true);
    list->SetChecked(list->FindByText(L"Beta"), true);
    ASSERT_EQ(k7700::ProjectAnalyser::CreateLock(manager.root, L"Alpha"), 0);
    uitest::DialogScript script;
    // One step for the question and one for the failure of Alpha; clearing Beta brings no box.
    for (int i = 0; i < 2; ++i)
        script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([this] {
                auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
                boxes.push_back(box->MainText().str());
                details.push_back(box->DetailText().str());
            })
            .key(VK_RETURN);
    script.start();
    page->ClearChecked();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], L"Clear (2 items)?");
    EXPECT_EQ(boxes[1], lang::Messages::ErrClearingProject());
    // Index 1 is the failure, as index 0 holds the question's texts.
    EXPECT_EQ(details[1], ErrorCodeText(k7700::kProjectLocked).str());
    EXPECT_TRUE(fs::exists(root / "Alpha" / "data.bin"));
    // Alpha comes first in the list and fails, so an emptied Beta shows that the work went on
    // after the error.
    EXPECT_FALSE(fs::exists(root / "Beta" / "data.bin"));
}

TEST_P(ProjectPageTest, MenuRowsFollowTheMarks)
{
    MySelectDlg* list = page->SecondList();
    list->SetChecked(0, true);
    list->SetChecked(1, true);
    ASSERT_TRUE(page->OnKeyMenu1());
    MyListBox* open = page->MenuList();
    ASSERT_NE(open, nullptr);
    // Copy and rename need a single project; delete works on the marked.
    std::vector<std::pair<int, bool>> rows;
    for (int i = 0; i < open->Count(); ++i)
        rows.push_back({open->GetId(i), open->IsSelectable(i)});
    // Ids and states are compared together, in menu order: with two projects marked, 5 and 6 are
    // off while 7 and 8 stay on.
    EXPECT_EQ(rows, (std::vector<std::pair<int, bool>>{{5, false}, {6, false}, {7, true}, {8, true}}));
}

TEST_P(ProjectPageTest, AStartNameThatDoesNotExistShowsTheList)
{
    // The fixture's page is already created, and the start name has to be set before Create, so a
    // fresh page takes its place.
    page.reset();
    page = std::make_unique<ProjectPage>(&manager);
    page->startArgument = L"Nope";
    ASSERT_TRUE(page->Create(env_->main()));
    // OpenProject finds no folder called Nope and returns false, so no project is open and the
    // three rows are shown.
    EXPECT_TRUE(page->open.empty());
    EXPECT_EQ(Rows().size(), 3u);
}

// Runs each test once for each entry of kLayouts, as the keys and menus differ between layouts.
INSTANTIATE_TEST_SUITE_P(Layouts, ProjectPageTest, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

} // namespace
