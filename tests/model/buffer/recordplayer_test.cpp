#include "model/buffer/recordplayer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/helpers.h"
#include "model/buffer/rawchannelblock.h"
#include "model/buffer/recordpreview.h"
#include "tests/support/fixtures.h"

namespace
{

using k7700::RecordHeader;
using k7700::RecordPlayer;

// Channels 1 and 3 switched on, stored in the slot order 2, 0 (channel 3
// first); 64 groups per block at 32768 Hz.
RecordHeader two_channels()
{
    RecordHeader header;
    header.sampleRate = 32768;
    header.groups = 64;
    header.channelOn[0] = 1;
    header.channelOn[2] = 1;
    header.slots[0] = 2;
    header.slots[1] = 0;
    header.slots[2] = 1;
    header.slots[3] = 3;
    return header;
}

// Block b: channel 0 counts 37 k - 10000 + b, channel 2 counts -k x 1001,
// a tacho pulse every 100 samples, DC words b and -b.
std::vector<uint8_t> block_of(const RecordHeader& header, int b, std::vector<int32_t> (&samples)[4])
{
    const size_t n = header.SamplesPerBlock();
    samples[0].assign(n, 0);
    samples[2].assign(n, 0);
    std::vector<uint8_t> tacho(n, 0);
    for (size_t k = 0; k < n; ++k) {
        samples[0][k] = 37 * static_cast<int32_t>(k) - 10000 + b;
        samples[2][k] = -static_cast<int32_t>(k) * 1001;
        tacho[k] = (k + static_cast<size_t>(b)) % 100 == 0;
    }
    const int16_t dc[4] = {static_cast<int16_t>(b), 0, static_cast<int16_t>(-b), 0};
    return k7700::EncodeRecordBlock(header, samples, tacho, dc, static_cast<uint8_t>(b));
}

struct Record {
    kr7test::TempDir dir;
    RecordHeader header = two_channels();
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<std::vector<int32_t>> counts[4];

    explicit Record(int count, const std::string& tail = "")
    {
        std::string data;
        for (int b = 0; b < count; ++b) {
            std::vector<int32_t> samples[4];
            blocks.push_back(block_of(header, b, samples));
            for (int c = 0; c < 4; ++c)
                counts[c].push_back(samples[c]);
            data.append(blocks.back().begin(), blocks.back().end());
        }
        kr7test::write_bytes(dir / "data", data + tail);
    }
    std::wstring folder() const { return dir.path().wstring(); }
};

int64_t first_sample_of(RecordPlayer& player, const Record& record)
{
    std::vector<uint8_t> block(player.GetBlockSize());
    if (!player.ReadBlock(block.data(), block.size()))
        return -1;
    for (size_t b = 0; b < record.blocks.size(); ++b)
        if (record.blocks[b] == block)
            return static_cast<int64_t>(b);
    return -2;
}

TEST(RecordPlayer, WrittenBlocksReadBackAndDecodeSampleExact)
{
    Record record(3, std::string(100, '\x55')); // a partial block at the end
    RecordPlayer player;
    ASSERT_TRUE(player.Open(record.folder(), record.header));
    EXPECT_EQ(player.GetBlockSize(), 64u * 49u + 16u);
    EXPECT_EQ(player.GetLastBlock(), 2);
    EXPECT_FALSE(player.IsHeaderFirst());
    EXPECT_EQ(player.GetLength(), 3ull * (512ull * 10000000ull / 32768ull));
    ASSERT_TRUE(player.StartReading(0));
    k7700::RawChannelBlock decoder;
    ASSERT_TRUE(decoder.Setup(record.header, false, false, false));
    std::vector<uint8_t> block(player.GetBlockSize());
    for (int b = 0; b < 3; ++b) {
        ASSERT_TRUE(player.ReadBlock(block.data(), block.size()));
        EXPECT_EQ(block, record.blocks[static_cast<size_t>(b)]);
        ASSERT_TRUE(decoder.Decode(block.data(), block.size()));
        for (int c : {0, 2}) {
            const std::vector<double>& values = decoder.Values(c);
            ASSERT_EQ(values.size(), 512u);
            for (size_t k = 0; k < values.size(); ++k)
                ASSERT_EQ(values[k], record.counts[c][static_cast<size_t>(b)][k] * decoder.Scale(c))
                    << b << " " << k;
        }
        EXPECT_EQ(decoder.CheckHeader(block.data(), block.size()), k7700::RawChannelBlock::HEADER_OK);
        player.NextBlock();
    }
    // The partial block is never delivered; the player loops to block 0.
    EXPECT_FALSE(player.ReadBlock(block.data(), block.size()));
    EXPECT_EQ(player.GetPosition(), 0);
    player.RewindData();
    EXPECT_EQ(first_sample_of(player, record), 0);
}

TEST(RecordPlayer, StartPositionsFollowTheStopModeAndBack)
{
    Record record(6);
    RecordPlayer player;
    ASSERT_TRUE(player.Open(record.folder(), record.header));
    struct Step {
        int64_t set;   // -1: leave the position
        int32_t mode;  // stop mode before the start
        uint32_t back; // blocks before the place
        int reads;     // blocks read before stopping
        int64_t block; // the first block read
    } steps[] = {
        {3, 0, 0, 2, 3},  // set: from there
        {-1, 0, 0, 1, 5}, // continue where it stopped
        {-1, 1, 0, 1, 0}, // from the start
        {4, 2, 0, 2, 4},  // set position wins over the mode
        {-1, 2, 0, 1, 4}, // repeat from the last start
        {2, 0, 5, 1, 0},  // back beyond the start: block 0
        {4, 0, 1, 1, 3},  // back one block
    };
    for (const Step& s : steps) {
        if (s.set >= 0)
            player.SetPosition(s.set);
        player.SetStopMode(s.mode);
        ASSERT_TRUE(player.StartReading(s.back));
        EXPECT_EQ(first_sample_of(player, record), s.block) << s.set << " " << s.mode;
        player.NextBlock();
        // Moving the position is refused while a reader runs.
        player.SetPosition(0);
        for (int r = 1; r < s.reads; ++r) {
            first_sample_of(player, record);
            player.NextBlock();
        }
        player.StopReading();
    }
    player.SetPosition(99);
    EXPECT_EQ(player.GetPosition(), 5);
    player.SetPosition(-4);
    EXPECT_EQ(player.GetPosition(), 0);
    EXPECT_TRUE(player.IsPositionSet());
}

// A read that fails is told apart from the end of the data: the end (a
// partial last block included) leaves no error, a failing read its errno;
// the next successful read, a rewind or a new reading clears it.
TEST(RecordPlayer, AReadErrorIsNoEndOfTheData)
{
    Record record(3, "partial");
    RecordPlayer player;
    ASSERT_TRUE(player.Open(record.folder(), record.header));
    std::vector<uint8_t> block(player.GetBlockSize());
    ASSERT_TRUE(player.StartReading(0));
    for (int b = 0; b < 3; ++b) {
        ASSERT_TRUE(player.ReadBlock(block.data(), block.size()));
        EXPECT_EQ(player.ReadError(), 0);
    }
    EXPECT_FALSE(player.ReadBlock(block.data(), block.size()));
    EXPECT_EQ(player.ReadError(), 0);

    int calls = 0;
    const RecordPlayer::ReadHook failSecond = [&calls](int fd, void* data, unsigned long count) -> long {
        if (++calls == 2) {
            errno = EIO;
            return -1;
        }
        return ::read(fd, data, count);
    };
    RecordPlayer::SetReadHook(&failSecond);
    player.RewindData();
    EXPECT_TRUE(player.ReadBlock(block.data(), block.size()));
    EXPECT_FALSE(player.ReadBlock(block.data(), block.size()));
    EXPECT_EQ(player.ReadError(), EIO);
    RecordPlayer::SetReadHook(nullptr);
    EXPECT_TRUE(player.ReadBlock(block.data(), block.size()));
    EXPECT_EQ(player.ReadError(), 0);
    player.StopReading();
}

// Where the data end tells a whole record from one that is shorter than it
// should be: at the blocks counted when it opened (whole), inside a block (a
// part of a block the header's layout does not allow), or before the
// counted end (cut while it is played). Rewinding forgets the end met.
TEST(RecordPlayer, TheEndOfTheDataTellsAWholeRecordFromOneCutShort)
{
    using End = RecordPlayer::DataEnd;
    struct Case {
        const char* what;
        std::string tail; // bytes after the three blocks
        int64_t cutTo;    // bytes of "data" after opening; -1 as written
        int whole;        // blocks read whole before the end
        End end;
    };
    const Case cases[] = {
        {"three whole blocks", "", -1, 3, End::Whole},
        {"half a block after them", "part of a block", -1, 3, End::InsideBlock},
        {"cut to one block while played", "", 1, 1, End::Cut},
        {"cut inside the second block while played", "", -2, 1, End::InsideBlock},
        {"cut to nothing while played", "", 0, 0, End::Cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record record(3, c.tail);
        RecordPlayer player;
        ASSERT_TRUE(player.Open(record.folder(), record.header));
        ASSERT_EQ(player.GetLastBlock(), 2);
        const auto size = static_cast<int64_t>(player.GetBlockSize());
        if (c.cutTo != -1)
            std::filesystem::resize_file(record.dir / "data",
                                         c.cutTo >= 0 ? c.cutTo * size : size + size / 2);
        std::vector<uint8_t> block(player.GetBlockSize());
        ASSERT_TRUE(player.StartReading(0));
        EXPECT_EQ(player.GetDataEnd(), End::None);
        for (int b = 0; b < c.whole; ++b) {
            ASSERT_TRUE(player.ReadBlock(block.data(), block.size()));
            EXPECT_EQ(player.GetDataEnd(), End::None);
        }
        EXPECT_FALSE(player.ReadBlock(block.data(), block.size()));
        EXPECT_EQ(player.ReadError(), 0);
        EXPECT_EQ(player.GetDataEnd(), c.end);
        player.RewindData();
        EXPECT_EQ(player.GetDataEnd(), End::None);
        player.StopReading();
    }
}

TEST(RecordPlayer, EmptyRecordsHeaderPlacesAndBadHeaders)
{
    kr7test::TempDir dir;
    RecordPlayer player;
    const RecordHeader header = two_channels();
    // No "data": an empty record that cannot be read.
    ASSERT_TRUE(player.Open(dir.path().wstring(), header));
    EXPECT_EQ(player.GetLastBlock(), -1);
    EXPECT_EQ(player.GetLength(), 0u);
    EXPECT_FALSE(player.StartReading(0));
    kr7test::write_bytes(dir / "data", "");
    ASSERT_TRUE(player.Open(dir.path().wstring(), header));
    ASSERT_TRUE(player.StartReading(0));
    EXPECT_EQ(player.GetPosition(), 0);
    std::vector<uint8_t> block(player.GetBlockSize());
    EXPECT_FALSE(player.ReadBlock(block.data(), block.size()));

    // A block with its header at the start (the older format) and one with
    // valid headers at both ends (read as header at the end).
    std::vector<int32_t> samples[4];
    std::vector<uint8_t> trailing = block_of(header, 0, samples);
    std::vector<uint8_t> leading(trailing.end() - 16, trailing.end());
    leading.insert(leading.end(), trailing.begin(), trailing.end() - 16);
    kr7test::write_bytes(dir / "data", std::string(leading.begin(), leading.end()));
    ASSERT_TRUE(player.Open(dir.path().wstring(), header));
    EXPECT_TRUE(player.IsHeaderFirst());
    std::vector<uint8_t> both = trailing;
    std::copy(trailing.end() - 16, trailing.end(), both.begin());
    kr7test::write_bytes(dir / "data", std::string(both.begin(), both.end()));
    ASSERT_TRUE(player.Open(dir.path().wstring(), header));
    EXPECT_FALSE(player.IsHeaderFirst());

    RecordHeader bad = header;
    bad.slots[1] = 2; // channel 3 named twice, channel 1 by none
    EXPECT_FALSE(player.Open(dir.path().wstring(), bad));
    bad = header;
    bad.groups = 0;
    EXPECT_FALSE(player.Open(dir.path().wstring(), bad));
    EXPECT_FALSE(player.StartReading(0));
}

// Playback records replace the stored header's copies only; reopening
// starts again from the stored ones.
TEST(RecordPlayer, PlaybackRecordsLeaveTheStoredHeaderAlone)
{
    kr7test::TempDir dir;
    RecordHeader header = two_channels();
    header.sensorTypes[1].offset = 3.0f;
    RecordPlayer player;
    ASSERT_TRUE(player.Open(dir.path().wstring(), header));
    const k7700::Sensor sensor(false, 42.0f, k7700::units::mV);
    k7700::SensorType type;
    type.sensitivity = 7.0f;
    k7700::SensorCalib calib;
    calib.factor = 0.5f;
    for (int i : {-1, 2, 4}) {
        player.SetSensor(i, &sensor);
        player.SetSensorType(i, &type);
        player.SetAuxRecord(i - 2, &calib); // index 0 only for i = 2
    }
    player.SetSensor(1, nullptr);
    EXPECT_EQ(player.GetSensor(2)->sensitivity, 42.0f);
    EXPECT_EQ(player.GetSensorType(2)->sensitivity, 7.0f);
    EXPECT_EQ(player.GetAuxRecord()->factor, 0.5f);
    EXPECT_EQ(player.GetPlayHeader().sensors[2], sensor);
    // Index 4 reads record 0, which no call replaced.
    EXPECT_EQ(player.GetSensor(4), &player.GetPlayHeader().sensors[0]);
    EXPECT_EQ(*player.GetSensorType(4), header.sensorTypes[0]);
    EXPECT_EQ(player.GetSensorType(1)->offset, 3.0f);
    EXPECT_EQ(player.GetHeader(), header);
    ASSERT_TRUE(player.Open(dir.path().wstring(), header));
    EXPECT_EQ(player.GetPlayHeader(), header);
}

// The header's calibration record is the tacho record the record was made
// with: the player hands it out as a tacho record for the playback, and a
// change in either form is the other's too, without touching the stored
// header. Index 0 alone, and no null record, changes it.
TEST(RecordPlayer, ThePlaybackTachoRecordIsTheHeadersCalibrationRecord)
{
    kr7test::TempDir dir;
    RecordHeader header = two_channels();
    k7700::SensorTacho recorded = k7700::SensorTacho::Default();
    recorded.ppr = 3.0;
    recorded.minSpeedHz = 2.0;
    recorded.trigEdge = 1;
    recorded.speedCoef = 0.5;
    header.calib = k7700::SensorCalib::FromTacho(recorded);
    RecordPlayer player;
    ASSERT_TRUE(player.Open(dir.path().wstring(), header));
    EXPECT_EQ(*player.GetTachoRecord(), recorded);

    k7700::SensorTacho edited = recorded;
    edited.ppr = 60.0;
    for (int i : {-1, 1, 4})
        player.SetTachoRecord(i, &edited);
    player.SetTachoRecord(0, nullptr);
    EXPECT_EQ(*player.GetTachoRecord(), recorded);
    player.SetTachoRecord(0, &edited);
    EXPECT_EQ(*player.GetTachoRecord(), edited);
    EXPECT_EQ(*player.GetAuxRecord(), k7700::SensorCalib::FromTacho(edited));
    k7700::SensorCalib calib = *player.GetAuxRecord();
    calib.real_b = 7.0; // the minimum speed
    player.SetAuxRecord(0, &calib);
    EXPECT_EQ(player.GetTachoRecord()->minSpeedHz, 7.0);
    EXPECT_EQ(player.GetTachoRecord()->ppr, 60.0);
    EXPECT_EQ(player.GetHeader().calib, header.calib);
    // Opened again, the playback starts from the stored record.
    ASSERT_TRUE(player.Open(dir.path().wstring(), header));
    EXPECT_EQ(*player.GetTachoRecord(), recorded);
}

TEST(RecordPlayer, PreviewRowsAndTheirScaleToThePlaybackSettings)
{
    Record record(3);
    record.header.dcOn[1] = true; // DC channels and the tacho add no sample bytes
    record.header.sensorTypes[1].sensitivity = 2.0f;
    record.header.sensorTypes[1].offset = 10.0f;
    record.header.tachoOn = true;
    record.header.calib.real_a = 2.0; // the pulses per rotation it was recorded with
    RecordPlayer player;
    ASSERT_TRUE(player.Open(record.folder(), record.header));
    double factor = 0.0, offset = 0.0;
    std::wstring unit = L"x";
    EXPECT_EQ(player.GetCurrentRowItem(), nullptr); // no preview asked for
    EXPECT_FALSE(player.GetRowScale(factor, offset, unit));
    EXPECT_EQ(factor, 1.0);
    EXPECT_EQ(unit, L"");

    ASSERT_TRUE(player.Open(record.folder(), record.header, true));
    // Rows: tacho, DC 1, AC 0, AC 2; the first AC row is chosen.
    EXPECT_EQ(player.GetRow(), 2);
    EXPECT_EQ(player.GetCurrentRowItem()->channel, 0);
    for (int i = 0; i < 5; ++i)
        player.NextRow();
    EXPECT_EQ(player.GetRow(), 3);
    EXPECT_EQ(player.GetCurrentRowItem(), player.GetRowItem(3));
    EXPECT_EQ(player.GetRowItem(4), nullptr);

    const k7700::Sensor sensor(false, player.GetHeader().sensors[2].GetSensitivity() / 4.0f,
                               k7700::units::mV);
    player.SetSensor(2, &sensor);
    k7700::SensorType type = record.header.sensorTypes[1];
    type.sensitivity = 4.0f;
    type.offset = 6.0f;
    player.SetSensorType(1, &type);
    // Played with 1 pulse a turn, the same pulses are twice the speed; the
    // minimum speed does not scale the speeds.
    k7700::SensorTacho tacho = record.header.calib.ToTacho();
    tacho.ppr = 1.0;
    tacho.minSpeedHz = 4.0;
    player.SetTachoRecord(0, &tacho);
    player.SetSpeedUnit(60.0, L"rpm");

    ASSERT_TRUE(player.GetRowScale(factor, offset, unit)); // AC 2
    EXPECT_FLOAT_EQ(factor, 4.0);
    EXPECT_EQ(offset, 0.0);
    EXPECT_EQ(unit, L"mV");
    player.PrevRow();
    player.PrevRow();
    ASSERT_TRUE(player.GetRowScale(factor, offset, unit)); // DC 1
    // 50 mV: stored (50 - 10) / 2 = 20, played (50 - 6) / 4 = 11.
    EXPECT_DOUBLE_EQ((20.0 + offset) * factor, 11.0);
    EXPECT_EQ(unit, type.unit.ToString());
    for (int i = 0; i < 3; ++i)
        player.PrevRow();
    EXPECT_EQ(player.GetRow(), 0);
    ASSERT_TRUE(player.GetRowScale(factor, offset, unit)); // tacho
    EXPECT_DOUBLE_EQ(factor, 60.0 * 2.0);
    EXPECT_EQ(unit, L"rpm");
    // Every row by its index answers as it does when it is the current row.
    for (int32_t row = 0; row < 4; ++row) {
        double byIndex = 0.0, byIndexOffset = 0.0;
        std::wstring byIndexUnit;
        ASSERT_TRUE(player.GetRowScale(row, byIndex, byIndexOffset, byIndexUnit)) << row;
        ASSERT_TRUE(player.GetRowScale(factor, offset, unit));
        EXPECT_EQ(player.GetRow(), row);
        EXPECT_EQ(byIndex, factor) << row;
        EXPECT_EQ(byIndexOffset, offset) << row;
        EXPECT_EQ(byIndexUnit, unit) << row;
        player.NextRow();
    }
    EXPECT_FALSE(player.GetRowScale(4, factor, offset, unit));
    EXPECT_EQ(unit, L"");

    player.Close();
    EXPECT_EQ(player.GetCurrentRowItem(), nullptr);
}

// As the listening selector of a module that plays the record, the player
// names the kind and channel of its current preview row, and nothing while
// it has no row.
TEST(RecordPlayer, TheCurrentPreviewRowNamesTheChannelToListenTo)
{
    Record record(3);
    record.header.dcOn[1] = true;
    record.header.tachoOn = true;
    RecordPlayer player;
    ListenSelector& selector = player;
    ASSERT_TRUE(player.Open(record.folder(), record.header));
    EXPECT_FALSE(selector.Current().has_value()); // no preview asked for

    ASSERT_TRUE(player.Open(record.folder(), record.header, true));
    // The rows alone: their values are read only when a page shows the
    // preview, not while the record is played.
    EXPECT_FALSE(player.GetPreview().HasView());
    EXPECT_FALSE(player.GetPreview().IsRunning());
    // Rows: tacho, DC 1, AC 0, AC 2; the first AC row is the current one.
    struct Step {
        const char* move;
        uint32_t kind;
        int32_t channel;
    };
    const Step steps[] = {
        {"opened", 0, 0}, {"next", 0, 2}, {"next at the end", 0, 2},   {"back", 0, 0},
        {"back", 1, 1},   {"back", 2, 0}, {"back at the start", 2, 0}, {"next", 1, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.move << " to row " << player.GetRow());
        if (std::string(step.move).starts_with("next"))
            player.NextRow();
        else if (std::string(step.move).starts_with("back"))
            player.PrevRow();
        const std::optional<ListenEntry> entry = selector.Current();
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->kind, step.kind);
        EXPECT_EQ(entry->number, step.channel);
        EXPECT_EQ(entry->number, player.GetCurrentRowItem()->channel);
    }
    // A page showing the preview starts reading the values; the rows and
    // the current one stay.
    const int32_t row = player.GetRow();
    player.RebuildPreview();
    EXPECT_TRUE(player.GetPreview().HasView());
    EXPECT_EQ(player.GetRow(), row);

    player.Close();
    EXPECT_FALSE(selector.Current().has_value());
}

} // namespace
