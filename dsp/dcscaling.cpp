/*
 * Derives the linear scaling of a DC channel from its sensor record, merged with the conversion
 * into the wanted unit.
 */
#include "dsp/dcscaling.h"

#include <cmath>

#include "core/base/sensor.h"
#include "core/base/unitconv.h"
#include "core/base/units.h"

bool DcScaling(const k7700::Unit* target, const k7700::SensorType* type, double& factor, double& offset,
               double globalScale)
{
    factor = 1.0;
    offset = 0.0;
    if (type == nullptr || type->sensitivity == 0.0f || !std::isfinite(type->sensitivity))
        return false;
    const k7700::Unit* to = target != nullptr && !target->IsNone() ? target : &type->unit;
    double c = 1.0;
    double o = 0.0;
    bool ok = k7700::unit_conversion(&type->unit, to, c, o);
    if (!ok) {
        // The record's own unit, which needs no conversion.
        c = 1.0;
        o = 0.0;
    }
    // With c = 1, o = 0, 8 mV per unit and a 400 mV offset, factor is 0.125 and offset −50, so 480
    // mV gives 10.
    const double perMv = c / type->sensitivity;
    factor = perMv;
    offset = o - perMv * type->offset;
    if (globalScale > 0.0)
        factor /= globalScale;
    return ok;
}
