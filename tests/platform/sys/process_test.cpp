/*
 * Checks the process helpers against the running test program, a made-up process folder and real
 * child processes. The program's own path and its entry under /proc must name the same file. The
 * listing also runs over a temporary folder laid out like /proc, where the ids and gaps are known
 * beforehand. Children are started and then waited for or killed, and a killed one is probed by
 * its pid to see that nothing remains.
 */
#include "platform/sys/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <unistd.h>

#include "platform/sys/sync.h"
#include "platform/sys/winerror.h"
#include "tests/support/fixtures.h"

TEST(Process, ProgramFileAndFolder)
{
    const std::wstring file = sys::module_file_name();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.front(), L'/');
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(file)));
    EXPECT_EQ(std::filesystem::path(file).filename(), "test_platform_sys");

    const std::wstring folder = sys::module_folder();
    EXPECT_EQ(folder + L"/test_platform_sys", file);
}

namespace
{

void put_process(const std::filesystem::path& root, const std::string& pid, const std::string& comm)
{
    std::filesystem::create_directories(root / pid);
    kr7test::write_bytes(root / pid / "comm", comm);
}

} // namespace

TEST(ProcessList, ReadsNumberedFoldersInIdOrder)
{
    kr7test::TempDir proc;
    put_process(proc.path(), "120", "Sensor-Daemon\n");
    put_process(proc.path(), "7", "init\n");
    put_process(proc.path(), "self", "not a process\n");
    std::filesystem::create_directories(proc / "33"); // ended while listed: no comm

    // The entry already in the list has to go: the size check below allows just the two numbered
    // folders that have a comm.
    std::vector<sys::ProcessEntry> list{{1, L"stale"}};
    ASSERT_TRUE(sys::list_processes(proc.path().string(), list));
    ASSERT_EQ(list.size(), 2u);
    // Ids sort as numbers; sorted as text, 120 would come before 7.
    EXPECT_EQ(list[0].pid, 7u);
    EXPECT_EQ(list[0].name, L"init");
    EXPECT_EQ(list[1].pid, 120u);
    EXPECT_EQ(list[1].name, L"Sensor-Daemon");

    EXPECT_FALSE(sys::list_processes((proc / "missing").string(), list));
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_FILE_NOT_FOUND);
}

TEST(ProcessList, NamesTheRunningProgramByItsFile)
{
    std::vector<sys::ProcessEntry> list;
    ASSERT_TRUE(sys::list_processes("/proc", list));
    const uint32_t self = static_cast<uint32_t>(getpid());
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const sys::ProcessEntry& p) { return p.pid == self; });
    ASSERT_NE(it, list.end());
    // Linux cuts comm to 15 characters and this name has 17, so comm alone cannot supply it.
    EXPECT_EQ(it->name, L"test_platform_sys");
}

TEST(ChildProcess, ExitCodesAndStartFailures)
{
    const struct {
        std::vector<std::wstring> argv;
        // A child ended by a signal counts as 128 plus the signal's number: SIGTERM is 15 and
        // gives 143.
        uint32_t exit_code;
    } cases[] = {
        {{L"true"}, 0},
        {{L"sh", L"-c", L"exit 3"}, 3},
        {{L"sh", L"-c", L"kill -TERM $$"}, 128 + 15},
    };
    for (const auto& c : cases) {
        sys::ChildProcess child;
        ASSERT_TRUE(sys::start_process(c.argv, true, child));
        uint32_t code = 99;
        ASSERT_EQ(sys::wait_process(child, sys::INFINITE, code), sys::WaitResult::Finished);
        EXPECT_EQ(code, c.exit_code);
    }

    sys::ChildProcess child;
    EXPECT_FALSE(sys::start_process({}, true, child));
    EXPECT_FALSE(sys::start_process({L"/nonexistent/kr7-program"}, true, child));
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_FILE_NOT_FOUND);
}

TEST(ChildProcess, TimeOutLeavesItRunningUntilKilled)
{
    sys::ChildProcess child;
    ASSERT_TRUE(sys::start_process({L"sleep", L"30"}, true, child));
    const int pid = child.pid;
    uint32_t code = 0;
    EXPECT_EQ(sys::wait_process(child, 0, code), sys::WaitResult::TimedOut);
    // Signal 0 sends nothing and only asks whether the pid exists. A zombie still answers, so the
    // failing call after the kill shows that the child was also waited for.
    EXPECT_EQ(kill(pid, 0), 0);
    EXPECT_TRUE(sys::kill_process(child));
    EXPECT_NE(kill(pid, 0), 0); // collected: no zombie left
}
