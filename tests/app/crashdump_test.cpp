/*
 * Checks where the crash dump goes and that a fatal signal writes it and still ends the process.
 */
#include "app/crashdump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "tests/support/fixtures.h"

TEST(CrashDump, FolderChoice)
{
    // The first folder wins if it is not empty, then the second, then the root; a slash at the end
    // is not doubled.
    SetCrashDumpFolders(L"/media/disc", L"/w/data/KR7log");
    EXPECT_EQ(CrashDumpPath(), "/media/disc/dump.dmp");
    SetCrashDumpFolders(L"", L"/w/data/KR7log/");
    EXPECT_EQ(CrashDumpPath(), "/w/data/KR7log/dump.dmp");
    SetCrashDumpFolders(L"", L"");
    EXPECT_EQ(CrashDumpPath(), "/dump.dmp");
}

TEST(CrashDumpDeathTest, FatalSignalWritesTheDumpAndStillEnds)
{
    // The fast style forks right here, so the child writes into the folder the parent made. The
    // threadsafe style would run the test anew in the child, with another folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    kr7test::TempDir dir;
    kr7test::write_bytes(dir / "dump.dmp", "older dump");
    EXPECT_EXIT(
        {
            SetCrashDumpFolders(L"", dir.path().wstring());
            InstallCrashDumpFilter();
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string dump = kr7test::read_bytes(dir / "dump.dmp");
    EXPECT_EQ(dump.rfind("signal 11\n", 0), 0u) << dump;
    EXPECT_GT(dump.size(), std::string("signal 11\n").size()); // the back-trace follows
}
