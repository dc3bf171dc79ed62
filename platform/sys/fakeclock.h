#pragma once
// A manual clock for tests: time moves only when the test (or the code under
// test, through Sleep) moves it. Install it with sys::set_clock or ScopedClock.
//
// Waits measured with the program's clock (Event::Wait, NamedLock::Lock) do
// not block for real time on it: advance() wakes them and they time out as
// soon as the fake time passes their deadline. A test that must be sure a
// thread is already waiting before it moves time calls await_waiters().

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/sys/wintime.h"

namespace sys
{

class FakeClock : public Clock
{
  public:
    // 2024-01-01 00:00:00 UTC.
    static constexpr uint64_t kDefaultUtcTicks = 133'485'408'000'000'000ull;

    explicit FakeClock(uint64_t utc_ticks = kDefaultUtcTicks, uint64_t tick_ms = 0)
        : utc_ticks_(utc_ticks), tick_ms_(tick_ms)
    {
    }

    FILETIME now_utc() override
    {
        std::lock_guard<std::mutex> lock(m_);
        return u64_to_filetime(utc_ticks_);
    }

    uint64_t tick_ms() override
    {
        std::lock_guard<std::mutex> lock(m_);
        return tick_ms_;
    }

    // Sleeping on the fake clock moves its time instead.
    void sleep_ms(uint32_t ms) override { advance(ms); }

    // Moves the tick and the wall time on by `ms` and wakes the waits measured
    // with the clock.
    void advance(uint64_t ms)
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            tick_ms_ += ms;
            utc_ticks_ += ms * 10'000u;
        }
        notify_clock_waiters();
    }

    // Sets the wall time alone, as when the user changes the system time; the
    // tick count goes on unchanged.
    void set_utc(uint64_t utc_ticks)
    {
        std::lock_guard<std::mutex> lock(m_);
        utc_ticks_ = utc_ticks;
    }

    // Waits in real time, at most `limit_ms`, until at least `count` threads
    // are inside a timed wait on the installed clock. False on the limit.
    static bool await_waiters(std::size_t count, uint32_t limit_ms = 10'000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
        while (clock_waiter_count() < count) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

  private:
    std::mutex m_; // protects utc_ticks_ and tick_ms_
    uint64_t utc_ticks_;
    uint64_t tick_ms_;
};

// Installs a clock for the life of the object; the system clock is back after.
class ScopedClock
{
  public:
    explicit ScopedClock(Clock& c) { set_clock(&c); }
    ~ScopedClock() { set_clock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace sys
