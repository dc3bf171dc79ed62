#pragma once
// The display settings of the frequency-response buffers taken from the
// program's graph settings: phase range, default detection, and the force,
// acceleration, velocity and displacement units.

#include "core/base/graphglobals.h"
#include "model/buffer/databuffer_kinds.h"

namespace k7700
{

FrespDisplaySettings fresp_display_settings(const GraphPropertiesGlobals& globals);

} // namespace k7700
