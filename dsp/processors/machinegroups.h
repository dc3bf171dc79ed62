#pragma once
// The groups that tie the Sorvu points of one machine together, as the
// processors and the engine see them. The engine makes a threshold group and
// a speed-detection group per machine and offers them to every processor;
// only a processor that belongs to that machine keeps them. The threshold
// group is built by the condition monitoring, which is above the engine:
// the engine reaches it through this interface and a factory its owner
// hands in (MeasEngine::SetTresholdGroupFactory).

#include <cstdint>
#include <functional>
#include <memory>

namespace k7700
{
class DataBuffer;
} // namespace k7700

namespace SignalAnalysis
{

// The machine's speed from the spectra of its points (engine/speeddetectiongroup.h).
class SpeedDetectionGroup;

// What a processor asks of the speed-detection group, which lives with the
// engine above the processors (engine/speeddetectiongroup.cpp implements
// these calls).
// The spectrum buffer joins the group; false for a buffer without a
// spectrum.
bool add_to_speed_group(SpeedDetectionGroup& group, k7700::DataBuffer* spectrum);
// The machine's speed (Hz) the group finds, 0 when none.
double speed_of_group(SpeedDetectionGroup& group);
// The group's machine id.
int32_t machine_of_group(const SpeedDetectionGroup& group);

// Whether the machine runs, from the threshold states of its points.
class ITresholdGroup
{
  public:
    virtual ~ITresholdGroup() = default;
    // The machine id.
    virtual int32_t GetId() const = 0;
    // A point's buffer joins the group (read under its lock).
    virtual void AddMember(k7700::DataBuffer* buffer) = 0;
    // Forgets the cached state (once per block).
    virtual void Invalidate() = 0;
    // The record status bits the group adds to its points' readings: 0 when
    // the machine runs.
    virtual uint32_t GetStatus() = 0;
};

// Makes the threshold group of a machine id; none when the owner has none.
using TresholdGroupFactory = std::function<std::shared_ptr<ITresholdGroup>(int32_t machineId)>;

} // namespace SignalAnalysis
