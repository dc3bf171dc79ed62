#include "platform/sys/wholefile.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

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

// The size limit of whole reads: a file up to it is read, one beyond it
// (or one that only says nothing of its size and reads on) is not, and
// read_whole_file leaves it where it is.
TEST(WholeFileTest, AFileBeyondTheLimitIsNotRead)
{
    kr7test::TempDir dir;
    const std::wstring path = (dir / "layout.cfg").wstring();
    kr7test::write_bytes(dir / "layout.cfg", "0123456789");
    struct Case {
        uint64_t limit;
        int error;
        std::string bytes;
    };
    for (const Case& c : std::vector<Case>{{10, 0, "0123456789"}, {11, 0, "0123456789"}, {9, EFBIG, ""}}) {
        std::string bytes = "left over";
        EXPECT_EQ(sys::read_whole_file(path, bytes, c.limit), c.error) << c.limit;
        EXPECT_EQ(bytes, c.bytes) << c.limit;
    }
    EXPECT_EQ(kr7test::read_bytes(dir / "layout.cfg"), "0123456789");

    // A file of no stated size is stopped where it passes the limit.
    std::string bytes;
    EXPECT_EQ(sys::read_whole_file(L"/dev/zero", bytes, 100000), EFBIG);
    EXPECT_TRUE(bytes.empty());
}

// A file the program keeps for the user, beyond the limit: set aside at
// once under the first free damaged name (moved, so a sparse file stays
// sparse), told to the notice, never read.
TEST(WholeFileTest, ABoundedReadSetsAnOversizedFileAside)
{
    kr7test::TempDir dir;
    const std::filesystem::path file = dir / "script";
    kr7test::write_bytes(dir / "script.damaged", "kept before");
    {
        kr7test::write_bytes(file, "");
        std::filesystem::resize_file(file, uint64_t{2} << 30);
    }
    std::vector<std::wstring> told;
    const sys::OversizeNotice notice = [&](const std::wstring& path, const std::wstring& keptAs,
                                           uint64_t limit) {
        told.push_back(path + L" > " + std::to_wstring(limit) + L" as " + keptAs);
    };
    sys::set_oversize_notice(&notice);
    std::string bytes;
    EXPECT_EQ(sys::read_bounded_file(file.wstring(), bytes), EFBIG);
    sys::set_oversize_notice(nullptr);
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(kr7test::read_bytes(dir / "script.damaged"), "kept before");
    const std::filesystem::path kept = dir / "script.damaged1";
    ASSERT_TRUE(std::filesystem::exists(kept));
    EXPECT_EQ(std::filesystem::file_size(kept), uint64_t{2} << 30);
    struct stat st {
    };
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, uint64_t{1} << 20); // still sparse
    EXPECT_EQ(told,
              std::vector<std::wstring>{file.wstring() + L" > " + std::to_wstring(sys::kWholeFileLimit) +
                                        L" as " + kept.wstring()});

    // One within the limit is read as read_whole_file reads it.
    kr7test::write_bytes(file, "whole");
    EXPECT_EQ(sys::read_bounded_file(file.wstring(), bytes), 0);
    EXPECT_EQ(bytes, "whole");
}

} // namespace
