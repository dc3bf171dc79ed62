/*
 * Checks the block format from both ends: a block is a little-endian 32-bit size that counts its
 * own four bytes, followed by untagged fields in a fixed order. BlockWriter announces the size in
 * Begin and checks it in End; BlockReader takes it in Begin, leaves defaults for fields past the
 * block's end, and End moves the stream to that end. Bytes and MemOver feed hand-built blocks to
 * the reader, while Record makes round trips through memory and file streams. The last tests run
 * the same steps on a plain StreamMem and on a derived one and expect equal results, codes and
 * bytes.
 */
#include "core/io/block.h"

#include "platform/sys/cstring.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using k7700::BlockReader;
using k7700::BlockWriter;
using k7700::Stream;
using k7700::StreamFileBuffered;
using k7700::StreamMem;

// Little-endian bytes built by hand, as a file holds them.
struct Bytes {
    std::vector<uint8_t> data;
    // The appending methods return the object itself so that a whole block can be built in one
    // expression, such as Bytes().u32(6).u8(0x11).
    Bytes& u8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& u32(uint32_t v)
    {
        // The lowest byte goes first whatever the host's byte order: 0x44332211 becomes 11 22 33
        // 44. The cast drops the bits above the low eight.
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& raw(const std::string& s)
    {
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
};

// A memory stream over a copy of the bytes.
struct MemOver {
    // The bytes are copied into a member so that a temporary Bytes can be passed in. The vector is
    // declared before the stream, so it is filled before Attach takes its address and is destroyed
    // after the stream.
    explicit MemOver(const Bytes& b) : data(b.data) { stream.Attach(data.data(), uint32_t(data.size())); }
    std::vector<uint8_t> data;
    StreamMem stream;
};

// ------------------------------------------------------------ a test record

enum class Colour : int32_t { Red = 1, Green = 2, Blue = 3 };

// A record as the program stores them: defaults, then fields in order.
// `fields` lets a test write the record as an older version (fewer fields)
// or a newer one (extra trailing fields).
struct Record {
    // These defaults are what a reader is left with when the block ends before the field, so they
    // have to differ from the values in sample() for the version tests to tell a read field from a
    // missing one.
    int32_t count = 11;
    double level = 2.5;
    bool on = true;
    uint8_t code = 9;
    Colour colour = Colour::Green;
    std::wstring name = L"default";
    std::string tag = "tag";
    // Eight characters of capacity plus the closing zero; the calls that take this array pass 8,
    // not 9.
    char fixed[9] = "fixed";
    // Not empty on purpose of the check: a vector missing from the block reads as empty, which
    // would look the same as an untouched empty default.
    std::vector<int32_t> list{7};
    sys::FILETIME when{1, 2};

    // Must match the number of entries in widths and the number of field steps in Write, and all
    // of them follow the same order.
    static constexpr int kFields = 10;

    // Adds up the size to announce for the first `fields` fields. The sum starts at 4 because the
    // size counts itself: two fields give 4 + 4 + 8 = 16, and no fields give 4. Each extra
    // trailing field adds four bytes.
    uint32_t StoredSize(int fields, int extra = 0) const
    {
        // One width per field in writing order. Texts and the vector carry a 4-byte count in
        // front, so the default list of one element takes 4 + 4 * 1 = 8 bytes.
        const uint32_t widths[kFields] = {4,
                                          8,
                                          1,
                                          1,
                                          4,
                                          k7700::stored_size(name),
                                          k7700::stored_size(tag),
                                          k7700::stored_size(fixed, 8),
                                          4 + 4 * uint32_t(list.size()),
                                          8};
        uint32_t size = 4;
        for (int i = 0; i < fields; ++i)
            size += widths[i];
        return size + 4 * extra;
    }

    // Writes the first `fields` fields and then `extra` unknown ones. The bytes written must add
    // up to what StoredSize announced, since End fails on a difference; a new field therefore
    // needs a step here, a width there and a step in Read.
    bool Write(Stream& s, int fields = kFields, int extra = 0) const
    {
        BlockWriter w;
        bool ok = w.Begin(s, StoredSize(fields, extra));
        int i = 0;
        // The counter advances on each step, and a step whose index has reached `fields` counts as
        // done without writing. With fields = 2, indexes 0 and 1 are written and index 2 onwards
        // is passed over.
        ok = ok && (i++ >= fields || w.WriteInt32(count));
        ok = ok && (i++ >= fields || w.WriteInt64(level));
        ok = ok && (i++ >= fields || w.WriteBool(on));
        ok = ok && (i++ >= fields || w.WriteByte(code));
        ok = ok && (i++ >= fields || w.WriteEnum(colour));
        ok = ok && (i++ >= fields || w.WriteString(name));
        ok = ok && (i++ >= fields || w.WriteString(tag));
        ok = ok && (i++ >= fields || w.WriteFixedText(fixed, 8));
        ok = ok && (i++ >= fields || w.WriteInt32Vector(list));
        ok = ok && (i++ >= fields || w.WriteInt64(when));
        // Four bytes per round, matching the 4 * extra in StoredSize. The value is recognisable
        // filler that must not turn up in any field after reading.
        for (int e = 0; ok && e < extra; ++e)
            ok = w.WriteInt32(uint32_t(0xEEEEEEEE));
        return ok && w.End();
    }

    bool Read(Stream& s)
    {
        *this = Record();
        // The record was reset first because fields beyond the block's end succeed without
        // touching their target; without the reset, values from an earlier read would remain. The
        // chain stops at the first real failure, and End then steps over trailing fields this
        // reader does not know.
        BlockReader r;
        bool ok = r.Begin(s) && r.ReadInt32(count) && r.ReadInt64(level) && r.ReadBool(on) &&
                  r.ReadByte(code) && r.ReadEnum(colour) && r.ReadString(name) && r.ReadString(tag) &&
                  r.ReadFixedText(fixed, 8) && r.ReadInt32Vector(list) && r.ReadInt64(when);
        return ok && r.End();
    }

    bool operator==(const Record& o) const
    {
        // The fixed text is compared up to its zero, so leftover bytes behind the terminator do
        // not count. The level can be compared exactly because its value is stored and read back
        // bit for bit.
        return count == o.count && level == o.level && on == o.on && code == o.code && colour == o.colour &&
               name == o.name && tag == o.tag && std::strcmp(fixed, o.fixed) == 0 && list == o.list &&
               sys::filetime_to_u64(when) == sys::filetime_to_u64(o.when);
    }
};

// Gives every field a value other than its default, including a negative number, a code above 127
// and wide characters outside ASCII, so that a skipped or shifted field shows up in the
// comparison.
Record sample()
{
    Record r;
    r.count = -5;
    r.level = 0.125;
    r.on = false;
    r.code = 200;
    r.colour = Colour::Blue;
    r.name = L"Lager 3 – außen";
    r.tag = "pump";
    // Eight characters and the zero fill all nine bytes, the longest text the field can hold.
    std::strcpy(r.fixed, "abcdefgh");
    r.list = {1, -2, 3};
    r.when = sys::u64_to_filetime(133'000'000'000'000'000ull);
    return r;
}

// Four equal bytes, so writing it straight from memory gives the same bytes in either byte order.
const uint32_t kSentinel = 0x5E5E5E5E;

// Writes the record and then a sentinel; reads the record back and checks
// that the stream stands at the block's end (the sentinel follows).
void round_trip(Stream& out, Stream& in, const Record& written, int fields, int extra, Record& read)
{
    // The ASSERT macros return from this helper only, not from the calling test, which goes on to
    // its own comparison of the record.
    ASSERT_TRUE(written.Write(out, fields, extra));
    ASSERT_TRUE(out.Write(&kSentinel, 4));
    // Both parameters may be the same stream, as in the memory case, so the position has to go
    // back to the start before reading.
    ASSERT_TRUE(in.Rewind());
    ASSERT_TRUE(read.Read(in)) << "code " << in.error;
    uint32_t next = 0;
    ASSERT_TRUE(in.Read(&next, 4));
    EXPECT_EQ(next, kSentinel);
}

struct VersionCase {
    const char* what;
    int fields; // fields the writer knew
    int extra;  // trailing fields the reader does not know
};

class BlockVersionTest : public testing::TestWithParam<VersionCase>
{
};

// Writes sample() as an older, equal or newer version would and expects this version's reader to
// take the known fields, fill in the rest and stop at the block's end. The same record goes
// through memory and through a buffered file.
TEST_P(BlockVersionTest, OnMemoryAndBufferedFile)
{
    const VersionCase c = GetParam();
    const Record written = sample();
    Record expected = Record();
    {
        // The fields the writer knew come from it; the rest keep defaults.
        Record all = written;
        Record def;
        // Each test resets the field with that index if the writer did not know it. For fields = 2
        // the first two conditions are false, so count and level keep the written values and
        // everything from `on` onwards is replaced.
        if (c.fields <= 0)
            all.count = def.count;
        if (c.fields <= 1)
            all.level = def.level;
        if (c.fields <= 2)
            all.on = def.on;
        if (c.fields <= 3)
            all.code = def.code;
        if (c.fields <= 4)
            all.colour = def.colour;
        if (c.fields <= 5)
            all.name = def.name;
        if (c.fields <= 6)
            all.tag = def.tag;
        // A missing fixed text reads as empty rather than keeping its default, unlike the two
        // string fields above.
        if (c.fields <= 7)
            std::strcpy(all.fixed, "");
        if (c.fields <= 8)
            all.list = {}; // a missing vector reads as empty
        if (c.fields <= 9)
            all.when = def.when;
        expected = all;
    }

    std::vector<uint8_t> vec;
    // Storage has to be reserved before attaching: a vector without any gives no block, as the
    // direct path cases below show with code 24.
    vec.reserve(256);
    StreamMem mem;
    ASSERT_TRUE(mem.AttachVector(&vec));
    Record fromMemory;
    round_trip(mem, mem, written, c.fields, c.extra, fromMemory);
    EXPECT_TRUE(fromMemory == expected);

    kr7test::TempDir dir;
    StreamFileBuffered file;
    ASSERT_TRUE(file.OpenWrite((dir / "r.bin").wstring()));
    ASSERT_TRUE(written.Write(file, c.fields, c.extra));
    ASSERT_TRUE(file.Write(&kSentinel, 4));
    // Closed before the comparison so that buffered bytes have reached the file that read_bytes
    // opens.
    file.Close();
    // The file must hold byte for byte what the memory stream produced, sentinel included, so the
    // format does not depend on the kind of stream.
    EXPECT_EQ(kr7test::read_bytes(dir / "r.bin"), std::string(vec.begin(), vec.end()));
    ASSERT_TRUE(file.OpenRead((dir / "r.bin").wstring()));
    Record fromFile;
    ASSERT_TRUE(fromFile.Read(file)) << "code " << file.error;
    uint32_t next = 0;
    ASSERT_TRUE(file.Read(&next, 4));
    EXPECT_EQ(next, kSentinel);
    EXPECT_TRUE(fromFile == expected);
}

INSTANTIATE_TEST_SUITE_P(Versions, BlockVersionTest,
                         testing::Values(VersionCase{"same version", Record::kFields, 0},
                                         VersionCase{"older: two fields", 2, 0},
                                         VersionCase{"older: up to the texts", 6, 0},
                                         VersionCase{"older: nothing but the size", 0, 0},
                                         VersionCase{"newer: two extra fields", Record::kFields, 2}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so the description is converted: "older: two
                             // fields" becomes "older__two_fields". The names must still differ
                             // from each other afterwards.
                             std::string n = info.param.what;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// ------------------------------------------------------------ field rules

TEST(BlockReaderTest, FlagByteAboveOneReadsAsOneByteAsStored)
{
    // The same stored 7 is read as a flag, as a byte and as the first element of a flag array:
    // flags turn any nonzero byte into true, while a byte field keeps the 7.
    const Bytes b = Bytes().u32(4 + 4).u8(7).u8(7).u8(7).u8(0);
    MemOver m(b);
    BlockReader r;
    ASSERT_TRUE(r.Begin(m.stream));
    bool flag = false;
    uint8_t byte = 0;
    bool pair[2] = {false, true};
    ASSERT_TRUE(r.ReadBool(flag));
    ASSERT_TRUE(r.ReadByte(byte));
    ASSERT_TRUE(r.ReadBoolArray(pair, 2));
    EXPECT_TRUE(flag);
    EXPECT_EQ(byte, 7);
    EXPECT_TRUE(pair[0]);
    EXPECT_FALSE(pair[1]);
    EXPECT_TRUE(r.End());

    // Written flags are 0 or 1.
    std::vector<uint8_t> vec(0);
    vec.reserve(8);
    StreamMem out;
    ASSERT_TRUE(out.AttachVector(&vec));
    BlockWriter w;
    // The size is 4 + 2 = 6, so the two flags lie at offsets 4 and 5 of the vector.
    ASSERT_TRUE(w.Begin(out, 6) && w.WriteBool(true) && w.WriteBool(false) && w.End());
    EXPECT_EQ(vec[4], 1);
    EXPECT_EQ(vec[5], 0);
}

// The reader looks at the block's end only where an integer field starts. Position 4 lies before
// the end at 6, so all four bytes are read up to 8; the overrun is reported later, by End, which
// also puts the stream back to 6.
TEST(BlockReaderTest, FieldStraddlingTheEndIsReadWholeAndEndFailsAtTheEnd)
{
    // Block of 6 bytes: size and two bytes; the field runs 2 bytes further.
    const Bytes b = Bytes().u32(6).u8(0x11).u8(0x22).u8(0x33).u8(0x44).u32(kSentinel);
    MemOver m(b);
    BlockReader r;
    ASSERT_TRUE(r.Begin(m.stream));
    int32_t value = 0;
    ASSERT_TRUE(r.ReadInt32(value));
    EXPECT_EQ(uint32_t(value), 0x44332211u);
    EXPECT_FALSE(r.End());
    EXPECT_EQ(m.stream.error, 20);
    EXPECT_EQ(m.stream.Tell(), 6);
}

// Running out of data inside a field gives code 20 on the buffered file, the plain file and the
// memory stream alike, so callers need not know which kind of stream they read. The second field
// starts at 8, where two of its four bytes are left.
TEST(BlockReaderTest, StreamEndingInsideAFieldIsABlockOverrun)
{
    // The block claims 16 bytes; the data ends two bytes into the second field.
    const Bytes b = Bytes().u32(16).u32(1).u8(2).u8(0);
    kr7test::TempDir dir;
    kr7test::write_bytes(dir / "cut.bin", std::string(b.data.begin(), b.data.end()));
    StreamFileBuffered buffered;
    ASSERT_TRUE(buffered.OpenRead((dir / "cut.bin").wstring()));
    k7700::StreamFile file;
    ASSERT_TRUE(file.OpenRead((dir / "cut.bin").wstring()));
    MemOver m(b);
    // The casts give the list one element type; pointers to three different classes would not let
    // the compiler deduce it.
    for (Stream* s :
         {static_cast<Stream*>(&buffered), static_cast<Stream*>(&file), static_cast<Stream*>(&m.stream)}) {
        BlockReader r;
        ASSERT_TRUE(r.Begin(*s));
        int32_t first = 0;
        int32_t second = 0;
        ASSERT_TRUE(r.ReadInt32(first));
        EXPECT_FALSE(r.ReadInt32(second));
        EXPECT_EQ(s->error, 20);
    }
}

// After Begin the position is 4, already past a stored end of 2. The field therefore counts as
// missing and keeps its 5 without an error, and only End reports the impossible size.
TEST(BlockReaderTest, StoredSizeBelowFourLeavesDefaultsAndEndFails)
{
    const Bytes b = Bytes().u32(2).u32(99);
    MemOver m(b);
    BlockReader r;
    ASSERT_TRUE(r.Begin(m.stream));
    int32_t value = 5;
    ASSERT_TRUE(r.ReadInt32(value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(r.End());
    EXPECT_EQ(m.stream.error, 20);
}

// Here no field is cut short: it is the seek to position 100 that fails. End leaves the stream's
// code 2 in place instead of replacing it with the overrun code 20.
TEST(BlockReaderTest, EndBeyondTheMemoryKeepsTheSeekCode)
{
    // The block claims 100 bytes; the memory holds 8.
    MemOver m(Bytes().u32(100).u32(1));
    BlockReader r;
    int32_t value = 0;
    ASSERT_TRUE(r.Begin(m.stream) && r.ReadInt32(value));
    EXPECT_FALSE(r.End());
    EXPECT_EQ(m.stream.error, 2);
}

// Two bytes cannot hold the 4-byte size. Begin passes on the stream's code 2, unlike a field read
// that runs out of data, which gives 20.
TEST(BlockReaderTest, BeginKeepsTheStreamsOwnCode)
{
    const Bytes b = Bytes().u8(4).u8(0);
    MemOver m(b);
    BlockReader r;
    EXPECT_FALSE(r.Begin(m.stream));
    EXPECT_EQ(m.stream.error, 2);
}

// ------------------------------------------------------------------- texts

struct TextCase {
    const char* what;
    Bytes bytes;             // the whole block
    std::wstring wideBefore; // target before the read
    std::wstring wideAfter;  // expected wide text
    std::string narrowAfter; // expected narrow text (same count and bytes)
    std::string fixedAfter;  // expected fixed-capacity text (capacity 8)
};

// Reads each block through four kinds of target. A count of zero and a missing text both leave the
// strings as they were but empty a fixed text.
TEST(BlockReaderTest, TextCountsOfZeroAndSevenAndMissingTexts)
{
    // The explicit length 7 keeps the zeros inside the literal, which a plain conversion would
    // stop at. Seven bytes make three whole UTF-16 units, "abc", and one odd byte that is dropped
    // from the wide text but still consumed; the block size is 4 + 4 + 7 = 15.
    const std::vector<TextCase> cases = {
        {"count 0", Bytes().u32(8).u32(0), L"old", L"old", "old", ""},
        {"missing from an older block", Bytes().u32(4), L"old", L"old", "old", ""},
        {"count 7", Bytes().u32(15).u32(7).raw(std::string("a\0b\0c\0d", 7)), L"old", L"abc",
         std::string("a\0b\0c\0d", 7), std::string("a")},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        {
            MemOver m(c.bytes);
            BlockReader r;
            std::wstring wide = c.wideBefore;
            ASSERT_TRUE(r.Begin(m.stream) && r.ReadString(wide));
            EXPECT_EQ(wide, c.wideAfter);
            EXPECT_TRUE(r.End()) << "the odd byte is consumed";
        }
        {
            MemOver m(c.bytes);
            BlockReader r;
            CString text(c.wideBefore);
            ASSERT_TRUE(r.Begin(m.stream) && r.ReadString(text));
            EXPECT_EQ(text.str(), c.wideAfter);
        }
        {
            MemOver m(c.bytes);
            BlockReader r;
            std::string narrow = "old";
            ASSERT_TRUE(r.Begin(m.stream) && r.ReadString(narrow));
            EXPECT_EQ(narrow, c.narrowAfter);
            EXPECT_TRUE(r.End());
        }
        {
            MemOver m(c.bytes);
            BlockReader r;
            // Filled to capacity beforehand so that a read which failed to end the text would
            // leave old characters visible.
            char fixed[9] = "previous";
            ASSERT_TRUE(r.Begin(m.stream) && r.ReadFixedText(fixed, 8));
            // Building the string stops at the first zero, so the seven stored bytes show up as
            // just "a".
            EXPECT_EQ(std::string(fixed), c.fixedAfter);
            EXPECT_TRUE(r.End());
        }
    }
}

// Only three of the six stored characters fit beside the closing zero. The other three must still
// be skipped, or the next field would start at "def" instead of at 42.
TEST(BlockReaderTest, FixedTextLongerThanTheCapacityIsCutAndSkipped)
{
    const Bytes b = Bytes().u32(4 + 4 + 6 + 4).u32(6).raw("abcdef").u32(42);
    MemOver m(b);
    BlockReader r;
    char fixed[4] = "xyz";
    int32_t next = 0;
    ASSERT_TRUE(r.Begin(m.stream) && r.ReadFixedText(fixed, 3) && r.ReadInt32(next));
    EXPECT_STREQ(fixed, "abc");
    EXPECT_EQ(next, 42);
    EXPECT_TRUE(r.End());
}

TEST(BlockWriterTest, WideTextsAreStoredAsUtf16LittleEndian)
{
    // ü, ß and € are single UTF-16 units; the clef needs a surrogate pair.
    const std::wstring text = L"Gr\u00fc\u00dfe \u20ac\U0001D11E";
    // Nine units at two bytes each, plus the count, make 22, and the block adds its own size field
    // for 26. The count is in UTF-16 units, so it holds even where wchar_t has 32 bits and the
    // text is eight characters long.
    EXPECT_EQ(k7700::stored_size(text), 4u + 2u * 9u);
    std::vector<uint8_t> vec;
    vec.reserve(64);
    StreamMem s;
    ASSERT_TRUE(s.AttachVector(&vec));
    BlockWriter w;
    ASSERT_TRUE(w.Begin(s, 4 + k7700::stored_size(text)) && w.WriteString(text) && w.End());
    // The clef splits into a pair: 0x1D11E - 0x10000 = 0xD11E, whose upper bits give 0xD800 + 0x34
    // and whose lower ten give 0xDC00 + 0x11E. Stored low byte first, that is 34 D8 1E DD.
    const std::vector<uint8_t> expected = {
        26,   0,    0,    0,                                                        // block size
        18,   0,    0,    0,                                                        // byte count
        'G',  0,    'r',  0,    0xFC, 0x00, 0xDF, 0x00, 'e', 0, ' ', 0, 0xAC, 0x20, // Grüße €
        0x34, 0xD8, 0x1E, 0xDD,                                                     // U+1D11E
    };
    EXPECT_EQ(vec, expected);

    ASSERT_TRUE(s.Rewind());
    BlockReader r;
    std::wstring back;
    ASSERT_TRUE(r.Begin(s) && r.ReadString(back) && r.End());
    EXPECT_EQ(back, text);
}

TEST(BlockWriterTest, TextArraysAndEmptyTexts)
{
    const CString texts[3] = {CString(L"one"), CString(L""), CString(L"three")};
    // The last 4 is the empty nested block, which consists of nothing but its own size. An empty
    // text likewise takes only its count.
    const uint32_t size = 4 + k7700::stored_size(texts, 3) + 4;
    EXPECT_EQ(size, 4u + (4 + 6) + 4 + (4 + 10) + 4);
    std::vector<uint8_t> vec;
    vec.reserve(64);
    StreamMem s;
    ASSERT_TRUE(s.AttachVector(&vec));
    BlockWriter w;
    ASSERT_TRUE(w.Begin(s, size) && w.WriteStrings(texts, 3) && w.WriteEmptyBlock() && w.End());
    ASSERT_TRUE(s.Rewind());
    // The targets start with text of their own because a stored empty text does not clear the
    // target: the middle one has to come back unchanged.
    CString back[3] = {CString(L"x"), CString(L"kept"), CString(L"y")};
    uint32_t nested = 99;
    BlockReader r;
    ASSERT_TRUE(r.Begin(s) && r.ReadStrings(back, 3) && r.SkipBlock(nested) && r.End());
    EXPECT_EQ(back[0], CString(L"one"));
    EXPECT_EQ(back[1], CString(L"kept")) << "a count of 0 keeps the text";
    EXPECT_EQ(back[2], CString(L"three"));
    EXPECT_EQ(nested, 4u);
}

// Counts larger than the rest of the block come from damaged or crafted
// files; they fail before anything is sized.
TEST(BlockReaderTest, OversizedCountsFailWithBlockOverrun)
{
    struct Case {
        const char* what;
        uint32_t count;
        int kind; // 0 wide text, 1 narrow text, 2 vector
    };
    // After the count, 8 bytes of the block remain. Nine narrow bytes and three elements of four
    // bytes are just too much, and 2^30 elements would need 2^32 bytes, a product that wraps to 0
    // in 32 bits and would then seem to fit.
    const std::vector<Case> cases = {
        {"wide text of 4 GB", 0xFFFFFFF0u, 0},   {"narrow text of 4 GB", 0xFFFFFFF0u, 1},
        {"narrow text one byte too long", 9, 1}, {"vector of 2^30 elements", 0x40000000u, 2},
        {"vector one element too long", 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 8 bytes of content after the count.
        MemOver m(Bytes().u32(16).u32(c.count).u32(1).u32(2));
        BlockReader r;
        ASSERT_TRUE(r.Begin(m.stream));
        std::wstring wide = L"keep";
        std::string narrow = "keep";
        std::vector<int32_t> list{5};
        bool ok = c.kind == 0   ? r.ReadString(wide)
                  : c.kind == 1 ? r.ReadString(narrow)
                                : r.ReadInt32Vector(list);
        EXPECT_FALSE(ok);
        EXPECT_EQ(m.stream.error, 20);
        EXPECT_EQ(wide, L"keep");
        EXPECT_EQ(narrow, "keep");
    }
    // Exactly the rest of the block is fine.
    MemOver m(Bytes().u32(16).u32(2).u32(1).u32(2));
    BlockReader r;
    // Two elements take 2 * 4 = 8 bytes, exactly what is left, so the limit itself is accepted.
    std::vector<int32_t> list;
    ASSERT_TRUE(r.Begin(m.stream) && r.ReadInt32Vector(list) && r.End());
    EXPECT_EQ(list, (std::vector<int32_t>{1, 2}));
}

// The block's own size comes from the file as well: a block that claims 4 GB
// in a stream of a few bytes bounds nothing. Counts are held to the bytes the
// stream holds, before any read or allocation asks for them.
TEST(BlockReaderTest, CountsBeyondTheStreamFailInsideAnOversizedBlock)
{
    // Records the largest transfer asked of it.
    struct WatchedMem : StreamMem {
        // Overriding the virtual call works as a probe because the block layer uses the direct
        // path only for a plain StreamMem, not for a class derived from it.
        bool Read(void* buffer, uint32_t count) override
        {
            largest = std::max(largest, count);
            return StreamMem::Read(buffer, count);
        }
        uint32_t largest = 0;
    };
    struct Case {
        const char* what;
        uint32_t count;
        int kind; // 0 wide text, 1 narrow text, 2 vector
    };
    const std::vector<Case> cases = {
        {"wide text of 64 bytes", 64, 0},
        {"narrow text of 9 bytes", 9, 1},
        {"vector of 3 elements", 3, 2},
        {"vector of 2^24 elements", 0x01000000u, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A block of 4 GB holding a count and 8 bytes.
        Bytes bytes = Bytes().u32(0xFFFFFFFFu).u32(c.count).u32(1).u32(2);
        WatchedMem m;
        ASSERT_TRUE(m.Attach(bytes.data.data(), uint32_t(bytes.data.size())));
        BlockReader r;
        ASSERT_TRUE(r.Begin(m));
        std::wstring wide = L"keep";
        std::string narrow = "keep";
        std::vector<int32_t> list{5};
        bool ok = c.kind == 0   ? r.ReadString(wide)
                  : c.kind == 1 ? r.ReadString(narrow)
                                : r.ReadInt32Vector(list);
        EXPECT_FALSE(ok);
        EXPECT_EQ(m.error, 20);
        // Only the block size and the count may be read, four bytes each, which also explains the
        // position of 8. A larger request would mean the count was trusted before it was compared
        // with the stream.
        EXPECT_LE(m.largest, 8u) << "a read asked for more than the stream holds";
        EXPECT_EQ(m.Tell(), 8) << "the failure comes before the content is read";
        EXPECT_EQ(wide, L"keep");
        EXPECT_EQ(narrow, "keep");
    }
}

// A vector that is missing is cleared and the read succeeds, whereas a number or a string in the
// same place keeps its old value.
TEST(BlockReaderTest, VectorBeyondTheStoredEndReadsEmpty)
{
    MemOver m(Bytes().u32(4));
    BlockReader r;
    std::vector<uint32_t> list{1, 2};
    ASSERT_TRUE(r.Begin(m.stream) && r.ReadInt32Vector(list) && r.End());
    EXPECT_TRUE(list.empty());
}

// ---------------------------------------------------------- nested blocks

TEST(BlockReaderTest, SkipBlockOverStoredSizes)
{
    struct Case {
        const char* what;
        Bytes bytes;
        bool ok;
        uint32_t size;
        int32_t code;
        int64_t position;
    };
    // A nested size below 4 cannot even cover itself and gives code 25, as does a stream that ends
    // within the size. If the outer block has already ended, nothing is read: the call succeeds
    // with size 0 and the position stays at 4. Otherwise the stream lands at the nested start plus
    // its size, 4 + 8 = 12.
    const std::vector<Case> cases = {
        {"size 2 is damaged", Bytes().u32(12).u32(2).u32(0), false, 2, 25, 8},
        {"size 4 is empty", Bytes().u32(12).u32(4).u32(0), true, 4, 0, 8},
        {"size 8 skips its content", Bytes().u32(12).u32(8).u32(0), true, 8, 0, 12},
        {"nested block beyond the end", Bytes().u32(4).u32(8), true, 0, 0, 4},
        {"stream ends inside the size", Bytes().u32(12).u8(8), false, 0, 25, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemOver m(c.bytes);
        BlockReader r;
        ASSERT_TRUE(r.Begin(m.stream));
        uint32_t size = 77;
        EXPECT_EQ(r.SkipBlock(size), c.ok);
        // The size is compared only after success; what a failed call leaves in it is not part of
        // the check.
        if (c.ok) {
            EXPECT_EQ(size, c.size);
        }
        EXPECT_EQ(m.stream.error, c.code);
        EXPECT_EQ(m.stream.Tell(), c.position);
    }
}

TEST(BlockReaderTest, NestedRecordIsReadOnlyBeforeTheEnd)
{
    // Outer block: one int32 then a nested block holding one int32.
    MemOver m(Bytes().u32(16).u32(1).u32(8).u32(2));
    BlockReader outer;
    int32_t a = 0;
    int32_t b = 0;
    // Both readers work on one stream and share its position, so the inner block has to be
    // finished before the outer reader goes on. The inner End lands at 16, which is also the outer
    // end, and HasMore turns false.
    ASSERT_TRUE(outer.Begin(m.stream) && outer.ReadInt32(a));
    ASSERT_TRUE(outer.HasMore());
    BlockReader inner;
    ASSERT_TRUE(inner.Begin(m.stream) && inner.ReadInt32(b) && inner.End());
    EXPECT_FALSE(outer.HasMore());
    EXPECT_TRUE(outer.End());
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

// ---------------------------------------------------------------- writer

TEST(BlockWriterTest, WriterThatWroteLessThanAnnouncedFailsAtEnd)
{
    // Four bytes of size, eight integers and two single bytes make 4 + 32 + 2 = 38 of the
    // announced 40. The writes themselves succeed, and End reports the difference.
    std::vector<uint8_t> vec;
    vec.reserve(64);
    StreamMem s;
    ASSERT_TRUE(s.AttachVector(&vec));
    BlockWriter w;
    ASSERT_TRUE(w.Begin(s, 40));
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(w.WriteInt32(i));
    ASSERT_TRUE(w.WriteByte(1));
    ASSERT_TRUE(w.WriteByte(2));
    EXPECT_EQ(s.Tell(), 38);
    EXPECT_FALSE(w.End());
    EXPECT_EQ(s.error, 20);
}

TEST(BlockWriterTest, StoredSizesOfFixedTexts)
{
    // The length stops at the first zero, so the 'x' behind it is neither counted nor stored: 4 +
    // 3 = 7 bytes.
    const char narrow[8] = {'a', 'b', 'c', 0, 'x', 0, 0, 0};
    const char full[4] = {'a', 'b', 'c', 'd'}; // no zero within the capacity
    // Three characters but four UTF-16 units, because the last one needs a surrogate pair, giving
    // 4 + 8 = 12 bytes stored.
    const wchar_t wide[6] = L"h\u00e9\U0001F600";
    EXPECT_EQ(k7700::bounded_length(narrow, 8), 3u);
    EXPECT_EQ(k7700::bounded_length(full, 4), 4u);
    EXPECT_EQ(k7700::stored_size(narrow, 8), 7u);
    EXPECT_EQ(k7700::stored_size(full, 4), 8u);
    EXPECT_EQ(k7700::stored_size(wide, 5), 4u + 2u * 4u);
    EXPECT_EQ(k7700::stored_size(std::string("abc")), 7u);
}

// --------------------------------------------------------- byte arrays

TEST(BlockReaderTest, ReadBytesKeepsTheCallersBytesBeyondTheEnd)
{
    struct Case {
        const char* what;
        Bytes bytes;
        bool ok;
        std::string expected; // the 10-byte array afterwards
        int32_t code;
    };
    const std::vector<Case> cases = {
        {"block ends 3 bytes in", Bytes().u32(7).raw("abcdefghij"), true, "abc-------", 0},
        {"block ended before the array", Bytes().u32(4).raw("abcdefghij"), true, "----------", 0},
        {"whole array inside", Bytes().u32(14).raw("abcdefghij"), true, "abcdefghij", 0},
        {"stream ends inside the array", Bytes().u32(14).raw("abcd"), false, "abcd------", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemOver m(c.bytes);
        BlockReader r;
        ASSERT_TRUE(r.Begin(m.stream));
        uint8_t array[10];
        std::memset(array, '-', sizeof array);
        EXPECT_EQ(r.ReadBytes(array, 10), c.ok);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(array), 10), c.expected);
        EXPECT_EQ(m.stream.error, c.code);
    }
    MemOver m(Bytes().u32(4));
    BlockReader r;
    ASSERT_TRUE(r.Begin(m.stream));
    // An empty array may come with a null pointer, even at the block's end.
    EXPECT_TRUE(r.ReadBytes(nullptr, 0));
}

// ------------------------------------------- memory streams, direct path

// Derived from StreamMem, so the block layer keeps to the virtual calls: the
// behaviour the direct path on a plain StreamMem must give exactly.
class VirtualMem : public StreamMem
{
};

// What a run left: the results of the steps, the stream and the memory.
struct MemOutcome {
    std::string results; // one '1' or '0' per step
    int32_t code = 0;
    int64_t position = 0;
    int64_t size = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const MemOutcome&) const = default;
};

struct DirectCase {
    const char* what;
    // The memory: a vector (reserved capacity, start bytes), or a fixed block.
    bool vector;
    // Decides when a growing vector must reallocate; 0 with no start bytes leaves it without
    // storage.
    size_t capacity;
    std::vector<uint8_t> start;
    int64_t at; // where the writing starts
    // Takes the base class, so the same steps run on both stream types, and returns one digit per
    // step.
    std::function<std::string(Stream&)> steps;
    MemOutcome expected;
};

std::string bit(bool ok)
{
    return ok ? "1" : "0";
}

// Runs one case on a stream of type S over fresh memory, so that the two runs of a case cannot
// influence each other.
template <typename S> MemOutcome run_on(const DirectCase& c)
{
    std::vector<uint8_t> memory;
    // Reserved before the start bytes go in: when they fit, assign keeps this capacity, and the
    // case controls how much room lies ahead.
    memory.reserve(c.capacity);
    memory.assign(c.start.begin(), c.start.end());
    MemOutcome out;
    {
        S s;
        if (c.vector)
            s.AttachVector(&memory);
        else
            s.Attach(memory.data(), uint32_t(memory.size()));
        s.SeekBegin(c.at);
        // Writers created inside the steps are gone when this returns, so the size and bytes taken
        // below include whatever they undo on destruction.
        out.results = c.steps(s);
        out.code = s.error;
        out.position = s.Tell();
        out.size = s.Size();
        // Looked at while the stream is still attached: what a caller sees.
        out.bytes = memory;
    }
    // Checked after the stream is gone: a fixed block must leave the vector behind it at its old
    // length.
    EXPECT_TRUE(c.vector || memory.size() == c.start.size());
    return out;
}

std::vector<uint8_t> le32s(std::initializer_list<uint32_t> values)
{
    Bytes b;
    for (uint32_t v : values)
        b.u32(v);
    return b.data;
}

std::vector<uint8_t> cat(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    std::vector<uint8_t> joined(a.size() + b.size());
    std::copy(a.begin(), a.end(), joined.begin());
    std::copy(b.begin(), b.end(), joined.begin() + std::ptrdiff_t(a.size()));
    return joined;
}

TEST(BlockMemoryDirectPath, GivesTheBytesAndCodesOfTheStreamsOwnFunctions)
{
    const std::vector<DirectCase> cases = {
        {"block announcing more than it writes: the vector holds just the written bytes",
         true,
         4,
         {},
         0,
         [](Stream& s) {
             // The block takes 4 + 3 * 4 = 16 bytes of the announced 100. Room made in advance for
             // the rest must show neither in Size nor in the vector, and End fails with 20.
             BlockWriter w;
             std::string r = bit(w.Begin(s, 100));
             for (uint32_t v : {1u, 2u, 3u})
                 r += bit(w.WriteInt32(v));
             r += bit(s.Size() == 16); // the room ahead is not data
             return r + bit(w.End());
         },
         {"111110", 20, 16, 16, le32s({100, 1, 2, 3})}},
        {"writer given up before End: the room goes with it",
         true,
         4,
         {},
         0,
         [](Stream& s) {
             // End is never called, so no error is raised, but the vector must shrink back to the
             // 8 bytes written.
             BlockWriter w;
             std::string r = bit(w.Begin(s, 64));
             return r + bit(w.WriteInt32(7u));
         },
         {"11", 0, 8, 8, le32s({64, 7})}},
        {"growth across the capacity, beyond the announced size",
         true,
         2,
         {0xAA},
         1,
         [](Stream& s) {
             // The block starts at 1, behind the 0xAA, and should end at 1 + 12 = 13. Four
             // integers carry it to 1 + 4 + 16 = 21; each write succeeds and grows the vector, and
             // only End notices.
             BlockWriter w;
             std::string r = bit(w.Begin(s, 12));
             for (uint32_t i = 0; i < 4; ++i)
                 r += bit(w.WriteInt32(i));
             return r + bit(w.End());
         },
         {"111110", 20, 21, 21, cat({0xAA}, le32s({12, 0, 1, 2, 3}))}},
        {"nested block inside the room of its outer block",
         true,
         1,
         {},
         0,
         [](Stream& s) {
             BlockWriter outer;
             std::string r = bit(outer.Begin(s, 20));
             r += bit(outer.WriteInt32(5u));
             {
                 // The inner writer works in room its outer block already made, and finishing it
                 // must not cut that room off. The outer size is 4 + 4 + 8 + 4 = 20.
                 BlockWriter inner;
                 r += bit(inner.Begin(s, 8));
                 r += bit(inner.WriteInt32(6u));
                 r += bit(inner.End());
             }
             r += bit(outer.WriteInt32(9u));
             return r + bit(outer.End());
         },
         {"1111111", 0, 20, 20, le32s({20, 5, 8, 6, 9})}},
        {"fixed block running out mid-block copies what fits",
         false,
         0,
         std::vector<uint8_t>(10, 0xEE),
         0,
         [](Stream& s) {
             // Eight of the ten bytes are used when the 64-bit value comes, so its two lowest
             // bytes, 1 and 2, are copied before the write fails with code 2.
             BlockWriter w;
             std::string r = bit(w.Begin(s, 16));
             r += bit(w.WriteInt32(1u));
             return r + bit(w.WriteInt64(uint64_t(0x0807060504030201)));
         },
         {"110", 2, 10, 10, {16, 0, 0, 0, 1, 0, 0, 0, 1, 2}}},
        {"vector without storage gives no block",
         true,
         0,
         {},
         0,
         [](Stream& s) {
             BlockWriter w;
             std::string r = bit(w.Begin(s, 8));
             return r + bit(w.WriteInt32(1u));
         },
         {"00", 24, 0, 0, {}}},
        {"block started inside the data is cut at the data's end, not grown",
         true,
         64,
         std::vector<uint8_t>(8, 0xEE),
         2,
         [](Stream& s) {
             // The size fills positions 2 to 5 and leaves two bytes for the integer. The vector
             // has capacity for 64 but is not extended, in contrast to the case above that starts
             // at the end of its data.
             BlockWriter w;
             std::string r = bit(w.Begin(s, 8));
             return r + bit(w.WriteInt32(0x44332211u));
         },
         {"10", 2, 8, 8, {0xEE, 0xEE, 8, 0, 0, 0, 0x11, 0x22}}},
    };
    for (const DirectCase& c : cases) {
        SCOPED_TRACE(c.what);
        const MemOutcome direct = run_on<StreamMem>(c);
        // Comparing the two paths finds a difference between them; the fixed expectations below
        // also catch a mistake that both would share.
        EXPECT_EQ(direct, run_on<VirtualMem>(c));
        EXPECT_EQ(direct.results, c.expected.results);
        EXPECT_EQ(direct.code, c.expected.code);
        EXPECT_EQ(direct.position, c.expected.position);
        EXPECT_EQ(direct.size, c.expected.size);
        EXPECT_EQ(direct.bytes, c.expected.bytes);
    }
}

TEST(BlockMemoryDirectPath, ReadsLikeTheStreamsOwnFunctions)
{
    struct Case {
        const char* what;
        Bytes bytes;
        bool ok;
        uint32_t first, second; // after the reads, both starting at 0xDDDDDDDD
        int32_t code;
    };
    // In the last case two bytes of the second field exist, yet the target keeps its start value:
    // an integer is not filled in part.
    const std::vector<Case> cases = {
        {"both fields inside", Bytes().u32(12).u32(1).u32(2), true, 1, 2, 0},
        {"second field beyond the block keeps its value", Bytes().u32(8).u32(1).u32(2), true, 1, 0xDDDDDDDD,
         0},
        {"data ending inside the second field", Bytes().u32(12).u32(1).u8(2).u8(0), false, 1, 0xDDDDDDDD, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool direct : {true, false}) {
            std::vector<uint8_t> data = c.bytes.data;
            StreamMem plain;
            VirtualMem virtualOnly;
            // The reference binds to the derived object itself, without copying it to a plain
            // StreamMem, so its type still steers the reader to the virtual calls.
            StreamMem& s = direct ? plain : virtualOnly;
            ASSERT_TRUE(s.Attach(data.data(), uint32_t(data.size())));
            BlockReader r;
            uint32_t first = 0xDDDDDDDD;
            uint32_t second = 0xDDDDDDDD;
            ASSERT_TRUE(r.Begin(s));
            const bool ok = r.ReadInt32(first) && r.ReadInt32(second);
            // The flag is printed on failure to show which of the two paths went wrong.
            EXPECT_EQ(ok, c.ok) << direct;
            EXPECT_EQ(first, c.first) << direct;
            EXPECT_EQ(second, c.second) << direct;
            EXPECT_EQ(s.error, c.code) << direct;
        }
    }
}

} // namespace
