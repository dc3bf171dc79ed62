#pragma once
// How a value axis takes its settings from a measurement: the records the
// three Apply operations of Axe read. They hold only what the axis needs of
// the measurement's descriptor and of its display parameters; the graph
// fills them from its buffer.

#include <cstdint>

#include "core/base/units.h"

// What the axis reads of the measurement's descriptor.
struct AxisMeasurement {
    k7700::Unit unit;                  // the measured quantity's unit (a default unit when none)
    int effectiveDataType = 0;         // the data type, or the inner type of types 34 and 35
    double deltaX = 1.0;               // line spacing (Hz for spectra)
    double windowNoiseBandwidth = 1.0; // noise bandwidth of the spectrum window, in lines
};

// What the axis reads of the measurement's display parameters.
struct AxisDisplayParams {
    int detectType = 0;        // 1 peak, 2 peak-peak, 3 RMS; 0 the instrument default
    int defaultDetectType = 3; // the instrument-wide default detection type (0: RMS)
    int rangeMode = 2;         // as Axe::SetRangeMode
    double fullScale = 0.0;    // upper end of the fixed range
    int scaleKind = 0;         // 0 linear, 1 logarithmic, 2 decibel
    double decibelSpan = 0.0;
    int densityMode = 0;     // 0 none, 1 power, 2 amplitude density, 3 power density,
                             // 4 energy density
    k7700::Unit displayUnit; // none: the measured unit
    uint8_t relativeDecibel = 0;
};

// Density modes of the display parameters.
enum DensityMode : int {
    kDensityNone = 0,
    kDensityPower = 1,
    kDensityAmplitude = 2,
    kDensityPowerDensity = 3,
    kDensityEnergy = 4,
};

// The data type of a complex overall value (its trend has no detection).
constexpr int kDataTypeComplexSmax = 33;
