#include "device/kr7device.h"

#include "core/base/undef.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/instrumentsettings.h"
#include "device/instrument/modulsettings.h"
#include "device/links/ftdidriver.h"
#include "device/links/serialcom.h"
#include "engine/sources/boardtable.h"
#include "engine/sources/signalsourcehw.h"
#include "engine/sources/signalsourcestored.h"
#include "model/buffer/recordplayer.h"
#include "modules/conditions/serialportregistry.h"
#include "online/resetator.h"
#include "platform/sys/codepage.h"
#include "platform/sys/fakeclock.h"
#include "platform/sys/systemrunner.h"
#include "tests/device/boardblocks_testutil.h"
#include "tests/support/board_sources.h"
#include "tests/support/boardsim_control.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/serialsim.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "kr7_test_paths.h"
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using boardtest::BlockContent;
using boardtest::ChunkSource;
using boardtest::make_block;
using boardtest::make_header;
using boardtest::tone_counts;

constexpr int64_t kSecond = 10'000'000;

// A device that records what its hooks saw: per measuring block the first
// samples of every channel.
class RecordingDevice : public KR7Device
{
  public:
    ~RecordingDevice() override { StopMeasLoop(); }

    void OnSetupDone() override
    {
        // The device's own set-up after the board's answer, on the program
        // clock.
        if (setupMs > 0)
            sys::Sleep(setupMs);
        initBlockCount = initBlocks;
        initFullLevelBlocks = fullLevelBlocks;
        icpSettlingTime = icpSeconds;
    }
    void OnBlock() override
    {
        std::vector<double> first;
        for (int c = 0; c < 4; ++c)
            first.push_back(Handler().Samples(c) ? Handler().Samples(c)[7] : 0.0);
        blocks.push_back(first);
    }
    void OnInitBlock() override
    {
        ++initBlocksSeen;
        const double* samples = Handler().Samples(0);
        initSamples.emplace_back(samples, samples + Handler().SamplesPerBlock());
    }
    void OnDeviceError(bool) override { ++errors; }

    // Runs the loop on its thread until it ends by itself.
    void RunToEnd()
    {
        ASSERT_TRUE(StartMeasLoop());
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (IsAlive() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(IsAlive());
    }

    uint32_t initBlocks = 2;
    uint32_t fullLevelBlocks = 0;
    uint32_t icpSeconds = 0;
    uint32_t setupMs = 0;
    std::vector<std::vector<double>> initSamples; // channel 1 of each init block
    std::vector<std::vector<double>> blocks;
    int initBlocksSeen = 0;
    int errors = 0;
};

class KR7DeviceTest : public ::testing::Test
{
  protected:
    KR7DeviceTest() : scoped(clock) { device.restart = false; }
    ~KR7DeviceTest() override
    {
        device_loop_settings().measurementDelay = 0;
        GlobalSettings().stopIfIcpError = false;
    }

    ChunkSource& Bind(const k7700::RecordHeader& header)
    {
        auto source = std::make_unique<ChunkSource>(header);
        ChunkSource& ref = *source;
        EXPECT_TRUE(device.InitWithSource(&modul, std::move(source)));
        return ref;
    }
    // The record in `folder` as the module's source, played with restarts
    // allowed, no block measured yet.
    void BindRecord(const std::filesystem::path& folder, const k7700::RecordHeader& header)
    {
        modul.sourceKind = SOURCE_RECORD;
        modul.recordPlayer = std::make_shared<k7700::RecordPlayer>();
        ASSERT_TRUE(modul.recordPlayer->Open(folder.wstring(), header));
        ASSERT_TRUE(device.InitWithSource(&modul, std::make_unique<SignalSourceRec>()));
        device.restart = true;
        device.blocks.clear();
    }

    MainLogCapture log;
    sys::FakeClock clock;
    sys::ScopedClock scoped;
    ModulSettings modul;
    RecordingDevice device;
};

TEST_F(KR7DeviceTest, StreamIsDecodedAndMeasuredBlockByBlock)
{
    for (int channels : {2, 4}) {
        SCOPED_TRACE(channels);
        MainLogCapture caseLog;
        device.blocks.clear();
        const k7700::RecordHeader header = make_header(channels, 65536);
        ChunkSource& source = Bind(header);
        BlockContent content;
        content.counts = tone_counts;
        content.icpBits = 0x40; // channel 2
        // Chunks of the ring's size, cutting blocks anywhere.
        std::vector<uint8_t> stream;
        for (int n = 0; n < 10; ++n) {
            content.number = static_cast<uint8_t>(n + 200); // wraps past 255
            const auto block = make_block(header, n * 8192u, content);
            stream.insert(stream.end(), block.begin(), block.end());
        }
        for (size_t at = 0; at < stream.size(); at += SignalSource::kLiveBlockLength)
            source.Queue(std::vector<uint8_t>(
                stream.begin() + at,
                stream.begin() + std::min(stream.size(), at + SignalSource::kLiveBlockLength)));
        device.RunToEnd();

        ASSERT_EQ(device.blocks.size(), 8u); // two blocks settle first
        const double scale = boardtest::kUnitsPerCount;
        for (size_t b = 0; b < device.blocks.size(); ++b)
            for (int c = 0; c < channels; ++c)
                EXPECT_NEAR(device.blocks[b][c], tone_counts(c, (b + 2) * 8192u + 7) * scale, scale);
        EXPECT_EQ(device.DroppedBlocks(), 0u);
        EXPECT_TRUE(device.Status().IcpError(1));
        EXPECT_EQ(device.Status().GetErrorCode(), 0);
        EXPECT_EQ(device.errors, 0);
        EXPECT_EQ(caseLog.Count("KR7_0: MeasLoop BEGIN (LIVE)"), 1);
        EXPECT_EQ(caseLog.Count("KR7_0: MeasLoop END"), 1);
        device.StopMeasLoop();
    }
}

TEST_F(KR7DeviceTest, DamagedBlockIsCountedAndNeverUsed)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* logged;
    };
    const Case cases[] = {
        {"check byte", [](std::vector<uint8_t>& b) { b[b.size() - 1] ^= 0x5A; }, "HEAD ERROR CHSUM"},
        {"DC word changed after sealing", [](std::vector<uint8_t>& b) { b[b.size() - 16 + 9] ^= 1; },
         "HEAD ERROR CHSUM"},
        {"sequence gap",
         [](std::vector<uint8_t>& b) {
             b[b.size() - 16 + 3] += 1;
             boardtest::seal(b.data() + b.size() - 16);
         },
         "HEAD ERROR NR (05 expected, 06 obtained, 01)"},
        {"signature",
         [](std::vector<uint8_t>& b) {
             b[b.size() - 16] = 'X';
             boardtest::seal(b.data() + b.size() - 16);
         },
         "HEAD ERROR SIGN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainLogCapture caseLog;
        device.blocks.clear();
        device.errors = 0;
        const uint32_t droppedBefore = device.DroppedBlocks();
        const k7700::RecordHeader header = make_header(1, 65536);
        ChunkSource& source = Bind(header);
        BlockContent content;
        content.counts = [](int, uint64_t i) { return static_cast<int32_t>(i % 5000); };
        for (int n = 0; n < 8; ++n) {
            content.number = static_cast<uint8_t>(n);
            auto block = make_block(header, n * 8192u, content);
            if (n == 5)
                c.damage(block);
            source.Queue(std::move(block));
        }
        device.RunToEnd();
        // Blocks 2, 3 and 4 were measured; 5 was refused, 6 and 7 never read.
        ASSERT_EQ(device.blocks.size(), 3u);
        EXPECT_EQ(device.DroppedBlocks() - droppedBefore, 1u);
        EXPECT_EQ(device.Status().GetErrorCode(), InstrumentStatus::ERROR_BLOCK_HEADER);
        EXPECT_GE(device.errors, 1);
        EXPECT_EQ(caseLog.Count(c.logged), 1) << caseLog.Text();
        device.StopMeasLoop();
        device.Status().ClearError();
    }
}

// Six whole blocks of `header`'s layout holding the test tone, numbered
// from 0: the data of a record.
std::string six_tone_blocks(const k7700::RecordHeader& header)
{
    std::string data;
    BlockContent content;
    content.counts = tone_counts;
    for (int n = 0; n < 6; ++n) {
        content.number = static_cast<uint8_t>(n);
        const std::vector<uint8_t> block = make_block(header, n * 8192u, content);
        data.append(block.begin(), block.end());
    }
    return data;
}

// A record whose block is damaged (a block of zeros appended, as a power cut
// leaves, or bytes over the header of a block) is measured up to that
// block; the loop ends naming the record and the block for the user, and
// does not play the record again, though it starts a pass of an unpaced
// source again after other failures.
TEST_F(KR7DeviceTest, ARecordIsPlayedUpToItsDamagedBlockAndNotStartedAgain)
{
    const k7700::RecordHeader header = make_header(2, 65536);
    const size_t blockSize = static_cast<size_t>(header.GetBlockSize());
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        size_t measured; // blocks past the two that settle
        const char* text;
    };
    const Case cases[] = {
        {"a block of zeros appended", [&](std::string& data) { data.append(blockSize, '\0'); }, 4,
         "Record \"Damaged\" is damaged at block 7 of 7; measured up to the block before it"},
        {"bytes over the fourth block's header",
         [&](std::string& data) {
             for (size_t i = 0; i < 16; ++i)
                 data[4 * blockSize - 16 + i] = static_cast<char>(0xA5 ^ (i * 37));
         },
         1, "Record \"Damaged\" is damaged at block 4 of 6; measured up to the block before it"},
        // Met while the first blocks settle the filters.
        {"bytes over the first block's header",
         [&](std::string& data) {
             for (size_t i = 0; i < 16; ++i)
                 data[blockSize - 16 + i] = static_cast<char>(0x5A ^ (i * 29));
         },
         0, "Record \"Damaged\" is damaged at block 1 of 6; nothing was measured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainLogCapture caseLog;
        kr7test::TempDir dir;
        const std::filesystem::path folder = dir / "Damaged";
        std::filesystem::create_directories(folder);
        std::string data = six_tone_blocks(header);
        c.damage(data);
        kr7test::write_bytes(folder / "data", data);
        BindRecord(folder, header);
        device.errors = 0;

        device.RunToEnd();
        EXPECT_EQ(device.blocks.size(), c.measured);
        EXPECT_EQ(device.Status().GetErrorCode(), InstrumentStatus::ERROR_BLOCK_HEADER);
        EXPECT_TRUE(device.Status().GetReportFlag());
        EXPECT_EQ(device.Status().GetErrorText(), sys::utf8_to_wide(c.text));
        EXPECT_EQ(caseLog.Count("MeasLoop BEGIN (Damaged)"), 1) << caseLog.Text();
        EXPECT_EQ(caseLog.Count(c.text), 1) << caseLog.Text();
        EXPECT_EQ(kr7test::read_bytes(folder / "data"), data);
        device.StopMeasLoop();
        modul.recordPlayer->Close();
    }
}

// A read of the record's data that fails (a bad sector) is no end of the
// record: the loop ends at that block with the system's cause for the
// user, the source is not finished, and the record is not played again.
TEST_F(KR7DeviceTest, ARecordThatCannotBeReadIsPlayedUpToThatBlockAndNotStartedAgain)
{
    const k7700::RecordHeader header = make_header(2, 65536);
    const auto blockSize = static_cast<off_t>(header.GetBlockSize());
    kr7test::TempDir dir;
    const std::filesystem::path folder = dir / "Unreadable";
    std::filesystem::create_directories(folder);
    kr7test::write_bytes(folder / "data", six_tone_blocks(header));
    const k7700::RecordPlayer::ReadHook failAtFourthBlock = [&](int fd, void* bytes,
                                                                unsigned long count) -> long {
        if (::lseek(fd, 0, SEEK_CUR) + static_cast<off_t>(count) > 3 * blockSize) {
            errno = EIO;
            return -1;
        }
        return ::read(fd, bytes, count);
    };
    MainLogCapture caseLog;
    BindRecord(folder, header);
    k7700::RecordPlayer::SetReadHook(&failAtFourthBlock);
    device.RunToEnd();
    k7700::RecordPlayer::SetReadHook(nullptr);

    const std::string text =
        "Record \"Unreadable\" could not be read at block 4 of 6 (The request could not be "
        "performed because of an I/O device error.); measured up to the block before it";
    // Two blocks settle the filters; the third is measured.
    EXPECT_EQ(device.blocks.size(), 1u);
    EXPECT_EQ(device.Status().GetErrorCode(), InstrumentStatus::ERROR_READ);
    EXPECT_TRUE(device.Status().GetReportFlag());
    EXPECT_FALSE(device.Status().IsSourceFinished());
    EXPECT_EQ(device.Status().GetErrorText(), sys::utf8_to_wide(text));
    EXPECT_EQ(caseLog.Count("MeasLoop BEGIN (Unreadable)"), 1) << caseLog.Text();
    EXPECT_EQ(caseLog.Count(text), 1) << caseLog.Text();
    device.StopMeasLoop();
    modul.recordPlayer->Close();
}

// A record whose data end short of where they should (inside a block, or
// cut while it is played) is damaged at its end: the loop ends there with
// words that say the record is shorter than it should be, the source is not
// finished (no "End of Record"), and the record is not played again.
TEST_F(KR7DeviceTest, ARecordThatEndsShortIsDamagedAtItsEnd)
{
    const k7700::RecordHeader header = make_header(2, 65536);
    const auto blockSize = static_cast<off_t>(header.GetBlockSize());
    struct Case {
        const char* what;
        std::string tail;    // bytes after the six blocks
        bool cutWhilePlayed; // cut to three blocks when the fourth is read
        size_t measured;     // blocks past the two that settle
        const char* text;
    };
    const Case cases[] = {
        {"half a block after the last", std::string(static_cast<size_t>(blockSize / 2), '\x11'), false, 4,
         "Record \"Short\" is shorter than its header says: its data end inside block 7 of 7; measured up "
         "to the block before it"},
        {"cut to three blocks while played", "", true, 1,
         "Record \"Short\" is shorter than when its play began: its data end before block 4 of 6; measured "
         "up to the block before it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainLogCapture caseLog;
        kr7test::TempDir dir;
        const std::filesystem::path folder = dir / "Short";
        std::filesystem::create_directories(folder);
        kr7test::write_bytes(folder / "data", six_tone_blocks(header) + c.tail);
        bool cut = false;
        const k7700::RecordPlayer::ReadHook cutAtFourthBlock = [&](int fd, void* bytes,
                                                                   unsigned long count) -> long {
            if (!cut && ::lseek(fd, 0, SEEK_CUR) >= 3 * blockSize) {
                std::filesystem::resize_file(folder / "data", static_cast<uintmax_t>(3 * blockSize));
                cut = true;
            }
            return ::read(fd, bytes, count);
        };
        BindRecord(folder, header);
        if (c.cutWhilePlayed)
            k7700::RecordPlayer::SetReadHook(&cutAtFourthBlock);
        device.RunToEnd();
        k7700::RecordPlayer::SetReadHook(nullptr);

        EXPECT_EQ(cut, c.cutWhilePlayed);
        EXPECT_EQ(device.blocks.size(), c.measured);
        EXPECT_EQ(device.Status().GetErrorCode(), InstrumentStatus::ERROR_BLOCK_HEADER);
        EXPECT_TRUE(device.Status().GetReportFlag());
        EXPECT_FALSE(device.Status().IsSourceFinished());
        EXPECT_EQ(device.Status().GetErrorText(), sys::utf8_to_wide(c.text));
        EXPECT_EQ(caseLog.Count("MeasLoop BEGIN (Short)"), 1) << caseLog.Text();
        EXPECT_EQ(caseLog.Count(c.text), 1) << caseLog.Text();
        device.StopMeasLoop();
        modul.recordPlayer->Close();
    }
}

TEST_F(KR7DeviceTest, IcpFaultStopsTheLoopWhenTheSettingAsks)
{
    struct Case {
        bool stop;
        size_t measured;
    };
    for (const Case c : {Case{false, 6}, Case{true, 1}}) {
        device.blocks.clear();
        GlobalSettings().stopIfIcpError = c.stop;
        const k7700::RecordHeader header = make_header(1, 65536);
        ChunkSource& source = Bind(header);
        BlockContent content;
        content.icpBits = 0x80;
        for (uint8_t n = 0; n < 8; ++n) {
            content.number = n;
            source.Queue(make_block(header, 0, content));
        }
        device.RunToEnd();
        // The decoder reports the fault once it has settled (block 3).
        EXPECT_EQ(device.blocks.size(), c.measured) << "stop " << c.stop;
        EXPECT_TRUE(device.Status().IcpError(0));
        device.StopMeasLoop();
    }
}

TEST_F(KR7DeviceTest, RepeatingSourceSkipsTheNumberCheck)
{
    const k7700::RecordHeader header = make_header(1, 65536);
    ChunkSource& source = Bind(header);
    source.SetRepeat(true);
    for (uint8_t number : {7, 8, 0, 1, 9}) {
        BlockContent content;
        content.number = number;
        source.Queue(make_block(header, 0, content));
    }
    device.RunToEnd();
    EXPECT_EQ(device.blocks.size(), 3u);
    EXPECT_EQ(device.DroppedBlocks(), 0u);
}

TEST_F(KR7DeviceTest, SettlingTimeTakesDelayProlongationAndExtraTime)
{
    struct Case {
        const char* name;
        int32_t delay;
        uint32_t prolong;
        bool icpSettling;
        bool codec;
        uint32_t blocks;
        int64_t ticks;
        uint64_t waitMs;  // the extra wait from the board's set-up answer; 0: none
        uint32_t setupMs; // the device's own set-up after that answer
    };
    const Case cases[] = {
        {"filters only", 0, 0, false, false, 3, 15 * kSecond / 10, 0, 0},
        {"measurement delay", 7, 0, false, false, 14, 7 * kSecond, 0, 0},
        {"and settling prolongation", 7, 2, false, false, 18, 9 * kSecond, 0, 0},
        // 2 s for the canceller to settle, then 4 s of extra time.
        {"codec canceller", 0, 0, false, true, 4, 6 * kSecond, 4000, 0},
        {"ICP settling", 0, 0, true, false, 3, 115 * kSecond / 10, 10000, 0},
        // The device's set-up after the answer takes part of the wait, which
        // still ends its seconds after the answer.
        {"codec canceller after a slow set-up", 0, 0, false, true, 4, 6 * kSecond, 4000, 700},
        {"ICP settling after a slow set-up", 0, 0, true, false, 3, 115 * kSecond / 10, 10000, 700},
        {"no wait after a slow set-up", 0, 0, false, false, 3, 15 * kSecond / 10, 0, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 8192 samples at 16384 Hz: half a second per block.
        k7700::RecordHeader header = make_header(1, 16384);
        device_loop_settings().measurementDelay = c.delay;
        modul.settlingProlongation = c.prolong;
        device.initBlocks = 3;
        device.icpSeconds = 10;
        device.setupMs = c.setupMs;
        ChunkSource& source = Bind(header);
        source.codecCanceller = c.codec;
        source.SetIcpSettling(c.icpSettling);
        // What the source prepares in the wait takes part of it.
        source.prepareMs = 1500;
        const uint64_t before = sys::GetTickCount64();
        device.RunToEnd();
        EXPECT_EQ(device.PassInitBlocks(), c.blocks);
        EXPECT_EQ(device.SettlingTicks(), c.ticks);
        uint64_t begin = 0, end = 0;
        EXPECT_EQ(device.ExtraWait(begin, end), c.waitMs > 0);
        // Prepared only in a wait, and within it: the wait keeps its length.
        EXPECT_EQ(source.prepareCalls, c.waitMs > 0 ? 1 : 0);
        // The board answers its set-up at `before` (nothing before it
        // spends the program clock): the loop waits from the end of the
        // device's set-up to the wait's seconds after that answer.
        if (c.waitMs > 0) {
            EXPECT_EQ(begin, before + c.setupMs);
            EXPECT_EQ(end, before + c.waitMs);
            EXPECT_EQ(source.prepareUntilMs, before + c.waitMs);
        }
        device.StopMeasLoop();
    }
}

TEST_F(KR7DeviceTest, TheStartsFadeLeavesTheLastInitBlocksAtFullLevel)
{
    // The fade spans the init blocks before those left at full level, also
    // when a measurement delay lengthens the start (1 s: 8 blocks).
    struct Case {
        const char* name;
        uint32_t fullLevel;
        int32_t delay;
        size_t blocks;
    };
    const Case cases[] = {
        {"every block faded", 0, 0, 4}, {"the last block at full level", 1, 0, 4},
        {"one block faded", 3, 0, 4},   {"no block faded", 4, 0, 4},
        {"a delayed start", 2, 1, 8},
    };
    const double scale = boardtest::kUnitsPerCount;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_loop_settings().measurementDelay = c.delay;
        device.initBlocks = 4;
        device.fullLevelBlocks = c.fullLevel;
        device.initSamples.clear();
        const k7700::RecordHeader header = make_header(1, 65536);
        ChunkSource& source = Bind(header);
        BlockContent content;
        content.counts = tone_counts;
        for (uint32_t n = 0; n < c.blocks + 2; ++n) {
            content.number = static_cast<uint8_t>(n);
            source.Queue(make_block(header, n * 8192u, content));
        }
        device.RunToEnd();
        ASSERT_EQ(device.initSamples.size(), c.blocks);
        const double total = double(c.blocks - c.fullLevel) * 8192;
        for (size_t b = 0; b < c.blocks; ++b) {
            ASSERT_EQ(device.initSamples[b].size(), 8192u);
            for (size_t j = 7; j < 8192; j += 1024) {
                const double k = double(b * 8192 + j);
                const double weight = k < total ? (1 - std::cos(2 * M_PI * k / (2 * total - 1))) / 2 : 1.0;
                EXPECT_NEAR(device.initSamples[b][j], tone_counts(0, b * 8192 + j) * scale * weight, scale)
                    << "block " << b << ", sample " << j;
            }
        }
        device.StopMeasLoop();
    }
}

TEST_F(KR7DeviceTest, TerminateKeepsDrainingOnlyWhenBehindWhileMeasuring)
{
    Bind(make_header(1, 65536));
    device.Status().SetMeasuring();
    device.Status().SetRealTime(true);
    EXPECT_TRUE(device.Terminate(true));
    EXPECT_TRUE(device.IsDraining());
    EXPECT_EQ(device.Status().GetState(), InstrumentStatus::STATE_MEASURING);

    EXPECT_TRUE(device.Terminate(false));
    EXPECT_EQ(device.Status().GetState(), InstrumentStatus::STATE_TERMINATED);
    EXPECT_FALSE(device.IsRunning());
}

TEST_F(KR7DeviceTest, StopWithoutALoopDoesNothing)
{
    Bind(make_header(1, 65536));
    device.StopMeasLoop();
    EXPECT_EQ(log.Count("StopMeasLoop"), 0);
}

TEST_F(KR7DeviceTest, BindingFollowsTheSourceKindAndTheChannelKey)
{
    struct Case {
        const char* name;
        int32_t kind;
        bool driverLoaded;
        bool keyFlag;
        int32_t keyNumber;
        bool bound;
        int32_t code;
    };
    const Case cases[] = {
        {"unused kind with the driver", SOURCE_UNUSED, true, false, 0, true, 0},
        {"kind 9 with the driver", 9, true, false, 0, true, 0},
        {"board without the driver", SOURCE_BOARD, false, false, 0, false, 9},
        {"key flag, number 0", SOURCE_BOARD, true, true, 0, false, 11},
        {"key flag, other number", SOURCE_BOARD, true, true, 3, false, 9},
        {"demo ignores the key", SOURCE_DEMO, true, true, 0, true, 0},
    };
    for (const Case& c : cases) {
        KR7Device::SetSourceFactory([&](ModulSettings& m) -> std::unique_ptr<SignalSource> {
            const bool board = m.sourceKind != SOURCE_DEMO;
            if (board && !c.driverLoaded)
                return nullptr;
            auto source = std::make_unique<ChunkSource>(make_header(1, 65536));
            source->board = board;
            return source;
        });
        modul.sourceKind = c.kind;
        int32_t code = 0;
        std::vector<CString> errors;
        KR7Device fresh;
        EXPECT_EQ(fresh.Init(&modul, c.keyFlag, c.keyNumber, false, code, errors), c.bound) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(errors.size(), c.bound ? 0u : 1u) << c.name;
        EXPECT_EQ(fresh.Source() != nullptr, c.bound) << c.name;
    }
    KR7Device::SetSourceFactory(nullptr);
}

// The resetter behind a pseudo-terminal on COM 2, acknowledging every
// command, with the port registry its handles reserve it through.
class ResetterSim
{
  public:
    static constexpr int32_t kPort = 2;
    ResetterSim() { SerialPortRegistry::Create(); }
    ~ResetterSim() { SerialPortRegistry::Destroy(); }
    std::vector<std::string> Commands() { return sim_.Commands(); }

  private:
    kr7test::SerialSim sim_{kPort, kr7test::ack_all};
};

// Each step is found in the text after the one before it.
void expect_in_order(const std::string& text, std::initializer_list<const char*> steps)
{
    size_t at = 0;
    for (const char* step : steps) {
        const size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << text;
        at = found;
    }
}

std::shared_ptr<Resetator> make_resetator(const wchar_t* name, int32_t holdMs = 5000)
{
    ResetatorSettings settings;
    settings.port = ResetterSim::kPort;
    settings.holdMs = holdMs;
    return std::make_shared<Resetator>(name, settings, std::make_unique<SerialCmdDevice>(), -1,
                                       std::make_shared<ResetHistory>());
}

TEST_F(KR7DeviceTest, WatchdogResetsTheBoardWhenKicksStop)
{
    ResetterSim resetter;
    KR7Device::Watchdog watchdog(3, make_resetator(L"Resetator (board 3)"));
    const size_t before = sys::clock_waiter_count();
    watchdog.Start();
    ASSERT_TRUE(sys::FakeClock::await_waiters(before + 1));

    clock.advance(59999);
    EXPECT_TRUE(resetter.Commands().empty());

    // A minute without a kick: the reset, then the hold time.
    clock.advance(1);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (log.Count("Resetator (board 3) (COM2): returned") < 1 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(resetter.Commands(), (std::vector<std::string>{"RST:3,1388;"}));
    EXPECT_EQ(log.Count("Board Watchdog 3: watchdog timeout"), 1);

    // The loop asks for a reset now, within 30 s of the last: refused.
    watchdog.ResetNow();
    EXPECT_EQ(resetter.Commands().size(), 1u);
    EXPECT_EQ(log.Count("Resetator: short time passed for addr 3"), 1);
    watchdog.Stop();
}

// A kick moves the minute on: a kick 30 s after the start puts the reset at
// 90 s, not at 60 s.
TEST_F(KR7DeviceTest, WatchdogKickMovesTheTimeoutOn)
{
    ResetterSim resetter;
    KR7Device::Watchdog watchdog(2, make_resetator(L"Resetator (board 2)"));
    const size_t before = sys::clock_waiter_count();
    watchdog.Start();
    ASSERT_TRUE(sys::FakeClock::await_waiters(before + 1));

    clock.advance(30000);
    watchdog.Kick();
    clock.advance(30000);
    // Time for a wrong reset at the first minute to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(log.Count("Board Watchdog 2: watchdog timeout"), 0);
    ASSERT_TRUE(sys::FakeClock::await_waiters(before + 1));
    clock.advance(29999);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(log.Count("Board Watchdog 2: watchdog timeout"), 0);

    clock.advance(1);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (log.Count("Resetator (board 2) (COM2): returned") < 1 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(log.Count("Board Watchdog 2: watchdog timeout"), 1);
    EXPECT_EQ(resetter.Commands(), (std::vector<std::string>{"RST:2,1388;"}));
    watchdog.Stop();
}

// A source that fails to start its transfer the first `failures` times,
// noting the program clock at every start.
class StartFailingSource : public ChunkSource
{
  public:
    using ChunkSource::ChunkSource;
    bool StartTransfer(int32_t argument) override
    {
        std::lock_guard lock(m_);
        starts_.push_back(sys::GetTickCount64());
        return starts_.size() > failures && ChunkSource::StartTransfer(argument);
    }
    std::vector<uint64_t> Starts()
    {
        std::lock_guard lock(m_);
        return starts_;
    }
    size_t failures = 0;

  private:
    std::mutex m_;
    std::vector<uint64_t> starts_;
};

// A source that does not start is not started again at once, pass after
// pass: the pauses between the passes grow to a limit on the program's
// clock, and the log says it once. A pass that gives blocks ends the
// pauses; the next failure starts them again from the first.
TEST_F(KR7DeviceTest, ASourceThatDoesNotStartIsTriedAgainAfterGrowingPausesSaidOnce)
{
    device.restart = true; // an unpaced source: a failed pass is followed by another
    const k7700::RecordHeader header = make_header(1, 65536);
    auto owned = std::make_unique<StartFailingSource>(header);
    StartFailingSource& source = *owned;
    source.failures = 8;
    BlockContent content;
    for (int n = 0; n < 3; ++n) { // two settle, one is measured
        content.number = static_cast<uint8_t>(n);
        source.Queue(make_block(header, n * 8192u, content));
    }
    ASSERT_TRUE(device.InitWithSource(&modul, std::move(owned)));
    ASSERT_TRUE(device.StartMeasLoop());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (source.Starts().size() < 11 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    device.StopMeasLoop();

    const std::vector<uint64_t> starts = source.Starts();
    ASSERT_GE(starts.size(), 11u);
    std::vector<uint64_t> pauses;
    for (size_t i = 1; i < 11; ++i)
        pauses.push_back(starts[i] - starts[i - 1]);
    // Eight failed starts; the ninth gives blocks, and the tenth follows it
    // at once. That one gives no data (none are left): its settling waits
    // its 5 s for the board, then the pauses begin again.
    EXPECT_EQ(pauses,
              (std::vector<uint64_t>{1000, 2000, 4000, 8000, 16000, 32000, 32000, 32000, 0, 5000 + 1000}));
    EXPECT_EQ(device.blocks.size(), 1u);
    EXPECT_EQ(log.Count("KR7_0: the source gives no data; the next passes wait 1 s, then longer, up to 32 s"),
              2);
    EXPECT_EQ(log.Count("KR7_0: the source started again"), 1);
}

// A board that stops answering: its reads wait (on the program's clock)
// until the watchdog has reset it, then fail. The wait moves the program's
// clock only until the reset begins, so that the resetter's reply is not
// timed out under it, and ends once the port was given back.
class StallingSource : public ChunkSource
{
  public:
    StallingSource(const k7700::RecordHeader& header, std::function<bool()> resetBegun,
                   std::function<bool()> resetDone)
        : ChunkSource(header), resetBegun_(std::move(resetBegun)), resetDone_(std::move(resetDone))
    {
        board = true;
        unpaced = false;
    }
    bool GetBlock(const uint8_t*& block, uint32_t& length) override
    {
        if (ChunkSource::GetBlock(block, length))
            return true;
        for (int step = 0; step < 20000 && !resetDone_(); ++step) {
            if (!resetBegun_())
                sys::Sleep(100);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

  private:
    std::function<bool()> resetBegun_;
    std::function<bool()> resetDone_;
};

TEST_F(KR7DeviceTest, SilentBoardIsResetByTheWatchdogThenTheLoopGivesUp)
{
    ResetterSim resetter;
    device.SetResetator(make_resetator(L"Resetator (board 0)"));
    const k7700::RecordHeader header = make_header(1, 65536);
    modul.boardNumber = 0;
    auto source = std::make_unique<StallingSource>(
        header, [this] { return log.Count("reseting 0 ...") > 0; },
        [this] { return log.Count("Resetator (board 0) (COM2): returned") > 0; });
    BlockContent content;
    source->Queue(make_block(header, 0, content)); // one block, then silence
    ASSERT_TRUE(device.InitWithSource(&modul, std::move(source)));
    ASSERT_NE(device.GetWatchdog(), nullptr);
    device.RunToEnd();
    // The watchdog may still be giving the port back: it ends before the resetter goes.
    device.GetWatchdog()->Stop();

    EXPECT_EQ(resetter.Commands(), (std::vector<std::string>{"RST:0,1388;"}));
    expect_in_order(log.Text(),
                    {"KR7_0: init loop running", "Board Watchdog 0: watchdog timeout", "Resetator counter: 1",
                     "reseting 0 ...", "Resetator: short time passed for addr 0", "KR7_0: init loop stopped",
                     "KR7_0: Disconnect Begin", "KR7_0: MeasLoop END"});
}

// A source that fills its ring from a reading thread, which never receives
// a block: the loop waits for data on an empty ring.
class SilentRingSource : public ChunkSource
{
  public:
    using ChunkSource::ChunkSource;
    ~SilentRingSource() override { StopReading(); }
    bool StartTransfer(int32_t) override
    {
        AllocBlocks(DataBlockLength(), 16 * DataBlockLength(), 0, 0);
        return StartReading();
    }
    // As the boards' sources: the reading thread ends by itself.
    void StopTransfer() override { ClearRunning(); }
    bool GetBlock(const uint8_t*& block, uint32_t& length) override { return TakeBlock(block, length); }

  protected:
    bool OnReadingStart() override { return true; }
    bool ReadBlock(uint8_t*, uint32_t) override
    {
        while (IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
    }
};

TEST_F(KR7DeviceTest, AStopWakesTheLoopWaitingForDataOfAnEmptyRing)
{
    auto owned = std::make_unique<SilentRingSource>(make_header(1, 65536));
    SilentRingSource& source = *owned;
    ASSERT_TRUE(device.InitWithSource(&modul, std::move(owned)));
    ASSERT_TRUE(device.StartMeasLoop());
    for (int i = 0; i < 10000 && log.Count("KR7_0: init loop running") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(log.Count("KR7_0: init loop running"), 1);
    // Into the wait for the first block (the program's clock stands still,
    // so that wait never times out by itself).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        device.StopMeasLoop();
        stopped = true;
    });
    for (int i = 0; i < 10000 && !stopped; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool stoppedWhileSilent = stopped;
    // A stop that sits in the wait ends once the source itself stops.
    source.StopTransfer();
    stopper.join();

    EXPECT_TRUE(stoppedWhileSilent) << "the stop waited for data that never came";
    EXPECT_EQ(device.errors, 0);
    expect_in_order(log.Text(),
                    {"KR7_0: init loop running", "KR7_0: StopMeasLoop Begin", "KR7_0: init loop stopped",
                     "KR7_0: MeasLoop END", "KR7_0: StopMeasLoop End"});
    EXPECT_TRUE(device.blocks.empty());
}

// ------------------------------------------- against the simulated board

// A device on a board module of source kind 0, its source made by the
// factory while the driver is loaded, as the hardware module binds it. Every
// block it sees is compared, sample by sample, with the board's signal.
class BoardDevice : public KR7Device
{
  public:
    BoardDevice(BoardSimControl& sim, int32_t board) : sim_(sim), board_(board) {}
    ~BoardDevice() override { StopMeasLoop(); }

    void Prepare() override { Source()->SetChannels(SourceRequest()); }
    void OnInitBlock() override { Compare(false); }
    void OnBlock() override
    {
        Compare(true);
        if (holdForStop && !IsRunning()) {
            ++blocksAfterStop;
        } else if (holdForStop) {
            // Held until the stop is asked: the board runs on and the ring
            // fills behind this block.
            held = true;
            while (IsRunning())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (afterTerminate >= 0) {
            ++afterTerminate;
        } else if (drainWhenBehind && measured == Handler().SamplesPerBlock()) {
            // Falls behind: the ring fills while this block is held.
            std::this_thread::sleep_for(std::chrono::seconds(1));
        } else if (drainWhenBehind && Status().IsBehindRealTime()) {
            bufferedAtTerminate = Source()->GetBufferedBytes();
            Terminate(true);
            afterTerminate = 0;
        }
    }

    // Holds the loop in its next measuring block until a stop is asked; the
    // blocks measured after it are counted.
    std::atomic<bool> holdForStop{false};
    std::atomic<bool> held{false};
    std::atomic<uint32_t> blocksAfterStop{0};
    // Terminates, keeping what is buffered, once the source is behind.
    bool drainWhenBehind = false;
    uint32_t bufferedAtTerminate = 0;
    int32_t afterTerminate = -1; // measuring blocks after it

    // Samples per channel compared in measuring blocks.
    std::atomic<uint64_t> measured{0};
    // Blocks seen (init and measuring).
    std::atomic<uint32_t> blocks{0};
    // The first sample off the signal by more than one step, or none.
    std::string mismatch;
    double dc[4] = {};

  private:
    void Compare(bool measuring)
    {
        const uint32_t n = Handler().SamplesPerBlock();
        for (int32_t c = 0; c < BoardDataHandler::kChannels; ++c) {
            const double* samples = Handler().Samples(c);
            dc[c] = Handler().DcValue(c);
            if (!SourceRequest().acOn[c] || samples == nullptr || !mismatch.empty())
                continue;
            const double step = Handler().Decoder().Scale(c);
            for (uint32_t j = 0; j < n; ++j) {
                const double want = sim_.sample(board_, c, at_ + j) * step;
                if (std::fabs(samples[j] - want) > step) {
                    mismatch = "board " + std::to_string(board_) + " channel " + std::to_string(c) +
                               " sample " + std::to_string(at_ + j) + ": " +
                               std::to_string(samples[j] / step) + " counts, want " +
                               std::to_string(want / step);
                    break;
                }
            }
        }
        at_ += n;
        ++blocks;
        if (measuring)
            measured += n;
    }

    BoardSimControl& sim_;
    int32_t board_;
    uint64_t at_ = 0;
};

class KR7DeviceBoardTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        kr7test::use_simulated_board(sim_, 2);
        ASSERT_TRUE(FtdiDriver::IsLoaded());
        GlobalMultiplexerSettings() = MultiplexerSettings{};
    }
    void TearDown() override { kr7test::leave_simulated_board(sim_); }

    // A device on board `board` with its first `channels` channels at
    // `rate`, bound through Init.
    std::unique_ptr<BoardDevice> Make(int32_t board, int32_t channels, int32_t rate,
                                      std::shared_ptr<Resetator> resetator = nullptr)
    {
        auto& modul = moduls_[board];
        modul.sourceKind = SOURCE_BOARD;
        modul.boardNumber = static_cast<uint32_t>(board);
        modul.modulIndex = static_cast<uint32_t>(board);
        auto device = std::make_unique<BoardDevice>(sim_, board);
        device->restart = false;
        device->SetResetator(std::move(resetator));
        k7700::SignalSourceSettings& request = device->SourceRequest();
        request.sampleRate = rate;
        request.flag = false;
        for (int32_t c = 0; c < 4; ++c)
            request.acOn[c] = c < channels;
        int32_t code = 0;
        std::vector<CString> errors;
        EXPECT_TRUE(device->Init(&modul, false, 0, false, code, errors));
        return device;
    }

    // Waits in real time until `done` holds or the loop ended; false on the
    // limit. The limit only guards against a hang: under a sanitizer on a
    // busy machine the eight channels at 196608 S/s take over a minute.
    template <typename F> static bool AwaitOrEnd(KR7Device& device, F done)
    {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
        constexpr int kLimitSeconds = 600;
#else
        constexpr int kLimitSeconds = 60;
#endif
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(kLimitSeconds);
        while (!done() && device.IsAlive()) {
            if (std::chrono::steady_clock::now() >= limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    MainLogCapture log_;
    BoardSimControl sim_;
    ModulSettings moduls_[2];
};

TEST_F(KR7DeviceBoardTest, StreamsTenSecondsAndStopsPromptly)
{
    const struct {
        int32_t boards;
        int32_t channels; // per board
        int32_t rate;
    } cases[] = {{1, 2, 32768}, {1, 4, 65536}, {2, 4, 196608}};
    // Four times real time: ten seconds of signal in 2.5 s, while the ring
    // (over 100 MB) holds far more than the checks could fall behind.
    sim_.setPace(4.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.boards * c.channels << " channels at " << c.rate);
        std::vector<std::unique_ptr<BoardDevice>> devices;
        for (int32_t b = 0; b < c.boards; ++b)
            devices.push_back(Make(b, c.channels, c.rate));
        for (auto& device : devices)
            ASSERT_TRUE(device->StartMeasLoop());
        const uint64_t wanted = 10ull * static_cast<uint64_t>(c.rate);
        for (auto& device : devices) {
            BoardDevice& d = *device;
            ASSERT_TRUE(AwaitOrEnd(d, [&] { return d.measured >= wanted; }));
            ASSERT_TRUE(d.IsAlive()) << "the loop ended early:\n" << log_.Text();
        }
        for (auto& device : devices) {
            // Prompt: the loop finishes the ring block in hand and takes no
            // other, though the ring holds many more (the loop was held for
            // half a second while the board ran on at four times real time).
            BoardDevice& d = *device;
            const uint32_t inHand = (d.Source()->BlockLength() + d.Source()->DataBlockLength() - 1) /
                                    d.Source()->DataBlockLength();
            d.holdForStop = true;
            ASSERT_TRUE(AwaitOrEnd(d, [&] { return d.held.load(); }));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            d.StopMeasLoop();
            EXPECT_LE(d.blocksAfterStop, inHand);
            EXPECT_FALSE(d.Source()->IsThreadAlive());
            EXPECT_FALSE(device->IsAlive());
            EXPECT_EQ(device->mismatch, "");
            EXPECT_EQ(device->DroppedBlocks(), 0u);
            EXPECT_EQ(device->Status().GetErrorCode(), InstrumentStatus::ERROR_NONE);
        }
        for (int32_t b = 0; b < c.boards; ++b)
            EXPECT_EQ(sim_.isStreaming(b), 0);
    }
    // The loop's lines carry the status name, the source's its board name.
    EXPECT_GE(log_.Count("Wired: MeasLoop BEGIN (LIVE)"), 1);
    EXPECT_GE(log_.Count("KR7_1: start reading..."), 1);
}

TEST_F(KR7DeviceBoardTest, TerminationBehindRealTimeDeliversWhatIsBuffered)
{
    sim_.setPace(4.0);
    auto device = Make(0, 2, 32768);
    device->drainWhenBehind = true;
    ASSERT_TRUE(device->StartMeasLoop());
    ASSERT_TRUE(AwaitOrEnd(*device, [] { return false; }));
    ASSERT_GE(device->afterTerminate, 0) << "never behind";
    EXPECT_TRUE(device->IsDraining());
    // Every buffered block was measured, bar the one in pieces at the end.
    const uint32_t blockLength = device->Source()->DataBlockLength();
    EXPECT_GE(static_cast<uint64_t>(device->afterTerminate + 1) * blockLength, device->bufferedAtTerminate);
    EXPECT_GT(device->bufferedAtTerminate, 0u);
    EXPECT_EQ(device->mismatch, "");
    EXPECT_EQ(device->Status().GetErrorCode(), InstrumentStatus::ERROR_NONE);
    EXPECT_EQ(device->DroppedBlocks(), 0u);
    EXPECT_EQ(sim_.isStreaming(0), 0);
}

TEST_F(KR7DeviceBoardTest, DcWordsAndIcpFaultsReachTheStatus)
{
    moduls_[0].OwnSensor(1).icp = true;
    moduls_[0].OwnSensor(2).icp = true;
    sim_.setDc(0, 0, 0x0400);
    sim_.setDc(0, 1, 0xFC00); // negative
    sim_.setDc(0, 2, 0x7FFF); // no value
    sim_.setIcpFaults(0, 0b0011);
    auto device = Make(0, 4, 65536);
    ASSERT_TRUE(device->StartMeasLoop());
    ASSERT_TRUE(AwaitOrEnd(*device, [&] { return device->measured >= 65536u; }));
    device->StopMeasLoop();
    EXPECT_EQ(device->mismatch, "");
    EXPECT_TRUE(device->Status().IcpError(1));
    // An ICP sensor without a fault; a fault on a channel without an ICP
    // sensor.
    EXPECT_FALSE(device->Status().IcpError(2));
    EXPECT_FALSE(device->Status().IcpError(0));
    // 0.7354736328125 per count of the signed big-endian word.
    EXPECT_DOUBLE_EQ(device->dc[0], 753.125);
    EXPECT_DOUBLE_EQ(device->dc[1], -753.125);
    EXPECT_EQ(device->dc[2], k7700::undef_value());
}

TEST_F(KR7DeviceBoardTest, DamagedBlockIsCountedAndNeverUsed)
{
    for (int32_t kind : {boardsim::DAMAGE_CHECK_BYTE, boardsim::DAMAGE_GAP, boardsim::DAMAGE_SIGNATURE}) {
        SCOPED_TRACE(kind);
        sim_.reset(2);
        sim_.setPace(0);
        sim_.damageBlock(0, 4, kind);
        auto device = Make(0, 2, 32768);
        ASSERT_TRUE(device->StartMeasLoop());
        ASSERT_TRUE(AwaitOrEnd(*device, [] { return false; }));
        // Blocks 0 to 3 were used; the loop ended at block 4.
        EXPECT_EQ(device->blocks.load(), 4u);
        EXPECT_EQ(device->mismatch, "");
        EXPECT_EQ(device->DroppedBlocks(), 1u);
        EXPECT_EQ(device->Status().GetErrorCode(), InstrumentStatus::ERROR_BLOCK_HEADER);
        device->StopMeasLoop();
        EXPECT_EQ(sim_.isStreaming(0), 0);
    }
}

TEST_F(KR7DeviceBoardTest, SourceFailuresEndThePassWithTheirCode)
{
    struct Case {
        const char* name;
        int32_t rate;
        std::function<void()> fault;
        int32_t code;
    };
    const Case cases[] = {
        {"rate the board lacks", 48000, [] {}, 4},
        {"set-up never answered", 65536, [this] { sim_.failSetups(0, 3, boardsim::SETUP_NO_ANSWER); }, 6},
        {"set-up answer damaged", 65536, [this] { sim_.failSetups(0, 3, boardsim::SETUP_ANSWER_XOR); }, 7},
        {"reads fail while streaming", 65536, [] {}, InstrumentStatus::ERROR_READ},
    };
    // The pause after a failed set-up runs on the fake clock.
    sys::FakeClock clock(sys::FakeClock::kDefaultUtcTicks, 100000);
    sys::ScopedClock scoped(clock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim_.reset(2);
        // While streaming, four times real time: unpaced, the board can
        // fill the ring before the read fault comes, and the pass then ends
        // as not real time instead.
        sim_.setPace(c.code == InstrumentStatus::ERROR_READ ? 4.0 : 0);
        c.fault();
        auto device = Make(0, 2, c.rate);
        ASSERT_TRUE(device->StartMeasLoop());
        if (c.code == InstrumentStatus::ERROR_READ) {
            ASSERT_TRUE(AwaitOrEnd(*device, [&] { return device->measured > 0; }));
            sim_.setIoError(0, 1);
        }
        ASSERT_TRUE(AwaitOrEnd(*device, [] { return false; }));
        EXPECT_FALSE(device->IsAlive());
        EXPECT_EQ(device->Status().GetErrorCode(), c.code);
        EXPECT_EQ(device->mismatch, "");
        device->StopMeasLoop();
        sim_.setIoError(0, 0);
    }
}

// Records the restart requests instead of restarting.
class RecordingRunner : public sys::SystemRunner
{
  public:
    bool RestartSystem(const std::wstring&) override
    {
        ++restarts;
        if (onRestart)
            onRestart();
        return true;
    }
    bool Start(const std::vector<std::string>&) override { return false; }
    std::atomic<int> restarts{0};
    std::function<void()> onRestart;
};

TEST_F(KR7DeviceBoardTest, SilentBoardIsResetEveryThirtySecondsThenTheSystemRestartIsAsked)
{
    sys::FakeClock clock(sys::FakeClock::kDefaultUtcTicks, 100000);
    sys::ScopedClock scoped(clock);
    RecordingRunner runner;
    sys::set_system_runner(&runner);
    // On the instrument: elsewhere the request is refused before the runner.
    const sys::RestartGate gate = sys::set_restart_gate(+[] { return true; });
    ResetterSim resetter;
    auto history = std::make_shared<ResetHistory>();
    ResetatorSettings settings;
    settings.port = ResetterSim::kPort;
    settings.holdMs = 0;
    auto resetator = std::make_shared<Resetator>(L"Resetator (board 0)", settings,
                                                 std::make_unique<SerialCmdDevice>(), -1, history);
    sim_.setSilent(0, 1);
    auto device = Make(0, 2, 65536, resetator);
    // The restart ends the program, and with it the loop.
    runner.onRestart = [&] { device->Terminate(false); };
    ASSERT_TRUE(device->StartMeasLoop());
    ASSERT_TRUE(AwaitOrEnd(*device, [] { return false; }));
    const uint64_t at = sys::GetTickCount64();
    device->StopMeasLoop();
    sys::set_system_runner(nullptr);
    sys::set_restart_gate(gate);

    EXPECT_EQ(device->Status().GetErrorCode(), InstrumentStatus::ERROR_CONNECT);
    EXPECT_EQ(runner.restarts.load(), 1);
    EXPECT_EQ(history->Counter(), 0); // counted past 20, then from the start
    const std::vector<std::string> sent = resetter.Commands();
    // Twenty resets at least 30 s apart, one after each failed connection
    // that the 30 s allow; the 21st counted opening asks for the restart
    // instead of a reset.
    EXPECT_EQ(sent, std::vector<std::string>(20, "RST:0,0;"));
    EXPECT_GE(at, 100000u + 20u * Resetator::kMinIntervalMs);
    expect_in_order(log_.Text(), {"KR7_0: receive response ERROR", "Resetator counter: 1", "reseting 0 ...",
                                  "Resetator: short time passed for addr 0", "Resetator counter: 21",
                                  "Too many resetator calls -> system restart"});
}

// The fade-in of a start over its first samples, block by block: every
// channel of a block gets the same window, sample k of the start weighted by
// (1 - cos(2πk / (2·total - 1))) / 2 exactly; samples from `total` on, null
// channels and blocks after the fade stay as they are.
TEST(InitWindow, FadesEveryChannelInOverTheFirstSamplesBlockByBlock)
{
    struct Case {
        const char* name;
        int32_t channels;
        int32_t nullChannel; // -1: none
        uint32_t n;
        uint64_t total;
        std::vector<uint64_t> starts; // `windowed` of each block
    } cases[] = {
        {"one_channel_whole_blocks", 1, -1, 8, 24, {0, 8, 16, 24}},
        {"four_channels_odd_block_ends_inside", 4, -1, 7, 10, {0, 7, 14}},
        {"three_channels_one_null", 3, 1, 13, 13, {0, 13}},
        {"two_channels_single_samples", 2, -1, 1, 3, {0, 1, 2, 3, 4}},
        {"four_channels_fade_of_one_sample", 4, 2, 5, 1, {0, 5}},
        {"four_channels_long_fade", 4, -1, 1024, 3000, {0, 1024, 2048, 3072}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> scratch;
        for (uint64_t start : c.starts) {
            std::vector<std::vector<double>> data(static_cast<size_t>(c.channels));
            double* pointers[4] = {};
            for (int32_t ch = 0; ch < c.channels; ++ch) {
                data[static_cast<size_t>(ch)].resize(c.n);
                for (uint32_t j = 0; j < c.n; ++j)
                    data[static_cast<size_t>(ch)][j] = 1.5 + ch - 0.37 * j;
                pointers[ch] = ch == c.nullChannel ? nullptr : data[static_cast<size_t>(ch)].data();
            }
            std::vector<std::vector<double>> kept = data;
            double* keptPointers[4] = {};
            for (int32_t ch = 0; ch < c.channels; ++ch)
                keptPointers[ch] = ch == c.nullChannel ? nullptr : kept[static_cast<size_t>(ch)].data();
            apply_init_window(pointers, c.channels, c.n, start, c.total, scratch);
            // The process's kept weights of the same start give the same bits.
            const std::shared_ptr<const std::vector<double>> fade = init_fade(c.total);
            ASSERT_TRUE(fade);
            ASSERT_EQ(fade, init_fade(c.total)) << "formed once and kept";
            apply_init_fade(keptPointers, c.channels, c.n, start, *fade);
            for (int32_t ch = 0; ch < c.channels; ++ch)
                if (ch != c.nullChannel) {
                    ASSERT_EQ(kept[static_cast<size_t>(ch)], data[static_cast<size_t>(ch)])
                        << "channel " << ch;
                }
            for (int32_t ch = 0; ch < c.channels; ++ch)
                for (uint32_t j = 0; j < c.n; ++j) {
                    const double x = 1.5 + ch - 0.37 * j;
                    const double k = static_cast<double>(start + j);
                    const double want =
                        ch == c.nullChannel || start + j >= c.total
                            ? x
                            : x * ((1.0 -
                                    std::cos(2.0 * M_PI * k / (2.0 * static_cast<double>(c.total) - 1.0))) /
                                   2.0);
                    ASSERT_EQ(data[static_cast<size_t>(ch)][j], want)
                        << "block at " << start << " channel " << ch << " sample " << j;
                }
        }
    }
    // The first sample of a start is silenced, the last faded one nearly whole.
    std::vector<double> one(4, 2.0);
    double* p[1] = {one.data()};
    std::vector<double> scratch;
    apply_init_window(p, 1, 4, 0, 4, scratch);
    EXPECT_EQ(one[0], 0.0);
    EXPECT_NEAR(one[3], 2.0 * (1.0 - std::cos(2.0 * M_PI * 3.0 / 7.0)) / 2.0, 1e-15);
    EXPECT_GT(one[3], 1.9);
    // A start longer than the kept weights allow is faded block by block.
    EXPECT_FALSE(init_fade(kKeptFadeSamples + 1));
}

} // namespace
