#pragma once
// The threshold state of a machine: the spectrum buffers of all Sorvu
// points of one machine combined into one record status word, so that every
// point marks its result with the machine's common state. A reading blocked
// by its threshold carries kStatusMachineNotRunning; the group passes (0)
// as soon as one point passed its threshold. The points of a machine may
// sit on several modules, whose threads share the group: it keeps its state
// under a lock of its own, which it takes before any member's.

#include <cstdint>
#include <mutex>
#include <set>

#include "dsp/processors/machinegroups.h"

namespace k7700
{
class DataBuffer;
} // namespace k7700

namespace SignalAnalysis
{

class TresholdGroup : public ITresholdGroup
{
  public:
    // The engine makes one per machine id with noCaching false.
    TresholdGroup(int32_t id, bool noCaching);

    int32_t GetId() const override { return id_; }
    // A buffer whose threshold level is exactly 0 disables the group for
    // good (it reports 0 from then on); others join it once.
    void AddMember(k7700::DataBuffer* spectrum) override;
    // Forgets the cached state; nothing on a disabled group.
    void Invalidate() override;
    // 0: a point passed its threshold; kStatusMachineNotRunning: none did;
    // kStatusNotAvailable: the deciding point has no valid data;
    // kStatusControlCellError: the deciding point has no averaged result or
    // a fault in its status word. Members without a threshold level
    // (DBL_MAX) are skipped. Takes each member's lock in turn.
    uint32_t GetStatus() override;

  private:
    mutable std::mutex mutex_; // the members and the cached state
    int32_t id_;
    std::set<k7700::DataBuffer*> members_; // ordered by address
    bool caching_;
    bool cacheValid_ = true;
    bool disabled_ = false;
    uint32_t status_ = 0;
};

} // namespace SignalAnalysis
