#pragma once
// Enumerated settings and measurement values as words of the user's
// language ("on", "decade", "real time", "inner"). The value is passed by
// pointer unless said otherwise: null gives MissingValueText, a value
// without a text UnknownValueText. Returning and into forms as in
// text/numberformat.h.

#include <cstdint>
#include <string>

#include "platform/sys/cstring.h"

// Two-state and small-number values.
CString BoolText(const bool* value); // no / yes
void BoolText(CString& out, const bool* value);
CString OnOffText(const bool* value); // off / on
void OnOffText(CString& out, const bool* value);
// 0 and 1 "off", 2 and more the number.
CString OffOrCountText(const uint8_t* value);
void OffOrCountText(CString& out, const uint8_t* value);
CString OffOrCountText(const uint32_t* value);
void OffOrCountText(CString& out, const uint32_t* value);
// 0 "no", every other value UnknownValueText.
CString NoOnlyText(const int32_t* value);
void NoOnlyText(CString& out, const int32_t* value);
// 2 "octave", 10 "decade", any other value the number.
CString BandBaseText(const int32_t* value);
// "%s / %d" of the lower-case label (Speed or Frequency) and 4 x 2^n.
CString QuantityDivisorText(const uint8_t* n, bool speed);
void QuantityDivisorText(CString& out, const uint8_t* n, bool speed);

// Measurement values.
CString AmplitudeFrequencyText(const int32_t* value); // "amplitude", "frequency"
void AmplitudeFrequencyText(CString& out, const int32_t* value);
CString PeakRmsText(const int32_t* value); // "RMS", "PEAK"
void PeakRmsText(CString& out, const int32_t* value);
// k7700::DetectTypes: RMS, True 0-P, True P-P, Crest, Kurtosis, AVG,
// Scaled 0-P, Scaled P-P.
CString DetectTypeText(const int32_t* value);
void DetectTypeText(CString& out, const int32_t* value);
// Buffer error codes 0 to 11; every other code "Unknown Error".
CString BufferErrorText(const int32_t* value);
void BufferErrorText(CString& out, const int32_t* value);

// Run-up settings.
CString CountText(const uint32_t* value); // "%d"
void CountText(CString& out, const uint32_t* value);
CString LengthText(const uint32_t* value); // 0 "undef", else "%d"
void LengthText(CString& out, const uint32_t* value);
CString TimeUnitText(const int32_t* value); // days, hours, minutes
void TimeUnitText(CString& out, const int32_t* value);
CString TrendTimeAxisText(const int32_t* value); // relative, real time
void TrendTimeAxisText(CString& out, const int32_t* value);

// Graph properties and global settings.
CString AxisZText(const int32_t* value); // time, speed, regular
void AxisZText(CString& out, const int32_t* value);
CString OrderZText(const int32_t* value); // first in front, last in front
void OrderZText(CString& out, const int32_t* value);
CString CursorTypeText(const int32_t* value); // linear, maxs
void CursorTypeText(CString& out, const int32_t* value);
// black, white, or (2) the name of the user's own scheme.
CString ColorSchemeText(const int32_t* value, const CString& schemeName);
void ColorSchemeText(CString& out, const int32_t* value, const CString& schemeName);
// Colour 0x00BBGGRR by value: black (0) or white (0xFFFFFF).
CString ButtonTextColorText(uint32_t colour);
CString ColorSpectrumText(const int32_t* value); // colored, black and white
void ColorSpectrumText(CString& out, const int32_t* value);

// Bearings.
CString RotatingRaceText(const uint8_t* value); // 1 outer, every other inner
void RotatingRaceText(CString& out, const uint8_t* value);
CString BearingTypeText(const uint8_t* value); // database, user, undef
void BearingTypeText(CString& out, const uint8_t* value);
// By the bearing's defined kind (k7700::Bearing::GetDefinedKind): 2 undef,
// 1 user, any other the bearing's name.
CString BearingNameText(const int32_t* definedKind, const CString& name);
void BearingNameText(CString& out, const int32_t* definedKind, const CString& name);

// The name of an analyser measurement definition: its own name (UTF-8) for
// subtype 0, the predefined names for subtypes 1 to 15.
CString TypeOrCustomNameText(int32_t subtype, const std::string& ownNameUtf8);

// The measurement status word as MeasStatusText without a channel list; the
// result form takes the status word of a balancer measurement record.
CString StatusWordText(uint32_t status);
void StatusWordText(CString& out, uint32_t status);
CString ResultStatusText(const uint32_t* status);
void ResultStatusText(CString& out, const uint32_t* status);
