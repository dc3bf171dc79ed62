/*
 * Edits the rotor data in a copy of the project's record, with values stored in kg, mm and Hz but
 * shown and typed in the project's units. Init copies the record and builds one converter per
 * quantity; it has to run before anything else, since the rows and the typed input use those
 * converters. Field ties a row id to its stored value and converter, which lets SetTextValue and
 * GetCurNumberText treat the four numeric rows alike. A stored 0 stands for "no value" or "same as
 * another value", depending on the row.
 */
#include "modules/balancer/gui/balrotordialog.h"

#include <cmath>
#include <cwchar>

#include "core/base/textconv.h"
#include "core/base/undef.h"
#include "modules/balancer/projectbalancer.h"
#include "text/balancingtexts.h"
#include "text/counttexts.h"
#include "text/enumtexts.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/settingstexts.h"
#include "text/unittexts.h"
#include "ui/dialogs/msgdlg.h"

namespace
{

CString plane_label(const CString& label, int plane)
{
    CString text;
    text.Format(L"%s (%s %d)", label.GetString(), lang::Balancer::Plane().c_str(), plane);
    return text;
}

} // namespace

void BalRotorDialog::Init(const k7700::ProjectBalancer& project)
{
    // Just the pointer is kept; BuildRows calls through it each time to work out the permissible
    // unbalance.
    project_ = &project;
    record = project.GetRecord();
    // The converters are built from the copied units, so the record must be filled first. Convert
    // goes from stored to shown, ConvertBack the other way.
    mass_.emplace(k7700::units::kg, record.rotor_mass_unit, false);
    radius_.emplace(k7700::units::mm, record.radius_unit, false);
    speed_.emplace(k7700::units::Hz, record.speed_unit, false);
}

// The quality grade has no entry here because it is picked from a list and has no unit. For a null
// result the conversion pointer is left untouched, so callers must test the field before using it.
double* BalRotorDialog::Field(int id, const UnitConverter** conversion)
{
    switch (id) {
    case kRowMass:
        *conversion = &*mass_;
        return &record.rotor_mass;
    case kRowRadius1:
        *conversion = &*radius_;
        return &record.correction_radius1;
    case kRowRadius2:
        *conversion = &*radius_;
        return &record.correction_radius2;
    case kRowOperatingSpeed:
        *conversion = &*speed_;
        return &record.operating_speed;
    default:
        return nullptr;
    }
}

void BalRotorDialog::BuildRows()
{
    const bool two = record.GetPlaneCount() == 2;
    AddRow(LabelWithUnitText(lang::BalancerRotorDlg::OperatingSpeed().c_str(), &record.speed_unit),
           OperatingSpeedText(speed_->Convert(record.operating_speed)), kRowOperatingSpeed,
           &record.operating_speed, &record.operating_speed, 8);
    AddRow(LabelWithUnitText(lang::BalancerRotorDlg::Mass().c_str(), &record.rotor_mass_unit),
           PositiveOrDashText(mass_->Convert(record.rotor_mass)), kRowMass, &record.rotor_mass,
           &record.rotor_mass, 8);
    const CString radius = LabelWithUnitText(lang::BalancerRotorDlg::Radius().c_str(), &record.radius_unit);
    AddRow(two ? plane_label(radius, 1) : radius,
           PositiveOrDashText(radius_->Convert(record.correction_radius1)), kRowRadius1,
           &record.correction_radius1, &record.correction_radius1, 8);
    if (two) {
        // A second radius of 0 means the same as plane 1, so plane 1's value is shown. With radii
        // 120 and 0 the row displays 120 mm in the project's unit, while its pointer still leads
        // to the stored 0.
        const double shown =
            record.correction_radius2 == 0.0 ? record.correction_radius1 : record.correction_radius2;
        AddRow(plane_label(radius, 2), PositiveOrDashText(radius_->Convert(shown)), kRowRadius2,
               &record.correction_radius2, &record.correction_radius2, 8);
    }
    CString permissible;
    // The edited copy is passed in, not the project's own record, so the figure follows changes
    // that are not saved yet. If it is undefined, the text beside the grade stays empty.
    const double u = project_->GetPermissibleUnbalance(record, 0, 0);
    if (k7700::is_defined(u))
        permissible.Format(L"%s: %s %s", lang::Balancer::PermUnbalance().c_str(),
                           FormatNumberSigned(u, false).GetString(),
                           UnitText(&record.unbalance_unit).GetString());
    // No grade (0, negative or undefined) shows "-".
    AddRow(lang::BalancerRotorDlg::QualityGrade().c_str(), BalanceGradeText(&record.quality_grade),
           kRowQualityGrade, &record.quality_grade, &record.quality_grade, 8, CString(), permissible);
}

void BalRotorDialog::FillChoices(int id)
{
    const CString dash = k7700::no_value_text();
    switch (id) {
    case kRowOperatingSpeed:
        // A 0 is offered as a named choice here, and it is also what an empty typed text stores.
        AddChoice<double>(lang::BalancerRotorDlg::sameasbalancingspeed().c_str(), 0.0);
        break;
    case kRowMass:
    case kRowRadius1:
        AddChoice<double>(dash, 0.0);
        break;
    case kRowRadius2:
        AddChoice<double>(lang::BalancerBasicDlg::ComponentsAsPlane1().c_str(), 0.0);
        break;
    case kRowQualityGrade:
        AddChoice<double>(dash, 0.0);
        for (double grade : {0.4, 1.0, 2.5, 6.3, 16.0, 40.0, 100.0, 250.0, 630.0, 1600.0, 4000.0})
            AddChoice<double>(BalanceGradeText(&grade), grade);
        // Leaves before the entry for typing is added below, so a grade can be picked only from
        // this list.
        return;
    default:
        return;
    }
    // This entry carries no value, so its pointers are null and its size is 0; the number comes
    // from the text the user types.
    Submenu()->AddRow(CString(), CString(lang::BalancerRotorDlg::EnterValue().c_str()), 1, nullptr, nullptr,
                      0);
}

bool BalRotorDialog::SetTextValue(const CString& text, int id)
{
    const UnitConverter* conversion = nullptr;
    double* field = Field(id, &conversion);
    // A row without a typed field accepts the text and stores nothing.
    if (field == nullptr)
        return true;
    // A number from the start of the text; none counts as 0. A text that
    // reads as no finite number ("nan", "inf", too large) is refused.
    const wchar_t* begin = text.GetString();
    wchar_t* end = nullptr;
    double value = std::wcstod(begin, &end);
    if (end == begin)
        value = 0.0;
    // The sign is dropped, so "-50" counts as 50. With RPM as the shown unit, 1500 is stored as 25
    // Hz. The converted value is checked as well as the typed one, because a finite number can
    // still overflow in the conversion.
    const double stored = conversion->ConvertBack(std::fabs(value));
    if (!std::isfinite(value) || !std::isfinite(stored)) {
        MsgDlgInvalidValue(GetCurTextTrimmed().GetString(), text.GetString());
        return false;
    }
    *field = stored;
    return true;
}

CString BalRotorDialog::GetCurNumberText()
{
    const int id = GetId(CurIndex());
    const UnitConverter* conversion = nullptr;
    double* field = Field(id, &conversion);
    if (field == nullptr)
        return ModalParamDlg::GetCurNumberText();
    double value = *field;
    // Starts the entry with the radius that is in effect rather than 0. Accepting that number
    // stores it through SetTextValue, and from then on plane 2 has its own radius and no longer
    // follows plane 1.
    if (id == kRowRadius2 && value == 0.0)
        value = record.correction_radius1;
    return FormatNumber(conversion->Convert(value), 3, true, true, false, false);
}
