/*
 * Checks a measuring unit, given by an id and a prefix, or by its own text when it is a user unit.
 * Texts, equality and the choice of units per quantity come first, then the stored block and the
 * JSON form, and last the 0 dB reference. Tables of cases drive the text and scale tests, while
 * the storage tests save a unit to a byte vector, alter the bytes and load them back. The dB tests
 * share one global table of overrides, which their fixture empties before and after each test.
 */
#include "core/base/units.h"

#include "core/base/json.h"
#include "core/io/block.h"
#include "core/io/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using k7700::Unit;
namespace units = k7700::units;

// ------------------------------------------------------------------ texts

struct TextCase {
    Unit unit;
    const wchar_t* wide;
    // Expected bytes of the narrow text, which can differ from the wide one in more than encoding:
    // "m/s^2" stands for the superscript two, and the dot of N⋅m is dropped.
    const char* narrow;
};

TEST(UnitText, WideAndNarrowTexts)
{
    // The second number picks the prefix and 4 adds none, so Unit(5, 5) gives "m" before "m/s" and
    // Unit(7, 4) gives plain m/s². An unknown prefix still leaves the symbol, with "?" in front,
    // while an unknown id gives an empty text.
    const TextCase cases[] = {
        {Unit(5, 5), L"mm/s", "mm/s"},
        {Unit(5, 11), L"dam/s", "Dm/s"},   // deka: "da" wide, "D" narrow
        {Unit(2, 6), L"\u00B5m", "\xB5m"}, // micro: U+00B5, ANSI byte 0xB5
        {Unit(7, 4), L"m/s\u00B2", "m/s^2"},
        {Unit(10, 4), L"\u00B0C",
         "\xB0"
         "C"},
        {Unit(88, 4), L"N\u22C5m", "Nm"},
        {Unit(89, 3), L"kgf\u22C5m", "kgfm"},
        {Unit(12, 42), L"?V", "?V"}, // prefix outside the table
        {Unit(0, 4), L"", ""},
        {Unit(500, 4), L"", ""}, // id outside the table: row 0
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(c.unit.ToString(), c.wide) << c.narrow;
        EXPECT_EQ(c.unit.ToStringA(), c.narrow) << c.narrow;
    }
}

TEST(UnitText, UserUnitsKeepTheirNameAndCodePage)
{
    Unit ansi;
    ansi.SetUser(L"\u00B0Bx");
    EXPECT_EQ(ansi.id, k7700::UNIT_USER);
    EXPECT_EQ(ansi.codePage, 0);
    // The literal is in two parts because a hex escape takes in every hex digit after it, and "B"
    // is one.
    EXPECT_STREQ(ansi.name, "\xB0"
                            "Bx"); // the ANSI code page
    EXPECT_EQ(ansi.ToString(), L"\u00B0Bx");

    // The name field holds 20 bytes with its terminator, so of 26 letters "a" to "s" remain.
    Unit long_name;
    long_name.SetUser(L"abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(long_name.ToStringA(), "abcdefghijklmnopqrs"); // 19 bytes

    // Parsed text is kept as UTF-8, cut at 19 bytes even inside a character.
    const Unit parsed =
        k7700::parse_unit(L"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9", nullptr, 0);
    // Without candidates the text becomes a user unit. Ten two-byte characters make 20 bytes, so
    // the cut at 19 leaves nine whole ones (18 bytes) and the first byte of the tenth.
    EXPECT_EQ(parsed.codePage, 65001);
    EXPECT_EQ(std::strlen(parsed.name), 19u);
}

// ---------------------------------------------------------------- equality

TEST(UnitEquality, UserUnitsCompareOnlyWithUserUnits)
{
    Unit typed;
    typed.SetUser(L"mm/s");
    // Equal text does not make a user unit equal to a table unit. Both orders are checked, so the
    // comparison must not depend on which side is the user unit.
    EXPECT_NE(typed, units::mm_s);
    EXPECT_NE(units::mm_s, typed);

    // Between user units both the name bytes and the code page count, since the same bytes can
    // mean other characters under another code page.
    Unit same = typed;
    EXPECT_EQ(same, typed);
    same.codePage = 65001; // same bytes, another code page
    EXPECT_NE(same, typed);

    Unit named = units::mm_s;
    std::strcpy(named.name, "stale");
    EXPECT_EQ(named, units::mm_s); // names do not count for table units
    EXPECT_TRUE(units::mm_s.Is(5, 5));
}

TEST(UnitEquality, ClassificationQueries)
{
    EXPECT_TRUE(units::mm.IsClass2or6());
    EXPECT_TRUE(units::mV.IsClass2or6());
    EXPECT_FALSE(units::mm_s.IsClass2or6());
    EXPECT_TRUE(units::ips.IsKind3());
    EXPECT_TRUE(units::CPM.IsKind7());
    EXPECT_FALSE(Unit(16, 4).IsKind7()); // ot/s: revolutions, not frequency
    // Systems 0 and 1 are the two separate sets and 2 accepts either, which is why mm is in 0 and
    // 2 but not in 1.
    EXPECT_TRUE(units::mm.IsInSystem(0));
    EXPECT_FALSE(units::mm.IsInSystem(1));
    EXPECT_TRUE(units::mm.IsInSystem(2));
    EXPECT_TRUE(units::gAcc.IsInSystem(1)); // g belongs to both systems
    EXPECT_TRUE(units::Invalid.IsInSystem(1));
    EXPECT_EQ(units::Invalid.GetQuantityClass(), 0);
}

// ---------------------------------------------------------------- selection

std::vector<std::wstring> texts_of(int quantity, int system)
{
    // Turns the offered units into wide texts, keeping their order, so that a wrong order fails a
    // test just as a missing unit does.
    std::vector<Unit> list;
    k7700::units_of_quantity(list, quantity, system);
    std::vector<std::wstring> texts;
    for (const Unit& u : list)
        texts.push_back(u.ToString());
    return texts;
}

TEST(UnitSelection, UnitsOfAQuantityInOfferOrder)
{
    using V = std::vector<std::wstring>;
    // The order is part of the contract. Within system 0 the lengths run from the smallest prefix
    // to the largest, and system 2 lists all of system 0 before system 1.
    EXPECT_EQ(texts_of(2, 0), (V{L"nm", L"\u00B5m", L"mm", L"cm", L"dm", L"m", L"km"}));
    EXPECT_EQ(texts_of(2, 1), (V{L"in", L"mil", L"ft", L"yd", L"mi"}));
    EXPECT_EQ(texts_of(2, 2),
              (V{L"nm", L"\u00B5m", L"mm", L"cm", L"dm", L"m", L"km", L"in", L"mil", L"ft", L"yd", L"mi"}));
    EXPECT_EQ(texts_of(8, 2), (V{L"ct", L"kt", L"mg", L"cg", L"dg", L"g", L"dag", L"hg", L"kg", L"t", L"oz",
                                 L"lb", L"st", L"sh tn", L"long tn"}));
}

TEST(UnitSelection, ParseTakesTheFirstCandidateWithTheText)
{
    std::vector<Unit> list;
    // The candidates are the units of quantity 3 from both systems, and parsing can only give a
    // table unit that is in this list.
    k7700::units_of_quantity(list, 3, 2);
    const Unit parsed = k7700::parse_unit(L"mm/s", list.data(), list.size());
    EXPECT_EQ(parsed, units::mm_s);
    const Unit user = k7700::parse_unit(L"furlong/fortnight", list.data(), list.size());
    // No candidate has this text, so it is kept as a user unit. Its 17 bytes fit under the limit
    // of 19 and nothing is cut.
    EXPECT_TRUE(user.IsUser());
    EXPECT_EQ(user.codePage, 65001);
    EXPECT_STREQ(user.name, "furlong/fortnight");
}

// ------------------------------------------------------------ stored form

std::vector<uint8_t> save(const Unit& unit)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(64);
    k7700::StreamMem stream;
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns the bytes.
    EXPECT_TRUE(stream.AttachVector(&bytes));
    EXPECT_TRUE(unit.Save(stream));
    return bytes;
}

TEST(UnitStorage, BlockOf36BytesRoundTrips)
{
    Unit user;
    user.SetUser(L"rev");
    const std::vector<uint8_t> bytes = save(user);
    ASSERT_EQ(bytes.size(), 36u);
    // Little-endian 32-bit fields: the block size 36, which counts itself, then id 1 for a user
    // unit and prefix 4. The name begins at offset 12 and takes 20 bytes, which puts the code page
    // at offset 32 and the end at 36.
    const uint8_t head[] = {36, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 'r', 'e', 'v', 0};
    EXPECT_EQ(0, std::memcmp(bytes.data(), head, sizeof head));
    EXPECT_EQ(bytes[32], 0); // code page 0

    std::vector<uint8_t> copy = bytes;
    k7700::StreamMem in;
    ASSERT_TRUE(in.Attach(copy.data(), uint32_t(copy.size())));
    // Starts from another id and prefix, so equality afterwards shows that Load replaced both.
    Unit read(7, 7);
    ASSERT_TRUE(read.Load(in));
    EXPECT_EQ(read, user);
    EXPECT_STREQ(read.name, "rev");
}

TEST(UnitStorage, ShortBlockKeepsDefaultsAndLongBlockIsSkipped)
{
    // A 12-byte block: size, id 5, prefix 5; then a marker after the block.
    std::vector<uint8_t> shortBlock = {12, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 0xAA};
    k7700::StreamMem in;
    ASSERT_TRUE(in.Attach(shortBlock.data(), uint32_t(shortBlock.size())));
    Unit read;
    // Name and code page are filled first to show that fields absent from a short block go back to
    // their defaults instead of keeping old values.
    std::strcpy(read.name, "old");
    read.codePage = 1250;
    ASSERT_TRUE(read.Load(in));
    EXPECT_TRUE(read.Is(5, 5));
    EXPECT_STREQ(read.name, "");
    EXPECT_EQ(read.codePage, 0);
    // Reading stops at the end of the block, with the marker byte still unread.
    EXPECT_EQ(in.Tell(), 12);

    // A newer, 40-byte block: the extra field is skipped.
    std::vector<uint8_t> longBlock = save(units::kPa);
    // Only the low byte of the size changes, from 36 to 40, to cover the four bytes appended next.
    // Load must trust the stored size to land on the marker at offset 40.
    longBlock[0] = 40;
    longBlock.insert(longBlock.end(), {9, 9, 9, 9, 0xAA});
    k7700::StreamMem in2;
    ASSERT_TRUE(in2.Attach(longBlock.data(), uint32_t(longBlock.size())));
    Unit read2;
    ASSERT_TRUE(read2.Load(in2));
    EXPECT_EQ(read2, units::kPa);
    EXPECT_EQ(in2.Tell(), 40);
}

TEST(UnitStorage, TwentyNameBytesStayTerminated)
{
    std::vector<uint8_t> bytes = save(Unit(1, 4));
    // Overwrites the whole name field, offsets 12 to 31, and so leaves no terminator in the block.
    // Load has to end the name itself, which gives 19 characters and not 20.
    std::memset(bytes.data() + 12, 'x', 20);
    k7700::StreamMem in;
    ASSERT_TRUE(in.Attach(bytes.data(), uint32_t(bytes.size())));
    Unit read;
    ASSERT_TRUE(read.Load(in));
    EXPECT_EQ(read.ToStringA(), std::string(19, 'x'));
}

// An outer record with a unit field: the unit is read while the record has
// bytes left, and keeps its value when an older record ends before it.
TEST(UnitStorage, ReadUnitInBlock)
{
    for (const bool withUnit : {true, false}) {
        std::vector<uint8_t> bytes;
        bytes.reserve(64);
        k7700::StreamMem out;
        ASSERT_TRUE(out.AttachVector(&bytes));
        k7700::BlockWriter writer;
        // The declared size counts its own four bytes and the four of the integer, so 8, or 44
        // with the 36-byte unit block nested inside.
        ASSERT_TRUE(writer.Begin(out, withUnit ? 8 + 36 : 8));
        ASSERT_TRUE(writer.WriteInt32(int32_t(77)));
        if (withUnit) {
            ASSERT_TRUE(units::psi.Save(out));
        }
        ASSERT_TRUE(writer.End());

        k7700::StreamMem in;
        ASSERT_TRUE(in.Attach(bytes.data(), uint32_t(bytes.size())));
        k7700::BlockReader reader;
        ASSERT_TRUE(reader.Begin(in));
        int32_t field = 0;
        ASSERT_TRUE(reader.ReadInt32(field));
        Unit unit = units::bar;
        // A record that ends before the unit is no error: the call still succeeds and the value
        // set beforehand, bar, stays.
        EXPECT_TRUE(k7700::read_unit_in_block(reader, unit));
        EXPECT_EQ(unit, withUnit ? units::psi : units::bar);
        EXPECT_TRUE(reader.End());
    }
}

// ---------------------------------------------------------------- JSON form

TEST(UnitJson, WritesAllKeysAndReadsWhatIsThere)
{
    Json::Value written;
    units::mm_s.ToJson(written);
    EXPECT_EQ(written["id"].asInt(), 5);
    EXPECT_EQ(written["prefix"].asInt(), 5);
    EXPECT_EQ(written["user"].asString(), "");

    Unit ansi;
    ansi.SetUser(L"\u00B0Bx"); // ANSI bytes go out as UTF-8
    Json::Value user;
    ansi.ToJson(user);
    // The single ANSI byte B0 is U+00B0, which takes the two bytes C2 B0 in UTF-8.
    EXPECT_EQ(user["user"].asString(), "\xC2\xB0"
                                       "Bx");

    Json::Value in;
    k7700::json_parse(R"({"id": 5, "prefix": 5, "user": ""})", in);
    Unit read;
    EXPECT_TRUE(read.FromJson(in));
    EXPECT_TRUE(read.Is(5, 5));
    EXPECT_EQ(read.codePage, 65001);
    EXPECT_EQ(read, units::mm_s);

    Json::Value partial;
    k7700::json_parse(R"({"id": "seven", "prefix": 3})", partial);
    Unit kept(20, 4);
    // False reports the missing key but undoes nothing: the prefix from the same object is already
    // taken over, so a caller that needs all or nothing must load into a copy.
    EXPECT_FALSE(kept.FromJson(partial)); // no "user"
    EXPECT_TRUE(kept.Is(20, 3));          // "id" not numeric: kept
}

// ------------------------------------------------------------ dB references

class UnitDbReference : public ::testing::Test
{
  protected:
    // The table is global to the process, so an entry left by one test would change the scales
    // seen by the next.
    void SetUp() override { k7700::db_reference_table().clear(); }
    void TearDown() override { k7700::db_reference_table().clear(); }
};

struct ScaleCase {
    Unit unit;
    double scale;
};

// 0 dB references of ISO 1683 (displacement 1 pm, velocity 1 nm/s,
// acceleration 1 um/s^2, sound pressure 20 uPa, force 1 uN), divided by the
// prefix of the unit they are shown in.
TEST_F(UnitDbReference, ReferenceOfTheRowDividedByThePrefix)
{
    // For mm/s the row's 1e-9 is divided by 1e-3, giving 1e-6; for kPa 2e-5 is divided by 1e3,
    // giving 2e-8. A prefix outside the table divides by 1, as the last case shows.
    const ScaleCase cases[] = {
        {units::m_s2, 1e-6}, {units::m_s, 1e-9},  {units::mm_s, 1e-6}, {units::m, 1e-12},
        {units::um, 1e-6},   {units::mil, 1e-7},  {units::ips, 1e-6},  {units::gAcc, 1e-7},
        {units::Pa, 2e-5},   {units::kPa, 2e-8},  {units::bar, 2.0},   {Unit(28, 5), 2000.0},
        {units::N, 1e-6},    {units::mV, 1000.0}, {units::Hz, 1.0},    {Unit(12, 42), 1.0},
    };
    for (const ScaleCase& c : cases)
        EXPECT_DOUBLE_EQ(c.unit.GetScale(), c.scale) << c.unit.ToStringA();
}

TEST_F(UnitDbReference, SettingsOverrideByPrefixedTextThenBySymbol)
{
    auto& table = k7700::db_reference_table();
    table[L"mm/s"] = 5e-5;
    table[L"m/s\u00B2"] = 1e-5;
    table[L"Pa"] = -1.0; // only values above 0 count
    // An entry for the full prefixed text is used as it stands, without dividing by the prefix. It
    // does not reach m/s, which keeps its built-in 1e-9.
    EXPECT_DOUBLE_EQ(units::mm_s.GetScale(), 5e-5);
    EXPECT_DOUBLE_EQ(units::m_s.GetScale(), 1e-9);
    // There is no entry for the prefixed text here, so the one for the bare symbol applies and is
    // divided by milli: 1e-5 / 1e-3 = 1e-2.
    EXPECT_DOUBLE_EQ(Unit(7, 5).GetScale(), 1e-5 / 1e-3); // by the row's symbol
    EXPECT_DOUBLE_EQ(units::kPa.GetScale(), 2e-8);
}

} // namespace
