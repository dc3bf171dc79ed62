#pragma once
// The limits of one measurement item as the limits dialog edits them: the
// item's limits object (member of "limits" of the project document), made
// into rows of limit parameters that follow its type and its limit count,
// with the commands that add and delete limit values.
//
// The limits object: "type" ("none", "brenk", "iso10816", "user"); for
// "user" the ascending "lim_vals" in the unit "lim_unit" and one more
// "alarm_ids" (the level of each band, from below); for "brenk" the
// multiplier "coef"; for "iso10816" the machine class "mach_grp" and
// "mach_fnd".

#include <memory>
#include <vector>

#include <json/value.h>

#include "core/base/units.h"
#include "model/celltype/datacelltype.h"
#include "model/project/machineclass.h"
#include "modules/conditions/limitparams.h"

namespace k7700::Ex
{

class Setup
{
  public:
    virtual ~Setup() = default;
    virtual std::vector<std::shared_ptr<Param>> Load(bool readOnly) = 0;
    // The document the rows edit.
    virtual Json::Value& Document() = 0;
};

class LimitsSetup : public Setup
{
  public:
    // A "user" item's limit values are converted into the measurement's unit
    // (when "lim_unit" converts to it), and "lim_unit" becomes that unit.
    LimitsSetup(const Json::Value& itemLimits, const Json::Value& alarms, const DataCellTypeParam& record,
                const MachineClass* machineClass);

    // The rows for the current content of the limits object, in display
    // order; also normalises the object (members of other types removed, a
    // type the measurement does not allow replaced by "none").
    std::vector<std::shared_ptr<Param>> Load(bool readOnly) override;

    // Inserts the value before the first greater limit; the band it splits
    // keeps its level below and gets the next more severe level above.
    void AddLimit(Json::Value& limits, float value) const;
    void AddLimitText(Json::Value& limits, const std::wstring& text) const;
    // Removes limit `index` and the band above it.
    void DeleteLimit(Json::Value& limits, unsigned index) const;

    // The edited limits object.
    Json::Value& Document() override { return limits_; }
    Json::Value& Limits() { return limits_; }
    const Json::Value& Limits() const { return limits_; }

  private:
    std::shared_ptr<Param> TypeRow() const;
    void LoadUserRows(std::vector<std::shared_ptr<Param>>& rows, bool readOnly);

    Json::Value limits_;
    std::shared_ptr<ParamAlarm> alarm_;
    DataCellTypeParam record_;
    Unit unit_;
    const MachineClass* machineClass_;
};

} // namespace k7700::Ex
