/*
 * Composes the message lines for failed parameter checks. The limit messages and the invalid value
 * message put the name and the translated words into a fixed pattern, whereas the sensor position
 * and unit messages use the translated text itself as the format. The overloads that take a data
 * type look up its name and then join the path of those that take a name.
 */
#include "text/checkmessages.h"

#include "core/base/textconv.h"
#include "text/datatypetexts.h"
#include "text/formatdetail.h"
#include "text/langtexts.h"
#include "text/unittexts.h"

// The value is accepted but not used, which gives this function the same leading parameters as the
// limit messages.
void InvalidValueText(CString& out, const wchar_t* name, const wchar_t* /*value*/)
{
    if (k7700::is_empty_text(name))
        out.Empty();
    else
        out.Format(L"%s: %s", name, lang::Messages::InvalidValue().c_str());
}

namespace
{

// The translated words are passed as an argument and not as the format, so a percent sign in them
// is printed as it stands.
void LimitMessage(CString& out, const wchar_t* name, const std::wstring& words, const wchar_t* limit)
{
    // A message without its name or limit would be incomplete, so the output is cleared, which
    // also removes any earlier text.
    if (k7700::is_empty_text(name) || k7700::is_empty_text(limit))
        out.Empty();
    else
        out.Format(L"%s: %s %s", name, words.c_str(), limit);
}

} // namespace

void MustBeGreaterText(CString& out, const wchar_t* name, const wchar_t* /*value*/, const wchar_t* limit)
{
    LimitMessage(out, name, lang::Messages::MustBeGreater(), limit);
}

void MustBeGreaterOrEqText(CString& out, const wchar_t* name, const wchar_t* /*value*/, const wchar_t* limit)
{
    LimitMessage(out, name, lang::Messages::MustBeGreaterOrEq(), limit);
}

void MustBeLessText(CString& out, const wchar_t* name, const wchar_t* /*value*/, const wchar_t* limit)
{
    LimitMessage(out, name, lang::Messages::MustBeLess(), limit);
}

void MustBeLessOrEqText(CString& out, const wchar_t* name, const wchar_t* /*value*/, const wchar_t* limit)
{
    LimitMessage(out, name, lang::Messages::MustBeLessOrEq(), limit);
}

void SensorPositionsErrorText(CString& out, float angleA, float angleB)
{
    // An angle that is not set holds the largest float; it is shown as the
    // largest int rather than converted with undefined behaviour.
    out.Format(lang::Messages::SensorPositionsError().c_str(), fmtdetail::TruncToInt(angleA),
               fmtdetail::TruncToInt(angleB));
}

CString SensorPositionsErrorText(float angleA, float angleB)
{
    CString text;
    SensorPositionsErrorText(text, angleA, angleB);
    return text;
}

void InadmissibleUnitText(CString& out, const CString& typeName, const k7700::Unit& unit)
{
    // The translation is the format, so its placeholders must expect the type name first and the
    // unit second.
    out.Format(lang::Messages::InAdmissibleUnit().c_str(), typeName, UnitText(&unit));
}

CString InadmissibleUnitText(const CString& typeName, const k7700::Unit& unit)
{
    CString text;
    InadmissibleUnitText(text, typeName, unit);
    return text;
}

void InadmissibleUnitText(CString& out, k7700::DataType type, const k7700::Unit& unit)
{
    InadmissibleUnitText(out, DataTypeText(type), unit);
}

CString InadmissibleUnitText(k7700::DataType type, const k7700::Unit& unit)
{
    return InadmissibleUnitText(DataTypeText(type), unit);
}

void UnrelatedUnitsText(CString& out, const CString& typeName, const k7700::Unit& unit,
                        const k7700::Unit& sensorUnit, uint8_t channel)
{
    // The order of the arguments is fixed by the placeholders: type name, measurement unit, sensor
    // unit, channel number. The channel is widened before 1 is added, so index 255 shows as 256
    // and does not wrap to 0.
    out.Format(lang::Messages::UnrelatedUnits().c_str(), typeName, UnitText(&unit), UnitText(&sensorUnit),
               static_cast<int>(channel) + 1);
}

CString UnrelatedUnitsText(const CString& typeName, const k7700::Unit& unit, const k7700::Unit& sensorUnit,
                           uint8_t channel)
{
    CString text;
    UnrelatedUnitsText(text, typeName, unit, sensorUnit, channel);
    return text;
}

// Only the type name is looked up here; units and channel pass through unchanged, so both
// overloads give the same message for the same name.
void UnrelatedUnitsText(CString& out, k7700::DataType type, const k7700::Unit& unit,
                        const k7700::Unit& sensorUnit, uint8_t channel)
{
    UnrelatedUnitsText(out, DataTypeText(type), unit, sensorUnit, channel);
}

CString UnrelatedUnitsText(k7700::DataType type, const k7700::Unit& unit, const k7700::Unit& sensorUnit,
                           uint8_t channel)
{
    return UnrelatedUnitsText(DataTypeText(type), unit, sensorUnit, channel);
}
