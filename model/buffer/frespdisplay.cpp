/*
 * Gathers the graph settings into one struct by value; the place in units decides the quantity: 0
 * force, 1 acceleration, 2 velocity, 3 displacement.
 */
#include "model/buffer/frespdisplay.h"

namespace k7700
{

FrespDisplaySettings fresp_display_settings(const GraphPropertiesGlobals& globals)
{
    FrespDisplaySettings s;
    s.phase360 = globals.IsPhaseRange360();
    s.fallbackDetection = globals.GetDefaultDetection();
    s.units[0] = globals.GetForceUnit();
    s.units[1] = globals.GetAccelerationUnit();
    s.units[2] = globals.GetVelocityUnit();
    s.units[3] = globals.GetDisplacementUnit();
    return s;
}

} // namespace k7700
