#pragma once
// What a value axis takes from a buffer's type record and its item's
// display parameters (Axe::ApplyDisplaySettings and its kin).

#include "graphs/axis/axissettings.h"

namespace k7700
{
struct DataCellTypeParam;
struct MeasParams;
} // namespace k7700

AxisMeasurement AxisMeasurementOf(const k7700::DataCellTypeParam& type);
AxisDisplayParams AxisDisplayParamsOf(const k7700::MeasParams& params);
