/*
 * Checks how alarm lists given as JSON are sorted by severity, indexed by id and offered as the
 * choices of a parameter. The tests turn literal arrays into values with parse and hand them to
 * the list helpers or to ParamAlarm. Elements without a usable id keep their place in the sorted
 * list but are passed over when ids are collected, and the later of two alarms with the same id
 * wins in the map.
 */
#include "model/project/alarms.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <json/reader.h>

namespace
{

using namespace k7700;

// A parse error is reported with EXPECT_TRUE because the ASSERT macros need a function returning
// void; the test then goes on with whatever value is there.
Json::Value parse(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

TEST(Alarms, ListHelpersSkipUnreadableElements)
{
    const Json::Value alarms = parse(R"([
        {"id": 7, "severity": 3, "name": "c"},
        {"id": "x", "severity": 1, "name": "bad id"},
        {"id": 5, "severity": 2, "name": "b"},
        {"id": 7, "severity": 9, "name": "c again"},
        3])");
    std::vector<Json::Value> sorted;
    SortBySeverity(sorted, alarms, "severity");
    // The bare number 3 has no severity and sorts to the front, which puts "bad id" with severity
    // 1 at index 1.
    ASSERT_EQ(sorted.size(), 5u);
    EXPECT_EQ(sorted[1]["name"].asString(), "bad id");
    EXPECT_EQ(sorted.back()["name"].asString(), "c again");
    EXPECT_EQ(FirstAlarmId(sorted), 5u); // the bad id and the number are skipped

    std::map<uint32_t, Json::Value> byId;
    AlarmsById(byId, alarms);
    ASSERT_EQ(byId.size(), 2u);
    EXPECT_EQ(FindAlarm(byId, 7)["name"].asString(), "c again");
    EXPECT_TRUE(FindAlarm(byId, 1).isNull());
    EXPECT_EQ(CollectIds(alarms, "id"), (std::vector<uint32_t>{7, 5, 7}));
    EXPECT_TRUE(CollectIds(Json::Value(), "id").empty());
    EXPECT_EQ(FirstAlarmId({}), 0u);
}

TEST(Alarms, ParamOffersIdsInSeverityOrder)
{
    const ParamAlarm param(parse(R"([
        {"id": 30, "severity": 3, "name": "three"},
        {"id": 10, "severity": 1, "name": "one"},
        {"id": 20, "severity": 2}])"));
    EXPECT_EQ(param.Key(), "alarm_ids");
    EXPECT_EQ(param.AllowedValues(), (std::vector<uint32_t>{10, 20, 30}));
    EXPECT_EQ(param.Value(), 10u);
    struct Case {
        Json::Value value;
        std::wstring text;
    };
    const std::vector<Case> cases = {
        {Json::Value(30), L"three"}, {Json::Value(20), L""},      {Json::Value(99), L"???"},
        {Json::Value(-1), L"???"},   {Json::Value("10"), L"???"},
    };
    for (const Case& c : cases) {
        std::wstring text;
        param.GetValueText(text, c.value);
        EXPECT_EQ(text, c.text) << c.value.toStyledString();
    }
    EXPECT_EQ(ParamAlarm(Json::Value()).Value(), 0u);
}

} // namespace
