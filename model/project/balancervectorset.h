#pragma once
// The vibration vectors of a balancing job as point lists, one list per
// plane, with the unit and detection the points are given in. The balancer
// project fills it for the polar graph and the report picture.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/units.h"

namespace k7700
{

struct BalancerVectorPoint {
    double x = 0.0;
    double y = 0.0;
};

class BalancerVectorSet
{
  public:
    // `count` empty lists; the unit and detection are kept.
    void Init(int count, const Unit& unit, uint32_t detection)
    {
        lists_.assign(count > 0 ? static_cast<size_t>(count) : 0u, {});
        unit_ = unit;
        detection_ = detection;
    }
    // Appends to one list; an index out of range is ignored.
    void AddPoint(int list, double x, double y)
    {
        if (list >= 0 && static_cast<size_t>(list) < lists_.size())
            lists_[static_cast<size_t>(list)].push_back({x, y});
    }
    int GetListCount() const { return static_cast<int>(lists_.size()); }
    const std::vector<BalancerVectorPoint>& GetList(int list) const
    {
        return lists_.at(static_cast<size_t>(list));
    }
    const Unit& GetUnit() const { return unit_; }
    uint32_t GetDetection() const { return detection_; }

  private:
    std::vector<std::vector<BalancerVectorPoint>> lists_;
    Unit unit_;
    uint32_t detection_ = 3;
};

} // namespace k7700
