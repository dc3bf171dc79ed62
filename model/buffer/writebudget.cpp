/*
 * Marks the boundaries at which continuous saving starts a new interval, by bytes, by record count
 * or by elapsed period. Start arms the budget, Begin opens the first interval, then AddWritten and
 * Poll raise the reached flag until Acknowledge lowers it. The times passed to Begin and Poll are
 * kept, because AddWritten has no clock and stamps a boundary with the latest of them. The
 * write-failed flag shares the lock but runs independently of the intervals, except that Start
 * clears it.
 */
#include "model/buffer/writebudget.h"

#include <mutex>

#include "core/base/filetimes.h"
#include "platform/sys/winerror.h"

namespace k7700
{

namespace
{

constexpr int64_t kMinute = 600000000;
constexpr int64_t kHour = 36000000000;
constexpr int64_t kDay = 864000000000;

} // namespace

WriteBudget& WriteBudget::Instance()
{
    static WriteBudget instance;
    return instance;
}

WriteBudget::WriteBudget() = default;

void WriteBudget::Start(bool enable, uint64_t limit, uint64_t periodTicks, bool align)
{
    std::lock_guard guard(lock);
    enabled = enable;
    byteLimit = limit;
    period = periodTicks;
    alignPeriod = align;
    hasPeriod = periodTicks > 0;
    armed = enable;
    rangeNames = 0;
    writeFailed = 0;
    failureCause = 0;
    reached = 0;
    count = 0;
    bytesWritten = 0;
    nextTime = lastTime = reachedTime = sys::FILETIME{};
}

void WriteBudget::AddWritten(uint64_t bytes)
{
    std::lock_guard guard(lock);
    // Bytes appended while a boundary awaits Acknowledge are not counted.
    if (reached)
        return;
    bytesWritten += bytes;
    count += 1;
    if (bytesWritten >= byteLimit || count >= countLimit) {
        reachedTime = lastTime;
        bytesWritten = 0;
        count = 0;
        reached = 1;
    }
}

void WriteBudget::Begin(const sys::FILETIME& now)
{
    std::lock_guard guard(lock);
    if (!enabled)
        return;
    lastTime = now;
    if (!armed)
        return;
    armed = 0;
    if (hasPeriod) {
        FILETIME start = now;
        if (alignPeriod) {
            const auto p = static_cast<int64_t>(period);
            // The grid follows the period's length: 15 minutes rounds to a minute, 6 hours to an
            // hour, 2 days to a day.
            filetime_round(start, p < kHour ? kMinute : (p < kDay ? kHour : kDay));
        }
        nextTime = start + static_cast<int64_t>(period);
    }
    // The first interval counts as reached at once, without waiting for a limit.
    reachedTime = lastTime;
    reached = 1;
    bytesWritten = 0;
    count = 0;
}

void WriteBudget::Poll(const sys::FILETIME& now)
{
    std::lock_guard guard(lock);
    lastTime = now;
    if (reached || !hasPeriod || now < nextTime)
        return;
    reached = 1;
    const auto p = static_cast<int64_t>(period);
    // Skips missed periods but stays on the grid: with 10 minutes, nextTime 12:00 and now 12:25,
    // this gives 12:20 and the next boundary is 12:30.
    reachedTime = nextTime + ((now - nextTime) / p) * p;
    nextTime = reachedTime + p;
    bytesWritten = 0;
    count = 0;
}

void WriteBudget::Acknowledge()
{
    std::lock_guard guard(lock);
    reached = 0;
    bytesWritten = 0;
    count = 0;
}

void WriteBudget::SetRangeNames(bool value)
{
    std::lock_guard guard(lock);
    rangeNames = value;
}

void WriteBudget::SetWriteFailed(bool value)
{
    // Read before locking, since taking the lock could change the thread's last error.
    const uint32_t cause = value ? sys::GetLastError() : sys::ERROR_SUCCESS;
    std::lock_guard guard(lock);
    // The first failure's cause stays until the flag is cleared.
    if (value && writeFailed == 0)
        failureCause = cause;
    if (!value)
        failureCause = sys::ERROR_SUCCESS;
    writeFailed = value;
}

uint32_t WriteBudget::FailureCause()
{
    std::lock_guard guard(lock);
    return failureCause;
}

bool WriteBudget::IsEnabled()
{
    std::lock_guard guard(lock);
    return enabled != 0;
}

bool WriteBudget::IsReached()
{
    std::lock_guard guard(lock);
    return reached != 0;
}

bool WriteBudget::WriteFailed()
{
    std::lock_guard guard(lock);
    return writeFailed != 0;
}

sys::FILETIME WriteBudget::ReachedTime()
{
    std::lock_guard guard(lock);
    return reachedTime;
}

uint64_t WriteBudget::BytesWritten()
{
    std::lock_guard guard(lock);
    return bytesWritten;
}

int32_t WriteBudget::Count()
{
    std::lock_guard guard(lock);
    return count;
}

} // namespace k7700
