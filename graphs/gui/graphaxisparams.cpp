/*
 * Copies what a value axis needs from the model's type record and display parameters into plain
 * axis structures.
 */
#include "graphs/gui/graphaxisparams.h"

#include "device/instrument/instrumentglobals.h"
#include "model/buffer/bufferproject.h"
#include "model/celltype/datacelltype.h"

AxisMeasurement AxisMeasurementOf(const k7700::DataCellTypeParam& type)
{
    AxisMeasurement m;
    // With no display unit, m.unit keeps its default value.
    if (const k7700::Unit* unit = type.GetDisplayUnit())
        m.unit = *unit;
    m.effectiveDataType = type.GetEffectiveType();
    m.deltaX = type.GetDeltaX();
    m.windowNoiseBandwidth = type.GetWindowFactor();
    return m;
}

AxisDisplayParams AxisDisplayParamsOf(const k7700::MeasParams& p)
{
    AxisDisplayParams a;
    a.detectType = p.detectType;
    // Comes from the global settings, not from p, so it follows the user's current default.
    a.defaultDetectType = GlobalSettings().GetDefaultDetection();
    a.rangeMode = p.rangeMode;
    a.fullScale = p.fullScale;
    a.scaleKind = p.scaleKind;
    a.decibelSpan = p.decibelSpan;
    a.displayUnit = p.displayUnit;
    return a;
}
