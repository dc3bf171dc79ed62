#include "model/project/projectmanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"

namespace
{

namespace fs = std::filesystem;
using k7700::ProjectManagerForDirectories;

class Rows : public k7700::IProjectList
{
  public:
    void AddRow(const std::wstring& label, const std::wstring& a, const std::wstring& b,
                const std::wstring& c) override
    {
        // Keeps the labels in the order they arrive, since the listing order is part of what is
        // tested. The other three columns have to be blank for every row.
        labels.push_back(label);
        EXPECT_TRUE(a.empty() && b.empty() && c.empty());
    }
    std::vector<std::wstring> labels;
};

class Flash : public k7700::IFlashDiscExchange
{
  public:
    void ImportProjects(const std::wstring& folder, const std::wstring& root) override
    {
        calls.push_back(L"import " + folder + L" " + root);
    }
    bool CopyDir(const std::wstring& source, const std::wstring& folder) override
    {
        // Logged before the result is decided, so a copy that fails still appears in `calls`.
        calls.push_back(L"copy " + source + L" " + folder);
        // Every string ends with the empty string, so without the empty() test the default
        // `failing` would make each copy fail.
        return failing.empty() || !source.ends_with(failing);
    }
    void PrepareDir(const std::wstring& folder, const std::wstring& name) override
    {
        calls.push_back(L"prepare " + folder + L" " + name);
    }
    std::vector<std::wstring> calls;
    std::wstring failing; // a copy of a source ending so fails
};

class ProjectManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Only the path is set; the folder itself is missing until a test or the manager makes it.
        manager.root = (dir.path() / "root").wstring();
        manager.flashFolder = L"KR7";
    }
    fs::path at(const std::string& name) const { return dir.path() / "root" / name; }

    // Declared before the manager, so it is destroyed after it and the folder outlives the
    // manager.
    kr7test::TempDir dir;
    ProjectManagerForDirectories manager;
};

TEST_F(ProjectManagerTest, ListsSubfoldersWithoutRegardToCase)
{
    Rows none;
    manager.ListProjects(none); // the root does not exist yet
    EXPECT_TRUE(none.labels.empty());
    for (const char* name : {"Gamma", "alpha", "Beta"})
        fs::create_directories(at(name));
    kr7test::write_bytes(at("file"), "x");
    Rows rows;
    manager.ListProjects(rows);
    // Ordering by character code would give Beta, Gamma, alpha, because capitals sort before small
    // letters. The plain file in the root is no project and must not show up.
    EXPECT_EQ(rows.labels, (std::vector<std::wstring>{L"alpha", L"Beta", L"Gamma"}));
}

TEST_F(ProjectManagerTest, CreateCopyRenameRefuseExistingTargets)
{
    // The root is still missing here, so creating the first project has to make it as well.
    ASSERT_EQ(manager.CreateProject(L"one"), 0);
    kr7test::write_bytes(at("one") / "script", "abc");
    ASSERT_EQ(manager.CreateProject(L"two"), 0);
    struct Case {
        const char* what;
        int32_t got;
        int32_t want;
    };
    // The initializer list runs its calls from top to bottom, and the order matters: the refusals
    // need both "one" and "two" in place, and "two" is gone once it is renamed to "four". Code 9
    // means the target exists, 24 that the source does not.
    const std::vector<Case> cases = {
        {"create existing", manager.CreateProject(L"one"), 9},
        {"copy onto existing", manager.CopyProject(L"one", L"two"), 9},
        {"rename onto existing", manager.RenameProject(L"one", L"two"), 9},
        {"copy", manager.CopyProject(L"one", L"three"), 0},
        {"rename", manager.RenameProject(L"two", L"four"), 0},
        {"rename absent", manager.RenameProject(L"absent", L"five"), 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(kr7test::read_bytes(at("three") / "script"), "abc");
    EXPECT_EQ(kr7test::read_bytes(at("one") / "script"), "abc");
    EXPECT_TRUE(fs::is_directory(at("four")));
    EXPECT_FALSE(fs::exists(at("two")));
    EXPECT_FALSE(fs::exists(at("five")));
}

TEST_F(ProjectManagerTest, FailedCopyLeavesNoHalfProject)
{
    // Only failure is required here, not a particular code; what counts is that the target folder
    // is not left behind.
    EXPECT_NE(manager.CopyProject(L"absent", L"copy"), 0);
    EXPECT_FALSE(fs::exists(at("copy")));
}

TEST_F(ProjectManagerTest, NamesThatAreNoPlainFolderNamesTouchNothing)
{
    fs::create_directories(at("p"));
    // Lies beside the root, exactly where "../outside" would lead if the name were joined to the
    // root unchecked.
    kr7test::write_bytes(dir.path() / "outside", "keep");
    // The manager answers 12 for the empty name too, while check_project_name gives 18 for it.
    for (const wchar_t* bad : {L"..", L"../outside", L"a/b", L"", L"."}) {
        EXPECT_EQ(manager.CreateProject(bad), 12) << bad;
        EXPECT_EQ(manager.CopyProject(L"p", bad), 12) << bad;
        EXPECT_EQ(manager.RenameProject(L"p", bad), 12) << bad;
        EXPECT_EQ(manager.DeleteProject(bad), 12) << bad;
        EXPECT_EQ(manager.ClearProject(bad), 12) << bad;
        EXPECT_FALSE(manager.HasContent(bad)) << bad;
    }
    EXPECT_EQ(kr7test::read_bytes(dir.path() / "outside"), "keep");
    EXPECT_TRUE(fs::is_directory(at("p")));
}

TEST_F(ProjectManagerTest, ClearKeepsTheFolderDeleteRemovesIt)
{
    // A project whose folder does not exist counts as having no content, and is not an error.
    EXPECT_FALSE(manager.HasContent(L"p"));
    fs::create_directories(at("p") / "data");
    kr7test::write_bytes(at("p") / "script", "x");
    EXPECT_TRUE(manager.HasContent(L"p"));
    EXPECT_EQ(manager.ClearProject(L"p"), 0);
    EXPECT_TRUE(fs::is_directory(at("p")));
    // Both the script and the "data" subfolder must be gone, yet the emptied project is still
    // listed below.
    EXPECT_FALSE(manager.HasContent(L"p"));
    Rows rows;
    manager.ListProjects(rows);
    EXPECT_EQ(rows.labels, (std::vector<std::wstring>{L"p"}));
    EXPECT_EQ(manager.ClearProject(L"absent"), 24);
    EXPECT_EQ(manager.DeleteProject(L"p"), 0);
    EXPECT_FALSE(fs::exists(at("p")));
}

TEST_F(ProjectManagerTest, DataDiscExchangeGoesThroughTheGivenLink)
{
    manager.ImportFromFlash(); // without a link: nothing
    manager.Export({L"a"});
    Flash flash;
    manager.flashDisc = &flash;
    manager.ImportFromFlash();
    // The name that leads out of the root yields no copy call, and neither does the empty list
    // after it.
    manager.Export({L"a", L"../b"});
    manager.Export({});
    manager.MarkOnFlash(L"a");
    const std::wstring root = manager.root;
    EXPECT_EQ(flash.calls, (std::vector<std::wstring>{L"import KR7 " + root, L"copy " + root + L"/a KR7",
                                                      L"prepare KR7 a"}));
    EXPECT_TRUE(manager.HasExport());
    EXPECT_FALSE(manager.HasDataExport());
    EXPECT_TRUE(manager.CanExport(L"a"));
    EXPECT_FALSE(manager.CanExportData(L"a"));
}

// A copy that fails (or is cancelled) ends an export of several projects:
// the ones after it are not copied.
TEST_F(ProjectManagerTest, AnExportStopsAtTheFirstCopyThatFails)
{
    struct Case {
        const wchar_t* failing;
        std::vector<std::wstring> copied;
    };
    // With L"b" failing, the source ending in "/a" succeeds, the one ending in "/b" is logged and
    // returns false, and "c" is never asked for, which leaves the copies a and b. The empty string
    // lets all three through.
    const Case cases[] = {
        {L"", {L"a", L"b", L"c"}},
        {L"b", {L"a", L"b"}},
        {L"a", {L"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.failing));
        Flash flash;
        flash.failing = c.failing;
        // Set anew in each round, because the Flash of the round before has gone out of scope.
        manager.flashDisc = &flash;
        manager.Export({L"a", L"b", L"c"});
        std::vector<std::wstring> expected;
        for (const std::wstring& name : c.copied)
            expected.push_back(L"copy " + manager.root + L"/" + name + L" KR7");
        EXPECT_EQ(flash.calls, expected);
    }
}

} // namespace
