// The CPU-usage logging run starts at most once in ten minutes of ticks and
// never while a run is still going.

#include "ui/widgets/cpuusagetrigger.h"

#include "platform/sys/fakeclock.h"

#include <gtest/gtest.h>

#include "tests/support/wait_testutil.h"
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace
{

// Counts the runs; a run can be held until the test lets it end.
struct Runs {
    std::mutex m;
    std::condition_variable cv;
    int started = 0;
    bool hold = false;

    void Body()
    {
        std::unique_lock<std::mutex> lock(m);
        ++started;
        cv.notify_all();
        cv.wait(lock, [this] { return !hold; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m);
        hold = false;
        cv.notify_all();
    }
    // Waits (bounded, as a safety net) until `n` runs have started.
    bool WaitFor(int n)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return started >= n; });
    }
    int Started()
    {
        std::lock_guard<std::mutex> lock(m);
        return started;
    }
};

void wait_until_ended(CpuUsageTrigger& trigger)
{
    kr7test::wait_until([&trigger] { return !trigger.Running(); }, "the trigger's run to end");
}

TEST(CpuUsageTrigger, StartsOnceInTenMinutesOfTicks)
{
    sys::FakeClock clock(sys::FakeClock::kDefaultUtcTicks, 5000);
    sys::ScopedClock use(clock);
    Runs runs;
    CpuUsageTrigger trigger([&] { runs.Body(); });

    trigger.Fire();
    ASSERT_TRUE(runs.WaitFor(1));
    wait_until_ended(trigger);
    clock.advance(1000);
    trigger.Fire(); // a second report a second later
    clock.advance(599999 - 1000);
    trigger.Fire(); // 599999 ms after the start
    EXPECT_EQ(runs.Started(), 1);

    clock.advance(1);
    trigger.Fire(); // 600000 ms after the start
    ASSERT_TRUE(runs.WaitFor(2));
    wait_until_ended(trigger);
    EXPECT_EQ(runs.Started(), 2);
}

TEST(CpuUsageTrigger, NeverStartsWhileARunGoes)
{
    sys::FakeClock clock(sys::FakeClock::kDefaultUtcTicks, 5000);
    sys::ScopedClock use(clock);
    Runs runs;
    runs.hold = true;
    CpuUsageTrigger trigger([&] { runs.Body(); });
    trigger.Fire();
    ASSERT_TRUE(runs.WaitFor(1));
    clock.advance(700000);
    trigger.Fire();
    EXPECT_TRUE(trigger.Running());
    runs.Release();
    wait_until_ended(trigger);
    EXPECT_EQ(runs.Started(), 1);
    trigger.Fire(); // allowed now: time has passed and the run ended
    ASSERT_TRUE(runs.WaitFor(2));
    wait_until_ended(trigger);
}

TEST(CpuUsageTrigger, AWrappedTickCounterStillAgesTheLastStart)
{
    sys::FakeClock clock(sys::FakeClock::kDefaultUtcTicks, (uint64_t{1} << 32) - 1000);
    sys::ScopedClock use(clock);
    Runs runs;
    CpuUsageTrigger trigger([&] { runs.Body(); });
    trigger.Fire();
    ASSERT_TRUE(runs.WaitFor(1));
    wait_until_ended(trigger);
    clock.advance(600000); // the 32-bit tick count wrapped to 599000
    trigger.Fire();
    ASSERT_TRUE(runs.WaitFor(2));
    wait_until_ended(trigger);
}

} // namespace
