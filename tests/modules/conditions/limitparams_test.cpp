// The rows of the limits documents: validation before storing and warnings
// after, the value types' reading, texts and equality, array element rows,
// command rows, the label table and the text helpers.

#include "modules/conditions/limitparams.h"

#include <gtest/gtest.h>

#include <functional>

#include <json/json.h>

#include "files/utilserror.h"
#include "model/project/alarms.h"
#include "tests/files/utils_testutil.h"

// Inside the namespace, so that the rows of the limits documents win over
// the core's parameter classes of the same names.
namespace k7700::Ex
{

namespace
{

// Builds a rule with one interval that is open at both ends, so the bounds themselves lie outside
// it.
std::unique_ptr<Validator<float>> interval(float lower, float upper, const wchar_t* message)
{
    auto rule = std::make_unique<Validator<float>>();
    rule->message = message;
    rule->elements.push_back(std::make_shared<ValidIntervalOpenedOpened<float>>(lower, upper));
    return rule;
}

} // namespace

// Set works in a fixed order: the acceptance rule is checked first and a refusal leaves the object
// untouched; then the value is stored, and only after that can the warning rule throw. A caller
// that catches a Warning therefore already has the new value in the object, while one that catches
// an Error still has the old one.
TEST(LimitParams, SetRefusesBeforeAndWarnsAfterStoring)
{
    ParamLimVal row;
    row.SetAcceptance(interval(2.0f, 5.0f, L"out of order"));
    row.SetWarning(interval(4.0f, 5.0f, L"close to the next"));
    Json::Value object;
    object["lim_vals"] = 3.0;
    const Json::Value before = object;

    struct Case {
        Json::Value value;
        const wchar_t* error;
    };
    // 2.0 and 5.0 fail because the interval excludes its bounds. The other three fail on their
    // JSON type with a different message: the text "3" is refused even though the number 3 would
    // be accepted.
    const Case refused[] = {
        {2.0, L"out of order"},  {5.0, L"out of order"},   {Json::Value(), L"invalid value"},
        {"3", L"invalid value"}, {true, L"invalid value"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.value.toStyledString());
        try {
            row.Set(object, c.value);
            // Reached when Set returns without throwing, which would otherwise pass unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.Message(), CString(c.error));
            EXPECT_EQ(e.GetKind(), 1);
        }
        EXPECT_EQ(object, before);
    }
    // IsValid applies the same acceptance rule without needing an object or throwing.
    EXPECT_FALSE(row.IsValid(2.0));
    EXPECT_TRUE(row.IsValid(2.5));

    try {
        // 4.5 lies inside both intervals, so it is accepted, stored and then reported. The check
        // after the catch confirms that it was kept.
        row.Set(object, 4.5);
        ADD_FAILURE() << "no warning";
    } catch (const Warning& w) {
        EXPECT_EQ(w.Message(), CString(L"close to the next"));
        EXPECT_EQ(w.GetKind(), 0);
    }
    EXPECT_EQ(object["lim_vals"].asDouble(), 4.5);

    // The warning is caught as the core's exceptions are, with its text.
    try {
        row.Set(object, 4.25);
    } catch (const Exceptions::Exception& e) {
        CString message;
        EXPECT_EQ(e.GetMessage(message), CString(L"close to the next"));
    }

    // A rule without elements refuses everything.
    auto none = std::make_unique<Validator<float>>();
    none->message = L"never";
    row.SetAcceptance(std::move(none));
    EXPECT_THROW(row.Set(object, 3.0), Error);
}

TEST(LimitParams, TheErrorReporterShowsRefusalsAndWarnings)
{
    ParamLimVal row;
    row.SetAcceptance(interval(2.0f, 5.0f, L"out of order"));
    row.SetWarning(interval(4.0f, 5.0f, L"close to the next"));
    Json::Value object;
    // Records the message boxes in place of a user, so it has to exist before the reporter runs.
    RecordingMessageBox box;
    utils::RunReportingErrors([&] { row.Set(object, 9.0); });
    // Unlike the refused 9.0, this value stays in the object although a message is shown for it.
    utils::RunReportingErrors([&] { row.Set(object, 4.5); });
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].text, L"Error");
    EXPECT_EQ(box.shown[0].detail, L"out of order");
    EXPECT_EQ(box.shown[1].text, L"Warning");
    EXPECT_EQ(box.shown[1].detail, L"close to the next");
    EXPECT_EQ(object["lim_vals"].asDouble(), 4.5);
}

TEST(LimitParams, TextsAndDefaultsOfTheMembers)
{
    ParamLimitsType type;
    ParamMachineGroup group;
    ParamMachineFoundation foundation;
    ParamBrenkLimitsCoef coef;
    ParamColor colour;
    const Json::Value empty(Json::objectValue);
    EXPECT_EQ(type.ToText(type.Get(empty)), CString(L"none"));
    // The stored key and the text shown differ here. Documents hold "iso10816", so changing the
    // displayed name must not change the key.
    EXPECT_EQ(type.ToText("iso10816"), CString(L"ISO 20816"));
    EXPECT_EQ(type.GetLabel(), CString(L"Type"));
    EXPECT_EQ(group.ToText(group.Get(empty)), CString(L"1"));
    EXPECT_EQ(group.GetValues().size(), 4u);
    EXPECT_EQ(foundation.ToText("flexible"), CString(L"flexible"));
    EXPECT_EQ(coef.ToText(1.0), CString(L"1"));
    // The text keeps six significant digits, so reading it back would give 1234570 and not the
    // stored 1234567.
    EXPECT_EQ(coef.ToText(1234567.0), CString(L"1.23457e+06"));
    EXPECT_TRUE(coef.textEntry);
    EXPECT_EQ(colour.ToText("#009900"), CString(L"#009900"));
    EXPECT_EQ(colour.GetLabel(), CString(L"color"));
    // A float row parses typed text; "abc" is 0.
    EXPECT_EQ(coef.FromText(L"2.5x").asDouble(), 2.5);
    EXPECT_EQ(coef.FromText(L"abc").asDouble(), 0.0);
    EXPECT_EQ(group.FromText(L"3").asUInt(), 3u);
    EXPECT_EQ(group.FromText(L"x").asUInt(), 0u);
    // Equality by meaning.
    EXPECT_TRUE(group.Equal(Json::Value(2), Json::Value(2u)));
    // JsonCpp's own comparison treats values of different number types as unequal, so the integer
    // 2 and the real 2.0 need the row's Equal.
    EXPECT_TRUE(coef.Equal(Json::Value(2), Json::Value(2.0)));
    EXPECT_FALSE(coef.Equal(Json::Value(2.0), Json::Value(2.5)));
}

TEST(LimitParams, UnitRowsAlwaysRead)
{
    ParamLimUnit row;
    Json::Value object;
    // Text that is no known unit is kept as a user unit and comes back unchanged, so typed text is
    // not refused.
    row.SetText(object, L"bar?");
    Unit stored;
    stored.FromJson(object["lim_unit"]);
    EXPECT_TRUE(stored.IsUser());
    EXPECT_EQ(row.ToText(object["lim_unit"]), CString(L"bar?"));
    EXPECT_TRUE(row.IsValid(Json::Value(17)));
    Json::Value mm;
    units::mm_s.ToJson(mm);
    EXPECT_EQ(row.ToText(mm), CString(units::mm_s.ToString()));
}

TEST(LimitParams, ArrayElementRows)
{
    auto limit = std::make_shared<ParamLimVal>();
    limit->SetAcceptance(interval(1.0f, 9.0f, L"order"));
    // The index counts from 0, while the key and the label count from 1. Both rows share one limit
    // row and so its acceptance rule.
    const ParamInArray first(limit, 0);
    const ParamInArray third(limit, 2);
    EXPECT_EQ(first.GetKey(), "lim_vals 1");
    EXPECT_EQ(first.GetLabel(), CString(L"Limit Value 1"));
    EXPECT_EQ(third.GetLabel(), CString(L"Limit Value 3"));

    Json::Value object;
    EXPECT_TRUE(third.Get(object).isNull());
    // Writing index 2 into an empty object creates an array of three, in which JsonCpp leaves the
    // skipped elements null. Readers of the array have to expect such gaps.
    third.Set(object, 4.0);
    ASSERT_EQ(object["lim_vals"].size(), 3u);
    EXPECT_TRUE(object["lim_vals"][0].isNull());
    EXPECT_EQ(third.Get(object).asDouble(), 4.0);
    // The rule of the wrapped row also guards single elements: 10.0 lies outside 1 to 9, and
    // element 0 stays null.
    EXPECT_THROW(first.Set(object, 10.0), Error);
    EXPECT_TRUE(object["lim_vals"][0].isNull());
}

TEST(LimitParams, CommandRowsRunTheirAction)
{
    std::wstring typed;
    // The action receives the object and the typed text and decides itself what to write. It
    // captures typed by reference, so that variable must outlive the row.
    ActionOnUserEntry row("add_limit", [&typed](Json::Value& object, const std::wstring& text) {
        typed = text;
        object["ran"] = true;
    });
    EXPECT_TRUE(row.textEntry);
    EXPECT_TRUE(row.GetDefault().isNull());
    EXPECT_TRUE(row.IsValid(Json::Value("anything")));
    EXPECT_EQ(row.GetLabel(), CString(L"Add Limit Value"));
    Json::Value object;
    row.SetText(object, L"3.5");
    EXPECT_EQ(typed, L"3.5");
    EXPECT_TRUE(object["ran"].asBool());
    ActionOnUserEntry empty("x", nullptr);
    // A row built without an action can be created, but running it calls an empty std::function,
    // which throws.
    EXPECT_THROW(empty.SetText(object, L""), std::bad_function_call);
}

// The built-in list, each entry written through the rows of its members:
// unsigned ids and severities, the colours in COLORREF byte order.
TEST(LimitParams, TheBuiltInAlarmListHoldsTheFourLevels)
{
    const Json::Value alarms = k7700::default_alarm_list();
    Json::Value expected;
    Json::CharReaderBuilder builder;
    std::string errors;
    // COLORREF keeps red in its lowest byte, so these texts read blue, green, red: "#0000FF" is
    // pure red and "#00F0FF" is yellow, not cyan.
    const std::string text = R"([
        {"id": 1, "severity": 1, "color": "#009900", "name": "Ok"},
        {"id": 2, "severity": 2, "color": "#00F0FF", "name": "Warning"},
        {"id": 3, "severity": 3, "color": "#0099FF", "name": "Alert"},
        {"id": 4, "severity": 4, "color": "#0000FF", "name": "Danger"}])";
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &expected, &errors)) << errors;
    // Compared as text: the parser reads small numbers as signed.
    EXPECT_EQ(alarms.toStyledString(), expected.toStyledString());
    for (const Json::Value& entry : alarms) {
        EXPECT_TRUE(entry["id"].isUInt());
        EXPECT_TRUE(entry["severity"].isUInt());
    }
    // The alarm row of an item's limits offers them by severity, Ok first.
    const ParamAlarm row(alarms);
    EXPECT_EQ(row.Allowed(), (std::vector<unsigned>{1, 2, 3, 4}));
}

TEST(LimitParams, AlarmRowsFollowSeverity)
{
    Json::Value alarms = k7700::default_alarm_list();
    Json::Value custom(Json::objectValue);
    custom["id"] = 7;
    custom["name"] = "Mine";
    alarms.append(custom); // no severity: sorts first
    const ParamAlarm row(alarms);
    ASSERT_EQ(row.Allowed(), (std::vector<unsigned>{7, 1, 2, 3, 4}));
    // The default is the first allowed id, so an alarm that sorts first also becomes the default.
    // Without any alarms it is 0, as the last check shows.
    EXPECT_EQ(row.GetDefault().asUInt(), 7u);
    EXPECT_EQ(row.ToText(4), CString(L"Danger"));
    EXPECT_EQ(row.ToText(7), CString(L"Mine"));
    EXPECT_EQ(row.ToText(99), CString(L"???"));
    EXPECT_EQ(ParamAlarm(Json::Value()).GetDefault().asUInt(), 0u);
}

TEST(LimitParams, MachineClassOfTheLimits)
{
    Json::Value limits;
    // Missing members are errors here and are not replaced by the defaults that the rows' Get
    // returns.
    EXPECT_THROW(ParamMachineGroup::Read(limits), Error);
    EXPECT_THROW(ParamMachineFoundation::ReadIndex(limits), Error);
    limits["mach_grp"] = 3;
    limits["mach_fnd"] = "flexible";
    EXPECT_EQ(ParamMachineGroup::Read(limits), 3u);
    // The foundation is stored as text but read as its position among the choices, so their order
    // matters to callers.
    EXPECT_EQ(ParamMachineFoundation::ReadIndex(limits), 1u);
    // The group must be a number, so the text "3" is refused, and "soft" is not one of the
    // foundations.
    limits["mach_grp"] = "3";
    limits["mach_fnd"] = "soft";
    EXPECT_THROW(ParamMachineGroup::Read(limits), Error);
    EXPECT_THROW(ParamMachineFoundation::ReadIndex(limits), Error);
}

TEST(LimitParams, TextHelpers)
{
    EXPECT_EQ(number_key(12), "12");
    Json::Value object;
    json_set_numbered(object, 5, "five");
    EXPECT_EQ(json_get_numbered(object, 5).asString(), "five");
    EXPECT_TRUE(json_get_numbered(object, 6).isNull());
    object["nested"]["in"] = 1;
    bool removed = false;
    // The flag reports whether something was removed. It stays false for a missing member and is
    // reset before the next removal, so that an earlier true cannot hide a failure.
    json_remove_nested(object, "nested", "out", removed);
    EXPECT_FALSE(removed);
    json_remove_nested(object, "nested", "in", removed);
    EXPECT_TRUE(removed);
    removed = false;
    json_remove_member(object, "5", removed);
    EXPECT_TRUE(removed);
    EXPECT_FALSE(object.isMember("5"));
    // A negative number does not fit an unsigned value, so the fallback 9 is returned and nothing
    // wraps around.
    EXPECT_EQ(json_uint_or(Json::Value(-1), 9), 9u);
    EXPECT_EQ(json_uint_or(Json::Value(4), 9), 4u);

    EXPECT_EQ(utf8_text("\xC3\xA9t\xC3\xA9"), CString(L"\u00E9t\u00E9"));
    EXPECT_EQ(utf8_text("\xE9t\xE9"), CString(L"\u00E9t\u00E9")); // ANSI
    EXPECT_EQ(Ex::to_wide("\xE9"), std::wstring(1, wchar_t(0xE9)));
    EXPECT_EQ(utf8_to_wstring("\xE9"), L"\u00E9");
    EXPECT_EQ(Ex::to_utf8(L"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(Ex::to_utf8(std::wstring(1, wchar_t(0xD800))), "???");
    // Leading blanks are skipped and reading stops at the first character that is not part of the
    // number: 2.5e1 is 25 and the unit is ignored.
    EXPECT_EQ(text_to_float(L" 2.5e1 mm"), 25.0f);
    EXPECT_EQ(text_to_float(L"mm"), 0.0f);
    EXPECT_EQ(LabelTable::Lookup("MsgIsoSelGrpWrn"), CString(L"The Machine Group is not defined"));
    EXPECT_EQ(LabelTable::Lookup("names"), CString(L"names"));
}

} // namespace k7700::Ex
