#pragma once
// What a processor asks of a machine's speed-detection group, which lives
// with the engine above the processors: the engine's group implements these
// two calls (engine/speeddetectiongroup.cpp).

#include <cstdint>

namespace k7700
{
class DataBuffer;
} // namespace k7700

namespace SignalAnalysis
{

class SpeedDetectionGroup;

// The spectrum buffer joins the group; false for a buffer without a
// spectrum.
bool add_to_speed_group(SpeedDetectionGroup& group, k7700::DataBuffer* spectrum);
// The machine's speed (Hz) the group finds, 0 when none.
double speed_of_group(SpeedDetectionGroup& group);
// The group's machine id.
int32_t machine_of_group(const SpeedDetectionGroup& group);

} // namespace SignalAnalysis
