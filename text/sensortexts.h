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

// What the sensor texts read of an AC sensor record.
struct SensorFacts {
    bool wireless = false; // kind 1 (a derived sensor)
    float sensitivity = 0; // mV per unit (for a wireless sensor the computed one)
    k7700::Unit unit;      // the sensor's unit
    bool icp = false;      // constant-current supply on
    float angle = 0;       // mounting angle, degrees; outside -360..360 not set
    int32_t serial = 0;    // serial number of a wireless sensor, 0 unknown
    int32_t axis = 0;      // axis of a wireless sensor: 0 Z, 1 Y, 2 X
    float factor = 1;      // calibration factor of a wireless sensor, g per g
};

// What the sensor texts read of a DC sensor record.
struct DcSensorFacts {
    float sensitivity = 0; // mV per unit
    float offset = 0;      // mV
    float angle = 0;       // degrees, as in SensorFacts
    k7700::Unit unit;
};

// "100 mV / g, ICP on, 45°" (brief: "100 mV / g"); a wireless sensor
// "wireless, 12345, X, 1.0023 g / g" (brief without the factor). A wireless
// sensor without a serial number takes that of `serialSource` when given.
CString SensorText(const SensorFacts& sensor, const SensorFacts* serialSource, bool brief);
// "%s mV / %s, %s mV" of sensitivity, unit and offset; not brief and with an
// angle set, ", 45°" after it.
CString SensitivityText(const DcSensorFacts& sensor, bool brief);
// The axis letter of a wireless sensor: 0 Z, 1 Y, 2 X, any other "???".
CString SensorAxisText(int32_t axis);
void SensorAxisText(CString& out, int32_t axis);
CString SensorAxisText(const int32_t* axis);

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
