#pragma once
// The global display choices that the core's graph code asks for: the phase
// range, the default detection and the units of force, acceleration,
// velocity and displacement. The instrument's global settings implement it;
// the core sees only this interface.

#include <cstdint>

#include "core/base/units.h"

namespace k7700
{

class GraphPropertiesGlobals
{
  public:
    virtual ~GraphPropertiesGlobals() = default;
    // Angles from 0 to 360 degrees (else from -180 to 180).
    virtual bool IsPhaseRange360() const = 0;
    // 1 peak, 2 peak-peak, 3 RMS.
    virtual int32_t GetDefaultDetection() const = 0;
    virtual Unit GetForceUnit() const = 0;
    virtual Unit GetAccelerationUnit() const = 0;
    virtual Unit GetVelocityUnit() const = 0;
    virtual Unit GetDisplacementUnit() const = 0;
};

} // namespace k7700
