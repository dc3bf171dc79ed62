// The limits set-up of one item: rows by type and limit count, the
// normalising of the stored object, unit conversion on opening, adding and
// deleting limits, and the document's text round trip.

#include "modules/conditions/limitssetup.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include "core/base/json.h"
#include "model/project/alarms.h"
#include "modules/conditions/limitparams.h"
#include "modules/conditions/limitschecker.h"
#include "tests/support/wideband_record.h"

// Inside the namespace, so that the rows of the limits documents win over
// the core's parameter classes of the same names.
namespace k7700::Ex
{

namespace
{

// Opens limit objects in a LimitsSetup and checks the rows it offers and the object it leaves
// behind. The constructor takes the item, the alarm list, the measurement record and an optional
// machine class; Load() then returns the rows, and changes go through rows or AddLimit() and
// DeleteLimit() into the object that Limits() returns. The last test writes that object into a
// document and reads it back through a limits checker, which ties the stored form to its consumer.
Json::Value numbers(std::initializer_list<double> values)
{
    Json::Value array(Json::arrayValue);
    for (double v : values)
        array.append(v);
    return array;
}

// jsoncpp compares the number type as well as the value, so 1 as int is not equal to 1 as
// unsigned. The ids are therefore built as unsigned, and numbers() builds doubles.
Json::Value ids(std::initializer_list<unsigned> values)
{
    Json::Value array(Json::arrayValue);
    for (unsigned v : values)
        array.append(v);
    return array;
}

// Collecting the labels first lets one comparison check count, order and text of the rows.
std::vector<std::wstring> labels(const std::vector<std::shared_ptr<Param>>& rows)
{
    std::vector<std::wstring> out;
    for (const auto& row : rows)
        out.push_back(row->GetLabel().str());
    return out;
}

class LimitsSetupTest : public testing::Test
{
  protected:
    LimitsSetupTest() { alarms = k7700::default_alarm_list(); }

    // The unit is mm/s like that of `velocity`, so opening with that record leaves the numbers
    // alone. Only a record in another unit makes the set-up convert them.
    Json::Value UserLimits(Json::Value values, Json::Value alarmIds) const
    {
        Json::Value item;
        item["type"] = "user";
        item["lim_vals"] = std::move(values);
        item["alarm_ids"] = std::move(alarmIds);
        units::mm_s.ToJson(item["lim_unit"]);
        return item;
    }

    Json::Value alarms;
    const DataCellTypeParam velocity = kr7test::wideband_record(units::mm_s, 10.0f, 1000.0f);
};

} // namespace

TEST_F(LimitsSetupTest, UserRowsInDisplayOrder)
{
    LimitsSetup setup(UserLimits(numbers({2.0, 4.5}), ids({1, 2, 4})), alarms, velocity, nullptr);
    const auto rows = setup.Load(false);
    // Limit i (from 0) is at row 3 + 2i, between the alarm of the band below it and that of the
    // band above. The row indexes used in these tests depend on this order.
    EXPECT_EQ(labels(rows),
              (std::vector<std::wstring>{L"Type", L"Unit", L"Alarm 1", L"Limit Value 1", L"Alarm 2",
                                         L"Limit Value 2", L"Alarm 3", L"Add Limit Value"}));
    // Each limit row lies strictly between its neighbours.
    Json::Value& limits = setup.Limits();
    EXPECT_THROW(rows[3]->Set(limits, 4.5), Error);
    EXPECT_THROW(rows[5]->Set(limits, 2.0), Error);
    EXPECT_THROW(rows[3]->Set(limits, 0.0), Error); // below the smallest positive float
    // The last limit has no upper neighbour, so even 1e30 is accepted.
    rows[5]->Set(limits, 1e30);
    EXPECT_EQ(limits["lim_vals"][1].asDouble(), 1e30);
    EXPECT_EQ(rows[3]->actions.size(), 1u);
    EXPECT_EQ(rows[3]->actions[0].label, CString(L"delete"));
    EXPECT_EQ(rows[3]->textEntryLabel, CString(L"edit"));

    // Read-only: no add row, the delete actions remain.
    LimitsSetup readOnly(UserLimits(numbers({2.0, 4.5}), ids({1, 2, 4})), alarms, velocity, nullptr);
    const auto shown = readOnly.Load(true);
    EXPECT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[3]->actions.size(), 1u);
}

TEST_F(LimitsSetupTest, AddAndDeleteLimits)
{
    LimitsSetup setup(UserLimits(numbers({2.0, 4.5}), ids({1, 2, 4})), alarms, velocity, nullptr);
    Json::Value& limits = setup.Limits();
    struct Step {
        const char* what;
        std::function<void()> action;
        Json::Value values;
        Json::Value alarmIds;
    };
    // The steps build on each other and cannot be reordered. Adding splits a band: the lower part
    // keeps its id and the upper part gets the next one, with 4 staying 4, so 3.0 turns 1, 2, 4
    // into 1, 2, 3, 4. Deleting limit i removes the id of the band above it, at index i + 1. An
    // equal limit may be added, and a text that is no number counts as 0.0.
    const Step steps[] = {
        {"add 3.0", [&] { setup.AddLimit(limits, 3.0f); }, numbers({2.0, 3.0, 4.5}), ids({1, 2, 3, 4})},
        {"add equal to a limit", [&] { setup.AddLimit(limits, 3.0f); }, numbers({2.0, 3.0, 3.0, 4.5}),
         ids({1, 2, 3, 4, 4})},
        {"delete limit 1", [&] { setup.DeleteLimit(limits, 1); }, numbers({2.0, 3.0, 4.5}),
         ids({1, 2, 4, 4})},
        {"add above all", [&] { setup.AddLimitText(limits, L"9"); }, numbers({2.0, 3.0, 4.5, 9.0}),
         ids({1, 2, 4, 4, 4})},
        {"add an unparsable text", [&] { setup.AddLimitText(limits, L"abc"); },
         numbers({0.0, 2.0, 3.0, 4.5, 9.0}), ids({1, 2, 2, 4, 4, 4})},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        EXPECT_EQ(limits["lim_vals"], step.values);
        EXPECT_EQ(limits["alarm_ids"], step.alarmIds);
    }
    // The rows follow the new count; the delete action of a row removes it.
    auto rows = setup.Load(false);
    // Type and Unit, the first alarm, a limit and an alarm for each of the five limits, and the
    // add row: 14.
    EXPECT_EQ(rows.size(), 2u + 1u + 2u * 5u + 1u);
    // Row 3 is the first limit, the 0.0 that came from the unparsable text.
    rows[3]->actions[0].action(limits);
    EXPECT_EQ(limits["lim_vals"], numbers({2.0, 3.0, 4.5, 9.0}));
    EXPECT_EQ(limits["alarm_ids"], ids({1, 2, 4, 4, 4}));

    LimitsSetup fresh(UserLimits(numbers({2.0, 4.5}), ids({1, 2, 4})), alarms, velocity, nullptr);
    fresh.DeleteLimit(fresh.Limits(), 0);
    EXPECT_EQ(fresh.Limits()["lim_vals"], numbers({4.5}));
    EXPECT_EQ(fresh.Limits()["alarm_ids"], ids({1, 4}));
}

TEST_F(LimitsSetupTest, OpeningConvertsIntoTheMeasurementUnit)
{
    const DataCellTypeParam metres = kr7test::wideband_record(units::m_s, 10.0f, 1000.0f);
    LimitsSetup setup(UserLimits(numbers({2.0, 4.5}), ids({1, 2, 4})), alarms, metres, nullptr);
    const Json::Value& limits = setup.Limits();
    // 2 mm/s is 0.002 m/s. The stored unit has to change together with the values, or the next
    // opening would convert them again.
    EXPECT_FLOAT_EQ(limits["lim_vals"][0].asFloat(), 0.002f);
    EXPECT_FLOAT_EQ(limits["lim_vals"][1].asFloat(), 0.0045f);
    Unit stored;
    stored.FromJson(limits["lim_unit"]);
    EXPECT_EQ(stored, units::m_s);
    // The unit row offers the units that convert to the measurement's.
    const auto rows = setup.Load(false);
    // Row 1 is the unit row. The measurement's own unit is among those offered.
    const std::vector<Json::Value> offered = rows[1]->GetValues();
    ASSERT_EQ(offered.size(), 3u); // mm/s, m/s, ips
    Unit first;
    first.FromJson(offered[0]);
    EXPECT_EQ(first, units::mm_s);
}

TEST_F(LimitsSetupTest, RowsByTypeAndNormalising)
{
    struct Case {
        const char* what;
        Json::Value item;
        DataCellTypeParam record;
        bool machineClass;
        std::vector<std::wstring> rows;
        const char* storedType;
    };
    Json::Value iso;
    iso["type"] = "iso10816";
    // The borders and ids are put into the zone item on purpose, so that their removal can be seen
    // after loading.
    iso["lim_vals"] = numbers({1.0});
    iso["alarm_ids"] = ids({1, 2});
    Json::Value brenk;
    brenk["type"] = "brenk";
    Json::Value unknown;
    unknown["type"] = "zones";
    Json::Value emptyUser;
    emptyUser["type"] = "user";
    const DataCellTypeParam narrow = kr7test::wideband_record(units::mm_s, 10.0f, 500.0f);
    // Group and Foundation are offered only when no class is passed in. The range up to 500 allows
    // neither zones nor speed limits, and such an item is stored as "none". A user item without
    // limits still has one band, so it gets the single id 1.
    const Case cases[] = {
        {"iso, own class made", iso, velocity, false, {L"Type", L"Group", L"Foundation"}, "iso10816"},
        {"iso, machine's class", iso, velocity, true, {L"Type"}, "iso10816"},
        {"brenk", brenk, velocity, false, {L"Type", L"Limits Multiplier"}, "brenk"},
        {"brenk not allowed", brenk, narrow, false, {L"Type"}, "none"},
        {"iso not allowed", iso, narrow, false, {L"Type"}, "none"},
        {"unknown type", unknown, velocity, false, {L"Type"}, "none"},
        {"user without limits",
         emptyUser,
         velocity,
         false,
         {L"Type", L"Unit", L"Alarm 1", L"Add Limit Value"},
         "user"},
    };
    MachineClass group2;
    group2.group = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LimitsSetup setup(c.item, alarms, c.record, c.machineClass ? &group2 : nullptr);
        // Load() runs before the stored object is examined, so the checks below see the state
        // after both construction and loading.
        EXPECT_EQ(labels(setup.Load(false)), c.rows);
        const Json::Value& limits = setup.Limits();
        EXPECT_EQ(limits["type"].asString(), c.storedType);
        if (std::string(c.storedType) != "user") {
            EXPECT_FALSE(limits.isMember("lim_vals"));
            EXPECT_FALSE(limits.isMember("alarm_ids"));
        } else {
            EXPECT_EQ(limits["alarm_ids"], ids({1}));
        }
    }
    // With no class from outside, the item receives its own: group 1 on a rigid foundation.
    LimitsSetup made(iso, alarms, velocity, nullptr);
    made.Load(false);
    EXPECT_EQ(made.Limits()["mach_grp"].asUInt(), 1u);
    EXPECT_EQ(made.Limits()["mach_fnd"].asString(), "rigid");
}

TEST_F(LimitsSetupTest, TypeRowRefusesAndWarns)
{
    MachineClass noGroup;
    Json::Value item;
    LimitsSetup setup(item, alarms, kr7test::wideband_record(units::gAcc, 500.0f, 16000.0f), &noGroup);
    const auto rows = setup.Load(false);
    Json::Value& limits = setup.Limits();
    // The list is not shortened for the measurement: it has four types although "iso10816" is
    // refused for an acceleration.
    EXPECT_EQ(rows[0]->GetValues().size(), 4u);
    EXPECT_TRUE(rows[0]->IsValid("brenk"));
    EXPECT_FALSE(rows[0]->IsValid("iso10816"));
    EXPECT_THROW(rows[0]->Set(limits, "iso10816"), Error);

    LimitsSetup isoSetup(item, alarms, velocity, &noGroup);
    const auto isoRows = isoSetup.Load(false);
    // The warning comes after the type has been stored, unlike an Error, which refuses the value.
    // EXPECT_THROW could not check the message, hence the try block.
    try {
        isoRows[0]->Set(isoSetup.Limits(), "iso10816");
        ADD_FAILURE() << "no warning";
    } catch (const Warning& w) {
        EXPECT_EQ(w.Message(), CString(L"The Machine Group is not defined"));
    }
    EXPECT_EQ(isoSetup.Limits()["type"].asString(), "iso10816");
}

TEST_F(LimitsSetupTest, DocumentRoundTripAndDamagedText)
{
    LimitsSetup setup(UserLimits(numbers({2.0, 4.5}), ids({1, 2, 4})), alarms, velocity, nullptr);
    setup.Load(false);
    setup.AddLimit(setup.Limits(), 3.0f);
    Json::Value document;
    document["limits"]["alarms"] = alarms;
    // The key must match the item number given to CreateLimitsChecker() below.
    document["limits"]["12"] = setup.Limits();
    document["borders"]["12"]["names"].append("curve.ref");

    Json::Value read;
    std::string errors;
    const std::string text = json_to_string(document);
    ASSERT_TRUE(json_parse_text(errors, text.data(), text.data() + text.size(), read)) << errors;
    // The texts are compared and not the values, because parsing can turn an unsigned id into a
    // signed one, which jsoncpp treats as different.
    EXPECT_EQ(json_to_string(read), text);
    AlarmTable table(0);
    auto checker = CreateLimitsChecker(&read, 12, velocity, nullptr, table);
    ASSERT_EQ(checker->GetBorders().size(), 3u);
    // Adding 3.0 made the ids 1, 2, 3, 4, so 3.5 lies in the third band, with id 3.
    EXPECT_EQ(checker->Evaluate(3.5, 0.0).level->name, CString(L"Alert"));

    // Half of the text leaves its objects unclosed, so the parser has to refuse it and give a
    // reason.
    const std::string damaged = text.substr(0, text.size() / 2);
    Json::Value refused;
    EXPECT_FALSE(json_parse_text(errors, damaged.data(), damaged.data() + damaged.size(), refused));
    EXPECT_FALSE(errors.empty());
}

} // namespace k7700::Ex
