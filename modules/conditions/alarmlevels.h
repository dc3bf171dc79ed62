#pragma once
// The alarm levels of a project's alarm list as a graph draws them (name,
// severity, colour), their cache by alarm id, the band a judged value falls
// into and a border between two bands.
//
// Pens and brushes are the window side's: it makes them from the level's
// colour.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/cstring.h"

namespace Json
{
class Value;
} // namespace Json

namespace k7700
{

// The member when `object` has it and it reads as unsigned, else `fallback`.
uint32_t json_uint_member(const Json::Value& object, const std::string& key, uint32_t fallback);
uint32_t json_uint_member(const Json::Value& object, const char* key, uint32_t fallback);
// The member when `object` has it as a string, else `fallback`.
std::string json_string_member(const Json::Value& object, const std::string& key,
                               const std::string& fallback);
std::string json_string_member(const Json::Value& object, const char* key, const std::string& fallback);

struct AlarmLevel {
    AlarmLevel(CString levelName, int levelSeverity, uint32_t levelColour)
        : name(std::move(levelName)), severity(levelSeverity), colour(levelColour)
    {
    }

    CString name;    // the entry's "name", not translated
    int severity;    // larger is worse
    uint32_t colour; // COLORREF, 0x00BBGGRR
};

// Levels by alarm id, made from an alarm list on demand. The table owns its
// levels: a pointer it has handed out stays valid while the table lives,
// also after a refill has replaced the level of its id.
class AlarmTable
{
  public:
    // `defaultColour`: the colour of an entry without a usable "color" (the
    // skin's colour of the reference curve).
    explicit AlarmTable(uint32_t defaultColour) : defaultColour_(defaultColour) {}

    // The level of `id`; when the table has none, the table is refilled from
    // every entry of `alarms`. Throws std::out_of_range when the list has no
    // entry of that id either.
    const AlarmLevel* Get(uint32_t id, const Json::Value& alarms);

  private:
    uint32_t defaultColour_;
    std::map<uint32_t, const AlarmLevel*> byId_;
    std::vector<std::unique_ptr<AlarmLevel>> owned_;
};

// The band a value falls into: its level (null: no level), the text of its
// range, a label and the zone letter (a blank, or 'A', 'B' ... for zones).
struct LimitBand {
    LimitBand() = default;
    // The range text from the finite bounds (the largest double stands for
    // none): "> lower, < upper", "> lower", "< upper" or empty, each number
    // with three significant digits, trailing zeros trimmed.
    LimitBand(const AlarmLevel* bandLevel, double lower, double upper, CString bandLabel, wchar_t letter);

    const AlarmLevel* level = nullptr;
    CString range;
    CString label;
    wchar_t zoneLetter = L' ';
};

// A border between two bands and the level to draw it in.
struct LimitBorder {
    double value = 0.0;
    const AlarmLevel* level = nullptr;
};

} // namespace k7700
