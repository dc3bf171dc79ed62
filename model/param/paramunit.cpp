/*
 * Lets the user pick a display unit from a family, restricted to units that the sensors' units can
 * be converted to. FitsSensors is the test shared by the offered list, the default and the check
 * of a new value, while the unit system narrows only the first two. Units are shown by name but
 * saved and read back as JSON.
 */
#include "model/param/paramunit.h"

#include <algorithm>
#include <string>

#include "core/base/json.h"
#include "core/base/textconv.h"
#include "core/base/unitconv.h"
#include "model/param/paramwords.h"

namespace k7700
{

namespace
{

constexpr int32_t kMilli = 5;

// The two false arguments switch off integration and derivation, so only a direct conversion
// counts.
bool converts(const Unit& source, const Unit& target)
{
    return units_convertible(&source, &target, false, false);
}

} // namespace

ParamDstUnit::ParamDstUnit(Unit* destination, const UnitParamSetup& setup)
    : ParamDstTemplate<Unit>(destination), family(setup.family), sensorUnits(setup.sensorUnits),
      allowIntegration(setup.allowIntegration), allowDerivation(setup.allowDerivation),
      allowVoltage(setup.allowVoltage), allowCurrent(setup.allowCurrent), unitSystem(setup.unitSystem),
      preferred(setup.preferred)
{
}

const std::vector<Unit>& ParamDstUnit::Family() const
{
    const std::vector<Unit>* units = unit_family(family);
    if (units == nullptr)
        throw Exceptions::UnknownConstrain(this);
    return *units;
}

bool ParamDstUnit::FitsSensors(const Unit& unit) const
{
    static const Unit millivolt(UNIT_VOLT, kMilli);
    static const Unit milliampere(UNIT_AMPERE, kMilli);
    // One sensor that does not fit is enough to refuse the unit. Null entries are skipped, and
    // without sensors every unit fits. The voltage and current alternatives do not depend on what
    // the sensor measures.
    for (const Unit* sensor : sensorUnits) {
        if (sensor == nullptr)
            continue;
        const bool fits = units_convertible(sensor, &unit, allowIntegration, allowDerivation) ||
                          (allowVoltage && converts(millivolt, unit)) ||
                          (allowCurrent && converts(milliampere, unit));
        if (!fits)
            return false;
    }
    return true;
}

bool ParamDstUnit::IsOffered(const Unit& unit, bool checkSystem) const
{
    if (checkSystem && !unit.IsInSystem(unitSystem))
        return false;
    return FitsSensors(unit);
}

CString& ParamDstUnit::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Unit);
}

VariableList ParamDstUnit::GetAllowedValues() const
{
    std::vector<Unit> offered;
    for (const Unit& unit : Family()) {
        if (IsOffered(unit, true))
            offered.push_back(unit);
    }
    // Appended before the loop below, which then finds this user unit already listed and leaves it
    // at the end.
    const Unit* first = sensorUnits.empty() ? nullptr : sensorUnits.front();
    if (first != nullptr && first->IsUser() && FitsSensors(*first))
        offered.push_back(*first);
    // The sensors' own units go in front, the last sensor's first.
    for (const Unit* sensor : sensorUnits) {
        if (sensor == nullptr)
            continue;
        // Units already listed keep their place. If the sensors use A and then B and neither is
        // listed, the list starts with B, A.
        if (std::find(offered.begin(), offered.end(), *sensor) == offered.end())
            offered.insert(offered.begin(), *sensor);
    }
    VariableList list;
    for (const Unit& unit : offered)
        list.push_back(std::make_shared<VariableTemplate<Unit>>(unit));
    return list;
}

Unit ParamDstUnit::GetDefault() const
{
    // A preferred unit wins without any test. Otherwise the first offered unit is taken, and if
    // none is offered, the first of the family.
    if (!preferred.IsNone())
        return preferred;
    const std::vector<Unit>& units = Family();
    for (const Unit& unit : units) {
        if (IsOffered(unit, true))
            return unit;
    }
    return units.empty() ? Unit() : units.front();
}

CString& ParamDstUnit::GetInfoText(CString& out) const
{
    if (dst->IsUser())
        return param_word_text(out, ParamWord::User);
    return out = CString();
}

CString& ParamDstUnit::ValueToText(CString& out, const Unit& value) const
{
    return out = value.ToCString();
}

Unit ParamDstUnit::TextToValue(const CString&) const
{
    throw Exceptions::InvalidText(this);
}

void ParamDstUnit::CheckTyped(const Unit& value) const
{
    // The default passes even if it does not fit the sensors, because GetDefault can return such a
    // unit.
    if (value == GetDefault())
        return;
    if (!FitsSensors(value))
        throw Exceptions::InvalidValue(this);
}

CString& ParamDstUnit::GetValueTextEx(CString& out) const
{
    Json::Value json;
    dst->ToJson(json);
    return out = utf8_to_cstring(json_to_string(json));
}

void ParamDstUnit::SetTextEx2(const CString& text)
{
    const std::string utf8 = to_utf8(text.str());
    std::string errors;
    Json::Value json;
    Unit unit;
    // Parsing must succeed before FromJson reads the result, and a failure in either throws before
    // SetTyped is reached.
    if (!json_parse_text(errors, utf8.data(), utf8.data() + utf8.size(), json) || !unit.FromJson(json))
        throw Exceptions::InvalidText(this);
    SetTyped(unit);
}

} // namespace k7700
