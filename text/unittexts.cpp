/*
 * Builds the display texts of units, decibel references, value types and physical quantities from
 * the unit data and the current language. Where a text has an into form and a returning form, the
 * returning one passes a local string to the other, so a rule changed in the into form holds for
 * both. UnitText is the building block of the longer forms here, while DbUnitText starts from the
 * plain ToString text. Null pointers are answered before anything is read, with a placeholder or
 * an empty text depending on the function.
 */
#include "text/unittexts.h"

#include <cstring>
#include <string>

#include "core/base/textconv.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/textencoding.h"
#include "text/valuetexts.h"

namespace
{

// Compared with the scaleKind of both UnitWithReferenceText and DbUnitText, so the two agree on
// what counts as a decibel scale.
constexpr int32_t kDecibelScale = 2;

// The decibel reference of a unit as the unit texts write it.
CString ReferenceNumber(double reference)
{
    return FormatNumber(reference, 3, true, true, true, false);
}

bool IsTableId(int32_t id)
{
    // The unsigned cast lets one comparison reject both ends: an id of -1 becomes 4294967295 and
    // fails like an id past the table.
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(k7700::kUnitCount);
}

} // namespace

void UnitText(CString& out, const k7700::Unit* unit)
{
    if (unit == nullptr) {
        out = MissingValueText();
        return;
    }
    out = unit->ToString();
    // The empty test must come first, because the next branch reads the first character. A text
    // such as "1/s" becomes " 1/s", which keeps its digit apart from a number written directly
    // before it.
    if (out.IsEmpty())
        out = k7700::no_value_text();
    else if (out[0] >= L'0' && out[0] <= L'9')
        out.Insert(0, L' ');
}

CString UnitText(const k7700::Unit* unit)
{
    CString text;
    UnitText(text, unit);
    return text;
}

void UnitSymbolText(CString& out, const int32_t* unitId)
{
    // The range test has to stand before unit_info, which is reached with table ids only. An id
    // outside the table leaves an empty text, not the missing value text that a null pointer
    // gives.
    if (unitId == nullptr)
        out = MissingValueText();
    else if (!IsTableId(*unitId))
        out.Empty();
    else
        out = k7700::unit_info(*unitId).display;
}

CString UnitSymbolText(const int32_t* unitId)
{
    CString text;
    UnitSymbolText(text, unitId);
    return text;
}

void UnitLongNameText(CString& out, const k7700::Unit* unit)
{
    if (unit == nullptr) {
        out = MissingValueText();
        return;
    }
    if (unit->IsNone()) {
        out.Empty();
        return;
    }
    // A user unit is taken out before the table test, since its text comes from the unit itself
    // and not from the language's unit names.
    if (unit->IsUser()) {
        UnitText(out, unit);
    } else if (!IsTableId(unit->id)) {
        out = MissingValueText();
    } else if (unit->prefix == k7700::kNoPrefix) {
        // The value for no prefix is matched before the prefix range is tested, so it gives the
        // bare unit name whatever its number is.
        out = lang::unit_name_text(unit->id);
    } else if (static_cast<uint32_t>(unit->prefix) >= static_cast<uint32_t>(k7700::kPrefixCount)) {
        out = MissingValueText();
    } else {
        out = lang::prefix_name_text(unit->prefix) + lang::unit_name_text(unit->id);
    }
    // A translation may write squares and cubes as "^2" and "^3".
    out.Replace(L"^2", L"\u00B2");
    // Both replacements run for every branch that has not returned, so a user unit's "^2" and "^3"
    // are rewritten as well.
    out.Replace(L"^3", L"\u00B3");
}

CString UnitLongNameText(const k7700::Unit* unit)
{
    CString text;
    UnitLongNameText(text, unit);
    return text;
}

void UnitNameWithSymbolText(CString& out, const k7700::Unit* unit)
{
    const CString name = UnitLongNameText(unit);
    const CString symbol = UnitText(unit);
    // For a null unit both texts are the missing value text, which this comparison writes once
    // instead of repeating it in brackets.
    if (name == symbol)
        out = name;
    else
        out.Format(L"%s [%s]", name, symbol);
}

CString UnitNameWithSymbolText(const k7700::Unit* unit)
{
    CString text;
    UnitNameWithSymbolText(text, unit);
    return text;
}

void UnitWithDetectTypeText(CString& out, const k7700::Unit* unit, const int32_t* detectType,
                            const wchar_t* unitText)
{
    // Without a unit the result is empty even when unitText is given.
    if (unit == nullptr) {
        out.Empty();
        return;
    }
    // Only the pointer decides: an empty but non-null unitText still replaces the unit's own text.
    const CString text = unitText != nullptr ? CString(unitText) : UnitText(unit);
    if (detectType != nullptr)
        out.Format(L"%s %s", text, DetectTypeText(detectType));
    else
        out = text;
}

CString UnitWithDetectTypeText(const k7700::Unit* unit, const int32_t* detectType, const wchar_t* unitText)
{
    CString text;
    UnitWithDetectTypeText(text, unit, detectType, unitText);
    return text;
}

void UnitWithReferenceText(CString& out, const k7700::Unit* unit, const int32_t* valueType,
                           const int32_t* scaleKind, bool noUnit, bool forceDb, bool withReference,
                           const wchar_t* unitText)
{
    // Clearing first is what makes the early returns below give an empty text. It also means that
    // unitText must not point into out, as it is read only afterwards.
    out.Empty();
    if (noUnit)
        return;
    CString text;
    if (unitText != nullptr)
        text = unitText;
    else if (unit != nullptr)
        text = UnitText(unit);

    // The decibel form is chosen before the null unit test further down, so a decibel scale
    // without a unit still gives "dB". The reference needs the unit's scale and is therefore
    // written only when there is a unit.
    if (forceDb || (scaleKind != nullptr && *scaleKind == kDecibelScale)) {
        if (unit != nullptr && withReference)
            out.Format(L"dB (%s / %s)", text, ReferenceNumber(unit->GetScale()));
        else
            out = L"dB";
        // Returning here keeps the value type out of the decibel forms, even when valueType is
        // given.
        return;
    }
    // On a linear scale a given unitText is dropped when there is no unit.
    if (unit == nullptr)
        return;
    if (valueType != nullptr)
        out.Format(L"%s %s", text, ValueTypeText(ValidValueType(*valueType)));
    else
        out = text;
}

CString UnitWithReferenceText(const k7700::Unit* unit, const int32_t* valueType, const int32_t* scaleKind,
                              bool noUnit, bool forceDb, bool withReference, const wchar_t* unitText)
{
    CString text;
    UnitWithReferenceText(text, unit, valueType, scaleKind, noUnit, forceDb, withReference, unitText);
    return text;
}

void UnitReferenceText(CString& out, const k7700::Unit* unit)
{
    // Gives an empty text for null, unlike UnitText, so the test must stay ahead of both the text
    // and GetScale.
    if (unit == nullptr)
        out.Empty();
    else
        out.Format(L"%s / %s", UnitText(unit), ReferenceNumber(unit->GetScale()));
}

CString UnitReferenceText(const k7700::Unit* unit)
{
    CString text;
    UnitReferenceText(text, unit);
    return text;
}

CString DbUnitText(const SignalUnitView& signal)
{
    // The plain unit texts: no "-" for an empty unit, no blank before a digit.
    const bool ratio = !signal.secondUnit.IsNone();
    // The second unit is the numerator: with m/s² as second and N as first unit the text is "m/s²
    // / N".
    CString text;
    if (ratio)
        text.Format(L"%s / %s", signal.secondUnit.ToString().c_str(), signal.firstUnit.ToString().c_str());
    else
        text = signal.unit.ToString();
    // A value type of 0 means none here and must be skipped, because ValueTypeText would turn it
    // into the default value type.
    if (signal.valueType != 0)
        text += L" " + ValueTypeText(signal.valueType);
    if (signal.scaleKind != kDecibelScale)
        return text;
    // Added after the value type, so the reference ends up last: "m/s²", then "m/s² RMS", then
    // "m/s² RMS / 1e-06" before the brackets go round it. A ratio gets no reference number.
    if (!ratio)
        text += L" / " + ReferenceNumber(signal.dbReference);
    CString result;
    result.Format(L"dB (%s)", text);
    return result;
}

CString ValueTypeText(int32_t valueType)
{
    if (valueType == 0) {
        // The default value type, when it is one.
        const int32_t fallback = CurrentFormatSettings().defaultValueType;
        // A default of 0 names no type either, so the lookup stops here.
        if (fallback == 0)
            return UnknownValueText();
        // The default goes through the same switch as a value passed in: a default of 3 gives the
        // RMS text, and one outside 1 to 3 gives the unknown value text.
        valueType = fallback;
    }
    switch (static_cast<uint32_t>(valueType)) {
    case 1:
        return lang::MeasDlg::Detect0P();
    case 2:
        return lang::MeasDlg::DetectPP();
    case 3:
        return lang::MeasDlg::DetectRMS();
    default:
        return UnknownValueText();
    }
}

void ValueTypeText(CString& out, const int32_t* valueType)
{
    if (valueType == nullptr)
        out = MissingValueText();
    else
        out = ValueTypeText(*valueType);
}

CString ValueTypeText(const int32_t* valueType)
{
    CString text;
    ValueTypeText(text, valueType);
    return text;
}

namespace
{

using QuantityNameFn = const std::wstring& (*)();

const std::wstring& EmptyText()
{
    // A static object, because callers receive a reference that must outlive the call.
    static const std::wstring empty;
    return empty;
}

const std::wstring& DashText()
{
    return k7700::no_value_text().str();
}

// Quantity numbers of the unit table and their names; null: UnknownValueText.
const QuantityNameFn kQuantityNames[] = {
    &DashText,                         // 0 no unit
    &DashText,                         // 1 user unit
    &lang::Common::DisplacementLength, // 2
    &lang::Common::Velocity,           // 3
    &lang::Common::Acceleration,       // 4
    &lang::Common::Temperature,        // 5
    &lang::Common::Voltage,            // 6
    &lang::Common::Speed,              // 7 frequency and speed
    &lang::Common::Mass,               // 8
    &lang::Common::Time,               // 9
    &lang::Common::Pressure,           // 10
    &lang::Common::Force,              // 11
    &lang::Common::Power,              // 12
    &lang::Common::Current,            // 13
    &lang::Common::Angle,              // 14
    &EmptyText,                        // 15 percent: no text of its own
    &lang::Common::Area,               // 16
    &lang::Common::Volume,             // 17
    &lang::Common::VolumetricFlow,     // 18
    &lang::Common::Torque,             // 19
    &lang::Common::Energy,             // 20
    nullptr,                           // 21 orders
    &lang::Balancer::Unbalance,        // 22
};

} // namespace

void QuantityNameText(CString& out, const uint32_t* quantity)
{
    if (quantity == nullptr) {
        out = MissingValueText();
        return;
    }
    constexpr uint32_t kCount = sizeof(kQuantityNames) / sizeof(kQuantityNames[0]);
    // The range test must come before the table is indexed. With 23 entries, 23 is already out of
    // range, while 21 is in range but has a null entry; both give the unknown value text. An
    // entry's position is its quantity number, so entries must not be reordered or removed.
    if (*quantity >= kCount || kQuantityNames[*quantity] == nullptr)
        out = UnknownValueText();
    else
        out = kQuantityNames[*quantity]();
}

void UnitCaptionText(CString& out)
{
    out = lang::SensorDlg::Unit();
}

CString UnitCaptionText()
{
    CString text;
    UnitCaptionText(text);
    return text;
}

void UserUnitNameText(CString& out, const k7700::Unit* unit)
{
    if (unit == nullptr) {
        out = MissingValueText();
        return;
    }
    // The stored name need not be terminated within its 20 bytes.
    const std::string name(unit->name, strnlen(unit->name, k7700::Unit::kNameSize));
    // The copy supplies the terminator that c_str needs: a name filling all 20 bytes has none of
    // its own.
    MultiToWideInto(name.c_str(), static_cast<unsigned>(unit->codePage), out);
}

CString UserUnitNameText(const k7700::Unit* unit)
{
    CString text;
    UserUnitNameText(text, unit);
    return text;
}
