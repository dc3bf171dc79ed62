#include "platform/sys/clockwait.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace sys
{

namespace
{

// Longest real pause between two checks of a wait on an installed clock that
// does not notify, and between two tries of a lock held by another process.
constexpr std::chrono::milliseconds kPollStep{5};

struct Waiter {
    const void* id;
    std::mutex* m;
    std::condition_variable* cv;
};

// The waits now measured with an installed clock; g_waiters_lock protects
// g_waiters. Taken before any waiter's own mutex, never after.
std::mutex g_waiters_lock;
std::vector<Waiter> g_waiters;

} // namespace

void notify_clock_waiters()
{
    std::lock_guard<std::mutex> registry(g_waiters_lock);
    for (const Waiter& w : g_waiters) {
        if (w.cv == nullptr)
            continue;
        if (w.m != nullptr) {
            // Taking the waiter's mutex orders this after its last check of
            // the clock or before its next one, so the wake-up is not lost.
            std::lock_guard<std::mutex> sync(*w.m);
        }
        w.cv->notify_all();
    }
}

std::size_t clock_waiter_count()
{
    std::lock_guard<std::mutex> registry(g_waiters_lock);
    return g_waiters.size();
}

namespace detail
{

TimedWait::TimedWait(uint32_t ms, std::mutex* m, std::condition_variable* cv)
    : clock_(&clock()), m_(m), cv_(cv)
{
    // The deadline is fixed before the wait is visible as a waiter, so a test
    // that advances its clock once it sees the waiter always moves time past
    // a deadline taken before.
    deadline_ = clock_->tick_ms() + ms;
    remaining_ = ms;
    simulated_ = clock_ != &system_clock();
    if (simulated_) {
        std::lock_guard<std::mutex> registry(g_waiters_lock);
        g_waiters.push_back({this, m_, cv_});
        registered_ = true;
    }
}

TimedWait::~TimedWait()
{
    if (!registered_)
        return;
    std::lock_guard<std::mutex> registry(g_waiters_lock);
    auto it =
        std::find_if(g_waiters.begin(), g_waiters.end(), [this](const Waiter& w) { return w.id == this; });
    if (it != g_waiters.end())
        g_waiters.erase(it);
}

bool TimedWait::expired()
{
    Clock& current = clock();
    if (&current != clock_) {
        // The old clock may be gone already: only the remaining time is kept.
        clock_ = &current;
        simulated_ = clock_ != &system_clock();
        deadline_ = clock_->tick_ms() + remaining_;
    }
    const uint64_t now = clock_->tick_ms();
    if (now >= deadline_) {
        remaining_ = 0;
        return true;
    }
    remaining_ = deadline_ - now;
    return false;
}

std::chrono::milliseconds TimedWait::step() const
{
    if (simulated_)
        return kPollStep;
    return std::chrono::milliseconds(remaining_);
}

void TimedWait::block(std::unique_lock<std::mutex>& lk)
{
    cv_->wait_for(lk, step());
}

void TimedWait::pause()
{
    std::this_thread::sleep_for(std::min(step(), kPollStep));
}

} // namespace detail

} // namespace sys
