/*
 * Builds the names, numbers and row captions of the instrument's inputs from 0-based indices.
 * Names go through two helpers, one for a channel within a module and one for a channel counted
 * across modules; bare numbers go through PaddedNumber, with a step for the inputs per module.
 * Module count, board count and offset are read from the current format settings on each call, so
 * the same index can give another text once the settings change. The captions depend on the data
 * type alone or, for spectra, also on a flag.
 */
#include "text/channelnames.h"

#include "core/base/datatype.h"
#include "core/base/instrumentlimits.h"
#include "text/formatdetail.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"

using fmtdetail::LetterFrom;

// Unwraps one level only: an inner type that is itself a density or min/max type is returned as it
// is.
int32_t EffectiveDataType(int32_t dataType, int32_t innerType)
{
    return dataType == k7700::DT_DENSITY || dataType == k7700::DT_MIN_MAX ? innerType : dataType;
}

namespace
{

// The counts are compared unsigned, as stored: a negative count is many.
bool SingleModule(int32_t count)
{
    // A count of 0 is treated like one module, so no letter is shown.
    return static_cast<uint32_t>(count) <= 1;
}

int32_t DcCount(const FormatSettings& s)
{
    return s.dcAndTachoMultiplexed ? s.moduleCount : s.boardCount;
}

// label: the prefix ("AC", "DC") or null for the short names.
void ModuleChannel(CString& out, const std::wstring* label, int32_t count, int32_t channel, int32_t module,
                   const FormatSettings& s)
{
    const int32_t offset = s.moduleOffset;
    // With offset 1, channel 0 gives 1 x 4 + 0 + 1, so "AC5" with the label and "5" without it.
    if (SingleModule(count)) {
        // One module: the module index does not count.
        if (label)
            out.Format(L"%s%d", label->c_str(), offset * 4 + channel + 1);
        else
            out.Format(L"%d", offset * 4 + channel + 1);
        return;
    }
    // Letter and number both include the offset and so stay in step: offset 0, module 1, channel 0
    // gives B and 5, while offset 1 turns the same input into C and 9.
    const wchar_t letter = LetterFrom(offset + module);
    const int32_t number = (offset + module) * 4 + channel + 1;
    if (label)
        out.Format(L"%s %c%d", label->c_str(), letter, number);
    else
        out.Format(L"%c%d", letter, number);
}

// Here the channel already contains its module, so the module is derived from it for the letter
// and must not be added to the number again.
void GlobalChannel(CString& out, const std::wstring& label, int32_t count, int32_t channel,
                   const FormatSettings& s)
{
    const int32_t offset = s.moduleOffset;
    if (SingleModule(count)) {
        out.Format(L"%s %d", label.c_str(), offset * 4 + channel + 1);
        return;
    }
    // Four channels make a module: channel 5 is in module 5 / 4 = 1, which gives B, and its number
    // is 6. With offset 1 it becomes C and 10.
    const wchar_t letter = LetterFrom(offset + static_cast<uint16_t>(channel / 4));
    out.Format(L"%s %c%d", label.c_str(), letter, offset * 4 + channel + 1);
}

} // namespace

void ModulChannelName(CString& out, int32_t channel, int32_t module)
{
    // One copy of the settings serves the whole name, so the count and the offset come from the
    // same reading.
    const FormatSettings s = CurrentFormatSettings();
    ModuleChannel(out, &lang::MenuSensors::Ac(), s.moduleCount, channel, module, s);
}

CString ModulChannelName(int32_t channel, int32_t module)
{
    CString text;
    ModulChannelName(text, channel, module);
    return text;
}

void ModulChannelShortName(CString& out, int32_t channel, int32_t module)
{
    const FormatSettings s = CurrentFormatSettings();
    ModuleChannel(out, nullptr, s.moduleCount, channel, module, s);
}

CString ModulChannelShortName(int32_t channel, int32_t module)
{
    CString text;
    ModulChannelShortName(text, channel, module);
    return text;
}

void ModulDcChannelName(CString& out, int32_t channel, int32_t module)
{
    // Takes the count from DcCount, so an AC name may carry a letter while the DC name of the same
    // module does not.
    const FormatSettings s = CurrentFormatSettings();
    ModuleChannel(out, &lang::MenuSensors::Dc(), DcCount(s), channel, module, s);
}

CString ModulDcChannelName(int32_t channel, int32_t module)
{
    CString text;
    ModulDcChannelName(text, channel, module);
    return text;
}

void ModulDcChannelShortName(CString& out, int32_t channel, int32_t module)
{
    const FormatSettings s = CurrentFormatSettings();
    ModuleChannel(out, nullptr, DcCount(s), channel, module, s);
}

CString ModulDcChannelShortName(int32_t channel, int32_t module)
{
    CString text;
    ModulDcChannelShortName(text, channel, module);
    return text;
}

void ChannelName(CString& out, int32_t channel)
{
    const FormatSettings s = CurrentFormatSettings();
    GlobalChannel(out, lang::MenuSensors::Ac(), s.moduleCount, channel, s);
}

CString ChannelName(int32_t channel)
{
    CString text;
    ChannelName(text, channel);
    return text;
}

void DcChannelName(CString& out, int32_t channel)
{
    const FormatSettings s = CurrentFormatSettings();
    GlobalChannel(out, lang::MenuSensors::Dc(), DcCount(s), channel, s);
}

CString DcChannelName(int32_t channel)
{
    CString text;
    DcChannelName(text, channel);
    return text;
}

namespace
{

// "%0*d" of offset x step + index + 1.
void PaddedNumber(CString& out, const uint8_t* index, int32_t width, int32_t step)
{
    if (index == nullptr) {
        out = MissingValueText();
        return;
    }
    const int32_t offset = CurrentFormatSettings().moduleOffset;
    // The width is a minimum, so a longer number is not cut: 12 with width 1 stays 12.
    out.Format(L"%0*d", width, offset * step + *index + 1);
}

} // namespace

void ChannelNumberText(CString& out, const uint8_t* channel, int32_t width)
{
    PaddedNumber(out, channel, width, 4);
}

CString ChannelNumberText(const uint8_t* channel, int32_t width)
{
    CString text;
    ChannelNumberText(text, channel, width);
    return text;
}

void DcChannelNumberText(CString& out, const uint8_t* channel, int32_t width)
{
    PaddedNumber(out, channel, width, 4);
}

CString DcChannelNumberText(const uint8_t* channel, int32_t width)
{
    CString text;
    DcChannelNumberText(text, channel, width);
    return text;
}

void BinaryInputNumberText(CString& out, const uint8_t* channel, int32_t width)
{
    PaddedNumber(out, channel, width, 8);
}

CString BinaryInputNumberText(const uint8_t* channel, int32_t width)
{
    CString text;
    BinaryInputNumberText(text, channel, width);
    return text;
}

// Step 1 reflects one tacho input per module, so the offset is added unscaled: offset 2 and input
// 0 give 3.
void TachoChannelNumberText(CString& out, const uint8_t* input, int32_t width)
{
    PaddedNumber(out, input, width, 1);
}

CString TachoChannelNumberText(const uint8_t* input, int32_t width)
{
    CString text;
    TachoChannelNumberText(text, input, width);
    return text;
}

// The first matching kind wins, so the order of the tests matters for a type that more than one of
// them accepts. A null channel is left to the chosen function, which gives MissingValueText.
void TypedChannelNumberText(CString& out, const uint8_t* channel, int32_t dataType, int32_t width)
{
    if (k7700::is_binary_input_type(dataType))
        BinaryInputNumberText(out, channel, width);
    else if (k7700::is_speed_type(dataType))
        TachoChannelNumberText(out, channel, width);
    else if (k7700::is_dc_type(dataType))
        DcChannelNumberText(out, channel, width);
    else if (k7700::is_ac_type(dataType))
        ChannelNumberText(out, channel, width);
    else
        out = MissingValueText();
}

CString TypedChannelNumberText(const uint8_t* channel, int32_t dataType, int32_t width)
{
    CString text;
    TypedChannelNumberText(text, channel, dataType, width);
    return text;
}

// Expects the type already resolved as by EffectiveDataType, since a density or min/max wrapper is
// not unwrapped here.
void MeasChannelsText(CString& out, const uint8_t* first, const uint8_t* second, int32_t effectiveType,
                      int32_t width, const CString& separator)
{
    // Clearing first ensures that a reused string does not keep its old text when there is no
    // first channel; a second channel is then ignored too.
    out.Empty();
    if (first == nullptr)
        return;
    TypedChannelNumberText(out, first, effectiveType, width);
    if (second != nullptr)
        out += separator + TypedChannelNumberText(second, effectiveType, width);
}

CString MeasChannelsText(const uint8_t* first, const uint8_t* second, int32_t effectiveType, int32_t width,
                         const CString& separator)
{
    CString text;
    MeasChannelsText(text, first, second, effectiveType, width, separator);
    return text;
}

void ChannelOrOffText(CString& out, const int32_t* value)
{
    if (value == nullptr) {
        out = MissingValueText();
        return;
    }
    // The sign must be tested before the narrowing below, which would turn -1 into channel 255.
    if (*value < 0) {
        out = lang::Common::off();
        return;
    }
    // ChannelNumberText takes a pointer to a byte, so the value is copied into a local that
    // outlives the call. Values are expected to be at most 255, as only the low eight bits are
    // kept.
    const uint8_t channel = static_cast<uint8_t>(*value);
    ChannelNumberText(out, &channel, 1);
}

CString ChannelOrOffText(const int32_t* value)
{
    CString text;
    ChannelOrOffText(text, value);
    return text;
}

void LetterText(CString& out, int32_t n)
{
    out = CString(LetterFrom(n));
}

CString LetterText(int32_t n)
{
    CString text;
    LetterText(text, n);
    return text;
}

namespace
{

// Lists the types whose first row is captioned as channel A regardless of the two-channel flag.
bool IsPairType(int32_t type)
{
    switch (type) {
    case k7700::DT_ORBIT:
    case 5:
    case 8:
    case k7700::DT_CENTER_LINE:
    case k7700::DT_SMAX:
    case k7700::DT_PHASE_SHIFT:
    case k7700::DT_FILTERED_ORBIT:
    case k7700::DT_COMPLEX_SMAX:
        return true;
    default:
        return false;
    }
}

constexpr int32_t kSpectrum = k7700::DT_SPEC;
constexpr int32_t kSpectrum54 = k7700::DT_VFD_BEARING_SPEC;
constexpr int32_t kOrderSpectrum = k7700::DT_ORDER_SPECTRUM;
constexpr int32_t kFrequencyResponse = k7700::DT_FRESP;
constexpr int32_t kMotorCurrent = k7700::DT_MCSA;

} // namespace

void FirstChannelCaption(CString& out, int32_t type, bool twoChannels)
{
    if (IsPairType(type))
        out = lang::MeasDlg::ChannelA();
    else if (type == kSpectrum || type == kSpectrum54 || type == kOrderSpectrum)
        out = twoChannels ? lang::MeasDlg::ChannelA() : lang::MeasDlg::Channel();
    else if (type == kFrequencyResponse)
        out = lang::MeasDlg::FrespInput();
    else if (type == kMotorCurrent)
        out = lang::MCADlg::Phase() + L" 1";
    else
        out = lang::MeasDlg::Channel();
}

// Does not check that the type has a second channel: any type without a caption of its own gets
// channel B, so whether to show the row must be decided elsewhere.
void SecondChannelCaption(CString& out, int32_t type)
{
    if (type == kFrequencyResponse)
        out = lang::MeasDlg::FrespOutput();
    else if (type == kMotorCurrent)
        out = lang::MCADlg::Phase() + L" 2";
    else
        out = lang::MeasDlg::ChannelB();
}

// A string reused for several types must be cleared beforehand, or the caption of a motor current
// measurement would remain in it.
void ThirdChannelCaption(CString& out, int32_t type)
{
    if (type == kMotorCurrent)
        out = lang::MCADlg::Phase() + L" 3";
}
