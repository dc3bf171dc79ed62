/*
 * Pins down the helpers that move typed values in and out of jsoncpp values, text and files.
 * Getters tell by their result whether the JSON value fits, and the scalar tests start from a
 * marker value to show that a refused one leaves the target as it was. Setters are checked by the
 * JSON type or text they produce and by reading the result back. The file tests compare numeric
 * result codes and write into a temporary folder. The parser tests cover counted text, infinities
 * and NaN, comments, and independence from the global locale.
 */
#include "core/base/json.h"

#include "tests/support/fixtures.h"
#include "tests/support/json_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <locale>
#include <string>
#include <vector>

namespace
{

using k7700::JsonText;

// EXPECT is used because GoogleTest's ASSERT macros need a function returning void. After bad text
// the helper still returns, with the errors shown in the failure message. The end pointer is one
// past the last character, without the terminator.
Json::Value parse(const std::string& text)
{
    Json::Value v;
    std::string errors;
    EXPECT_TRUE(k7700::json_parse_text(errors, text.data(), text.data() + text.size(), v)) << errors;
    return v;
}

// ------------------------------------------------------------------ getters

TEST(JsonGetTest, IntegersAcceptOnlyTheirRange)
{
    // One JSON text read as signed and as unsigned. The expected numbers count only where the
    // matching flag is true.
    struct Case {
        const char* json;
        bool asInt;
        int32_t intValue;
        bool asUInt;
        uint32_t uintValue;
    };
    const Case cases[] = {
        {"3000000000", false, 0, true, 3000000000u},
        {"-1", true, -1, false, 0},
        {"2147483647", true, 2147483647, true, 2147483647u},
        {"4294967296", false, 0, false, 0},
        {"12.0", true, 12, true, 12u}, // an integral real counts
        {"12.5", false, 0, false, 0},
        {"\"12\"", false, 0, false, 0},
        {"true", false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Json::Value v = parse(c.json);
        // 77 occurs in none of the texts, so finding it afterwards proves that a refused read
        // wrote nothing.
        int32_t i = 77;
        uint32_t u = 77;
        EXPECT_EQ(k7700::json_get(v, i), c.asInt);
        EXPECT_EQ(i, c.asInt ? c.intValue : 77);
        EXPECT_EQ(k7700::json_get(v, u), c.asUInt);
        EXPECT_EQ(u, c.asUInt ? c.uintValue : 77u);
    }
    // The 8-bit getter doesn't refuse large numbers as the 32-bit ones do. It reports success and
    // keeps the low byte: 258 - 256 = 2.
    uint8_t byte = 0;
    EXPECT_TRUE(k7700::json_get(parse("258"), byte));
    EXPECT_EQ(byte, 2);
}

// Infinity is accepted both bare and as a quoted text, but NaN only bare. Other quoted numbers,
// such as "1.5", are refused.
TEST(JsonGetTest, RealsTakeNumbersAndTheInfinityTexts)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* json;
        bool ok;
        double value; // NaN stands for "is NaN"
    };
    const Case cases[] = {
        {"1.5", true, 1.5},
        {"-7", true, -7.0},
        {"4000000000", true, 4e9},
        {"\"Infinity\"", true, inf},
        {"\"-Infinity\"", true, -inf},
        {"\"NaN\"", false, 0},
        {"NaN", true, std::nan("")},
        {"-Infinity", true, -inf},
        {"\"1.5\"", false, 0},
        {"false", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Json::Value v = parse(c.json);
        double d = 42.0;
        float f = 42.0f;
        EXPECT_EQ(k7700::json_get(v, d), c.ok);
        EXPECT_EQ(k7700::json_get(v, f), c.ok);
        if (!c.ok) {
            EXPECT_EQ(d, 42.0);
            EXPECT_EQ(f, 42.0f);
        } else if (std::isnan(c.value)) {
            // NaN compares unequal even to itself, so it needs a branch of its own.
            EXPECT_TRUE(std::isnan(d));
            EXPECT_TRUE(std::isnan(f));
        } else {
            EXPECT_EQ(d, c.value);
            // The expected double is narrowed in the same way as the result, so rounding can't
            // cause a mismatch.
            EXPECT_EQ(f, float(c.value));
        }
    }
}

// Any nonzero integer in the table counts as true, -3 included. A real is refused even when it is
// 0.0, as are the text "true" and null.
TEST(JsonGetTest, BooleansAndTexts)
{
    struct Case {
        const char* json;
        bool ok;
        bool value;
    };
    const Case cases[] = {
        {"true", true, true},       {"0", true, false},    {"-3", true, true},
        {"\"true\"", false, false}, {"0.0", false, false}, {"null", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Starts as the opposite of the expected value, so a getter that returns true without
        // writing is caught.
        bool b = !c.value;
        const bool before = b;
        EXPECT_EQ(k7700::json_get(parse(c.json), b), c.ok);
        EXPECT_EQ(b, c.ok ? c.value : before);
    }
    std::string s = "keep";
    EXPECT_FALSE(k7700::json_get(parse("5"), s));
    EXPECT_EQ(s, "keep");
    EXPECT_TRUE(k7700::json_get(parse("\"caf\\u00e9\""), s));
    EXPECT_EQ(s, "caf\xC3\xA9");
}

// 200 characters go into 128 bytes: 127 are kept and the last byte is the terminator. The getter
// also sets the code page to 65001, which is UTF-8.
TEST(JsonGetTest, CharacterArrayKeepsCapacityMinusOneBytes)
{
    const std::string long200(200, 'x');
    Json::Value v(long200);
    char buffer[128];
    // Filled with a visible character, so that a zero left in the buffer by chance can't pass for
    // the terminator.
    std::memset(buffer, '#', sizeof buffer);
    const uint32_t capacity = sizeof buffer;
    uint32_t codePage = 0;
    EXPECT_TRUE(k7700::json_get(v, JsonText{buffer, &capacity, &codePage}));
    EXPECT_EQ(std::strlen(buffer), 127u);
    EXPECT_EQ(codePage, 65001u);
    // A number is refused, and the text from the call before stays in the buffer.
    EXPECT_FALSE(k7700::json_get(Json::Value(3), JsonText{buffer, &capacity, nullptr}));
    EXPECT_EQ(std::strlen(buffer), 127u);
}

// A colour needs a text starting with '#' followed by hex digits, and the first pair lands in the
// highest of the three bytes: "#ff8000" gives 0xFF8000. No '#', no digits, wrong digits or a
// number all return the caller's fallback.
TEST(JsonGetTest, Colours)
{
    struct Case {
        Json::Value value;
        uint32_t expected;
    };
    const Case cases[] = {
        {Json::Value("#0000ff"), 255u},     {Json::Value("#ff8000"), 0xFF8000u},
        {Json::Value("ff0000"), 0xABCDEFu}, {Json::Value("#"), 0xABCDEFu},
        {Json::Value("#zz"), 0xABCDEFu},    {Json::Value(255), 0xABCDEFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStyledString());
        EXPECT_EQ(k7700::json_get_colour(c.value, 0xABCDEF), c.expected);
    }
}

// Each half is taken over if it is present and fits, and otherwise keeps its old value. Starting
// from 10 and 20, the first read gives 5 and 20; the second skips the -1 and gives 5 and 7. The
// result is true throughout, even for an array, so it doesn't tell whether anything was read.
TEST(JsonGetTest, FileTimeHalvesArePickedSeparately)
{
    sys::FILETIME ft{10, 20};
    EXPECT_TRUE(k7700::json_get(parse(R"({"low": 5})"), ft));
    EXPECT_EQ(ft.dwLowDateTime, 5u);
    EXPECT_EQ(ft.dwHighDateTime, 20u);
    EXPECT_TRUE(k7700::json_get(parse(R"({"low": -1, "high": 7})"), ft));
    EXPECT_EQ(ft.dwLowDateTime, 5u);
    EXPECT_EQ(ft.dwHighDateTime, 7u);
    EXPECT_TRUE(k7700::json_get(parse("[1, 2]"), ft));
    EXPECT_EQ(ft.dwLowDateTime, 5u);
}

// --------------------------------------------------------- setters, members

TEST(JsonSetTest, FileTimeCarriesItsReadableText)
{
    // 2024-03-07 09:05:00 as stored, without time-zone conversion.
    sys::SYSTEMTIME st;
    st.wYear = 2024;
    st.wMonth = 3;
    st.wDay = 7;
    st.wHour = 9;
    st.wMinute = 5;
    sys::FILETIME ft;
    ASSERT_TRUE(sys::SystemTimeToFileTime(st, ft));
    Json::Value v;
    k7700::json_set(v, ft);
    EXPECT_EQ(v["text"].asString(), "2024-03-07 09:05:00");
    EXPECT_EQ(v["low"].asUInt(), ft.dwLowDateTime);
    EXPECT_EQ(v["high"].asUInt(), ft.dwHighDateTime);
    // Starts at zero, so the equal 64-bit value below must have come from the stored halves.
    sys::FILETIME back{};
    ASSERT_TRUE(k7700::json_get(v, back));
    EXPECT_EQ(sys::filetime_to_u64(back), sys::filetime_to_u64(ft));
}

TEST(JsonSetTest, TypesAndCodePages)
{
    Json::Value v;
    // An 8-bit number has to be stored as an unsigned integer and not as a character.
    k7700::json_set(v, uint8_t(200));
    EXPECT_TRUE(v.isUInt());
    k7700::json_set(v, 1.5f);
    EXPECT_TRUE(v.isDouble());
    EXPECT_EQ(v.asDouble(), 1.5);
    k7700::json_set(v, "text");
    EXPECT_EQ(v.asString(), "text");

    // The literal is split because a hex escape takes in every hex digit after it: written in one
    // piece, the 'b' and 'e' would be read as part of \xFC.
    char latin[8] = "\xFC"
                    "ber"; // "über" in Windows-1252
    const uint32_t capacity = sizeof latin;
    uint32_t cp1252 = 1252;
    // The code page decides the conversion. Under 1252 the byte FC becomes the UTF-8 pair C3 BC;
    // under 65001 the same byte is copied unchanged.
    k7700::json_set(v, JsonText{latin, &capacity, &cp1252});
    EXPECT_EQ(v.asString(), "\xC3\xBC"
                            "ber");
    uint32_t utf8 = 65001;
    k7700::json_set(v, JsonText{latin, &capacity, &utf8});
    EXPECT_EQ(v.asString(), "\xFC"
                            "ber")
        << "UTF-8 bytes are taken as they are";
}

// The setters of records that are objects in JSON (a file time, a date)
// replace a member of any other kind instead of throwing as jsoncpp does
// when a number, a text or an array is indexed by key.
TEST(JsonSetTest, ObjectSettersReplaceAMemberOfAnotherKind)
{
    const sys::FILETIME time{0x89abcdefu, 0x01234567u};
    const k7700::Date date{2024, 5, 6};
    struct Writer {
        const char* name;
        // Takes both records so that the two writers share one signature; each one ignores the
        // record it doesn't write.
        void (*write)(Json::Value&, const sys::FILETIME&, const k7700::Date&);
        // The exact text expected, or null where the result is checked by reading it back.
        const char* written;
    };
    const Writer writers[] = {
        {"file time",
         [](Json::Value& v, const sys::FILETIME& t, const k7700::Date&) { k7700::json_set(v, t); }, nullptr},
        {"date",
         [](Json::Value& v, const sys::FILETIME&, const k7700::Date& d) { k7700::write_date_json(v, d); },
         R"({"day":6,"month":5,"year":2024})"},
    };
    for (const Writer& w : writers) {
        for (const Json::Value& before : jsontest::values_not_objects()) {
            SCOPED_TRACE(testing::Message() << w.name << " over " << k7700::json_to_string(before));
            Json::Value record(Json::objectValue);
            record["at"] = before;
            // A second member shows that replacing "at" leaves the rest of the record alone.
            record["other"] = 3;
            ASSERT_NO_THROW(w.write(record["at"], time, date));
            ASSERT_TRUE(record["at"].isObject());
            EXPECT_EQ(record["other"].asInt(), 3);
            if (w.written != nullptr) {
                EXPECT_EQ(k7700::json_to_string(record["at"]), w.written);
                continue;
            }
            sys::FILETIME back{};
            ASSERT_TRUE(k7700::json_get(record["at"], back));
            EXPECT_EQ(sys::filetime_to_u64(back), sys::filetime_to_u64(time));
        }
    }
}

// A member holding null is found and gives a pointer, unlike a missing one. Looking into an array
// or a null value gives a null pointer, where indexing an array by key in jsoncpp would throw.
// Numeric keys are looked up by their decimal text, so 7 finds "7".
TEST(JsonMemberTest, FindOnlyInObjects)
{
    const Json::Value obj = parse(R"({"a": 1, "7": "seven", "n": null})");
    ASSERT_NE(k7700::json_find(obj, "a"), nullptr);
    EXPECT_EQ(k7700::json_find(obj, std::string("a"))->asInt(), 1);
    EXPECT_NE(k7700::json_find(obj, "n"), nullptr);
    EXPECT_EQ(k7700::json_find(obj, "b"), nullptr);
    EXPECT_EQ(k7700::json_find(parse("[1]"), "a"), nullptr);
    EXPECT_EQ(k7700::json_find(Json::Value(), "a"), nullptr);
    EXPECT_EQ(k7700::json_member_at(obj, 7).asString(), "seven");
    EXPECT_TRUE(k7700::json_member(parse("3"), "a").isNull());

    Json::Value out(Json::objectValue);
    // Returns a reference and creates the member if it isn't there, so it can be assigned to
    // directly.
    k7700::json_member_ref_at(out, 12) = 5;
    EXPECT_EQ(out["12"].asInt(), 5);
}

// A date field that is missing or of the wrong type keeps its old value: the month "x" leaves the
// 1, giving 2024-1-9. The text written has its keys in alphabetical order, as jsoncpp sorts them.
TEST(JsonMemberTest, DatesAndArrays)
{
    k7700::Date d{2000, 1, 1};
    k7700::read_date_json(parse(R"({"year": 2024, "month": "x", "day": 9})"), d);
    EXPECT_EQ(d, (k7700::Date{2024, 1, 9}));
    Json::Value out;
    k7700::write_date_json(out, d);
    EXPECT_EQ(k7700::json_to_string(out), R"({"day":9,"month":1,"year":2024})");

    std::vector<int32_t> list{99};
    // The list is replaced, not extended, so the 99 disappears. An element of the wrong type
    // becomes the given default and keeps its place, so the indexes still match the JSON array.
    k7700::json_get_array(parse(R"([1, "x", 3])"), list, int32_t(-1));
    EXPECT_EQ(list, (std::vector<int32_t>{1, -1, 3}));
    Json::Value array(Json::arrayValue);
    k7700::json_set_array(array, list);
    EXPECT_EQ(k7700::json_to_string(array), "[1,-1,3]");
}

// ------------------------------------------------------------------- files

TEST(JsonFileTest, SpecialFloatsSurviveSaveAndLoad)
{
    kr7test::TempDir dir;
    const std::wstring path = (dir / "v.json").wstring();
    Json::Value v(Json::objectValue);
    v["nan"] = std::numeric_limits<double>::quiet_NaN();
    v["inf"] = std::numeric_limits<double>::infinity();
    v["ninf"] = -std::numeric_limits<double>::infinity();
    v["half"] = 0.5;
    ASSERT_EQ(k7700::json_save_file(path, v), 0);
    // The raw bytes are searched too, since a round trip alone wouldn't show what was written for
    // the special values or that the file ends in a line feed.
    const std::string text = kr7test::read_bytes(dir / "v.json");
    EXPECT_NE(text.find("NaN"), std::string::npos);
    EXPECT_NE(text.find("-Infinity"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');

    Json::Value back;
    std::string errors;
    ASSERT_EQ(k7700::json_load_file(errors, path, back, true), 0) << errors;
    double nan = 0;
    double inf = 0;
    double ninf = 0;
    double half = 0;
    ASSERT_TRUE(k7700::json_get(back["nan"], nan));
    ASSERT_TRUE(k7700::json_get(back["inf"], inf));
    ASSERT_TRUE(k7700::json_get(back["ninf"], ninf));
    ASSERT_TRUE(k7700::json_get(back["half"], half));
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_EQ(inf, std::numeric_limits<double>::infinity());
    EXPECT_EQ(ninf, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(half, 0.5);
}

// Code 0 is success, 26 a file that can't be opened and 27 text that can't be parsed. A missing
// file counts as success when it isn't required, so a caller can't take 0 as proof that something
// was loaded.
TEST(JsonFileTest, LoadCodes)
{
    kr7test::TempDir dir;
    kr7test::write_bytes(dir / "good.json", "{\"a\": 1}\n");
    kr7test::write_bytes(dir / "bad.json", "{\"a\": }");
    // The length 6 is given explicitly because the text contains zero bytes and would otherwise
    // end at the first one.
    kr7test::write_bytes(dir / "utf16.json", std::string("\xFF\xFE{\0}\0", 6));
    // The object is complete before the byte FF, and the load succeeds with `a` equal to 2 despite
    // what follows.
    kr7test::write_bytes(dir / "cut.json", "{\"a\": 2}\xFF trailing garbage");
    std::filesystem::create_directory(dir / "folder.json");
    struct Case {
        const char* name;
        bool required;
        int code;
        int a; // member "a" afterwards; the value starts as {"a": -1}
    };
    const Case cases[] = {
        {"good.json", true, 0, 1},
        {"missing.json", false, 0, -1},
        {"missing.json", true, 26, -1},
        {"bad.json", true, 27, -1},
        {"utf16.json", true, 27, -1},
        {"cut.json", true, 0, 2},
        // A folder is no file: refused before it is opened.
        {"folder.json", true, 26, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.required ? " required" : ""));
        Json::Value v(Json::objectValue);
        // The starting value shows that a failed or skipped load doesn't touch the caller's value.
        v["a"] = -1;
        std::string errors;
        EXPECT_EQ(k7700::json_load_file(errors, (dir / c.name).wstring(), v, c.required), c.code);
        EXPECT_EQ(v["a"].asInt(), c.a);
        // Error text comes with parse failures alone; for code 26 the string stays empty.
        EXPECT_EQ(errors.empty(), c.code != 27);
    }
}

// A missing parent folder isn't created and gives 26. The full device opens normally and fails on
// writing, which gives 24, so write errors have to be noticed after a successful open.
TEST(JsonFileTest, SaveCodes)
{
    kr7test::TempDir dir;
    const Json::Value v(1);
    EXPECT_EQ(k7700::json_save_file((dir / "ok.json").wstring(), v), 0);
    EXPECT_EQ(kr7test::read_bytes(dir / "ok.json"), "1\n");
    EXPECT_EQ(k7700::json_save_file((dir / "no" / "x.json").wstring(), v), 26);
    if (std::filesystem::exists("/dev/full")) { // a device that is always full
        EXPECT_EQ(k7700::json_save_file(L"/dev/full", v), 24);
    }

    Json::Value commented(2);
    commented.setComment(std::string("// note"), Json::commentBefore);
    ASSERT_EQ(k7700::json_save_file((dir / "c.json").wstring(), commented), 0);
    // The writer starts a new line before a leading comment, so the file opens with a line feed:
    // one byte plus the seven of "// note".
    EXPECT_EQ(kr7test::read_bytes(dir / "c.json").substr(0, 8), "\n// note");
}

// `sizeof` counts the terminating zero, so 6 is passed for five characters. This overload expects
// a count that includes the terminator, which is also why the incomplete "{" is passed as its
// length plus one.
TEST(JsonParseTest, CountedTextLeavesItsTerminatorOut)
{
    const char text[] = "[1,2]";
    Json::Value v;
    std::string errors;
    EXPECT_TRUE(k7700::json_parse_text(errors, text, sizeof text, v));
    EXPECT_EQ(v.size(), 2u);
    k7700::json_parse("{\"x\": Infinity}", v);
    EXPECT_TRUE(std::isinf(v["x"].asDouble()));
    EXPECT_FALSE(k7700::json_parse_text(errors, "{", std::strlen("{") + 1, v));
    EXPECT_FALSE(errors.empty());
}

// Numbers read and write with '.' whatever the global locale says.
TEST(JsonParseTest, CompactTextKeepsInfinitiesAndNaN)
{
    Json::Value in;
    in["up"] = std::numeric_limits<double>::infinity();
    in["down"] = -std::numeric_limits<double>::infinity();
    in["nan"] = std::numeric_limits<double>::quiet_NaN();
    in["plain"] = 2.5;
    Json::Value out;
    // Goes out to text and back in, so the writer's spelling of the special values must be one
    // that the parser accepts.
    k7700::json_parse(k7700::json_to_string(in), out);
    ASSERT_TRUE(out.isObject());
    EXPECT_EQ(out["up"].asDouble(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(out["down"].asDouble(), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(out["nan"].asDouble()));
    EXPECT_EQ(out["plain"].asDouble(), 2.5);
}

// Comments of every form, ended by CR, LF or CR LF, before, after and
// inside values: the compact text and the file the writer makes read again
// as the same value with every comment's words, and the compact text stays
// on one line unless a comment read holds a line end or a line comment holds
// "*/" (which a block comment cannot carry).
TEST(JsonParseTest, WrittenTextKeepsItsCommentsAndReadsAgain)
{
    // One text with its comments, and the words of those comments that must survive rewriting.
    struct Case {
        std::string text;
        std::vector<std::string> words; // of the comments
        bool lineEnd;                   // the compact text needs one
    };
    const Case cases[] = {
        {"//x\r\"a\"", {"x"}, false},
        {"//x\n\"a\"", {"x"}, false},
        {"//x\r\n\"a\"", {"x"}, false},
        {"\"a\"//x\r", {"x"}, false},
        {"/*x*/\"a\"", {"x"}, false},
        {"/*a\rb*/1", {"a", "b"}, true}, // a block comment keeps its line end
        {"[1,//c\r2]", {"c"}, false},
        {"[1//c\r,2//d\r]", {"c", "d"}, false},
        {"{\"k\"://c\r1}", {"c"}, false},
        {"{\"k\":1//c\r}", {"c"}, false},
        {"{\"a\":1,//c\r\"b\":2}", {"c"}, false},
        {"1//x\r//y\r", {"x", "y"}, false},
        {"//x\r//y\n/*z*/ {\"k\":[1,{\"j\"://w\r\n2}]}", {"x", "y", "z", "w"}, false},
        {"//a*/b\r[1]", {"a*/b"}, true},
        {"[1,//a*/b\r2]", {"a*/b"}, true},
        {"//***\r1", {"***"}, false},
    };
    kr7test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Json::Value read = parse(c.text);
        const std::string compact = k7700::json_to_string(read);
        SCOPED_TRACE(compact);
        // jsoncpp compares values without their comments, so equality says nothing about lost
        // ones; the words are searched for separately below.
        EXPECT_EQ(parse(compact), read);
        EXPECT_EQ(compact.find_first_of("\r\n") != std::string::npos, c.lineEnd);

        const std::wstring path = (dir / "c.json").wstring();
        ASSERT_EQ(k7700::json_save_file(path, read), 0);
        const std::string file = kr7test::read_bytes(dir / "c.json");
        Json::Value loaded;
        std::string errors;
        EXPECT_EQ(k7700::json_load_file(errors, path, loaded, true), 0) << file;
        EXPECT_EQ(loaded, read);
        for (const std::string& word : c.words) {
            EXPECT_NE(compact.find(word), std::string::npos) << word;
            EXPECT_NE(file.find(word), std::string::npos) << word;
            // Written again, the comment is still there.
            EXPECT_NE(k7700::json_to_string(parse(compact)).find(word), std::string::npos) << word;
        }
    }
}

// A locale with a decimal comma and groups of three digits is made global while numbers are read
// and written. Text formatted through it would show 1234.5 as "1,234,5", which isn't the same
// JSON.
TEST(JsonParseTest, CommaLocaleChangesNothing)
{
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The new locale owns the facet and deletes it, so the bare `new` needs no matching delete.
    // The call returns the old global locale, kept for restoring.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
    Json::Value v;
    k7700::json_parse("[1.5, 2e3, 12345.25]", v);
    const std::string text = k7700::json_to_string(Json::Value(1234.5));
    // Restored before the checks, so that failure messages and later tests run under the usual
    // locale.
    std::locale::global(previous);
    EXPECT_EQ(v[0].asDouble(), 1.5);
    EXPECT_EQ(v[1].asDouble(), 2000.0);
    EXPECT_EQ(v[2].asDouble(), 12345.25);
    EXPECT_EQ(text, "1234.5");
}

} // namespace
