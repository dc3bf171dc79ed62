#pragma once
// One-line descriptions of sensors (sensitivity and unit, ICP state,
// mounting angle; the serial number and axis of a wireless sensor), the
// sensitivity headers of the sensor dialogs, angles and their rotation
// suffixes, frequency and speed unit headers, and the choice between the two
// units of a metric/imperial pair.
//
// A number "with n digits" is FormatNumber with n significant digits,
// trimmed, with engineering and extra small digits. Returning and into forms
// as in text/numberformat.h where marked.

#include <cstdint>
#include <string>

#include "core/base/units.h"
#include "platform/sys/cstring.h"

namespace k7700
{
struct Sensor;
struct SensorType;
} // namespace k7700

// The description of a sensor record, numbers in the classic format: an own
// sensor "100 mV / g", a source-device channel "wired 4711 / Z"
// (SensorDlg.wired, serial number, axis; "???" outside channels 0 to 2),
// another source kind an empty text. A DC sensor "1 mV / mV", with
// ", -2.5 mV" when the offset is not zero.
std::wstring SensorDescription(const k7700::Sensor& sensor);
std::wstring SensorDescription(const k7700::SensorType& sensorType);
// name + " (" + description in UTF-8 + ")"; the description alone for an
// empty name.
std::string SensorDescriptionWithName(const k7700::Sensor& sensor);
std::string SensorDescriptionWithName(const k7700::SensorType& sensorType);

// "100 mV / g, ICP on, 45°" (brief: "100 mV / g") of GetSensitivity,
// GetUnit, the ICP flag and the mounting angle (the record's `angle` field,
// shown only from -360 to 360). A wireless sensor (IsDerived): "wireless,
// 12345, X, 1.0023 g / g" of its serial number, axis and calibration factor
// (brief without the factor); without a serial number of its own it shows
// that of `serialSource` when given.
CString SensorText(const k7700::Sensor& sensor, const k7700::Sensor* serialSource, bool brief);
// "%s mV / %s, %s mV" of sensitivity, unit and offset of a DC sensor; not
// brief and with the mounting angle (`angle`) set, ", 45°" after it.
CString SensitivityText(const k7700::SensorType& sensor, bool brief);
// The axis letter of a wireless sensor: 0 Z, 1 Y, 2 X, any other "???".
CString SensorAxisText(int32_t axis);
void SensorAxisText(CString& out, int32_t axis);
CString SensorAxisText(const int32_t* axis);

// The letter of a sensor's direction code (k7700::Sensor::sensorKind,
// k7700::SensorType::typeKind): 0 "A", 1 "B", 2 "X", 3 "Y", 4 "Z"; empty for
// any other code.
CString SensorDirectionLetter(int32_t code);
// The sensor's name (UTF-8) and, after a blank, its direction letter: the
// label of a channel in menus and sensor lists. Empty for a sensor without
// a name, and without a sensor.
CString SensorLabel(const k7700::Sensor* sensor);
CString SensorLabel(const k7700::SensorType* sensor);
// The name as the sensor dialogs show it: the name, a blank and "A" or "B",
// or a blank, "triax " (unless the name holds "triax" in any letter case)
// and "X", "Y" or "Z"; MeasDlg.undef for an empty name.
CString SensorDisplayName(const char* name, int32_t code);

// Sensitivity headers: "Sensitivity [unit / unit]" and its forms; a unit or
// unit text that is not given shows "-".
CString SensitivityHeaderText(const wchar_t* first, const wchar_t* second);
void SensitivityHeaderText(CString& out, const wchar_t* first, const wchar_t* second);
CString SensitivityUnitsHeaderText(const k7700::Unit* first, const k7700::Unit* second);
void SensitivityUnitsHeaderText(CString& out, const k7700::Unit* first, const k7700::Unit* second);
CString MvSensitivityHeaderText(const wchar_t* unitText);
void MvSensitivityHeaderText(CString& out, const wchar_t* unitText);
CString MvSensitivityUnitHeaderText(const k7700::Unit* unit);
void MvSensitivityUnitHeaderText(CString& out, const k7700::Unit* unit);
// As the mV forms, with mA when the DC inputs measure current.
CString DcSensitivityHeaderText(const wchar_t* unitText);
void DcSensitivityHeaderText(CString& out, const wchar_t* unitText);
CString DcSensitivityUnitHeaderText(const k7700::Unit* unit);
void DcSensitivityUnitHeaderText(CString& out, const k7700::Unit* unit);
// The sensitivity with 5 digits (Float5Text is its pointer form).
CString SensitivityValueText(float value);

// An angle from -360 to 360 with "precision params" digits, any other value
// SensorDlg.PositionUndef ("undef").
CString AngleOrUndefText(float angle);
void AngleOrUndefText(CString& out, float angle);
CString AngleOrUndefText(const float* angle);
// SensorDlg.Position ("Position [°]").
CString PositionHeaderText();
void PositionHeaderText(CString& out);
// True below -360 or above 360.
bool IsAngleOutOfRange(double angle);
// Superscript suffixes of angles counted against or with the rotation; plain
// "ar" and "wr" once the start-up font check found no superscript letters.
void SetPlainRotationSuffixes(bool plain);
// Superscript suffixes of angles counted against or with the rotation.
CString RotationSuffixText(bool againstRotation);
CString RotationDegreeSuffixText(bool againstRotation);
CString RotationDegreeSuffixAsciiText(bool againstRotation);
// "against rotation (°ᴬᴿ)" or "with rotation (°ᵂᴿ)".
CString RotationDirectionText(const bool* againstRotation);
void RotationDirectionText(CString& out, const bool* againstRotation);

// "Sampling Freq [Hz]" with the user's frequency unit.
CString SamplingFreqHeaderText();
void SamplingFreqHeaderText(CString& out);
// The text followed by " [", the speed unit and "]".
CString SpeedUnitSuffixedText(const CString& text);
// MeasDlg.undef when the value equals `undefined`, else the value in the
// speed unit with 3 digits.
CString SpeedFactorValueText(float value, float undefined);
// The second unit's text when "units type" is 1, else the first one's.
CString UnitBySystemText(const k7700::Unit& first, const k7700::Unit& second);
// The value converted from the first to the second unit when "units type"
// is 1 (unchanged when the units do not convert), else unchanged.
double ValueBySystem(double value, const k7700::Unit& first, const k7700::Unit& second);
