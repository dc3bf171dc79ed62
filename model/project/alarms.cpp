/*
 * Turns a JSON array of alarm objects into the sorted list and the id lookup behind the choice of
 * an alarm id. The ParamAlarm constructor drives the free functions: it sorts by severity, indexes
 * by id, then takes the default and the allowed ids from the sorted copy. Input of the wrong shape
 * is passed over without an error, so a value that is no array gives empty results and the default
 * 0.
 */
#include "model/project/alarms.h"

#include <algorithm>

#include "core/base/json.h"
#include "platform/sys/codepage.h"

namespace k7700
{

namespace
{

const Json::Value& null_value()
{
    static const Json::Value value;
    return value;
}

bool read_member(const Json::Value& element, const char* member, uint32_t& out)
{
    // JsonCpp rejects a member lookup on a number, string or array, so the object test must come
    // first.
    return element.isObject() && element.isMember(member) && json_get(element[member], out);
}

} // namespace

void SortBySeverity(std::vector<Json::Value>& out, const Json::Value& alarms, const char* member)
{
    out.clear();
    if (!alarms.isArray())
        return;
    std::vector<std::pair<uint32_t, Json::Value>> keyed;
    for (const Json::Value& alarm : alarms) {
        uint32_t key = 0;
        if (!read_member(alarm, member, key))
            key = 0;
        keyed.emplace_back(key, alarm);
    }
    // The sort is stable, so equal keys keep their array order: severities 2, none, 1, 0 get the
    // keys 2, 0, 1, 0 and come out as none, 0, 1, 2.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [key, alarm] : keyed)
        out.push_back(std::move(alarm));
}

void AlarmsById(std::map<uint32_t, Json::Value>& out, const Json::Value& alarms)
{
    out.clear();
    if (!alarms.isArray())
        return;
    for (const Json::Value& alarm : alarms) {
        uint32_t id = 0;
        if (read_member(alarm, "id", id))
            out[id] = alarm;
    }
}

uint32_t FirstAlarmId(const std::vector<Json::Value>& alarms)
{
    for (const Json::Value& alarm : alarms) {
        uint32_t id = 0;
        if (read_member(alarm, "id", id))
            return id;
    }
    return 0;
}

const Json::Value& FindAlarm(const std::map<uint32_t, Json::Value>& alarms, uint32_t id)
{
    const auto it = alarms.find(id);
    return it != alarms.end() ? it->second : null_value();
}

std::vector<uint32_t> CollectIds(const Json::Value& array, const char* member)
{
    std::vector<uint32_t> ids;
    if (!array.isArray())
        return ids;
    for (const Json::Value& element : array) {
        uint32_t id = 0;
        if (read_member(element, member, id))
            ids.push_back(id);
    }
    return ids;
}

ParamAlarm::ParamAlarm(const Json::Value& alarms)
{
    SortBySeverity(sorted_, alarms, "severity");
    AlarmsById(byId_, alarms);
    value_ = FirstAlarmId(sorted_);
    // An id shared by two elements is listed twice here, while byId_ holds just the later element.
    for (const Json::Value& alarm : sorted_) {
        uint32_t id = 0;
        if (read_member(alarm, "id", id))
            allowed_.push_back(id);
    }
}

void ParamAlarm::GetValueText(std::wstring& out, const Json::Value& value) const
{
    uint32_t id = 0;
    // Both branches are lvalues, so the alarm is not copied. Indexed entries are objects, so a
    // non-object here means an unreadable or unknown id.
    const Json::Value& alarm = json_get(value, id) ? FindAlarm(byId_, id) : null_value();
    if (!alarm.isObject()) {
        out = L"???";
        return;
    }
    // An alarm without a readable name has the empty default name.
    std::string name;
    if (!alarm.isMember("name") || !json_get(alarm["name"], name))
        name.clear();
    out = sys::utf8_to_wide(name);
}

} // namespace k7700
