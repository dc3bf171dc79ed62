// The profile list of a page: its rows from the profile folder, creating a
// profile under a typed name, deleting one with F3, and the names that would
// leave the profile folder.

#include "app/iniconfig.h"
#include "platform/gui/msgloop.h"
#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenservices.h"

#include "tests/ui/test_page.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

namespace
{

using uitest::DialogScript;
using uitest::TestPage;

std::wstring wide(const std::filesystem::path& p)
{
    return sys::utf8_to_wide(p.string());
}

// A page in the panel layout over a settings store in a temporary folder;
// names typed into the text entry come from `typed`, and every message box
// is answered and remembered.
class ProfileTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        env_ = std::make_unique<uitest::UiEnvironment>(2);
        SoftKeys::BuildPanel();
        profiles = dir / "profiles";
        std::filesystem::create_directories(profiles);
        GlobalConfig().SetPaths(wide(dir / "KR7.cfg"), wide(profiles));
        GlobalConfig().SetProfileName(L"");
        SetTextEntryDialog([this](const CString&, CString& text, int, const CString&) {
            if (typed.empty())
                return false;
            text = typed.front();
            typed.pop_front();
            return true;
        });
        page = std::make_unique<TestPage>();
        ASSERT_TRUE(page->Create(env_->main()));
    }
    void TearDown() override
    {
        page.reset();
        SetTextEntryDialog(nullptr);
        GlobalConfig().SetPaths(std::wstring(), std::wstring());
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        env_.reset();
    }

    // The list as main-menu action 7 opens it; the keys follow as after
    // every key.
    void OpenProfiles()
    {
        page->RunProfilesList();
        page->RefreshKeys();
    }

    void Touch(const std::string& name) { kr7test::write_bytes(profiles / name, "x"); }

    std::vector<std::wstring> Rows() const
    {
        std::vector<std::wstring> rows;
        for (int i = 0; i < page->DialogList()->Count(); ++i)
            rows.push_back(page->DialogList()->Cell(i)->GetText().str());
        return rows;
    }

    // Runs `work` while the next message boxes are answered with `answers`
    // (one key each); the texts of the boxes are kept.
    void Answering(std::vector<UINT> answers, const std::function<void()>& work)
    {
        DialogScript script;
        for (UINT key : answers) {
            script.when([] { return gui::current_modal_window() != nullptr; }).then([this] {
                if (auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window()))
                    boxes.push_back(box->MainText().str() + L"|" + box->DetailText().str());
            });
            script.key(key);
        }
        script.start();
        work();
        gui::PumpMessages(false);
    }

    kr7test::TempDir dir;
    std::filesystem::path profiles;
    std::unique_ptr<uitest::UiEnvironment> env_;
    std::unique_ptr<TestPage> page;
    std::deque<CString> typed;
    std::vector<std::wstring> boxes;
};

TEST_F(ProfileTest, TheListShowsTheSaveRowsFactoryAndTheProfileFiles)
{
    OpenProfiles();
    EXPECT_EQ(Rows(),
              (std::vector<std::wstring>{lang::Profiles::SaveSettingsAsNew(), lang::Profiles::Factory()}));
    EXPECT_EQ(page->DialogList()->GetCurText(), CString(lang::Profiles::Factory()));

    Touch("Workshop.cfg");
    Touch("Line 2.cfg");
    Touch("a.b.cfg");
    Touch(".hidden");
    std::filesystem::create_directories(profiles / "folder.cfg");
    GlobalConfig().SetProfileName(L"Workshop");
    OpenProfiles();
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{
                          L"Save settings to Workshop", lang::Profiles::SaveSettingsAsNew(),
                          lang::Profiles::Factory(), L".hidden", L"Line 2", L"Workshop", L"a"}));
    EXPECT_EQ(page->DialogList()->GetCurText(), CString(L"Workshop"));
    // F4 deletes only on profile rows.
    page->RefreshKeys();
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(2));
    EXPECT_EQ(SoftKeys::GetKeyText(2), CString(lang::Buttons::Delete()));
    page->DialogList()->SelectById(3);
    page->RefreshKeys();
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(2));
    EXPECT_TRUE(page->OnDialogKeyF3());
    EXPECT_EQ(page->DialogList()->Count(), 7);
}

TEST_F(ProfileTest, ANewProfileTakesTheTrimmedNameAndRefusesBadOnes)
{
    Touch("Taken.cfg");
    OpenProfiles();
    typed = {L"   ", L"Taken", L"../outside", L"  Test  "};
    Answering({VK_RETURN, VK_RETURN, VK_RETURN, VK_RETURN}, [&] {
        page->DialogList()->SelectById(2);
        page->RefreshKeys();
        page->HandleKey(VK_RETURN, 0);
        gui::PumpMessages(false);
    });
    const std::wstring failed = lang::Profiles::ProfileCouldNotBeCreated();
    EXPECT_EQ(boxes, (std::vector<std::wstring>{failed + L"|" + lang::Messages::WrongName(),
                                                failed + L"|" + lang::Profiles::ProfileAlreadyExists(),
                                                failed + L"|" + lang::Messages::WrongName(),
                                                lang::Profiles::SettingsSaved() + L"|"}));
    EXPECT_TRUE(std::filesystem::exists(profiles / "Test.cfg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "outside.cfg"));
    // The list was filled again with the new name selected; it did not become current.
    EXPECT_EQ(page->DialogList()->GetCurText(), CString(L"Test"));
    EXPECT_TRUE(GlobalConfig().ProfileName().empty());
}

TEST_F(ProfileTest, DeletingAProfileRefillsTheListAndKeepsThePlace)
{
    Touch("A.cfg");
    Touch("B.cfg");
    GlobalConfig().SetProfileName(L"B");
    OpenProfiles();
    ASSERT_EQ(page->DialogList()->GetCurText(), CString(L"B"));
    Answering({VK_F2}, [&] { page->HandleKey(VK_F4, 0); });
    EXPECT_FALSE(std::filesystem::exists(profiles / "B.cfg"));
    // The current profile went: no save-to row; the last row is selected.
    EXPECT_TRUE(GlobalConfig().ProfileName().empty());
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{lang::Profiles::SaveSettingsAsNew(),
                                                 lang::Profiles::Factory(), L"A"}));
    EXPECT_EQ(page->DialogList()->GetCurText(), CString(L"A"));

    // Answering No keeps the file.
    Answering({VK_ESCAPE}, [&] { page->HandleKey(VK_F4, 0); });
    EXPECT_TRUE(std::filesystem::exists(profiles / "A.cfg"));
}

TEST_F(ProfileTest, ARowNamingAPathOutsideTheFolderDeletesNothing)
{
    kr7test::write_bytes(dir / "victim.cfg", "keep");
    Answering({VK_F2}, [&] { EXPECT_TRUE(page->DeleteProfile(L"../victim")); });
    EXPECT_TRUE(std::filesystem::exists(dir / "victim.cfg"));
    // Loading such a name is refused by the store as well.
    EXPECT_FALSE(GlobalConfig().SelectProfile(L"../victim"));
}

} // namespace
