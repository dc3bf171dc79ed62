/*
 * Keeps the earliest and latest time handed in: SetStart and SetCurrent widen the range through
 * Extend while active, and Get returns a copy made under the lock.
 */
#include "model/buffer/meastimerecord.h"

#include <algorithm>

MeasTimeRecord& MeasTimeRecord::Global()
{
    static MeasTimeRecord record;
    return record;
}

void MeasTimeRecord::SetActive(bool active)
{
    std::lock_guard guard(lock_);
    active_ = active;
    range_ = Range{};
}

bool MeasTimeRecord::IsActive() const
{
    std::lock_guard guard(lock_);
    return active_;
}

// Takes no lock: its callers already hold lock_, which a thread must not lock twice.
void MeasTimeRecord::Extend(uint64_t time)
{
    if (!range_.valid) {
        range_.valid = true;
        range_.start = range_.end = time;
        return;
    }
    range_.start = std::min(range_.start, time);
    range_.end = std::max(range_.end, time);
}

void MeasTimeRecord::SetStart(uint64_t time, bool finite)
{
    std::lock_guard guard(lock_);
    if (!active_)
        return;
    Extend(time);
    // One finite source is enough: a later false does not undo it until the range is reset.
    range_.finite = range_.finite || finite;
}

void MeasTimeRecord::SetCurrent(uint64_t time)
{
    std::lock_guard guard(lock_);
    if (active_)
        Extend(time);
}

void MeasTimeRecord::Clear()
{
    std::lock_guard guard(lock_);
    range_ = Range{};
}

MeasTimeRecord::Range MeasTimeRecord::Get() const
{
    std::lock_guard guard(lock_);
    return range_;
}
