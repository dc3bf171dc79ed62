/*
 * Stops at the first status that fails; null entries are skipped, so an empty list or one of nulls
 * only counts as healthy.
 */
#include "device/statushealth.h"

#include <mutex>

#include "device/status/instrumentstatus.h"

bool StatusesHealthy(const std::vector<std::shared_ptr<InstrumentStatus>>& statuses, bool icpCounts)
{
    for (const auto& status : statuses) {
        if (!status)
            continue;
        std::lock_guard lock(status->Lock());
        if (status->GetErrorCode() != 0 || (icpCounts && status->HasIcpError()))
            return false;
    }
    return true;
}
