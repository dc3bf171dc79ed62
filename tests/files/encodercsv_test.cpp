// The signal table encoder: the exact bytes of the head and the rows, the
// blocks a decoder hands it, and an output name that keeps its old file
// whenever the table is not finished.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/recordheader.h"
#include "core/base/undef.h"
#include "files/encodercsv.h"
#include "model/buffer/rawchannelblock.h"
#include "tests/device/boardblocks_testutil.h"
#include "tests/support/fs_testutil.h"

namespace fs = std::filesystem;
using namespace k7700;
using fstest::get;
using fstest::names_in;
using fstest::put;
using fstest::W;
using Tools::DecodedBlock;

namespace
{

// AC1 in m/s², AC3 in m/s, DC2 from a thermometer of 10 mV/°C and 100 mV at
// 0 °C, and the trigger channel.
RecordHeader MixedHeader()
{
    RecordHeader h;
    h.sampleRate = 65536;
    h.channelOn[0] = h.channelOn[2] = 1;
    h.sensors[0].unit = Unit{UNIT_M_S2, kNoPrefix};
    h.sensors[2].unit = Unit{UNIT_M_S, kNoPrefix};
    h.dcOn[1] = true;
    h.sensorTypes[1].sensitivity = 10.0f;
    h.sensorTypes[1].offset = 100.0f;
    h.sensorTypes[1].unit = Unit{UNIT_DEG_C, kNoPrefix};
    h.tachoOn = true;
    return h;
}

struct Encoded {
    int begin = -1;
    std::vector<int> writes;
    bool failed = true;
    std::string bytes;
};

Encoded Encode(const RecordHeader& header, const std::vector<DecodedBlock>& blocks)
{
    kr7test::TempDir dir;
    Tools::EcoderCsvCreator creator;
    std::shared_ptr<Tools::Encoder> encoder = creator.Create();
    const std::wstring path = encoder->GetOutputName(W(dir / "rec"));
    EXPECT_EQ(fs::path(path).filename(), "rec.csv");
    Encoded out;
    out.begin = encoder->Begin(path, header);
    for (const DecodedBlock& b : blocks)
        out.writes.push_back(encoder->Write(b));
    out.failed = encoder->End();
    out.bytes = get(path);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"rec.csv"});
    return out;
}

} // namespace

TEST(EncoderCsv, WritesTheHeadingsOfTheRecordAndOneRowPerSample)
{
    const double ac1[] = {0.5, -1.25, 1e-7};
    const double ac3[] = {1234567.0, 0.0, 2.0};
    const uint8_t marks[] = {0, 1, 0};
    DecodedBlock first;
    first.samples = 3;
    first.ac[0] = ac1;
    first.ac[2] = ac3;
    first.dcOn[1] = true;
    first.dc[1] = 600.0; // mV: 50 °C
    first.triggers = 1;
    first.marks = marks;
    DecodedBlock second = first;
    second.samples = 1;
    second.dc[1] = undef_value(); // the reading is missing

    const Encoded e = Encode(MixedHeader(), {first, second});
    EXPECT_EQ(e.begin, 0);
    EXPECT_EQ(e.writes, (std::vector<int>{0, 0}));
    EXPECT_FALSE(e.failed);
    EXPECT_EQ(e.bytes, "fs:65536;\r\n"
                       "AC1[m/s\xC2\xB2];AC3[m/s];DC2[\xC2\xB0"
                       "C];TRIG;\r\n"
                       "0.5;1.23457e+06;50;0;\r\n"
                       "-1.25;0;50;1;\r\n"
                       "1e-07;2;50;0;\r\n"
                       "0.5;1.23457e+06;-;0;\r\n");
}

// Edge cases of the channel switches: the header decides the headings, the
// block decides the columns of its rows.
TEST(EncoderCsv, HeadingsFollowTheHeaderAndColumnsFollowTheBlock)
{
    RecordHeader silent;
    silent.acCount = 9; // more than a header describes: read up to four
    DecodedBlock empty;
    empty.samples = 2;
    const Encoded none = Encode(silent, {empty});
    EXPECT_EQ(none.bytes, "fs:65536;\r\n\r\n\r\n\r\n");

    // DC4 is off in the header but on in the block: its value comes without
    // a heading, scaled by its sensor type (1 mV per mV here).
    DecodedBlock dcOnly;
    dcOnly.samples = 2;
    dcOnly.dcOn[3] = true;
    dcOnly.dc[3] = 42.0;
    dcOnly.triggers = 2; // every trigger column shows the same mark
    const Encoded extra = Encode(silent, {dcOnly});
    EXPECT_EQ(extra.bytes, "fs:65536;\r\n\r\n42;0;0;\r\n42;0;0;\r\n");
}

TEST(EncoderCsv, TakesTheBlocksADecoderHandsOn)
{
    RecordHeader h = boardtest::make_header(2, 65536, 1); // 8 samples a block
    h.dcOn[0] = true;
    h.tachoOn = true;
    boardtest::BlockContent content;
    content.counts = [](int channel, uint64_t s) {
        return channel == 0 ? 1000 * static_cast<int32_t>(s) : -7;
    };
    content.tacho = [](uint64_t) { return uint8_t{0x04}; }; // a pulse at the third frame
    content.dc[0] = 100;
    RawChannelBlock decoder;
    ASSERT_TRUE(decoder.Setup(h, false, false, false));
    ASSERT_TRUE(decoder.Decode(boardtest::make_block(h, 0, content).data(), h.DataBytes() + 16));

    h.channelOn[1] = 0; // the block's switches come from the header given
    const DecodedBlock b = Tools::decoded_block(decoder, h);
    ASSERT_EQ(b.samples, 8u);
    ASSERT_NE(b.ac[0], nullptr);
    EXPECT_EQ(b.ac[1], nullptr);
    EXPECT_DOUBLE_EQ(b.ac[0][5], 5000 * boardtest::kUnitsPerCount);
    EXPECT_TRUE(b.dcOn[0]);
    EXPECT_FALSE(b.dcOn[1]);
    EXPECT_DOUBLE_EQ(b.dc[0], 100 * 0.7354736328125);
    EXPECT_EQ(b.triggers, 1);
    ASSERT_NE(b.marks, nullptr);
    for (uint32_t s = 0; s < 8; ++s)
        EXPECT_EQ(b.marks[s] != 0, s == 2) << s;
}

// An unfinished table never reaches the output name: a folder that refuses
// the file, a disc that fills while the rows are written, an encoder that
// is dropped before End.
TEST(EncoderCsv, AFailedOrUnfinishedTableLeavesTheOldFileWhole)
{
    kr7test::TempDir dir;
    const fs::path out = dir / "rec.csv";
    put(out, "old table");
    const double ac[] = {1.0};
    DecodedBlock block;
    block.samples = 1;
    block.ac[0] = ac;
    {
        fstest::ReadOnlyFolder readOnly(dir.path(), {"rec.csv.tmp"});
        Tools::EncoderCsv encoder;
        EXPECT_EQ(encoder.Begin(W(out), MixedHeader()), STREAM_OPEN_FAILURE);
        EXPECT_EQ(encoder.Write(block), STREAM_WRITE_FAILURE);
        EXPECT_TRUE(encoder.End());
    }
    EXPECT_EQ(get(out), "old table");

    {
        Tools::EncoderCsv encoder;
        EXPECT_EQ(encoder.Begin(W(out), MixedHeader()), 0);
        EXPECT_EQ(encoder.Write(block), 0);
    } // dropped before End, as a cancelled conversion does
    EXPECT_EQ(get(out), "old table");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"rec.csv"});

    fs::create_symlink("/dev/full", dir / "rec.csv.tmp");
    {
        Tools::EncoderCsv encoder;
        const int begin = encoder.Begin(W(out), MixedHeader());
        std::vector<double> many(100000, 1.0);
        block.samples = static_cast<uint32_t>(many.size());
        block.ac[0] = many.data();
        const int write = encoder.Write(block);
        EXPECT_TRUE(begin == STREAM_WRITE_FAILURE || write == STREAM_WRITE_FAILURE);
        EXPECT_TRUE(encoder.End());
    }
    EXPECT_EQ(get(out), "old table");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "rec.csv.tmp")));
}
