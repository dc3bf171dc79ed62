/*
 * Shows the speed-check settings as four rows and writes edits into the dialog's own `settings`.
 * Use and Channel are picked from lists, while Expected Speed and Tolerance have no choices and
 * arrive as text in SetTextValue, which accepts whatever is typed.
 */
#include "ui/dialogs/speedcheckdlg.h"

#include "device/instrument/instrument.h"
#include "text/channelnames.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/triggertexts.h"

#include <cmath>
#include <cstdlib>

void SpeedCheckParamDlg::BuildRows()
{
    AddRow(L"Use", CString(settings.use ? lang::Common::yes() : lang::Common::no()), kRowUse, &settings.use,
           &settings.use, 1);
    AddRow(L"Channel", ChannelNumberText(&settings.channel, 1), kRowChannel, &settings.channel,
           &settings.channel, 1);
    CString label, value;
    label.Format(L"Expected Speed [%s]", SpeedUnitLabel().c_str());
    AddRow(label, FormatInUserUnitB(settings.expected, 3, false), kRowExpected, &settings.expected,
           &settings.expected, 8);
    value.Format(L"%d", settings.tolerance);
    AddRow(L"Tolerance [%]", value, kRowTolerance, &settings.tolerance, &settings.tolerance, 4);
}

void SpeedCheckParamDlg::FillChoices(int id)
{
    if (id == kRowUse) {
        // The uint8_t choices agree with the size 1 that BuildRows gives for the Use and Channel
        // fields.
        AddChoice<uint8_t>(CString(lang::Common::yes()), 1);
        AddChoice<uint8_t>(CString(lang::Common::no()), 0);
    } else if (id == kRowChannel) {
        const Instrument& instrument = GlobalInstrument();
        const uint32_t channels = instrument.GetModulCount() * instrument.GetAcPerModul();
        // Stops at 256 because the channel is stored in one byte; number 256 would wrap to 0.
        for (uint32_t c = 0; c < channels && c < 256; ++c) {
            const auto channel = static_cast<uint8_t>(c);
            AddChoice<uint8_t>(ChannelNumberText(&channel, 1), channel);
        }
    }
}

bool SpeedCheckParamDlg::SetTextValue(const CString& text, int id)
{
    // Signs are dropped in both rows. A tolerance of "-5" becomes 5, "2.9" becomes 2, and text
    // without a number becomes 0.
    if (id == kRowExpected)
        settings.expected = std::fabs(SpeedFromText(text));
    else if (id == kRowTolerance)
        settings.tolerance = static_cast<int32_t>(std::labs(std::wcstol(text.str().c_str(), nullptr, 10)));
    return true;
}
