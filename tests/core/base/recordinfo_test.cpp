// The record description kept in a record folder: the header's stored form
// and derived sizes, the "header" content, the tail, and the conversion of
// older record headers.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/recordinfo.h"
#include "core/io/packed.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/record_bytes.h"

using namespace k7700;

namespace
{

// Builds a record description that differs from the defaults in many places and sends it, the
// signal source settings and the record tail through their stored forms and back. The tail is also
// read from real files in a temporary folder, where a backup beside it can stand in for a damaged
// one. The conversion tests fill raw buffers of the three older header kinds at fixed byte offsets
// and check which field of the new description each offset ends up in. Their expected values
// depend on those offsets, so a change of layout has to be made on both sides.
RecordInfo sample_info()
{
    RecordInfo info = RecordInfo::Default();
    info.source.sampleRate = 196608;
    info.source.dcOn[2] = true;
    RecordHeader& h = info.header;
    h.channelOn[1] = 1;
    h.tachoOn = true;
    h.sourceWord = 5;
    h.groups = 512;
    h.layoutWord = 9;
    h.startTime = sys::u64_to_filetime(132'000'000'000'000'000ull);
    h.slots[0] = 3;
    h.sensors[2].sensitivity = 10.0f;
    h.sensorTypes[3].offset = 2.5f;
    h.calib.factor = 0.5f;
    h.factors[1] = 2.0f;
    h.floats[1] = 3.0f;
    h.bias = -120;
    info.settings.length = 1.5f;
    info.settings.triggerChannel = 7;
    info.settings2.pretrigger = 0.25f;
    return info;
}

} // namespace

TEST(RecordInfo, RoundTripAndSizes)
{
    RecordInfo info = sample_info();
    const RecordHeader& h = info.header;
    uint32_t variable = 0;
    // Sensors and sensor types are stored with a length of their own, so their share of the block
    // is summed here and only the rest is a fixed number.
    for (int i = 0; i < 4; ++i)
        variable += h.sensors[i].StoredSize() + h.sensorTypes[i].StoredSize();
    EXPECT_EQ(h.GetStoredSize(), 106 + variable + 40);
    EXPECT_EQ(info.GetStoredSize(), h.GetStoredSize() + 96);

    const std::vector<uint8_t> bytes = recbytes::written(info);
    ASSERT_EQ(bytes.size(), info.GetStoredSize());
    // The first stored word counts the whole block, itself included; a reader finds the end of the
    // fields by it.
    EXPECT_EQ(packed::load<uint32_t>(bytes.data()), info.GetStoredSize());
    RecordInfo back;
    ASSERT_TRUE(recbytes::read_back(bytes, back));
    EXPECT_EQ(back, info);
    EXPECT_EQ(back.settings.triggerChannel, 7); // not clamped
    // Shows that the sample really differs from the defaults. Otherwise a reader that ignored the
    // stream and returned defaults would pass the comparison above.
    EXPECT_NE(back, RecordInfo::Default());
}

TEST(RecordInfo, SourceSlotsAndFlags)
{
    SignalSourceSettings s;
    // The writer ignores these counts. It stores the fixed slot counts, 4 at offset 9 and 1 at
    // offset 17, although the fields hold 0 here, and the block keeps its 34 bytes.
    s.acCount = s.dcCount = s.tachoCount = 0;
    std::vector<uint8_t> bytes = recbytes::written(s);
    ASSERT_EQ(bytes.size(), 34u);
    EXPECT_EQ(packed::load<uint32_t>(bytes.data() + 9), 4u);
    EXPECT_EQ(packed::load<uint32_t>(bytes.data() + 17), 1u);

    // Stored slot counts of 0 are read as 0; a flag byte of 2 reads as 1.
    packed::store<uint32_t>(bytes.data() + 9, 0);
    bytes[29] = 2;
    SignalSourceSettings back;
    ASSERT_TRUE(recbytes::read_back(bytes, back));
    EXPECT_EQ(back.acCount, 0u);
    EXPECT_TRUE(back.tachoOn);
    EXPECT_TRUE(back.HasAnyChannel());
    // AC channel 0 and the tacho are the only entries on after this read that HasAnyChannel
    // counts, so clearing both leaves it nothing to find.
    back.acOn[0] = back.tachoOn = false;
    EXPECT_FALSE(back.HasAnyChannel());
}

TEST(RecordInfo, TailRoundTrip)
{
    RecordTail tail;
    tail.record = true;
    tail.flags[3][1] = true;
    tail.flags[5][3] = true;
    const std::vector<uint8_t> bytes = recbytes::written(tail);
    // The 29 bytes are four leading bytes, one for the record flag and 6 * 4 flag bytes. Row 3,
    // column 1 therefore lies at 4 + 1 + 12 + 1 = 18, and flags[5][3] is the very last byte, at
    // 28.
    ASSERT_EQ(bytes.size(), 29u);
    EXPECT_EQ(bytes[4 + 1 + 3 * 4 + 1], 1);
    RecordTail back;
    ASSERT_TRUE(recbytes::read_back(bytes, back));
    EXPECT_EQ(back, tail);
    EXPECT_FALSE(back == RecordTail::Default());
}

// A tail the program did not write as it stands (garbage, all 0xFF, a
// whole tail with more behind it) is read as the clear tail unless its
// previous version is whole, and named in the log; a missing or empty one
// (a recording cut before its first flush) is the clear tail without a word.
TEST(RecordInfo, ADamagedTailGivesWayToItsPreviousVersionOrIsNamed)
{
    RecordTail marked;
    marked.record = true;
    marked.flags[2][0] = true;
    const std::vector<uint8_t> written = recbytes::written(marked);
    const std::string whole(written.begin(), written.end());
    // The garbage has the length of a whole tail, as does the 0xFF case, so a check of the file
    // size alone would not catch either of them.
    std::string garbage(29, '\0');
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(0x5A ^ (i * 37));
    // This one starts with a valid tail and goes on with filler up to 5000 bytes. A reader that
    // took the first 29 bytes and ignored the rest would wrongly return the marked tail.
    std::string longer = whole;
    longer.resize(5000, '\x11');
    const struct {
        const char* what;
        const char* tail; // nullptr: no file
        const char* backup;
        bool marked; // the marked tail read, else the clear tail
        int named;   // lines that name the damaged tail
    } cases[] = {
        {"whole", "whole", nullptr, true, 0},
        {"missing", nullptr, nullptr, false, 0},
        {"empty", "", nullptr, false, 0},
        {"garbage", "garbage", nullptr, false, 1},
        {"all 0xFF", "ff", nullptr, false, 1},
        {"5000 bytes", "longer", nullptr, false, 1},
        {"both copies garbage", "garbage", "garbage", false, 1},
        {"garbage beside a whole previous version", "garbage", "whole", true, 0},
    };
    const auto bytes_of = [&](const std::string& name) {
        return name == "whole"     ? whole
               : name == "garbage" ? garbage
               : name == "ff"      ? std::string(29, '\xFF')
               : name == "longer"  ? longer
                                   : std::string();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The capture has to exist before ReadFile runs, and a new one for each case keeps the
        // lines of earlier cases out of the count.
        MainLogCapture log;
        kr7test::TempDir dir;
        const std::filesystem::path path = dir / "tail";
        if (c.tail != nullptr)
            kr7test::write_bytes(path, bytes_of(c.tail));
        if (c.backup != nullptr)
            kr7test::write_bytes(dir / "tail.backup", bytes_of(c.backup));
        // Only the path of the tail is passed in; ReadFile itself looks for the copy whose name
        // has \".backup\" added. A whole copy is used without a log line, and two damaged copies
        // still give just one line, not one each.
        const RecordTail read = RecordTail::ReadFile(path.wstring());
        EXPECT_EQ(read, c.marked ? marked : RecordTail::Default());
        EXPECT_EQ(log.Count(path.string() +
                            " is damaged and has no whole previous version; the record is read "
                            "with a clear tail"),
                  c.named);
    }
}

TEST(RecordHeaderConversion, OlderLayouts)
{
    // The buffer starts as zeros, so a field that no store below touches shows what the converter
    // makes of 0 or puts in by itself.
    std::vector<uint8_t> v3(kOldHeaderSizeV3, 0);
    v3[8] = v3[9] = 1;
    v3[12] = 1; // tacho
    packed::store<float>(v3.data() + 13, 2.0f);
    packed::store<uint32_t>(v3.data() + 17, 2);
    v3[25] = 3;
    packed::store<uint32_t>(v3.data() + 472, 77);
    packed::store<float>(v3.data() + 484, 1.5f);
    packed::store<double>(v3.data() + 504, 4.0);
    packed::store<uint64_t>(v3.data() + 512, 123456789ull);
    // The kind-3 sensors start at offset 272 and take 21 bytes each, which makes this sensor 1.
    // Four of them end at 272 + 4 * 21 = 356, exactly where the calibration factor is stored.
    uint8_t* sensor1 = v3.data() + 272 + 21;
    packed::store<uint32_t>(sensor1, 6);
    sensor1[4] = 0;
    packed::store<float>(sensor1 + 5, 50.0f);
    packed::store<int32_t>(sensor1 + 9, 2);
    packed::store<int32_t>(sensor1 + 13, 3);
    packed::store<double>(v3.data() + 356, 0.75);

    RecordInfo info;
    ASSERT_TRUE(ConvertHeaderV3(v3.data(), v3.size(), info));
    const RecordHeader& h = info.header;
    EXPECT_EQ(h.GetChannelCount(), 2);
    EXPECT_TRUE(h.HasTacho());
    EXPECT_FALSE(h.sourceFlag);
    // Neither 1024 nor 9 was put into the buffer; the converter supplies both, and the slot order
    // 0, 2, 1, 3 checked below as well.
    EXPECT_EQ(h.groups, 1024u);
    EXPECT_EQ(h.layoutWord, 9u);
    EXPECT_EQ(h.sourceWord, 77u);
    EXPECT_EQ(std::vector<int32_t>(h.slots, h.slots + 4), (std::vector<int32_t>{0, 2, 1, 3}));
    EXPECT_EQ(h.factors[1], 1.5f);
    // This value was stored as a double at 504 and is narrowed to float, like the calibration
    // factor. The entry of factors next to it was already a float.
    EXPECT_EQ(h.floats[1], 4.0f);
    EXPECT_EQ(sys::filetime_to_u64(h.startTime), 123456789ull);
    EXPECT_EQ(h.sensors[1].extra, 6u);
    EXPECT_FALSE(h.sensors[1].icp);
    EXPECT_EQ(h.sensors[1].sensitivity, 50.0f);
    EXPECT_TRUE(h.sensors[1].unit.Is(2, 3));
    EXPECT_EQ(h.calib.factor, 0.75f);
    EXPECT_EQ(info.settings2.length, 2.0f);
    EXPECT_EQ(info.settings2.startOfRecording, KR7_REC_TRIGGER_AMPLITUDE);
    EXPECT_EQ(info.settings2.triggerChannel, 3);
    // The old header holds one set of recording settings, and the converter fills both members of
    // the new description with it.
    EXPECT_EQ(info.settings, info.settings2);
    EXPECT_EQ(info.source, h.GetSource());

    // The kind-4 layout moves the header words by 600 bytes.
    std::vector<uint8_t> v4(kOldHeaderSizeV4, 0);
    // The offsets are those of kind 3 plus 600: 472 becomes 1072 for the source word and 512
    // becomes 1112 for the start time.
    packed::store<uint32_t>(v4.data() + 1072, 88);
    packed::store<uint64_t>(v4.data() + 1112, 42ull);
    ASSERT_TRUE(ConvertHeaderV4(v4.data(), v4.size(), info));
    EXPECT_EQ(info.header.sourceWord, 88u);
    EXPECT_EQ(sys::filetime_to_u64(info.header.startTime), 42ull);

    // Kind 2 stores no start time; a buffer shorter than the layout is refused.
    std::vector<uint8_t> v2(kOldHeaderSizeV2, 0);
    v2[40] = 1;
    v2[44] = 1;
    ASSERT_TRUE(ConvertHeaderV2(v2.data(), v2.size(), info));
    EXPECT_EQ(info.header.GetChannelCount(), 1);
    EXPECT_TRUE(info.header.HasTacho());
    // The description still held start time 42 from the kind-4 conversion. Finding the default
    // here shows that a converter resets what its layout does not store instead of leaving the old
    // content.
    EXPECT_EQ(sys::filetime_to_u64(info.header.startTime),
              sys::filetime_to_u64(RecordInfo::Default().header.startTime));
    EXPECT_FALSE(ConvertHeaderV2(v2.data(), v2.size() - 1, info));
    EXPECT_FALSE(ConvertHeaderV3(v3.data(), kOldHeaderSizeV2, info));
}

TEST(RecordHeaderConversion, SensorsKeepTheirMountingAngles)
{
    // The angles include a negative one and the largest finite float, so any clamping or wrapping
    // to a normal range during the conversion would show.
    const float stored[4] = {-90.0f, 180.0f, 12.5f, 3.402823466e38f};
    struct Case {
        const char* kind;
        size_t size;
        bool (*convert)(const uint8_t*, size_t, RecordInfo&);
        std::vector<float> angles;
    } cases[] = {
        // Kind 2 stores none: the pairs at right angles, whatever its bytes hold.
        {"2", kOldHeaderSizeV2, ConvertHeaderV2, {0.0f, 90.0f, 0.0f, 90.0f}},
        {"3", kOldHeaderSizeV3, ConvertHeaderV3, {stored, stored + 4}},
        {"4", kOldHeaderSizeV4, ConvertHeaderV4, {stored, stored + 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<uint8_t> bytes(c.size, 0);
        // Kinds 3 and 4 keep the angles at the same offset, 414; the shift by 600 bytes affects
        // only fields further back. For kind 2 the values go to 204 merely as bytes that the
        // converter has to ignore.
        const size_t at = c.size == kOldHeaderSizeV2 ? 204 : 414;
        for (size_t i = 0; i < 4; ++i)
            packed::store<float>(bytes.data() + at + 4 * i, stored[i]);
        RecordInfo info;
        ASSERT_TRUE(c.convert(bytes.data(), bytes.size(), info));
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(info.header.sensors[i].GetAngle(), c.angles[i]) << i;
    }
}
