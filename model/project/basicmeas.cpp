/*
 * Two basic measurements are equal when name and definition both match.
 */
#include "model/project/basicmeas.h"

bool BasicMeasurement::operator==(const BasicMeasurement& other) const
{
    return name == other.name && definition.Equals(other.definition);
}
