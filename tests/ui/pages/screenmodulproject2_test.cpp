// The project page whose open project is a window of the module: opening a
// project from the list hands the window the page's keys and menus, Back
// closes it unless it keeps itself open, a window that fails to open leaves
// the list with the error shown, and "New" creates a project under the
// proposed or a typed name.

#include "ui/pages/screenmodulproject2.h"

#include "device/instrument/instrumentglobals.h"
#include "files/utilserror.h"
#include "model/project/projectmanager.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "text/errortexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/texteditdlg.h"

#include "tests/ui/dialog_script.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs2 = std::filesystem;

// Records what the page hands it.
class RecordingProjectWnd : public Project2Wnd
{
  public:
    // The record is borrowed, not owned. It belongs to the page, so what a window noted can still
    // be read after that window is gone.
    RecordingProjectWnd(ScreenModulProject2* page, const CString& name, std::vector<std::string>* calls)
        : Project2Wnd(page, name), calls_(calls)
    {
    }
    void OnOpened() override { calls_->push_back("opened"); }
    CString GetTitle2() override { return L"second title"; }
    bool OnKeyMenu3() override { return note("menu3"); }
    bool OnKey(UINT vk) override { return note("key " + std::to_string(vk)); }
    bool OnKeyTab() override { return note("tab"); }
    bool OnKeyF10() override { return note("f10"); }
    bool OnKeyF2() override { return note("f2"); }
    bool OnKeyF3() override { return note("f3"); }
    bool OnKeyEscape() override
    {
        // Noted whether or not the window handles the key, so a test can see that the window was
        // asked before the page acted.
        calls_->push_back("escape");
        return escapeHandled;
    }
    bool KeepOpen() override { return keepOpen; }

    bool keepOpen = false;
    bool escapeHandled = false;

  private:
    // Returns true so that the page takes the key as handled by the window.
    bool note(const std::string& what)
    {
        calls_->push_back(what);
        return true;
    }
    std::vector<std::string>* calls_;
};

// The page under test, with the parts a module supplies filled in: a folder, a stem for new names
// and a maker of windows. The page and its windows write to the same list, so one comparison
// checks the order of events across both.
class WindowProjectPage : public ScreenModulProject2
{
  public:
    explicit WindowProjectPage(k7700::ProjectManager* manager) { SetManager(manager); }
    ~WindowProjectPage() override
    {
        // Closing has to happen here and not in a base destructor: OnProjectClosed is virtual and
        // writes to calls, and both this override and that list are gone once this destructor has
        // ended.
        CloseCurrentProject(true);
        if (m_hWnd)
            DestroyWindow();
    }
    std::wstring GetModuleFolder() override { return L"KR7test"; }
    CString GetDefaultProjectName() override { return L"Pump"; }
    std::unique_ptr<Project2Wnd> OpenProjectWindow(const CString& name) override
    {
        // Stands for a project whose window cannot be built. Its folder does exist, so the failure
        // comes from this throw, and the first text is the one expected as the detail of the error
        // box.
        if (name == CString(L"Broken"))
            throw utils::UtilsError(L"The script cannot be read", L"");
        return std::make_unique<RecordingProjectWnd>(this, name, &calls);
    }
    void OnProjectClosed() override { calls.push_back("closed"); }
    // Null when no window is open, since a dynamic_cast of a null pointer gives null, so it also
    // serves as the test for an open project.
    RecordingProjectWnd* Shown() const { return dynamic_cast<RecordingProjectWnd*>(Window()); }

    std::vector<std::string> calls;
};

class WindowProjectPageTest : public uitest::KeyModelTest
{
  protected:
    void SetUp() override
    {
        uitest::KeyModelTest::SetUp();
        // The setting is global and outlives the fixture, so TearDown sets it to true again.
        GlobalSettings().useFlash = false;
        root = dir / "projects";
        for (const char* name : {"Alpha", "Broken", "Pump01"})
            fs2::create_directories(root / name);
        manager.root = root.wstring();
        page = std::make_unique<WindowProjectPage>(&manager);
        ASSERT_TRUE(page->Create(env_->main()));
        gui::PumpMessages(false);
        // Drops whatever creating the page recorded, so that a test can compare the whole list
        // from its first entry.
        page->calls.clear();
    }
    void TearDown() override
    {
        // The page goes before the base fixture is taken down, while the main window it was
        // created in is still set up.
        page.reset();
        GlobalSettings().useFlash = true;
        uitest::KeyModelTest::TearDown();
    }
    void Choose(const wchar_t* name)
    {
        CString text = name;
        // Calls the handler as the list would on a choice. The two zeros are the same for
        // whichever name is given, so the text alone decides what is opened.
        page->OnDialog2Result(1, ScreenModulProject::kProjectList, 0, 0, text);
    }
    // Records the text of every message box and closes it with Enter.
    void TakeBoxes(uitest::DialogScript& script)
    {
        // Both texts are read before Enter is pressed, because the box is gone afterwards.
        script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([this] {
                auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
                boxes.push_back(box->MainText().str());
                details.push_back(box->DetailText().str());
            })
            .key(VK_RETURN);
    }

    MainLogCapture log;
    kr7test::TempDir dir;
    fs2::path root;
    k7700::ProjectManagerForDirectories manager;
    // Declared after the manager it points to, so members are destroyed in the right order even
    // without the reset in TearDown.
    std::unique_ptr<WindowProjectPage> page;
    std::vector<std::wstring> boxes, details;
};

TEST_P(WindowProjectPageTest, TheOpenProjectsWindowTakesTheKeysAndBackClosesIt)
{
    Choose(L"Alpha");
    RecordingProjectWnd* window = page->Shown();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(page->GetName(), CString(L"Alpha"));
    // The list is closed while a project's window is shown; closing the project must bring it
    // back.
    EXPECT_EQ(page->SecondList(), nullptr);
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(page->KeyStrip1().GetTextRef(0, CMyStatusBar::kLeft)->str(), L"Alpha");
    EXPECT_EQ(page->KeyStrip1().GetTextRef(1, CMyStatusBar::kLeft)->str(), L"second title");

    page->OnKeyMenu3();
    page->OnKeyTab();
    page->OnKeyF2();
    page->OnKeyF3();
    page->OnKeyF10();
    page->OnKey(VK_LEFT);
    // The whole sequence is compared, so a key that is lost, delivered twice or passed to the
    // wrong handler fails here. VK_LEFT has no handler of its own and arrives through OnKey with
    // its code.
    EXPECT_EQ(page->calls, (std::vector<std::string>{"opened", "menu3", "tab", "f2", "f3", "f10",
                                                     "key " + std::to_string(VK_LEFT)}));

    // A window that keeps itself open stays; Escape it handles stays too.
    window->keepOpen = true;
    // Back counts as handled even though nothing closes.
    EXPECT_TRUE(page->OnKeyBack());
    EXPECT_EQ(page->Shown(), window);
    window->keepOpen = false;
    // With keepOpen false again, the window's own answer to Escape is the one thing that can hold
    // the project open.
    window->escapeHandled = true;
    EXPECT_TRUE(page->OnKeyEscape());
    EXPECT_EQ(page->Shown(), window);

    // Escape the window leaves to the page closes the project, back on its row.
    window->escapeHandled = false;
    page->calls.clear();
    EXPECT_TRUE(page->OnKeyEscape());
    EXPECT_EQ(page->Window(), nullptr);
    // The window is asked first and the page closes the project after it declines.
    EXPECT_EQ(page->calls, (std::vector<std::string>{"escape", "closed"}));
    ASSERT_NE(page->SecondList(), nullptr);
    EXPECT_EQ(page->SecondList()->GetCurText(), CString(L"Alpha"));
}

TEST_P(WindowProjectPageTest, AWindowThatCannotOpenShowsWhyAndTheListStays)
{
    uitest::DialogScript script;
    // The script must be running before the choice: a modal box waits for input, and the script's
    // Enter is what ends it.
    TakeBoxes(script);
    script.start();
    Choose(L"Broken");
    gui::PumpMessages(false);
    EXPECT_EQ(page->Window(), nullptr);
    // The name is cleared after the failure, so the page does not pass for one with a project
    // open.
    EXPECT_TRUE(page->GetName().IsEmpty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], lang::Messages::ErrOpeningProject());
    EXPECT_EQ(details[0], L"The script cannot be read");
    ASSERT_NE(page->SecondList(), nullptr);
    EXPECT_TRUE(fs2::exists(root / "Broken"));
}

TEST_P(WindowProjectPageTest, EveryRowShowsWhenItsProjectsFolderLastChanged)
{
    std::tm changed{};
    // Years count from 1900 and months from 0, so 121 and 2 mean March 2021.
    changed.tm_year = 2021 - 1900;
    changed.tm_mon = 2;
    changed.tm_mday = 4;
    changed.tm_hour = 12;
    // A negative value leaves it to mktime to find out whether summer time applies.
    changed.tm_isdst = -1;
    const std::time_t when = std::mktime(&changed);
    const struct utimbuf times {
        when, when
    };
    ASSERT_EQ(::utime((root / "Pump01").c_str(), &times), 0);
    // The list was filled in SetUp, before the folder's time was changed, so it has to be read
    // again.
    page->FillProjectList();
    MySelectDlg* list = page->SecondList();
    ASSERT_NE(list, nullptr);
    const int row = list->FindByText(CString(L"Pump01"));
    ASSERT_GE(row, 0);
    // Looks for the year alone, which leaves the date format free. The folder was created moments
    // ago, so 2021 can come from nothing but the time set above.
    EXPECT_NE(list->Row(row)->subText.str().find(L"2021"), std::wstring::npos)
        << list->Row(row)->subText.str();
}

TEST_P(WindowProjectPageTest, NewProposesTheFirstFreeNumberAndRefusesATakenNameUnderItsHeading)
{
    // The proposal skips Pump01; a taken name is refused and asked again.
    std::vector<std::wstring> proposals;
    uitest::DialogScript script;
    // The steps run in the order they are queued: name dialog with Alpha, refusal box, name dialog
    // with Rotor.
    for (const wchar_t* typed : {L"Alpha", L"Rotor"}) {
        script.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
            .then([&proposals, typed] {
                auto* entry = dynamic_cast<CTextEditDlg*>(gui::current_modal_window());
                // Read before typing, while the field still holds the proposal.
                proposals.push_back(entry->GetText().str());
                for (const wchar_t* c = typed; *c != 0; ++c)
                    CWnd::GetFocus()->PostMessage(WM_CHAR, *c, 0);
            })
            .key(VK_RETURN);
        // The taken name alone brings up a box, so its step is queued between the two name steps.
        // After Rotor no box is expected.
        if (std::wstring(typed) == L"Alpha")
            TakeBoxes(script);
    }
    script.start();
    CString text;
    page->OnMenu1Item(0, WindowProjectPage::kNew, text);
    gui::PumpMessages(false);
    ASSERT_FALSE(proposals.empty());
    // Pump01 exists in the root, so 02 is the first number free.
    EXPECT_EQ(proposals[0], L"Pump02");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], lang::Messages::ErrCreatingProject());
    EXPECT_EQ(details[0], ErrorCodeText(9).str());
    EXPECT_TRUE(fs2::is_directory(root / "Rotor"));
    ASSERT_NE(page->SecondList(), nullptr);
    // The new project is not opened; the list stays and its row becomes the current one.
    EXPECT_EQ(page->SecondList()->GetCurText(), CString(L"Rotor"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, WindowProjectPageTest, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
