// Alarm levels made from an alarm list: colours, severities, refills and
// unknown ids; the range texts of limit bands.

#include "modules/conditions/alarmlevels.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <stdexcept>

#include <json/json.h>

#include "model/project/alarms.h"
#include "modules/conditions/limitparams.h"

using namespace k7700;

namespace
{

constexpr uint32_t kDefaultColour = 0x123456;

// Builds one alarm list entry. A null colour or severity leaves that member out altogether, which
// is how a case gets an entry without it; a null id would still be stored as a member.
Json::Value entry(Json::Value id, Json::Value colour, Json::Value severity, const char* name)
{
    Json::Value e(Json::objectValue);
    e["id"] = id;
    if (!colour.isNull())
        e["color"] = colour;
    if (!severity.isNull())
        e["severity"] = severity;
    e["name"] = name;
    return e;
}

} // namespace

TEST(AlarmTable, LevelsOfTheBuiltInList)
{
    Json::Value alarms = k7700::default_alarm_list();
    AlarmTable table(kDefaultColour);
    struct Case {
        uint32_t id;
        const wchar_t* name;
        int severity;
        uint32_t colour;
    };
    // The colours are in COLORREF order with red in the low byte, so Warning's 0x00F0FF means red
    // 255, green 240 and blue 0.
    const Case cases[] = {{1, L"Ok", 1, 0x009900},
                          {2, L"Warning", 2, 0x00F0FF},
                          {3, L"Alert", 3, 0x0099FF},
                          {4, L"Danger", 4, 0x0000FF}};
    for (const Case& c : cases) {
        const AlarmLevel* level = table.Get(c.id, alarms);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->name, CString(c.name));
        EXPECT_EQ(level->severity, c.severity);
        EXPECT_EQ(level->colour, c.colour);
    }
    // Alert is orange: red 255, green 153, blue 0 in COLORREF order.
    const uint32_t alert = table.Get(3, alarms)->colour;
    EXPECT_EQ(alert & 0xFF, 0xFFu);
    EXPECT_EQ((alert >> 8) & 0xFF, 0x99u);
    EXPECT_EQ((alert >> 16) & 0xFF, 0u);
}

TEST(AlarmTable, UnusableMembersFallBack)
{
    Json::Value alarms(Json::arrayValue);
    // Each entry breaks one rule: a colour text needs its "#", a colour must be a text and not a
    // number, and a "#" needs digits after it. These get the table's default colour, while a
    // missing or negative severity becomes 0. A usable member next to a bad one still counts, as
    // with severity 5 of id 11.
    alarms.append(entry(10, "0099FF", Json::Value(), "no hash"));
    alarms.append(entry(11, 0x0099FF, 5, "number colour"));
    alarms.append(entry(12, "#", -3, "bare hash"));
    alarms.append(entry("13", "#00FF00", 1, "text id")); // ignored
    alarms.append(Json::Value(7));                       // not an object
    AlarmTable table(kDefaultColour);
    EXPECT_EQ(table.Get(10, alarms)->colour, kDefaultColour);
    EXPECT_EQ(table.Get(10, alarms)->severity, 0);
    EXPECT_EQ(table.Get(11, alarms)->colour, kDefaultColour);
    EXPECT_EQ(table.Get(11, alarms)->severity, 5);
    EXPECT_EQ(table.Get(12, alarms)->colour, kDefaultColour);
    EXPECT_EQ(table.Get(12, alarms)->severity, 0);
    // The text id "13" is not converted to a number, so the lookup finds nothing and throws. The
    // entry that is no object at all is passed over without disturbing the others.
    EXPECT_THROW(table.Get(13, alarms), std::out_of_range);
}

TEST(AlarmTable, RefillsForNewIdsAndKeepsHandedOutLevels)
{
    Json::Value alarms = k7700::default_alarm_list();
    AlarmTable table(kDefaultColour);
    // This pointer is kept across the later refill to show that levels already handed out stay
    // valid and keep their old contents.
    const AlarmLevel* ok = table.Get(1, alarms);

    alarms[0]["name"] = "Fine";
    alarms.append(entry(9, "#FFFFFF", 9, "Extra"));
    // Id 1 is cached: the changed list is not read for it.
    EXPECT_EQ(table.Get(1, alarms), ok);
    // Id 9 is not in the cache, so this call reads the changed list again and takes over all of
    // it, including the new name of id 1.
    const AlarmLevel* extra = table.Get(9, alarms);
    EXPECT_EQ(extra->name, CString(L"Extra"));
    EXPECT_EQ(extra->colour, 0xFFFFFFu);
    // The refill replaced the level of id 1; the old pointer is still valid.
    EXPECT_EQ(table.Get(1, alarms)->name, CString(L"Fine"));
    EXPECT_EQ(ok->name, CString(L"Ok"));
    // An id that the list does not hold either.
    EXPECT_THROW(table.Get(99, alarms), std::out_of_range);
    // The failed lookup of id 99 must not invalidate levels handed out before it either.
    EXPECT_EQ(extra->name, CString(L"Extra"));
}

TEST(LimitBand, RangeTextsFollowTheFiniteBounds)
{
    struct Case {
        double lower, upper;
        const wchar_t* range;
    };
    // A bound of -DBL_MAX or DBL_MAX means that side is open and adds no text; with both sides
    // open the text is empty. Numbers are shortened for display, 1.23456 to 1.23 and 2.0 to 2,
    // while 12345 keeps all its digits.
    const Case cases[] = {
        {-DBL_MAX, 2.0, L"< 2"},
        {2.0, 4.5, L"> 2, < 4.5"},
        {4.5, DBL_MAX, L"> 4.5"},
        {-DBL_MAX, DBL_MAX, L""},
        {1.23456, 12345.0, L"> 1.23, < 12345"},
    };
    for (const Case& c : cases) {
        const LimitBand band(nullptr, c.lower, c.upper, CString(L"label"), L'B');
        EXPECT_EQ(band.range, CString(c.range)) << c.lower << " " << c.upper;
        EXPECT_EQ(band.label, CString(L"label"));
        EXPECT_EQ(band.zoneLetter, L'B');
    }
    const LimitBand empty;
    EXPECT_EQ(empty.level, nullptr);
    EXPECT_TRUE(empty.range.IsEmpty());
}

TEST(JsonMembers, TypedMembersOrTheirFallback)
{
    Json::Value object;
    object["n"] = 5;
    object["neg"] = -5;
    object["s"] = "text";
    EXPECT_EQ(json_uint_member(object, "n", 9), 5u);
    // A negative number does not fit an unsigned result, so the fallback 9 comes back instead of a
    // wrapped value.
    EXPECT_EQ(json_uint_member(object, "neg", 9), 9u);
    EXPECT_EQ(json_uint_member(object, std::string("s"), 9), 9u);
    // A value that is not an object also yields the fallback, so callers need not check the type
    // first. Both functions take the key as a literal or as a std::string.
    EXPECT_EQ(json_uint_member(Json::Value(3), "n", 9), 9u);
    EXPECT_EQ(json_string_member(object, "s", "x"), "text");
    EXPECT_EQ(json_string_member(object, std::string("n"), "x"), "x");
    EXPECT_EQ(json_string_member(object, "missing", "x"), "x");
}
