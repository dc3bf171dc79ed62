// The data volume's start-up check: the device found in the mount table,
// the checker started read-only from an argument vector, and the message
// for each outcome.

#include "app/disccheck.h"

#include "core/fs/filesystem.h"
#include "text/langtexts.h"

#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class DiscCheck : public ::testing::Test
{
  protected:
    DiscCheck()
    {
        fstest::put(tables_.path() / "mountinfo",
                    "22 1 8:1 / / rw - ext4 /dev/vda rw\n"
                    "40 22 8:17 / /media/KR7\\040DISC rw,nosuid - vfat /dev/sdb1 rw\n"
                    "41 22 0:5 / /media/tmp rw - tmpfs tmpfs rw\n"
                    "42 22 8:1 /home/user/disc /media/bound rw - ext4 /dev/vda rw\n"
                    "43 22 8:33 / /media/over rw - vfat /dev/sdc1 rw\n"
                    "44 43 8:1 /home/user/disc /media/over rw - ext4 /dev/vda rw\n");
        k7700::VolumeSources sources;
        sources.mountInfo = fstest::W(tables_.path() / "mountinfo");
        k7700::set_volume_sources(sources);
        hooks_.run = [this](const std::vector<std::wstring>& argv, uint32_t& code, int& error) {
            runs_.push_back(argv);
            if (outcome_ == CheckRun::NotStarted)
                error = 2;
            if (outcome_ == CheckRun::Ended)
                code = exitCode_;
            return outcome_;
        };
        hooks_.show = [this](const std::wstring& text) { shown_.push_back(text); };
    }
    ~DiscCheck() override { k7700::set_volume_sources(k7700::VolumeSources{}); }

    MainLogCapture log_;
    kr7test::TempDir tables_;
    DiscCheckHooks hooks_;
    std::vector<std::vector<std::wstring>> runs_;
    std::vector<std::wstring> shown_;
    uint32_t exitCode_ = 0;
    CheckRun outcome_ = CheckRun::Ended;
};

TEST_F(DiscCheck, FindsTheDeviceMountedAtTheRoot)
{
    EXPECT_EQ(MountedDevice(L"/media/KR7 DISC"), L"/dev/sdb1");
    EXPECT_EQ(MountedDevice(L"/"), L"/dev/vda");
    EXPECT_EQ(MountedDevice(L"/media/tmp"), L""); // no device behind it
    EXPECT_EQ(MountedDevice(L"/media/none"), L"");
    // A folder bound from inside another volume is not that volume, also
    // where it covers a volume mounted there before.
    EXPECT_EQ(MountedDevice(L"/media/bound"), L"");
    EXPECT_EQ(MountedDevice(L"/media/over"), L"");
}

TEST_F(DiscCheck, EachOutcomeShowsItsMessage)
{
    const struct {
        uint32_t code;
        CheckRun outcome;
        std::wstring message; // empty: none
    } cases[] = {
        {0, CheckRun::Ended, L""},
        {4, CheckRun::Ended, lang::Messages::CheckingDiskErrorNotFixed()},
        // The FAT checker's exit code for errors it found and left.
        {1, CheckRun::Ended, lang::Messages::CheckingDiskErrorNotFixed()},
        {8, CheckRun::Ended, L"KR7ChkDsk Error:\ncannot call chkdsk.exe"},
        {0, CheckRun::NotStarted, L"KR7ChkDsk Error:\ncannot process chkdsk (error code = 2)"},
        {0, CheckRun::NoExitCode, L"KR7ChkDsk Error:\ncannot obtain exit code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code * 100 + int(c.outcome));
        runs_.clear();
        shown_.clear();
        exitCode_ = c.code;
        outcome_ = c.outcome;
        CheckDataDisc(L"/media/KR7 DISC/", hooks_);
        // One read-only run on the volume's device, never a repair.
        ASSERT_EQ(runs_.size(), 1u);
        EXPECT_EQ(runs_[0], (std::vector<std::wstring>{L"fsck", L"-n", L"/dev/sdb1"}));
        if (c.message.empty())
            EXPECT_TRUE(shown_.empty());
        else
            EXPECT_EQ(shown_, std::vector<std::wstring>{c.message});
    }
    EXPECT_EQ(log_.Count("Executing check disk (check)..."), 6);
    EXPECT_EQ(log_.Count("Check disk done (code=4)"), 1);
}

TEST_F(DiscCheck, NoRootOrAPlainFolderRunsNothing)
{
    CheckDataDisc(L"", hooks_);
    EXPECT_EQ(shown_, std::vector<std::wstring>{L"ChkDsk Error:\nbad argument"});
    shown_.clear();
    CheckDataDisc(fstest::W(tables_.path()), hooks_);
    EXPECT_TRUE(runs_.empty());
    EXPECT_TRUE(shown_.empty());
}

} // namespace
