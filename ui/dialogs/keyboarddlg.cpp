/*
 * Shows the backlight flag as an on or off text and offers both as choices.
 */
#include "ui/dialogs/keyboarddlg.h"

#include "text/langtexts.h"

void KeyboardDlg::BuildRows()
{
    const std::wstring& value = settings.keyboardBacklight ? lang::Common::on() : lang::Common::off();
    AddRow(CString(lang::GlobalDlg::KeyboardBacklight()), CString(value), kRowBacklight,
           &settings.keyboardBacklight, &settings.keyboardBacklight, 1);
}

void KeyboardDlg::FillChoices(int id)
{
    if (id != kRowBacklight)
        return;
    // The one-byte choice type matches the size of 1 given to AddRow.
    AddChoice<uint8_t>(CString(lang::Common::on()), 1);
    AddChoice<uint8_t>(CString(lang::Common::off()), 0);
}
