#pragma once
// The display (engineering) unit of a measurement. It offers the units of
// one unit family that belong to the chosen unit system and that the
// measured signal converts into, given the units of the sensors on the
// measured channels and the conversions the data type permits; the sensors'
// own units are always offered, first.

#include <cstdint>
#include <vector>

#include "core/base/units.h"
#include "model/param/param.h"

namespace k7700
{

struct UnitParamSetup {
    int32_t family = 0;                   // a row of the unit-family table
    std::vector<const Unit*> sensorUnits; // entries may be null
    bool allowIntegration = false;
    bool allowDerivation = false;
    bool allowVoltage = false;
    bool allowCurrent = false;
    int32_t unitSystem = SYSTEM_BOTH;
    Unit preferred; // the "none" unit: no preference
};

// The units of a family in the order offered; null for a family the table
// does not hold.
const std::vector<Unit>* unit_family(int32_t family);

class ParamDstUnit : public ParamDstTemplate<Unit>
{
  public:
    // The sensor units are kept by pointer: the sensors outlive the list.
    ParamDstUnit(Unit* destination, const UnitParamSetup& setup);

    // Every sensor unit converts into `unit` within the permissions. An
    // empty list fits.
    bool FitsSensors(const Unit& unit) const;
    bool IsOffered(const Unit& unit, bool checkSystem) const;

    CString& GetName(CString& out) const override;
    CString& GetKey(CString& out) const override { return out = L"eu"; }
    CString& GetNameEx(CString& out) const override { return out = L"unit"; }
    // UnknownConstrain for a family the table does not hold.
    VariableList GetAllowedValues() const override;
    Unit GetDefault() const override;
    CString& GetInfoText(CString& out) const override; // "user" for a user unit
    CString& ValueToText(CString& out, const Unit& value) const override;
    // Always InvalidText: a unit is chosen, not typed.
    Unit TextToValue(const CString& text) const override;
    void CheckTyped(const Unit& value) const override;
    // The unit's JSON form as text, and back.
    CString& GetValueTextEx(CString& out) const override;
    void SetTextEx2(const CString& text) override;

  protected:
    const std::vector<Unit>& Family() const;

    int32_t family;
    std::vector<const Unit*> sensorUnits;
    bool allowIntegration;
    bool allowDerivation;
    bool allowVoltage;
    bool allowCurrent;
    int32_t unitSystem;
    Unit preferred;
};

} // namespace k7700
