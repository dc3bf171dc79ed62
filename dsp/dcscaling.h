#pragma once
// The scaling of a DC channel: the factor and offset that turn the raw
// reading in millivolts into a value in a unit, from the channel's
// sensor-type record (sensitivity in mV per unit, offset in mV).

namespace k7700
{
class Unit;
struct SensorType;
} // namespace k7700

// value = factor x millivolts + offset, in `target` (null or no unit: the
// record's own unit). With `globalScale` above 0 the factor is divided by
// it. False, with factor 1 and offset 0, without a record or with a
// sensitivity of 0 (every value would be infinite). False also when the
// record's unit cannot be converted into the target: factor and offset then
// give the value in the record's own unit.
bool DcScaling(const k7700::Unit* target, const k7700::SensorType* type, double& factor, double& offset,
               double globalScale = 0.0);
