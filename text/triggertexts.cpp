/*
 * Turns stored trigger, run-up, tacho and line-frequency values into dialog texts, and typed
 * speeds and frequencies back into hertz. Enumerations go through static tables of text functions,
 * not of strings, so the wording is fetched at each call. Speeds held in hertz are multiplied by
 * the user's unit factor before formatting, and typed values are divided by it. Where a text has
 * both forms, the returning one fills a local through the into form, so a change belongs in the
 * into form.
 */
#include "text/triggertexts.h"

#include "core/base/textconv.h"
#include "text/counttexts.h"
#include "text/formatdetail.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/unittexts.h"

using fmtdetail::TableText;
using fmtdetail::TextFn;

void TriggerSourceText(CString& out, const int32_t* source)
{
    // An entry's position is the stored value, so new entries may only go at the end; 3 gives the
    // amplitude text.
    static const TextFn table[] = {
        &lang::TrigDlg::TriggerFreerun, &lang::TrigDlg::TriggerExternal,
        &lang::TrigDlg::TriggerManual,  &lang::TrigDlg::TriggerAmplitude,
        &lang::TrigDlg::TriggerTacho,   &lang::TrigDlg::TriggerManualSequential,
    };
    TableText(out, source, table);
}

CString TriggerSourceText(const int32_t* source)
{
    CString text;
    TriggerSourceText(text, source);
    return text;
}

namespace
{

// Never translated.
const std::wstring& SynchronizedWord()
{
    // A function because the mode table in TriggerText holds function pointers; the static keeps
    // the returned reference valid after the call.
    static const std::wstring text(L"synchronized");
    return text;
}

} // namespace

void TriggerText(CString& out, const int32_t* source, const int32_t* mode)
{
    // Numbered differently from the table in RunupModeText: 2 is asap here but speed there, so a
    // mode value must go to the function that matches its origin.
    static const TextFn modes[] = {
        &lang::TrigDlg::TrigmodeSingle,
        &lang::TrigDlg::TrigmodeRetrig,
        &lang::TrigDlg::RunupModeAsap,
        &lang::TrigDlg::RunupModeTime,
        &lang::TrigDlg::RunupModeSpeed,
        &lang::TrigDlg::RunupModeManual,
        &SynchronizedWord,
        &lang::TrigDlg::RunupModeTimeOrSpeed,
    };
    CString modeText;
    TableText(modeText, mode, modes);
    out.Format(L"%s, %s", TriggerSourceText(source), modeText);
}

CString TriggerText(const int32_t* source, const int32_t* mode)
{
    CString text;
    TriggerText(text, source, mode);
    return text;
}

void AnalyzerTriggerModeText(CString& out, const int32_t* mode)
{
    static const TextFn table[] = {&lang::TrigDlg::TrigmodeSingle, &lang::TrigDlg::TrigmodeRetrig};
    TableText(out, mode, table);
}

CString AnalyzerTriggerModeText(const int32_t* mode)
{
    CString text;
    AnalyzerTriggerModeText(text, mode);
    return text;
}

CString AnalyzerTriggerModeCaption()
{
    return lang::TrigDlg::AnalyzerTriggerMode();
}

CString TriggerSourceCaption()
{
    return lang::TrigDlg::Trigger();
}

CString AmplTrigChannelCaption()
{
    return lang::TrigDlg::TresholdChannel();
}

void AmplTrigLevelUnitCaption(CString& out, const k7700::Unit* unit)
{
    // A null unit is handled here and does not reach UnitText; the brackets then hold the general
    // no-value text.
    const CString unitText = unit != nullptr ? UnitText(unit) : k7700::no_value_text();
    out.Format(L"%s [%s]", lang::TrigDlg::TresholdLevel().c_str(), unitText);
}

CString AmplTrigLevelUnitCaption(const k7700::Unit* unit)
{
    CString text;
    AmplTrigLevelUnitCaption(text, unit);
    return text;
}

void RunupModeText(CString& out, const int32_t* mode)
{
    static const TextFn table[] = {
        &lang::TrigDlg::RunupModeAsap, &lang::TrigDlg::RunupModeManual,      &lang::TrigDlg::RunupModeSpeed,
        &lang::TrigDlg::RunupModeTime, &lang::TrigDlg::RunupModeTimeOrSpeed, &lang::TrigDlg::RunupModeAsapAll,
    };
    TableText(out, mode, table);
}

CString RunupModeText(const int32_t* mode)
{
    CString text;
    RunupModeText(text, mode);
    return text;
}

CString RunupTriggerModeCaption()
{
    return lang::TrigDlg::RunupTriggerMode();
}

void RunupSpeedStepText(CString& out, const float* step)
{
    // The step is scaled before the digits are applied: with a unit factor of 60, a step of 0.5 Hz
    // is formatted as 30.
    if (step == nullptr)
        out = MissingValueText();
    else
        FormatNumberTo(out, *step * SpeedUnitFactor(), CurrentFormatSettings().precisionParams, false, true,
                       true, false);
}

CString RunupSpeedStepText(const float* step)
{
    CString text;
    RunupSpeedStepText(text, step);
    return text;
}

void RunupSpeedCaption(CString& out)
{
    // The language text is the format; the store admits only translations
    // that keep its one "%s".
    out.Format(lang::TrigDlg::RunupSpeed().c_str(), SpeedUnitLabel().c_str());
}

CString RunupSpeedCaption()
{
    CString text;
    RunupSpeedCaption(text);
    return text;
}

void RunupTimeStepText(CString& out, const float* step)
{
    // Shown in seconds as stored; unlike the speed step, no unit factor applies.
    FormatFloatOrNone(out, step);
}

CString RunupTimeStepText(const float* step)
{
    CString text;
    RunupTimeStepText(text, step);
    return text;
}

CString RunupTimeCaption()
{
    return lang::TrigDlg::RunupTime();
}

CString TachoSettingsText(const TachoSettingsFacts& settings)
{
    static const TextFn edges[] = {&lang::TachoSensorDlg::TrigEdgeRising,
                                   &lang::TachoSensorDlg::TrigEdgeFalling};
    CString edge;
    // The address of a member is never null, so the missing-value case cannot arise here; an edge
    // other than 0 or 1 still can.
    TableText(edge, &settings.triggerEdge, edges);
    CString text = L"th: ";
    text += FormatNumber(settings.thresholdLevel, 3, true, false, false, false);
    text += L", edge: " + edge;
    // minSpeed is written as stored, without the speed unit's factor that RunupSpeedStepText
    // applies.
    text += L", min speed: " + FormatNumber(settings.minSpeed, 3, true, false, false, false);
    text += L", ppr: " + IntToText(settings.pulsesPerRevolution);
    return text;
}

CString TachoLevelCaption()
{
    return lang::TachoSensorDlg::TrigLevel();
}

void TachoInputName(CString& out, int32_t module)
{
    const FormatSettings s = CurrentFormatSettings();
    // With DC and tacho inputs multiplexed the modules are counted, otherwise the boards; this
    // count alone decides between a number and a letter.
    const int32_t count = s.dcAndTachoMultiplexed ? s.moduleCount : s.boardCount;
    const std::wstring& label = lang::MenuSensors::TachoExternal();
    // Both branches add the module offset, but only the number starts at 1. With a count of 1,
    // module 0 and offset 2, the name ends in 3; with a count of 2, module 1 and offset 0,
    // LetterFrom gets 1, which gives B. The unsigned comparison sends a negative count to the
    // letter branch.
    if (static_cast<uint32_t>(count) <= 1)
        out.Format(L"%s %d", label.c_str(), module + s.moduleOffset + 1);
    else
        out.Format(L"%s %c", label.c_str(),
                   fmtdetail::LetterFrom(s.moduleOffset + static_cast<uint16_t>(module)));
}

CString TachoInputName(int32_t module)
{
    CString text;
    TachoInputName(text, module);
    return text;
}

namespace
{

CString FractionLabel(bool frequency)
{
    return fmtdetail::Lower(frequency ? lang::MeasDlg::Frequency() : lang::Common::Speed());
}

} // namespace

void QuantityFractionText(CString& out, const uint32_t* divisor, bool frequency)
{
    if (divisor == nullptr)
        out = MissingValueText();
    else
        out.Format(L"%s / %d", FractionLabel(frequency), *divisor);
}

CString QuantityFractionText(const uint32_t* divisor, bool frequency)
{
    CString text;
    QuantityFractionText(text, divisor, frequency);
    return text;
}

CString QuantityFractionTextOf(const CString& divisor, bool frequency)
{
    CString text;
    // The divisor is already a text here, so it is inserted as it is and there is no missing-value
    // case.
    text.Format(L"%s / %s", FractionLabel(frequency), divisor);
    return text;
}

void FormatInUserUnitB(CString& out, double value, int digits, bool trimZeros)
{
    // The counterpart of SpeedFromText: this multiplies by the speed unit's factor, that one
    // divides by it.
    FormatNumberTo(out, value * SpeedUnitFactor(), digits, trimZeros, true, true, false);
}

CString FormatInUserUnitB(double value, int digits, bool trimZeros)
{
    CString text;
    FormatInUserUnitB(text, value, digits, trimZeros);
    return text;
}

double FrequencyFromText(const wchar_t* text)
{
    double value = 0.0;
    // A text without a number and a typed zero both give 0, so a caller that must tell them apart
    // has to check the text itself.
    if (!LeadingNumber(text, value))
        return 0.0;
    return value / FrequencyUnitFactor();
}

double SpeedFromText(const wchar_t* text)
{
    double value = 0.0;
    if (!LeadingNumber(text, value))
        return 0.0;
    // With a unit factor of 60, a typed 1500 becomes 25 Hz.
    return value / SpeedUnitFactor();
}

void LineFrequencyText(CString& out, double factor, const double* frequency)
{
    if (frequency == nullptr) {
        out = MissingValueText();
        return;
    }
    // Tests the stored frequency before scaling, so the factor has no influence on whether the
    // undefined text appears.
    if (*frequency <= 0.0) {
        out = lang::GlobalDlg::PowerFrequencyUndef();
        return;
    }
    // Zeros must go before the separator: 50 with factor 1 runs "50.000", "50.", "50". The
    // separator stops the zero trimming, which protects the 0 of 50; removing it first would find
    // nothing to remove. 59.94 gives "59.940" and then "59.94". The comma is handled too, for a
    // text that uses it as the separator.
    out = fmtdetail::Fixed(*frequency * factor, 3);
    fmtdetail::TrimAll(out, L'0');
    fmtdetail::TrimOne(out, L'.');
    fmtdetail::TrimOne(out, L',');
}

CString LineFrequencyText(double factor, const double* frequency)
{
    CString text;
    LineFrequencyText(text, factor, frequency);
    return text;
}

void LineFrequencyCaption(CString& out, const CString& unitText)
{
    // The unit comes as a finished text, and no blank stands before the bracket, unlike in
    // AmplTrigLevelUnitCaption.
    out.Format(L"%s[%s]", lang::GlobalDlg::PowerFrequency().c_str(), unitText);
}

CString LineFrequencyCaption(const CString& unitText)
{
    CString text;
    LineFrequencyCaption(text, unitText);
    return text;
}
