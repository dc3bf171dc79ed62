/*
 * Combines the states of several spectrum buffers into one status word. AddMember and Invalidate
 * mark the cached word stale, and GetStatus then scans the members until one of them decides the
 * result. A group that has had no member yet reports 0 from its initial cached state.
 */
#include "modules/conditions/tresholdgroup.h"

#include <cfloat>
#include <mutex>

#include "core/base/recordstatus.h"
#include "model/buffer/databuffer.h"

namespace SignalAnalysis
{

namespace
{

// The level the buffer's readings must reach; read under its lock.
double level_of(k7700::DataBuffer& buffer)
{
    std::lock_guard<sys::CriticalSection> guard(buffer.GetLock());
    return buffer.tresholdLevel;
}

} // namespace

TresholdGroup::TresholdGroup(int32_t id, bool noCaching) : id_(id), caching_(!noCaching) {}

void TresholdGroup::AddMember(k7700::DataBuffer* spectrum)
{
    if (!spectrum)
        return;
    // The member's lock is never taken under the group's.
    const double level = level_of(*spectrum);
    std::lock_guard guard(mutex_);
    if (disabled_)
        return;
    if (level == 0.0) {
        // The cache stays valid from here on, because Invalidate leaves a disabled group alone;
        // GetStatus then returns 0 without a scan.
        disabled_ = true;
        members_.clear();
        cacheValid_ = true;
        status_ = 0;
        return;
    }
    cacheValid_ = false;
    members_.insert(spectrum);
}

void TresholdGroup::Invalidate()
{
    std::lock_guard guard(mutex_);
    if (!disabled_)
        cacheValid_ = false;
}

uint32_t TresholdGroup::GetStatus()
{
    std::lock_guard guard(mutex_);
    if (cacheValid_)
        return status_;
    cacheValid_ = caching_;
    // This start value is also the answer when the scan skips or passes over every member.
    status_ = k7700::kStatusMachineNotRunning;
    for (k7700::DataBuffer* member : members_) {
        std::lock_guard<sys::CriticalSection> guard(member->GetLock());
        const k7700::DataRecordHeader& header = *member->currentHeader;
        if (member->tresholdLevel >= DBL_MAX)
            continue;
        if (member->hasRecord == 0) {
            status_ = k7700::kStatusNotAvailable;
            break;
        }
        const uint32_t status = header.status;
        if (header.readingsDone == 0 || k7700::status_has_fault(true, true, true, status)) {
            status_ = k7700::kStatusControlCellError;
            break;
        }
        // A member still blocked does not decide, so the scan goes on. With one blocked and one
        // passed member the result is 0.
        if ((status & k7700::kStatusMachineNotRunning) == 0) {
            status_ = 0;
            break;
        }
    }
    return status_;
}

} // namespace SignalAnalysis
