#include "device/kr7device.h"

#include "device/instrument/modulsettings.h"
#include "online/resetator.h"
#include "platform/sys/fakeclock.h"
#include "tests/device/boardblocks_testutil.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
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
        initBlockCount = initBlocks;
        icpSettlingTime = icpSeconds;
    }
    void OnBlock() override
    {
        std::vector<double> first;
        for (int c = 0; c < 4; ++c)
            first.push_back(Handler().Samples(c) ? Handler().Samples(c)[7] : 0.0);
        blocks.push_back(first);
    }
    void OnInitBlock() override { ++initBlocksSeen; }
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
    uint32_t icpSeconds = 0;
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
        device_loop_settings().stopIfIcpError = false;
    }

    ChunkSource& Bind(const k7700::RecordHeader& header)
    {
        auto source = std::make_unique<ChunkSource>(header);
        ChunkSource& ref = *source;
        EXPECT_TRUE(device.InitWithSource(&modul, std::move(source)));
        return ref;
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

TEST_F(KR7DeviceTest, IcpFaultStopsTheLoopWhenTheSettingAsks)
{
    struct Case {
        bool stop;
        size_t measured;
    };
    for (const Case c : {Case{false, 6}, Case{true, 1}}) {
        device.blocks.clear();
        device_loop_settings().stopIfIcpError = c.stop;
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
    };
    const Case cases[] = {
        {"filters only", 0, 0, false, false, 3, 15 * kSecond / 10},
        {"measurement delay", 7, 0, false, false, 14, 7 * kSecond},
        {"and settling prolongation", 7, 2, false, false, 18, 9 * kSecond},
        // 2 s for the canceller to settle, then 4 s of extra time.
        {"codec canceller", 0, 0, false, true, 4, 6 * kSecond},
        {"ICP settling", 0, 0, true, false, 3, 115 * kSecond / 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 8192 samples at 16384 Hz: half a second per block.
        k7700::RecordHeader header = make_header(1, 16384);
        device_loop_settings().measurementDelay = c.delay;
        modul.settlingProlongation = c.prolong;
        device.initBlocks = 3;
        device.icpSeconds = 10;
        ChunkSource& source = Bind(header);
        source.codecCanceller = c.codec;
        source.SetIcpSettling(c.icpSettling);
        device.RunToEnd();
        EXPECT_EQ(device.PassInitBlocks(), c.blocks);
        EXPECT_EQ(device.SettlingTicks(), c.ticks);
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

// A serial line that records what the resetator did with it.
class RecordingLine : public ResetLine
{
  public:
    bool Open(int32_t port, int32_t baud) override
    {
        Add("open " + std::to_string(port) + " " + std::to_string(baud));
        return true;
    }
    bool Send(const std::string& command) override
    {
        Add("send " + command);
        return true;
    }
    void Close() override { Add("close"); }

    std::vector<std::string> Events()
    {
        std::lock_guard lock(m_);
        return events_;
    }

  private:
    void Add(const std::string& e)
    {
        std::lock_guard lock(m_);
        events_.push_back(e);
    }
    std::mutex m_;
    std::vector<std::string> events_;
};

std::shared_ptr<Resetator> make_resetator(std::shared_ptr<RecordingLine> line)
{
    ResetatorSettings settings;
    settings.port = 2;
    settings.holdMs = 5000;
    return std::make_shared<Resetator>(L"Resetator (board 3)", settings, line);
}

TEST_F(KR7DeviceTest, WatchdogResetsTheBoardWhenKicksStop)
{
    auto line = std::make_shared<RecordingLine>();
    KR7Device::Watchdog watchdog(3, make_resetator(line));
    const size_t before = sys::clock_waiter_count();
    watchdog.Start();
    ASSERT_TRUE(sys::FakeClock::await_waiters(before + 1));

    clock.advance(59999);
    EXPECT_TRUE(line->Events().empty());

    // A minute without a kick: the reset sequence, then the hold time.
    clock.advance(1);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line->Events().size() < 3 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(line->Events(), (std::vector<std::string>{"open 2 115200", "send RST:3,1388;", "close"}));
    EXPECT_EQ(log.Count("Board Watchdog 3: watchdog timeout"), 1);

    // The loop asks for a reset now, within 30 s of the last: refused.
    watchdog.ResetNow();
    EXPECT_EQ(line->Events().size(), 3u);
    EXPECT_EQ(log.Count("Resetator: short time passed for addr 3"), 1);
    watchdog.Stop();
}

// A board that stops answering: its reads wait (on the program's clock)
// until the watchdog has reset it, then fail.
class StallingSource : public ChunkSource
{
  public:
    StallingSource(const k7700::RecordHeader& header, std::shared_ptr<RecordingLine> line)
        : ChunkSource(header), line_(std::move(line))
    {
        board = true;
        unpaced = false;
    }
    bool GetBlock(const uint8_t*& block, uint32_t& length) override
    {
        if (ChunkSource::GetBlock(block, length))
            return true;
        for (int step = 0; step < 6000 && line_->Events().size() < 3; ++step) {
            sys::Sleep(100);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return false;
    }

  private:
    std::shared_ptr<RecordingLine> line_;
};

TEST_F(KR7DeviceTest, SilentBoardIsResetByTheWatchdogThenTheLoopGivesUp)
{
    auto line = std::make_shared<RecordingLine>();
    device.SetResetator(make_resetator(line));
    const k7700::RecordHeader header = make_header(1, 65536);
    modul.boardNumber = 0;
    auto source = std::make_unique<StallingSource>(header, line);
    BlockContent content;
    source->Queue(make_block(header, 0, content)); // one block, then silence
    ASSERT_TRUE(device.InitWithSource(&modul, std::move(source)));
    ASSERT_NE(device.GetWatchdog(), nullptr);
    device.RunToEnd();

    EXPECT_EQ(line->Events(), (std::vector<std::string>{"open 2 115200", "send RST:0,1388;", "close"}));
    const std::string text = log.Text();
    const char* steps[] = {"KR7_0: init loop running",
                           "Board Watchdog 0: watchdog timeout",
                           "Resetator counter: 1",
                           "reseting 0 ...",
                           "Resetator: short time passed for addr 0",
                           "KR7_0: init loop stopped",
                           "KR7_0: Disconnect Begin",
                           "KR7_0: MeasLoop END"};
    size_t at = 0;
    for (const char* step : steps) {
        const size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << text;
        at = found;
    }
}

} // namespace
