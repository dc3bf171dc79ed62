// The JSON forms of the spectrum and Sorvu-point parameter records.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "core/base/json.h"
#include "model/celltype/datacelltype.h"
#include "tests/support/json_testutil.h"

using namespace k7700;

namespace
{

// Turns a JSON text into a value that FromJson can read. Whatever json_parse may return is not
// looked at, so the texts passed in here have to be well-formed JSON themselves.
Json::Value parse(const std::string& text)
{
    Json::Value value;
    json_parse(text, value);
    return value;
}

// Moves a wide choice of fields off their defaults, so that one dropped on the way out or back
// shows up as its default value in the comparison. The field full stays at its default, false,
// which together with truezoom makes the spectrum a zoomed one; that is why fcenter takes part in
// the round trip.
SpecParams changed_spectrum()
{
    SpecParams spec = SpecParams::Default();
    spec.fmin = 2.5f;
    spec.fmax = 6400.0f;
    spec.channel = 2;
    spec.lines = 3200;
    spec.overlap = 66;
    spec.window.type = SPEC_WIN_TRANSIENT;
    spec.window.shift_ms = 3.0f;
    spec.window.length_ms = 40.0f;
    spec.unit = units::gAcc;
    spec.avgtype = SPEC_AVG_EX_TIME_SYNCHRO;
    spec.avgnum = 300;
    spec.truezoom = true;
    spec.fcenter = 2000.0f;
    // JSON has no literal for an infinite number, so this field also tests how the writer and
    // reader carry one.
    spec.fs = std::numeric_limits<float>::infinity();
    return spec;
}

// The fields the JSON form carries (not the size words, not avgnumLegacy).
void expect_same_spectrum(const SpecParams& a, const SpecParams& b)
{
    // Numbers are compared exactly, not within a tolerance, so the JSON text has to bring a float
    // back unchanged. Infinity equals itself here, which lets fs be compared like the others.
    EXPECT_EQ(a.fmin, b.fmin);
    EXPECT_EQ(a.fmax, b.fmax);
    EXPECT_EQ(a.channel, b.channel);
    EXPECT_EQ(a.channel2, b.channel2);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.overlap, b.overlap);
    EXPECT_TRUE(a.window.Equals(b.window));
    EXPECT_TRUE(a.window2.Equals(b.window2));
    EXPECT_EQ(a.unit, b.unit);
    EXPECT_EQ(a.avgtype, b.avgtype);
    EXPECT_EQ(a.avgnum, b.avgnum);
    EXPECT_EQ(a.truezoom, b.truezoom);
    // The form holds fcenter for a zoomed spectrum. Callers that compare another kind first copy
    // this field from one side to the other, or rely on both sides starting from the same
    // defaults.
    EXPECT_EQ(a.fcenter, b.fcenter);
    EXPECT_EQ(a.full, b.full);
    EXPECT_EQ(a.fs, b.fs);
}

} // namespace

TEST(DataCellJson, SpectrumRoundTrips)
{
    SpecParams spec = changed_spectrum();
    Json::Value value(Json::objectValue);
    spec.ToJson(value);
    // A spectrum without full uses the plain key; the numbered keys channel1 and channel2 belong
    // to the full form.
    EXPECT_TRUE(value.isMember("channel"));
    EXPECT_FALSE(value.isMember("channel1"));
    EXPECT_TRUE(value.isMember("fcenter"));
    EXPECT_EQ(value["avgnum"].asUInt(), 300u);

    SpecParams back = SpecParams::Default();
    // The JSON form does not carry this field. The 9 is planted to show that FromJson sets it to 1
    // by itself and does not keep what the target held.
    back.avgnumLegacy = 9;
    back.FromJson(value);
    expect_same_spectrum(back, spec);
    EXPECT_EQ(back.avgnumLegacy, 1);
}

TEST(DataCellJson, FullSpectrumWritesBothChannelsAndWindows)
{
    SpecParams spec = changed_spectrum();
    spec.full = true;
    spec.truezoom = false;
    spec.channel2 = 3;
    spec.window2.type = SPEC_WIN_FLAT_TOP;
    // The target already holds a window array, an unrelated key and a centre frequency. Writing a
    // full spectrum must add window1 and window2 beside them without clearing the object first.
    Json::Value value = parse(R"({"window": [1, 2], "keep": "me", "fcenter": 5})");
    spec.ToJson(value);
    EXPECT_EQ(value["channel1"].asUInt(), 2u);
    EXPECT_EQ(value["channel2"].asUInt(), 3u);
    EXPECT_EQ(value["window1"]["type"].asUInt(), 2u);
    EXPECT_EQ(value["window2"]["type"].asUInt(), 4u);
    EXPECT_EQ(value["keep"].asString(), "me"); // other keys stay
    EXPECT_EQ(value["fcenter"].asInt(), 5);    // not written without zoom

    // Both keys are left over from the starting text and were not written by ToJson. Without their
    // removal the reader would take fcenter as 5, and the check would no longer rest on the
    // writer's output alone.
    value.removeMember("window");
    value.removeMember("fcenter");
    SpecParams back = SpecParams::Default();
    back.FromJson(value);
    // With fcenter missing from the form, the reader keeps the default, so the expected record
    // takes that value before the comparison.
    spec.fcenter = back.fcenter;
    expect_same_spectrum(back, spec);
}

TEST(DataCellJson, ChannelAndWindowForms)
{
    // One JSON text and the four fields expected after reading it over the defaults, which are
    // channel 0, channel2 1 and window type 0 for both windows.
    struct Row {
        const char* json;
        uint8_t channel;
        uint8_t channel2;
        uint32_t window;
        uint32_t window2;
    };
    // A plain key may hold one value or an array of two, and numbered keys win over it: with
    // channel [2, 3] and channel1 6, the array first gives 2 and 3, then channel1 replaces the
    // first, leaving 6 and 3. A one-element array leaves the second field alone. The number 2.0
    // counts as a whole number, while 2.5 and -1 are refused, as is a bare number for a window.
    const Row rows[] = {
        {R"({"channel": [2, 3]})", 2, 3, 0, 0},
        {R"({"channel": 2})", 2, 1, 0, 0},
        {R"({"channel": [2], "channel2": 5})", 2, 5, 0, 0},
        {R"({"channel": [2, 3], "channel1": 6})", 6, 3, 0, 0},
        {R"({"channel": 2.0})", 2, 1, 0, 0},
        {R"({"channel": 2.5, "channel2": -1})", 0, 1, 0, 0},
        {R"({"window": [{"type": 3}, {"type": 4}]})", 0, 1, 3, 4},
        {R"({"window": {"type": 2}})", 0, 1, 2, 0},
        {R"({"window": [{"type": 3}], "window1": {"type": 1}, "window2": {"type": 2}})", 0, 1, 1, 2},
        {R"({"window": 4})", 0, 1, 0, 0},
    };
    for (const Row& row : rows) {
        SpecParams spec = SpecParams::Default();
        // The record is made anew for each row, so a 0 or 1 in the expected columns can also mean
        // that the key had no effect.
        spec.FromJson(parse(row.json));
        EXPECT_EQ(spec.channel, row.channel) << row.json;
        EXPECT_EQ(spec.channel2, row.channel2) << row.json;
        EXPECT_EQ(static_cast<uint32_t>(spec.window.type), row.window) << row.json;
        EXPECT_EQ(static_cast<uint32_t>(spec.window2.type), row.window2) << row.json;
    }
}

TEST(DataCellJson, KeysOfTheWrongKindLeaveTheirFields)
{
    SpecParams spec = SpecParams::Default();
    // Every key is present but most hold a kind their field cannot take: a text for a number, -4
    // for an unsigned count, 2.5 for a whole number. The texts Infinity and -Infinity are the
    // exception, since float fields accept them, at the top level as well as inside the window.
    spec.FromJson(parse(R"({"fmin": "ten", "lines": -4, "avgnum": 2.5, "truezoom": "yes", "fs": "Infinity",
                            "fmax": "-Infinity", "window": {"length_ms": "Infinity", "type": "x"}})"));
    EXPECT_EQ(spec.fmin, 10.0f);
    EXPECT_EQ(spec.lines, 1600u);
    EXPECT_EQ(spec.avgnum, 1u);
    EXPECT_FALSE(spec.truezoom);
    // std::isinf is true for both signs, so the sign is tested separately.
    EXPECT_TRUE(std::isinf(spec.fs) && spec.fs > 0);
    EXPECT_TRUE(std::isinf(spec.fmax) && spec.fmax < 0);
    // The unusable type keeps its default while length_ms in the same object is still applied: one
    // bad key does not void its neighbours.
    EXPECT_EQ(spec.window.type, SPEC_WIN_HANNING);
    EXPECT_TRUE(std::isinf(spec.window.length_ms));
}

TEST(DataCellJson, SorvuPointRoundTripsAndStartsFromItsDefaults)
{
    SorvuPointParams point = SorvuPointParams::Default();
    // Above 2147483647, the largest signed 32-bit value, so the id comes back right only if it is
    // handled as unsigned throughout.
    point.machine_id = 4000000000u;
    point.machine_part_id = 12;
    point.channel = 3;
    point.direction = POINT_DIRECTION_AXIAL;
    point.bearing_type = 7;
    point.machine_type = 8;
    point.machine_severity.warning = 4.5;
    point.bearing_severity.type = 1;
    point.bearing_severity.multiplier = std::numeric_limits<double>::infinity();
    point.vel_spec.lines = 800;
    // One nested spectrum is full and the other is not, so both key forms pass through a single
    // point. Neither is zoomed, so their fcenter is not written; it still compares equal because
    // the reader starts from the same point defaults.
    point.acc_spec.full = true;
    point.acc_spec.channel2 = 2;
    point.diagnostic_type = 5;
    point.vel_th = 2.5f;
    point.acc_th = -std::numeric_limits<float>::infinity();

    Json::Value value(Json::objectValue);
    point.ToJson(value);
    SorvuPointParams back = SorvuPointParams::Default();
    back.machine_type = 99;
    back.FromJson(value);
    EXPECT_EQ(back.machine_id, 4000000000u);
    EXPECT_EQ(back.machine_part_id, 12u);
    EXPECT_EQ(back.channel, 3);
    EXPECT_EQ(back.direction, POINT_DIRECTION_AXIAL);
    EXPECT_EQ(back.bearing_type, 7u);
    EXPECT_EQ(back.machine_type, 8u);
    EXPECT_EQ(back.machine_severity, point.machine_severity);
    EXPECT_EQ(back.bearing_severity, point.bearing_severity);
    expect_same_spectrum(back.vel_spec, point.vel_spec);
    expect_same_spectrum(back.acc_spec, point.acc_spec);
    EXPECT_EQ(back.diagnostic_type, 5u);
    EXPECT_EQ(back.vel_th, 2.5f);
    EXPECT_EQ(back.acc_th, point.acc_th);

    // Missing keys give the point's defaults; a partial spectrum applies
    // over the acceleration defaults.
    back.FromJson(parse(R"({"acc_spec": {"lines": 3200}, "machine_severity": {"danger": 9}})"));
    // The same target still holds the values of the first half, so falling back to defaults is
    // visible: machine_type goes from 8 to 0, the warning severity from 4.5 to 1.0 and the
    // velocity lines from 800 to 1600. In acc_spec the given 3200 lines replace the default 6400
    // while the rest stays.
    EXPECT_EQ(back.machine_type, 0u);
    EXPECT_EQ(back.acc_spec.lines, 3200u);
    EXPECT_EQ(back.acc_spec.fmax, 25600.0f);
    EXPECT_EQ(back.acc_spec.unit, units::gAcc);
    EXPECT_EQ(double(back.machine_severity.danger), 9.0);
    EXPECT_EQ(double(back.machine_severity.warning), 1.0);
    EXPECT_EQ(back.vel_spec.lines, 1600u);
}

// A record written over a JSON form whose nested-record keys hold numbers,
// texts or arrays (a damaged or foreign file) replaces those keys whole: the
// writer neither throws nor leaves the old value, and the form reads back.
TEST(DataCellJson, NestedRecordsReplaceKeysOfAnotherKind)
{
    // The helper sets truezoom, but full overrides it, so this spectrum is not zoomed and its
    // centre frequency of 2000 stays out of the form.
    SpecParams full = changed_spectrum();
    full.full = true;
    full.channel2 = 3;
    full.window2.type = SPEC_WIN_FLAT_TOP;
    SorvuPointParams point = SorvuPointParams::Default();
    point.machine_severity.warning = 4.5;
    point.vel_spec.lines = 800;
    point.acc_spec.window.type = SPEC_WIN_FLAT_TOP;

    // One kind of record to write: the keys under which it nests objects, the call that writes it
    // and the check that reads it back. The last two are stored functions because the record types
    // differ.
    struct Case {
        const char* record;
        std::vector<const char*> nestedKeys;
        std::function<void(Json::Value&)> write;
        std::function<void(const Json::Value&)> readsBack;
    };
    const Case cases[] = {
        {"spectrum",
         {"window", "unit"},
         [](Json::Value& v) { changed_spectrum().ToJson(v); },
         [](const Json::Value& v) {
             SpecParams back = SpecParams::Default();
             back.FromJson(v);
             expect_same_spectrum(back, changed_spectrum());
         }},
        {"full spectrum",
         {"window1", "window2", "unit"},
         [&](Json::Value& v) { full.ToJson(v); },
         [&](const Json::Value& v) {
             SpecParams back = SpecParams::Default();
             back.FromJson(v);
             back.fcenter = full.fcenter; // not written without zoom
             expect_same_spectrum(back, full);
         }},
        {"Sorvu point",
         {"machine_severity", "bearing_severity", "vel_spec", "acc_spec"},
         [&](Json::Value& v) { point.ToJson(v); },
         [&](const Json::Value& v) {
             SorvuPointParams back = SorvuPointParams::Default();
             back.FromJson(v);
             EXPECT_EQ(back.machine_severity, point.machine_severity);
             expect_same_spectrum(back.vel_spec, point.vel_spec);
             expect_same_spectrum(back.acc_spec, point.acc_spec);
         }},
    };
    for (const Case& c : cases) {
        for (const Json::Value& before : jsontest::values_not_objects()) {
            SCOPED_TRACE(testing::Message() << c.record << " over " << json_to_string(before));
            Json::Value value(Json::objectValue);
            // All nested keys are spoilt at once before the write, so the writer meets the wrong
            // kind at every one of them in a single pass.
            for (const char* key : c.nestedKeys)
                value[key] = before;
            // JsonCpp throws when a member is looked up by name in a value that is neither null
            // nor an object, so a writer that descends into the old value would fail here. ASSERT
            // ends the test at that point, since the checks below need a written form.
            ASSERT_NO_THROW(c.write(value));
            for (const char* key : c.nestedKeys)
                EXPECT_TRUE(value[key].isObject()) << key;
            c.readsBack(value);
        }
    }
}
