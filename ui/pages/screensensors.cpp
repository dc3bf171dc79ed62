// The sensors menu of every page (menu 2): one row per AC channel, DC
// channel and tacho input of the instrument, the rows that edit all inputs
// of a kind at once, and the settling prolongation, always last; and the
// editors those rows open. An editor works on copies: nothing reaches the
// instrument, the settings file or the boards unless the user saves.

#include "app/iniconfig.h"
#include "core/base/sensor.h"
#include "device/instrument/instrument.h"
#include "device/instrument/modulsettings.h"
#include "dsp/parameditstates.h"
#include "text/channelnames.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/sensortexts.h"
#include "text/settingstexts.h"
#include "ui/dialogs/acpointdialog.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/sensordcdialog.h"
#include "ui/dialogs/sensortachodlg.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenservices.h"
#include "ui/widgets/listbox.h"

#include <cwchar>

namespace
{

// The kinds of the rows (low byte of the row value; the index above it).
enum MenuRowKind : int {
    // Each kind has to fit in the low byte, because OnMenu2Item masks the row value with 0xFF. No
    // kind is 0, so a value with an empty low byte opens no editor.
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
    // DC channel 3 gives 3 * 256 + 5 = 773; OnMenu2Item gets the index back as 773 >> 8 = 3 and
    // the kind as 773 & 0xFF = 5.
    return static_cast<int>(index) * 256 + kind;
}

// The row label: the input's name, and " - " with the sensor's label when
// it has one.
CString with_sensor(const CString& input, const CString& sensorLabel)
{
    return sensorLabel.IsEmpty() ? input : input + CString(L" - ") + sensorLabel;
}

// The tacho row: "Tacho / External", with the module's letter when the
// instrument has more than one tacho input.
CString tacho_label(uint32_t input)
{
    if (GlobalInstrument().GetTachoCount() == 1)
        return lang::MenuSensors::TachoExternal();
    // BoardLetterText takes the address of a 16-bit number, hence the narrowed local copy; the
    // input's index serves as the board number.
    const uint16_t board = static_cast<uint16_t>(input);
    return CString(lang::MenuSensors::TachoExternal()) + L" " + BoardLetterText(&board);
}

// The edit states of an all-inputs dialog cover every row id of the
// settings dialogs.
constexpr uint32_t kEditStateCount = 203;

// Sensor edits while a module plays a file change the file's copy only.
void tell_file_edit()
{
    // Only informs the user: the callers have already put the edit into the instrument and go on
    // to save it whatever happens here.
    MsgDlgOk(lang::Messages::VirtualSensorEditing());
}

// The status pop-up shows what is edited until the editor ends.
struct StatusWhileEditing {
    // Tied to the scope, so a cancelled dialog and every early return of an editor hide the pop-up
    // too.
    explicit StatusWhileEditing(const CString& text) { ShowStatusText(text); }
    ~StatusWhileEditing() { HideStatusPopup(); }
    StatusWhileEditing(const StatusWhileEditing&) = delete;
    StatusWhileEditing& operator=(const StatusWhileEditing&) = delete;
};

bool same_machine(const k7700::MachineClass& a, const k7700::MachineClass& b)
{
    // These two members decide whether EditAcChannel saves the machines. A further member of
    // MachineClass would have to be compared here as well, or a change to it alone would not be
    // saved.
    return a.group == b.group && a.flexible == b.flexible;
}

// A bearing named in the database joins the recently used ones.
void remember_bearing(const k7700::Bearing& bearing)
{
    // Bearings of another defined kind are left out of the list. Callers run this before
    // SaveRecentBearings, so that the saved list already holds the new entry.
    if (bearing.GetDefinedKind() == k7700::BEARING_DATABASE)
        GlobalInstrument().AddRecentBearing(bearing.data);
}

} // namespace

// Row values carry the channel or input index, not the row's position: inputs without a sensor get
// no row, so the two can differ. The rows for all inputs hold the bare kind, which equals index 0.
void Screen::FillMenu2(MyListBox* list)
{
    const Instrument& instrument = GlobalInstrument();
    int acRows = 0;
    for (uint32_t ch = 0; ch < instrument.GetAcChannelCount(); ++ch)
        if (const k7700::Sensor* sensor = instrument.GetChannel(ch)) {
            list->AddTextRow(with_sensor(ChannelName(static_cast<int32_t>(ch)), SensorLabel(sensor)),
                             row_value(ch, kAcChannel), true);
            ++acRows;
        }
    // Counts the rows added, not the channels of the instrument: with four channels of which one
    // has a sensor, the rows for all inputs stay away.
    if (acRows >= 2) {
        list->AddTextRow(lang::MenuSensors::AllAc(), kAllAc, true);
        list->AddTextRow(lang::MenuSensors::AllBearings(), kAllBearings, true);
        list->AddTextRow(lang::MenuSensors::AllIso(), kAllIso, true);
    }
    int dcRows = 0;
    for (uint32_t ch = 0; ch < instrument.GetDcChannelCount(); ++ch)
        if (const k7700::SensorType* sensor = instrument.GetDcChannel(ch)) {
            list->AddTextRow(with_sensor(DcChannelName(static_cast<int32_t>(ch)), SensorLabel(sensor)),
                             row_value(ch, kDcChannel), true);
            ++dcRows;
        }
    if (dcRows > 1)
        list->AddTextRow(lang::MenuSensors::AllDc(), kAllDc, true);
    const uint32_t tachos = instrument.GetTachoCount();
    int tachoRows = 0;
    for (uint32_t input = 0; input < tachos; ++input)
        if (instrument.GetTacho(input) != nullptr) {
            list->AddTextRow(tacho_label(input), row_value(input, kTacho), true);
            ++tachoRows;
        }
    if (tachoRows >= 2)
        list->AddTextRow(lang::MenuSensors::AllTachoExternal(), kAllTacho, true);
    // Added without any condition, so the menu has at least this row even when no input has a
    // sensor.
    list->AddTextRow(lang::MenuSensors::SettlingProlongation(), kSettlingProlongation, true);
}

// Decodes what row_value packed and hands over to one editor. The settling prolongation has no
// editor of its own: its case leaves the switch and is handled below it.
void Screen::OnMenu2Item(int, int value, CString&)
{
    const int index = value >> 8;
    switch (value & 0xFF) {
    case kAcChannel:
        EditAcChannel(index);
        return;
    case kAllAc:
        EditAllAc();
        return;
    case kAllBearings:
        EditAllBearings();
        return;
    case kAllIso:
        EditAllIso();
        return;
    case kDcChannel:
        EditDcChannel(index);
        return;
    case kAllDc:
        EditAllDc();
        return;
    case kTacho:
        EditTacho(index);
        return;
    case kAllTacho:
        EditAllTacho();
        return;
    case kSettlingProlongation:
        break;
    default:
        return;
    }
    Instrument& instrument = GlobalInstrument();
    // The entry starts from the value of module 0, or from 0 when there is no such module, while
    // the result is set through the instrument as a whole.
    ModulSettings* first = instrument.GetModul(0);
    CString prompt;
    prompt.Format(L"%s [%s]", lang::MenuSensors::SettlingProlongation().c_str(),
                  lang::Common::secondShortcut().c_str());
    CString text;
    text.Format(L"%d", first ? static_cast<int>(first->settlingProlongation) : 0);
    // A cancelled entry leaves before anything is set or saved.
    if (!RunNumberEntry(prompt, text, 9))
        return;
    // An unreadable text reads as 0.
    const long seconds = std::wcstol(text.str().c_str(), nullptr, 10);
    // Negative input ends as 0 instead of wrapping to a huge unsigned number: "12" sets 12, "-5"
    // sets 0.
    instrument.SetSettlingProlongation(seconds > 0 ? static_cast<uint32_t>(seconds) : 0);
    GlobalConfig().SaveMeasSettings();
}

// ---------------------------------------------------------------- one input

void Screen::EditAcChannel(int channel)
{
    Instrument& instrument = GlobalInstrument();
    const uint32_t ch = static_cast<uint32_t>(channel);
    const k7700::Sensor* sensor = instrument.GetChannel(ch);
    const k7700::Bearing* bearing = instrument.GetChannelBearing(ch);
    const k7700::MachineClass* machine = instrument.GetChannelMachine(ch);
    // The dialog edits sensor, bearing and machine together, so a channel lacking one of them
    // cannot be edited.
    if (channel < 0 || ch >= instrument.GetAcChannelCount() || !sensor || !bearing || !machine)
        return;
    // Copies, since the pointers lead into the instrument's own data; the dialog is set up from
    // them and its results are compared with them.
    const k7700::Sensor oldSensor = *sensor;
    const k7700::Bearing oldBearing = *bearing;
    const k7700::MachineClass oldMachine = *machine;
    StatusWhileEditing status(ChannelName(channel));
    AcPointDialog dialog;
    dialog.SetupChannel(oldSensor, oldBearing, oldMachine);
    if (!dialog.DoModal(false))
        return;
    // Three separate results, because each part has its own save call and only a changed sensor
    // has to reach the boards.
    const bool sensorChanged = dialog.GetSensor() != oldSensor;
    const bool bearingChanged = dialog.GetBearing() != oldBearing;
    const bool machineChanged = !same_machine(dialog.GetMachine(), oldMachine);
    // All three parts are stored even if equal to the old ones; the flags above only limit saving,
    // messages and refreshing.
    instrument.SetChannel(ch, dialog.GetSensor());
    instrument.SetChannelBearing(ch, dialog.GetBearing());
    instrument.SetChannelMachine(ch, dialog.GetMachine());
    IniConfig& config = GlobalConfig();
    if (sensorChanged) {
        if (instrument.IsAcChannelFromFile(ch))
            tell_file_edit();
        config.SaveSensors();
        // Needed for a sensor change only; bearing and machine edits leave the board channels as
        // they are.
        ApplyBoardChannels();
    }
    if (bearingChanged) {
        // Has to come before SaveRecentBearings, which would otherwise write the list without this
        // bearing.
        remember_bearing(dialog.GetBearing());
        config.SaveBearings();
        config.SaveRecentBearings();
    }
    if (machineChanged)
        config.SaveMachines();
    if (sensorChanged || bearingChanged || machineChanged)
        RefreshData();
}

// Same course as EditAcChannel with a single value to edit, and without a call to
// ApplyBoardChannels.
void Screen::EditDcChannel(int channel)
{
    Instrument& instrument = GlobalInstrument();
    const uint32_t ch = static_cast<uint32_t>(channel);
    const k7700::SensorType* sensor = instrument.GetDcChannel(ch);
    if (channel < 0 || ch >= instrument.GetDcChannelCount() || !sensor)
        return;
    // The comparison below runs after SetDcChannel, when the pointer may already show the new
    // value; only this copy surely keeps the old one.
    const k7700::SensorType old = *sensor;
    StatusWhileEditing status(DcChannelName(channel));
    CSensorDCDialog dialog;
    dialog.Setup(old, false, false);
    if (!dialog.DoModal(false))
        return;
    instrument.SetDcChannel(ch, dialog.GetSensor());
    // Accepting the dialog without a change ends here, with no message, save or refresh.
    if (dialog.GetSensor() == old)
        return;
    if (instrument.IsDcChannelFromFile(ch))
        tell_file_edit();
    GlobalConfig().SaveDcSensors();
    RefreshData();
}

// The parameter is the tacho input index from the row value; it is checked against GetTachoCount.
void Screen::EditTacho(int modul)
{
    Instrument& instrument = GlobalInstrument();
    const uint32_t input = static_cast<uint32_t>(modul);
    const k7700::SensorTacho* tacho = instrument.GetTacho(input);
    if (modul < 0 || input >= instrument.GetTachoCount() || !tacho)
        return;
    // Kept for the comparison after SetTacho, as in EditDcChannel.
    const k7700::SensorTacho old = *tacho;
    StatusWhileEditing status(tacho_label(input));
    CSensorTachoDlg dialog;
    dialog.Setup(old);
    if (!dialog.DoModal(false))
        return;
    instrument.SetTacho(input, dialog.GetTacho());
    if (dialog.GetTacho() == old)
        return;
    if (instrument.IsTachoFromFile(input))
        tell_file_edit();
    GlobalConfig().SaveTachoSensors();
    RefreshData();
}

// ---------------------------------------------------------------- every input of a kind

void Screen::EditAllAc()
{
    Instrument& instrument = GlobalInstrument();
    // One sensor has to stand for all in the dialog, so its values are the starting point; without
    // any sensor there is nothing to edit.
    const k7700::Sensor* first = instrument.GetFirstSensor();
    if (!first)
        return;
    StatusWhileEditing status(lang::MenuSensors::AllAc());
    ParamEditStates states;
    states.Resize(kEditStateCount);
    // Run before the dialog opens, so that the states already reflect how the channels' sensors
    // compare when the dialog gets them.
    instrument.CompareSensors(states);
    AcPointDialog dialog;
    // The dialog keeps only a pointer. The states are declared before the dialog and so destroyed
    // after it, an order to keep.
    dialog.editStates = &states;
    dialog.SetupAllAc(*first);
    // Accepting without having edited a value counts like a cancel: nothing is applied or saved.
    if (!dialog.DoModal(false) || !states.AnyEdited())
        return;
    // The dialog's sensor started as a copy of the first one, so it also holds values the user
    // never touched. The states go along to tell the edited values from those.
    instrument.ApplySensorToAll(dialog.GetSensor(), states);
    // Asks about the whole instrument, not one channel: a single module playing a record or WAV
    // file is enough for the message.
    if (instrument.HasRecordOrWavModul())
        tell_file_edit();
    GlobalConfig().SaveSensors();
    ApplyBoardChannels();
    RefreshData();
}

void Screen::EditAllBearings()
{
    Instrument& instrument = GlobalInstrument();
    // Starts from channel 0 itself, where EditAllAc asks for the first sensor; if channel 0 has no
    // bearing, the row does nothing.
    const k7700::Bearing* first = instrument.GetChannelBearing(0);
    if (!first)
        return;
    StatusWhileEditing status(lang::MenuSensors::AllBearings());
    ParamEditStates states;
    states.Resize(kEditStateCount);
    instrument.CompareBearings(states);
    AcPointDialog dialog;
    dialog.editStates = &states;
    dialog.SetupAllBearings(*first);
    if (!dialog.DoModal(false) || !states.AnyEdited())
        return;
    instrument.ApplyBearingToAll(dialog.GetBearing(), states);
    // The bearing is remembered once, although it may go to many channels, and before the recent
    // list is saved.
    remember_bearing(dialog.GetBearing());
    IniConfig& config = GlobalConfig();
    config.SaveBearings();
    config.SaveRecentBearings();
    RefreshData();
}

// Follows EditAllBearings, again starting from channel 0. As with the machine part of
// EditAcChannel, there is no message about files and no update of the boards.
void Screen::EditAllIso()
{
    Instrument& instrument = GlobalInstrument();
    const k7700::MachineClass* first = instrument.GetChannelMachine(0);
    if (!first)
        return;
    StatusWhileEditing status(lang::MenuSensors::AllIso());
    ParamEditStates states;
    states.Resize(kEditStateCount);
    instrument.CompareChannelRecords(states);
    AcPointDialog dialog;
    dialog.editStates = &states;
    dialog.SetupAllMachines(*first);
    if (!dialog.DoModal(false) || !states.AnyEdited())
        return;
    instrument.ApplyChannelRecordToAll(dialog.GetMachine(), states);
    GlobalConfig().SaveMachines();
    RefreshData();
}

void Screen::EditAllDc()
{
    Instrument& instrument = GlobalInstrument();
    const k7700::SensorType* first = instrument.GetFirstSensorType();
    if (!first)
        return;
    StatusWhileEditing status(lang::MenuSensors::AllDc());
    ParamEditStates states;
    states.Resize(kEditStateCount);
    instrument.CompareSensorTypes(states);
    CSensorDCDialog dialog;
    dialog.editStates = &states;
    // The second argument is true here and false in EditDcChannel, which edits one channel.
    dialog.Setup(*first, true, false);
    if (!dialog.DoModal(false) || !states.AnyEdited())
        return;
    // As in EditAllAc, the states decide what is taken over from the dialog's sensor; the boards
    // are not updated afterwards.
    instrument.ApplySensorTypeToAll(dialog.GetSensor(), states);
    if (instrument.HasRecordOrWavModul())
        tell_file_edit();
    GlobalConfig().SaveDcSensors();
    RefreshData();
}

void Screen::EditAllTacho()
{
    Instrument& instrument = GlobalInstrument();
    const k7700::SensorTacho* first = instrument.GetFirstTacho();
    if (!first)
        return;
    StatusWhileEditing status(lang::MenuSensors::AllTachoExternal());
    ParamEditStates states;
    states.Resize(kEditStateCount);
    instrument.CompareTachos(states);
    CSensorTachoDlg dialog;
    // Setup gets the same kind of argument as in EditTacho, so these states are all that
    // distinguishes the dialog for all inputs from the one for a single input.
    dialog.editStates = &states;
    dialog.Setup(*first);
    if (!dialog.DoModal(false) || !states.AnyEdited())
        return;
    // From here on at least one value was edited, so the file is saved and the page refreshed
    // without comparing old and new, unlike in EditTacho.
    instrument.ApplyTachoToAll(dialog.GetTacho(), states);
    if (instrument.HasRecordOrWavModul())
        tell_file_edit();
    GlobalConfig().SaveTachoSensors();
    RefreshData();
}
