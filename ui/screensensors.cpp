// The sensors menu of every page (menu 2): one row per AC channel, DC
// channel and tacho input of the instrument, the rows that edit all inputs
// of a kind at once, and the settling prolongation, always last.

#include "app/iniconfig.h"
#include "core/base/sensor.h"
#include "device/instrument/instrument.h"
#include "device/instrument/modulsettings.h"
#include "platform/sys/codepage.h"
#include "text/channelnames.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "ui/listbox.h"
#include "ui/screen.h"
#include "ui/screenservices.h"

#include <cwchar>

namespace
{

// The kinds of the rows (low byte of the row value; the index above it).
enum MenuRowKind : int {
    kAcChannel = 1,
    kAllAc = 2,
    kAllBearings = 3,
    kAllIso = 4,
    kDcChannel = 5,
    kAllDc = 6,
    kTacho = 7,
    kAllTacho = 8,
    kSettlingProlongation = 9,
};

int row_value(uint32_t index, int kind)
{
    return static_cast<int>(index) * 256 + kind;
}

// The row label: the input's name, and " - " with the sensor's name when
// it has one.
CString with_sensor(const CString& input, const char* sensorName)
{
    CString label = input;
    if (sensorName != nullptr && sensorName[0] != '\0')
        label += CString(L" - ") + CString(sys::utf8_to_wide(sensorName));
    return label;
}

} // namespace

void Screen::FillMenu2(MyListBox* list)
{
    const Instrument& instrument = GlobalInstrument();
    int acRows = 0;
    for (uint32_t ch = 0; ch < instrument.GetAcChannelCount(); ++ch)
        if (const k7700::Sensor* sensor = instrument.GetChannel(ch)) {
            list->AddTextRow(with_sensor(ChannelName(static_cast<int32_t>(ch)), sensor->name),
                             row_value(ch, kAcChannel), true);
            ++acRows;
        }
    if (acRows >= 2) {
        list->AddTextRow(lang::MenuSensors::AllAc(), kAllAc, true);
        list->AddTextRow(lang::MenuSensors::AllBearings(), kAllBearings, true);
        list->AddTextRow(lang::MenuSensors::AllIso(), kAllIso, true);
    }
    int dcRows = 0;
    for (uint32_t ch = 0; ch < instrument.GetDcChannelCount(); ++ch)
        if (const k7700::SensorType* sensor = instrument.GetDcChannel(ch)) {
            list->AddTextRow(with_sensor(DcChannelName(static_cast<int32_t>(ch)), sensor->name),
                             row_value(ch, kDcChannel), true);
            ++dcRows;
        }
    if (dcRows > 1)
        list->AddTextRow(lang::MenuSensors::AllDc(), kAllDc, true);
    const uint32_t tachos = instrument.GetTachoCount();
    int tachoRows = 0;
    for (uint32_t input = 0; input < tachos; ++input)
        if (instrument.GetTacho(input) != nullptr) {
            CString label = lang::MenuSensors::TachoExternal();
            if (tachos != 1)
                label.Format(L"%s %c", lang::MenuSensors::TachoExternal().c_str(),
                             static_cast<wchar_t>(L'A' + input + CurrentFormatSettings().moduleOffset));
            list->AddTextRow(label, row_value(input, kTacho), true);
            ++tachoRows;
        }
    if (tachoRows >= 2)
        list->AddTextRow(lang::MenuSensors::AllTachoExternal(), kAllTacho, true);
    list->AddTextRow(lang::MenuSensors::SettlingProlongation(), kSettlingProlongation, true);
}

void Screen::OnMenu2Item(int, int value, CString&)
{
    if ((value & 0xFF) != kSettlingProlongation)
        return; // the channel editors are dialogs of their own
    Instrument& instrument = GlobalInstrument();
    ModulSettings* first = instrument.GetModul(0);
    CString prompt;
    prompt.Format(L"%s [%s]", lang::MenuSensors::SettlingProlongation().c_str(),
                  lang::Common::secondShortcut().c_str());
    CString text;
    text.Format(L"%d", first ? static_cast<int>(first->settlingProlongation) : 0);
    if (!RunNumberEntry(prompt, text, 9))
        return;
    // An unreadable text reads as 0.
    const long seconds = std::wcstol(std::wstring(text).c_str(), nullptr, 10);
    for (uint32_t m = 0; m < instrument.GetModulCount(); ++m)
        if (ModulSettings* modul = instrument.GetModul(m))
            modul->settlingProlongation = seconds > 0 ? static_cast<uint32_t>(seconds) : 0;
    GlobalConfig().SaveMeasSettings();
}
