/*
 * Turns flags, counts and enumerated settings into words, mostly of the user's language. Most
 * enumerations use a static table whose positions are the values, and TableText picks the entry;
 * values that need another rule are handled before the table is asked. The tables hold functions
 * instead of finished strings, so they can stay static while the texts belong to the language.
 * Where both forms exist, the returning form only wraps the into form, which holds the rules.
 */
#include "text/valuetexts.h"

#include "core/base/freqtables.h"
#include "text/errortexts.h"
#include "text/formatdetail.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/textencoding.h"

using fmtdetail::TableText;
using fmtdetail::TextFn;

void BoolText(CString& out, const bool* value)
{
    // The pointer is tested apart from the value, so a missing setting stays distinguishable from
    // one that is false.
    if (value == nullptr)
        out = MissingValueText();
    else
        out = *value ? lang::Common::yes() : lang::Common::no();
}

CString BoolText(const bool* value)
{
    CString text;
    BoolText(text, value);
    return text;
}

void OnOffText(CString& out, const bool* value)
{
    if (value == nullptr)
        out = MissingValueText();
    else
        out = *value ? lang::Common::on() : lang::Common::off();
}

CString OnOffText(const bool* value)
{
    CString text;
    OnOffText(text, value);
    return text;
}

void OffOrCountText(CString& out, const uint32_t* value)
{
    // A count of 1 reads as off just like 0, so the smallest number ever shown is 2.
    if (value == nullptr)
        out = MissingValueText();
    else if (*value <= 1)
        out = lang::Common::off();
    else
        out.Format(L"%u", *value);
}

CString OffOrCountText(const uint32_t* value)
{
    CString text;
    OffOrCountText(text, value);
    return text;
}

void OffOrCountText(CString& out, const uint8_t* value)
{
    if (value == nullptr) {
        out = MissingValueText();
        return;
    }
    // Widened into a local so that the 32-bit overload can take its address and its rule for 0 and
    // 1 applies here too. Null has to be answered before this line.
    const uint32_t wide = *value;
    OffOrCountText(out, &wide);
}

CString OffOrCountText(const uint8_t* value)
{
    CString text;
    OffOrCountText(text, value);
    return text;
}

void NoOnlyText(CString& out, const int32_t* value)
{
    // A single entry, so only 0 has a word; 1 does not mean yes here but lies outside the table.
    static const TextFn table[] = {&lang::Common::no};
    TableText(out, value, table);
}

CString NoOnlyText(const int32_t* value)
{
    CString text;
    NoOnlyText(text, value);
    return text;
}

CString BandBaseText(const int32_t* value)
{
    // Only 2 and 10 have names; any other base, 0 and negative ones included, is written as its
    // number, so this text has no unknown value.
    if (value == nullptr)
        return MissingValueText();
    if (*value == 2)
        return lang::MeasDlg::octave();
    if (*value == 10)
        return lang::MeasDlg::decade();
    return IntToText(*value);
}

void QuantityDivisorText(CString& out, const uint8_t* n, bool speed)
{
    if (n == nullptr) {
        out = MissingValueText();
        return;
    }
    // The label is the ordinary language text made lower case to stand inside a line. With n = 3
    // the divisor is 4 x 8 = 32, so an English speed label gives "speed / 32".
    const CString label = fmtdetail::Lower(speed ? lang::Common::Speed() : lang::MeasDlg::Frequency());
    out.Format(L"%s / %d", label, k7700::four_shl(*n));
}

CString QuantityDivisorText(const uint8_t* n, bool speed)
{
    CString text;
    QuantityDivisorText(text, n, speed);
    return text;
}

namespace
{

// This word and the three after it are fixed and do not change with the language. They are wrapped
// in functions so that they fit the same tables as the language texts, and the static string keeps
// the returned reference valid after the call.
const std::wstring& AmplitudeWord()
{
    static const std::wstring text(L"amplitude");
    return text;
}
const std::wstring& FrequencyWord()
{
    static const std::wstring text(L"frequency");
    return text;
}
const std::wstring& RmsWord()
{
    static const std::wstring text(L"RMS");
    return text;
}
const std::wstring& PeakWord()
{
    static const std::wstring text(L"PEAK");
    return text;
}

} // namespace

void AmplitudeFrequencyText(CString& out, const int32_t* value)
{
    // The value is the position: 0 gives amplitude and 1 frequency.
    static const TextFn table[] = {&AmplitudeWord, &FrequencyWord};
    TableText(out, value, table);
}

CString AmplitudeFrequencyText(const int32_t* value)
{
    CString text;
    AmplitudeFrequencyText(text, value);
    return text;
}

void PeakRmsText(CString& out, const int32_t* value)
{
    // RMS stands at 0 and PEAK at 1. This numbering belongs to this function alone; ValueTypeText
    // has RMS at 3.
    static const TextFn table[] = {&RmsWord, &PeakWord};
    TableText(out, value, table);
}

CString PeakRmsText(const int32_t* value)
{
    CString text;
    PeakRmsText(text, value);
    return text;
}

void DetectTypeText(CString& out, const int32_t* value)
{
    // Detection types count from 0 (RMS) to 7 (scaled P-P) and are not interchangeable with the
    // value types of ValueTypeText: 3 is the crest factor here but RMS there. The order of the
    // entries is the meaning of the stored numbers, so a new type belongs at the end.
    static const TextFn table[] = {
        &lang::MeasDlg::DetectRMS,      &lang::MeasDlg::DetectTrue0P,   &lang::MeasDlg::DetectTruePP,
        &lang::MeasDlg::DetectCrest,    &lang::MeasDlg::DetectKurtosis, &lang::MeasDlg::DetectAvg,
        &lang::MeasDlg::DetectScaled0P, &lang::MeasDlg::DetectScaledPP,
    };
    TableText(out, value, table);
}

CString DetectTypeText(const int32_t* value)
{
    CString text;
    DetectTypeText(text, value);
    return text;
}

void BufferErrorText(CString& out, const int32_t* value)
{
    // The codes start at 0 while the text names start at 1: code 0 gives E1 and code 11 gives E12.
    static const TextFn table[] = {
        &lang::BufferError::E1, &lang::BufferError::E2,  &lang::BufferError::E3,  &lang::BufferError::E4,
        &lang::BufferError::E5, &lang::BufferError::E6,  &lang::BufferError::E7,  &lang::BufferError::E8,
        &lang::BufferError::E9, &lang::BufferError::E10, &lang::BufferError::E11, &lang::BufferError::E12,
    };
    // Codes outside the table are caught here because they have a text of their own in place of
    // the general unknown value text. The unsigned cast sends -1 the same way as 12. A null
    // pointer skips this branch and is left to TableText.
    if (value != nullptr && static_cast<uint32_t>(*value) >= std::size(table))
        out = lang::BufferError::Eunknown();
    else
        TableText(out, value, table);
}

CString BufferErrorText(const int32_t* value)
{
    CString text;
    BufferErrorText(text, value);
    return text;
}

void CountText(CString& out, const uint32_t* value)
{
    if (value == nullptr)
        out = MissingValueText();
    else
        out.Format(L"%d", *value);
}

CString CountText(const uint32_t* value)
{
    CString text;
    CountText(text, value);
    return text;
}

void LengthText(CString& out, const uint32_t* value)
{
    // Only a length that is present and 0 counts as undefined. Null goes on to CountText, which
    // answers it with the missing value text.
    if (value != nullptr && *value == 0)
        out = lang::RunupGlobals::LengthUndef();
    else
        CountText(out, value);
}

CString LengthText(const uint32_t* value)
{
    CString text;
    LengthText(text, value);
    return text;
}

void TimeUnitText(CString& out, const int32_t* value)
{
    // Runs from the longest unit to the shortest: 0 days, 1 hours, 2 minutes.
    static const TextFn table[] = {&lang::RunupGlobalsTimeUnits::days, &lang::RunupGlobalsTimeUnits::hours,
                                   &lang::RunupGlobalsTimeUnits::minutes};
    TableText(out, value, table);
}

CString TimeUnitText(const int32_t* value)
{
    CString text;
    TimeUnitText(text, value);
    return text;
}

void TrendTimeAxisText(CString& out, const int32_t* value)
{
    // 0 is the relative axis and 1 the real time axis.
    static const TextFn table[] = {&lang::RunupGlobals::TrendTimeAxisRelative,
                                   &lang::RunupGlobals::TrendTimeAxisRealTime};
    TableText(out, value, table);
}

CString TrendTimeAxisText(const int32_t* value)
{
    CString text;
    TrendTimeAxisText(text, value);
    return text;
}

void AxisZText(CString& out, const int32_t* value)
{
    // The position is the value: 0 time, 1 speed, 2 regular.
    static const TextFn table[] = {&lang::GraphPropertiesDlg::AxisZTime,
                                   &lang::GraphPropertiesDlg::AxisZSpeed,
                                   &lang::GraphPropertiesDlg::AxisZRegular};
    TableText(out, value, table);
}

CString AxisZText(const int32_t* value)
{
    CString text;
    AxisZText(text, value);
    return text;
}

void OrderZText(CString& out, const int32_t* value)
{
    // 0 puts the first in front and 1 the last, so swapping the entries would reverse the meaning
    // of a setting.
    static const TextFn table[] = {&lang::GraphPropertiesDlg::OrderZFirstInFront,
                                   &lang::GraphPropertiesDlg::OrderZLastInFront};
    TableText(out, value, table);
}

CString OrderZText(const int32_t* value)
{
    CString text;
    OrderZText(text, value);
    return text;
}

void CursorTypeText(CString& out, const int32_t* value)
{
    static const TextFn table[] = {&lang::GlobalDlg::CursorTypeLinear, &lang::GlobalDlg::CursorTypeMaxs};
    TableText(out, value, table);
}

CString CursorTypeText(const int32_t* value)
{
    CString text;
    CursorTypeText(text, value);
    return text;
}

void ColorSchemeText(CString& out, const int32_t* value, const CString& schemeName)
{
    static const TextFn table[] = {&lang::GlobalDlg::ColorSchemeBlack, &lang::GlobalDlg::ColorSchemeWhite};
    // Value 2 has to be taken before the table, which covers only 0 and 1, since its text is the
    // name passed in by the caller. For every other value schemeName is ignored.
    if (value != nullptr && *value == 2)
        out = schemeName;
    else
        TableText(out, value, table);
}

CString ColorSchemeText(const int32_t* value, const CString& schemeName)
{
    CString text;
    ColorSchemeText(text, value, schemeName);
    return text;
}

CString ButtonTextColorText(uint32_t colour)
{
    // The whole 32-bit number is compared, so a near black such as 0x010101, or white with bits
    // set in the top byte, has no name and gives the unknown value text.
    if (colour == 0)
        return lang::GlobalDlg::ButtonTextColorBlack();
    if (colour == 0xFFFFFF)
        return lang::GlobalDlg::ButtonTextColorWhite();
    return UnknownValueText();
}

void ColorSpectrumText(CString& out, const int32_t* value)
{
    static const TextFn table[] = {&lang::IRCamera::ColorSpectrumColored, &lang::IRCamera::ColorSpectrumBaW};
    TableText(out, value, table);
}

CString ColorSpectrumText(const int32_t* value)
{
    CString text;
    ColorSpectrumText(text, value);
    return text;
}

void RotatingRaceText(CString& out, const uint8_t* value)
{
    // Not a table, because each value must give one of the two races: 1 is the outer one, while 0,
    // 2 and the rest read as the inner one. There is no unknown value text here.
    if (value == nullptr)
        out = MissingValueText();
    else
        out = *value == 1 ? lang::BearingSettingsDlg::RotationRaceOut()
                          : lang::BearingSettingsDlg::RotationRaceIn();
}

CString RotatingRaceText(const uint8_t* value)
{
    CString text;
    RotatingRaceText(text, value);
    return text;
}

void BearingTypeText(CString& out, const uint8_t* value)
{
    // 1 for user and 2 for undefined are the same numbers that BearingNameText tests, so the two
    // must be changed together.
    static const TextFn table[] = {&lang::BearingSettingsDlg::BearingTypeDatabase, &lang::MeasDlg::user,
                                   &lang::MeasDlg::undef};
    TableText(out, value, table);
}

CString BearingTypeText(const uint8_t* value)
{
    CString text;
    BearingTypeText(text, value);
    return text;
}

void BearingNameText(CString& out, const int32_t* definedKind, const CString& name)
{
    // The name is used for 0 and also for any number other than 1 and 2, so an unexpected kind
    // still shows the bearing's name.
    if (definedKind == nullptr)
        out = MissingValueText();
    else if (*definedKind == 2)
        out = lang::MeasDlg::undef();
    else if (*definedKind == 1)
        out = lang::MeasDlg::user();
    else
        out = name;
}

CString BearingNameText(const int32_t* definedKind, const CString& name)
{
    CString text;
    BearingNameText(text, definedKind, name);
    return text;
}

CString TypeOrCustomNameText(int32_t subtype, const std::string& ownNameUtf8)
{
    // Subtype 0 is the only one that reads ownNameUtf8; a predefined subtype ignores the name
    // passed with it.
    if (subtype == 0)
        return FromUtf8(ownNameUtf8);
    // The null entry holds the place of subtype 0, which has returned above, so that each position
    // equals its subtype: 1 is SPEED, 6 is ISO_0P and 15 is OVERALL_SPEC. Without it every name
    // would shift by one.
    static const TextFn table[] = {
        nullptr,
        &lang::Subtypes::SPEED,
        &lang::Subtypes::ISO_RMS,
        &lang::Subtypes::BEARING_RMS,
        &lang::Subtypes::LBEARING_RMS,
        &lang::Subtypes::OVERALL_RMS,
        &lang::Subtypes::ISO_0P,
        &lang::Subtypes::BEARING_0P,
        &lang::Subtypes::LBEARING_0P,
        &lang::Subtypes::OVERALL_0P,
        &lang::Subtypes::ISO_TIME,
        &lang::Subtypes::BEARING_TIME,
        &lang::Subtypes::LBEARING_TIME,
        &lang::Subtypes::OVERALL_TIME,
        &lang::Subtypes::ISO_SPEC,
        &lang::Subtypes::OVERALL_SPEC,
    };
    CString text;
    // Subtypes outside the table, negative ones included, are left to TableText. The address is
    // that of the parameter, so the null case cannot arise.
    TableText(text, &subtype, table);
    return text;
}

void StatusWordText(CString& out, uint32_t status)
{
    // The null argument stands for the channel list, which a bare status word does not have.
    MeasStatusText(out, status, nullptr);
}

CString StatusWordText(uint32_t status)
{
    CString text;
    StatusWordText(text, status);
    return text;
}

void ResultStatusText(CString& out, const uint32_t* status)
{
    // Only the pointer is tested here. A status of 0 is a real value and goes on to StatusWordText
    // like any other.
    if (status == nullptr)
        out = MissingValueText();
    else
        StatusWordText(out, *status);
}

CString ResultStatusText(const uint32_t* status)
{
    CString text;
    ResultStatusText(text, status);
    return text;
}
