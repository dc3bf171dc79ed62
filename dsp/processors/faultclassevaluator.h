#pragma once
// What a Sorvu point hands the long-term evaluation of each of its fault
// classes: after every result its time, the class's value, its status and
// whether the value counts. The evaluation (the long-term averages with their backup
// files) is built by the condition monitoring, above the processors; the
// program installs a factory for it (DataProcessorSorvu::InstallEvaluators).
// Without one, an evaluator keeps only the live value of its slot.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/sys/wintime.h"

namespace k7700
{
struct SorvuPointRecord;
} // namespace k7700

namespace SignalAnalysis
{

class IFaultClassEvaluator
{
  public:
    virtual ~IFaultClassEvaluator() = default;
    // One result of the class: the result's time (local time; it begins
    // and ends there), its value (DBL_MAX: no value), its status and
    // whether it counts (false: the class is not judged this time).
    virtual void Add(const sys::FILETIME& time, double value, uint32_t status, bool counts) = 0;
};

// The names an evaluator is made with: the point's name, its id, its
// channel (1-based) and the class word ("machine", "bearing", "unbal",
// "loos", "misal", "other").
struct FaultClassName {
    std::wstring point;
    int32_t id = 0;
    int32_t channel = 1;
    std::wstring faultClass;
};

// Makes the evaluator of one class, bound to its slot of the point's values
// (which outlives it).
using FaultClassEvaluatorFactory = std::function<std::unique_ptr<IFaultClassEvaluator>(
    k7700::SorvuPointRecord& slot, const FaultClassName& name)>;

} // namespace SignalAnalysis
