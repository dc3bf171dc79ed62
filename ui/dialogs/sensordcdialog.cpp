/*
 * Edits a private copy of one DC sensor, helped by the list of named sensors that Setup reads from
 * disk. Setup must run first, since it fills the copy and the list and creates the angle picture.
 * Picked choices arrive in ApplyChoice and typed text in SetTextValue; on the name row both can
 * end in PickSensorType, which replaces the whole copy with the stored entry of that name. The
 * angle picture shows only while the choice list of the CODE_RANGE row is open, and it sets that
 * list's width and lower limit.
 */
#include "ui/dialogs/sensordcdialog.h"

#include "core/base/unitconv.h"
#include "device/instrument/instrument.h"
#include "device/instrument/settingcodes.h"
#include "dsp/parameditstates.h"
#include "graphs/axis/graphutils.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/sensortexts.h"
#include "text/settingstexts.h"
#include "text/unittexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/sensorlistrows.h"
#include "ui/widgets/sensorangle.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{

// The unit choices appear in the order of this table.
const k7700::Unit kDcUnits[] = {
    k7700::units::gAcc,    k7700::units::m_s2, k7700::units::mm_s, k7700::units::m_s,  k7700::units::ips,
    k7700::units::um,      k7700::units::mm,   k7700::units::mil,  k7700::units::degC, k7700::units::degF,
    k7700::units::K,       k7700::units::N,    k7700::units::Pa,   k7700::units::W,    k7700::units::T,
    k7700::units::percent, k7700::units::mA,   k7700::units::A,    k7700::units::RPM,  k7700::units::Hz,
    k7700::units::CPM,     k7700::units::CPS,  k7700::units::mV,   k7700::units::V,
};

CString digits5(double value)
{
    return FormatNumber(value, 5, true, true, true, false);
}

} // namespace

CSensorDCDialog::CSensorDCDialog() = default;

// Defined here and not in the header, because unique_ptr can delete a SensorHelperWindow only
// where that type is complete.
CSensorDCDialog::~CSensorDCDialog() = default;

void CSensorDCDialog::Setup(const k7700::SensorType& sensor, bool allChannels, bool viewOnly)
{
    readOnly = viewOnly ? 1 : 0;
    sensor_ = sensor;
    showAllChannels_ = allChannels;
    // Dropping the old picture first lets Setup be called again, also to go from editing to view
    // only.
    angleHelp_.reset();
    if (!viewOnly) {
        angleHelp_ = std::make_unique<SensorHelperWindow>();
        // Create can fail and leave the object without a window, so the submenu methods test
        // m_hWnd as well as the pointer.
        angleHelp_->Create();
    }
    sensorrows::ReadList(sensorList_);
}

int CSensorDCDialog::GetSubmenuMaxBottom(int id)
{
    // The Position choices end above the angle picture that comes with them.
    if (id == CODE_RANGE && angleHelp_ && angleHelp_->m_hWnd)
        return std::min(ModalParamDlg::GetSubmenuMaxBottom(id), angleHelp_->GetTop());
    return ModalParamDlg::GetSubmenuMaxBottom(id);
}

int CSensorDCDialog::GetSubmenuWidth(int id)
{
    // The Position choices are as wide as the angle picture.
    if (id == CODE_RANGE && angleHelp_ && angleHelp_->m_hWnd)
        return angleHelp_->GetWidth();
    return ModalParamDlg::GetSubmenuWidth(id);
}

void CSensorDCDialog::OnSubmenuOpened()
{
    if (GetCurId() == CODE_RANGE && angleHelp_ && angleHelp_->m_hWnd)
        angleHelp_->ShowWindow(SW_SHOW);
}

// There is no test for the row here: hiding a window that is already hidden changes nothing.
void CSensorDCDialog::OnSubmenuClosed()
{
    if (angleHelp_ && angleHelp_->m_hWnd)
        angleHelp_->ShowWindow(SW_HIDE);
}

// The list holds SensorEntry values, so the edited sensor is converted to one before it is
// compared with them or saved among them.
k7700::SensorEntry CSensorDCDialog::CurrentEntry() const
{
    k7700::SensorEntry entry;
    entry.FromSensorType(sensor_);
    return entry;
}

void CSensorDCDialog::BuildRows()
{
    k7700::SensorType& s = sensor_;
    // When the edited channels have different units, the sensitivity header gets no unit, since
    // the one in the copy would not hold for all of them.
    const bool unitsDiffer = editStates && editStates->IsDifferent(CODE_UNIT);
    AddRow(DcSensitivityUnitHeaderText(unitsDiffer ? nullptr : &s.unit),
           FormatRowValue(CODE_SENSITIVITY, SensitivityValueText(s.sensitivity)), CODE_SENSITIVITY,
           &s.sensitivity, &s.sensitivity, 4);
    AddRow(OffsetLabel(), FormatRowValue(CODE_OFFSET, digits5(s.offset)), CODE_OFFSET, &s.offset, &s.offset,
           4);
    AddRow(lang::SensorDlg::Unit(), FormatRowValue(CODE_UNIT, UnitText(&s.unit)), CODE_UNIT, &s.unit, &s.unit,
           sizeof(k7700::Unit), CString(), s.unit.IsUser() ? CString(lang::MeasDlg::user()) : CString());
    AddRow(lang::SensorDlg::Name(), FormatRowValue(CODE_NAME, SensorDisplayName(s.name, s.typeKind)),
           CODE_NAME, s.name, nullptr, static_cast<int>(k7700::kSensorNameCapacity));
    if (!showAllChannels_)
        AddRow(PositionHeaderText(), FormatRowValue(CODE_RANGE, AngleOrUndefText(s.angle)), CODE_RANGE,
               &s.angle, &s.angle, 4);
}

void CSensorDCDialog::FillChoices(int id)
{
    MyListBox& list = *Submenu();
    const CString user = lang::MeasDlg::user();
    // A fixed choice carries the four bytes of its float as the value to store. The "user" rows
    // carry id 1 and no bytes, because their value is still to be typed.
    auto add_float = [&](float v, const CString& text) { list.AddRow(CString(), text, 0, nullptr, &v, 4); };
    switch (id) {
    case CODE_SENSITIVITY:
        for (float v : {1.0f, 10.0f, 100.0f})
            add_float(v, digits5(v));
        list.AddRow(CString(), user, 1, nullptr, nullptr, 0);
        break;
    case CODE_OFFSET:
        add_float(0.0f, digits5(0.0));
        list.AddRow(CString(), user, 1, nullptr, nullptr, 0);
        break;
    case CODE_UNIT:
        for (const k7700::Unit& unit : kDcUnits)
            list.AddRow(CString(), UnitText(&unit), 0, nullptr, &unit, sizeof(k7700::Unit));
        list.AddRow(CString(), user, 1, nullptr, nullptr, 0);
        break;
    case CODE_NAME:
        sensorrows::FillNameChoices(list, CurrentEntry(), sensorList_);
        break;
    case CODE_RANGE:
        // FLT_MAX is the stored mark for an undefined angle; SetTextValue keeps to the same mark.
        add_float(FLT_MAX, lang::SensorDlg::PositionUndef());
        for (float v : {0.0f, 45.0f, 90.0f, 180.0f, -90.0f, -45.0f})
            add_float(v, AngleOrUndefText(v));
        list.AddRow(CString(), user, 1, nullptr, nullptr, 0);
        break;
    default:
        break;
    }
}

void CSensorDCDialog::SelectCurrentChoice(int id)
{
    // Units are matched by SelectUnitChoice; the other rows use the base class's search.
    if (id != CODE_UNIT) {
        ModalParamDlg::SelectCurrentChoice(id);
        return;
    }
    SelectUnitChoice(sensor_.unit);
}

void CSensorDCDialog::ApplyChoice()
{
    const int id = GetCurId();
    if (id == CODE_NAME) {
        // A false result means the entry was saved to or deleted from the list. The sensor itself
        // is then untouched, so the row must not be marked as changed. A picked name loads its
        // stored values without a question.
        if (sensorrows::ApplyNameChoice(*Submenu(), sensor_.name, CurrentEntry(), sensorList_))
            PickSensorType(false);
        else
            suppressChangeMark = 1;
        return;
    }
    StoreChoiceValue();
    if (id == CODE_UNIT) {
        // A unit the DC input itself measures in takes its conversion.
        const k7700::Unit own = GlobalInstrument().GetDefaultDcUnit();
        double factor = 1.0, offset = 0.0;
        int count = 0;
        // If the chosen unit converts to the instrument's own DC unit, the factor becomes the
        // sensitivity and the shift the offset, replacing what was there. For other units, such as
        // one the user typed, a failed conversion leaves both values alone.
        if (k7700::unit_conversion_ex(&sensor_.unit, &own, factor, offset, count)) {
            sensor_.sensitivity = static_cast<float>(factor);
            sensor_.offset = static_cast<float>(offset);
            // Over all channels the new values go with the unit.
            for (int row : {CODE_SENSITIVITY, CODE_OFFSET})
                MarkChanged(row);
        }
    }
}

void CSensorDCDialog::PickSensorType(bool ask)
{
    // Pick returns a pointer into sensorList_, and the entry is copied at once. On null the sensor
    // keeps its values, together with the name already written to it.
    if (const k7700::SensorEntry* stored =
            sensorrows::Pick(sensor_.name, CurrentEntry(), sensorList_, ask, editStates))
        sensor_.FromEntry(*stored);
}

bool CSensorDCDialog::SetTextValue(const CString& text, int id)
{
    // Text that doesn't start with a number gives 0.0. The sensitivity row refuses that, while the
    // offset row takes it as offset 0.
    const double number = std::wcstod(text.GetString(), nullptr);
    switch (id) {
    case CODE_SENSITIVITY:
        // Returning false refuses the text and leaves the old sensitivity in place.
        if (number == 0.0) {
            MsgDlgInvalidValue(lang::SensorDlg::Sensitivity().c_str(), text.GetString());
            return false;
        }
        sensor_.sensitivity = static_cast<float>(number);
        return true;
    case CODE_OFFSET:
        sensor_.offset = static_cast<float>(number);
        return true;
    case CODE_RANGE:
        // The FLT_MAX test comes before the normalising, which would otherwise treat the undefined
        // mark as an ordinary angle.
        sensor_.angle = number >= FLT_MAX ? FLT_MAX : static_cast<float>(NormalizeAngle180(number));
        return true;
    case CODE_UNIT:
        // The cut to 19 characters matches the limit sensorrows::EditMaxLength gives for this row.
        sensor_.unit.SetUser(text.str().substr(0, 19));
        return true;
    case CODE_NAME:
        // The name is stored first because PickSensorType looks the entry up by the name in
        // sensor_. Here the user is asked before differing stored values replace the current ones;
        // after a "no" the new name stays with the old values.
        sensorrows::StoreName(sensor_.name, text);
        PickSensorType(true);
        return true;
    default:
        return true;
    }
}

CString CSensorDCDialog::GetCurNumberText()
{
    // The unit is text, so its edit field is filled from the unit and not from a number.
    if (GetCurId() == CODE_UNIT)
        return sensorrows::UnitEditText(sensor_.unit);
    return ModalParamDlg::GetCurNumberText();
}

int CSensorDCDialog::GetEditMode()
{
    return sensorrows::EditMode(GetCurId());
}

int CSensorDCDialog::GetEditMaxLength(int id)
{
    return sensorrows::EditMaxLength(id);
}

bool CSensorDCDialog::IsTextRow(int id)
{
    return id == CODE_NAME;
}
