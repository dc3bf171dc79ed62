// The export of record folders into signal tables through the real table
// encoder: every sample and trigger mark in its row, blocks marked by a
// repeated preparation, damaged and missing records, an existing output.

#include "files/recordtableconverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/recordinfo.h"
#include "files/encodercsv.h"
#include "files/recordconvert.h"
#include "model/buffer/rawchannelblock.h"
#include "model/buffer/recordplayer.h"
#include "model/project/projectrecorder.h"
#include "tests/support/fs_testutil.h"

using fstest::get;
using fstest::put;
using fstest::W;
using k7700::RecordHeader;

namespace
{

// Must agree with header.groups in TableRecord: 64 samples over 8 groups is 8 a group. The tests
// derive their row numbers from it, so three blocks give 3 * 64 = 192 rows.
constexpr int64_t kSamples = 64; // 8 groups a block

// The index k runs over the whole record and does not restart in a block, so a row taken from the
// wrong block shows a wrong value. The product is formed in 64 bits and the result stays within
// -2000000 to 2000000: k = 0 gives -2000000, k = 1 gives -1895271, and k = 39 has wrapped round to
// -1915570.
int32_t count_at(int64_t k)
{
    return static_cast<int32_t>((k * 104729) % 4000001 - 2000000);
}

// 37 does not divide the block length, so the marks sit at other places in each block: samples 5
// and 42 of the first, 15 and 52 of the second (k = 79 and 116), 25 and 62 of the third.
bool pulse_at(int64_t k)
{
    return k % 37 == 5;
}

// A record folder "rec" whose "data" holds `blocks` blocks of channel 0 and
// the tacho; `change` may alter each block's bytes.
struct TableRecord {
    kr7test::TempDir dir;
    RecordHeader header;
    // The blocks as they went into "data", after `change`, so a test can work out the expected
    // size from them.
    std::vector<std::vector<uint8_t>> blocks;

    // Builds the folder on disc at once, so a converter can run on it as soon as the object
    // exists. The header file and the blocks come from the same `header`; if they differed, the
    // blocks could not be decoded by the settings in the folder.
    explicit TableRecord(int count, const std::function<void(int, std::vector<uint8_t>&)>& change = {})
    {
        header.sampleRate = 32768;
        header.groups = 8;
        header.channelOn[0] = 1;
        header.tachoOn = true;
        k7700::RecordInfo info = k7700::RecordInfo::Default();
        info.header = header;
        std::filesystem::create_directories(dir / "rec");
        // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(k7700::ProjectRecorder::WriteHeaderFile(W(dir.path()), L"rec", info), 0);
        std::string data;
        for (int b = 0; b < count; ++b) {
            // Only samples[0] is filled, because channel 0 is the one switched on; the other three
            // stay empty.
            std::vector<int32_t> samples[4];
            std::vector<uint8_t> tacho;
            for (int64_t l = 0; l < kSamples; ++l) {
                samples[0].push_back(count_at(b * kSamples + l));
                tacho.push_back(pulse_at(b * kSamples + l) ? 1 : 0);
            }
            const int16_t dc[4] = {};
            blocks.push_back(k7700::EncodeRecordBlock(header, samples, tacho, dc, static_cast<uint8_t>(b)));
            if (change)
                change(b, blocks.back());
            // Appended after `change` has run, so that the file carries the altered bytes too.
            data.append(blocks.back().begin(), blocks.back().end());
        }
        put(dir / "rec" / "data", data);
    }
    std::wstring record() const { return W(dir / "rec"); }
    // Beside the record folder and not in it, so a listing of `dir` shows whether a table was left
    // behind.
    std::wstring output() const { return W(dir / "rec.csv"); }
};

// Splits at CR LF only. The loop stops at the end of the text, so a closing CR LF adds no empty
// line: "a\r\nb\r\n" gives two lines. A last line without CR LF is kept, as substr cuts the
// overlong length down to what is there.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

int run(const TableRecord& record, k7700::ILongProcessListener* listener = nullptr,
        std::function<bool(const std::wstring&)> ask = {})
{
    Tools::RecordConverter converter(record.record(), record.output(), listener,
                                     std::make_shared<Tools::EncoderCsv>());
    // An empty `ask` leaves the converter with nobody to ask about an existing table.
    converter.askOverwrite = std::move(ask);
    return converter.Run();
}

} // namespace

TEST(RecordTableConverter, EverySampleAndTriggerMarkInItsRow)
{
    // The second block carries the mark of a repeated preparation (the
    // first byte of its block header cleared): its samples are exported.
    TableRecord record(3, [](int b, std::vector<uint8_t>& block) {
        // Counted from the end of the block: its header starts 16 bytes before the end, whatever
        // the length of the data in front.
        if (b == 1)
            block[block.size() - 16] = 0;
    });
    fstest::RecordingListener listener;
    Tools::RecordConverter converter(record.record(), record.output(), &listener,
                                     std::make_shared<Tools::EncoderCsv>());
    // The size covers the bytes of the three blocks alone, and the listener must have been told of
    // exactly that many when the run is over.
    EXPECT_EQ(converter.Size(), 3 * record.blocks[0].size());
    ASSERT_EQ(converter.Run(), 0);
    EXPECT_EQ(listener.done.load(), converter.Size());

    k7700::RawChannelBlock decoder;
    // Set up from the record's own header, so that Scale(0) turns the raw counts into the values
    // expected in the table.
    ASSERT_TRUE(decoder.Setup(record.header, false, false, false));
    const double scale = decoder.Scale(0);
    const std::vector<std::string> lines = lines_of(get(record.dir / "rec.csv"));
    // Two head lines and 192 rows. It has to be fatal, as the loop below indexes the lines without
    // a further check.
    ASSERT_EQ(lines.size(), 2 + 3 * kSamples);
    EXPECT_EQ(lines[0], "fs:32768;");
    EXPECT_EQ(lines[1].substr(0, 3), "AC1");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 5), "TRIG;");
    for (int64_t k = 0; k < 3 * kSamples; ++k) {
        std::istringstream row(lines[static_cast<size_t>(2 + k)]);
        std::string value, mark;
        ASSERT_TRUE(std::getline(row, value, ';') && std::getline(row, mark, ';')) << k;
        const double expected = count_at(k) * scale;
        // The relative part allows for the rounding of the printed number; the small absolute part
        // keeps the tolerance above zero.
        EXPECT_NEAR(std::stod(value), expected, std::fabs(expected) * 1e-5 + 1e-12) << k;
        EXPECT_EQ(mark, pulse_at(k) ? "1" : "0") << k;
    }
}

TEST(RecordTableConverter, RecordWithoutBlocksGivesTheHeadAlone)
{
    TableRecord record(0);
    ASSERT_EQ(run(record), 0);
    const std::vector<std::string> lines = lines_of(get(record.dir / "rec.csv"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "fs:32768;");
}

TEST(RecordTableConverter, DamagedOrMissingRecordsLeaveNoTable)
{
    TableRecord damaged(3, [](int b, std::vector<uint8_t>& block) {
        // The two blocks before it are good, so the test also shows that rows from them do not
        // survive as a partial table.
        if (b == 2)
            block[block.size() - 15] ^= 0x40; // the signature of the last block
    });
    EXPECT_EQ(run(damaged), k7700::kConvertDamaged);
    EXPECT_EQ(fstest::names_in(damaged.dir.path()), std::vector<std::string>{"rec"});

    TableRecord missing(1);
    std::filesystem::remove_all(missing.dir / "rec");
    EXPECT_EQ(run(missing), 25);
    EXPECT_TRUE(fstest::names_in(missing.dir.path()).empty());
}

TEST(RecordTableConverter, AnExistingTableIsReplacedOnlyWhenTheUserSaysSo)
{
    TableRecord record(3);
    put(record.dir / "rec.csv", "old");
    std::vector<std::wstring> asked;
    // A refusal is not an error: the run returns 0 and the old file stays. The question carries
    // the bare file name without its folder.
    EXPECT_EQ(run(record, nullptr,
                  [&](const std::wstring& name) {
                      asked.push_back(name);
                      return false;
                  }),
              0);
    EXPECT_EQ(asked, std::vector<std::wstring>{L"rec.csv"});
    EXPECT_EQ(get(record.dir / "rec.csv"), "old");
    EXPECT_EQ(run(record), 0); // nobody to ask: kept
    EXPECT_EQ(get(record.dir / "rec.csv"), "old");

    // Cancelled after the first block: the old table stays whole.
    fstest::RecordingListener listener;
    listener.cancelAfter = 1;
    EXPECT_EQ(run(record, &listener, [](const std::wstring&) { return true; }), 0);
    EXPECT_EQ(get(record.dir / "rec.csv"), "old");

    Tools::RecordConverterCreator creator(std::make_shared<Tools::EcoderCsvCreator>());
    creator.askOverwrite = [](const std::wstring&) { return true; };
    // The target is given without an extension, yet the table is found as rec.csv. The question
    // set on the creator must reach the converter it makes, or the old file would be kept.
    std::shared_ptr<k7700::Converter> made = creator.Create(record.record(), W(record.dir / "rec"), nullptr);
    EXPECT_EQ(made->Run(), 0);
    EXPECT_EQ(lines_of(get(record.dir / "rec.csv")).size(), 2 + 3 * kSamples);
}
