// Sensor, DC-sensor and tacho records: stored forms against hand-built bytes,
// JSON forms, the sensor library, comparisons and derived values.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/base/json.h"
#include "core/base/sensor.h"
#include "tests/support/json_testutil.h"
#include "tests/support/record_bytes.h"

using namespace k7700;
using recbytes::Bytes;
using recbytes::read_back;
using recbytes::written;

namespace
{

// Fills the fixed name array of a record. strncpy pads the rest with zeros, so no tail of an
// earlier name stays behind, but it writes no terminator once the text is as long as the capacity.
// Callers pass names far shorter than that.
void set_name(char* name, const char* text)
{
    std::strncpy(name, text, kSensorNameCapacity);
}

// Gives a sensor that takes its values from a device channel. Setting sourceType is what moves the
// getters, the comparison and the stored form to the source rules; the serial number 4711 is a
// marker that later checks look for.
Sensor source_sensor(int32_t channel)
{
    Sensor s;
    s.sourceType = kSourceTypeDevice;
    s.sourceSn = 4711;
    s.sourceChannel = channel;
    return s;
}

} // namespace

// ------------------------------------------------------------ stored forms

TEST(SensorBlock, DefaultSensor)
{
    const std::vector<uint8_t> expected = Bytes()
                                              .u32(0)
                                              .u32(0)          // extra
                                              .u8(1)           // icp
                                              .f32(100.0f)     // sensitivity
                                              .f32(FLT_MAX)    // range
                                              .unit(UNIT_G, 4) // unit
                                              .u8(255)         // option
                                              .text("")        // name
                                              .i32(0)          // sensorKind
                                              .i32(0)          // sourceType
                                              .i32(0)          // sourceSn
                                              .i32(0)          // sourceChannel
                                              .f32(1.0f)       // sourceSensitivity
                                              .block();
    // The plain numbers take 38 bytes, the unit 36 and the empty text 4, which makes 78. block()
    // therefore adds nothing to the length.
    EXPECT_EQ(expected.size(), 78u);
    EXPECT_EQ(written(Sensor()), expected);
    EXPECT_EQ(Sensor().StoredSize(), 78u);
    Sensor back;
    // The flag starts at the opposite of its default, so the comparison below fails unless the
    // reader sets it from the stored byte 1.
    back.icp = false;
    ASSERT_TRUE(read_back(expected, back));
    EXPECT_EQ(back, Sensor());
    EXPECT_EQ(Sensor(), make_default_sensor());
}

// sourceType stays 0, so the sensor keeps its own values and the block holds a single unit. The
// fields set here all differ from their defaults, so one that the writer skips shows up in the
// bytes.
TEST(SensorBlock, OwnSensorWithEveryField)
{
    Sensor s;
    s.extra = 0x01020304;
    s.icp = false;
    s.sensitivity = 10.2f;
    // The angle field is stored in the position of the range, and GetRange() returns it for an own
    // sensor.
    s.angle = 50.0f;
    s.unit = Unit(UNIT_M_S2, 4);
    s.option = 2;
    set_name(s.name, "ACC-1");
    s.sensorKind = 3;
    s.sourceSensitivity = 0.5f;
    const std::vector<uint8_t> expected = Bytes()
                                              .u32(0)
                                              .u32(0x01020304)
                                              .u8(0)
                                              .f32(10.2f)
                                              .f32(50.0f)
                                              .unit(UNIT_M_S2, 4)
                                              .u8(2)
                                              .text("ACC-1")
                                              .i32(3)
                                              .i32(0)
                                              .i32(0)
                                              .i32(0)
                                              .f32(0.5f)
                                              .block();
    // Five bytes more than the default block, for the characters of "ACC-1": a text takes 4 bytes
    // plus its length and has no terminator.
    EXPECT_EQ(s.StoredSize(), 83u);
    EXPECT_EQ(written(s), expected);
    Sensor back;
    ASSERT_TRUE(read_back(expected, back));
    EXPECT_EQ(back, s);
    // Equality does not look at extra, so the comparison above cannot tell whether it survived the
    // round trip.
    EXPECT_EQ(back.extra, 0x01020304u);
}

// A source channel whose derived values are not applied stores a placeholder
// in the first unit position and its real unit after the channel number.
TEST(SensorBlock, SourceChannelStoresItsUnitTwice)
{
    // With applied false the first unit position holds id -1 and prefix 4; with true the real unit
    // stands in both positions. The layout and the length are the same either way.
    for (bool applied : {false, true}) {
        Sensor s = source_sensor(1);
        s.unit = Unit(UNIT_PASCAL, 3);
        s.applied = applied;
        const std::vector<uint8_t> expected = Bytes()
                                                  .u32(0)
                                                  .u32(0)
                                                  .u8(1)
                                                  .f32(100.0f)
                                                  .f32(FLT_MAX)
                                                  .unit(applied ? UNIT_PASCAL : -1, applied ? 3 : 4)
                                                  .u8(255)
                                                  .text("")
                                                  .i32(0)
                                                  .i32(1)
                                                  .i32(4711)
                                                  .i32(1)
                                                  .unit(UNIT_PASCAL, 3)
                                                  .f32(1.0f)
                                                  .block();
        // The 78 bytes of a block with an empty name plus 36 for the second unit.
        EXPECT_EQ(s.StoredSize(), 114u);
        EXPECT_EQ(written(s), expected) << applied;
        Sensor back;
        ASSERT_TRUE(read_back(expected, back));
        // Both rounds must give pascal with prefix 3. When the first position holds -1, the reader
        // has to take the unit after the channel number.
        EXPECT_EQ(back.unit, Unit(UNIT_PASCAL, 3));
        EXPECT_EQ(back, s);
    }
}

TEST(SensorBlock, OlderBlocksAndLooseFlags)
{
    // Written before the source fields existed, with an ICP byte of 2.
    const std::vector<uint8_t> old =
        Bytes().u32(0).u32(9).u8(2).f32(50.0f).f32(10.0f).unit(UNIT_M_S, 5).u8(1).text("old").i32(5).block();
    // The target starts with source values on purpose. The block ends after sensorKind, so the
    // reader has to put the absent source fields back to 0, 0, 0 and 1.0 instead of leaving what
    // was there.
    Sensor back = source_sensor(2);
    back.sourceSensitivity = 3.0f;
    ASSERT_TRUE(read_back(old, back));
    // A byte other than 0 and 1 still reads as true.
    EXPECT_TRUE(back.icp);
    EXPECT_EQ(back.sensitivity, 50.0f);
    EXPECT_STREQ(back.name, "old");
    EXPECT_EQ(back.sensorKind, 5);
    EXPECT_EQ(back.sourceType, 0);
    EXPECT_EQ(back.sourceSn, 0);
    EXPECT_EQ(back.sourceChannel, 0);
    EXPECT_EQ(back.sourceSensitivity, 1.0f);
}

// A DC sensor has its own, shorter layout: an offset between sensitivity and range, and no extra
// word, ICP byte, option or source fields.
TEST(SensorBlock, DcSensor)
{
    SensorType dc;
    EXPECT_EQ(written(dc),
              Bytes().u32(0).f32(1.0f).f32(0.0f).f32(FLT_MAX).unit(UNIT_VOLT, 5).text("").i32(0).block());
    dc.sensitivity = 2.5f;
    dc.offset = -1.0f;
    dc.angle = 20.0f;
    dc.unit = Unit(UNIT_DEG_C, 4);
    set_name(dc.name, "PT100");
    dc.typeKind = 2;
    const std::vector<uint8_t> expected =
        Bytes().u32(0).f32(2.5f).f32(-1.0f).f32(20.0f).unit(UNIT_DEG_C, 4).text("PT100").i32(2).block();
    // 4 bytes for the leading word, 12 for three floats, 36 for the unit, 4 + 5 for the name and 4
    // for typeKind make 65.
    EXPECT_EQ(dc.StoredSize(), 65u);
    EXPECT_EQ(written(dc), expected);
    SensorType back;
    ASSERT_TRUE(read_back(expected, back));
    EXPECT_EQ(back, dc);
}

// The pulse count has two places in the block: an integer, which is written as 1, and the real ppr
// behind it. A block that ends after the integer takes its pulse count from there.
TEST(SensorBlock, Tacho)
{
    SensorTacho t;
    t.trigThreshold = 0.25f;
    t.pprLegacy = 9; // never stored: always 1
    t.ppr = 2.5;
    t.minSpeedHz = 0.1;
    t.trigEdge = 1;
    t.speedCoef = 3.0;
    const std::vector<uint8_t> expected =
        Bytes().u32(0).f32(0.25f).i32(1).f64(2.5).f64(0.1).i32(1).f64(3.0).block();
    // 4 + 4 + 4 + 8 + 8 + 4 + 8 bytes, the same length and order as the block of a SensorCalib,
    // which can be read back as a tacho record.
    EXPECT_EQ(expected.size(), 40u);
    EXPECT_EQ(written(t), expected);
    EXPECT_EQ(t.pprLegacy, 1); // the writer sets the field itself
    SensorTacho back;
    ASSERT_TRUE(read_back(expected, back));
    EXPECT_EQ(back, t);

    // An older block with only the threshold and the integer pulse count.
    SensorTacho old;
    // These 12 bytes end before the real ppr, so the integer 4 becomes ppr 4.0, while minSpeedHz
    // comes out at its default of 0.5.
    ASSERT_TRUE(read_back(Bytes().u32(0).f32(1.5f).i32(4).block(), old));
    EXPECT_EQ(old.ppr, 4.0);
    EXPECT_EQ(old.trigThreshold, 1.5f);
    EXPECT_EQ(old.minSpeedHz, 0.5);
}

TEST(SensorBlock, TachoEqualityTreatsNanAsEqual)
{
    SensorTacho a, b;
    // NaN compares unequal to itself, so a plain field comparison would make a record with an
    // unset ppr differ from its own copy.
    a.ppr = b.ppr = std::nan("");
    EXPECT_EQ(a, b);
    // The legacy count takes no part in equality. That fits the writer, which changes this field
    // as it stores the record.
    b.pprLegacy = 5;
    EXPECT_EQ(a, b);
    // The default is 0.5, so this is a real difference, and the NaN in ppr must not hide it.
    b.minSpeedHz = 1.0;
    EXPECT_NE(a, b);
}

// --------------------------------------------------------------- JSON

TEST(SensorJson, SensorAndTachoRoundTrip)
{
    Sensor s = source_sensor(2);
    s.icp = false;
    s.sensitivity = 9.5f;
    s.unit = Unit(UNIT_M_S2, 3);
    s.sourceSensitivity = 1.25f;
    // The name is held as UTF-8 bytes, and the JSON text must carry the same bytes without
    // recoding.
    set_name(s.name, "K\xC3\xBC"
                     "hler");
    Json::Value value;
    s.ToJson(value);
    EXPECT_EQ(value["source type"].asUInt(), 1u);
    EXPECT_EQ(value["name"].asString(), "K\xC3\xBC"
                                        "hler");
    // A Sensor has no offset to write. That key belongs to the library entry, which shares the
    // other names with it.
    EXPECT_FALSE(value.isMember("offset"));
    Sensor back;
    back.FromJson(value);
    EXPECT_EQ(back, s);

    // Missing keys leave their fields.
    Sensor partial;
    partial.sensitivity = 42.0f;
    Json::Value only;
    // A name of the wrong kind must not be converted: the number 17 leaves an empty name, not the
    // text "17". The sensitivity key is absent, so 42 has to survive.
    json_parse(R"({"icp": false, "name": 17})", only);
    partial.FromJson(only);
    EXPECT_FALSE(partial.icp);
    EXPECT_EQ(partial.sensitivity, 42.0f);
    EXPECT_STREQ(partial.name, "");

    SensorTacho t;
    t.ppr = 60;
    t.trigEdge = 1;
    Json::Value tv;
    t.ToJson(tv);
    // The exact text fixes the key names and the form of the numbers: ppr is a real, so 60 comes
    // out as 60.0. pprLegacy has no key.
    EXPECT_EQ(json_to_string(tv),
              R"({"min_speed_hz":0.5,"ppr":60.0,"speed_coef":1.0,"trig_edge":1,"trig_th":1.0})");
    SensorTacho tb;
    tb.FromJson(tv);
    EXPECT_EQ(tb, t);
}

// Sensor records written over a form whose "unit" (or, for the library,
// "sensors" and "sns") holds another kind of value replace it and read back.
TEST(SensorJson, WritersReplaceMembersOfAnotherKind)
{
    Sensor sensor = source_sensor(2);
    sensor.unit = Unit(UNIT_M_S2, 3);
    set_name(sensor.name, "acc"); // the library keeps named entries only
    SensorEntry entry = SensorEntry::FromSensor(sensor);
    entry.offset = 1.5f;
    SensorLibrary library;
    // The map key has to match the entry's own name, because reading the JSON back files each
    // entry under the name stored in it.
    library.entries["acc"] = entry;
    library.sourceSerials = {77};

    // One record type per row: the members to spoil beforehand, the writer, and a check that reads
    // the result into a fresh record and compares it with the source.
    struct Case {
        const char* record;
        std::vector<const char*> keys;
        std::function<void(Json::Value&)> write;
        std::function<bool(const Json::Value&)> readsBack;
    };
    const Case cases[] = {
        {"sensor",
         {"unit"},
         [&](Json::Value& v) { sensor.ToJson(v); },
         [&](const Json::Value& v) {
             Sensor back;
             back.FromJson(v);
             return back == sensor;
         }},
        {"library entry",
         {"unit"},
         [&](Json::Value& v) { entry.ToJson(v); },
         [&](const Json::Value& v) {
             SensorEntry back;
             back.FromJson(v);
             return back == entry;
         }},
        {"library",
         {"sensors", "sns"},
         [&](Json::Value& v) { library.ToJson(v); },
         [&](const Json::Value& v) {
             SensorLibrary back;
             back.FromJson(v);
             return back.entries == library.entries && back.sourceSerials == library.sourceSerials;
         }},
    };
    for (const Case& c : cases) {
        for (const Json::Value& before : jsontest::values_not_objects()) {
            SCOPED_TRACE(testing::Message() << c.record << " over " << json_to_string(before));
            // The outer value is an object, so the writer meets the wrong kind inside the named
            // members and not at the top.
            Json::Value value(Json::objectValue);
            for (const char* key : c.keys)
                value[key] = before;
            // JsonCpp raises an error when a key is looked up in a value such as a string or a
            // number, so a writer that reuses the old member would throw here.
            ASSERT_NO_THROW(c.write(value));
            EXPECT_TRUE(c.readsBack(value)) << json_to_string(value);
        }
    }
}

TEST(SensorJson, LongNamesKeep127Bytes)
{
    Json::Value value;
    // Longer than the name array. The entry keeps the first 127 bytes, and strlen stopping there
    // shows that the cut name is still terminated.
    value["name"] = std::string(200, 'n');
    SensorEntry entry;
    entry.FromJson(value);
    EXPECT_EQ(std::strlen(entry.name), 127u);
}

// Reads four entries, of which two remain: the one with the empty name is dropped, and the second
// "acc" takes the place of the first as a whole, so its missing keys get defaults and not the
// earlier values.
TEST(SensorJson, LibraryKeepsTheLaterOfTwoEntriesOfOneName)
{
    Json::Value file;
    json_parse(R"({
        "sensors": [
            {"name": "acc", "sensitivity": 100, "icp": true, "unit": {"id": 8, "prefix": 4, "user": ""}},
            {"name": "", "sensitivity": 5},
            {"name": "Zeta", "sensitivity": 2, "offset": 1.5, "source type": 1, "source_sn": 77,
             "source_channel": 2, "source_sensitivity": 0.9},
            {"name": "acc", "sensitivity": 50}
        ],
        "sns": [77, 78, "x"]
    })",
               file);
    SensorLibrary library;
    library.FromJson(file);
    // The size is checked first because operator[] below would add a default entry for a missing
    // name instead of failing.
    ASSERT_EQ(library.entries.size(), 2u);
    EXPECT_EQ(library.entries["acc"].sensitivity, 50.0f);
    EXPECT_FALSE(library.entries["acc"].icp); // a fresh entry, not the first one changed
    const SensorEntry& zeta = library.entries["Zeta"];
    EXPECT_EQ(zeta.offset, 1.5f);
    EXPECT_EQ(zeta.sourceType, 1);
    EXPECT_EQ(zeta.sourceSn, 77);
    EXPECT_EQ(zeta.sourceChannel, 2);
    EXPECT_EQ(zeta.sourceSensitivity, 0.9f);
    // The text "x" is not skipped but read as 0, so the list keeps its length of three.
    EXPECT_EQ(library.sourceSerials, (std::vector<int32_t>{77, 78, 0}));

    Json::Value out;
    library.ToJson(out);
    ASSERT_EQ(out["sensors"].size(), 2u);
    EXPECT_EQ(out["sensors"][0]["name"].asString(), "Zeta"); // byte order: upper case first
    EXPECT_EQ(out["sensors"][1]["name"].asString(), "acc");
    SensorLibrary again;
    again.FromJson(out);
    EXPECT_EQ(again.entries.size(), 2u);
    // Comparing entry by entry covers the fields the checks above do not name, such as the unit.
    for (const auto& [name, entry] : library.entries)
        EXPECT_EQ(again.entries[name], entry) << name;
    EXPECT_EQ(again.sourceSerials, library.sourceSerials);
}

// An entry carries only part of a record. Going through one must leave the fields it has no place
// for, here angle, option and the kind, as they were in the target.
TEST(SensorJson, EntriesFromAndToRecords)
{
    Sensor s = source_sensor(0);
    s.sensitivity = 3.0f;
    s.angle = 7.0f;
    s.sensorKind = 4;
    set_name(s.name, "src");
    const SensorEntry entry = SensorEntry::FromSensor(s);
    // Sensor has no offset, so the entry made from it gets 0.
    EXPECT_EQ(entry.offset, 0.0f);
    Sensor target;
    target.angle = 11.0f;
    target.option = 1;
    target.FromEntry(entry);
    EXPECT_EQ(target.angle, 11.0f); // angle, option and kind stay
    EXPECT_EQ(target.option, 1);
    EXPECT_EQ(target.sourceSn, 4711);
    EXPECT_STREQ(target.name, "src");

    SensorType dc;
    dc.offset = 2.0f;
    set_name(dc.name, "dc");
    SensorEntry fromDc = entry;
    // Set to true so that the false expected below can come only from FromSensorType, since a DC
    // sensor has no ICP supply to pass on.
    fromDc.icp = true;
    fromDc.FromSensorType(dc);
    EXPECT_FALSE(fromDc.icp);
    EXPECT_EQ(fromDc.offset, 2.0f);
    EXPECT_EQ(fromDc.sourceSn, 4711); // the source fields keep their values
    // The offset alone, 2 against 0, is enough to make the entries differ.
    EXPECT_NE(fromDc, entry);
    SensorType dcBack;
    dcBack.typeKind = 6;
    dcBack.FromEntry(fromDc);
    EXPECT_EQ(dcBack.offset, 2.0f);
    EXPECT_EQ(dcBack.typeKind, 6);
}

// ------------------------------------------------------- behaviour

TEST(SensorSource, DerivedValuesOfTheChannels)
{
    EXPECT_NEAR(source_reference_mv(), 13584.3766, 1e-4);
    struct Case {
        int32_t channel;
        float sensitivity;
        Unit unit;
    };
    // Channels 0 to 2 divide the reference by a constant and multiply by 9.80665: 13584.3766 / 489
    // * 9.80665 gives about 272.43. Channels 3 to 5 have sensitivity 1 and a unit of their own;
    // channel 9 stands for a number without a rule and gets UNIT_NONE.
    const Case cases[] = {
        {0, 13584.3766f / 489.0f * 9.80665f, Unit(UNIT_G, 4)},
        {1, 13584.3766f / 154.0f * 9.80665f, Unit(UNIT_G, 4)},
        {2, 13584.3766f / 154.0f * 9.80665f, Unit(UNIT_G, 4)},
        {3, 1.0f, Unit(UNIT_PASCAL, 4)},
        {4, 1.0f, Unit(UNIT_TESLA, 4)},
        {5, 1.0f, Unit(UNIT_HZ, 4)},
        {9, 1.0f, Unit(UNIT_NONE, 4)},
    };
    for (const Case& c : cases) {
        const Sensor s = source_sensor(c.channel);
        EXPECT_NEAR(s.GetSensitivity(), c.sensitivity, 0.01) << c.channel;
        EXPECT_EQ(s.GetUnit(), c.unit) << c.channel;
        EXPECT_EQ(s.GetRange(), FLT_MAX);
        EXPECT_EQ(s.GetOption(), 255);
        // The icp field is still true by default here, so the getter must decide by the source and
        // not return the field.
        EXPECT_FALSE(s.GetIcp());
        EXPECT_EQ(s.GetSourceChannel(), c.channel);
    }
    // Written out as plain numbers, so that a mistake in the formula of the table cannot confirm
    // itself.
    EXPECT_NEAR(source_sensor(0).GetSensitivity(), 272.43, 0.01);
    EXPECT_NEAR(source_sensor(1).GetSensitivity(), 865.05, 0.01);
    Sensor corrected = source_sensor(1);
    corrected.sourceSensitivity = 2.0f;
    // sourceSensitivity is a factor on the derived value: 2 * 865.05 is 1730.10. The tolerance
    // doubles along with it.
    EXPECT_NEAR(corrected.GetSensitivity(), 2 * 865.05, 0.02);

    // Without a source the getters hand back the stored fields, and the source channel is reported
    // as -1 because 0 is a real channel.
    Sensor own;
    own.angle = 5.0f;
    own.option = 1;
    EXPECT_EQ(own.GetSensitivity(), 100.0f);
    EXPECT_EQ(own.GetRange(), 5.0f);
    EXPECT_EQ(own.GetOption(), 1);
    EXPECT_EQ(own.GetSourceChannel(), -1);
    EXPECT_TRUE(own.UsesOwnUnit());
    EXPECT_TRUE(own.IsOwn());
}

TEST(SensorSource, ApplySourceFillsTheDerivedValues)
{
    Sensor s = source_sensor(0);
    // A unit that does not fit the channel; applying the source has to overwrite it with g.
    s.unit = Unit(UNIT_VOLT, 4);
    s.ApplySource();
    EXPECT_TRUE(s.applied);
    EXPECT_EQ(s.unit, Unit(UNIT_G, 4));
    EXPECT_NEAR(s.sensitivity, 272.43, 0.01);
    EXPECT_FALSE(s.icp);
    EXPECT_EQ(s.option, 255);
    Sensor own;
    own.ApplySource();
    // For an own sensor the call does nothing and leaves applied false, so its values cannot be
    // lost.
    EXPECT_FALSE(own.applied);
    EXPECT_EQ(own, Sensor());
}

TEST(SensorCompare, Similarity)
{
    Sensor a, b;
    // Up to 10 percent either way counts as similar, bounds included: against 100, both 110 and 90
    // pass and 110.5 does not.
    b.sensitivity = 110.0f;
    EXPECT_TRUE(a.IsSimilar(b));
    b.sensitivity = 90.0f;
    EXPECT_TRUE(a.IsSimilar(b));
    b.sensitivity = 110.5f;
    EXPECT_FALSE(a.IsSimilar(b));
    // Puts the sensitivity back first, so that the option, 0 against 255, is the one difference
    // left.
    b = a;
    b.option = 0;
    EXPECT_FALSE(a.IsSimilar(b));

    Sensor s1 = source_sensor(1), s2 = source_sensor(1);
    s2.sensitivity = 1.0f; // not compared for a source channel
    EXPECT_TRUE(s1.IsSimilar(s2));
    s2.sourceSn = 1;
    EXPECT_FALSE(s1.IsSimilar(s2));
    EXPECT_FALSE(a.IsSimilar(s1));
    Sensor other1, other2;
    // A source type that is neither own nor device: the sensitivities 100 and 1 are not compared.
    other1.sourceType = other2.sourceType = 7;
    other2.sensitivity = 1.0f;
    EXPECT_TRUE(other1.IsSimilar(other2));

    SensorType d1, d2;
    d1.offset = d2.offset = 10.0f;
    // Sensitivity and offset are each judged on their own, so both may sit at the 10 percent bound
    // at once. An offset of 8.9 against 10 is 11 percent off and fails.
    d2.sensitivity = 1.1f;
    d2.offset = 9.0f;
    EXPECT_TRUE(d1.IsSimilar(d2));
    d2.offset = 8.9f;
    EXPECT_FALSE(d1.IsSimilar(d2));

    // The third argument is the allowed deviation in percent, and a value right on the bound does
    // not deviate.
    EXPECT_TRUE(deviates(100.0f, 110.5f, 10.0f));
    EXPECT_FALSE(deviates(100.0f, 110.0f, 10.0f));
    EXPECT_TRUE(is_valid_angle(-360.0));
    EXPECT_FALSE(is_valid_angle(360.5));
}

TEST(SensorCompare, IdentityAndAssignment)
{
    Sensor a, b;
    set_name(a.name, "acc");
    set_name(b.name, "acc");
    b.sensorKind = 2;
    b.extra = 99;
    // SameName looks at the name alone, while IsSame also needs the same sensorKind. The differing
    // extra word matters to neither.
    EXPECT_TRUE(a.SameName(b));
    EXPECT_FALSE(a.IsSame(b));
    b.sensorKind = 0;
    EXPECT_TRUE(a.IsSame(b));
    EXPECT_EQ(a, b); // extra is not compared

    Sensor target = source_sensor(0);
    Sensor from = source_sensor(2);
    // A serial number of 0 means none, so the target keeps its 4711 while the channel is still
    // taken over. With 5 in the source, the serial number is replaced too.
    from.sourceSn = 0;
    target.AssignKeepSource(from);
    EXPECT_EQ(target.sourceSn, 4711);
    EXPECT_EQ(target.sourceChannel, 2);
    from.sourceSn = 5;
    target.AssignKeepSource(from);
    EXPECT_EQ(target.sourceSn, 5);
}
