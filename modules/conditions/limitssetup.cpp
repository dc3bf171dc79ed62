/*
 * Turns one item's limits object into rows for editing and carries out the edits behind them. The
 * constructor copies the object and brings user values into the measurement's unit; Load then
 * tidies the copy and builds rows from what it holds at that moment. Adding and deleting change
 * only the JSON object passed to them, so Load has to run again for rows that match. The row
 * actions capture this object, which must therefore outlive them.
 */
#include "modules/conditions/limitssetup.h"

#include <algorithm>
#include <cfloat>

#include "core/base/json.h"
#include "core/base/unitconv.h"
#include "model/project/isozoneclassifier.h"

namespace k7700::Ex
{

namespace
{

// The units a limit value may be typed in, in the order of the pick list.
const Unit kLimitUnits[] = {
    units::RPM, units::Hz, units::CPM, units::CPS,     units::gAcc, units::m_s2, units::mm_s, units::m_s,
    units::ips, units::um, units::mm,  units::mil,     units::degC, units::degF, units::K,    units::N,
    units::Pa,  units::W,  units::T,   units::percent, units::mA,   units::A,    units::mV,   units::V,
};

std::string type_of(const Json::Value& limits)
{
    std::string type = "none";
    ValueTraits<std::string>::Read(k7700::json_member(limits, "type"), type);
    return type;
}

bool converts(const Unit& from, const Unit& to)
{
    double factor = 1.0;
    double offset = 0.0;
    return unit_conversion(&from, &to, factor, offset);
}

// The array member, made an array when it is not one.
Json::Value& array_member(Json::Value& limits, const char* key)
{
    // Indexing creates a missing member as null, which then becomes an empty array; content of
    // another type is dropped.
    Json::Value& member = limits[key];
    if (!member.isArray())
        member = Json::Value(Json::arrayValue);
    return member;
}

} // namespace

LimitsSetup::LimitsSetup(const Json::Value& itemLimits, const Json::Value& alarms,
                         const DataCellTypeParam& record, const MachineClass* machineClass)
    : limits_(itemLimits), alarm_(std::make_shared<ParamAlarm>(alarms)), record_(record),
      unit_(record.GetUnitOrNone()), machineClass_(machineClass)
{
    if (!limits_.isObject())
        limits_ = Json::Value(Json::objectValue);
    if (type_of(limits_) != "user")
        return;
    if (!unit_.IsNone()) {
        Unit stored;
        stored.FromJson(k7700::json_member(limits_, "lim_unit"));
        double factor = 1.0;
        double offset = 0.0;
        Json::Value& values = limits_["lim_vals"];
        if (unit_conversion(&stored, &unit_, factor, offset) && values.isArray() && !values.empty()) {
            for (Json::Value& v : values) {
                // The result is rounded to float, the precision at which LoadUserRows and AddLimit
                // read the limits. A stored 0.0045 m/s becomes 4.5 for a measurement in mm/s.
                if (v.isNumeric() && !v.isBool())
                    v = static_cast<double>(static_cast<float>(factor * v.asDouble() + offset));
            }
        }
    }
    // This must follow the conversion, which needs the old unit. Leaving the old unit beside the
    // new numbers would convert them a second time later.
    limits_["lim_unit"] = ValueTraits<Unit>::Write(unit_);
}

std::shared_ptr<Param> LimitsSetup::TypeRow() const
{
    auto row = std::make_shared<ParamLimitsType>();
    std::vector<std::string> allowed = {"none", "user"};
    if (is_iso_capable(record_))
        allowed.push_back("iso10816");
    if (record_.IsStandardBand())
        allowed.push_back("brenk");
    auto accept = std::make_unique<Validator<std::string>>();
    accept->message = LabelTable::Lookup("invalid_value");
    accept->elements.push_back(std::make_shared<ValidValues<std::string>>(allowed));
    row->SetAcceptance(std::move(accept));
    if (machineClass_ != nullptr && machineClass_->group == 0) {
        auto warn = std::make_unique<Validator<std::string>>();
        warn->message = LabelTable::Lookup("MsgIsoSelGrpWrn");
        warn->elements.push_back(
            std::make_shared<ValidValues<std::string>>(std::vector<std::string>{"iso10816"}));
        row->SetWarning(std::move(warn));
    }
    return row;
}

std::vector<std::shared_ptr<Param>> LimitsSetup::Load(bool readOnly)
{
    std::string type = type_of(limits_);
    bool removed = false;
    if (type != "user") {
        json_remove_member(limits_, "lim_vals", removed);
        json_remove_member(limits_, "alarm_ids", removed);
    }
    std::vector<std::shared_ptr<Param>> rows;
    rows.push_back(TypeRow());
    // The stored type may be one the measurement does not offer, for example "brenk" without a
    // standard band. It becomes "none", and only the type row is returned.
    if (!rows.front()->IsValid(Json::Value(type))) {
        type = "none";
        limits_["type"] = type;
        json_remove_member(limits_, "lim_vals", removed);
        json_remove_member(limits_, "alarm_ids", removed);
    }

    if (type == "brenk") {
        rows.push_back(std::make_shared<ParamBrenkLimitsCoef>());
    } else if (type == "iso10816") {
        const bool ownClass = limits_.isMember("mach_grp") && limits_.isMember("mach_fnd");
        // An item has its own class only with both members present. Otherwise a machine class
        // passed in takes precedence and no class rows are shown.
        if (!ownClass && machineClass_ != nullptr)
            return rows;
        auto group = std::make_shared<ParamMachineGroup>();
        auto foundation = std::make_shared<ParamMachineFoundation>();
        if (!ownClass) {
            // Only the missing member gets a default, so a group stored without a foundation is
            // kept.
            if (!limits_.isMember("mach_grp"))
                limits_["mach_grp"] = group->GetDefault();
            if (!limits_.isMember("mach_fnd"))
                limits_["mach_fnd"] = foundation->GetDefault();
        }
        rows.push_back(group);
        rows.push_back(foundation);
    } else if (type == "user") {
        LoadUserRows(rows, readOnly);
    }
    return rows;
}

void LimitsSetup::LoadUserRows(std::vector<std::shared_ptr<Param>>& rows, bool readOnly)
{
    Json::Value& ids = array_member(limits_, "alarm_ids");
    // Even without limits there is one band, so the level row at index 0 needs an id to edit.
    if (ids.empty())
        ids.append(alarm_->GetDefault());

    if (!unit_.IsNone()) {
        auto unitRow = std::make_shared<ParamLimUnit>();
        std::vector<Unit> offered;
        for (const Unit& u : kLimitUnits) {
            if (converts(u, unit_))
                offered.push_back(u);
        }
        if (offered.empty())
            offered.push_back(unit_);
        unitRow->SetAllowed(std::move(offered));
        Unit stored;
        stored.FromJson(k7700::json_member(limits_, "lim_unit"));
        if (!converts(stored, unit_))
            limits_["lim_unit"] = ValueTraits<Unit>::Write(unit_);
        rows.push_back(unitRow);
    }

    // Rows alternate from the lowest band up: two limits give level 0, limit 0, level 1, limit 1,
    // level 2.
    rows.push_back(std::make_shared<ParamInArray>(alarm_, 0));
    // Reading the values creates "lim_vals" as a null member when absent.
    const Json::Value values = limits_["lim_vals"];
    const unsigned count = values.isArray() ? values.size() : 0;
    for (unsigned i = 0; i < count; ++i) {
        auto limit = std::make_shared<ParamLimVal>();
        float lower = FLT_MIN;
        float upper = FLT_MAX;
        // The neighbours are exclusive bounds: in 2, 5, 9 the middle limit may move between 2 and
        // 9 but not onto either. They are read here once, so a changed neighbour takes effect only
        // after another Load.
        if (i > 0)
            ValueTraits<float>::Read(values[i - 1], lower);
        if (i + 1 < count)
            ValueTraits<float>::Read(values[i + 1], upper);
        auto accept = std::make_unique<Validator<float>>();
        accept->message = LabelTable::Lookup("MsgNotSortLimits");
        accept->elements.push_back(std::make_shared<ValidIntervalOpenedOpened<float>>(lower, upper));
        limit->SetAcceptance(std::move(accept));

        auto row = std::make_shared<ParamInArray>(limit, i);
        row->textEntry = true;
        row->textEntryLabel = LabelTable::Lookup("edit_limit");
        row->actions.push_back(
            {LabelTable::Lookup("delete_limit"), [this, i](Json::Value& object) { DeleteLimit(object, i); }});
        rows.push_back(row);
        rows.push_back(std::make_shared<ParamInArray>(alarm_, i + 1));
    }
    if (!readOnly) {
        rows.push_back(std::make_shared<ActionOnUserEntry>(
            "add_limit",
            [this](Json::Value& object, const std::wstring& text) { AddLimitText(object, text); }));
    }
}

void LimitsSetup::AddLimit(Json::Value& limits, float value) const
{
    Json::Value& values = array_member(limits, "lim_vals");
    // The search stops at the first greater limit, so a value equal to an existing one goes in
    // after it. An element that does not read as a float is passed over.
    unsigned i = 0;
    for (; i < values.size(); ++i) {
        float v = 0.0f;
        if (ValueTraits<float>::Read(values[i], v) && v > value)
            break;
    }
    // If the insertion fails, the ids stay untouched and the two arrays keep in step.
    if (!values.insert(i, Json::Value(static_cast<double>(value))))
        return;

    const std::vector<unsigned>& sorted = alarm_->Allowed();
    Json::Value& ids = array_member(limits, "alarm_ids");
    unsigned upperId = sorted.empty() ? 0 : sorted.front();
    if (!ids.empty()) {
        // The band being split has index i. With alarms 1, 2, 3 by severity, limits 2 and 9 and
        // ids 1, 2, 3, adding 5 gives i = 1; band 1 has id 2, the next is 3, and the ids become 1,
        // 2, 3, 3. A band already at the most severe level passes that level on, and an id missing
        // from the list gives the most severe.
        const unsigned current = json_uint_or(i < ids.size() ? ids[i] : Json::Value(), 0);
        const auto found = std::find(sorted.begin(), sorted.end(), current);
        if (found == sorted.end())
            upperId = sorted.empty() ? 0 : sorted.back();
        else
            upperId = found + 1 == sorted.end() ? *found : *(found + 1);
    }
    ids.insert(i + 1, Json::Value(static_cast<Json::UInt>(upperId)));
}

void LimitsSetup::AddLimitText(Json::Value& limits, const std::wstring& text) const
{
    AddLimit(limits, text_to_float(text));
}

void LimitsSetup::DeleteLimit(Json::Value& limits, unsigned index) const
{
    Json::Value removed;
    if (limits["lim_vals"].isArray())
        limits["lim_vals"].removeIndex(index, &removed);
    // Dropping the id above the limit lets the band below grow over it and keeps one id more than
    // limits. Deleting index 1 from 2, 5, 9 with ids 1, 2, 3, 4 leaves 2, 9 and 1, 2, 4, so id 2
    // now covers 2 to 9.
    if (limits["alarm_ids"].isArray())
        limits["alarm_ids"].removeIndex(index + 1, &removed);
}

} // namespace k7700::Ex
