#pragma once
// Whether the hardware modules of a measurement are healthy, in the sense in
// which the online IO board keeps its system relay on: no status holds an
// error and, when ICP faults count, no channel of any status reports one.
// Each status is read under its own lock.

#include <memory>
#include <vector>

class InstrumentStatus;

bool StatusesHealthy(const std::vector<std::shared_ptr<InstrumentStatus>>& statuses, bool icpCounts);
