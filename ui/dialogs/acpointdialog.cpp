/*
 * Edits the AC input settings of a measuring point in a row-based dialog: its sensor, its machine
 * class and its bearing, for one channel or over all channels at once. One of the Setup methods
 * comes first; it copies in the data, picks the row groups and prepares the helper windows and
 * length factor that later steps use. BuildRows then binds rows to those copies. A choice goes
 * through FillChoices and ApplyChoice, a typed text through SetTextValue, and both change the same
 * copies. The stored serial numbers of wireless sensors are shared by these steps, read on first
 * need and written back when the dialog is destroyed.
 */
#include "ui/dialogs/acpointdialog.h"

#include "core/base/textconv.h"
#include "core/base/unitconv.h"
#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"
#include "device/instrument/settingcodes.h"
#include "dsp/parameditstates.h"
#include "files/utilserror.h"
#include "graphs/axis/graphutils.h"
#include "modules/conditions/bearingdb.h"
#include "text/enumtexts.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/sensortexts.h"
#include "text/settingstexts.h"
#include "text/unittexts.h"
#include "text/valuetexts.h"
#include "ui/dialogs/dlgfind.h"
#include "ui/dialogs/helperwindow.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/sensorlistrows.h"
#include "ui/widgets/sensorangle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{

// The bearing kinds the Bearing row shows (k7700::Bearing::source): one
// named in the bearing database, one given by its geometry, none.
constexpr int32_t kBearingNamed = 0;
constexpr int32_t kBearingGeometry = 1;
constexpr int32_t kBearingUndefined = 2;

// The choices of the Unit row, in their order.
const k7700::Unit kAcUnits[] = {
    k7700::units::gAcc, k7700::units::m_s2, k7700::units::mm_s, k7700::units::m_s, k7700::units::ips,
    k7700::units::um,   k7700::units::mm,   k7700::units::mil,  k7700::units::N,   k7700::units::Pa,
    k7700::units::mA,   k7700::units::A,    k7700::units::mV,   k7700::units::V,
};

CString digits(double value, int count)
{
    return FormatNumber(value, count, true, true, true, false);
}

CString on_off(bool on)
{
    return on ? CString(lang::Common::on()) : CString(lang::Common::off());
}

// The number at the start of a typed text (0 without one), and the integer.
double typed_double(const CString& text)
{
    return std::wcstod(text.GetString(), nullptr);
}

long typed_int(const CString& text)
{
    return std::wcstol(text.GetString(), nullptr, 10);
}

// The unit that the wireless axis (source channel) gives.
CString wireless_unit_text(const k7700::Sensor& sensor)
{
    const k7700::Unit unit = sensor.GetUnit();
    return UnitText(&unit);
}

} // namespace

AcPointDialog::AcPointDialog() = default;

// Writes the serial list back whichever way the dialog was closed, so serials added by typing or
// removed from the choices stay that way. The error is shown here and not passed on, because an
// exception that leaves a destructor ends the program.
AcPointDialog::~AcPointDialog()
{
    groupHelp_.reset();
    angleHelp_.reset();
    // Without a load storedSerials_ was never read, so it does not represent what is on disk and
    // must not be written.
    if (!serialsLoaded_)
        return;
    try {
        utils::WriteClaveCommonParams(k7700::GetSensorsDir(), storedSerials_);
    } catch (const utils::UtilsError& error) {
        error.Show();
    }
}

// Sets up one channel with all three groups of rows. This is the one setup that clears
// showAllChannels_, which BuildSensorRows needs before it offers the position and the gap channel.
void AcPointDialog::SetupChannel(const k7700::Sensor& sensor, const k7700::Bearing& bearing,
                                 const k7700::MachineClass& machine)
{
    sensor_ = sensor;
    bearing_ = bearing;
    machine_ = machine;
    showAllChannels_ = false;
    showSensor_ = showBearing_ = showMachine_ = true;
    PrepareHelpers();
}

// Sets up the sensor rows over all channels. The sensor given supplies the values shown, while
// editStates, when set, tells which of them differ between the channels.
void AcPointDialog::SetupAllAc(const k7700::Sensor& sensor)
{
    sensor_ = sensor;
    showAllChannels_ = showSensor_ = true;
    showBearing_ = showMachine_ = false;
    PrepareHelpers();
}

void AcPointDialog::SetupAllBearings(const k7700::Bearing& bearing)
{
    bearing_ = bearing;
    showAllChannels_ = showBearing_ = true;
    showSensor_ = showMachine_ = false;
    PrepareHelpers();
}

void AcPointDialog::SetupAllMachines(const k7700::MachineClass& machine)
{
    machine_ = machine;
    showAllChannels_ = showMachine_ = true;
    showSensor_ = showBearing_ = false;
    PrepareHelpers();
}

// Runs at the end of each setup. The helper windows are created here, still ahead of any choice
// list, because GetSubmenuMaxBottom and GetSubmenuWidth measure them before OnSubmenuOpened shows
// them.
void AcPointDialog::PrepareHelpers()
{
    groupHelp_ = std::make_unique<HelperWindow>();
    groupHelp_->Create();
    angleHelp_ = std::make_unique<SensorHelperWindow>();
    angleHelp_->Create();
    lengthFactor_ = 1.0;
    // Bearing diameters are kept in millimetres, and lengthFactor_ is the number of millimetres in
    // the unit shown. With unitsType 1 that unit is the inch and the factor 25.4: a typed 2 is
    // stored as 50.8. If the conversion fails the factor stays 1 and millimetres are shown.
    if (CurrentFormatSettings().unitsType == 1) {
        double factor = 1.0, offset = 0.0;
        int count = 0;
        if (k7700::unit_conversion_ex(&k7700::units::in, &k7700::units::mm, factor, offset, count))
            lengthFactor_ = factor;
    }
    // The rows multiply by the inverse to show a stored diameter, so 50.8 reads as 2 again. Both
    // factors must change together.
    lengthFactorInverse_ = 1.0 / lengthFactor_;
    sensorrows::ReadList(sensorList_);
}

// Reads the stored serial numbers once, when a wireless sensor first needs them; a dialog that
// meets wired sensors alone neither reads nor writes the list.
void AcPointDialog::LoadSerials()
{
    if (serialsLoaded_)
        return;
    try {
        utils::ReadClaveCommonParams(k7700::GetSensorsDir(), storedSerials_);
    } catch (const utils::UtilsError& error) {
        storedSerials_.clear();
        error.Show();
    }
    // Set after a failed read too. BuildSensorRows calls this method each time it builds a
    // wireless sensor's rows, and would otherwise show the same error again and again.
    serialsLoaded_ = true;
}

bool AcPointDialog::IsWireless() const
{
    return sensor_.sourceType == k7700::kSourceTypeDevice;
}

// ---------------------------------------------------------------- rows

void AcPointDialog::BuildRows()
{
    if (showSensor_)
        BuildSensorRows();
    if (showMachine_)
        BuildMachineRows();
    if (showBearing_)
        BuildBearingRows();
}

// Which rows appear depends on the sensor's current values, so a changed type or unit changes the
// set of rows. The last number given to AddRow is the field's size in bytes, and it has to agree
// with the size FillChoices gives for the same code: 4 for a float or int32_t, 1 for a flag.
void AcPointDialog::BuildSensorRows()
{
    k7700::Sensor& s = sensor_;
    // The connection type is offered on an instrument without wireless support as well if the
    // sensor is not a wired one; otherwise such a setting could not be changed back.
    if (GlobalInstrument().SupportsWirelessSensors() || s.sourceType != k7700::kSourceTypeOwn) {
        AddRow(lang::SensorDlg::Type(), FormatRowValue(CODE_SOURCE_TYPE, SensorConnectionText(s.sourceType)),
               CODE_SOURCE_TYPE, &s.sourceType, &s.sourceType, 4);
    }
    // Channels with sensors of different types share no further rows.
    if (!editStates || editStates->IsNotDifferent(CODE_SOURCE_TYPE)) {
        if (s.sourceType == k7700::kSourceTypeOwn) {
            AddRow(IcpLabel(), FormatRowValue(CODE_ICP, on_off(s.icp)), CODE_ICP, &s.icp, &s.icp, 1);
            // The sensitivity heading names the unit. When the channels have different units no
            // single one would be right for them all, so the heading is made without it.
            const bool unitsDiffer = editStates && editStates->IsDifferent(CODE_UNIT);
            AddRow(MvSensitivityUnitHeaderText(unitsDiffer ? nullptr : &s.unit),
                   FormatRowValue(CODE_SENSITIVITY, SensitivityValueText(s.sensitivity)), CODE_SENSITIVITY,
                   &s.sensitivity, &s.sensitivity, 4);
            AddRow(lang::SensorDlg::Unit(), FormatRowValue(CODE_UNIT, UnitText(&s.unit)), CODE_UNIT, &s.unit,
                   &s.unit, sizeof(k7700::Unit), CString(),
                   s.unit.IsUser() ? CString(lang::MeasDlg::user()) : CString());
        } else if (s.sourceType == k7700::kSourceTypeDevice) {
            // Has to come before the serial number row is used: FillChoices offers storedSerials_
            // and SetTextValue adds to it, and neither loads it.
            LoadSerials();
            CString serial = lang::MeasDlg::undef();
            // Serial number 0 means that no sensor is assigned; it reads as undefined here and
            // makes CanClose ask.
            if (s.sourceSn != 0)
                serial.Format(L"%d", s.sourceSn);
            AddRow(lang::SensorDlg::SerialNumber(), FormatRowValue(CODE_SOURCE_SN, serial), CODE_SOURCE_SN,
                   &s.sourceSn, &s.sourceSn, 4);
            AddRow(lang::SensorDlg::Axis(),
                   FormatRowValue(CODE_SOURCE_CHANNEL, SensorAxisText(s.sourceChannel)), CODE_SOURCE_CHANNEL,
                   &s.sourceChannel, &s.sourceChannel, 4);
            const CString unit = wireless_unit_text(s);
            AddRow(SensitivityHeaderText(unit.GetString(), unit.GetString()),
                   FormatRowValue(CODE_SOURCE_SENSITIVITY, digits(s.sourceSensitivity, 5)),
                   CODE_SOURCE_SENSITIVITY, &s.sourceSensitivity, &s.sourceSensitivity, 4);
        }
    }
    // The name stands outside the check on the source type, so it can be edited even where the
    // channels have sensors of different types.
    AddRow(lang::SensorDlg::Name(), FormatRowValue(CODE_NAME, SensorDisplayName(s.name, s.sensorKind)),
           CODE_NAME, s.name, nullptr, static_cast<int>(k7700::kSensorNameCapacity), CString(),
           sensorrows::HasLinearisation(s.name) ? CString(lang::SensorDlg::linearized()) : CString());
    // The position and the gap channel belong to one wired sensor, so they are left out over all
    // channels and for a wireless sensor.
    if (showAllChannels_ || IsWireless())
        return;
    AddRow(PositionHeaderText(), AngleOrUndefText(s.angle), CODE_RANGE, &s.angle, &s.angle, 4);
    // A gap channel is offered just for displacement and voltage units. With an acceleration unit
    // the row is absent, though s.option keeps its value.
    const int32_t quantity = s.unit.GetQuantityClass();
    if (quantity == k7700::QUANTITY_DISPLACEMENT || quantity == k7700::QUANTITY_VOLTAGE)
        AddRow(DcGapChannelLabel(), DcGapChannelText(&s.option), CODE_OPTION, &s.option, &s.option, 1);
}

void AcPointDialog::BuildMachineRows()
{
    k7700::MachineClass& m = machine_;
    // The question marks remain for a group above 4. A stored 7 thus shows as unknown, not as
    // undefined, and gets no foundation row below.
    CString group = L"???";
    if (m.group == 0)
        group = lang::IsoSettingsDlg::GroupUndef();
    else if (m.group <= 4)
        group.Format(L"%d", m.group);
    AddRow(lang::IsoSettingsDlg::IsoMachineGroup(), FormatRowValue(CODE_FLAG1, group), CODE_FLAG1, &m.group,
           &m.group, 1);
    // The foundation matters only together with a group from 1 to 4, so the row goes away when the
    // group is undefined.
    if (m.group < 1 || m.group > 4)
        return;
    CString foundation = L"???";
    if (m.flexible == 0)
        foundation = lang::IsoSettingsDlg::FoundationRigid();
    else if (m.flexible == 1)
        foundation = lang::IsoSettingsDlg::FoundationFlexible();
    AddRow(lang::IsoSettingsDlg::IsoMachineFoundation(), FormatRowValue(CODE_FLAG2, foundation), CODE_FLAG2,
           &m.flexible, &m.flexible, 1);
}

void AcPointDialog::BuildBearingRows()
{
    k7700::Bearing& b = bearing_;
    // The row edits this copy of the kind, not the bearing itself: changing the kind takes more
    // than storing a number, and ApplyBearingChoice does that work. The copy is taken afresh at
    // each build, so it follows the bearing.
    bearingChoice_ = b.GetDefinedKind();
    // A kind the dialog does not know reads as undefined.
    const int32_t shown = bearingChoice_ == kBearingNamed || bearingChoice_ == kBearingGeometry
                              ? bearingChoice_
                              : kBearingUndefined;
    const CString name = BearingNameText(&shown, CString(b.data.name));
    AddRow(lang::BearingSettingsDlg::Bearing(), FormatRowValue(CODE_BEARING, name), CODE_BEARING,
           &bearingChoice_, &bearingChoice_, 4);
    if (bearingChoice_ == kBearingUndefined)
        return;
    AddRow(lang::BearingSettingsDlg::BearingRotationRace(),
           FormatRowValue(CODE_BEARING_ROTATION, RotatingRaceText(&b.outer_rotates)), CODE_BEARING_ROTATION,
           &b.outer_rotates, &b.outer_rotates, 1);
    // The numbers of a bearing from the database are not shown for editing; the rows below are for
    // a geometry entered by hand.
    if (bearingChoice_ != kBearingGeometry)
        return;
    AddRow(lang::BearingSettingsDlg::NB(), FormatRowValue(CODE_BEARING_BALLS, digits(b.data.balls, 4)),
           CODE_BEARING_BALLS, &b.data.balls, &b.data.balls, 8);
    // The text is in the length unit shown, but the pointers lead to the stored millimetres. A
    // typed value therefore has to pass through SetTextValue, which converts it back.
    AddRow(lang::BearingSettingsDlg::BD(),
           FormatRowValue(CODE_BEARING_BALL_DIAMETER, digits(b.data.ball_diameter * lengthFactorInverse_, 4)),
           CODE_BEARING_BALL_DIAMETER, &b.data.ball_diameter, &b.data.ball_diameter, 8);
    AddRow(
        lang::BearingSettingsDlg::PD(),
        FormatRowValue(CODE_BEARING_PITCH_DIAMETER, digits(b.data.pitch_diameter * lengthFactorInverse_, 4)),
        CODE_BEARING_PITCH_DIAMETER, &b.data.pitch_diameter, &b.data.pitch_diameter, 8);
    CString angleLabel;
    angleLabel.Format(L"%s [\u00B0]", lang::BearingSettingsDlg::FI().c_str());
    AddRow(angleLabel,
           FormatRowValue(CODE_BEARING_CONTACT_ANGLE, FormatSignedOneDecimal(b.data.contact_angle)),
           CODE_BEARING_CONTACT_ANGLE, &b.data.contact_angle, &b.data.contact_angle, 8);
}

// ---------------------------------------------------------------- choices

void AcPointDialog::FillChoices(int id)
{
    // The third argument of AddRow is the row's id: 0 for a choice that carries a value, 1 for the
    // "user" row, which carries none and leads to typing. OnChoiceChanged and OnSubmenuEvent rely
    // on this to tell a stored serial number from the "user" row.
    MyListBox& list = *Submenu();
    const CString user = lang::MeasDlg::user();
    auto add_float = [&](float v, const CString& text) { list.AddRow(CString(), text, 0, nullptr, &v, 4); };
    switch (id) {
    case CODE_SOURCE_TYPE:
        for (int32_t v : {k7700::kSourceTypeOwn, k7700::kSourceTypeDevice})
            list.AddRow(CString(), SensorConnectionText(v), 0, nullptr, &v, 4);
        break;
    case CODE_ICP:
        for (uint8_t v : {1, 0})
            list.AddRow(CString(), on_off(v != 0), 0, nullptr, &v, 1);
        break;
    case CODE_SENSITIVITY:
    case CODE_SOURCE_SENSITIVITY:
        for (float v : id == CODE_SENSITIVITY ? std::vector<float>{1, 10, 100} : std::vector<float>{1})
            add_float(v, digits(v, 5));
        list.AddRow(CString(), user, 1, nullptr, nullptr, 0);
        break;
    case CODE_UNIT:
        for (const k7700::Unit& unit : kAcUnits)
            list.AddRow(CString(), UnitText(&unit), 0, nullptr, &unit, sizeof(k7700::Unit));
        list.AddRow(CString(), user, 1, nullptr, nullptr, 0);
        break;
    case CODE_SOURCE_SN:
        if (storedSerials_.empty())
            break; // typed at once
        for (uint32_t serial : storedSerials_) {
            CString text;
            text.Format(L"%d", static_cast<int32_t>(serial));
            list.AddRow(CString(), text, 0, nullptr, &serial, 4);
        }
        list.AddRow(CString(), user, 1, nullptr, nullptr, 0);
        break;
    case CODE_SOURCE_CHANNEL:
        for (int32_t v : {0, 1, 2})
            list.AddRow(CString(), SensorAxisText(v), 0, nullptr, &v, 4);
        break;
    case CODE_NAME:
        sensorrows::FillNameChoices(list, k7700::SensorEntry::FromSensor(sensor_), sensorList_);
        break;
    case CODE_RANGE:
        // FLT_MAX is the mark for an undefined position, since 0 is a real angle. SetTextValue
        // keeps the same mark.
        add_float(FLT_MAX, lang::SensorDlg::PositionUndef());
        for (float v : {0.0f, 45.0f, 90.0f, 180.0f, -90.0f, -45.0f})
            add_float(v, AngleOrUndefText(v));
        list.AddRow(CString(), user, 1, nullptr, nullptr, 0);
        break;
    case CODE_OPTION: {
        // The gap channels count from 0, so 0 cannot mean "no channel" and 255 does.
        const uint8_t none = 255;
        list.AddRow(CString(), DcGapChannelText(&none), 0, nullptr, &none, 1);
        for (uint32_t i = 0; i < GlobalInstrument().GetDcPerModul(); ++i) {
            const uint8_t v = static_cast<uint8_t>(i);
            list.AddRow(CString(), DcGapChannelText(&v), 0, nullptr, &v, 1);
        }
        break;
    }
    case CODE_FLAG1: {
        const uint8_t none = 0;
        list.AddRow(CString(), lang::IsoSettingsDlg::GroupUndef(), 0, nullptr, &none, 1);
        for (uint8_t g = 1; g <= 4; ++g) {
            CString text;
            text.Format(L"%d", g);
            list.AddRow(CString(), text, 0, nullptr, &g, 1);
        }
        break;
    }
    case CODE_FLAG2:
        for (uint8_t v : {0, 1})
            list.AddRow(CString(),
                        v == 0 ? lang::IsoSettingsDlg::FoundationRigid()
                               : lang::IsoSettingsDlg::FoundationFlexible(),
                        0, nullptr, &v, 1);
        break;
    case CODE_BEARING: {
        for (const int32_t kind : {kBearingNamed, kBearingGeometry, kBearingUndefined}) {
            // BearingTypeText reads a single byte while the row's value is four bytes wide, so the
            // text and the value need variables of their own.
            const auto kindByte = static_cast<uint8_t>(kind);
            list.AddRow(CString(), BearingTypeText(&kindByte), 0, nullptr, &kind, 4);
        }
        const auto& recent = GlobalInstrument().GetRecentBearings();
        // Goes through the recent bearings from the last to the first. The test comes before the
        // decrement, so index 0 is still listed and an empty list adds nothing, without the
        // unsigned index wrapping in use.
        for (size_t i = recent.size(); i-- > 0;) {
            // The values 0 to 2 are taken by the bearing kinds, so recent bearing i gets 3 + i:
            // three recent ones are listed as 5, 4, 3. ApplyBearingChoice takes the 3 off again.
            const int32_t v = 3 + static_cast<int32_t>(i);
            list.AddRow(CString(), CString(recent[i].name), 0, nullptr, &v, 4);
        }
        break;
    }
    case CODE_BEARING_ROTATION:
        for (uint8_t v : {0, 1})
            list.AddRow(CString(), RotatingRaceText(&v), 0, nullptr, &v, 1);
        break;
    default:
        break;
    }
}

void AcPointDialog::SelectCurrentChoice(int id)
{
    if (id != CODE_UNIT) {
        ModalParamDlg::SelectCurrentChoice(id);
        return;
    }
    SelectUnitChoice(sensor_.unit);
}

// For most rows the chosen value is the field's new value and StoreChoiceValue is enough. The name
// and bearing rows return early because their choice stands for a whole sensor entry or bearing.
// Where such a choice comes to nothing, suppressChangeMark is set so that the row does not count
// as changed.
void AcPointDialog::ApplyChoice()
{
    const int id = GetCurId();
    if (id == CODE_NAME) {
        if (sensorrows::ApplyNameChoice(*Submenu(), sensor_.name, k7700::SensorEntry::FromSensor(sensor_),
                                        sensorList_))
            PickSensor(false);
        else
            suppressChangeMark = 1;
        return;
    }
    if (id == CODE_BEARING) {
        int32_t value = 0;
        if (Submenu()->CopyCurValue(&value, sizeof(value)))
            ApplyBearingChoice(value);
        return;
    }
    StoreChoiceValue();
    if (id == CODE_UNIT) {
        // A voltage unit makes the input measure in that unit directly.
        double factor = 1.0, offset = 0.0;
        int count = 0;
        if (k7700::unit_conversion_ex(&sensor_.unit, &k7700::units::mV, factor, offset, count)) {
            // The factor is the number of millivolts in one of the chosen unit, which is just the
            // sensitivity wanted: V gives 1000 and mV gives 1. A unit that does not convert to mV,
            // such as g, leaves the sensitivity as it was.
            sensor_.sensitivity = static_cast<float>(factor);
            // Over all channels the new sensitivity goes with the unit.
            MarkChanged(CODE_SENSITIVITY);
        }
    } else if (id == CODE_SOURCE_TYPE && IsWireless()) {
        // The type has only just become wireless, so the serial number row, whose building loads
        // the list, may not have been built yet.
        LoadSerials();
        // With a single stored serial number there is nothing to choose, so it is taken at once.
        // One already set is kept, and with two or more the user has to pick.
        if (storedSerials_.size() == 1 && sensor_.sourceSn == 0)
            sensor_.sourceSn = static_cast<int32_t>(storedSerials_.front());
    }
}

void AcPointDialog::ApplyBearingChoice(int32_t value)
{
    Instrument& instrument = GlobalInstrument();
    switch (value) {
    case kBearingNamed: {
        DlgFindBear search(bearing_, ProgramBearingDatabase());
        // DoModal gives 1 when a bearing was accepted. On any other result GetResult is not called
        // and nothing enters the recent bearings.
        if (search.DoModal() != 1) {
            suppressChangeMark = 1;
            return;
        }
        search.GetResult(bearing_);
        instrument.AddRecentBearing(bearing_.data);
        return;
    }
    case kBearingGeometry:
        // Starts from fixed numbers and not from those of the bearing before; the geometry rows
        // then let each be typed.
        bearing_.SetEntered(1.0, 1.0, 1.0, 0.0);
        return;
    case kBearingUndefined:
        bearing_.Clear();
        return;
    default: {
        const auto& recent = instrument.GetRecentBearings();
        // A value below 3 wraps to a huge index here, which does no harm because the next test
        // refuses it before the index is used. Value 4 gives index 1.
        const size_t index = static_cast<size_t>(value - 3);
        if (value < 3 || index >= recent.size())
            return;
        // Copied first, because AddRecentBearing below changes the very list that the entry comes
        // from.
        const k7700::BearingData data = recent[index];
        bearing_.SetFromDatabase(&data);
        instrument.AddRecentBearing(data);
        return;
    }
    }
}

// Looks up a stored sensor for the current name and takes over its settings; without a match the
// sensor keeps its own. ApplyChoice passes false after a pick from the list, SetTextValue passes
// true after a typed name.
void AcPointDialog::PickSensor(bool ask)
{
    const k7700::SensorEntry current = k7700::SensorEntry::FromSensor(sensor_);
    if (const k7700::SensorEntry* stored =
            sensorrows::Pick(sensor_.name, current, sensorList_, ask, editStates))
        sensor_.FromEntry(*stored);
}

// ---------------------------------------------------------------- typing

bool AcPointDialog::SetTextValue(const CString& text, int id)
{
    // Parsed for every row, though the text rows ignore it. A text that does not begin with a
    // number gives 0, which only the sensitivity rows refuse; they are also the only ones that
    // make this method return false.
    const double number = typed_double(text);
    switch (id) {
    case CODE_SENSITIVITY:
    case CODE_SOURCE_SENSITIVITY:
        // A sensitivity of 0 is refused with a message and the old value stays. A text such as
        // "abc" ends here too, since it parses as 0.
        if (number == 0.0) {
            MsgDlgInvalidValue(lang::SensorDlg::Sensitivity().c_str(), text.GetString());
            return false;
        }
        (id == CODE_SENSITIVITY ? sensor_.sensitivity : sensor_.sourceSensitivity) =
            static_cast<float>(number);
        return true;
    case CODE_RANGE:
        // The mark for an undefined position must bypass the normalising, which would turn it into
        // an ordinary angle. The comparison also catches larger numbers, which would not fit a
        // float.
        sensor_.angle = number >= FLT_MAX ? FLT_MAX : static_cast<float>(NormalizeAngle180(number));
        return true;
    case CODE_UNIT:
        // A longer unit text is cut to its first 19 characters without a message.
        sensor_.unit.SetUser(text.str().substr(0, 19));
        return true;
    case CODE_NAME:
        // The name has to be stored first, since PickSensor searches by sensor_.name.
        sensorrows::StoreName(sensor_.name, text);
        PickSensor(true);
        return true;
    case CODE_SOURCE_SN: {
        if (!IsWireless())
            return true;
        // Typing 0 takes the assignment away and adds nothing to the list. Any other number is
        // removed and added again before the sort, which keeps the list ascending and free of
        // duplicates: 5 and 9 with a typed 7 become 5, 7, 9, and a second 7 changes nothing.
        const uint32_t serial = static_cast<uint32_t>(typed_int(text));
        sensor_.sourceSn = static_cast<int32_t>(serial);
        if (serial != 0) {
            storedSerials_.erase(std::remove(storedSerials_.begin(), storedSerials_.end(), serial),
                                 storedSerials_.end());
            storedSerials_.push_back(serial);
            std::sort(storedSerials_.begin(), storedSerials_.end());
        }
        return true;
    }
    case CODE_BEARING_BALLS:
        // The count of balls is a whole number without a sign: "-8.5" is read as -8 up to the
        // point and stored as 8.
        bearing_.data.balls = static_cast<double>(std::labs(typed_int(text)));
        return true;
    case CODE_BEARING_BALL_DIAMETER:
        // The sign is dropped and the number is converted from the unit shown to millimetres; with
        // inches, -0.5 is stored as 12.7.
        bearing_.data.ball_diameter = std::fabs(number) * lengthFactor_;
        return true;
    case CODE_BEARING_PITCH_DIAMETER:
        bearing_.data.pitch_diameter = std::fabs(number) * lengthFactor_;
        return true;
    case CODE_BEARING_CONTACT_ANGLE:
        bearing_.data.contact_angle = NormalizeAngle180(number);
        return true;
    default:
        return true;
    }
}

CString AcPointDialog::GetCurNumberText()
{
    if (GetCurId() == CODE_UNIT)
        return sensorrows::UnitEditText(sensor_.unit);
    return ModalParamDlg::GetCurNumberText();
}

int AcPointDialog::GetEditMode()
{
    return sensorrows::EditMode(GetCurId());
}

int AcPointDialog::GetEditMaxLength(int id)
{
    return sensorrows::EditMaxLength(id);
}

bool AcPointDialog::IsTextRow(int id)
{
    if (id == CODE_SOURCE_SN || id == CODE_NAME)
        return true;
    // Relies on the codes from CODE_BEARING_BALLS to CODE_BEARING_CONTACT_ANGLE being consecutive.
    // A new code put between them would become a text row as well.
    return id >= CODE_BEARING_BALLS && id <= CODE_BEARING_CONTACT_ANGLE &&
           bearing_.GetDefinedKind() == kBearingGeometry;
}

// ---------------------------------------------------------------- choice list events

int AcPointDialog::GetSubmenuMaxBottom(int id)
{
    // The group legend stands below the group's choices.
    if (id == CODE_FLAG1 && groupHelp_ && groupHelp_->m_hWnd)
        return std::min(ModalParamDlg::GetSubmenuMaxBottom(id), groupHelp_->GetTop());
    // The Position choices end above the angle picture that comes with them.
    if (id == CODE_RANGE && angleHelp_ && angleHelp_->m_hWnd)
        return std::min(ModalParamDlg::GetSubmenuMaxBottom(id), angleHelp_->GetTop());
    // Also the way out for the two rows above when their helper window could not be created, so
    // the list still opens with its usual limit.
    return ModalParamDlg::GetSubmenuMaxBottom(id);
}

int AcPointDialog::GetSubmenuWidth(int id)
{
    // The choices are as wide as the help that comes with them.
    if (id == CODE_FLAG1 && groupHelp_ && groupHelp_->m_hWnd) {
        RECT r{};
        groupHelp_->GetWindowRect(&r);
        return r.right - r.left;
    }
    if (id == CODE_RANGE && angleHelp_ && angleHelp_->m_hWnd)
        return angleHelp_->GetWidth();
    return ModalParamDlg::GetSubmenuWidth(id);
}

void AcPointDialog::OnSubmenuOpened()
{
    if (GetCurId() == CODE_FLAG1 && groupHelp_ && groupHelp_->m_hWnd)
        groupHelp_->ShowWindow(SW_SHOW);
    if (GetCurId() == CODE_RANGE && angleHelp_ && angleHelp_->m_hWnd)
        angleHelp_->ShowWindow(SW_SHOW);
}

void AcPointDialog::OnSubmenuClosed()
{
    // Both helpers are hidden without asking which row was open, so neither can stay behind on the
    // screen.
    if (groupHelp_ && groupHelp_->m_hWnd)
        groupHelp_->ShowWindow(SW_HIDE);
    if (angleHelp_ && angleHelp_->m_hWnd)
        angleHelp_->ShowWindow(SW_HIDE);
    // The delete key belongs to the serial number choices alone and must not stay offered once
    // they are closed.
    SetDeleteKey(false);
}

void AcPointDialog::OnChoiceChanged()
{
    // "Del" is offered on a stored serial number, not on "user".
    if (GetCurId() == CODE_SOURCE_SN && Submenu())
        SetDeleteKey(Submenu()->GetCurId() == 0);
}

void AcPointDialog::OnSubmenuEvent()
{
    // F3 deletes the highlighted stored serial number.
    if (GetCurId() != CODE_SOURCE_SN || !Submenu() || Submenu()->GetCurId() != 0)
        return;
    uint32_t serial = 0;
    if (!Submenu()->CopyCurValue(&serial, sizeof(serial)))
        return;
    // If the channel uses the serial number being deleted, it goes back to 0, undefined, so that
    // the sensor does not keep a number missing from the list.
    if (static_cast<uint32_t>(sensor_.sourceSn) == serial)
        sensor_.sourceSn = 0;
    storedSerials_.erase(std::remove(storedSerials_.begin(), storedSerials_.end(), serial),
                         storedSerials_.end());
    // The open list still shows the deleted number; opening it again fills it from the shortened
    // storedSerials_.
    ReopenSubmenu();
}

// ---------------------------------------------------------------- save

bool AcPointDialog::CanClose()
{
    // The questions below concern the sensor alone, so a dialog without sensor rows closes at
    // once.
    if (!showSensor_)
        return true;
    CString detail;
    if (sensor_.sourceType == k7700::kSourceTypeOwn) {
        // ICP goes with acceleration sensors. With it on and a unit of another quantity, such as
        // mm/s, the user has to confirm.
        if (!sensor_.icp || sensor_.unit.GetQuantityClass() == k7700::QUANTITY_ACCELERATION)
            return true;
        detail = CString(lang::Messages::IcpOnWarning()) + L"\n" + CString(lang::Messages::ConfirmQuestion());
    } else if (sensor_.sourceType == k7700::kSourceTypeDevice) {
        // Missing wireless support is asked about before a missing serial number, so one question
        // appears even when both apply.
        if (!GlobalInstrument().SupportsWirelessSensors())
            detail = CString(lang::BufferError::E12()) + L".\n" + CString(lang::Messages::ConfirmQuestion());
        else if (sensor_.sourceSn == 0)
            detail = CString(lang::BufferError::E11()) + L".\n" + CString(lang::Messages::ConfirmQuestion());
        else
            return true;
    } else {
        return true;
    }
    // These are warnings, not refusals: "Yes" closes the dialog with the settings as they are, any
    // other answer keeps it open.
    return MsgDlgYesNo(lang::Messages::Warning(), detail) == msgbtn::Yes;
}
