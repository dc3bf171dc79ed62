/*
 * Checks how the program's folders are worked out from the program path, a work folder option, an
 * ini file and environment variables. The fixture gives each of its tests a temporary program tree
 * and its own KR7_WORKDIR, and puts the variable back afterwards. Most tests build a local set of
 * paths, while the getters read a shared one that must be initialised first. The last test stands
 * outside the fixture and lets several threads ask for the coefficient folder at once.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/fs/apppaths.h"
#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"

namespace
{

namespace fs = std::filesystem;
using k7700::AppPaths;

class AppPathsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        fs::create_directories(dir_.path() / "kr7" / "bin");
        const char* old = std::getenv("KR7_WORKDIR");
        // Copied at once, because the setenv below may invalidate the pointer that getenv
        // returned.
        oldEnv_ = old != nullptr ? old : "";
        // Kept apart from the text so that TearDown can tell a variable that was unset from one
        // that was set but empty.
        hadEnv_ = old != nullptr;
        ::setenv("KR7_WORKDIR", (dir_.path() / "envwork").c_str(), 1);
    }
    void TearDown() override
    {
        if (hadEnv_)
            ::setenv("KR7_WORKDIR", oldEnv_.c_str(), 1);
        else
            ::unsetenv("KR7_WORKDIR");
    }
    // Only the folders are created and no program file stands at this path, so the tests rely on
    // the path being split as text.
    std::wstring program() const { return (dir_.path() / "kr7" / "bin" / "kr7").wstring(); }
    std::wstring base() const { return (dir_.path() / "kr7").wstring(); }
    void ini(const std::string& content) const
    {
        // The ini file belongs in the base folder, one level above the program's own.
        kr7test::write_bytes(dir_.path() / "kr7" / "KR7.ini", content);
    }

    kr7test::TempDir dir_;
    std::string oldEnv_;
    bool hadEnv_ = false;
};

// The option beats the ini key. Without an ini file KR7_WORKDIR decides, but an ini file that
// lacks the key leads to the base folder even though the variable is set.
TEST_F(AppPathsTest, WorkDirectoryComesFromOptionThenIniThenBase)
{
    struct Case {
        const char* what;
        const char* iniText; // null: no ini file
        std::wstring option;
        std::wstring work;
    };
    const std::wstring other = (dir_.path() / "other").wstring();
    const std::wstring fromIni = (dir_.path() / "fromini").wstring();
    const std::vector<Case> cases = {
        {"option wins over the ini", "[PATHS]\nworkdir=/nowhere/never\n", other, other},
        {"ini key", nullptr, L"", fromIni}, // iniText set below
        {"ini without the key", "[OTHER]\nx=1\n", L"", base()},
        {"no ini", nullptr, L"", (dir_.path() / "envwork").wstring()},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // Clears the file left by the row before; removing a file that is not there is no error.
        fs::remove(dir_.path() / "kr7" / "KR7.ini");
        // This row is known by its index because its text holds a path made at run time, so
        // reordering the cases means changing the index too.
        if (i == 1)
            ini("[PATHS]\nworkdir=" + fs::path(fromIni).string() + "\n");
        else if (c.iniText != nullptr)
            ini(c.iniText);
        // The coefficient folder beside the program is the one taken.
        fs::create_directories(dir_.path() / "kr7" / "bin" / "KR7coef");
        AppPaths paths;
        k7700::BuildPaths(paths, program(), c.option);
        EXPECT_EQ(paths.program_dir, (dir_.path() / "kr7" / "bin").wstring());
        EXPECT_EQ(paths.base_dir, base());
        EXPECT_EQ(paths.work_dir, c.work);
        EXPECT_EQ(paths.data_dir, c.work + L"/data");
        // The test never creates this folder, so BuildPaths must have done it.
        EXPECT_TRUE(fs::is_directory(fs::path(paths.data_dir)));
        EXPECT_EQ(paths.analyser_dir, c.work + L"/data/KR7analyser");
        EXPECT_EQ(paths.coef_dir, paths.program_dir + L"/KR7coef");
    }
}

TEST_F(AppPathsTest, ProgramDirectorySplitRules)
{
    AppPaths paths;
    // Cutting at the only separator would leave an empty folder name, so the path stays whole for
    // both the program and the base folder.
    k7700::BuildPaths(paths, L"/kr7", (dir_.path() / "w").wstring());
    EXPECT_EQ(paths.program_dir, L"/kr7"); // the separator stands first
    EXPECT_EQ(paths.base_dir, L"/kr7");
    EXPECT_EQ(paths.program_drive, L"");
    // A value ending in a separator is used as written.
    const std::wstring slash = (dir_.path() / "w").wstring() + L"/";
    k7700::BuildPaths(paths, program(), slash);
    // The slash is not merged, so the result holds two in a row, as in "w//data".
    EXPECT_EQ(paths.data_dir, slash + L"/data");
}

TEST_F(AppPathsTest, ShippedPicturesCoefficientsAndTemplatesComeFromTheAssetsFolderWhenNamed)
{
    const char* old = std::getenv("KR7_ASSETS");
    // The fixture looks after KR7_WORKDIR only, so this test saves and restores KR7_ASSETS itself.
    const std::string saved = old != nullptr ? old : "";
    const std::wstring assets = (dir_.path() / "src" / "assets").wstring();
    const std::wstring bin = (dir_.path() / "kr7" / "bin").wstring();
    struct Case {
        const char* env; // null: unset
        std::wstring folder;
    };
    // Must outlive the loop, since one case keeps only a pointer into this string.
    const std::string assetsText = sys::wide_to_utf8(assets);
    // The coefficients beside the program are taken when they are there.
    fs::create_directories(fs::path(bin) / "KR7coef");
    // An empty variable counts as unset, so the first two cases both expect the program's folder.
    for (const Case& c : {Case{nullptr, bin}, Case{"", bin}, Case{assetsText.c_str(), assets}}) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        if (c.env)
            ::setenv("KR7_ASSETS", c.env, 1);
        else
            ::unsetenv("KR7_ASSETS");
        AppPaths paths;
        k7700::BuildPaths(paths, program(), L"");
        EXPECT_EQ(paths.bmp_dir, c.folder + L"/Bmp");
        EXPECT_EQ(paths.balancer_bmp_dir, c.folder + L"/Bmp/balancer");
        // With the variable set the assets folder wins here too, although the test creates KR7coef
        // only beside the program.
        EXPECT_EQ(paths.coef_dir, c.folder + L"/KR7coef");
        EXPECT_EQ(paths.report_template_dir, c.folder + L"/KR7template");
        // The rest stays with the program and the work folder.
        EXPECT_EQ(paths.program_dir, bin);
        EXPECT_EQ(paths.lang_dir, bin + L"/KR7lang");
        EXPECT_EQ(paths.data_bmp_dir, paths.data_dir + L"/Bmp");
    }
    if (old)
        ::setenv("KR7_ASSETS", saved.c_str(), 1);
    else
        ::unsetenv("KR7_ASSETS");
}

TEST_F(AppPathsTest, RunLogNumberFollowsTheGreatestSevenUnderscoreName)
{
    const fs::path log = dir_.path() / "log";
    fs::create_directories(log);
    // The third value is the day of the week, which the log name does not use.
    const sys::SYSTEMTIME now{2026, 12, 0, 12, 10, 5, 52, 0};
    EXPECT_EQ(k7700::NextRunLogName(log.wstring(), now), L"0000000001_2026_12_12_10_05_52");
    // Only names with seven underscores count, so 12 with its two is passed over, and the one that
    // begins with a letter gives no number. The folder numbered 3 added below is under 7, so the
    // next number is 7 + 1 = 8.
    for (const char* name :
         {"0000000007_2026_01_01_00_00_00_(0).log", "0000000012_x_(1).log", "a_b_c_d_e_f_g_h"})
        kr7test::write_bytes(log / name, "");
    fs::create_directory(log / "0000000003_1_2_3_4_5_6_7");
    EXPECT_EQ(k7700::NextRunLogName(log.wstring(), now).substr(0, 11), L"0000000008_");
}

TEST_F(AppPathsTest, GettersAndNamesFromOutside)
{
    k7700::InitPaths((dir_.path() / "w").wstring());
    const AppPaths& p = k7700::app_paths();
    // Numbers below 2 share the plain help folder and ignore the language; from 2 the number joins
    // the folder name and the language becomes a subfolder.
    EXPECT_EQ(k7700::GetHelpDir(1, L"DEU"), p.program_dir + L"/help");
    EXPECT_EQ(k7700::GetHelpDir(-3, L"DEU"), p.program_dir + L"/help");
    EXPECT_EQ(k7700::GetHelpDir(2, L"DEU"), p.program_dir + L"/help2/DEU");
    EXPECT_EQ(k7700::GetHpCoefPath(true), p.coef_dir + L"/hpiso.txt");
    EXPECT_EQ(k7700::GetLpCoefPath(false), p.coef_dir + L"/lp.txt");
    EXPECT_EQ(k7700::GetOnlineCellLogDir(), p.data_dir + L"/KR7log_meas");
    EXPECT_EQ(k7700::GetRegulatorsCfgPath(L"north"), p.data_dir + L"/regulators_north.cfg");
    EXPECT_EQ(k7700::GetSensorLinFilePath("acc 1"), p.data_dir + L"/Sensors/acc 1.lin");
    // These names go into file paths, so one that holds a separator, is ".." or is empty gives an
    // empty path and not a place outside the data folder.
    for (const wchar_t* bad : {L"../../etc/x", L"a/b", L"..", L""}) {
        EXPECT_EQ(k7700::GetRegulatorsCfgPath(bad), L"") << bad;
        EXPECT_EQ(k7700::GetSensorLinFilePath(sys::wide_to_utf8(bad)), L"");
    }
}

TEST_F(AppPathsTest, VersionFileAndFileTimes)
{
    const fs::path folder = dir_.path();
    k7700::WriteVersionFile(folder.wstring());
    EXPECT_EQ(kr7test::read_bytes(folder / "kr7ver"), "2");

    sys::FILETIME stored{};
    const std::wstring file = (folder / "kr7ver").wstring();
    // The first call finds a time other than the zero one and stores it, which is why the same
    // call then reports no change. The order of the two lines matters.
    EXPECT_TRUE(k7700::FileTimeChanged(file, stored));
    EXPECT_FALSE(k7700::FileTimeChanged(file, stored));
    // A missing file reads as now, not as 0.
    EXPECT_GT(k7700::GetFileModTime((folder / "missing").wstring()), 1'600'000'000);
}

// The coefficient folder is found the first time a filter asks for it, and
// the first to ask may be any module's thread: threads that ask at once all
// get the one folder, and none sees it half made.
TEST(CoefDirectory, ThreadsAskingForTheFolderFirstAllGetTheSameOne)
{
    // Forgets any folder found earlier, so that the threads really meet the first lookup.
    k7700::SetCoefDirectory(L"");
    constexpr size_t kThreads = 8;
    // Sized before the threads start: each writes only its own element and the vector never moves,
    // so no lock is needed.
    std::vector<std::wstring> seen(kThreads);
    {
        std::vector<std::thread> threads;
        for (size_t t = 0; t < kThreads; ++t)
            threads.emplace_back([&seen, t] { seen[t] = k7700::GetLpCoefPath(t % 2 == 0); });
        // All threads are joined before the results are read, and a thread still joinable when
        // destroyed would end the process.
        for (std::thread& thread : threads)
            thread.join();
    }
    const std::wstring folder = k7700::GetCoefDirectory();
    ASSERT_FALSE(folder.empty());
    // Even threads asked for the iso file and odd ones for the plain file, so both names must
    // share the one folder.
    for (size_t t = 0; t < kThreads; ++t)
        EXPECT_EQ(seen[t], folder + (t % 2 == 0 ? L"/lpiso.txt" : L"/lp.txt")) << t;
    // The folder is shared by the whole process, so it is cleared again for whatever test runs
    // next.
    k7700::SetCoefDirectory(L"");
}

} // namespace
