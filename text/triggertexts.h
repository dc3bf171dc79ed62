#pragma once
// How a measurement is started and how speed is obtained: trigger source and
// mode, run-up mode and steps, the tacho input's settings and name, speeds
// and frequencies in the user's units, and the power-line frequency.
// Enumerations take their value by pointer (null: MissingValueText, a value
// without a text: UnknownValueText). Returning and into forms as in
// text/numberformat.h unless said otherwise.

#include <cstdint>

#include "core/base/units.h"
#include "platform/sys/cstring.h"

// What the tacho texts read of a module's tacho input settings.
struct TachoSettingsFacts {
    float thresholdLevel = 0; // volts
    int32_t pulsesPerRevolution = 1;
    double minSpeed = 0;
    int32_t triggerEdge = 0; // 0 rising, 1 falling
};

// freerun, external, manual, amplitude, tacho, manual sequential.
CString TriggerSourceText(const int32_t* source);
void TriggerSourceText(CString& out, const int32_t* source);
// "%s, %s" of the source (the trigger record's source field) and the mode:
// single, retrig, asap, time, speed, manual, synchronized (fixed), time or
// speed. "amplitude, single".
CString TriggerText(const int32_t* source, const int32_t* mode);
void TriggerText(CString& out, const int32_t* source, const int32_t* mode);
// 0 single, 1 retrig.
CString AnalyzerTriggerModeText(const int32_t* mode);
void AnalyzerTriggerModeText(CString& out, const int32_t* mode);
CString AnalyzerTriggerModeCaption();
CString TriggerSourceCaption();
CString AmplTrigChannelCaption();
// "Ampl Trig Level [unit]"; "[-]" without a unit.
CString AmplTrigLevelUnitCaption(const k7700::Unit* unit);
void AmplTrigLevelUnitCaption(CString& out, const k7700::Unit* unit);

// The run-up module's modes: asap, manual, speed, time, time or speed,
// asap all.
CString RunupModeText(const int32_t* mode);
void RunupModeText(CString& out, const int32_t* mode);
CString RunupTriggerModeCaption();
// A speed step (Hz) in the speed unit with "precision params" digits, not
// trimmed.
CString RunupSpeedStepText(const float* step);
void RunupSpeedStepText(CString& out, const float* step);
// "Speed Change[RPM]" with the speed unit.
CString RunupSpeedCaption();
void RunupSpeedCaption(CString& out);
// A time step in seconds (FormatFloatOrNone).
CString RunupTimeStepText(const float* step);
void RunupTimeStepText(CString& out, const float* step);
CString RunupTimeCaption();

// "th: 2.5, edge: rising, min speed: 1, ppr: 1". Returning form only.
CString TachoSettingsText(const TachoSettingsFacts& settings);
CString TachoLevelCaption();
// "Tacho / External 1" on one module (or board), "Tacho / External B" on
// several.
CString TachoInputName(int32_t module);
void TachoInputName(CString& out, int32_t module);

// "%s / %d" of the lower-case label (Frequency when `frequency`, else Speed)
// and the divisor.
CString QuantityFractionText(const uint32_t* divisor, bool frequency);
void QuantityFractionText(CString& out, const uint32_t* divisor, bool frequency);
// "%s / %s" of the lower-case label and the given text. Returning form only.
CString QuantityFractionTextOf(const CString& divisor, bool frequency);
// FormatNumber of a speed (Hz) in the user's speed unit, with engineering
// and extra small digits.
CString FormatInUserUnitB(double value, int digits, bool trimZeros);
void FormatInUserUnitB(CString& out, double value, int digits, bool trimZeros);
// A value typed in the user's frequency (speed) unit, in hertz: the leading
// decimal number of the text divided by the unit's factor; no number (or a
// null text) gives 0.
double FrequencyFromText(const wchar_t* text);
double SpeedFromText(const wchar_t* text);

// The power-line frequency (Hz) times `factor`: "%.3f", trailing zeros,
// then a point and then a comma removed; 0 or less gives "undef".
CString LineFrequencyText(double factor, const double* frequency);
void LineFrequencyText(CString& out, double factor, const double* frequency);
// "Power/Line Frequency[Hz]".
CString LineFrequencyCaption(const CString& unitText);
void LineFrequencyCaption(CString& out, const CString& unitText);
