/*
 * Writes the parameters of a measurement set-up, such as frequency limits, speeds, octave settings
 * and recording options, together with some of their labels. The functions that take a pointer
 * give the missing-value text for null; several then replace a special value, mostly zero, by a
 * word from the language store. What remains is a number converted to the user's unit or a code
 * looked up in a table of text functions. The order of such a table is the meaning of the code.
 * The returning forms call the form that fills the caller's text, many of them through Returning.
 */
#include "text/paramtexts.h"

#include <iterator>
#include <string>

#include "text/fixedformat.h"
#include "text/formatdetail.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"

using fmtdetail::Fixed;
using fmtdetail::TableText;
using fmtdetail::TextFn;
using fmtdetail::TrimAll;
using fmtdetail::TrimOne;

namespace
{

// "%.*f" with trailing zeros, then a point and then a comma removed.
CString TrimmedFixed(double value, int decimals)
{
    // Needs at least one decimal: with none, the zeros of "100" itself would be trimmed. The
    // callers here pass 1 or 3.
    CString text = Fixed(value, decimals);
    TrimAll(text, L'0');
    TrimOne(text, L'.');
    TrimOne(text, L',');
    return text;
}

// The band of every octave range code, Hz.
struct OctaveBand {
    double lower;
    double upper;
};
// Indexed by the range code that OctaveRangeText receives: code 0 is 16 to 1000, code 4 is 8 to
// 500. A new band belongs at the end, or existing codes change their meaning.
constexpr OctaveBand kOctaveBands[] = {{16, 1000}, {1, 1000}, {2, 125}, {4, 250},
                                       {8, 500},   {1, 500},  {1, 250}, {1, 125}};

// Texts without a language entry are fixed words.
const std::wstring& text_1_1()
{
    // Being static, the string outlives the call that returns a reference to it. The signature is
    // that of the language functions, so both kinds can stand in one TextFn table.
    static const std::wstring t = L"1/1";
    return t;
}
const std::wstring& text_1_3()
{
    static const std::wstring t = L"1/3";
    return t;
}
const std::wstring& text_1_12()
{
    static const std::wstring t = L"1/12";
    return t;
}
const std::wstring& text_1_24()
{
    static const std::wstring t = L"1/24";
    return t;
}
const std::wstring& text_a()
{
    static const std::wstring t = L"A";
    return t;
}
const std::wstring& text_b()
{
    static const std::wstring t = L"B";
    return t;
}
const std::wstring& text_c()
{
    static const std::wstring t = L"C";
    return t;
}
const std::wstring& text_d()
{
    static const std::wstring t = L"D";
    return t;
}

// "%s [%s]" of a name and a unit label: the format is ours, never a
// translated text.
CString WithUnit(const std::wstring& name, const std::wstring& unit)
{
    CString out;
    // Both texts are passed as arguments, so a percent sign inside them is copied and not read as
    // a format.
    out.Format(L"%s [%s]", name.c_str(), unit.c_str());
    return out;
}

// Makes the returning form out of a filling one. Callers pass a lambda because the name of an
// overloaded function alone would not tell the compiler which overload is meant.
template <typename T, typename F> CString Returning(F&& into, const T& value)
{
    CString out;
    into(out, value);
    return out;
}

} // namespace

void FmaxValueText(CString& out, double value, bool always)
{
    // Zero stands for a limit that is not set as a number and shows a word instead. With always
    // set, zero is written like any other value.
    if (!always && value == 0.0)
        out = lang::MeasDlg::byfmax();
    else
        FminValueText(out, value, true);
}

CString FmaxValueText(double value, bool always)
{
    CString out;
    FmaxValueText(out, value, always);
    return out;
}

void FmaxValueText(CString& out, const float* value, bool always)
{
    if (value == nullptr)
        out = MissingValueText();
    else
        FmaxValueText(out, static_cast<double>(*value), always);
}

CString FmaxValueText(const float* value, bool always)
{
    CString out;
    FmaxValueText(out, value, always);
    return out;
}

void FrequencyWithUnitText(CString& out, const float* value)
{
    // Fetched first because both branches end with it: a missing value still shows its unit.
    // Number and label are joined without a blank.
    const CString unit = FrequencyUnitLabel().c_str();
    if (value == nullptr)
        out = MissingValueText() + unit;
    else
        out = TrimmedFixed(*value * FrequencyUnitFactor(), 1) + unit;
}

CString FrequencyWithUnitText(const float* value)
{
    return Returning([](CString& o, const float* v) { FrequencyWithUnitText(o, v); }, value);
}

void IntFrequencyText(CString& out, const int32_t* value)
{
    if (value == nullptr) {
        out = MissingValueText();
        return;
    }
    const double factor = FrequencyUnitFactor();
    // In hertz the integer is written unchanged. With another unit the product may have a
    // fraction, so one decimal is kept if it is not zero: 50 with a factor of 60 gives 3000.
    if (factor == 1.0)
        out.Format(L"%d", *value);
    else
        out = TrimmedFixed(*value * factor, 1);
}

CString IntFrequencyText(const int32_t* value)
{
    return Returning([](CString& o, const int32_t* v) { IntFrequencyText(o, v); }, value);
}

CString FormatInUserUnitA(double value, int digits, bool trimZeros)
{
    // Converts before the digits are counted, so the precision applies to the number the user
    // sees. 25 with a factor of 60 is laid out as 1500.
    return FormatNumber(value * FrequencyUnitFactor(), digits, trimZeros, true, true, false);
}

void RefFrequencyText(CString& out, const double* value)
{
    // Exactly zero is shown as the word for speed, in lower case. Other values, negative ones
    // included, are written as a frequency with 3 digits.
    if (value == nullptr)
        out = MissingValueText();
    else if (*value == 0.0)
        out = fmtdetail::Lower(lang::Common::Speed());
    else
        out = FormatInUserUnitA(*value, 3, true);
}

CString RefFrequencyText(const double* value)
{
    return Returning([](CString& o, const double* v) { RefFrequencyText(o, v); }, value);
}

void McaSpeedDetectText(CString& out, const float* value)
{
    // Zero and below show the word for detection instead of a number; positive values are
    // converted by the frequency factor.
    if (value == nullptr)
        out = MissingValueText();
    else if (*value <= 0.0f)
        out = lang::MCADlg::detect();
    else
        out = TrimmedFixed(*value * FrequencyUnitFactor(), 3);
}

CString McaSpeedDetectText(const float* value)
{
    return Returning([](CString& o, const float* v) { McaSpeedDetectText(o, v); }, value);
}

void McaSpeedTachoText(CString& out, const float* value)
{
    // Same scheme as McaSpeedDetectText, but with the tacho word and the factor of the speed unit,
    // which the user may have set differently.
    if (value == nullptr)
        out = MissingValueText();
    else if (*value <= 0.0f)
        out = lang::MCADlg::tacho();
    else
        out = TrimmedFixed(*value * SpeedUnitFactor(), 3);
}

CString McaSpeedTachoText(const float* value)
{
    return Returning([](CString& o, const float* v) { McaSpeedTachoText(o, v); }, value);
}

void OctaveRangeText(CString& out, const int32_t* range)
{
    if (range == nullptr) {
        out = MissingValueText();
        return;
    }
    // The cast turns a negative code into a very large number, so the single comparison below
    // rejects both ends: -1 becomes 4294967295.
    const auto index = static_cast<uint32_t>(*range);
    if (index >= std::size(kOctaveBands)) {
        out = UnknownValueText();
        return;
    }
    const OctaveBand& band = kOctaveBands[index];
    // Both ends go through the same formatter. Code 2 joins the texts for 2 and 125 with a hyphen.
    out = FminValueText(band.lower, true) + L"-" + FminValueText(band.upper, true);
}

CString OctaveRangeText(const int32_t* range)
{
    return Returning([](CString& o, const int32_t* v) { OctaveRangeText(o, v); }, range);
}

void OctaveResolutionText(CString& out, const int32_t* resolution)
{
    // Codes 0 to 3 in this order. The table keeps functions and not texts, so it can be constant.
    static constexpr TextFn table[] = {&text_1_1, &text_1_3, &text_1_12, &text_1_24};
    TableText(out, resolution, table);
}

CString OctaveResolutionText(const int32_t* resolution)
{
    return Returning([](CString& o, const int32_t* v) { OctaveResolutionText(o, v); }, resolution);
}

void OctaveWeightingText(CString& out, const int32_t* weighting)
{
    // Code 0 is the translated word for no weighting; 1 to 4 are the letters A to D, which are not
    // translated.
    static constexpr TextFn table[] = {&lang::MeasDlg::OctFrequencyWeightingNone, &text_a, &text_b, &text_c,
                                       &text_d};
    TableText(out, weighting, table);
}

CString OctaveWeightingText(const int32_t* weighting)
{
    return Returning([](CString& o, const int32_t* v) { OctaveWeightingText(o, v); }, weighting);
}

void FrespResultText(CString& out, const int32_t* result)
{
    static constexpr TextFn table[] = {&lang::MeasDlg::FrespResultTypeH1, &lang::MeasDlg::FrespResultTypeH2,
                                       &lang::MeasDlg::FrespResultTypeH3, &lang::MeasDlg::FrespResultTypePAS};
    TableText(out, result, table);
}

CString FrespResultText(const int32_t* result)
{
    return Returning([](CString& o, const int32_t* v) { FrespResultText(o, v); }, result);
}

CString OrderNumberText(int32_t order)
{
    // Order 0 is the code for the half order, not a number to print.
    if (order == 0)
        return CString(L"1/2");
    CString out;
    out.Format(L"%d", order);
    return out;
}

CString OrdersRangeText(bool halfOrder, int32_t count)
{
    CString out;
    // Both formats take exactly one number, so the same argument fits either: a count of 5 gives
    // "1/2, 1-5" or "1-5".
    out.Format(halfOrder ? L"1/2, 1-%d" : L"1-%d", count);
    return out;
}

void RecParamNameText(CString& out, int32_t code)
{
    // The codes have gaps, so this is a switch and not a table: 107 and 111 fall to the unknown
    // text.
    switch (code) {
    case 106:
        // The only name here that carries a unit; the label follows the user's frequency unit.
        out = WithUnit(lang::MeasDlg::SamplingFreq(), FrequencyUnitLabel());
        return;
    case 108:
        out = lang::MenuSensors::Ac();
        return;
    case 109:
        out = lang::MenuSensors::Dc();
        return;
    case 110:
        out = lang::Common::Speed();
        return;
    case 112:
        out = lang::RecordDlg::RequiredTime();
        return;
    case 113:
        out = lang::RecordDlg::RecTrigger();
        return;
    case 114:
        out = lang::TrigDlg::TresholdLevel();
        return;
    case 115:
        out = lang::TrigDlg::TresholdChannel();
        return;
    case 116:
        out = lang::RecordDlg::Pretrig();
        return;
    default:
        out = UnknownValueText();
        return;
    }
}

CString RecParamNameText(int32_t code)
{
    return Returning([](CString& o, int32_t v) { RecParamNameText(o, v); }, code);
}

void RecordTimeText(CString& out, const float* minutes)
{
    // Exactly zero means that the recording runs until it is stopped by hand. Other times use the
    // precision for parameters, not the one for graphs.
    if (minutes == nullptr)
        out = MissingValueText();
    else if (*minutes == 0.0f)
        out = lang::RecordDlg::RequiredTimeManuallyStopped();
    else
        FormatNumberTo(out, *minutes, CurrentFormatSettings().precisionParams, true, true, true, false);
}

CString RecordTimeText(const float* minutes)
{
    return Returning([](CString& o, const float* v) { RecordTimeText(o, v); }, minutes);
}

void RecTriggerText(CString& out, const int32_t* start)
{
    // Code 0 runs freely, 1 waits for an external trigger, 2 for an amplitude.
    static constexpr TextFn table[] = {&lang::RecordDlg::RecTriggerFreerun,
                                       &lang::RecordDlg::RecTriggerExternal,
                                       &lang::RecordDlg::RecTriggerAmplitude};
    TableText(out, start, table);
}

CString RecTriggerText(const int32_t* start)
{
    return Returning([](CString& o, const int32_t* v) { RecTriggerText(o, v); }, start);
}

CString BandFminLabel(int32_t effectiveType)
{
    // Types 12 to 14 have their own label. BandFmaxLabel repeats this range, and the two must be
    // changed together.
    const bool demod = effectiveType >= 12 && effectiveType <= 14;
    return CString(demod ? lang::MeasDlg::DemodFmin() : lang::MeasDlg::Fmin());
}

CString BandFmaxLabel(int32_t effectiveType)
{
    // These four types name their upper limit a range. BandFminLabel has no such case and labels
    // them with Fmin.
    if (effectiveType == 4 || effectiveType == 5 || effectiveType == 11 || effectiveType == 22)
        return CString(lang::MeasDlg::Range());
    const bool demod = effectiveType >= 12 && effectiveType <= 14;
    return CString(demod ? lang::MeasDlg::DemodFmax() : lang::MeasDlg::Fmax());
}

CString WithFrequencyUnit(const std::wstring& name)
{
    // The label is looked up at each call, so the text follows a change of the user's unit;
    // WithSpeedUnit does the same with the speed label.
    return WithUnit(name, FrequencyUnitLabel());
}

CString WithSpeedUnit(const std::wstring& name)
{
    return WithUnit(name, SpeedUnitLabel());
}
