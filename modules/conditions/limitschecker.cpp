/*
 * Judges a measured value against its item's limits and names the band it falls into. The factory
 * at the end picks a checker by the item's type; the constructor does the parsing, unit conversion
 * and alarm lookup and throws when it cannot finish, which the factory turns into the checker
 * without limits. Once built, a checker only reads its members. The user and zone checkers share
 * one pair of vectors, borders and bands, which must hold one band more than borders.
 */
#include "modules/conditions/limitschecker.h"

#include <algorithm>
#include <cfloat>
#include <stdexcept>

#include "core/base/json.h"
#include "core/base/speedlimits.h"
#include "core/base/unitconv.h"
#include "core/base/units.h"
#include "model/celltype/datacelltype.h"
#include "model/project/alarms.h"
#include "model/project/isozoneclassifier.h"
#include "model/project/machineclass.h"
#include "modules/conditions/limitparams.h"
#include "text/langtexts.h"

namespace k7700
{

namespace
{

constexpr Unit kMillimetresPerSecond{UNIT_M_S, 5};
constexpr Unit kStandardGravity{UNIT_G, kNoPrefix};

// The alarm ids of `alarms` in ascending severity.
std::vector<uint32_t> ids_by_severity(const Json::Value& alarms)
{
    return ParamAlarm(alarms).AllowedValues();
}

uint32_t element_as_id(const Json::Value& element)
{
    uint32_t id = 0;
    json_get(element, id);
    return id;
}

} // namespace

void read_double_array(const Json::Value& object, const char* key, std::vector<double>& out, double fallback)
{
    // An absent member returns before the clear, so the caller's values survive; a member that is
    // not an array leaves the vector empty.
    const Json::Value* member = json_find(object, key);
    if (member == nullptr)
        return;
    out.clear();
    if (!member->isArray())
        return;
    for (const Json::Value& element : *member) {
        // An element that is not a number still takes its place. Dropping it would shift the later
        // borders and upset the count that BuildUser compares with the alarm ids.
        double value = fallback;
        if (element.isNumeric())
            value = element.asDouble();
        out.push_back(value);
    }
}

// ------------------------------------------------------------------ none

LimitBand LimitsCheckerNone::Evaluate(double, double) const
{
    return LimitBand();
}

std::vector<LimitBorder> LimitsCheckerNone::GetBorders() const
{
    return {};
}

// ------------------------------------------------------------------ user

LimitsCheckerUser::LimitsCheckerUser(const Json::Value& itemLimits, const Json::Value& alarms,
                                     const DataCellTypeParam& record, AlarmTable& table)
{
    BuildUser(itemLimits, alarms, record, table);
}

void LimitsCheckerUser::BuildUser(const Json::Value& itemLimits, const Json::Value& alarms,
                                  const DataCellTypeParam& record, AlarmTable& table)
{
    read_double_array(itemLimits, "lim_vals", borders_, 0.0);
    const Json::Value* ids = json_find(itemLimits, "alarm_ids");
    // Two borders make three bands and need three ids. borders_ is already filled when this
    // throws, so a derived class that catches it has to clear the vectors.
    if (borders_.empty() || ids == nullptr || !ids->isArray() || ids->size() != borders_.size() + 1)
        throw std::runtime_error("limit values and alarm ids do not match");

    Unit limitUnit;
    if (const Json::Value* unitValue = json_find(itemLimits, "lim_unit"))
        limitUnit.FromJson(*unitValue);
    const Unit measured = record.GetUnitOrNone();
    double factor = 1.0;
    double offset = 0.0;
    // Numbers whose unit does not convert are taken as they stand. Otherwise 0.0045 m/s becomes
    // 4.5 for a record in mm/s, with factor 1000 and offset 0.
    if (!unit_conversion(&limitUnit, &measured, factor, offset)) {
        factor = 1.0;
        offset = 0.0;
    }
    if (factor != 1.0 || offset != 0.0) {
        for (double& border : borders_)
            border = factor * border + offset;
    }

    std::vector<uint32_t> alarmIds;
    for (const Json::Value& element : *ids)
        alarmIds.push_back(element_as_id(element));
    BuildBands(alarmIds, alarms, table);
}

void LimitsCheckerUser::BuildBands(const std::vector<uint32_t>& alarmIds, const Json::Value& alarms,
                                   AlarmTable& table)
{
    bands_.clear();
    // Needs one id more than there are borders, since band i lies between border i - 1 and border
    // i. Borders 2 and 5 give the bands up to 2, 2 to 5 and from 5 on, with -DBL_MAX and DBL_MAX
    // as the open ends.
    for (size_t i = 0; i < alarmIds.size(); ++i) {
        const AlarmLevel* level = table.Get(alarmIds[i], alarms);
        const double lower = i == 0 ? -DBL_MAX : borders_[i - 1];
        const double upper = i < borders_.size() ? borders_[i] : DBL_MAX;
        bands_.emplace_back(level, lower, upper, CString(), L' ');
    }
}

void LimitsCheckerUser::Label(unsigned group, unsigned foundation)
{
    const wchar_t* foundationText = L"???";
    if (foundation == 0)
        foundationText = lang::IsoSettingsDlg::FoundationRigid().c_str();
    else if (foundation == 1)
        foundationText = lang::IsoSettingsDlg::FoundationFlexible().c_str();
    CString label;
    label.Format(L"ISO 20816: %s%d, %s", lang::IsoSettingsDlg::Group().c_str(), static_cast<int>(group),
                 foundationText);
    // Letters follow the band order from the lowest up, so four bands become A to D. The bands
    // must exist before this runs.
    wchar_t letter = L'A';
    for (LimitBand& band : bands_) {
        band.label = label;
        band.zoneLetter = letter++;
    }
}

LimitBand LimitsCheckerUser::Evaluate(double value, double) const
{
    // The position of the first border above the value is the band index, which relies on
    // ascending borders. With borders 2 and 5, value 2 passes the first border and lands in band
    // 1; value 7 finds none above it and gets index 2, the last band. Not-a-number compares false
    // throughout and ends there too.
    const auto above =
        std::find_if(borders_.begin(), borders_.end(), [value](double b) { return b > value; });
    return bands_[static_cast<size_t>(above - borders_.begin())];
}

std::vector<LimitBorder> LimitsCheckerUser::GetBorders() const
{
    std::vector<LimitBorder> borders;
    for (size_t i = 0; i < borders_.size(); ++i) {
        // A border takes the more severe level of its two neighbours, the upper one on a tie.
        // Where severity falls as the value rises, the border thus shows the level of the band
        // below it.
        const AlarmLevel* below = bands_[i].level;
        const AlarmLevel* above = bands_[i + 1].level;
        borders.push_back({borders_[i], above->severity >= below->severity ? above : below});
    }
    return borders;
}

// ------------------------------------------------------------------- ISO

LimitsCheckerIso::LimitsCheckerIso(const Json::Value& itemLimits, const Json::Value& alarms,
                                   const DataCellTypeParam& record, const MachineClass* machineClass,
                                   AlarmTable& table)
{
    bool userBorders = true;
    try {
        BuildUser(itemLimits, alarms, record, table);
    } catch (const std::exception&) {
        // No usable user borders: the zones of the machine class apply.
        userBorders = false;
    }
    if (userBorders) {
        try {
            // Both reads come before Label, so if either throws, no band has been labelled yet.
            const unsigned group = Ex::ParamMachineGroup::Read(itemLimits);
            const unsigned foundation = Ex::ParamMachineFoundation::ReadIndex(itemLimits);
            Label(group, foundation);
        } catch (const Ex::Error&) {
            // Without a class of its own the item's bands stay unlabelled.
        }
        return;
    }

    // BuildUser may have stored borders or bands before it threw, for example when the number of
    // ids did not match.
    borders_.clear();
    bands_.clear();
    MachineClass itemClass;
    if (machineClass == nullptr) {
        // The cap keeps a large group number from wrapping in eight bits, where 256 would become
        // 0.
        itemClass.group = static_cast<uint8_t>(std::min(Ex::ParamMachineGroup::Read(itemLimits), 255u));
        itemClass.flexible = static_cast<uint8_t>(Ex::ParamMachineFoundation::ReadIndex(itemLimits));
        machineClass = &itemClass;
    }
    IsoZoneClassifier classifier;
    classifier.Setup(&record, machineClass);
    borders_ = classifier.Limits();
    if (borders_.empty())
        throw std::runtime_error("the measurement has no zones");
    const std::vector<uint32_t> sorted = ids_by_severity(alarms);
    if (sorted.empty())
        throw std::runtime_error("empty alarm list");
    std::vector<uint32_t> alarmIds;
    // One id per band, from the least severe up; a list that runs out repeats its most severe id.
    // Three borders and three alarms give the positions 0, 1, 2, 2.
    for (size_t i = 0; i <= borders_.size(); ++i)
        alarmIds.push_back(sorted[std::min(i, sorted.size() - 1)]);
    BuildBands(alarmIds, alarms, table);
    Label(machineClass->group, machineClass->flexible);
}

// ----------------------------------------------------------------- speed

LimitsCheckerBrenk::LimitsCheckerBrenk(const Json::Value& itemLimits, const Json::Value& alarms,
                                       const DataCellTypeParam& record, AlarmTable& table)
{
    if (!record.IsStandardBand())
        throw std::runtime_error("the measurement has no speed-dependent limits");
    if (const Json::Value* coef = json_find(itemLimits, "coef"); coef != nullptr && coef->isNumeric())
        multiplier_ = coef->asDouble();

    const Unit measured = record.GetUnitOrNone();
    // The record's unit selects the curve: velocity is tried first, then acceleration. The call
    // that succeeds leaves the conversion from the curve's unit in factor_ and offset_.
    if (unit_conversion(&kMillimetresPerSecond, &measured, factor_, offset_))
        curveSet_ = 0;
    else if (unit_conversion(&kStandardGravity, &measured, factor_, offset_))
        curveSet_ = 1;
    else
        throw std::runtime_error("no limit curve in the measurement's unit");
    factor_ *= detection_factor(record.params.wideband.detectType);

    const Json::Value* ids = json_find(itemLimits, "alarm_ids");
    // Only the first three ids count. With fewer, none is used and the levels come from the alarm
    // list instead.
    if (ids != nullptr && ids->isArray() && ids->size() > 2) {
        low_ = table.Get(element_as_id((*ids)[0]), alarms);
        middle_ = table.Get(element_as_id((*ids)[1]), alarms);
        high_ = table.Get(element_as_id((*ids)[2]), alarms);
        return;
    }
    const std::vector<uint32_t> sorted = ids_by_severity(alarms);
    if (sorted.empty())
        throw std::runtime_error("empty alarm list");
    low_ = table.Get(sorted.front(), alarms);
    // The middle is rounded down: five alarms give position 2, four give 1. With two alarms it
    // equals the low level, and with one all three levels are the same.
    middle_ = table.Get(sorted[(sorted.size() - 1) / 2], alarms);
    high_ = table.Get(sorted.back(), alarms);
}

LimitBand LimitsCheckerBrenk::Evaluate(double value, double speedHz) const
{
    // The limit depends on the speed, so it is worked out for each value; 25 Hz goes in as 1500
    // per minute. If e comes to 4, then 3.9 is low, 4 is middle and 8 is high. Not-a-number fails
    // both comparisons and is high.
    const double limit = speed_class_limit(speedHz * 60.0, curveSet_, multiplier_);
    const double e = factor_ * limit + offset_;
    if (value < e)
        return LimitBand(low_, -DBL_MAX, e, CString(), L' ');
    if (value < 2.0 * e)
        return LimitBand(middle_, e, 2.0 * e, CString(), L' ');
    return LimitBand(high_, 2.0 * e, DBL_MAX, CString(), L' ');
}

std::vector<LimitBorder> LimitsCheckerBrenk::GetBorders() const
{
    // The borders move with the speed, which this call is not given, so none can be listed.
    return {};
}

// --------------------------------------------------------------- factory

std::unique_ptr<LimitsChecker> CreateLimitsChecker(const Json::Value* document, int itemId,
                                                   const DataCellTypeParam& record,
                                                   const MachineClass* machineClass, AlarmTable& table)
{
    if (document == nullptr)
        return std::make_unique<LimitsCheckerNone>();
    return CreateLimitsCheckerFromLimits(json_member(*document, "limits"), itemId, record, machineClass,
                                         table);
}

std::unique_ptr<LimitsChecker> CreateLimitsCheckerFromLimits(const Json::Value& limits, int itemId,
                                                             const DataCellTypeParam& record,
                                                             const MachineClass* machineClass,
                                                             AlarmTable& table)
{
    // The item's limits are the member named by its id as decimal text.
    const Json::Value item = Ex::json_get_numbered(limits, itemId);
    const Json::Value alarms = json_member(limits, "alarms");
    const std::string type = json_string_member(item, "type", std::string());
    try {
        if (type == "brenk")
            return std::make_unique<LimitsCheckerBrenk>(item, alarms, record, table);
        if (type == "iso10816")
            return std::make_unique<LimitsCheckerIso>(item, alarms, record, machineClass, table);
        if (type == "user")
            return std::make_unique<LimitsCheckerUser>(item, alarms, record, table);
    } catch (const std::exception&) {
        // A checker that cannot be built shows values without a level.
    } catch (const Exceptions::Exception&) {
        // The item's machine class does not read: no level either.
    }
    return std::make_unique<LimitsCheckerNone>();
}

} // namespace k7700
