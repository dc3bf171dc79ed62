// Speed-source sets: the factory, the stored field (nested blocks, sizes,
// byte layout, older and newer blocks, damaged blocks), typed JSON, copies
// and equality.

#include "core/base/json.h"
#include "core/io/block.h"
#include "core/io/stream.h"
#include "model/param/speedsource.h"
#include "tests/support/json_testutil.h"
#include "tests/support/record_bytes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace k7700;
using recbytes::Bytes;

using SetPtr = std::unique_ptr<SpeedSourceParam>;

// A set of each kind with every field away from its default.
SetPtr filled(int kind)
{
    // The factory picks the class and the casts below find it again; the common and no-speed kinds
    // have no field and come back as created. Values away from the defaults make a field lost in a
    // round trip show up as an inequality.
    SetPtr set = SpeedSourceParam::Create(kind);
    if (auto* dc = dynamic_cast<SpeedSourceDcParam*>(set.get()))
        dc->channel = 3;
    if (auto* v = dynamic_cast<SpeedSourceValueParam*>(set.get()))
        v->value = 1480.5;
    if (auto* ac = dynamic_cast<SpeedSourceAcSignalParam*>(set.get()))
        ac->channel = -2;
    if (auto* s = dynamic_cast<SpeedSourceSpectrumParam*>(set.get())) {
        s->channel = 5;
        s->minimumSpeed = 10.0;
        s->maximumSpeed = 3000.25;
        s->minimumPeakRms = 0.125;
    }
    if (auto* l = dynamic_cast<SpeedSourceSpectrumWithLineFreqParam*>(set.get())) {
        l->channel = 1;
        l->minimumPeakRms = 0.5;
        // The nested set is filled through its own class before the move, because lineFreqSource
        // can hold other kinds as well. Its channel 7 differs from the outer 1, so a mix-up of the
        // two levels is noticed.
        auto nested = std::make_unique<SpeedSourceDcParam>();
        nested->channel = 7;
        l->lineFreqSource = std::move(nested);
        // 0.975 has no exact binary form, unlike the other reals set here, so JSON text needs
        // enough digits to give the same double back.
        l->lineFreqCoef = 0.975;
    }
    if (auto* t = dynamic_cast<SpeedSourceTachoParam*>(set.get()))
        t->board = 2;
    if (auto* s = dynamic_cast<SpeedSourceServerParam*>(set.get()))
        s->id = 42;
    return set;
}

// An enclosing block holding a 32-bit marker, the speed-source field and a
// second marker, as a point's settings would hold it.
std::vector<uint8_t> enclosing_block(const SpeedSourceParam* set)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(256);
    StreamMem stream;
    stream.AttachVector(&bytes);
    BlockWriter writer;
    // Begin is told the whole length, its own size word included: 4 for that word, 4 for each
    // marker and the field between them. A dc set has a field of 12 bytes, which gives 24. The
    // chain stops at the first step that fails.
    const bool ok = writer.Begin(stream, 4 + 4 + speed_source_field_size(set) + 4) &&
                    writer.WriteInt32(0x11111111u) && write_speed_source_field(writer, set) &&
                    writer.WriteInt32(0x22222222u) && writer.End();
    if (!ok)
        bytes.clear();
    return bytes;
}

struct ReadResult {
    bool ok = false;
    int32_t error = 0;
    // Stays 0 when the read stops before the second marker, so a failed read cannot look like
    // 0x22222222.
    uint32_t after = 0; // the marker after the field
};

// The stream works on the vector's own memory, which as a by-value parameter lives until the
// function returns. The slot is the caller's, so a test can put a set in it first and see the read
// replace or clear it.
ReadResult read_enclosing(std::vector<uint8_t> bytes, SetPtr& slot)
{
    ReadResult result;
    StreamMem stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    BlockReader reader;
    uint32_t before = 0;
    // The first marker is read only to get past it; the second proves that the field reader
    // stopped exactly at the field's end. The order must match the order of writing.
    result.ok = reader.Begin(stream) && reader.ReadInt32(before) && read_speed_source_field(reader, slot) &&
                reader.ReadInt32(result.after) && reader.End();
    result.error = stream.error;
    return result;
}

// The field alone, as its own bytes.
std::vector<uint8_t> field_bytes(const SpeedSourceParam* set)
{
    const std::vector<uint8_t> block = enclosing_block(set);
    // The first 8 bytes are the block's size word and the first marker, the last 4 the second
    // marker. Without this check the empty block of a failed write would give iterators outside
    // the vector.
    if (block.size() < 12)
        return {};
    return std::vector<uint8_t>(block.begin() + 8, block.end() - 4);
}

// The field bytes wrapped into an enclosing block with the two markers.
std::vector<uint8_t> wrap(const std::vector<uint8_t>& field)
{
    Bytes b;
    // The zero keeps the place of the block's size word, so the field starts at byte 8, as in
    // enclosing_block. This way the reader can be given field bytes that the writer would not
    // produce.
    b.u32(0).u32(0x11111111u).raw(field.data(), field.size()).u32(0x22222222u);
    return b.block();
}

// ---------------------------------------------------------------- factory

TEST(SpeedSourceTest, CreateMakesEachKindAndCommonForAnyOther)
{
    // The loop counts on the kinds being consecutive numbers from common to server; a kind
    // numbered past server would not be reached.
    for (int kind = SPEED_SOURCE_COMMON; kind <= SPEED_SOURCE_SERVER; ++kind) {
        SetPtr set = SpeedSourceParam::Create(kind);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->GetKind(), kind);
    }
    for (const int other : {9, -1, 1000}) {
        SetPtr set = SpeedSourceParam::Create(other);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->GetKind(), SPEED_SOURCE_COMMON) << other;
    }
    const SetPtr spectrum = SpeedSourceParam::Create(SPEED_SOURCE_SPECTRUM);
    ASSERT_NE(dynamic_cast<SpeedSourceSpectrumParam*>(spectrum.get()), nullptr);
    // These defaults also reach the reader's results: a block or JSON object that lacks the field
    // leaves it at this value, as the tests of older blocks and of a missing coefficient show.
    EXPECT_EQ(SpeedSourceSpectrumParam().maximumSpeed, DBL_MAX);
    EXPECT_EQ(SpeedSourceSpectrumWithLineFreqParam().lineFreqCoef, 1.0);
}

TEST(SpeedSourceTest, ASetGivesASpeedWhenItMeasuresOrIsHandedOneOrFixesOneAboveZero)
{
    const struct {
        int kind;
        double value; // of a fixed-value set
        // Only the fixed-value kind depends on its number, and strictly above zero: 25.0 gives a
        // speed, 0.0 and -3.0 do not.
        bool gives;
    } cases[] = {
        {SPEED_SOURCE_COMMON, 0.0, false},
        {SPEED_SOURCE_NO_SPEED, 0.0, false},
        {SPEED_SOURCE_DC, 0.0, true},
        {SPEED_SOURCE_VALUE, 25.0, true},
        {SPEED_SOURCE_VALUE, 0.0, false},
        {SPEED_SOURCE_VALUE, -3.0, false},
        {SPEED_SOURCE_AC_SIGNAL, 0.0, true},
        {SPEED_SOURCE_SPECTRUM, 0.0, true},
        {SPEED_SOURCE_SPECTRUM_WITH_LINE_FREQ, 0.0, true},
        {SPEED_SOURCE_TACHO, 0.0, true},
        {SPEED_SOURCE_SERVER, 0.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", value " << c.value);
        SetPtr set = SpeedSourceParam::Create(c.kind);
        if (auto* fixed = dynamic_cast<SpeedSourceValueParam*>(set.get()))
            fixed->value = c.value;
        EXPECT_EQ(gives_speed(set.get()), c.gives);
    }
    EXPECT_FALSE(gives_speed(nullptr));
}

// ---------------------------------------------------------------- stored field

TEST(SpeedSourceStoredTest, EveryKindRoundTripsWithTheSizesOfItsLayout)
{
    struct Case {
        int kind;
        // Counts the fields without the size word and the kind, which add 8 in the stored field. A
        // spectrum set has a 4-byte channel and three 8-byte reals, 4 + 24 = 28.
        uint32_t storedSize;
    };
    // The line-frequency set holds a nested dc set: 24 + 4 + 4.
    const Case cases[] = {{SPEED_SOURCE_COMMON, 0},
                          {SPEED_SOURCE_NO_SPEED, 0},
                          {SPEED_SOURCE_DC, 4},
                          {SPEED_SOURCE_VALUE, 8},
                          {SPEED_SOURCE_AC_SIGNAL, 4},
                          {SPEED_SOURCE_SPECTRUM, 28},
                          {SPEED_SOURCE_SPECTRUM_WITH_LINE_FREQ, 32},
                          {SPEED_SOURCE_TACHO, 4},
                          {SPEED_SOURCE_SERVER, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const SetPtr set = filled(c.kind);
        EXPECT_EQ(set->GetStoredSize(), c.storedSize);
        const std::vector<uint8_t> field = field_bytes(set.get());
        ASSERT_EQ(field.size(), c.storedSize + 8u);

        SetPtr read = SpeedSourceParam::Create(SPEED_SOURCE_VALUE); // a set held before is replaced
        const ReadResult r = read_enclosing(enclosing_block(set.get()), read);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.after, 0x22222222u) << "the next field is read from its place";
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetKind(), c.kind);
        EXPECT_TRUE(read->Equals(*set));
    }
}

TEST(SpeedSourceStoredTest, ASpectrumSetMatchesItsByteLayout)
{
    SpeedSourceSpectrumParam set;
    set.channel = 5;
    set.minimumSpeed = 10.0;
    set.minimumPeakRms = 0.125; // the maximum stays the largest double

    Bytes expected;
    // 36 counts itself: 4 for the size word, 4 for the kind, 4 for the channel and 24 for three
    // reals. The first 5 is the kind, the second the channel.
    expected.u32(36).u32(5).i32(5).f64(10.0).f64(DBL_MAX).f64(0.125);
    EXPECT_EQ(field_bytes(&set), expected.data);

    SetPtr read;
    ASSERT_TRUE(read_enclosing(wrap(expected.data), read).ok);
    auto* spectrum = dynamic_cast<SpeedSourceSpectrumParam*>(read.get());
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(spectrum->channel, 5);
    EXPECT_EQ(spectrum->maximumSpeed, DBL_MAX);
}

TEST(SpeedSourceStoredTest, ALineFrequencySetMatchesItsByteLayout)
{
    SpeedSourceSpectrumWithLineFreqParam set;
    set.channel = 9;
    set.minimumPeakRms = 0.25;
    set.lineFreqCoef = 2.0;

    Bytes without;
    // 4 + 4 + 4 + 8 + 4 + 8 gives 32. The inner 4 is the nested block of a missing line-frequency
    // source: a size word that counts only itself. The coefficient comes after it, so the reader
    // has to get past the nested block first.
    without.u32(32).u32(6).i32(9).f64(0.25).u32(4).f64(2.0);
    EXPECT_EQ(set.GetStoredSize(), 24u);
    EXPECT_EQ(field_bytes(&set), without.data);

    auto dc = std::make_unique<SpeedSourceDcParam>();
    dc->channel = 3;
    set.lineFreqSource = std::move(dc);
    Bytes with;
    // The nested dc set grows the inner block from 4 to 12 bytes (size, kind 2, channel 3), and
    // the outer size grows by the same 8, from 32 to 40.
    with.u32(40).u32(6).i32(9).f64(0.25).u32(12).u32(2).i32(3).f64(2.0);
    EXPECT_EQ(set.GetStoredSize(), 32u);
    EXPECT_EQ(field_bytes(&set), with.data);

    SetPtr read;
    ASSERT_TRUE(read_enclosing(wrap(with.data), read).ok);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->Equals(set));
    auto* line = dynamic_cast<SpeedSourceSpectrumWithLineFreqParam*>(read.get());
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->lineFreqSource, nullptr);
    EXPECT_EQ(line->lineFreqSource->GetKind(), SPEED_SOURCE_DC);
    EXPECT_EQ(line->lineFreqCoef, 2.0);
}

TEST(SpeedSourceStoredTest, NoSetIsAnEmptyNestedBlock)
{
    // A size word with no kind after it tells "no set" apart from a common set, whose field is 8
    // bytes long.
    EXPECT_EQ(field_bytes(nullptr), (std::vector<uint8_t>{4, 0, 0, 0}));
    SetPtr held = SpeedSourceParam::Create(SPEED_SOURCE_TACHO);
    const ReadResult r = read_enclosing(enclosing_block(nullptr), held);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(r.after, 0x22222222u);
}

TEST(SpeedSourceStoredTest, AnEnclosingBlockEndingBeforeTheFieldGivesNoSet)
{
    // An older point record: only the first marker.
    Bytes older;
    older.u32(0).u32(0x11111111u);
    SetPtr held = SpeedSourceParam::Create(SPEED_SOURCE_TACHO);
    const ReadResult r = read_enclosing(older.block(), held);
    // The field and the second marker both lie past the block's end, yet their reads succeed; this
    // is what lets a shorter record load.
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(held, nullptr);
}

TEST(SpeedSourceStoredTest, OlderAndNewerNestedBlocks)
{
    // An older spectrum set that stored the channel only: the other fields
    // keep their defaults.
    Bytes older;
    // 12 bytes are the size word, the kind and the channel, so the block ends exactly between two
    // fields. An end inside a field is an error instead, as the damaged blocks below show.
    older.u32(12).u32(5).i32(4);
    SetPtr read;
    ASSERT_TRUE(read_enclosing(wrap(older.data), read).ok);
    auto* spectrum = dynamic_cast<SpeedSourceSpectrumParam*>(read.get());
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(spectrum->channel, 4);
    EXPECT_EQ(spectrum->maximumSpeed, DBL_MAX);

    // A newer tacho set with 8 more bytes: skipped at the nested block's end.
    Bytes newer;
    newer.u32(20).u32(7).i32(6).u32(0xDEADBEEF).u32(0xFEEDFACE);
    const ReadResult r = read_enclosing(wrap(newer.data), read);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.after, 0x22222222u);
    auto* tacho = dynamic_cast<SpeedSourceTachoParam*>(read.get());
    ASSERT_NE(tacho, nullptr);
    EXPECT_EQ(tacho->board, 6);
}

TEST(SpeedSourceStoredTest, DamagedNestedBlocksFail)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> field;
    };
    // A size of 12 leaves only 4 bytes for the 8-byte value; 2 is less than the size word itself;
    // 400 meets a field of 12 bytes in an enclosing block of 24.
    const Case cases[] = {
        // The size ends inside the value's 8 bytes.
        {"cut field", Bytes().u32(12).u32(3).f64(5.0).data},
        // A size below the kind's own bytes.
        {"size 2", Bytes().u32(2).u32(2).i32(0).data},
        // A size running beyond the enclosing data.
        {"overlong", Bytes().u32(400).u32(2).i32(1).data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPtr read;
        const ReadResult r = read_enclosing(wrap(c.field), read);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error, 0);
        EXPECT_EQ(read, nullptr);
    }
}

// A nested block can itself hold a line-frequency set, so the data decides the depth and the
// reader has to limit it. The two depths tried here place the limit at 3 or more and below 64.
TEST(SpeedSourceStoredTest, NestingIsBoundedSoADamagedBlockCannotExhaustTheStack)
{
    // Line-frequency sets nested in each other, innermost a dc set.
    auto nest = [](int depth) {
        SetPtr set = SpeedSourceParam::Create(SPEED_SOURCE_DC);
        for (int i = 0; i < depth; ++i) {
            auto outer = std::make_unique<SpeedSourceSpectrumWithLineFreqParam>();
            // Moving set into outer leaves it empty until the next line hands it the new outermost
            // set. nest(3) thus gives three line-frequency sets around one dc set.
            outer->lineFreqSource = std::move(set);
            set = std::move(outer);
        }
        return set;
    };
    const SetPtr shallow = nest(3);
    SetPtr read;
    ASSERT_TRUE(read_enclosing(enclosing_block(shallow.get()), read).ok);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->Equals(*shallow));

    const SetPtr deep = nest(64);
    // The slot still holds the shallow set from the read above, so the null below shows that a
    // failed read clears it. The last shallow read would be refused too if the depth reached here
    // were still counted.
    const ReadResult r = read_enclosing(enclosing_block(deep.get()), read);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, 20);
    EXPECT_EQ(read, nullptr);

    // The depth count is back to zero after the failure.
    ASSERT_TRUE(read_enclosing(enclosing_block(shallow.get()), read).ok);
}

// The JSON reader has to stop at a depth the stored form can hold. Otherwise a set could be loaded
// from JSON and saved, but its block would fail on reading.
TEST(SpeedSourceJsonTest, NestingFromJsonStopsAtTheStoredFormsLimitSoTheSetReadsBack)
{
    // 40 line-frequency sets nested in JSON, innermost a dc set.
    Json::Value json;
    json["type"] = "dc";
    for (int i = 0; i < 40; ++i) {
        Json::Value outer;
        outer["type"] = "spectrum with line freq";
        outer["line_freq_speed_source"] = json;
        json = outer;
    }
    SetPtr fromJson;
    ASSERT_TRUE(ReadTypedJson(json, fromJson));
    ASSERT_NE(fromJson, nullptr);

    // The stored copy is compared with fromJson and not with the 40 levels of the JSON, since
    // levels beyond the limit are left out without ReadTypedJson returning false.
    SetPtr read;
    const ReadResult r = read_enclosing(enclosing_block(fromJson.get()), read);
    ASSERT_TRUE(r.ok) << "error " << r.error;
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->Equals(*fromJson));
}

TEST(SpeedSourceStoredTest, AFreshLineFrequencySetWritesTheSameBytesEveryTime)
{
    const SetPtr a = SpeedSourceParam::Create(SPEED_SOURCE_SPECTRUM_WITH_LINE_FREQ);
    const SetPtr b = SpeedSourceParam::Create(SPEED_SOURCE_SPECTRUM_WITH_LINE_FREQ);
    EXPECT_EQ(field_bytes(a.get()), field_bytes(b.get()));
    EXPECT_TRUE(a->Equals(*b));
}

// ---------------------------------------------------------------- typed JSON

TEST(SpeedSourceJsonTest, EveryKindRoundTripsThroughJsonText)
{
    for (int kind = SPEED_SOURCE_COMMON; kind <= SPEED_SOURCE_SERVER; ++kind) {
        SCOPED_TRACE(kind);
        const SetPtr set = filled(kind);
        const Json::Value written = WriteTypedJson(set.get());
        ASSERT_TRUE(written.isObject());
        EXPECT_EQ(written["type"].asString(), speed_source_type_name(kind));

        Json::Value parsed;
        // Going through text also covers how numbers are printed and parsed, which a check on the
        // value tree alone would miss.
        json_parse(json_to_string(written), parsed);
        SetPtr read;
        ASSERT_TRUE(ReadTypedJson(parsed, read));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetKind(), kind);
        EXPECT_TRUE(read->Equals(*set));
    }
}

TEST(SpeedSourceJsonTest, KnownMembersAndTheLargestDouble)
{
    const Json::Value written = WriteTypedJson(filled(SPEED_SOURCE_SPECTRUM_WITH_LINE_FREQ).get());
    EXPECT_EQ(written["channel"].asInt(), 1);
    EXPECT_EQ(written["line_freq_coef"].asDouble(), 0.975);
    EXPECT_EQ(written["line_freq_speed_source"]["type"].asString(), "dc");
    EXPECT_EQ(written["line_freq_speed_source"]["channel"].asInt(), 7);

    SpeedSourceSpectrumParam spectrum; // maximum speed: the largest double
    Json::Value parsed;
    // Text rounded to fewer digits, such as 1.8e308, would lie above the largest double and not
    // come back as DBL_MAX.
    json_parse(json_to_string(WriteTypedJson(&spectrum)), parsed);
    SetPtr read;
    ASSERT_TRUE(ReadTypedJson(parsed, read));
    EXPECT_EQ(dynamic_cast<SpeedSourceSpectrumParam&>(*read).maximumSpeed, DBL_MAX);

    EXPECT_TRUE(WriteTypedJson(nullptr).isNull());
}

// A typed set written over a value of another kind, and the nested
// line-frequency set written over a member of another kind, replace it.
TEST(SpeedSourceJsonTest, WritingReplacesAValueOfAnotherKind)
{
    const SetPtr set = filled(SPEED_SOURCE_SPECTRUM_WITH_LINE_FREQ);
    for (const Json::Value& before : jsontest::values_not_objects()) {
        SCOPED_TRACE(json_to_string(before));
        struct Case {
            const char* where;
            Json::Value value;
        };
        Case cases[] = {{"the value", before}, {"the nested member", Json::Value(Json::objectValue)}};
        cases[1].value["line_freq_speed_source"] = before;
        for (Case& c : cases) {
            SCOPED_TRACE(c.where);
            // JsonCpp throws when a value that is neither an object nor null is indexed by a
            // member name, so the writer has to put an object in place before it sets members.
            ASSERT_NO_THROW(WriteTypedJson(c.value, set.get()));
            ASSERT_TRUE(c.value["line_freq_speed_source"].isObject());
            SetPtr read;
            ASSERT_TRUE(ReadTypedJson(c.value, read));
            EXPECT_TRUE(read->Equals(*set));
        }
    }
}

TEST(SpeedSourceJsonTest, ReadingTypedJson)
{
    struct Case {
        const char* text;
        bool result;
        int kind; // -1: no set
    };
    const Case cases[] = {
        {R"({"type": "tacho", "board": 2})", true, SPEED_SOURCE_TACHO},
        {R"({"type": "rotor"})", false, -1},
        {R"({"board": 2})", false, -1},
        {R"({"type": 7})", false, -1},
        {R"({"type": "spectrum with line freq"})", true, SPEED_SOURCE_SPECTRUM_WITH_LINE_FREQ},
        {R"({"type": "???"})", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Json::Value value;
        json_parse(c.text, value);
        // The slot starts with a dc set, so a null afterwards proves that it was cleared. That
        // happens for an object whose type is missing, not a string or unknown.
        SetPtr slot = SpeedSourceParam::Create(SPEED_SOURCE_DC);
        EXPECT_EQ(ReadTypedJson(value, slot), c.result);
        if (c.kind < 0) {
            EXPECT_EQ(slot, nullptr);
            continue;
        }
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->GetKind(), c.kind);
    }

    Json::Value tacho;
    json_parse(R"({"type": "tacho", "board": 2})", tacho);
    SetPtr slot;
    ASSERT_TRUE(ReadTypedJson(tacho, slot));
    EXPECT_EQ(dynamic_cast<SpeedSourceTachoParam&>(*slot).board, 2);

    // A value that is not an object leaves the slot as it was.
    for (const Json::Value& notObject :
         {Json::Value(), Json::Value(3), Json::Value("dc"), Json::Value(Json::arrayValue)}) {
        SetPtr kept = SpeedSourceParam::Create(SPEED_SOURCE_SERVER);
        EXPECT_FALSE(ReadTypedJson(notObject, kept));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->GetKind(), SPEED_SOURCE_SERVER);
    }
}

TEST(SpeedSourceJsonTest, MistypedMembersAreIgnoredAndInfinityIsANumber)
{
    Json::Value value;
    // The string is not converted for the channel, nor true for a real, so both keep their default
    // of 0. The text "Infinity" is accepted for a real because JSON has no number for it.
    json_parse(R"({"type": "spectrum", "channel": "three", "minimum_speed": 12.5,
                   "maximum_speed": "Infinity", "minimum_peak_rms": true})",
               value);
    SetPtr slot;
    ASSERT_TRUE(ReadTypedJson(value, slot));
    const auto& spectrum = dynamic_cast<SpeedSourceSpectrumParam&>(*slot);
    EXPECT_EQ(spectrum.channel, 0);
    EXPECT_EQ(spectrum.minimumSpeed, 12.5);
    EXPECT_EQ(spectrum.maximumSpeed, std::numeric_limits<double>::infinity());
    EXPECT_EQ(spectrum.minimumPeakRms, 0.0);

    // Without "line_freq_coef" the coefficient keeps its fixed default.
    json_parse(R"({"type": "spectrum with line freq", "channel": 2})", value);
    ASSERT_TRUE(ReadTypedJson(value, slot));
    EXPECT_EQ(dynamic_cast<SpeedSourceSpectrumWithLineFreqParam&>(*slot).lineFreqCoef, 1.0);
}

// ---------------------------------------------------------------- copies and equality

TEST(SpeedSourceTest, ClonesAreIndependentAndEqual)
{
    for (int kind = SPEED_SOURCE_COMMON; kind <= SPEED_SOURCE_SERVER; ++kind) {
        SCOPED_TRACE(kind);
        const SetPtr set = filled(kind);
        const SetPtr copy = set->Clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy.get(), set.get());
        EXPECT_TRUE(copy->Equals(*set));
    }
    const SetPtr original = filled(SPEED_SOURCE_SPECTRUM_WITH_LINE_FREQ);
    SetPtr copy = original->Clone();
    auto& line = dynamic_cast<SpeedSourceSpectrumWithLineFreqParam&>(*copy);
    dynamic_cast<SpeedSourceDcParam&>(*line.lineFreqSource).channel = 99;
    EXPECT_FALSE(copy->Equals(*original)) << "the nested set was copied, not shared";
    EXPECT_EQ(dynamic_cast<SpeedSourceDcParam&>(
                  *dynamic_cast<SpeedSourceSpectrumWithLineFreqParam&>(*original).lineFreqSource)
                  .channel,
              7);
}

TEST(SpeedSourceTest, Equality)
{
    // Kinds without fields: the class decides.
    EXPECT_TRUE(SpeedSourceParam::Create(SPEED_SOURCE_COMMON)->Equals(*SpeedSourceParam::Create(9)));
    EXPECT_FALSE(SpeedSourceParam::Create(SPEED_SOURCE_COMMON)
                     ->Equals(*SpeedSourceParam::Create(SPEED_SOURCE_NO_SPEED)));
    // Same field, other class.
    SpeedSourceDcParam dc;
    SpeedSourceAcSignalParam ac;
    // Both hold the same channel number, so only the class can tell them apart. Both directions
    // are checked because Equals runs in the class of the left-hand set.
    dc.channel = ac.channel = 1;
    EXPECT_FALSE(dc.Equals(ac));
    EXPECT_FALSE(ac.Equals(dc));

    SpeedSourceValueParam a;
    SpeedSourceValueParam b;
    // A NaN compares unequal to itself with ==, so a plain comparison would make a set holding one
    // differ from its own clone.
    a.value = b.value = std::nan("");
    EXPECT_TRUE(a.Equals(b)) << "two NaNs are equal";
    b.value = 1.0;
    EXPECT_FALSE(a.Equals(b));

    SpeedSourceSpectrumWithLineFreqParam with;
    SpeedSourceSpectrumWithLineFreqParam without;
    with.lineFreqSource = std::make_unique<SpeedSourceNoSpeedParam>();
    // The missing nested set is once on the right and once on the left, so Equals has to cope with
    // null on either side.
    EXPECT_FALSE(with.Equals(without));
    EXPECT_FALSE(without.Equals(with));
    without.lineFreqSource = std::make_unique<SpeedSourceCommonParam>();
    EXPECT_FALSE(with.Equals(without)) << "nested sets of other kinds";
    without.lineFreqSource = std::make_unique<SpeedSourceNoSpeedParam>();
    EXPECT_TRUE(with.Equals(without));
}

} // namespace
