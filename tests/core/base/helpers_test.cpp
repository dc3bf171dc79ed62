// Small shared helpers: numbers and text, INI values, board block headers,
// frequency-response units, board rates, block envelopes and the Zokt
// reducer, the text lists, the dialog helpers and the logged file object.

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <ios>
#include <limits>
#include <vector>

#include "core/base/blockenvelope.h"
#include "core/base/helpers.h"
#include "core/base/langtext.h"
#include "core/base/sensor.h"
#include "core/base/strlist.h"
#include "core/io/winfile.h"
#include "model/param/paramhelpers.h"
#include "platform/sys/winerror.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"

using namespace k7700;

// ------------------------------------------------------- text and numbers

TEST(FsHelpersText, ParsingStopsAtTheFirstOtherCharacter)
{
    EXPECT_EQ(ParseDouble(L" 12.5abc"), 12.5);
    // The decimal sign is a point, so the comma ends the number.
    EXPECT_EQ(ParseDouble(L"1,5"), 1.0);
    EXPECT_EQ(FromString<double>(L"-2e3"), -2000.0);
    EXPECT_EQ(FromString<int>(L"  -42x"), -42);
    // Larger than the largest int, so it must be read as unsigned.
    EXPECT_EQ(FromString<uint32_t>(L"4000000000"), 4000000000u);
    // Text without a number at its start throws; it does not count as 0.
    for (const wchar_t* bad : {L"abc", L"", L"   "}) {
        EXPECT_THROW(ParseDouble(bad), std::ios_base::failure) << bad;
        EXPECT_THROW(FromString<int>(bad), std::ios_base::failure) << bad;
    }
    uint32_t value = 7;
    FromStringSafe(&value, L"none");
    // The variant for optional values does not throw: bad text leaves the old value in place, and
    // a null target is simply ignored.
    EXPECT_EQ(value, 7u);
    FromStringSafe(&value, L"9");
    EXPECT_EQ(value, 9u);
    FromStringSafe(nullptr, L"9");
}

TEST(FsHelpersText, IniValues)
{
    kr7test::TempDir dir;
    const std::wstring ini = fstest::W(dir / "s.ini");
    CString value;
    // Nothing has been written to the file yet, so the fallback comes back.
    ReadIniString(value, L"S", L"k", L"fallback", ini.c_str());
    EXPECT_EQ(value, L"fallback");
    EXPECT_TRUE(WriteIniString(L"S", L"k", std::wstring(1500, L'x').c_str(), ini.c_str()));
    ReadIniString(value, L"S", L"k", L"fallback", ini.c_str());
    // Reading cuts long values: of the 1500 characters 1023 arrive, as many as fit into 1024 with
    // the terminator.
    EXPECT_EQ(value.GetLength(), 1023);
}

TEST(FsHelpersBytes, AppendAndBlockHeaders)
{
    std::vector<uint8_t> bytes{1};
    const uint8_t more[] = {2, 3};
    append_bytes(more, 2, bytes);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));

    uint8_t header[16];
    init_block_header(header);
    EXPECT_TRUE(has_block_signature(header));
    header[7] = 0x5A;
    // The last byte is the XOR of the 15 bytes before it. The zeros add nothing, which leaves the
    // three signature bytes and the 0x5A set above.
    header[15] = 'K' ^ 'R' ^ '7' ^ 0x5A;
    EXPECT_EQ(check_block_header(header), 0);
    header[15] += 1;
    // The result tells the failures apart: 0 for a good header, 2 for a wrong check byte and 1 for
    // a wrong signature.
    EXPECT_EQ(check_block_header(header), 2);
    EXPECT_FALSE(block_header_check_byte_ok(header));
    header[0] = 'X';
    // The signature is judged first: the check byte is wrong as well in these cases, yet the
    // result is 1 and not 2.
    for (uint8_t check : {0, 1, 0xFF}) {
        header[15] = check;
        EXPECT_EQ(check_block_header(header), 1);
    }

    std::vector<uint8_t> block(64, 0);
    init_block_header(block.data());
    block[15] = 'K' ^ 'R' ^ '7';
    EXPECT_TRUE(header_at_start_only(block.data(), block.size()));
    // Puts a second valid header into the last 16 bytes, the last place where one fits, so a
    // search that ends one position early would miss it.
    std::copy(block.begin(), block.begin() + 16, block.end() - 16);
    EXPECT_FALSE(header_at_start_only(block.data(), block.size()));
    // Shorter than one header, so there cannot be one at the start.
    EXPECT_FALSE(header_at_start_only(block.data(), 10));
}

struct XorCase {
    const char* name;
    std::vector<uint8_t> bytes;
    // Signed, so a negative length can reach the function; it counts as no bytes.
    int32_t length;
    uint8_t expected;
};

TEST(FsHelpersBytes, XorChecksumCombinesTheGivenBytes)
{
    // A block that ends with its own check byte gives 0, because a value combined with itself by
    // XOR cancels out. This lets a receiver check such a block without splitting off the last
    // byte.
    const XorCase cases[] = {
        {"empty", {0x55}, 0, 0x00},
        {"negative length", {0x55}, -3, 0x00},
        {"one byte", {0xA7}, 1, 0xA7},
        {"two bytes", {0x12, 0x34}, 2, 0x26},
        {"only the first length bytes", {0x12, 0x34, 0xFF}, 2, 0x26},
        {"own check byte at the end", {0x01, 0x80, 0x7E, 0x33, 0x01 ^ 0x80 ^ 0x7E ^ 0x33}, 5, 0x00},
    };
    for (const XorCase& c : cases)
        EXPECT_EQ(XorChecksum(c.bytes.data(), c.length), c.expected) << c.name;
    // Null data gives 0 even when the length claims four bytes.
    EXPECT_EQ(XorChecksum(nullptr, 4), 0);

    // Any length, so that blockwise and bytewise combining agree.
    std::vector<uint8_t> many(1000);
    // Computed byte by byte as the reference. The pattern changes from byte to byte, so skipped or
    // doubled bytes are likely to show.
    uint8_t expected = 0;
    for (std::size_t i = 0; i < many.size(); ++i) {
        many[i] = static_cast<uint8_t>(i * 37 + 11);
        expected ^= many[i];
    }
    EXPECT_EQ(XorChecksum(many.data(), static_cast<int32_t>(many.size())), expected);
}

TEST(FsHelpersBytes, InitBlockHeaderClearsAndMarks)
{
    // Two bytes longer than the header and filled with a marker: the first 16 bytes must be
    // overwritten, and the marker must survive in the last two.
    std::array<uint8_t, 18> buffer;
    buffer.fill(0xEE);
    init_block_header(buffer.data());
    const std::array<uint8_t, 18> expected{'K', 'R', '7', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE};
    EXPECT_EQ(buffer, expected);
}

TEST(FsHelpersUnits, FrequencyResponsePairsAndBoardRates)
{
    // Gives a different unit id for each index, so the resulting pair shows which indices were
    // asked for and in what order.
    struct Four : FrfUnitSource {
        Unit GetFrfUnit(int index) const override { return Unit(UNIT_M + index, kNoPrefix); }
    } source;
    const Unit d1(UNIT_HZ, 4), d2(UNIT_RPM, 4);
    struct Case {
        int kind;
        int first, second; // unit ids, or 0 for the defaults
    };
    // Kinds 1 to 3 pair the first unit with one of the others, and kinds 4 to 6 are the same pairs
    // swapped. 0 and 7 lie just outside the range and return the two defaults.
    const Case cases[] = {{1, UNIT_M, UNIT_IN},
                          {2, UNIT_M, UNIT_MIL},
                          {3, UNIT_M, UNIT_M_S},
                          {4, UNIT_IN, UNIT_M},
                          {5, UNIT_MIL, UNIT_M},
                          {6, UNIT_M_S, UNIT_M},
                          {0, 0, 0},
                          {7, 0, 0}};
    for (const Case& c : cases) {
        std::pair<Unit, Unit> pair;
        frf_unit_pair(pair, c.kind, d1, d2, source);
        EXPECT_EQ(pair.first, c.first ? Unit(c.first, 4) : d1) << c.kind;
        EXPECT_EQ(pair.second, c.second ? Unit(c.second, 4) : d2) << c.kind;
    }

    // Rates go up to the next step, with 32768 as the lowest. A rate above the largest step is
    // left as it is, so 200000 does not drop to 196608.
    const std::pair<int32_t, int32_t> rates[] = {
        {1000, 32768}, {32768, 32768}, {40000, 65536}, {65537, 196608}, {200000, 200000}};
    for (auto [in, out] : rates) {
        // A copy, since the function rounds its argument in place.
        int32_t rate = in;
        round_up_board_rate(rate);
        EXPECT_EQ(rate, out) << in;
    }
}

// ------------------------------------------------------- block envelopes

TEST(FsHelpersEnvelope, ExtremesInTheirOrderAndRmsPairs)
{
    struct Case {
        std::vector<double> values;
        int32_t mode;
        double first, second;
    };
    // Mode 2 gives the smallest and largest value in the order they came, so 5 precedes -3 in the
    // first case and follows it in the second. In mode 0 two values of the same sign give one
    // common figure with that sign, while values of opposite sign are passed on unchanged.
    const Case cases[] = {
        {{1, 5, -3, 2}, 2, 5, -3}, {{-3, 1, 5, 2}, 2, -3, 5}, {{3, 4}, 0, 2.5, 2.5},
        {{-3, -4}, 0, -2.5, -2.5}, {{3, -4}, 0, 3, -4},       {{-4, 3}, 0, -4, 3},
    };
    for (const Case& c : cases) {
        BlockEnvelope e;
        e.Init(static_cast<uint32_t>(c.values.size()), c.mode);
        // Add returns true only for the value that completes the block, and the results are read
        // after that.
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(e.Add(c.values[i], 0, 0), i + 1 == c.values.size());
        EXPECT_DOUBLE_EQ(e.first, c.first);
        EXPECT_DOUBLE_EQ(e.second, c.second);
    }
}

TEST(FsHelpersEnvelope, RangeScalesAndOrsTheFlags)
{
    BlockRange r;
    // The block length is the first argument divided by the second, 1.0 / 0.25 = 4. The third is a
    // scale for the results.
    r.Init(1.0, 0.25, -2.0); // blocks of 4
    EXPECT_EQ(r.n, 4u);
    EXPECT_FALSE(r.Add(1.0, 1, 0));
    EXPECT_FALSE(r.Add(-3.0, 0, 0));
    EXPECT_FALSE(r.Add(2.0, 2, 4));
    EXPECT_TRUE(r.Add(0.5, 0, 0));
    // The negative scale swaps the ends: the largest sample, 2, becomes the minimum, and the
    // smallest, -3, becomes the maximum.
    EXPECT_EQ(r.minimum, -4.0); // 2 x -2
    EXPECT_EQ(r.maximum, 6.0);  // -3 x -2
    // The flags of the whole block are combined with OR: 1 | 2 = 3.
    EXPECT_EQ(r.flagA, 3);
    EXPECT_EQ(r.flagB, 4);
    // The call after a full block clears the old state by itself; no second Init is needed.
    EXPECT_FALSE(r.Add(9.0, 0, 0)); // a new block starts afresh
    EXPECT_EQ(r.flagA, 0);
}

namespace
{

// The signal description as the Zokt reducer reads it.
struct TestSignal {
    // Takes over the description but keeps its own samples, so an output that already points to
    // its own buffer does not end up pointing at the source's. A null source changes nothing.
    void CopyFrom(const TestSignal* source)
    {
        if (source == nullptr)
            return;
        // Saved first, because the assignment of the whole object overwrites both.
        const double* keptData = data;
        const size_t keptCount = count;
        *this = *source;
        data = keptData;
        count = keptCount;
    }
    const double* data = nullptr;
    size_t count = 0;
    uint32_t reduction = 1;
    // The sampling rate is a fraction, so that dividing it by a reduction factor stays exact.
    int64_t fsNumerator = 1;
    int64_t fsDenominator = 1;
    // Stands for a field the reducer does not compute, to show that the rest of the description is
    // carried over.
    int label = 0;
};

} // namespace

TEST(FsHelpersEnvelope, ZoktReducerKeepsThePeaksOfEachGroup)
{
    // With factor 2 each four samples give two values, their extremes in order of time: 0, 9, -1,
    // 2 gives 9, -1 and 5, 3, -7, 1 gives 5, -7. The count is halved but the peaks survive.
    const double samples[] = {0, 9, -1, 2, 5, 3, -7, 1};
    TestSignal source;
    source.data = samples;
    source.count = 8;
    source.fsNumerator = 6;
    source.label = 42;
    ZoktProcessor<TestSignal> reducer;
    EXPECT_TRUE(reducer.Setup(source, 2));
    // Run fills the samples. The description is already complete after Setup, which is why the
    // second reducer below is read without running.
    reducer.Run();
    const TestSignal& out = reducer.GetOutput();
    // Stops the test on a wrong count, since four values are read through the pointer next.
    ASSERT_EQ(out.count, 4u);
    EXPECT_EQ(std::vector<double>(out.data, out.data + 4), (std::vector<double>{9, -1, 5, -7}));
    EXPECT_EQ(out.reduction, 2u);
    // The fraction is kept in lowest terms: 6 / 2 becomes 3 / 1, while 7 / 2 stays as it is.
    EXPECT_EQ(out.fsNumerator, 3);
    EXPECT_EQ(out.fsDenominator, 1);
    EXPECT_EQ(out.label, 42);

    ZoktProcessor<TestSignal> odd;
    source.fsNumerator = 7;
    odd.Setup(source, 2);
    EXPECT_EQ(odd.GetOutput().fsNumerator, 7);
    EXPECT_EQ(odd.GetOutput().fsDenominator, 2);
}

// ----------------------------------------------------------- text lists

TEST(FsStrList, JoinSplitAndPairs)
{
    // The separator follows each item, the last one included, so splitting has to cope with a
    // separator at the end.
    EXPECT_EQ(StrListJoin({L"a", L"b"}, L";"), L"a;b;");
    EXPECT_EQ(StrListJoin({}, L";"), L"");
    // Empty fields are dropped, so joining and splitting do not preserve empty items.
    EXPECT_EQ(StrTokenize(L";;a;;b;", L";"), (std::vector<CString>{L"a", L"b"}));

    struct Case {
        const wchar_t* line;
        const wchar_t* key;
        const wchar_t* value;
    };
    // Empty parts do not count: in "=after" the text behind the sign becomes the key. Only the
    // first two parts are used, so the c of the fourth line is lost.
    const Case cases[] = {
        {L"key=value", L"key", L"value"},
        {L"lonely", L"lonely", L""},
        {L"=after", L"after", L""},
        {L"a=b=c", L"a", L"b"},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        const auto [key, value] = SplitPair(c.line, L"=");
        EXPECT_EQ(key, c.key) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
    const auto pairs = ParseKeyValues({L"b=1", L"a=2", L"b=3"}, L"=");
    ASSERT_EQ(pairs.size(), 2u);
    // The pairs are sorted by key, not kept in input order. For a repeated key the last value
    // wins.
    EXPECT_EQ(pairs.begin()->first, L"a");
    EXPECT_EQ(pairs.at(L"b"), L"3");
}

TEST(FsStrList, SectionsAndComments)
{
    const auto sections = ParseSections({L"x", L"[A]", L"k=1", L"[A]", L"k=2"});
    ASSERT_EQ(sections.size(), 2u);
    // Lines before the first header are filed under the empty name. A header that appears again
    // adds to its section, and the brackets stay part of the name.
    EXPECT_EQ(sections.at(L""), std::vector<CString>{L"x"});
    EXPECT_EQ(sections.at(L"[A]"), (std::vector<CString>{L"k=1", L"k=2"}));
    EXPECT_TRUE(IsSectionHeader(L"[A]"));
    EXPECT_FALSE(IsSectionHeader(L"[]"));
    EXPECT_FALSE(IsSectionHeader(L"[A"));

    EXPECT_EQ(StripComment(L"  gain = 2   # measured"), L"gain = 2");
    // Only a line that has a comment is trimmed; without one, even the outer blanks stay.
    EXPECT_EQ(StripComment(L"  no comment  "), L"  no comment  ");
    std::vector<CString> lines{L"a # x", L"#only"};
    StripComments(lines);
    // A line holding only a comment becomes empty but is not removed, so line positions do not
    // shift.
    EXPECT_EQ(lines, (std::vector<CString>{L"a", L""}));
}

// --------------------------------------------------- dialog and numbers

TEST(FsParamHelpers, RoundingAndDecimation)
{
    EXPECT_EQ(round_significant(1234.5, 2), 1200.0);
    EXPECT_DOUBLE_EQ(round_significant(0.012345, 3), 0.0123);
    // Halves go away from zero for negative values too.
    EXPECT_EQ(round_significant(-2.5, 1), -3.0);
    EXPECT_EQ(round_significant(0.0, 3), 0.0);
    EXPECT_TRUE(std::isnan(round_significant(std::nan(""), 3)));
    EXPECT_EQ(round_significant(INFINITY, 3), INFINITY);
    EXPECT_FLOAT_EQ(round_significant(1234.5f, 2), 1200.0f);
    EXPECT_EQ(round_significant(DBL_MIN, 3), DBL_MIN); // the scale overflows

    struct Case {
        int from, to;
        bool ratio;
    };
    // The quotient must be whole and made up of twos and threes only: 36 passes, 50 / 10 = 5 does
    // not. A ratio of 1 passes, and a target of 0 is refused.
    const Case cases[] = {{196608, 65536, true}, {65536, 65536, true}, {65536, 1024, true}, {36, 1, true},
                          {50, 10, false},       {10, 0, false},       {10, 3, false},      {7, 7, true}};
    for (const Case& c : cases)
        EXPECT_EQ(is_decimation_ratio(c.from, c.to), c.ratio) << c.from << "/" << c.to;
}

TEST(FsParamHelpers, FreeIndexAndSuffix)
{
    uint8_t index = 0, a = 0, b = 1;
    // An index that is taken moves to the lowest free one: 0 and 1 are in use, so it becomes 2.
    // The free 5 below is kept.
    PickFreeIndex(&index, &a, &b);
    EXPECT_EQ(index, 2);
    index = 5;
    PickFreeIndex(&index, &a, &b);
    EXPECT_EQ(index, 5);
    index = 1;
    // A null entry reserves nothing, so 0 is free again and the clash with b leads there.
    PickFreeIndex(&index, nullptr, &b);
    EXPECT_EQ(index, 0);
    PickFreeIndex(nullptr, &a, &b);

    EXPECT_EQ(UnitSuffix(Unit(UNIT_M_S, 5)), L" [mm/s]");
    EXPECT_EQ(UnitSuffix(Unit()), L" [-]");
    const Unit mm_s(UNIT_M_S, 5), m_s(UNIT_M_S, 4);
    // Prefix 5 is milli and prefix 4 is none, as the suffix above shows, so 2500 mm/s are 2.5 m/s.
    EXPECT_DOUBLE_EQ(converted(2500.0, &mm_s, &m_s, nullptr, nullptr), 2.5);
}

TEST(FsParamHelpers, PercentNote)
{
    // Channel 0 measures a current, channel 1 has a sensor of another kind, and further channels
    // have none: one channel for each outcome of the note.
    struct Channels : InstrumentChannels {
        const Sensor* GetChannel(int channel) const override
        {
            return channel == 0 ? &current : channel == 1 ? &acceleration : nullptr;
        }
        Sensor current{false, 100.0f, Unit(UNIT_AMPERE, 5)};
        Sensor acceleration;
    } channels;
    const Unit percent(UNIT_PERCENT, 4);
    // Registers the address of a local object. It must be taken back before the object goes out of
    // scope, which the last call with null does.
    set_instrument_channels(&channels);
    EXPECT_EQ(PercentNote(0, percent), L"");
    // Compared with the current text of the entry and not with a literal, so the check also holds
    // in another language.
    EXPECT_EQ(PercentNote(1, percent), percent_note_not_current_text().GetText());
    EXPECT_EQ(PercentNote(2, percent), percent_note_no_sensor_text().GetText());
    // Without a percent unit there is no note, even though the channel has no sensor.
    EXPECT_EQ(PercentNote(2, Unit(UNIT_M_S, 4)), L"");
    set_instrument_channels(nullptr);
    EXPECT_EQ(PercentNote(0, percent), percent_note_no_sensor_text().GetText());
}

// ------------------------------------------------------------- WinFile

TEST(FsWinFile, ShortReadsAreQuietFailuresAreLogged)
{
    kr7test::TempDir dir;
    MainLogCapture log;
    const std::wstring path = fstest::W(dir / "data.bin");
    {
        // The block ends the life of the first object before the same path is opened again below,
        // where a share mode of 0 asks for sole access.
        WinFile file;
        ASSERT_TRUE(file.Open(path.c_str(), sys::GENERIC_READ | sys::GENERIC_WRITE, sys::FILE_SHARE_READ,
                              sys::CREATE_ALWAYS));
        EXPECT_TRUE(file.Write("abcdef", 6));
        EXPECT_TRUE(file.Flush());
        EXPECT_TRUE(file.Seek(2, sys::FILE_BEGIN));
        char buffer[8] = {};
        EXPECT_TRUE(file.Read(buffer, 3));
        EXPECT_STREQ(buffer, "cde");
        // A short read returns false: after the seek to 2 and three bytes read, only the last of
        // the six is left.
        EXPECT_FALSE(file.Read(buffer, 3)); // only one byte left
        // In Win32 the low half of this position equals the value SetFilePointer returns on
        // failure, so the seek must not mistake it for an error. Moving past the end is allowed;
        // only the read there fails.
        EXPECT_TRUE(file.Seek(0xFFFFFFFFll, sys::FILE_BEGIN));
        EXPECT_FALSE(file.Read(buffer, 1));
        EXPECT_EQ(file.GetPath(), path);
    }
    EXPECT_EQ(log.Count("error"), 0);

    WinFile closed;
    char byte = 0;
    EXPECT_FALSE(closed.Read(&byte, 1));
    // 6 is the Windows code for an invalid handle. The two blanks enclose the path, which is empty
    // because no file was opened.
    EXPECT_EQ(log.Count("File read error  6"), 1);
    EXPECT_TRUE(closed.Close());

    WinFile missing;
    EXPECT_FALSE(missing.Open(fstest::W(dir / "no" / "x").c_str(), sys::GENERIC_READ, 0, sys::OPEN_EXISTING));
    EXPECT_FALSE(missing.IsOpen());
    // 3 is path not found: the directory itself is missing, not just the file.
    EXPECT_EQ(log.Count("File open error " + (dir / "no" / "x").string() + " 3"), 1);

    WinFile reader;
    ASSERT_TRUE(reader.Open(path.c_str(), sys::GENERIC_READ, 0, sys::OPEN_EXISTING));
    EXPECT_FALSE(reader.Write("x", 1));
    // 5 is access denied, as the file was opened for reading only.
    EXPECT_EQ(log.Count("File write error " + (dir / "data.bin").string() + " 5"), 1);
    EXPECT_FALSE(reader.Seek(-10, sys::FILE_BEGIN));
    EXPECT_EQ(log.Count("File seek error"), 1);
    // A failed open of another file closes the first and keeps its path.
    EXPECT_FALSE(reader.Open(fstest::W(dir / "none").c_str(), sys::GENERIC_READ, 0, sys::OPEN_EXISTING));
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.GetPath(), path);
}
