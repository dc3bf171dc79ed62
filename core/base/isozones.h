#pragma once
// The vibration zone of an overall velocity value against the three zone
// borders of its machine class (already in the value's unit and
// detection). The classifier that derives the borders lives with the
// machine class; the overall-value processors classify with the borders
// their cell carries.

#include <array>
#include <cstdint>

namespace k7700
{

// The zone B, C and D borders, ascending.
using IsoZoneBorders = std::array<double, 3>;

// Zone 1 to 4 (A to D) of the magnitude of `value`: a value equal to a
// border stays in the lower zone. `limit` is the border the value exceeds,
// 0 in zone A.
void classify_iso_zone(double value, const IsoZoneBorders& borders, uint32_t& level, float& limit);

} // namespace k7700
