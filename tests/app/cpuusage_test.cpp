/*
 * Runs CpuUsage on a made-up /proc folder and a fake clock, so shares and sizes come out as exact
 * numbers. A report needs two snapshots with a sleep between them; the clock's sleep moves the
 * time and calls back into the test, which rewrites the process files before the second snapshot.
 * Other tests call the snapshot, comparison and text steps directly to reach their edge cases.
 */
#include "app/cpuusage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/sys/fakeclock.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

namespace fs = std::filesystem;

namespace
{

// A /proc folder of our own: 100 clock ticks per second, 4096-byte pages.
class FakeProc
{
  public:
    // Writes the three files read per process. In stat, the user and system times are fields 14
    // and 15, counted in ticks, after the name in parentheses; in statm, the second number is the
    // resident pages. Calling it again for the same pid replaces the earlier values.
    void put(uint32_t pid, const std::string& comm, uint64_t utime, uint64_t stime, uint64_t residentPages)
    {
        const fs::path dir = dir_ / std::to_string(pid);
        fs::create_directories(dir);
        kr7test::write_bytes(dir / "comm", comm + "\n");
        kr7test::write_bytes(dir / "stat", std::to_string(pid) + " (" + comm +
                                               ") S 1 1 1 0 -1 4194560 1 0 0 0 " + std::to_string(utime) +
                                               " " + std::to_string(stime) + " 0 0 20 0 1 0 100 1000 200");
        kr7test::write_bytes(dir / "statm", "1000 " + std::to_string(residentPages) + " 10 1 0 20 0\n");
    }
    void write(uint32_t pid, const std::string& file, const std::string& content)
    {
        kr7test::write_bytes(dir_ / std::to_string(pid) / file, content);
    }
    void remove(uint32_t pid) { fs::remove_all(dir_ / std::to_string(pid)); }
    CpuUsage usage(uint32_t processors) const
    {
        return CpuUsage(dir_.path().string(), processors, 100, 4096);
    }

  private:
    kr7test::TempDir dir_;
};

// Sleeping moves the fake time and lets the test change the processes.
class SteppingClock : public sys::FakeClock
{
  public:
    // The time advances before the callback runs, so the changed processes already belong to the
    // later moment. Without a callback, sleeping just moves the time.
    void sleep_ms(uint32_t ms) override
    {
        advance(ms);
        if (onSleep)
            onSleep();
    }
    std::function<void()> onSleep;
};

} // namespace

TEST(CpuUsage, ReportOfTwoSnapshots)
{
    FakeProc proc;
    proc.put(10, "Busy App", 1000, 500, 9024); // 35.25 MB
    proc.put(11, "idle", 7, 3, 10);
    proc.put(12, "ending", 0, 0, 1);
    proc.put(13, "tiny", 0, 0, 1);

    SteppingClock clock;
    sys::ScopedClock scoped(clock);
    // Processes present in one snapshot alone are left out: 12 ends and 14 starts during the
    // sleep. The 900 ticks of 14 would give a large share if they were counted from zero.
    clock.onSleep = [&] {
        proc.put(10, "Busy App", 1100, 550, 9024); // 1.5 s of CPU time on 4 processors: 25 %
        proc.remove(12);
        proc.put(14, "starting", 900, 0, 1);
        proc.put(13, "tiny", 0, 0, 1);
    };

    MainLogCapture log;
    proc.usage(4).LogReport();
    // The log ends its lines with CR LF, also inside one entry.
    const std::string text = log.Text();
    EXPECT_NE(text.find("CpuUsage begin"), std::string::npos);
    EXPECT_NE(text.find("CpuUsage:\r\nBusy App | CPU: 25.00 % | RAM: 35.25 MB\r\nTotal CPU: 25.00 %\r\n"),
              std::string::npos)
        << text;
    EXPECT_GT(text.find("CpuUsage end"), text.find("Total CPU"));
    EXPECT_EQ(text.find("starting"), std::string::npos);
    EXPECT_EQ(text.find("ending"), std::string::npos);
}

TEST(CpuUsage, SmallSharesCountOnlyInTheTotal)
{
    // A process is listed when its share is above 0.1, so a at 0.1 is missing and d at 0.11
    // appears; the larger share comes first. The total adds the known shares, 0.1 + 0.05 + 0.11 +
    // 2.5 = 2.76, and leaves out c, whose 50 is marked as unknown.
    std::vector<CpuUsage::ProcessUsage> records = {
        {1, L"a", true, 0.1, true, 0},   {2, L"b", true, 0.05, false, 0},     {3, L"c", false, 50, true, 0},
        {4, L"d", true, 0.11, false, 0}, {5, L"e", true, 2.5, true, 1048576},
    };
    EXPECT_EQ(CpuUsage::ReportText(records), "e | CPU: 2.50 % | RAM: 1.00 MB\n"
                                             "d | CPU: 0.11 % | RAM: n/a\n"
                                             "Total CPU: 2.76 %\n");
    EXPECT_EQ(CpuUsage::ReportText({}), "Total CPU: 0.00 %\n");
}

TEST(CpuUsage, ComparisonEdges)
{
    FakeProc proc;
    const CpuUsage usage = proc.usage(2);
    CpuUsage::Snapshot first;
    CpuUsage::Snapshot second;
    // Starts with one stale record, so that the failed comparison is seen to clear the list.
    std::vector<CpuUsage::ProcessUsage> records{{}};

    MainLogCapture log;
    EXPECT_FALSE(usage.CompareSnapshots(first, second, records));
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(log.Count("CpuUsage::CompareSnapshots: snapshot1 is empty"), 1);

    first.time = 0;
    first.processes[5] = {L"reused", true, 5'000'000, true, 0};
    first.processes[6] = {L"steady", true, 0, true, 0};
    second = first;
    // Times count in units of 100 ns, so one second passes. Process 6 uses one second of the two
    // that 2 processors offer, which is 50 %. Process 5 has less CPU time than before, as when a
    // pid is given to a new process, and is dropped with a log line.
    second.time = 10'000'000;
    second.processes[5].cpuTime = 1'000'000;
    second.processes[6].cpuTime = 10'000'000;
    ASSERT_TRUE(usage.CompareSnapshots(first, second, records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, L"steady");
    EXPECT_DOUBLE_EQ(records[0].cpuShare, 50.0);
    EXPECT_EQ(log.Count("cpuTime decreased for process reused"), 1);

    // No time between the snapshots: no share, and no division by zero.
    second.time = first.time;
    ASSERT_TRUE(usage.CompareSnapshots(first, second, records));
    EXPECT_TRUE(records.empty());
}

TEST(CpuUsage, SnapshotSkipsUnreadableProcesses)
{
    FakeProc proc;
    // The name itself contains parentheses and blanks, so the fields of stat can be counted only
    // from the last closing parenthesis.
    proc.put(20, "good (1) x", 3, 4, 2);
    proc.put(21, "broken", 1, 1, 1);
    proc.put(22, "nomem", 1, 1, 1);
    proc.write(21, "stat", "21 (broken) S 1");
    proc.write(22, "statm", "");

    MainLogCapture log;
    CpuUsage::Snapshot snapshot;
    // A leftover entry must not survive: a snapshot replaces the old content, and a failed one
    // leaves it empty.
    snapshot.processes[99] = {};
    ASSERT_TRUE(proc.usage(1).TakeSnapshot(snapshot));
    ASSERT_EQ(snapshot.processes.size(), 1u);
    const CpuUsage::ProcessEntry& good = snapshot.processes.at(20);
    EXPECT_EQ(good.name, L"good (1) x");
    EXPECT_EQ(good.cpuTime, 7u * 100'000u); // 7 ticks of 10 ms
    EXPECT_EQ(good.workingSet, 8192u);
    EXPECT_EQ(log.Count("GetProcessTotalCpuTime for process broken failed"), 1);
    EXPECT_EQ(log.Count("GetProcessMemoryInfo for process nomem failed"), 1);

    kr7test::TempDir empty;
    const CpuUsage missing((empty / "none").string(), 1, 100, 4096);
    EXPECT_FALSE(missing.TakeSnapshot(snapshot));
    EXPECT_TRUE(snapshot.processes.empty());
    EXPECT_EQ(log.Count("CpuUsage::TakeSnapshot: CreateToolhelp32Snapshot failed"), 1);
}
