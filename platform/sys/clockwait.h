#pragma once
// Internal to platform/sys: one timed wait measured with sys::clock(), shared
// by the events and the named locks so that both behave alike under a fake
// clock.
//
// With the system clock the wait blocks on the system's timer for the time
// that remains. With an installed clock the real time that passes means
// nothing: the wait registers itself (clock_waiter_count() sees it), blocks
// until the clock calls notify_clock_waiters() after its time moved, and
// re-checks its deadline then. A short real poll step backs this up for
// clocks that never notify.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/sys/wintime.h"

namespace sys::detail
{

class TimedWait
{
  public:
    // Reads the clock now: the deadline is `ms` milliseconds later. `m` and
    // `cv` (optional) are what the waiter blocks on; a notification of the
    // clock locks `m` and wakes `cv`, so the caller must build this object
    // before it locks `m` (lock order: waiter registry, then `m`).
    TimedWait(uint32_t ms, std::mutex* m = nullptr, std::condition_variable* cv = nullptr);
    ~TimedWait();
    TimedWait(const TimedWait&) = delete;
    TimedWait& operator=(const TimedWait&) = delete;

    // The clock has reached the deadline. When another clock was installed
    // meanwhile, the time that remained is carried over to it.
    bool expired();
    // Blocks on the condition variable (lk holds its mutex) until notified,
    // until the deadline with the system clock, or for one poll step.
    void block(std::unique_lock<std::mutex>& lk);
    // Sleeps in real time before the next check of something that cannot
    // notify (a lock held by another process): at most one poll step.
    void pause();
    // How long one real wait may last before the deadline is checked again:
    // the time that remains with the system clock, one poll step otherwise.
    std::chrono::milliseconds step() const;

  private:
    Clock* clock_;
    uint64_t deadline_;
    uint64_t remaining_;
    bool simulated_;
    bool registered_ = false;
    std::mutex* m_;
    std::condition_variable* cv_;
};

// The built-in clock (CLOCK_REALTIME and CLOCK_MONOTONIC, real sleeps).
Clock& system_clock();

} // namespace sys::detail
