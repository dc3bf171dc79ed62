/*
 * Converts a machine class's three mm/s RMS limits into the unit and detection of one measurement
 * record, and sorts values into zones by them. Setup does the conversion and stores the
 * boundaries; Classify and Limits only read them, and give their inactive results until a Setup
 * has succeeded.
 */
#include "model/project/isozoneclassifier.h"

#include "core/base/isozones.h"
#include "core/base/unitconv.h"
#include "core/base/units.h"
#include "model/celltype/datacelltype.h"
#include "model/project/machineclass.h"

namespace k7700
{

bool is_iso_capable(const DataCellTypeParam& record)
{
    if (record.dataType != DT_WIDEBAND)
        return false;
    const WidebandParams& w = record.params.wideband;
    if (w.detectType != DETECT_RMS && w.detectType != DETECT_SCALED_0P && w.detectType != DETECT_SCALED_PP)
        return false;
    return w.fmin == 10.0f && w.fmax == 1000.0f && w.unit.GetQuantityClass() == QUANTITY_VELOCITY;
}

double detection_factor(int32_t detectType)
{
    switch (detectType) {
    case DETECT_SCALED_0P:
        return 1.4142135623730951;
    case DETECT_SCALED_PP:
        return 2.8284271247461903;
    default:
        return 1.0;
    }
}

void IsoZoneClassifier::Setup(const DataCellTypeParam* record, const MachineClass* machineClass)
{
    // Cleared before the checks, so that a Setup that returns early does not leave the boundaries
    // of an earlier record in use.
    active_ = false;
    if (record == nullptr || machineClass == nullptr)
        return;
    if (machineClass->group < 1 || machineClass->group > 4 || !is_iso_capable(*record))
        return;
    const Unit mmPerSecond{UNIT_M_S, 5};
    const Unit target = record->GetUnitOrNone();
    double factor = 1.0;
    double offset = 0.0;
    int integrations = 0;
    if (!unit_conversion_ex(&mmPerSecond, &target, factor, offset, integrations) || integrations != 0)
        return;
    // The limits are RMS values, so the detection factor multiplies the unit factor: for a 0-P
    // record in mm/s, a limit of 2 becomes about 2.83.
    factor *= detection_factor(record->params.wideband.detectType);
    zoneB_ = machineClass->LimitAB() * factor + offset;
    zoneC_ = machineClass->LimitBC() * factor + offset;
    zoneD_ = machineClass->LimitCD() * factor + offset;
    active_ = true;
}

void IsoZoneClassifier::Classify(double value, uint32_t& level, float& limit) const
{
    if (!active_) {
        limit = 0.0f;
        return;
    }
    classify_iso_zone(value, {zoneB_, zoneC_, zoneD_}, level, limit);
}

std::vector<double> IsoZoneClassifier::Limits() const
{
    if (!active_)
        return {};
    return {zoneB_, zoneC_, zoneD_};
}

} // namespace k7700
