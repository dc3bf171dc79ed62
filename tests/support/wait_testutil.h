#pragma once
// The deadline of a test's wait on another thread (a job, a reader, the
// module's loop): `done` is polled until it holds or the limit has passed;
// past the limit the test fails naming what it waited for, and the caller
// goes on (to stop the thread) instead of spinning until the test program's
// time limit.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace kr7test
{

// Under the sanitizers the threads run several times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::chrono::seconds kWaitLimit{180};
#else
inline constexpr std::chrono::seconds kWaitLimit{60};
#endif

inline bool wait_until(const std::function<bool()>& done, const std::string& what,
                       std::chrono::milliseconds limit = kWaitLimit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "waited " << std::chrono::duration_cast<std::chrono::seconds>(limit).count()
                          << " s for " << what;
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

} // namespace kr7test
