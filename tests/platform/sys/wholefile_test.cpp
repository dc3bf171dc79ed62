#include "platform/sys/wholefile.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace
{

TEST(WholeFileTest, ReplacesAndReadsBack)
{
    kr7test::TempDir dir;
    const std::wstring path = (dir / "a.cfg").wstring();
    std::string bytes;
    EXPECT_EQ(sys::read_whole_file(path, bytes), ENOENT);
    ASSERT_EQ(sys::replace_whole_file(path, std::string("one\0two", 7)), 0);
    ASSERT_EQ(sys::read_whole_file(path, bytes), 0);
    EXPECT_EQ(bytes, std::string("one\0two", 7));
    ASSERT_EQ(sys::replace_whole_file(path, "three"), 0);
    ASSERT_EQ(sys::read_whole_file(path, bytes), 0);
    EXPECT_EQ(bytes, "three");
    EXPECT_EQ(sys::replace_whole_file((dir / "no" / "a.cfg").wstring(), "x"), ENOENT);
}

TEST(WholeFileTest, StaleFreshFilesOfOneTargetAreRemoved)
{
    kr7test::TempDir dir;
    kr7test::write_bytes(dir / "a.cfg", "kept");
    kr7test::write_bytes(dir / ".a.cfg.tmp123_0", "half");
    kr7test::write_bytes(dir / ".a.cfg.tmp9_4", "half");
    kr7test::write_bytes(dir / ".b.cfg.tmp1_0", "other target");
    EXPECT_EQ(sys::remove_stale_replacements((dir / "a.cfg").wstring()), 2);
    EXPECT_TRUE(std::filesystem::exists(dir / "a.cfg"));
    EXPECT_TRUE(std::filesystem::exists(dir / ".b.cfg.tmp1_0"));
    EXPECT_FALSE(std::filesystem::exists(dir / ".a.cfg.tmp123_0"));
}

} // namespace

namespace
{

TEST(WholeFileTest, KeepingACopyLeavesTheSourceInPlace)
{
    kr7test::TempDir dir;
    const std::wstring script = (dir / "script").wstring();
    const std::wstring backup = (dir / "script.backup").wstring();
    const std::wstring fresh = (dir / "script.tmp").wstring();
    ASSERT_EQ(sys::write_file_synced(script, "old"), 0);
    ASSERT_EQ(sys::write_file_synced(backup, "older"), 0);
    ASSERT_EQ(sys::keep_copy_as(script, backup), 0);
    std::string bytes;
    ASSERT_EQ(sys::read_whole_file(script, bytes), 0);
    EXPECT_EQ(bytes, "old");
    ASSERT_EQ(sys::read_whole_file(backup, bytes), 0);
    EXPECT_EQ(bytes, "old");

    // The new one renamed over the script; the backup keeps the old content.
    ASSERT_EQ(sys::write_file_synced(fresh, "new"), 0);
    ASSERT_EQ(sys::rename_synced(fresh, script), 0);
    ASSERT_EQ(sys::read_whole_file(script, bytes), 0);
    EXPECT_EQ(bytes, "new");
    ASSERT_EQ(sys::read_whole_file(backup, bytes), 0);
    EXPECT_EQ(bytes, "old");
    EXPECT_FALSE(std::filesystem::exists(dir / "script.tmp"));

    EXPECT_EQ(sys::rename_synced(fresh, script), ENOENT);
    EXPECT_EQ(sys::write_file_synced((dir / "no" / "x").wstring(), "x"), ENOENT);
    EXPECT_EQ(sys::keep_copy_as((dir / "absent").wstring(), backup), ENOENT);
    EXPECT_TRUE(std::filesystem::exists(dir / "script.backup"));
}

} // namespace
