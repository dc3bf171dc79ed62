// The project's extension data ("scriptex"): the alarm list and the limits
// of items under "limits", the border files of items under "borders".

#include <map>
#include <string>

#include "core/base/json.h"
#include "core/fs/filesystem.h"
#include "core/io/stream.h"
#include "model/project/alarms.h"
#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wholefile.h"

namespace k7700
{

namespace
{

// One shared null that outlives the calls, so lookups can return a reference even when nothing is
// found.
const Json::Value& null_value()
{
    static const Json::Value value;
    return value;
}

// Never inserts, unlike operator[]. A non-object gives null too, so calls can be nested without a
// check at each level.
const Json::Value& member_of(const Json::Value& object, const std::string& key)
{
    if (!object.isObject())
        return null_value();
    const Json::Value* found = object.find(key.data(), key.data() + key.size());
    return found != nullptr ? *found : null_value();
}

} // namespace

std::wstring ProjectAnalyser::GetExtensionPath() const
{
    return join_path(Folder(), L"scriptex");
}

const Json::Value& ProjectAnalyser::GetExtension(const char* member) const
{
    return member_of(extension_, member);
}

void ProjectAnalyser::SetExtension(const char* member, const Json::Value& value)
{
    // Anything but an object gives way to an empty one, as an array or a number cannot take a
    // named member.
    if (!extension_.isObject())
        extension_ = Json::Value(Json::objectValue);
    extension_[member] = value;
    extension_modified_ = true;
}

const Json::Value& ProjectAnalyser::GetAlarms() const
{
    return member_of(GetExtension("limits"), "alarms");
}

bool ProjectAnalyser::HasAlarms() const
{
    const Json::Value& alarms = GetAlarms();
    return alarms.isArray() && !alarms.empty();
}

// Edits a copy of "limits" and stores it whole, which keeps the items' limits that lie beside
// "alarms" under their ids.
void ProjectAnalyser::SetAlarms(const Json::Value& alarms)
{
    Json::Value limits = GetExtension("limits");
    if (!limits.isObject())
        limits = Json::Value(Json::objectValue);
    limits["alarms"] = alarms;
    SetExtension("limits", limits);
}

const Json::Value& ProjectAnalyser::GetLimits(int32_t id) const
{
    if (!Contains(id))
        return null_value();
    return member_of(GetExtension("limits"), std::to_string(id));
}

// Stores the item's limits and adds the alarms they name to the project's list, as far as
// defaultAlarms has them. Absent items and unchanged limits leave the extension unmodified.
void ProjectAnalyser::SetLimits(int32_t id, const Json::Value& limits, const Json::Value& defaultAlarms)
{
    if (!Contains(id))
        return;
    if (GetLimits(id) == limits)
        return;
    if (!HasAlarms())
        SetAlarms(defaultAlarms);
    std::map<uint32_t, Json::Value> own = ParamAlarm(GetAlarms()).ById();
    const ParamAlarm defaults(defaultAlarms);
    Json::Value alarms = GetAlarms();
    bool added = false;
    const Json::Value& ids = member_of(limits, "alarm_ids");
    if (ids.isArray()) {
        for (const Json::Value& value : ids) {
            uint32_t alarmId = 0;
            // With alarms 1 and 2 in the project and alarm_ids 2, 5, 5, the 2 is skipped, the
            // first 5 is appended from the defaults, and the second 5 is skipped because `own`
            // then holds it.
            if (!json_get(value, alarmId) || own.count(alarmId) != 0)
                continue;
            const Json::Value& alarm = FindAlarm(defaults.ById(), alarmId);
            if (alarm.isNull())
                continue;
            alarms.append(alarm);
            own[alarmId] = alarm;
            added = true;
        }
    }
    if (added)
        SetAlarms(alarms);
    // Fetched only after SetAlarms: an earlier copy would put back the old alarm list.
    Json::Value all = GetExtension("limits");
    all[std::to_string(id)] = limits;
    SetExtension("limits", all);
}

std::vector<std::wstring> ProjectAnalyser::GetBorderFiles(int32_t id) const
{
    std::vector<std::wstring> paths;
    if (!Contains(id))
        return paths;
    const Json::Value& names = member_of(member_of(GetExtension("borders"), std::to_string(id)), "names");
    if (!names.isArray())
        return paths;
    const std::wstring folder = project_borders_dir(Folder());
    for (const Json::Value& name : names) {
        std::string text;
        if (!json_get(name, text))
            continue;
        const std::wstring wide = sys::utf8_to_wide(text);
        // An invalid file name is left out, so the result can be shorter than the list; whether
        // the files exist is not checked.
        if (is_valid_file_name(wide))
            paths.push_back(join_path(folder, wide));
    }
    return paths;
}

int32_t ProjectAnalyser::SaveExtension()
{
    const int32_t result = json_save_file(GetExtensionPath(), extension_);
    // The flag stays set after a failed save, so the change still counts as unsaved.
    if (result == STREAM_OK)
        extension_modified_ = false;
    return result;
}

} // namespace k7700
