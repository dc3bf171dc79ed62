#include "platform/sys/sync.h"

#include "platform/sys/clockwait.h"

namespace sys
{

// m_ protects set_. Time-outs are measured with sys::clock() through
// detail::TimedWait: a condition-variable wait for the remaining time with the
// system clock; with an installed (fake) clock the waiter is woken whenever
// that clock's time moves and times out once it has passed the deadline, so no
// real time goes by in tests.

Event::Event(bool manual_reset, bool initially_set) : manual_(manual_reset), set_(initially_set) {}

void Event::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_);
        set_ = true;
    }
    // A manual-reset event releases every waiter; an auto-reset one only the
    // waiter that takes the signal.
    if (manual_)
        cv_.notify_all();
    else
        cv_.notify_one();
}

void Event::Reset()
{
    std::lock_guard<std::mutex> lock(m_);
    set_ = false;
}

bool Event::IsSet() const
{
    std::lock_guard<std::mutex> lock(m_);
    return set_;
}

uint32_t Event::Wait(uint32_t ms)
{
    // Taking the signal: an auto-reset event is cleared by the waiter it
    // releases. Called with m_ held and set_ true.
    auto take = [this] {
        if (!manual_)
            set_ = false;
        return WAIT_OBJECT_0;
    };

    if (ms == INFINITE) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return set_; });
        return take();
    }
    if (ms == 0) {
        std::lock_guard<std::mutex> lock(m_);
        return set_ ? take() : WAIT_TIMEOUT;
    }

    // Built before m_ is locked: a clock notification takes the registry of
    // waiters, then m_.
    detail::TimedWait timer(ms, &m_, &cv_);
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        // The signal wins over a deadline that passed at the same time.
        if (set_)
            return take();
        if (timer.expired())
            return WAIT_TIMEOUT;
        timer.block(lock);
    }
}

} // namespace sys
