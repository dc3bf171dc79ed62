#pragma once
// Value texts of measurement parameters that are more than a plain number:
// frequencies in the user's frequency unit with their "none" and "by fmax"
// placeholders, the reference frequency, the speed inputs of motor-current
// analysis, octave ranges, resolutions and weightings, frequency-response
// result types, orders; and the names and value texts of the recorder
// settings rows.
//
// Returning and into forms as in text/numberformat.h; a value pointer that
// is null gives MissingValueText, a value without a text UnknownValueText.

#include <cstdint>
#include <string>

#include "platform/sys/cstring.h"

// FminValueText (text/fixedformat.h) with MeasDlg.byfmax ("by fmax") for 0.
CString FmaxValueText(double value, bool always);
void FmaxValueText(CString& out, double value, bool always);
CString FmaxValueText(const float* value, bool always);
void FmaxValueText(CString& out, const float* value, bool always);
// "%.1f" of the value in the frequency unit, trimmed like FminValueText,
// followed directly by the unit's label: "12.5Hz".
CString FrequencyWithUnitText(const float* value);
void FrequencyWithUnitText(CString& out, const float* value);
// "%d" while the frequency factor is exactly 1, else as FrequencyWithUnitText
// without the label.
CString IntFrequencyText(const int32_t* value);
void IntFrequencyText(CString& out, const int32_t* value);
// FormatNumber of the value in the frequency unit, no sign.
CString FormatInUserUnitA(double value, int digits, bool trimZeros);
// 0 (the measured speed is used) gives Common.Speed in lower case; any other
// value FormatInUserUnitA with three digits.
CString RefFrequencyText(const double* value);
void RefFrequencyText(CString& out, const double* value);
// Motor-current analysis: 0 or less gives MCADlg.detect or MCADlg.tacho;
// else "%.3f" in the frequency unit or in the speed unit, trimmed.
CString McaSpeedDetectText(const float* value);
void McaSpeedDetectText(CString& out, const float* value);
CString McaSpeedTachoText(const float* value);
void McaSpeedTachoText(CString& out, const float* value);
// The band of an octave range code, "16-1000" in hertz; a code outside 0-7
// gives UnknownValueText.
CString OctaveRangeText(const int32_t* range);
void OctaveRangeText(CString& out, const int32_t* range);
// "1/1", "1/3", "1/12", "1/24".
CString OctaveResolutionText(const int32_t* resolution);
void OctaveResolutionText(CString& out, const int32_t* resolution);
// MeasDlg.OctFrequencyWeightingNone, "A", "B", "C", "D".
CString OctaveWeightingText(const int32_t* weighting);
void OctaveWeightingText(CString& out, const int32_t* weighting);
// "H1", "H2", "H3", "PAS" (language texts).
CString FrespResultText(const int32_t* result);
void FrespResultText(CString& out, const int32_t* result);
// 0 gives "1/2" (the half order), any other order "%d".
CString OrderNumberText(int32_t order);
// "1/2, 1-%d" with the half order, else "1-%d".
CString OrdersRangeText(bool halfOrder, int32_t count);

// Recorder settings rows by their code (106 sampling frequency to 116
// pretrigger); UnknownValueText for 107, 111 and any other code.
CString RecParamNameText(int32_t code);
void RecParamNameText(CString& out, int32_t code);
// Minutes; 0 gives RecordDlg.RequiredTimeManuallyStopped, any other value
// FormatNumber with "precision params" digits.
CString RecordTimeText(const float* minutes);
void RecordTimeText(CString& out, const float* minutes);
// 0 freerun, 1 external, 2 amplitude.
CString RecTriggerText(const int32_t* start);
void RecTriggerText(CString& out, const int32_t* start);

// The names of the lower and the upper band-limit rows by effective data
// type: "DEMOD fmin"/"DEMOD fmax" for 12 to 14, "Range" as the upper limit
// of 4, 5, 11 and 22, else "Band fmin"/"Band fmax".
CString BandFminLabel(int32_t effectiveType);
CString BandFmaxLabel(int32_t effectiveType);
// "%s [%s]" of a row name and the user's frequency (or speed) unit label.
CString WithFrequencyUnit(const std::wstring& name);
CString WithSpeedUnit(const std::wstring& name);
