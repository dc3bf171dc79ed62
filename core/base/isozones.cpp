/*
 * Finds a magnitude's zone by testing the highest border first, which relies on ascending borders.
 */
#include "core/base/isozones.h"

#include <cmath>

namespace k7700
{

void classify_iso_zone(double value, const IsoZoneBorders& borders, uint32_t& level, float& limit)
{
    // With borders 1, 2, 4, -3 gives level 3, limit 2; NaN stays at level 1.
    const double v = std::fabs(value);
    level = 1;
    limit = 0.0f;
    for (uint32_t zone = 3; zone >= 1; --zone) {
        if (v > borders[zone - 1]) {
            level = zone + 1;
            limit = static_cast<float>(borders[zone - 1]);
            break;
        }
    }
}

} // namespace k7700
