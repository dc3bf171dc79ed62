#include "app/threads/workerthread.h"

#include "platform/sys/fakeclock.h"
#include "platform/sys/sync.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace
{

using namespace std::chrono_literals;

// Real-time limit for hand-offs between threads; only reached when a test fails.
constexpr uint32_t kHandOffMs = 10'000;

// Waits in real time, at most kHandOffMs, for `done`.
template <typename Pred> bool eventually(Pred done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHandOffMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A body that loops while its worker keeps running, as the program's bodies do.
WorkerThread::Body pollingBody(WorkerThread& worker, std::atomic<int>& loops)
{
    return [&worker, &loops] {
        while (worker.KeepRunning()) {
            ++loops;
            worker.WaitForStop(2);
        }
    };
}

TEST(WorkerThread, BodyThatReturnsAtOnceEndsAndRunsAgain)
{
    std::atomic<int> runs{0};
    WorkerThread worker([&runs] { ++runs; });
    EXPECT_FALSE(worker.IsRunning()); // no thread before Start
    EXPECT_TRUE(worker.KeepRunning());

    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(eventually([&] { return !worker.IsRunning(); }));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(worker.KeepRunning()); // the stop event is set when the body returns

    ASSERT_TRUE(worker.Start());
    EXPECT_TRUE(eventually([&] { return runs == 2 && !worker.IsRunning(); }));
}

TEST(WorkerThread, RequestStopCutsWaitForStopShort)
{
    // The wait is measured with a fake clock that never moves: only the stop
    // request can end it.
    sys::FakeClock clock;
    sys::ScopedClock scoped(clock);

    WorkerThread idle;
    idle.RequestStop();
    EXPECT_EQ(idle.WaitForStop(5000), sys::WAIT_OBJECT_0); // requested before the wait

    std::atomic<uint32_t> result{0xFFFF};
    WorkerThread worker;
    ASSERT_TRUE(worker.Start([&] { result = worker.WaitForStop(5000); }));
    ASSERT_TRUE(sys::FakeClock::await_waiters(1)); // the body is inside its wait
    worker.RequestStop();
    worker.Stop(sys::INFINITE);
    EXPECT_EQ(result, sys::WAIT_OBJECT_0);
}

TEST(WorkerThread, WaitForStopTimesOutWith258)
{
    sys::FakeClock clock;
    sys::ScopedClock scoped(clock);
    std::atomic<uint32_t> result{0xFFFF};
    WorkerThread worker;
    ASSERT_TRUE(worker.Start([&] { result = worker.WaitForStop(5000); }));
    ASSERT_TRUE(sys::FakeClock::await_waiters(1));
    clock.advance(5000);
    ASSERT_TRUE(eventually([&] { return !worker.IsRunning(); }));
    EXPECT_EQ(result, sys::WAIT_TIMEOUT);
}

TEST(WorkerThread, StartTwiceStopsTheFirstThreadBeforeTheSecond)
{
    std::atomic<int> firstActive{0};
    std::atomic<bool> overlap{false};
    std::atomic<bool> secondSawStop{true};
    WorkerThread worker;

    ASSERT_TRUE(worker.Start([&] {
        firstActive = 1;
        while (worker.KeepRunning())
            worker.WaitForStop(2);
        firstActive = 0;
    }));
    ASSERT_TRUE(eventually([&] { return firstActive == 1; }));

    ASSERT_TRUE(worker.Start([&] {
        overlap = firstActive != 0;
        secondSawStop = !worker.KeepRunning();
        while (worker.KeepRunning())
            worker.WaitForStop(2);
    }));
    ASSERT_TRUE(eventually([&] { return worker.IsRunning() && !secondSawStop; }));
    EXPECT_FALSE(overlap);
    worker.Stop(sys::INFINITE);
    EXPECT_FALSE(worker.IsRunning());
}

TEST(WorkerThread, DestructorEndsAPollingBody)
{
    std::atomic<int> loops{0};
    auto worker = std::make_unique<WorkerThread>();
    ASSERT_TRUE(worker->Start(pollingBody(*worker, loops)));
    ASSERT_TRUE(eventually([&] { return loops > 0; }));
    worker.reset(); // sets the stop event and joins well within its 5000 ms
    const int after = loops;
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(loops, after); // the body no longer runs
}

// A body that ignores the stop event until the test opens its gate. Everything
// it uses is its own (captured by value), as an overrunning body's must be.
struct Gate {
    sys::Event open{true};
    sys::Event done{true};
};

WorkerThread::Body stubbornBody(std::shared_ptr<Gate> gate)
{
    return [gate] {
        gate->open.Wait(sys::INFINITE);
        gate->done.Set();
    };
}

TEST(WorkerThread, StopReleasesAnOverrunningThreadThatLaterEndsOnItsOwnState)
{
    auto gate = std::make_shared<Gate>();
    auto worker = std::make_unique<WorkerThread>(stubbornBody(gate));
    ASSERT_TRUE(worker->Start());
    worker->Stop(5); // does not wait longer; the thread is let go
    EXPECT_FALSE(worker->IsRunning());
    worker.reset(); // nothing left to wait for

    gate->open.Set();
    EXPECT_EQ(gate->done.Wait(kHandOffMs), sys::WAIT_OBJECT_0);
}

TEST(WorkerThread, DestructorGivesUpAfter5000MsOfTheProgramClock)
{
    sys::FakeClock clock;
    sys::ScopedClock scoped(clock);
    auto gate = std::make_shared<Gate>();
    auto worker = std::make_unique<WorkerThread>(stubbornBody(gate));
    ASSERT_TRUE(worker->Start());

    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        worker.reset();
        destroyed = true;
    });
    // The destructor's wait is the only timed wait on the fake clock.
    ASSERT_TRUE(sys::FakeClock::await_waiters(1));
    clock.advance(4999);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(destroyed); // still within its 5000 ms
    clock.advance(1);
    destroyer.join();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(gate->done.Wait(0), sys::WAIT_TIMEOUT); // the body was still held

    gate->open.Set();
    EXPECT_EQ(gate->done.Wait(sys::INFINITE), sys::WAIT_OBJECT_0);
}

TEST(WorkerThread, RestartAfterOverrunGivesTheNewRunItsOwnStopEvent)
{
    sys::Event gate(true);
    std::atomic<int> oldRunKeepRunning{-1};
    std::atomic<int> loops{0};
    WorkerThread worker;
    ASSERT_TRUE(worker.Start([&] {
        gate.Wait(sys::INFINITE);
        oldRunKeepRunning = worker.KeepRunning() ? 1 : 0;
    }));
    worker.Stop(5); // overrun: let go

    ASSERT_TRUE(worker.Start(pollingBody(worker, loops)));
    ASSERT_TRUE(eventually([&] { return loops > 0; }));
    EXPECT_TRUE(worker.KeepRunning());

    // The old body, released now, still sees its own run asked to stop.
    gate.Set();
    ASSERT_TRUE(eventually([&] { return oldRunKeepRunning != -1; }));
    EXPECT_EQ(oldRunKeepRunning, 0);
    EXPECT_TRUE(worker.IsRunning());
    worker.Stop(sys::INFINITE);
}

TEST(WorkerThread, ExceptionInBodyIsLoggedAndEndsTheThreadNormally)
{
    MainLogCapture log;
    WorkerThread worker([] { throw std::runtime_error("sensor unplugged"); });
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(eventually([&] { return !worker.IsRunning(); }));
    EXPECT_FALSE(worker.KeepRunning());
    worker.Stop(sys::INFINITE);
    EXPECT_NE(log.Text().find("sensor unplugged"), std::string::npos) << log.Text();

    // An empty body is the caller's error; it is reported the same way.
    WorkerThread empty;
    ASSERT_TRUE(empty.Start());
    empty.Stop(sys::INFINITE);
    EXPECT_FALSE(empty.IsRunning());
}

class CountingThread : public Thread
{
  public:
    explicit CountingThread(int rounds) : rounds_(rounds) {}
    ~CountingThread() override
    {
        Stop();
        Join();
    }
    // `rounds` > 0: that many steps of 1 ms, deaf to the stop event (Join
    // sets it); 0: until asked to stop.
    void Run() override
    {
        for (int i = 0; i < rounds_; ++i) {
            std::this_thread::sleep_for(1ms);
            ++count;
        }
        if (rounds_ == 0) {
            while (worker.KeepRunning())
                worker.WaitForStop(2);
        }
    }
    void OnStop() override { ++stops; }
    bool Running() const { return worker.IsRunning(); }

    std::atomic<int> count{0};
    std::atomic<int> stops{0};

  private:
    const int rounds_;
};

TEST(Thread, JoinWithTheDefaultTimeoutWaitsForTheBody)
{
    CountingThread thread(20);
    ASSERT_TRUE(thread.Start());
    thread.Join(); // sets the stop event, then waits without limit for Run to return
    EXPECT_EQ(thread.count, 20);
    EXPECT_FALSE(thread.Running());
}

TEST(Thread, StopSetsTheEventThenCallsOnStop)
{
    CountingThread thread(0); // runs until asked to stop
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(eventually([&] { return thread.Running(); }));
    thread.Stop();
    EXPECT_EQ(thread.stops, 1);
    EXPECT_EQ(thread.WaitForStop(0), sys::WAIT_OBJECT_0);
    thread.Join();
    EXPECT_FALSE(thread.Running());
}

} // namespace
