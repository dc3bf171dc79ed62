#pragma once
// The state line a measuring page shows in its status bar on every tick:
// "Measuring" or "Continual Saving" (the language's DeviceMsg texts), real
// time or not, the reading count
// and the free space of the data volume. Below 0.9995 GB of free space the
// measurement must stop ("Not enough space" at its end). A free space that
// cannot be read is neither a full nor an empty disc: the line shows the
// no-value text in its place, the measurement goes on and the failure is
// logged once per measurement.

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/sys/cstring.h"

class MeasStateLine
{
  public:
    // Free bytes of the data volume; false when they cannot be read.
    using FreeSpaceQuery = std::function<bool(uint64_t& freeBytes)>;

    MeasStateLine(bool showDisc, bool showLoops, FreeSpaceQuery query)
        : showDisc_(showDisc), showLoops_(showLoops), query_(std::move(query))
    {
    }

    // The line of one tick; queries the free space when the line shows it.
    CString Update(bool realTime, int32_t readings);

    // Free space fell below the limit: the page stops the measurement.
    bool StopRequested() const { return discFull_; }
    bool DiscFull() const { return discFull_; }
    // The last query failed.
    bool SpaceUnknown() const { return spaceUnknown_; }

  private:
    bool showDisc_;
    bool showLoops_;
    FreeSpaceQuery query_;
    bool discFull_ = false;
    bool spaceUnknown_ = false;
    bool failureLogged_ = false;
};
