/*
 * Reads alarm levels out of a JSON list and words the ranges of the bands that use them. The
 * member readers give a fallback instead of failing, so an incomplete entry still yields a level.
 * AlarmTable asks its map first and goes through the list only when an id is missing, then looks
 * again. A LimitBand merely points to its level, so the table that owns the level must outlive the
 * band.
 */
#include "modules/conditions/alarmlevels.h"

#include <cfloat>
#include <stdexcept>

#include "core/base/json.h"
#include "core/base/textconv.h"
#include "text/numberformat.h"

namespace k7700
{

uint32_t json_uint_member(const Json::Value& object, const std::string& key, uint32_t fallback)
{
    return json_uint_member(object, key.c_str(), fallback);
}

uint32_t json_uint_member(const Json::Value& object, const char* key, uint32_t fallback)
{
    const Json::Value* member = json_find(object, key);
    uint32_t value = fallback;
    // Returns the fallback itself rather than value, so the result does not depend on what a
    // failed conversion left there.
    if (member == nullptr || !json_get(*member, value))
        return fallback;
    return value;
}

std::string json_string_member(const Json::Value& object, const std::string& key, const std::string& fallback)
{
    return json_string_member(object, key.c_str(), fallback);
}

std::string json_string_member(const Json::Value& object, const char* key, const std::string& fallback)
{
    const Json::Value* member = json_find(object, key);
    if (member == nullptr || !member->isString())
        return fallback;
    return member->asString();
}

const AlarmLevel* AlarmTable::Get(uint32_t id, const Json::Value& alarms)
{
    // A known id is answered without looking at `alarms`, so a changed list shows only after some
    // unknown id has caused a refill.
    if (const auto found = byId_.find(id); found != byId_.end())
        return found->second;
    if (alarms.isArray()) {
        for (const Json::Value& entry : alarms) {
            if (!entry.isObject())
                continue;
            uint32_t entryId = 0;
            const Json::Value* idMember = json_find(entry, "id");
            // An entry needs a readable id to be stored; without a name or severity it is still
            // kept, with an empty name or severity 0.
            if (idMember == nullptr || !json_get(*idMember, entryId))
                continue;
            const CString name = utf8_to_cstring(json_string_member(entry, "name", std::string()));
            const uint32_t colour = json_get_colour(json_member(entry, "color"), defaultColour_);
            const int severity = static_cast<int>(json_uint_member(entry, "severity", 0));
            owned_.push_back(std::make_unique<AlarmLevel>(name, severity, colour));
            // When an id occurs twice in the list, the later entry wins. The level it displaces
            // stays in owned_, which keeps pointers handed out earlier valid.
            byId_[entryId] = owned_.back().get();
        }
    }
    const auto found = byId_.find(id);
    if (found == byId_.end())
        throw std::out_of_range("no alarm level of this id");
    return found->second;
}

LimitBand::LimitBand(const AlarmLevel* bandLevel, double lower, double upper, CString bandLabel,
                     wchar_t letter)
    : level(bandLevel), label(std::move(bandLabel)), zoneLetter(letter)
{
    // An infinite lower bound of negative sign also counts as none, as does a positive infinite
    // upper one. Bounds of 2.5 and DBL_MAX give "> 2.5"; 2.5 and 7 give "> 2.5, < 7".
    const bool hasLower = lower > -DBL_MAX;
    const bool hasUpper = upper < DBL_MAX;
    const auto number = [](double v) { return FormatNumber(v, 3, true, false, false, false); };
    if (hasLower && hasUpper)
        range = L"> " + number(lower) + L", < " + number(upper);
    else if (hasLower)
        range = L"> " + number(lower);
    else if (hasUpper)
        range = L"< " + number(upper);
}

} // namespace k7700
