/*
 * Checks events and the critical section across threads. Most event tests start waits on other
 * threads, hold back until the fake clock counts them as waiters, and then set the event or
 * advance the time, so the outcome does not hang on real delays. One test runs on the real clock.
 * The critical section is tried from a second thread, because its owner may enter again.
 */
#include "platform/sys/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/sys/fakeclock.h"

namespace
{

using sys::Event;
using sys::WAIT_OBJECT_0;
using sys::WAIT_TIMEOUT;

// Every wait here runs on a fake clock: time moves only through advance().
class EventTest : public testing::Test
{
  protected:
    void SetUp() override { sys::set_clock(&fake_); }
    // The clock is installed for the whole process, so it must be taken out before fake_ is
    // destroyed with the fixture.
    void TearDown() override { sys::set_clock(nullptr); }

    // Starts a thread that waits `ms` on the event and returns its result.
    static std::future<uint32_t> wait_async(Event& e, uint32_t ms)
    {
        // The async policy forces a thread of its own; a deferred call would not run before get(),
        // and await_waiters would look for a waiter in vain. The event is held by reference, so
        // declare it before the future, whose destructor waits for the thread.
        return std::async(std::launch::async, [&e, ms] { return e.Wait(ms); });
    }
    static bool finished(std::future<uint32_t>& f)
    {
        // Allows 20 ms of real time, so that a wait which ended too early has a chance to show it.
        return f.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready;
    }

    sys::FakeClock fake_;
};

TEST_F(EventTest, PollingWaitReportsTheState)
{
    // The first argument selects manual reset, the second the initial state.
    Event e(true);
    EXPECT_FALSE(e.IsSet());
    EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);
    Event initially(false, true);
    EXPECT_TRUE(initially.IsSet());
    EXPECT_EQ(initially.Wait(0), WAIT_OBJECT_0);
}

TEST_F(EventTest, ManualResetStaysSetUntilReset)
{
    Event e(true);
    e.Set();
    EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(e.Wait(100), WAIT_OBJECT_0);
    // Nobody advances the clock here, so a wait that blocked on the set event would hang the test.
    EXPECT_EQ(e.Wait(sys::INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(e.IsSet());
    e.Reset();
    EXPECT_FALSE(e.IsSet());
    EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);
}

TEST_F(EventTest, AutoResetIsClearedByTheWaitItReleases)
{
    Event e(false);
    e.Set();
    e.Set(); // setting twice still releases one wait
    EXPECT_EQ(e.Wait(0), WAIT_OBJECT_0);
    EXPECT_FALSE(e.IsSet());
    EXPECT_EQ(e.Wait(0), WAIT_TIMEOUT);
}

TEST_F(EventTest, TimesOutWhenTheFakeClockPassesTheDeadline)
{
    Event e(true);
    // With real time this would hang for ten minutes.
    auto result = wait_async(e, 600'000);
    ASSERT_TRUE(sys::FakeClock::await_waiters(1));
    fake_.advance(599'999);
    EXPECT_FALSE(finished(result));
    fake_.advance(1);
    EXPECT_EQ(result.get(), WAIT_TIMEOUT);
    EXPECT_EQ(sys::clock_waiter_count(), 0u);
}

TEST_F(EventTest, Wait100TimesOutWhenTheClockAdvancesPastIt)
{
    Event e(false);
    auto result = wait_async(e, 100);
    ASSERT_TRUE(sys::FakeClock::await_waiters(1));
    // Jumps from 0 to 150 without stopping at 100: a deadline that has been passed counts as well
    // as one that is hit exactly.
    fake_.advance(150);
    EXPECT_EQ(result.get(), WAIT_TIMEOUT);
}

TEST_F(EventTest, SleepOfAnotherThreadMovesTheDeadlineToo)
{
    Event e(false);
    auto result = wait_async(e, 1000);
    ASSERT_TRUE(sys::FakeClock::await_waiters(1));
    // Sleep moves the fake clock itself instead of blocking, which is why no advance() is needed
    // to pass the 1000 ms.
    std::thread sleeper([] { sys::Sleep(1500); });
    sleeper.join();
    EXPECT_EQ(result.get(), WAIT_TIMEOUT);
}

TEST_F(EventTest, SetFromAnotherThreadEndsTheWaitWithoutTimePassing)
{
    for (bool manual : {true, false}) {
        SCOPED_TRACE(manual ? "manual" : "auto");
        Event e(manual);
        auto result = wait_async(e, 100);
        ASSERT_TRUE(sys::FakeClock::await_waiters(1));
        std::thread setter([&e] { e.Set(); });
        setter.join();
        EXPECT_EQ(result.get(), WAIT_OBJECT_0);
        // A manual event is still set after the wait, while an automatic one was cleared by it.
        EXPECT_EQ(e.IsSet(), manual);
    }
}

TEST_F(EventTest, AutoResetReleasesExactlyOneWaiter)
{
    Event e(false);
    std::vector<std::future<uint32_t>> waits;
    for (int i = 0; i < 3; ++i)
        waits.push_back(wait_async(e, 1000));
    ASSERT_TRUE(sys::FakeClock::await_waiters(3));

    e.Set();
    // The released waiter leaves the clock's waiters; the others stay.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The limit uses real time, as the fake clock stands still here. Advancing before the released
    // waiter has left could let it time out as well.
    while (sys::clock_waiter_count() != 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(sys::clock_waiter_count(), 2u);

    fake_.advance(1000);
    int released = 0;
    int timed_out = 0;
    for (auto& w : waits) {
        const uint32_t r = w.get();
        released += r == WAIT_OBJECT_0;
        timed_out += r == WAIT_TIMEOUT;
    }
    EXPECT_EQ(released, 1);
    EXPECT_EQ(timed_out, 2);
    EXPECT_FALSE(e.IsSet());
}

TEST_F(EventTest, ManualResetReleasesEveryWaiter)
{
    Event e(true);
    std::vector<std::future<uint32_t>> waits;
    for (int i = 0; i < 3; ++i)
        waits.push_back(wait_async(e, i == 0 ? sys::INFINITE : 1000));
    // Two waiters are enough: a wait that begins after Set still finds the manual event set.
    ASSERT_TRUE(sys::FakeClock::await_waiters(2));
    e.Set();
    for (auto& w : waits)
        EXPECT_EQ(w.get(), WAIT_OBJECT_0);
}

TEST(EventRealClock, ShortTimeOutAndInfiniteWait)
{
    sys::set_clock(nullptr);
    Event e(false);
    const uint64_t start = sys::GetTickCount64();
    EXPECT_EQ(e.Wait(15), WAIT_TIMEOUT);
    // There is no upper bound, since a busy machine may wake the thread late.
    EXPECT_GE(sys::GetTickCount64() - start, 15u);

    std::thread setter([&e] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        e.Set();
    });
    EXPECT_EQ(e.Wait(sys::INFINITE), WAIT_OBJECT_0);
    setter.join();
}

TEST(SyncCriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    sys::CriticalSection cs;
    cs.Enter();
    ASSERT_TRUE(cs.TryEnter());
    auto other_try = [&cs] {
        return std::async(std::launch::async,
                          [&cs] {
                              const bool got = cs.TryEnter();
                              if (got)
                                  cs.Leave();
                              return got;
                          })
            .get();
    };
    cs.Leave();
    // Entered twice and left once, the section still belongs to this thread.
    EXPECT_FALSE(other_try());
    cs.Leave();
    EXPECT_TRUE(other_try());
}

} // namespace
