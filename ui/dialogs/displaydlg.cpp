/*
 * Shows brightness, touchscreen and display turn-off as rows, leaving out the two power rows when
 * no power scheme is loaded. Touchscreen and turn-off are edited in a copy of the global settings,
 * while brightness is changed at once in a dialog of its own.
 */
#include "ui/dialogs/displaydlg.h"

#include "device/links/powerscheme.h"
#include "text/langtexts.h"
#include "text/settingstexts.h"
#include "ui/dialogs/brightnessdlg.h"
#include "ui/widgets/layoutmetrics.h"

void DisplayDlg::Init(const InstrumentGlobals& globals, SystemPowerManagement* power)
{
    settings = globals;
    powerLoaded = power != nullptr && power->IsLoaded();
    if (!powerLoaded)
        return;
    power->GetBrightness(brightness);
    turnOffFound = power->GetDisplayTurnoffMinutes();
    // The scheme's own value replaces the one from the global settings, so the row starts from
    // what is in force; without a loaded scheme the copied value stays.
    settings.turnOffDisplayAfter = turnOffFound;
}

void DisplayDlg::BuildRows()
{
    CString label, value;
    if (powerLoaded) {
        label.Format(L"%s [%%]", lang::MenuGlobals::Brightness().c_str());
        value.Format(L"%d", brightness);
        AddRow(label, value, kRowBrightness, &brightness, &brightness, 4);
    }
    if (IsPanelLayout()) {
        const std::wstring& yesNo = settings.enableTouchscreen ? lang::Common::yes() : lang::Common::no();
        AddRow(CString(lang::GlobalDlg::EnableTouchscreen()), CString(yesNo), kRowTouchscreen,
               &settings.enableTouchscreen, &settings.enableTouchscreen, 1);
    }
    if (powerLoaded) {
        label.Format(L"%s [%s]", lang::GlobalDlg::DisplayTurnoff().c_str(),
                     lang::RunupGlobalsTimeUnits::minutes().c_str());
        AddRow(label, DisplayTurnOffText(settings.turnOffDisplayAfter), kRowTurnOff,
               &settings.turnOffDisplayAfter, &settings.turnOffDisplayAfter, 4);
    }
}

void DisplayDlg::FillChoices(int id)
{
    if (id == kRowTouchscreen) {
        AddChoice<uint8_t>(CString(lang::Common::yes()), 1);
        AddChoice<uint8_t>(CString(lang::Common::no()), 0);
    } else if (id == kRowTurnOff) {
        AddChoice<int32_t>(DisplayTurnOffText(0), 0);
        AddUserChoice();
    }
}

bool DisplayDlg::SetTextValue(const CString& text, int id)
{
    if (id != kRowTurnOff)
        return true;
    // Works on an unsigned local and copies it back only on success, so a refused entry leaves the
    // setting as it was.
    uint32_t minutes = static_cast<uint32_t>(settings.turnOffDisplayAfter);
    if (!StoreUnsignedInRange(minutes, GetCurTextTrimmed(), text, 0, kMaxTurnOffMinutes))
        return false;
    settings.turnOffDisplayAfter = static_cast<int32_t>(minutes);
    return true;
}

// More than a query: asking about the brightness row runs the brightness dialog, then returns
// false because that row has no choices to list. The dialog works through the service installed by
// set_brightness_service, not the `power` given to Init.
bool DisplayDlg::HasChoices(int id)
{
    if (id != kRowBrightness)
        return true;
    MyDialogBrightness dialog;
    dialog.DoModal();
    brightness = static_cast<int32_t>(dialog.GetBrightness());
    return false;
}
