// The running speed the user enters on the analyser page, as a rotational
// or a linear speed, turned into one rotational speed in Hz.

#include <exception>
#include <mutex>

#include "model/buffer/databuffer.h"
#include "model/project/project.h"
#include "modules/analyzer/analyzer.h"
#include "modules/analyzer/analyzerset.h"

using k7700::k7700_item;
using k7700::ValueWithUnit;

// Refreshing on each access lets the entered speed follow a change of project, machine or point
// without any notification from the analyser. The const getters work on the cached pointers as
// they stand, so callers should come through here first.
Analyzer::SpeedInfo& Analyzer::GetSpeedInfo()
{
    speedInfo_.Refresh();
    return speedInfo_;
}

// Compares the analyser's present project, machine and point with the cached pointers and resets
// just the part that belongs to whatever changed. The blocks run from the widest scope to the
// narrowest, and each relies on the result of the one before.
void Analyzer::SpeedInfo::Refresh()
{
    const k7700::ProjectAnalyser* project = owner_.GetProject();
    const k7700_item* point = owner_.GetSetPoint();
    const k7700_item* current = owner_.GetCurrentItem();
    const k7700_item* machine =
        project != nullptr && current != nullptr ? project->GetMachine(current->id) : nullptr;
    if (project != project_) {
        // Forgetting the machine and point makes a non-null one in the new project count as
        // changed below, even if it has the same address as the old one.
        project_ = project;
        machine_ = nullptr;
        point_ = nullptr;
    }
    if (machine != machine_) {
        machine_ = machine;
        main_.Reset();
        speedMode_ = machine != nullptr ? machine->data.machine_flag : 0;
        linearPossible_ = machine != nullptr && project->HasPlaceWithValue(machine->id);
    }
    // A new point drops only the point's own rotational value. main_ survives, so one entered
    // speed serves the points of the same machine.
    if (point != point_) {
        point_ = point;
        rotational_.Reset();
        // Without a machine the diameter of the point decides whether linear speed is possible.
        // This must follow the machine block, which sets the flag to false when the machine
        // disappears.
        if (machine == nullptr)
            linearPossible_ = point != nullptr && point->data.point.diameter.IsAbove(0.0);
    }
}

ValueWithUnit Analyzer::SpeedInfo::GetDiameter() const
{
    return point_ != nullptr ? point_->data.point.diameter : ValueWithUnit();
}

bool Analyzer::SpeedInfo::HasDiameter() const
{
    return point_ != nullptr && point_->data.point.diameter.IsAbove(0.0);
}

const ValueWithUnit& Analyzer::SpeedInfo::GetEnteredSpeed() const
{
    return rotational_.HasUnit() ? rotational_ : main_;
}

// Tries the entered speed first and the nominal speed of the point second. An entered value above
// zero settles the result: if its conversion throws, the speed is 0 and the point is not
// consulted.
Analyzer::SpeedInfo::SpeedHz& Analyzer::SpeedInfo::GetSpeedHz(SpeedHz& out) const
{
    out = SpeedHz();
    const ValueWithUnit& entered = GetEnteredSpeed();
    if (entered.IsAbove(0.0)) {
        try {
            const ValueWithUnit hz = entered.GetUnit().IsKind3()
                                         ? entered.ConvertWithDiameter(k7700::units::Hz, GetDiameter())
                                         : entered.ConvertTo(k7700::units::Hz);
            out.speed = hz.GetValue();
        } catch (const std::exception&) {
            out.speed = 0.0;
        }
        return out;
    }
    // The point's nominal speed serves the Merol measurements.
    const AnalyzerSet* set = owner_.GetActualSet();
    // The negated comparison also turns away NaN, which a plain "<= 0.0" would let through.
    if (point_ == nullptr || set == nullptr || !(point_->data.point.value_a > 0.0))
        return out;
    for (const k7700::DataBuffer* cell : set->Cells()) {
        if (!set->IsMeasured(cell))
            continue;
        bool merol;
        {
            // The lock covers just the reading of the cell's item and is released before the
            // result is filled in.
            std::lock_guard guard(cell->lock);
            merol = cell->GetItem().typeParam.IsMerol();
        }
        if (merol) {
            out.speed = point_->data.point.value_a;
            out.fromPoint = true;
            break;
        }
    }
    return out;
}

void Analyzer::SpeedInfo::SetMainSpeed(const ValueWithUnit& value, int source)
{
    main_ = value;
    mainSource_ = source;
    // GetEnteredSpeed prefers rotational_, so a leftover value there would hide the new main
    // speed.
    rotational_.Reset();
}

void Analyzer::SpeedInfo::SetSpeed(const ValueWithUnit& value, int source)
{
    try {
        const k7700::Unit& unit = value.GetUnit();
        if (unit.IsKind3()) {
            if (IsLinearSpeedUsable())
                SetMainSpeed(value, source);
            return;
        }
        if (!unit.IsKind7())
            return;
        // Where linear speed is possible, main_ holds metres per second, so a rotational value is
        // converted with the diameter first. A point without a diameter cannot convert, and keeps
        // the value in rotational_ until Refresh sees another point.
        if (!linearPossible_) {
            SetMainSpeed(value, source);
        } else if (point_ == nullptr || HasDiameter()) {
            const ValueWithUnit diameter = GetDiameter();
            if (diameter.IsAbove(0.0))
                SetMainSpeed(value.ConvertWithDiameter(k7700::units::m_s, diameter), source);
        } else {
            rotational_ = value;
            rotationalSource_ = source;
        }
    } catch (const std::exception&) {
        // A value that cannot be converted changes nothing.
    }
}

// Writes a zero with a unit into whichever value is in force. The zero fails the IsAbove test in
// GetSpeedHz, which then falls back to the nominal speed of the point.
bool Analyzer::SpeedInfo::CancelSpeed()
{
    if (!HasEnteredSpeed())
        return false;
    if (rotational_.HasUnit())
        rotational_.Set(0.0, HasDiameter() ? k7700::units::m_s : k7700::units::Hz);
    else
        main_.Set(0.0, linearPossible_ ? k7700::units::m_s : k7700::units::Hz);
    return true;
}
