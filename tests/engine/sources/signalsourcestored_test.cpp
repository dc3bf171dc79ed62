/*
 * Replays stored signals, WAV files and records, through the same source interface that live
 * measurements use. WavRig writes a WAV file and reads it once for reference, start() runs the
 * whole order of calls on a source, and take() fetches a block. The module owns the reader or
 * player and the source works through it, so the play position is shared between them. The tests
 * compare blocks byte for byte and cover repeating, pre-roll, rates, available channels, missing
 * data and the times reported for a replay.
 */
#include "engine/sources/signalsourcestored.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/filetimes.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/status/instrumentstatus.h"
#include "model/buffer/recordplayer.h"
#include "model/buffer/wavfile.h"
#include "platform/sys/wintime.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace
{

// Copies the block out, so that it can be compared or kept after the next GetBlock(). An empty
// vector means that no block came, whether through the end of the signal, a stop or an error.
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
        // The extra 4096 frames are half a block. Readers deliver whole blocks only, so this rest
        // must never appear.
        const size_t count = 2 * k7700::RecordWav::kFramesPerBlock + 4096;
        std::vector<double> values(count);
        std::vector<uint8_t> marks(count);
        for (size_t i = 0; i < count; ++i) {
            // A ramp from -500 to 499 with a mark on every third frame. Its period of 1000 does
            // not divide the block length, so the two blocks differ and cannot be mistaken for
            // each other.
            values[i] = static_cast<double>(i % 1000) - 500.0;
            marks[i] = i % 3 == 0;
        }
        const auto path = (dir / "a.wav").wstring();
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_EQ(k7700::WriteWavSignal(path, 32768, values.data(), marks.data(), count, k7700::units::mV,
                                        k7700::WavSampleFormat(1000.0, 0)),
                  0);
        // A reader of its own, so that collecting the reference does not move the position of the
        // reader the source will use.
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
    // The listener comes first, so that an error in any later step reaches the status.
    source.SetListener(&status);
    if (!source.SetModul(&modul))
        return false;
    // Every channel the stored signal has.
    k7700::SignalSourceSettings settings;
    settings.sampleRate = rate;
    // Has to follow SetModul, since the channels on offer are those of the module's stored signal.
    // Asking for one that it lacks would make SetChannels fail.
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
    // Running out of blocks is the normal end: GetBlock() gives false, but the status keeps no
    // error.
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
        // Two stored blocks serve five takes in the order 0, 1, 0, 1, 0.
        const std::vector<uint8_t>& same = rig.expected[static_cast<size_t>(b % 2)];
        ASSERT_EQ(block.size(), same.size());
        // The last 16 bytes are left out because the block number there counts on after a rewind,
        // and the check byte changes with it.
        EXPECT_TRUE(std::equal(block.begin(), block.end() - 16, same.begin())) << b;
        // Byte 3 of the 16-byte header, counted from the end: 16 - 3 = 13.
        EXPECT_EQ(block[block.size() - 13], b);
    }
    // A stop ends the taking at once.
    source.StopTransfer();
    // With repeating on, the source would otherwise never run dry, so only the stop can explain an
    // empty result.
    EXPECT_TRUE(take(source).empty());
}

TEST(SignalSourceStored, RateQueriesAndMissingReaders)
{
    WavRig rig;
    SignalSourceWav source;
    ASSERT_TRUE(source.SetModul(&rig.modul));
    // The stored rate must be a whole multiple of the one asked for: 32768 / 16384 = 2 works,
    // 32768 / 10000 does not. Zero and negative rates are refused.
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
    // 196608 is 3 * 65536, so a division by 3 or by 24 = 2 * 2 * 2 * 3 comes out even. A fifth
    // does not: 196608 / 5 is cut to 39321.
    header.sampleRate = 196608;
    header.channelOn[0] = 1;
    // Opening needs only the header handed over, so it succeeds although the folder has no data
    // file. That is noticed later, when the source is started.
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
    // A module without a reader is refused, and the error is expected once Connect() has been
    // tried as well. The listener is set beforehand to receive it.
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
    // 32 groups of eight instants are 256 samples, the length each channel's sample vector below
    // must have.
    header.groups = 32;
    header.channelOn[1] = 1;
    std::string data;
    std::vector<std::vector<uint8_t>> blocks;
    for (int b = 0; b < 4; ++b) {
        std::vector<int32_t> samples[4];
        // Each block holds a constant of its own, 0, 1000, 2000 or 3000, so a block delivered out
        // of turn cannot compare equal.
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
    // The player's position is set before the start, because the source takes it as its starting
    // point and goes back from there by the pre-roll: 2 - 1 = 1.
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
    // The position names the next block to play, so after blocks 1 and 2 it is 3.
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
    // Starts at -1 and ends at 4 to include an index just outside each end of the four channels;
    // both must give false.
    for (int32_t c = -1; c <= 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(rec.IsDcChannelAvailable(c), c == 0 || c == 3);
        EXPECT_EQ(rec.IsTachoChannelAvailable(c), c == 0);
        EXPECT_FALSE(wav.IsDcChannelAvailable(c));
        EXPECT_FALSE(wav.IsTachoChannelAvailable(c));
    }
    k7700::SignalSourceSettings settings;
    settings.sampleRate = header.sampleRate;
    // Channel 0 is switched off explicitly because the record has only channel 1.
    settings.acOn[0] = false;
    settings.acOn[1] = true;
    settings.dcOn[3] = true;
    settings.tachoOn = true;
    EXPECT_TRUE(rec.SetChannels(settings));
    // One channel that the record lacks is enough to refuse the whole selection, even though the
    // rest was accepted just before.
    settings.dcOn[2] = true;
    EXPECT_FALSE(rec.SetChannels(settings));
}

// The readings of a replay carry the stored signal's time: a record's time
// at the play position with its own bias (the computer's time only when
// "current time in records" asks for it), a WAV file's last write whatever
// the setting; the second time is always the computer's. The kind text names
// the record or the file.
TEST(SignalSourceStored, TimesAreThoseOfTheStoredSignal)
{
    MainLogCapture log;
    kr7test::TempDir dir;
    const auto folder = dir / "pump run";
    // The folder's name is what the kind text is expected to show, so the record gets a named
    // folder instead of the bare temporary one.
    std::filesystem::create_directories(folder);
    k7700::RecordHeader header;
    header.sampleRate = 65536;
    header.groups = 32; // 256 samples: 1/256 s a block
    header.channelOn[0] = 1;
    sys::SYSTEMTIME made{};
    made.wYear = 2019;
    made.wMonth = 3;
    made.wDay = 5;
    made.wHour = 14;
    ASSERT_TRUE(sys::SystemTimeToFileTime(made, header.startTime));
    header.bias = -60;
    std::string data;
    for (int b = 0; b < 4; ++b) {
        std::vector<int32_t> samples[4];
        samples[0].assign(256, b);
        const int16_t dc[4] = {};
        const std::vector<uint8_t> block =
            k7700::EncodeRecordBlock(header, samples, {}, dc, static_cast<uint8_t>(b));
        data.append(block.begin(), block.end());
    }
    kr7test::write_bytes(folder / "data", data);
    ModulSettings modul;
    modul.sourceKind = SOURCE_RECORD;
    modul.recordPlayer = std::make_shared<k7700::RecordPlayer>();
    ASSERT_TRUE(modul.recordPlayer->Open(folder.wstring(), header));
    // A position other than 0 makes the reported time differ from the record's start time.
    modul.recordPlayer->SetPosition(2);

    WavRig rig;
    // The WAV file was last written on 2020-06-01 12:00:00 UTC.
    const timespec written[2] = {{1590969600, 0}, {1590969600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (rig.dir / "a.wav").c_str(), written, 0), 0);
    // Loaded again because the rig's constructor had loaded the file before its time was changed.
    rig.modul.wavReader->Load((rig.dir / "a.wav").wstring());
    // File times count 100 ns steps from 1601, Unix times seconds from 1970. The two starts lie
    // 11644473600 seconds apart, and a second has 10000000 steps.
    const uint64_t wavTime = (1590969600ull + 11644473600ull) * 10'000'000ull;

    const uint64_t stored = sys::filetime_to_u64(header.startTime);
    // The exact length is 39062.5 ticks, cut to 39062 by the integer division. Two blocks are
    // therefore expected as 78124 and not 78125, so the length is cut before it is multiplied.
    const uint64_t blockTicks = 10'000'000ull * 256 / 65536;
    InstrumentGlobals& globals = GlobalSettings();
    // The setting is shared by the whole program, so its value is kept here and put back after the
    // loop.
    const bool saved = globals.currentTimeInRecords;
    for (const bool current : {false, true}) {
        SCOPED_TRACE(current);
        globals.currentTimeInRecords = current;
        // Reads the clock the same way before and after the call, so that a time taken in between
        // can be checked against both ends without a guessed tolerance.
        const auto now = [] {
            sys::FILETIME t{};
            int32_t bias = 0;
            k7700::now_local_bias(t, bias);
            return sys::filetime_to_u64(t);
        };
        uint64_t start = 0, second = 0;
        int32_t startBias = 0, secondBias = 0;

        SignalSourceRec rec;
        // SetModul is enough for the time and kind queries; neither source is connected or started
        // here.
        ASSERT_TRUE(rec.SetModul(&modul));
        const uint64_t before = now();
        rec.GetTimes(start, startBias, second, secondBias);
        const uint64_t after = now();
        EXPECT_GE(second, before);
        EXPECT_LE(second, after);
        if (current) {
            EXPECT_GE(start, before);
            EXPECT_LE(start, after);
        } else {
            EXPECT_EQ(start, stored + 2 * blockTicks);
            EXPECT_EQ(startBias, -60);
        }
        CString kind;
        rec.GetKindText(kind);
        EXPECT_EQ(std::wstring(kind), L"pump run");

        SignalSourceWav wav;
        ASSERT_TRUE(wav.SetModul(&rig.modul));
        wav.GetTimes(start, startBias, second, secondBias);
        // The same value is expected in both passes, since the setting concerns records only. The
        // start bias is 0 for a file, unlike the record's own -60.
        EXPECT_EQ(start, wavTime);
        EXPECT_EQ(startBias, 0);
        EXPECT_GE(second, before);
        wav.GetKindText(kind);
        EXPECT_EQ(std::wstring(kind), L"a.wav");
    }
    globals.currentTimeInRecords = saved;
}

} // namespace
