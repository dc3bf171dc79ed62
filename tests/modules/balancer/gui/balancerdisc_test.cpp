// The balancing page with the data disc in use, driven by keys in the
// running window: both reports taken one after the other from menu 1 while
// the run is still incomplete (the menu has the arrows then too), and a
// project renamed or copied in the list the same way on the disc (a rename
// the disc refuses goes back).

#include "tests/modules/balancer/gui/balancingpage_fixture.h"

#include "files/datadisc.h"
#include "text/errortexts.h"
#include "text/langtexts.h"

namespace baltest
{

// The data disc in use for one test, in a folder of its own.
class DiscInUse
{
  public:
    DiscInUse()
    {
        setenv("KR7_DATA_DISC", disc_.path().c_str(), 1);
        GlobalSettings().useFlash = true;
        discWasUsed_ = data_disc_settings().useFlash;
        data_disc_settings().useFlash = true;
        fs::create_directories(Projects());
    }
    ~DiscInUse()
    {
        data_disc_settings().useFlash = discWasUsed_;
        unsetenv("KR7_DATA_DISC");
    }
    fs::path Projects() const { return disc_.path() / "KR7balancer"; }
    fs::path Reports() const { return disc_.path() / "KR7balancer_protocol"; }

  private:
    kr7test::TempDir disc_;
    bool discWasUsed_ = false;
};

// The position of the menu-1 row whose text is `text`, or -1.
int MenuRowOf(const std::vector<std::pair<std::wstring, int>>& rows, const std::wstring& text)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].first == text)
            return static_cast<int>(i);
    return -1;
}

TEST_P(BalancingPage, WithTheDataDiscBothReportsAreTakenOneAfterTheOtherFromMenuOne)
{
    DiscInUse disc;
    ScreenModulBalancer* page = Open(L"Fan");
    ASSERT_NE(page, nullptr);
    Key(EditKey(), {L"5", L"30", L"3000", L""});
    ASSERT_TRUE(page->Data().Project().EntryHasValue(0, 0));

    Key(MenuKey());
    Key(VK_RETURN);
    EXPECT_TRUE(fs::exists(disc.Reports() / "Fan.rtf"));
    ASSERT_FALSE(responder_.boxes.empty());
    EXPECT_NE(responder_.boxes.back().find(L"saved"), std::wstring::npos);

    // The second row is the CSV report; Down reaches it although the run
    // below the menu cannot go on yet.
    Key(MenuKey());
    ASSERT_NE(page->MenuList(), nullptr);
    Key(VK_DOWN);
    ASSERT_NE(page->MenuList(), nullptr);
    EXPECT_EQ(page->MenuList()->GetId(page->MenuList()->CurIndex()), ScreenModulBalancer::kCsvReport);
    Key(VK_RETURN);
    EXPECT_TRUE(fs::exists(disc.Reports() / "Fan.csv"));
    EXPECT_FALSE(fs::exists(k7700::app_paths().balancer_protocol_dir + L"/Fan.csv"));
}

TEST_P(BalancingPage, RenamingOrCopyingAProjectDoesTheSameOnTheDataDisc)
{
    DiscInUse disc;
    fs::copy_file(projects_ / "Fan", disc.Projects() / "Fan");
    // A file of another project already on the disc.
    kr7test::write_bytes(disc.Projects() / "Taken", "other");
    ScreenModulBalancer* page = Open(L"");
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->IsProjectOpen());
    const auto rows = Menu1Rows(page);
    const int copyRow = MenuRowOf(rows, L"Copy");
    const int renameRow = MenuRowOf(rows, L"Rename");
    ASSERT_GE(copyRow, 0);
    ASSERT_GE(renameRow, 0);
    auto take = [&](int row, std::deque<std::wstring> texts) {
        Key(MenuKey());
        for (int i = 0; i < row; ++i)
            Key(VK_DOWN);
        Key(VK_RETURN, std::move(texts));
    };

    // Renamed here and on the disc.
    take(renameRow, {L"Rotor"});
    EXPECT_TRUE(fs::exists(projects_ / "Rotor"));
    EXPECT_FALSE(fs::exists(projects_ / "Fan"));
    EXPECT_TRUE(fs::exists(disc.Projects() / "Rotor"));
    EXPECT_FALSE(fs::exists(disc.Projects() / "Fan"));
    ASSERT_NE(page->SecondList(), nullptr);
    EXPECT_EQ(page->SecondList()->GetCurText(), CString(L"Rotor"));

    // The disc has the name taken: the rename goes back here too, the
    // failure is shown and the name asked again (cancelled).
    const std::string rotorBytes = kr7test::read_bytes(projects_ / "Rotor");
    take(renameRow, {L"Taken", L""});
    EXPECT_EQ(responder_.prompts.size(), 2u);
    ASSERT_EQ(responder_.boxes.size(), 1u);
    EXPECT_EQ(responder_.boxes[0], lang::Messages::ErrRenamingProject() + L"|" +
                                       std::wstring(ErrorCodeText(k7700::kProjectFailed).str()));
    EXPECT_TRUE(fs::exists(projects_ / "Rotor"));
    EXPECT_FALSE(fs::exists(projects_ / "Taken"));
    EXPECT_EQ(kr7test::read_bytes(projects_ / "Rotor"), rotorBytes);
    EXPECT_EQ(kr7test::read_bytes(disc.Projects() / "Taken"), "other");
    EXPECT_TRUE(fs::exists(disc.Projects() / "Rotor"));

    // A copy goes onto the disc as well.
    take(copyRow, {L"Rotor2"});
    EXPECT_TRUE(fs::exists(projects_ / "Rotor2"));
    ASSERT_TRUE(fs::exists(disc.Projects() / "Rotor2"));
    EXPECT_EQ(kr7test::read_bytes(disc.Projects() / "Rotor2"), kr7test::read_bytes(projects_ / "Rotor2"));
}

} // namespace baltest
