// An output file that reaches its final name whole or not at all.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/fs/stagedfile.h"
#include "tests/support/fs_testutil.h"

namespace fs = std::filesystem;
using fstest::get;
using fstest::names_in;
using fstest::put;
using fstest::W;
using k7700::StagedFile;

TEST(StagedFile, TheFinalNameHoldsTheOldFileUntilCommitAndTheNewOneAfter)
{
    kr7test::TempDir dir;
    const fs::path out = dir / "out.csv";
    put(out, "old content that is longer than the new one");
    {
        StagedFile file;
        ASSERT_TRUE(file.Open(W(out)));
        EXPECT_TRUE(file.Write("new"));
        EXPECT_TRUE(file.Write(std::string(";\r\n")));
        EXPECT_EQ(file.Written(), 6u);
        EXPECT_EQ(get(out), "old content that is longer than the new one");
        EXPECT_EQ(file.Commit(), 0);
    }
    EXPECT_EQ(get(out), "new;\r\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.csv"});
}

// Abandoned, destroyed, or reopened for another file before Commit: the
// temporary file goes and the old file stays whole.
TEST(StagedFile, AnUncommittedFileLeavesNothingBehind)
{
    kr7test::TempDir dir;
    const fs::path out = dir / "out.csv";
    put(out, "old");
    {
        StagedFile file;
        ASSERT_TRUE(file.Open(W(out)));
        file.Write("half");
        file.Abandon();
        EXPECT_FALSE(file.IsOpen());
        ASSERT_TRUE(file.Open(W(out)));
        file.Write("half again");
        ASSERT_TRUE(file.Open(W(dir / "other.csv")));
        file.Write("x");
    } // destroyed without Commit
    EXPECT_EQ(get(out), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.csv"});
}

TEST(StagedFile, AFolderThatCannotBeWrittenGivesTheOpenErrorAndKeepsItsFiles)
{
    kr7test::TempDir dir;
    const fs::path out = dir / "out.csv";
    put(out, "old");
    StagedFile file;
    {
        fstest::ReadOnlyFolder readOnly(dir.path(), {"out.csv.tmp"});
        EXPECT_FALSE(file.Open(W(out)));
        EXPECT_EQ(file.GetError(), k7700::STREAM_OPEN_FAILURE);
        EXPECT_FALSE(file.Write("x"));
        EXPECT_EQ(file.Commit(), k7700::STREAM_OPEN_FAILURE);
    }
    EXPECT_EQ(get(out), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.csv"});
}

TEST(StagedFile, AFailedWriteStopsTheFileAndCommitRemovesIt)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    kr7test::TempDir dir;
    // The temporary name of a file whose writes fail: a link to /dev/full
    // under the temporary name is opened and truncated, then every write
    // reports a full disc.
    const fs::path out = dir / "out.csv";
    put(out, "old");
    fs::create_symlink("/dev/full", dir / "out.csv.tmp");
    StagedFile file;
    ASSERT_TRUE(file.Open(W(out)));
    EXPECT_FALSE(file.Write(std::string(70000, 'x')));
    EXPECT_EQ(file.GetError(), k7700::STREAM_WRITE_FAILURE);
    EXPECT_FALSE(file.Write("more"));
    EXPECT_EQ(file.Commit(), k7700::STREAM_WRITE_FAILURE);
    EXPECT_EQ(get(out), "old");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "out.csv.tmp")));
}

// A staged folder replaces the earlier folder (or file) of its name only on
// Commit; abandoned or destroyed, it leaves the earlier one whole and no
// temporary folder behind. A stale temporary folder is emptied by Open.
TEST(StagedFolder, TheFinalNameKeepsTheEarlierFolderUntilCommit)
{
    kr7test::TempDir dir;
    const fs::path out = dir / "export";
    fs::create_directories(out);
    put(out / "old.csv", "old");
    fs::create_directories(dir / "export.tmp");
    put(dir / "export.tmp" / "stale.csv", "stale");
    {
        k7700::StagedFolder folder;
        ASSERT_EQ(folder.Open(W(out)), 0);
        EXPECT_EQ(names_in(folder.Path()), std::vector<std::string>{});
        put(fs::path(folder.Path()) / "new.csv", "new");
        EXPECT_EQ(names_in(out), std::vector<std::string>{"old.csv"});
    } // destroyed without Commit
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"export"});
    EXPECT_EQ(get(out / "old.csv"), "old");

    k7700::StagedFolder folder;
    ASSERT_EQ(folder.Open(W(out)), 0);
    put(fs::path(folder.Path()) / "new.csv", "new");
    EXPECT_EQ(folder.Commit(), 0);
    EXPECT_EQ(names_in(out), std::vector<std::string>{"new.csv"});
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"export"});
}
