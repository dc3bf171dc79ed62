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
