/*
 * Runs the process and shutdown helpers against real child processes, a made-up process folder and
 * a recording control. Results are checked twice, by the return value and by the lines left in the
 * main log, so a capture has to be alive before the helper is called. The shutdown requests end in
 * the control's list and leave the machine running.
 */
#include "app/sysops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "platform/sys/codepage.h"
#include "platform/sys/process.h"
#include "platform/sys/winerror.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/recording_control.h"

TEST(RunProcess, ResultAndLogLines)
{
    // An argument with a blank is logged in quotes, so the line for "exit 3" shows where it starts
    // and ends. With a timeout of 0 the 30 second sleep is still running when it is looked at,
    // which gives the timeout line without a wait.
    const struct {
        std::vector<std::wstring> argv;
        uint32_t timeout;
        bool result;
        const char* logged;
    } cases[] = {
        {{L"true"}, 10000, true, "RunProcess true ok"},
        {{L"sh", L"-c", L"exit 3"}, 10000, false, "RunProcess sh -c \"exit 3\" error exit code 3"},
        {{L"/nonexistent/kr7-tool", L"x"},
         10000,
         false,
         "RunProcess /nonexistent/kr7-tool x CreateProcess error 2."},
        {{L"sleep", L"30"}, 0, false, "RunProcess sleep 30 timeout error"},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the count of 1 free of earlier cases' lines.
        MainLogCapture log;
        EXPECT_EQ(RunProcess(c.argv, c.timeout, true), c.result) << c.logged;
        EXPECT_EQ(log.Count(c.logged), 1) << log.Text();
    }
}

TEST(RunProcess, OutsideTextStaysOneArgument)
{
    kr7test::TempDir dir;
    const std::filesystem::path marker = dir / "injected";
    // Given to a shell as a command text this would create the marker.
    const std::wstring text = L"x; touch " + marker.wstring();
    EXPECT_TRUE(RunProcess({L"echo", text}, 10000, true));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ProcessByName, FindsNamesIgnoringCase)
{
    kr7test::TempDir proc;
    std::filesystem::create_directories(proc / "40");
    kr7test::write_bytes(proc / "40" / "comm", "Monitor-Link\n");
    EXPECT_TRUE(IsProcessRunning(L"monitor-LINK", proc.path().string()));
    // The whole name has to match; the start of one is not enough.
    EXPECT_FALSE(IsProcessRunning(L"monitor", proc.path().string()));
    EXPECT_FALSE(IsProcessRunning(L"monitor-link", (proc / "missing").string()));
}

TEST(ProcessByName, EndsOnlyTheFirstOfTheName)
{
    // A copy of "sleep" under a name no other process on the machine has.
    kr7test::TempDir dir;
    // With a pid of three or more digits this is longer than the 15 characters Linux keeps in
    // comm.
    const std::string name = "kr7SleepProbe" + std::to_string(getpid());
    const std::filesystem::path program = dir / name;
    std::filesystem::copy_file("/bin/sleep", program);

    sys::ChildProcess first;
    sys::ChildProcess second;
    ASSERT_TRUE(sys::start_process({program.wstring(), L"60"}, true, first));
    ASSERT_TRUE(sys::start_process({program.wstring(), L"60"}, true, second));
    // The lower pid is expected to be ended first, and pids can wrap, so the start order does not
    // settle which child that is.
    if (second.pid < first.pid)
        std::swap(first, second);
    const std::wstring upper = sys::utf8_to_wide("KR7SLEEPPROBE" + std::to_string(getpid()));
    {
        MainLogCapture log;
        EXPECT_TRUE(TerminateProcessByName(upper));
        EXPECT_EQ(log.Count("TerminateProcess: ok"), 1);
    }
    uint32_t code = 0;
    EXPECT_EQ(sys::wait_process(first, 10000, code), sys::WaitResult::Finished);
    // 128 plus signal 9 (SIGKILL), so 137.
    EXPECT_EQ(code, 128u + 9);
    EXPECT_EQ(sys::wait_process(second, 0, code), sys::WaitResult::TimedOut);
    // The last lookup expects that no process of this name is left.
    EXPECT_TRUE(sys::kill_process(second));

    MainLogCapture log;
    EXPECT_FALSE(TerminateProcessByName(upper));
    EXPECT_EQ(log.Count("TerminateProcess: process not found"), 1);
}

TEST(ShutdownSystem, GoesThroughTheControlAndLogsFailure)
{
    {
        kr7test::RecordingControl control;
        MainLogCapture log;
        EXPECT_TRUE(ShutdownSystem(true));
        EXPECT_TRUE(ShutdownSystem(false));
        EXPECT_EQ(control.requests, (std::vector<std::wstring>{L"reboot", L"poweroff"}));
        EXPECT_EQ(log.Count("System Shutdown: reboot = 1"), 1);
        EXPECT_EQ(log.Count("System Shutdown: reboot = 0"), 1);
    }
    kr7test::RecordingControl refusing(false);
    MainLogCapture log;
    EXPECT_FALSE(ShutdownSystem(false));
    EXPECT_EQ(log.Count("Error while InitiateSystemShutdown: 5 ("), 1) << log.Text();
}
