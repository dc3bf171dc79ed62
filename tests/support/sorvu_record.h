#pragma once
// A measured fault-class record of a Sorvu point for the condition report
// tests: used and valid, warning 3.75 and danger 7.5 (so its approach-
// warning band is 3).

#include <cstdint>

#include "model/buffer/databuffer_kinds.h"

namespace kr7test
{

inline void set_sorvu_record(k7700::DataBufferSorvu& buffer, k7700::SorvuFaultClass faultClass, double value,
                             int32_t pointId)
{
    k7700::SorvuPointRecord& r = buffer.point.points[faultClass];
    r.used = 1;
    r.live.valid = 1;
    r.live.live = value;
    r.live.status = 0;
    r.severity.warning = 3.75;
    r.severity.danger = 7.5;
    r.point_id = static_cast<uint32_t>(pointId);
}

} // namespace kr7test
