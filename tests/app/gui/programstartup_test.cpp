// The parts main() installs before the start-up: a board that falls behind
// real time writes the CPU usage report into the main log, through the
// program's trigger, at most once in ten minutes.

#include "app/gui/programstartup.h"

#include "device/status/instrumentstatus.h"
#include "engine/measengine.h"
#include "modules/conditions/tresholdgroup.h"
#include "platform/sys/fakeclock.h"
#include "ui/widgets/cpuusagetrigger.h"

#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

// Waits in real time for the report's worker to end.
void wait_for_report_end()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (cpu_usage_trigger().Running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

} // namespace

TEST(ProgramParts, ABoardFallingBehindLogsOneCpuReportInTenMinutes)
{
    // Far from any tick of an earlier start; the report's 1500 ms wait and
    // the ten minutes pass on this clock.
    sys::FakeClock clock(sys::FakeClock::kDefaultUtcTicks, 0xF000'0000ull);
    sys::ScopedClock scoped(clock);
    MainLogCapture log;
    InstallProgramParts();
    InstrumentStatus status;
    status.Reset(true, 2, L"Board 1", L"KR7_0");

    const auto fall_behind = [&] {
        status.SetRealTime(true);
        wait_for_report_end();
        status.SetRealTime(false);
    };
    fall_behind();
    EXPECT_EQ(log.Count("KR7_0: error nonRT"), 1);
    EXPECT_EQ(log.Count("CpuUsage begin"), 1);
    EXPECT_EQ(log.Count("Total CPU: "), 1);
    EXPECT_EQ(log.Count("CpuUsage end"), 1);

    // Behind again well within ten minutes of the start: no second report.
    clock.advance(598'000);
    fall_behind();
    EXPECT_EQ(log.Count("KR7_0: error nonRT"), 2);
    EXPECT_EQ(log.Count("CpuUsage end"), 1);

    clock.advance(1'000);
    fall_behind();
    EXPECT_EQ(log.Count("CpuUsage end"), 2);
}

// Every engine the program makes, the window's measurements as the record
// run's, evaluates a machine's Sorvu points in a threshold group of the
// condition monitoring.
TEST(ProgramParts, EveryEngineMakesTheMachinesThresholdGroups)
{
    MainLogCapture log;
    InstallProgramParts();
    MeasEngine engine;
    const auto group = engine.CreateTresholdGroup(7);
    ASSERT_NE(group, nullptr);
    EXPECT_NE(dynamic_cast<SignalAnalysis::TresholdGroup*>(group.get()), nullptr);
    EXPECT_EQ(group->GetId(), 7);
    MeasEngine::InstallTresholdGroupFactory({});
    EXPECT_EQ(MeasEngine().CreateTresholdGroup(7), nullptr);
}
