#pragma once
// The alarm list of a project's extension data ("limits"/"alarms"): alarm
// objects with "id", "severity", "color" and "name", and the choice of an
// alarm id offered for an item's limits ("alarm_ids"). The built-in list is
// made by the limits rows (default_alarm_list).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <json/value.h>

namespace k7700
{

// The array's elements sorted by `member` read as unsigned, ascending;
// elements without a readable value sort first.
void SortBySeverity(std::vector<Json::Value>& out, const Json::Value& alarms, const char* member);
// Alarms by "id"; a later element with the same id wins.
void AlarmsById(std::map<uint32_t, Json::Value>& out, const Json::Value& alarms);
// The "id" of the first element that has a readable one; 0 when none.
uint32_t FirstAlarmId(const std::vector<Json::Value>& alarms);
// The alarm of that id, or the null value.
const Json::Value& FindAlarm(const std::map<uint32_t, Json::Value>& alarms, uint32_t id);
// The member of each element read as unsigned; unreadable ones skipped.
std::vector<uint32_t> CollectIds(const Json::Value& array, const char* member);

// The alarm id chosen for an item's limits: key "alarm_ids", the allowed
// values the alarm ids in severity order, the first of them as the default.
class ParamAlarm
{
  public:
    explicit ParamAlarm(const Json::Value& alarms);

    const std::string& Key() const { return key_; }
    uint32_t Value() const { return value_; }
    const std::vector<uint32_t>& AllowedValues() const { return allowed_; }
    const std::map<uint32_t, Json::Value>& ById() const { return byId_; }
    // The name of the alarm whose id is `value`; "???" when the value is no
    // unsigned integer or no alarm has that id.
    void GetValueText(std::wstring& out, const Json::Value& value) const;

  private:
    std::string key_ = "alarm_ids";
    uint32_t value_ = 0;
    std::vector<uint32_t> allowed_;
    std::vector<Json::Value> sorted_;
    std::map<uint32_t, Json::Value> byId_;
};

} // namespace k7700
