/*
 * Lets the user pick the display units of a balancing job and the amplitude detection, working on
 * a copy of the record. The row id links the parts: unit_field finds the member of the record it
 * edits and unit_choices the units on offer, so a new unit row needs a case in both. Detection is
 * a plain number, not a unit, and takes its own path when the rows are built, the list is filled
 * and the current choice is marked.
 */
#include "modules/balancer/gui/balunitsdialog.h"

#include <vector>

#include "device/instrument/instrumentglobals.h"
#include "text/langtexts.h"
#include "text/unittexts.h"
#include "text/valuetexts.h"

namespace
{

using k7700::Unit;

// The units a unit row offers, in order; amplitudes only those of the
// instrument's measuring system.
std::vector<Unit> unit_choices(int id)
{
    namespace u = k7700::units;
    switch (id) {
    // The filter applies to the list alone. A unit stored earlier that is outside the current
    // measuring system still shows in its row but is not among the choices.
    case BalUnitsDialog::kRowAmplitude: {
        std::vector<Unit> offered;
        for (const Unit& unit : {u::gAcc, u::m_s2, u::mm_s, u::ips, u::um, u::mm, u::mil})
            if (unit.IsInSystem(GlobalSettings().unitsType))
                offered.push_back(unit);
        return offered;
    }
    case BalUnitsDialog::kRowSpeed:
        return {u::RPM, u::Hz, u::CPM, u::CPS};
    case BalUnitsDialog::kRowMass:
        return {u::gram, u::oz};
    case BalUnitsDialog::kRowRotorMass:
        return {u::gram, u::kg, u::oz, u::lb};
    case BalUnitsDialog::kRowRadius:
        return {u::mm, u::m, u::in, Unit(k7700::UNIT_FOOT, k7700::kNoPrefix)};
    case BalUnitsDialog::kRowUnbalance:
        return {u::g_m, u::oz_m};
    default:
        return {};
    }
}

// Returns a pointer into the record passed in, so the choice is written straight to it. The
// detection row has no unit and gives null, which SelectCurrentChoice relies on to tell it apart.
Unit* unit_field(k7700::BalancerRecord& r, int id)
{
    switch (id) {
    case BalUnitsDialog::kRowAmplitude:
        return &r.amplitude_unit;
    case BalUnitsDialog::kRowSpeed:
        return &r.speed_unit;
    case BalUnitsDialog::kRowMass:
        return &r.mass_unit;
    case BalUnitsDialog::kRowRotorMass:
        return &r.rotor_mass_unit;
    case BalUnitsDialog::kRowRadius:
        return &r.radius_unit;
    case BalUnitsDialog::kRowUnbalance:
        return &r.unbalance_unit;
    default:
        return nullptr;
    }
}

CString detection_text(uint32_t detection)
{
    switch (detection) {
    case 1:
        return lang::MeasDlg::Detect0P().c_str();
    case 2:
        return lang::MeasDlg::DetectPP().c_str();
    case 3:
        return lang::MeasDlg::DetectRMS().c_str();
    // A record can hold a number outside 1 to 3; it gets a visible placeholder instead of a wrong
    // name.
    default:
        return L"???";
    }
}

} // namespace

void BalUnitsDialog::BuildRows()
{
    // The pointer is used unchecked for the text and the row, so the helper may be called only
    // with ids that unit_field knows. The size is that of a whole Unit, matching the type
    // FillChoices adds.
    const auto unit_row = [this](const std::wstring& label, int id) {
        Unit* unit = unit_field(record, id);
        AddRow(label.c_str(), UnitText(unit), id, unit, unit, static_cast<int>(sizeof(Unit)));
    };
    unit_row(lang::Common::Amplitude(), kRowAmplitude);
    // The text comes from the effective detection while the row edits the raw field, so the two
    // can differ until the user picks a value.
    AddRow(lang::MeasDlg::Detect().c_str(), detection_text(record.EffectiveDetection()), kRowDetect,
           &record.detection, &record.detection, 4);
    unit_row(lang::Common::Speed(), kRowSpeed);
    unit_row(lang::Common::Mass(), kRowMass);
    // Hiding these rows leaves their units in the record as they were.
    if (showRotorRows) {
        unit_row(lang::BalancerRotorDlg::Mass(), kRowRotorMass);
        unit_row(lang::BalancerRotorDlg::Radius(), kRowRadius);
        unit_row(lang::Balancer::Unbalance(), kRowUnbalance);
    }
}

void BalUnitsDialog::FillChoices(int id)
{
    if (id == kRowDetect) {
        // The order is that of the list, RMS, 0-P, P-P, and not that of the numbers.
        for (uint32_t detection : {3u, 1u, 2u})
            AddChoice<uint32_t>(detection_text(detection), detection);
        return;
    }
    for (const Unit& unit : unit_choices(id))
        AddChoice<Unit>(UnitText(&unit), unit);
}

void BalUnitsDialog::SelectCurrentChoice(int id)
{
    // Null means the detection row, whose plain number the base class can match itself.
    const Unit* current = unit_field(record, id);
    if (current == nullptr) {
        ModalParamDlg::SelectCurrentChoice(id);
        return;
    }
    // Unit equality, not bytes: a user unit's name counts, a standard unit's
    // leftover name bytes do not.
    SelectUnitChoice(*current);
}
