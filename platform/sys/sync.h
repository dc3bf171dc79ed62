#pragma once
// Kernel-object stand-ins: events, a recursive critical section.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace sys
{

constexpr uint32_t INFINITE = 0xFFFFFFFFu;
constexpr uint32_t WAIT_OBJECT_0 = 0;
constexpr uint32_t WAIT_TIMEOUT = 258;

// Manual- or auto-reset event. Wait returns WAIT_OBJECT_0 or WAIT_TIMEOUT.
// Time-outs are measured with the program's clock (sys::clock()): with a fake
// clock (platform/sys/fakeclock.h) a wait blocks no real time and times out as
// soon as the fake time has passed its deadline.
class Event
{
  public:
    explicit Event(bool manual_reset, bool initially_set = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    uint32_t Wait(uint32_t ms = INFINITE);

  private:
    const bool manual_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool set_;
};

// Recursive lock with try-lock, like CRITICAL_SECTION.
class CriticalSection
{
  public:
    void Enter() { m_.lock(); }
    void Leave() { m_.unlock(); }
    bool TryEnter() { return m_.try_lock(); }
    // Standard lockable names, for std::lock_guard and std::unique_lock.
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    bool try_lock() { return m_.try_lock(); }

  private:
    std::recursive_mutex m_;
};

} // namespace sys
