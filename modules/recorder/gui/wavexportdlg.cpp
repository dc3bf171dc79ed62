/*
 * Shows the WAV export settings as rows and turns picks and typed text back into values. The
 * range, mixer and tacho rows work on members of the dialog, while each gain row points straight
 * into the settings. BuildRows calls SyncSettings first, which loads those members on the first
 * build and writes them back on every later one. Typed text passes through SetTextValue, which
 * checks a range against its limits before storing it.
 */
#include "modules/recorder/gui/wavexportdlg.h"

#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "ui/dialogs/msgdlg.h"

#include <cmath>
#include <cwchar>

namespace
{

// The decimal number at the start of the text; 0 when it does not begin
// with one.
double leading_number(const CString& text)
{
    return std::wcstod(text.str().c_str(), nullptr);
}

CString on_off(uint8_t on)
{
    return CString(on ? lang::Common::on() : lang::Common::off());
}

} // namespace

void WavExportDlg::SyncSettings()
{
    // Nothing has been edited yet on the first build; copying the other way then would overwrite
    // the caller's settings with the member defaults.
    if (!loaded_) {
        range_ = Range{settings.rangeType, settings.rangeValue};
        mixer_ = settings.mixer ? 1 : 0;
        tacho_ = settings.tacho ? 1 : 0;
        loaded_ = true;
        return;
    }
    settings.rangeType = range_.type;
    settings.rangeValue = range_.value;
    settings.mixer = mixer_ != 0;
    settings.tacho = tacho_ != 0;
}

CString WavExportDlg::RangeLabel() const
{
    return CString(lang::Recorder::Range().c_str()) + L" [V]";
}

void WavExportDlg::BuildRows()
{
    SyncSettings();
    // Gain rows have open-ended ids, channel index k being kRowFirstGain + k, so index 2 is row 6.
    // That is why kRowFirstGain must stay the highest id.
    for (size_t k = 0; k < settings.channels.size(); ++k) {
        CString label;
        label.Format(L"%s%d", lang::MenuSensors::Ac().c_str(), static_cast<int>(k + 1));
        double& gain = settings.channels[k];
        AddRow(label, FormatNumber(gain, 3, true, true, false, false), kRowFirstGain + static_cast<int>(k),
               &gain, &gain, sizeof(double));
    }
    AddRow(CString(lang::MenuSensors::TachoExternal().c_str()), on_off(tacho_), kRowTacho, &tacho_, &tacho_,
           1);
    AddRow(CString(lang::Recorder::Mixer().c_str()), on_off(mixer_), kRowMixer, &mixer_, &mixer_, 1);
    CString range;
    // A typed range that is not above 0 is shown as automatic, as is any type other than 0 and 1.
    if (range_.type == 0 && range_.value > 0)
        range = FormatNumber(range_.value, 3, true, false, false, false);
    else if (range_.type == 1)
        range = CString(lang::Recorder::RangeMax().c_str());
    else
        range = CString(lang::Recorder::RangeAuto().c_str());
    AddRow(RangeLabel(), range, kRowRange, &range_, &range_, sizeof(Range));
}

void WavExportDlg::FillChoices(int id)
{
    if (id == kRowTacho || id == kRowMixer) {
        AddChoice<uint8_t>(CString(lang::Common::on().c_str()), 1);
        AddChoice<uint8_t>(CString(lang::Common::off().c_str()), 0);
    } else if (id == kRowRange) {
        AddChoice<Range>(L"1.5", Range{0, 1.5});
        AddChoice<Range>(CString(lang::Recorder::RangeMax().c_str()), Range{1, 1.5});
        AddChoice<Range>(CString(lang::Recorder::RangeAuto().c_str()), Range{2, 1.5});
        AddUserChoice();
    } else if (id >= kRowFirstGain) {
        AddChoice<double>(L"1", 1.0);
        AddChoice<double>(L"0", 0.0);
        AddUserChoice();
    }
}

bool WavExportDlg::SetTextValue(const CString& text, int id)
{
    const double value = leading_number(text);
    if (id == kRowRange) {
        const int digits = CurrentFormatSettings().precisionParams;
        CString message;
        if (value < kMinimumRange)
            message.Format(L"%s: %s %s", RangeLabel().GetString(),
                           lang::Messages::MustBeGreaterOrEq().c_str(),
                           FormatNumber(kMinimumRange, digits, true, false, false, false).GetString());
        else if (value > kMaximumRange)
            message.Format(L"%s: %s %s", RangeLabel().GetString(), lang::Messages::MustBeLessOrEq().c_str(),
                           FormatNumber(kMaximumRange, digits, true, false, false, false).GetString());
        // Text without a number reads as 0 and is refused like any value under 0.1; 15 is refused
        // as too large. The old range stays in both cases.
        if (!message.IsEmpty()) {
            MsgDlgOk(lang::Messages::Error(), message);
            return false;
        }
        range_ = Range{0, value};
        return true;
    }
    // For an id below kRowFirstGain the cast wraps, so the separate test of the id is needed too.
    // The sign is dropped: -2 is stored as 2.
    const size_t k = static_cast<size_t>(id - kRowFirstGain);
    if (id >= kRowFirstGain && k < settings.channels.size())
        settings.channels[k] = std::fabs(value);
    return true;
}
