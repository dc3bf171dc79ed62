#include "app/loghousekeeping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>

#include "core/fs/filesystem.h"
#include "platform/sys/fakeclock.h"
#include "platform/sys/winerror.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace
{

// The fake clock's now, 2024-01-01 00:00:00 UTC, in Unix seconds.
constexpr time_t kNow = 1704067200;
constexpr uint64_t kAge = 100ull * 24 * 3600 * 10'000'000;

class LogFolder : public ::testing::Test
{
  protected:
    // A file of `bytes` bytes last written `hours` before now.
    void put(const std::string& name, size_t bytes, double hours)
    {
        const fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        kr7test::write_bytes(path, std::string(bytes, 'x'));
        age(name, hours);
    }
    void age(const std::string& name, double hours)
    {
        const timespec times[2] = {{kNow, 0}, {kNow - static_cast<time_t>(hours * 3600), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / name).c_str(), times, 0), 0);
    }
    std::set<std::string> names(const std::string& sub = "")
    {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_ / sub))
            out.insert(e.path().filename().string());
        return out;
    }
    std::wstring folder() const { return dir_.path().wstring(); }

    kr7test::TempDir dir_;
    sys::FakeClock clock_;
    sys::ScopedClock scoped_{clock_};
};

constexpr double kDays = 24;

} // namespace

TEST_F(LogFolder, WithinLimitsOnlySubFoldersAge)
{
    put("old.log", 10, 200 * kDays);
    put("new.log", 10, 1);
    put("run/old.log", 10, 101 * kDays);
    put("run/young.log", 10, 99 * kDays);
    age("run", 1);

    LogDirHousekeeping(folder(), 2, 4, 1000, 2000, kAge);
    EXPECT_EQ(names(), (std::set<std::string>{"old.log", "new.log", "run"}));
    EXPECT_EQ(names("run"), (std::set<std::string>{"young.log"}));
}

TEST_F(LogFolder, CountOverLimitTrimsToKeptCount)
{
    // Six entries against a limit of four: the one beyond the age goes, and
    // five still cross the limit, so the oldest go until two remain.
    put("a.log", 10, 300 * kDays);
    put("b.log", 10, 50 * kDays);
    put("c.log", 10, 40 * kDays);
    put("d.log", 10, 30 * kDays);
    put("e.log", 10, 20 * kDays);
    put("f.log", 10, 10 * kDays);
    LogDirHousekeeping(folder(), 2, 4, 1000, 2000, kAge);
    EXPECT_EQ(names(), (std::set<std::string>{"e.log", "f.log"}));
}

TEST_F(LogFolder, CountAtTheLimitAfterAgeingStops)
{
    put("a.log", 10, 300 * kDays);
    put("b.log", 10, 50 * kDays);
    put("c.log", 10, 40 * kDays);
    put("d.log", 10, 30 * kDays);
    put("e.log", 10, 20 * kDays);
    LogDirHousekeeping(folder(), 2, 4, 1000, 2000, kAge);
    EXPECT_EQ(names(), (std::set<std::string>{"b.log", "c.log", "d.log", "e.log"}));
}

TEST_F(LogFolder, BytesOverLimitCountSubFoldersWhole)
{
    put("big/x.log", 600, 10 * kDays);
    age("big", 10 * kDays);
    put("a.log", 300, 5 * kDays);
    put("b.log", 300, 1 * kDays);
    // 1200 bytes against a limit of 1000: the folder, oldest, goes with its
    // 600 bytes and 600 remain, within the kept 700.
    LogDirHousekeeping(folder(), 10, 20, 700, 1000, kAge);
    EXPECT_EQ(names(), (std::set<std::string>{"a.log", "b.log"}));
}

TEST_F(LogFolder, UndeletableEntriesAreSkipped)
{
    put("a.log", 10, 30 * kDays);
    put("b.log", 10, 20 * kDays);
    put("c.log", 10, 10 * kDays);
    const std::wstring locked = (dir_ / "a.log").wstring();
    k7700::FsHooks hooks;
    hooks.beforeStep = [&](k7700::FsStep step, const std::wstring& path) -> uint32_t {
        return step == k7700::FsStep::DeleteFile && path == locked ? 32 : 0;
    };
    k7700::set_fs_hooks(&hooks);
    LogDirHousekeeping(folder(), 1, 2, 1000, 2000, kAge);
    k7700::set_fs_hooks(nullptr);
    EXPECT_EQ(names(), (std::set<std::string>{"a.log"}));
}

TEST_F(LogFolder, AgeIsMeasuredInUtcWhateverTheTimeZone)
{
    // Local time 14 hours ahead of UTC: an entry 99 days and 13 hours old is
    // still within the age.
    const char* saved = std::getenv("TZ");
    const std::string savedTz = saved ? saved : "";
    setenv("TZ", "XYZ-14", 1);
    tzset();
    put("run/recent.log", 10, 99 * kDays + 13);
    put("run/aged.log", 10, 100 * kDays + 1);
    DeleteEntriesOlderThan((dir_ / "run").wstring(), kAge);
    if (saved)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(names("run"), (std::set<std::string>{"recent.log"}));
}

// The log export onto a disc that takes no more (a full one: the copy's
// data refused; a read-only one: the stage's folder or the renames refused):
// the export says where and why it failed, and the disc's "Log" keeps the
// earlier export whole, with nothing of the new one under a final name.
TEST_F(LogFolder, ALogExportThatCannotBeWrittenFailsAndKeepsTheEarlierExport)
{
    const struct {
        k7700::FsStep step;
        uint32_t error;
        int code;
    } cases[] = {{k7700::FsStep::CopyData, sys::ERROR_DISK_FULL, k7700::kResultNoSpace},
                 {k7700::FsStep::CreateDir, sys::ERROR_WRITE_PROTECT, k7700::kResultFailure},
                 {k7700::FsStep::Rename, sys::ERROR_WRITE_PROTECT, k7700::kResultFailure}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        fs::remove_all(dir_.path());
        put("log/0000000002_run.log", 100, 1);
        put("log/dump.dmp", 10, 1);
        put("disc/Log/0000000001_run.log", 20, 30);
        put("disc/Log/0000000002_run.log", 30, 30);
        put("disc/Log/thesis.doc", 5, 30);
        const std::set<std::string> before = names("disc/Log");
        k7700::FsHooks hooks;
        hooks.beforeStep = [&](k7700::FsStep step, const std::wstring&) -> uint32_t {
            return step == c.step ? c.error : 0;
        };
        k7700::set_fs_hooks(&hooks);
        const LogExportResult result =
            ExportLogFiles((dir_ / "log").wstring(), (dir_ / "disc" / "Log").wstring());
        k7700::set_fs_hooks(nullptr);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.systemError, c.error);
        EXPECT_FALSE(result.failed.empty());
        EXPECT_EQ(names("disc/Log"), before);
        EXPECT_EQ(kr7test::read_bytes(dir_ / "disc" / "Log" / "0000000002_run.log"), std::string(30, 'x'));
    }
    // With room: the new export replaces the earlier one, the thesis stays.
    const LogExportResult result =
        ExportLogFiles((dir_ / "log").wstring(), (dir_ / "disc" / "Log").wstring());
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(names("disc/Log"), (std::set<std::string>{"0000000002_run.log", "dump.dmp", "thesis.doc"}));
    EXPECT_EQ(kr7test::read_bytes(dir_ / "disc" / "Log" / "0000000002_run.log"), std::string(100, 'x'));
}
