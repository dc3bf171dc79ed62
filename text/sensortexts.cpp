/*
 * Turns sensor records, units, angles and rotation directions into display texts. The descriptions
 * are streamed in the classic locale, while SensorText, SensitivityText and the angle texts format
 * their numbers through Digits and FormatNumber. The sensitivity headers meet in Header, after a
 * null unit or text has been replaced by a placeholder. Where a text has an into form and a
 * returning form, the into form does the work and the other wraps it. The one piece of changeable
 * state kept here is the flag for plain rotation suffixes, so it has to be set before the texts
 * that should follow it are built.
 */
#include "text/sensortexts.h"

#include <atomic>
#include <cctype>
#include <cstring>

#include "core/base/sensor.h"
#include "core/base/textconv.h"
#include "core/base/unitconv.h"
#include "text/enumtexts.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/unittexts.h"

#include <locale>
#include <sstream>

namespace
{

CString Digits(double value, int digits)
{
    return FormatNumber(value, digits, true, true, true, false);
}

// Both limits count as valid. A NaN fails both comparisons, so it is treated like an angle that
// was not set.
bool IsValidAngle(float angle)
{
    return angle >= -360.0f && angle <= 360.0f;
}

CString AngleDegrees(float angle)
{
    return Digits(angle, CurrentFormatSettings().precisionParams) + L"\u00B0";
}

std::wostringstream classic_stream()
{
    std::wostringstream out;
    // The classic locale fixes the decimal point and leaves out digit grouping whatever the global
    // locale is: 2.5 stays "2.5" and serial number 4711 stays "4711".
    out.imbue(std::locale::classic());
    return out;
}

std::string with_name(const char* name, const std::wstring& description)
{
    // The description is converted before joining, so that both parts of the result are UTF-8
    // bytes. The name must not be null, as its first byte is read at once.
    const std::string text = k7700::to_utf8(description);
    if (name[0] == 0)
        return text;
    return std::string(name) + " (" + text + ")";
}

} // namespace

CString SensorDirectionLetter(int32_t code)
{
    static const wchar_t* const letters[] = {L"A", L"B", L"X", L"Y", L"Z"};
    // The range test comes before the index, so a negative code or one from 5 up never reaches the
    // table. The empty result tells callers that there is no letter to add.
    return code >= 0 && code < 5 ? CString(letters[code]) : CString();
}

namespace
{

CString name_with_letter(const char* name, int32_t code)
{
    if (name[0] == 0)
        return CString();
    // The copy takes at most kSensorNameCapacity bytes and stops at an earlier zero, so the name
    // needs no terminating zero within that capacity.
    CString label = k7700::utf8_to_cstring(std::string(name, strnlen(name, k7700::kSensorNameCapacity)));
    const CString letter = SensorDirectionLetter(code);
    // The blank is added only together with a letter, so no label ends in a stray blank: "Pump"
    // with code 3 gives "Pump Y", with code 9 just "Pump".
    if (!letter.IsEmpty())
        label += L" " + letter;
    return label;
}

} // namespace

CString SensorLabel(const k7700::Sensor* sensor)
{
    return sensor ? name_with_letter(sensor->name, sensor->sensorKind) : CString();
}

CString SensorLabel(const k7700::SensorType* sensor)
{
    return sensor ? name_with_letter(sensor->name, sensor->typeKind) : CString();
}

CString SensorDisplayName(const char* name, int32_t code)
{
    // The records count their letters from 0 (A); the display name counts
    // the axis from 1, 0 being none.
    const std::string bytes(name, strnlen(name, k7700::kSensorNameCapacity));
    // Codes 0 to 4 become 1 to 5 and everything else 0: code 2 (X) is passed as 3, code 7 as 0.
    // The bounded copy also supplies the terminating zero that c_str() needs.
    return SensorNameOrUndefText(bytes.c_str(), code >= 0 && code < 5 ? code + 1 : 0);
}

std::wstring SensorDescription(const k7700::Sensor& sensor)
{
    std::wostringstream out = classic_stream();
    if (sensor.sourceType == k7700::kSourceTypeOwn) {
        out << sensor.sensitivity << L" mV / " << sensor.unit.ToString();
    } else if (sensor.sourceType == k7700::kSourceTypeDevice) {
        // Channel 0 is Z, not X. SensorAxisText has the same order in its switch, so the two must
        // be changed together.
        static const wchar_t* const axes[] = {L"Z", L"Y", L"X"};
        out << lang::SensorDlg::wired() << L' ' << sensor.sourceSn << L" / "
            << (sensor.sourceChannel >= 0 && sensor.sourceChannel <= 2 ? axes[sensor.sourceChannel] : L"???");
    }
    return out.str();
}

std::wstring SensorDescription(const k7700::SensorType& sensorType)
{
    std::wostringstream out = classic_stream();
    out << sensorType.sensitivity << L" mV / " << sensorType.unit.ToString();
    if (sensorType.offset != 0.0f)
        out << L", " << sensorType.offset << L" mV";
    return out.str();
}

std::string SensorDescriptionWithName(const k7700::Sensor& sensor)
{
    return with_name(sensor.name, SensorDescription(sensor));
}

std::string SensorDescriptionWithName(const k7700::SensorType& sensorType)
{
    return with_name(sensorType.name, SensorDescription(sensorType));
}

CString SensorText(const k7700::Sensor& sensor, const k7700::Sensor* serialSource, bool brief)
{
    CString text;
    // A derived sensor is described completely in this branch; its ICP flag and unit do not appear
    // in the text.
    if (sensor.IsDerived()) {
        text = lang::SensorDlg::wireless() + L", ";
        int32_t serial = sensor.sourceSn;
        // The sensor's own serial number wins, and serialSource is asked only when that is 0. If
        // the source has 0 as well, the second test below writes the "undefined" text instead of a
        // number.
        if (serial == 0 && serialSource != nullptr)
            serial = serialSource->sourceSn;
        if (serial == 0)
            text += lang::SensorDlg::undefinedsn();
        else
            text.AppendFormat(L"%d", serial);
        text += L", " + SensorAxisText(sensor.sourceChannel);
        if (!brief)
            text += L", " + Digits(sensor.sourceSensitivity, 5) + L" g / g";
        return text;
    }
    // UnitText takes a pointer, so the unit is held in a local that lives until the text is built.
    const k7700::Unit unit = sensor.GetUnit();
    text = Digits(sensor.GetSensitivity(), 5) + L" mV / " + UnitText(&unit);
    if (brief)
        return text;
    text += L", " + CString(lang::SensorDlg::Icp()) + L" " +
            CString(sensor.icp ? lang::Common::on() : lang::Common::off());
    if (IsValidAngle(sensor.GetRange()))
        text += L", " + AngleDegrees(sensor.GetRange());
    return text;
}

CString SensitivityText(const k7700::SensorType& sensor, bool brief)
{
    CString text = Digits(sensor.sensitivity, 5) + L" mV / " + UnitText(&sensor.unit) + L", " +
                   Digits(sensor.offset, 5) + L" mV";
    // Brief drops only the angle. The offset is written in both forms, even when it is 0, unlike
    // in SensorDescription.
    if (!brief && IsValidAngle(sensor.angle))
        text += L", " + AngleDegrees(sensor.angle);
    return text;
}

void SensorAxisText(CString& out, int32_t axis)
{
    switch (axis) {
    case 0:
        out = L"Z";
        break;
    case 1:
        out = L"Y";
        break;
    case 2:
        out = L"X";
        break;
    default:
        out = UnknownValueText();
        break;
    }
}

CString SensorAxisText(int32_t axis)
{
    CString text;
    SensorAxisText(text, axis);
    return text;
}

CString SensorAxisText(const int32_t* axis)
{
    // Null and an unknown axis stay distinguishable: null gives the missing text, axis 5 the
    // unknown text.
    return axis == nullptr ? MissingValueText() : SensorAxisText(*axis);
}

namespace
{

const wchar_t* OrDash(const wchar_t* text)
{
    // Only null is replaced. An empty text is passed on as it is and leaves the place after the
    // slash or bracket empty.
    return text != nullptr ? text : k7700::no_value_text().GetString();
}

CString UnitOrDash(const k7700::Unit* unit)
{
    return unit != nullptr ? UnitText(unit) : k7700::no_value_text();
}

// "%s [<numerator> / %s]" of SensorDlg.Sensitivity.
void Header(CString& out, const wchar_t* numerator, const wchar_t* denominator)
{
    out.Format(L"%s [%s / %s]", lang::SensorDlg::Sensitivity().c_str(), numerator, denominator);
}

const wchar_t* DcNumerator()
{
    // The setting is read at each call, so a header built after dcInputInMa has changed shows the
    // new unit. The pointers are to literals and stay valid.
    return CurrentFormatSettings().dcInputInMa ? L"mA" : L"mV";
}

} // namespace

void SensitivityHeaderText(CString& out, const wchar_t* first, const wchar_t* second)
{
    Header(out, OrDash(first), OrDash(second));
}

CString SensitivityHeaderText(const wchar_t* first, const wchar_t* second)
{
    CString text;
    SensitivityHeaderText(text, first, second);
    return text;
}

void SensitivityUnitsHeaderText(CString& out, const k7700::Unit* first, const k7700::Unit* second)
{
    // The temporary strings live until Header has returned, so the character pointers taken from
    // them are valid while the text is formatted.
    Header(out, UnitOrDash(first), UnitOrDash(second));
}

CString SensitivityUnitsHeaderText(const k7700::Unit* first, const k7700::Unit* second)
{
    CString text;
    SensitivityUnitsHeaderText(text, first, second);
    return text;
}

void MvSensitivityHeaderText(CString& out, const wchar_t* unitText)
{
    Header(out, L"mV", OrDash(unitText));
}

CString MvSensitivityHeaderText(const wchar_t* unitText)
{
    CString text;
    MvSensitivityHeaderText(text, unitText);
    return text;
}

void MvSensitivityUnitHeaderText(CString& out, const k7700::Unit* unit)
{
    Header(out, L"mV", UnitOrDash(unit));
}

CString MvSensitivityUnitHeaderText(const k7700::Unit* unit)
{
    CString text;
    MvSensitivityUnitHeaderText(text, unit);
    return text;
}

void DcSensitivityHeaderText(CString& out, const wchar_t* unitText)
{
    Header(out, DcNumerator(), OrDash(unitText));
}

CString DcSensitivityHeaderText(const wchar_t* unitText)
{
    CString text;
    DcSensitivityHeaderText(text, unitText);
    return text;
}

void DcSensitivityUnitHeaderText(CString& out, const k7700::Unit* unit)
{
    Header(out, DcNumerator(), UnitOrDash(unit));
}

CString DcSensitivityUnitHeaderText(const k7700::Unit* unit)
{
    CString text;
    DcSensitivityUnitHeaderText(text, unit);
    return text;
}

CString SensitivityValueText(float value)
{
    return Float5Text(&value);
}

void AngleOrUndefText(CString& out, float angle)
{
    // The number carries no degree sign here, unlike the result of AngleDegrees.
    if (IsValidAngle(angle))
        out = Digits(angle, CurrentFormatSettings().precisionParams);
    else
        out = lang::SensorDlg::PositionUndef();
}

CString AngleOrUndefText(float angle)
{
    CString text;
    AngleOrUndefText(text, angle);
    return text;
}

CString AngleOrUndefText(const float* angle)
{
    return angle == nullptr ? MissingValueText() : AngleOrUndefText(*angle);
}

void PositionHeaderText(CString& out)
{
    out = lang::SensorDlg::Position();
}

CString PositionHeaderText()
{
    CString text;
    PositionHeaderText(text);
    return text;
}

bool IsAngleOutOfRange(double angle)
{
    // The limits themselves are in range: 360.0 gives false, 360.5 gives true.
    return angle < -360.0 || angle > 360.0;
}

namespace
{
// Written by SetPlainRotationSuffixes and read each time a suffix is built. Being atomic, it may
// be set while another thread builds texts; superscripts are used until it is set.
std::atomic<bool> g_plainRotationSuffixes{false};
} // namespace

void SetPlainRotationSuffixes(bool plain)
{
    g_plainRotationSuffixes = plain;
}

CString RotationSuffixText(bool againstRotation)
{
    if (g_plainRotationSuffixes)
        return againstRotation ? L"ar" : L"wr";
    return againstRotation ? L"\u1D2C\u1D3F" : L"\u1D42\u1D3F";
}

CString RotationDegreeSuffixText(bool againstRotation)
{
    if (g_plainRotationSuffixes)
        return RotationDegreeSuffixAsciiText(againstRotation);
    return againstRotation ? L"\u00B0\u1D2C\u1D3F" : L"\u00B0\u1D42\u1D3F";
}

CString RotationDegreeSuffixAsciiText(bool againstRotation)
{
    // Does not look at the flag, which lets RotationDegreeSuffixText use it as its plain form.
    // Only the letters are plain; the degree sign remains.
    return againstRotation ? L"\u00B0ar" : L"\u00B0wr";
}

void RotationDirectionText(CString& out, const bool* againstRotation)
{
    if (againstRotation == nullptr) {
        out = MissingValueText();
        return;
    }
    const std::wstring& words =
        *againstRotation ? lang::GlobalDlg::againstrotation() : lang::GlobalDlg::withrotation();
    // The suffix in brackets comes from the switchable form, so it turns into "°ar" or "°wr"
    // together with the other suffixes.
    out = words + L" (" + RotationDegreeSuffixText(*againstRotation) + L")";
}

CString RotationDirectionText(const bool* againstRotation)
{
    CString text;
    RotationDirectionText(text, againstRotation);
    return text;
}

void SamplingFreqHeaderText(CString& out)
{
    out.Format(L"%s [%s]", lang::MeasDlg::SamplingFreq().c_str(), FrequencyUnitLabel().c_str());
}

CString SamplingFreqHeaderText()
{
    CString text;
    SamplingFreqHeaderText(text);
    return text;
}

CString SpeedUnitSuffixedText(const CString& text)
{
    return text + L" [" + CString(SpeedUnitLabel()) + L"]";
}

CString SpeedFactorValueText(float value, float undefined)
{
    // The comparison is exact and is made on the unscaled value, so the caller must pass the very
    // marker that is stored. With the marker -1 and a unit factor of 60, -1 gives the undefined
    // text and 2 gives "120".
    if (value == undefined)
        return lang::MeasDlg::undef();
    return Digits(value * SpeedUnitFactor(), 3);
}

CString UnitBySystemText(const k7700::Unit& first, const k7700::Unit& second)
{
    // Any setting other than 1 selects the first unit. ValueBySystem makes the same test, which
    // keeps a number and its unit text on the same side of the pair.
    return UnitText(CurrentFormatSettings().unitsType == 1 ? &second : &first);
}

double ValueBySystem(double value, const k7700::Unit& first, const k7700::Unit& second)
{
    if (CurrentFormatSettings().unitsType != 1)
        return value;
    double converted = value;
    // On failure the original value is returned, whatever the call may have left in converted.
    if (!k7700::convert_value_opt(value, converted, &first, &second, nullptr, nullptr))
        return value;
    return converted;
}
