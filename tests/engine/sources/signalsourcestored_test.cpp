#include "engine/sources/signalsourcestored.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/instrument/modulsettings.h"
#include "device/status/instrumentstatus.h"
#include "model/buffer/recordplayer.h"
#include "model/buffer/wavfile.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

namespace
{

std::vector<uint8_t> take(SignalSource& source)
{
    const uint8_t* block = nullptr;
    uint32_t length = 0;
    if (!source.GetBlock(block, length))
        return {};
    return std::vector<uint8_t>(block, block + length);
}

// A WAV file of two channels and two and a half blocks, its reader, and the
// blocks a second reader of the same file delivers.
struct WavRig {
    MainLogCapture log;
    kr7test::TempDir dir;
    ModulSettings modul;
    InstrumentStatus status;
    std::vector<std::vector<uint8_t>> expected;

    WavRig()
    {
        const size_t count = 2 * k7700::RecordWav::kFramesPerBlock + 4096;
        std::vector<double> values(count);
        std::vector<uint8_t> marks(count);
        for (size_t i = 0; i < count; ++i) {
            values[i] = static_cast<double>(i % 1000) - 500.0;
            marks[i] = i % 3 == 0;
        }
        const auto path = (dir / "a.wav").wstring();
        EXPECT_EQ(k7700::WriteWavSignal(path, 32768, values.data(), marks.data(), count, k7700::units::mV,
                                        k7700::WavSampleFormat(1000.0, 0)),
                  0);
        k7700::RecordWav reference;
        reference.Load(path);
        std::vector<uint8_t> block(reference.BlockSize());
        while (reference.ReadBlock(block.data()))
            expected.push_back(block);
        modul.sourceKind = SOURCE_WAV;
        modul.wavReader = std::make_shared<k7700::RecordWav>();
        modul.wavReader->Load(path);
        status.Reset(false, 0, L"Test", L"Wav");
    }
};

bool start(SignalSource& source, ModulSettings& modul, InstrumentStatus& status, int32_t rate,
           int32_t preRoll = 0)
{
    source.SetListener(&status);
    if (!source.SetModul(&modul))
        return false;
    // Every channel the stored signal has.
    k7700::SignalSourceSettings settings;
    settings.sampleRate = rate;
    for (int c = 0; c < 4; ++c)
        settings.acOn[c] = source.IsAcChannelAvailable(c);
    return source.Connect() && source.SetChannels(settings) && source.ApplySettings() &&
           source.StartTransfer(preRoll);
}

TEST(SignalSourceWav, DeliversTheReadersBlocksThenEnds)
{
    WavRig rig;
    ASSERT_EQ(rig.expected.size(), 2u);
    SignalSourceWav source;
    ASSERT_TRUE(start(source, rig.modul, rig.status, 32768));
    EXPECT_FALSE(source.HasLeadingBlockHeader());
    EXPECT_EQ(source.GetDefaultSampleRate(), 32768);
    EXPECT_TRUE(source.IsAcChannelAvailable(1));
    EXPECT_FALSE(source.IsAcChannelAvailable(2));
    EXPECT_EQ(take(source), rig.expected[0]);
    EXPECT_EQ(take(source), rig.expected[1]);
    EXPECT_TRUE(take(source).empty());
    EXPECT_EQ(rig.status.GetErrorCode(), InstrumentStatus::ERROR_NONE);
}

TEST(SignalSourceWav, RepeatRewindsAndKeepsCountingBlocks)
{
    WavRig rig;
    SignalSourceWav source;
    source.SetRepeat(true);
    ASSERT_TRUE(start(source, rig.modul, rig.status, 32768));
    for (int b = 0; b < 5; ++b) {
        const std::vector<uint8_t> block = take(source);
        const std::vector<uint8_t>& same = rig.expected[static_cast<size_t>(b % 2)];
        ASSERT_EQ(block.size(), same.size());
        EXPECT_TRUE(std::equal(block.begin(), block.end() - 16, same.begin())) << b;
        EXPECT_EQ(block[block.size() - 13], b);
    }
    source.StopTransfer();
}

TEST(SignalSourceStored, RateQueriesAndMissingReaders)
{
    WavRig rig;
    SignalSourceWav source;
    ASSERT_TRUE(source.SetModul(&rig.modul));
    struct Case {
        int32_t rate;
        bool deliverable;
    } cases[] = {{32768, true},   {16384, true},  {0, false},
                 {-32768, false}, {10000, false}, {32768 / 8, true}};
    for (const Case& c : cases)
        EXPECT_EQ(source.CanDeliverSampleRate(c.rate), c.deliverable) << c.rate;
    EXPECT_TRUE(source.IsSampleRateSupported(32768));
    EXPECT_FALSE(source.IsSampleRateSupported(65536));
    // A rate that is a third of the stored one.
    kr7test::TempDir dir;
    ModulSettings recordModul;
    recordModul.sourceKind = SOURCE_RECORD;
    recordModul.recordPlayer = std::make_shared<k7700::RecordPlayer>();
    k7700::RecordHeader header;
    header.sampleRate = 196608;
    header.channelOn[0] = 1;
    ASSERT_TRUE(recordModul.recordPlayer->Open(dir.path().wstring(), header));
    SignalSourceRec rec;
    ASSERT_TRUE(rec.SetModul(&recordModul));
    EXPECT_TRUE(rec.CanDeliverSampleRate(65536));
    EXPECT_TRUE(rec.CanDeliverSampleRate(196608 / 24));
    EXPECT_FALSE(rec.CanDeliverSampleRate(196608 / 5));

    ModulSettings empty;
    SignalSourceWav none;
    InstrumentStatus status;
    status.Reset(false, 0, L"Test", L"Wav");
    none.SetListener(&status);
    EXPECT_FALSE(none.SetModul(&empty));
    EXPECT_FALSE(none.Connect());
    EXPECT_EQ(status.GetErrorCode(), InstrumentStatus::ERROR_NO_READER);
    // A record without data cannot start: error 10.
    SignalSourceRec noData;
    InstrumentStatus recStatus;
    recStatus.Reset(false, 0, L"Test", L"Rec");
    EXPECT_FALSE(start(noData, recordModul, recStatus, 196608));
    EXPECT_EQ(recStatus.GetErrorCode(), InstrumentStatus::ERROR_FILE_OPEN);
}

TEST(SignalSourceRec, PlaysFromThePlayersPositionAndMovesIt)
{
    MainLogCapture log;
    kr7test::TempDir dir;
    k7700::RecordHeader header;
    header.sampleRate = 65536;
    header.groups = 32;
    header.channelOn[1] = 1;
    std::string data;
    std::vector<std::vector<uint8_t>> blocks;
    for (int b = 0; b < 4; ++b) {
        std::vector<int32_t> samples[4];
        samples[1].assign(256, b * 1000);
        const int16_t dc[4] = {};
        blocks.push_back(k7700::EncodeRecordBlock(header, samples, {}, dc, static_cast<uint8_t>(b)));
        data.append(blocks.back().begin(), blocks.back().end());
    }
    kr7test::write_bytes(dir / "data", data);
    ModulSettings modul;
    modul.sourceKind = SOURCE_RECORD;
    modul.recordPlayer = std::make_shared<k7700::RecordPlayer>();
    ASSERT_TRUE(modul.recordPlayer->Open(dir.path().wstring(), header));
    modul.recordPlayer->SetPosition(2);
    InstrumentStatus status;
    status.Reset(false, 0, L"Test", L"Rec");
    SignalSourceRec source;
    // A pre-roll of one block starts at block 1.
    ASSERT_TRUE(start(source, modul, status, 65536, 1));
    EXPECT_EQ(source.Name(), L"Rec");
    EXPECT_FALSE(source.HasLeadingBlockHeader());
    EXPECT_EQ(take(source), blocks[1]);
    EXPECT_EQ(take(source), blocks[2]);
    EXPECT_EQ(modul.recordPlayer->GetPosition(), 3);
    EXPECT_EQ(take(source), blocks[3]);
    EXPECT_TRUE(take(source).empty());
    source.Disconnect();
    // The module hands out the playback copy of the record's sensors.
    EXPECT_EQ(modul.GetSensor(1), modul.recordPlayer->GetSensor(1));
}

// The DC and tacho queries follow the record header: DC channels 0 and 3 and
// the tacho of a record; a WAV file has neither.
TEST(SignalSourceStored, DcAndTachoChannelsFollowTheHeader)
{
    MainLogCapture log;
    kr7test::TempDir dir;
    k7700::RecordHeader header;
    header.channelOn[1] = 1;
    header.dcOn[0] = true;
    header.dcOn[3] = true;
    header.tachoOn = true;
    ModulSettings modul;
    modul.sourceKind = SOURCE_RECORD;
    modul.recordPlayer = std::make_shared<k7700::RecordPlayer>();
    ASSERT_TRUE(modul.recordPlayer->Open(dir.path().wstring(), header));
    SignalSourceRec rec;
    ASSERT_TRUE(rec.SetModul(&modul));
    WavRig rig;
    SignalSourceWav wav;
    ASSERT_TRUE(wav.SetModul(&rig.modul));
    for (int32_t c = -1; c <= 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(rec.IsDcChannelAvailable(c), c == 0 || c == 3);
        EXPECT_EQ(rec.IsTachoChannelAvailable(c), c == 0);
        EXPECT_FALSE(wav.IsDcChannelAvailable(c));
        EXPECT_FALSE(wav.IsTachoChannelAvailable(c));
    }
    k7700::SignalSourceSettings settings;
    settings.sampleRate = header.sampleRate;
    settings.acOn[0] = false;
    settings.acOn[1] = true;
    settings.dcOn[3] = true;
    settings.tachoOn = true;
    EXPECT_TRUE(rec.SetChannels(settings));
    settings.dcOn[2] = true;
    EXPECT_FALSE(rec.SetChannels(settings));
}

} // namespace
