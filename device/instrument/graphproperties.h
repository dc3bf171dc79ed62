#pragma once
// The global graph settings: how displayed amplitudes are detected, the
// default axis scales of new graphs, the peaks list and line setting, and the
// counts of the cursors' harmonic, sideband and periodic lines.

#include <cstdint>

#include "core/base/measoptions.h"
#include "core/base/paramenumtypes.h"
#include "model/param/param.h"

class InstrumentGlobalGraphProperties
{
  public:
    InstrumentGlobalGraphProperties() = default;
    void ResetDefaults() { *this = InstrumentGlobalGraphProperties(); }

    // Eight parameters over the fields, in field order; editing one writes
    // its field. The value type refuses "undefined".
    k7700::ParamList ToParamList();

    // The requested kind when it is 1, 2 or 3; else the stored one when that
    // is; else 3 (RMS).
    int32_t GetValueType(int32_t requested) const;

    // Gives the settings of a new graph these defaults: the detection (only
    // with `setValueType`; RMS for a stored kind above 3), both axis scales
    // (the Y axis linear with `keepYAxisAtZero`), the peaks list and the
    // line setting. The cursor-line counts are not graph settings. A peaks
    // list switched on switches the synchronous table off: a graph never
    // shows both.
    void ApplyTo(k7700::MeasOptions& options, bool setValueType, bool keepYAxisAtZero) const;

    bool operator==(const InstrumentGlobalGraphProperties&) const = default;

    k7700::ValueTypes valueType = k7700::VALUE_TYPE_RMS;
    k7700::AxeMetrics xAxis = k7700::AXE_LIN;
    k7700::AxeMetrics yAxis = k7700::AXE_LIN;
    bool usePeaksList = false;
    k7700::GraphLines graphLines = k7700::GRAPH_LINES_CONTINUOUS;
    uint32_t harmonicLines = 8;
    uint32_t sidebandLines = 8;
    uint32_t periodicLines = 8;
};
