/*
 * Supplies the single row of a settings dialog, the AC channel, and fills its choice list with one
 * entry for each channel the instrument reports.
 */
#include "modules/unguo/gui/unguodialog.h"

#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "text/channelnames.h"
#include "text/langtexts.h"

void UnguoDialog::BuildRows()
{
    AddRow(CString(lang::UnguoDlg::Channel()), ChannelNumberText(&channel, 1), kRowChannel, &channel,
           &channel, sizeof channel);
}

void UnguoDialog::FillChoices(int id)
{
    if (id != kRowChannel)
        return;
    const Instrument& instrument = GlobalInstrument();
    const uint32_t channels = instrument.GetModulCount() * instrument.GetAcPerModul();
    // The bound of 256 keeps the cast to uint8_t from wrapping.
    for (uint32_t c = 0; c < channels && c < 256; ++c) {
        const auto ch = static_cast<uint8_t>(c);
        AddChoice<uint8_t>(ChannelNumberText(&ch, 1), ch);
    }
}
