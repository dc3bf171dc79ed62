#include "platform/sys/wholefile.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // A file of no stated size (the system's own, size 0, that reads on) is
    // stopped where it passes the limit; a device is not read at all.
    std::string bytes;
    EXPECT_EQ(sys::read_whole_file(L"/proc/self/maps", bytes, 16), EFBIG);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(sys::read_whole_file(L"/dev/zero", bytes, 100000), sys::kNotRegularFile);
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

namespace
{

namespace fs = std::filesystem;

// What stands under a name where a file is read. Only a regular file (or a
// link to one) is opened; the others are refused at once, without a byte
// read and without waiting (a named pipe without a writer, a device), are
// told to the notice with what they are, and stay where they are: the safe
// load neither sets them aside nor puts their previous version in their
// place.
TEST(WholeFileTest, OnlyARegularFileIsOpened)
{
    struct Case {
        const char* name;
        void (*make)(const fs::path& at, const fs::path& dir);
        sys::FileKind kind;
        int error; // 0: opened and read
    };
    const std::vector<Case> cases{
        {"regular_file", [](const fs::path& at, const fs::path&) { kr7test::write_bytes(at, "OK file"); },
         sys::FileKind::Regular, 0},
        {"link_to_a_regular_file",
         [](const fs::path& at, const fs::path& dir) {
             kr7test::write_bytes(dir / "elsewhere", "OK file");
             fs::create_symlink(dir / "elsewhere", at);
         },
         sys::FileKind::Regular, 0},
        {"named_pipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); },
         sys::FileKind::Pipe, sys::kNotRegularFile},
        {"link_to_a_named_pipe",
         [](const fs::path& at, const fs::path& dir) {
             ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
             fs::create_symlink(dir / "pipe", at);
         },
         sys::FileKind::Pipe, sys::kNotRegularFile},
        {"folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); },
         sys::FileKind::Folder, EISDIR},
        {"link_to_a_device", [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/null", at); },
         sys::FileKind::Device, sys::kNotRegularFile},
        {"link_to_an_endless_device",
         [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); },
         sys::FileKind::Device, sys::kNotRegularFile},
        {"dangling_link",
         [](const fs::path& at, const fs::path& dir) { fs::create_symlink(dir / "gone", at); },
         sys::FileKind::DanglingLink, ENOENT},
        {"link_loop", [](const fs::path& at, const fs::path&) { fs::create_symlink(at, at); },
         sys::FileKind::DanglingLink, ENOENT},
    };
    std::vector<std::pair<std::wstring, sys::FileKind>> told;
    const sys::NotRegularNotice notice = [&](const std::wstring& path, sys::FileKind kind) {
        told.emplace_back(path, kind);
    };
    sys::set_not_regular_notice(&notice);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kr7test::TempDir dir;
        const fs::path at = dir / "layout.cfg";
        c.make(at, dir.path());
        kr7test::write_bytes(dir / "layout.cfg.backup", "OK previous");
        told.clear();

        EXPECT_EQ(sys::file_kind(at.wstring()), c.kind);
        const int fd = sys::open_regular_file(at.wstring());
        if (c.error == 0) {
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0); // blocking again, as any read expects
            ::close(fd);
        } else {
            EXPECT_EQ(fd, -c.error);
        }
        std::string bytes = "left over";
        EXPECT_EQ(sys::read_whole_file(at.wstring(), bytes), c.error);
        EXPECT_EQ(bytes, c.error == 0 ? "OK file" : "");

        const sys::LoadResult loaded =
            sys::safe_load(at.wstring(), bytes, [](const std::string& b) { return b.rfind("OK", 0) == 0; });
        if (c.error == 0) {
            EXPECT_EQ(loaded.source, sys::LoadSource::Current);
        } else {
            EXPECT_EQ(loaded.source, sys::LoadSource::None);
            // A link that leads nowhere is a missing file to the load (ENOENT,
            // or ELOOP for a loop).
            if (c.kind != sys::FileKind::DanglingLink)
                EXPECT_EQ(loaded.error, c.error);
            else
                EXPECT_NE(loaded.error, 0);
            // Told with what it is, at each refusal.
            ASSERT_GE(told.size(), 2u);
            for (const auto& [path, kind] : told) {
                EXPECT_EQ(path, at.wstring());
                EXPECT_EQ(kind, c.kind);
            }
        }
        // A save does not wait on a named pipe either: without a reader it
        // fails at once.
        if (c.kind == sys::FileKind::Pipe)
            EXPECT_EQ(sys::replace_kept_file(at.wstring(), "OK new"), ENXIO);
        // Left where it is, its previous version untouched and not put in
        // its place.
        EXPECT_EQ(sys::file_kind(at.wstring()), c.kind);
        EXPECT_EQ(kr7test::read_bytes(dir / "layout.cfg.backup"), "OK previous");
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "layout.cfg.damaged")));
    }
    sys::set_not_regular_notice(nullptr);
    EXPECT_EQ(sys::file_kind_words(sys::FileKind::Pipe), L"a named pipe (FIFO)");
    EXPECT_EQ(sys::file_kind((fs::temp_directory_path() / "kr7-no-such-file").wstring()),
              sys::FileKind::Missing);
}

// A save whose target is a link replaces the link itself where asked (an
// import): the file it led to, outside, stays as it was, and nothing is
// written beside it.
TEST(WholeFileTest, ASaveReplacingALinkLeavesWhereItLedAlone)
{
    kr7test::TempDir work;
    kr7test::TempDir outside;
    kr7test::write_bytes(outside / "sensors.json", "the user's own");
    const fs::path target = work / "sensors.json";
    fs::create_symlink(outside / "sensors.json", target);
    sys::SaveOptions options;
    options.replaceLink = true;
    ASSERT_TRUE(sys::safe_save(target.wstring(), "imported", options).Ok());
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(kr7test::read_bytes(target), "imported");
    EXPECT_EQ(kr7test::read_bytes(outside / "sensors.json"), "the user's own");
    std::vector<fs::path> beside;
    for (const auto& entry : fs::directory_iterator(outside.path()))
        beside.push_back(entry.path().filename());
    EXPECT_EQ(beside, std::vector<fs::path>{"sensors.json"});
}

} // namespace
