#include "engine/measenginestethoscope.h"

#include "device/instrument/modulsettings.h"
#include "platform/sys/fakeclock.h"
#include "tests/device/boardblocks_testutil.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using boardtest::ChunkSource;
using boardtest::make_block;
using boardtest::make_header;
using boardtest::tone_counts;

// What the engine asked of its players.
struct PlayerLog {
    struct Start {
        uint32_t rate, count;
        double speed;
        const double *samples, *samples2;
        bool finite;
    };
    std::vector<Start> starts;
    std::vector<double> fed, fed2; // sample 7 of the first and second array at each feed
    int reroutes = 0;
    std::function<void(std::size_t)> afterFeed; // with the number of feeds so far
};

class FakePlayer : public AudioPlayer
{
  public:
    explicit FakePlayer(PlayerLog& log) : log_(log) {}
    bool Start(uint32_t rate, double speed, uint32_t count, const double* samples, double,
               const double* samples2, double, bool finite, AudioStatus& status) override
    {
        log_.starts.push_back({rate, count, speed, samples, samples2, finite});
        samples_ = samples;
        samples2_ = samples2;
        status = AudioStatus{};
        return true;
    }
    bool Feed(AudioStatus&) override
    {
        log_.fed.push_back(samples_[7]);
        if (samples2_)
            log_.fed2.push_back(samples2_[7]);
        if (log_.afterFeed)
            log_.afterFeed(log_.fed.size());
        return true;
    }
    bool Reroute(const double* samples, double, const double* samples2, double) override
    {
        if ((samples2 == nullptr) != (samples2_ == nullptr))
            return false;
        ++log_.reroutes;
        samples_ = samples;
        samples2_ = samples2;
        return true;
    }
    void WaitForRoom(AudioStatus&) override {}

  private:
    PlayerLog& log_;
    const double* samples_ = nullptr;
    const double* samples2_ = nullptr;
};

class StethoscopeTest : public ::testing::Test
{
  protected:
    StethoscopeTest() : scoped(clock)
    {
        SetAudioPlayerFactory([this] { return std::make_unique<FakePlayer>(players); });
    }
    ~StethoscopeTest() override { SetAudioPlayerFactory(nullptr); }

    // A source of `blocks` blocks of the test tones on four channels at `rate`.
    std::unique_ptr<ChunkSource> Source(int blocks, int32_t rate = 65536)
    {
        const k7700::RecordHeader header = make_header(4, rate);
        auto source = std::make_unique<ChunkSource>(header);
        boardtest::BlockContent content;
        content.counts = tone_counts;
        for (int n = 0; n < blocks; ++n) {
            content.number = static_cast<uint8_t>(n);
            source->Queue(make_block(header, n * 8192u, content));
        }
        return source;
    }
    void RunToEnd(MeasEngineStethoscope& engine)
    {
        ASSERT_TRUE(engine.Start());
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (engine.IsAlive() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(engine.IsAlive());
    }

    MainLogCapture log;
    sys::FakeClock clock;
    sys::ScopedClock scoped;
    ModulSettings modul;
    PlayerLog players;
};

TEST_F(StethoscopeTest, InitAsksForTheChannelsOfTheMode)
{
    struct Case {
        bool ultrasound;
        std::vector<uint8_t> selection;
        bool ok;
        int32_t rate;
        std::vector<bool> acOn;
    };
    const Case cases[] = {
        {false, {2}, true, 32768, {true, true, true, true}}, // every channel; an unpaced source's rate
        {true, {2, 0}, true, 196608, {false, false, true, false}},
        {true, {4}, false, 196608, {false, false, false, false}}, // not reduced: no channel
    };
    for (const Case& c : cases) {
        MeasEngineStethoscope engine(c.ultrasound);
        engine.restart = false;
        std::vector<CString> errors;
        EXPECT_EQ(engine.InitWithSource(errors, c.selection, &modul, Source(0)), c.ok);
        EXPECT_EQ(engine.SourceRequest().sampleRate, c.rate);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(engine.SourceRequest().acOn[ch], c.acOn[std::size_t(ch)]) << ch;
        EXPECT_EQ(errors.size(), c.ok ? 0u : 1u);
        EXPECT_TRUE(engine.Source()->IsRepeat());
    }
}

TEST_F(StethoscopeTest, OnlyAChangedSelectionOrSpeedRebuildsPlayback)
{
    MeasEngineStethoscope engine(false);
    std::vector<CString> errors;
    ASSERT_TRUE(engine.InitWithSource(errors, {0, 1}, &modul, Source(0)));
    engine.ReleasePlayback();
    engine.SetSpeed(1.0, 3.0);
    engine.SetSelection({0, 1});
    EXPECT_FALSE(engine.IsPlaybackDirty());
    engine.SetSpeed(2.0, 1.0);
    EXPECT_TRUE(engine.IsPlaybackDirty());
    engine.ReleasePlayback();
    engine.SetSelection({0});
    EXPECT_TRUE(engine.IsPlaybackDirty());
}

TEST_F(StethoscopeTest, PlaysTheFirstTwoSelectedChannelsAndHoldsTheirPeaks)
{
    MeasEngineStethoscope engine(false);
    engine.restart = false;
    int notices = 0;
    engine.SetStoppedNotice([&] { ++notices; });
    std::vector<CString> errors;
    // Three entries play two; 5 on a four-channel module is channel 1.
    ASSERT_TRUE(engine.InitWithSource(errors, {2, 5, 3}, &modul, Source(6)));
    RunToEnd(engine);

    ASSERT_EQ(players.starts.size(), 1u);
    const PlayerLog::Start& s = players.starts[0];
    EXPECT_EQ(s.rate, 65536u);
    EXPECT_EQ(s.count, 8192u);
    EXPECT_EQ(s.speed, 1.0);
    EXPECT_TRUE(s.finite);
    // Every measured block was fed with channels 2 and 1 of that block.
    ASSERT_FALSE(players.fed.empty());
    ASSERT_EQ(players.fed2.size(), players.fed.size());
    const double unit = boardtest::kUnitsPerCount;
    const std::size_t first = 6 - players.fed.size();
    for (std::size_t b = 0; b < players.fed.size(); ++b) {
        EXPECT_NEAR(players.fed[b], tone_counts(2, (first + b) * 8192 + 7) * unit, unit) << b;
        EXPECT_NEAR(players.fed2[b], tone_counts(1, (first + b) * 8192 + 7) * unit, unit) << b;
    }
    EXPECT_EQ(notices, 1);

    // Full periods of every tone lie in each block: the peak is the amplitude.
    ValueBarData values[4];
    engine.GetChannelValues(values, 4);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(values[c].value, 2500000.0 * unit, 200.0 * unit) << c;
    int32_t state = 0;
    engine.GetPlayState(state);
    EXPECT_EQ(state, -1); // an unpaced source
}

TEST_F(StethoscopeTest, AChannelKeyReroutesTheRunningPlayerFromTheNextBlock)
{
    // Channel 2 plays; after the third block the key changes what is heard.
    // Other channels at the same speed keep the player (its queued sound of
    // the old channel is dropped there); another channel count or speed
    // needs a new one.
    struct Case {
        std::vector<uint8_t> selection;
        double speed;
        std::size_t starts;
        int reroutes;
    };
    const Case cases[] = {
        {{3}, 1.0, 1, 1},
        {{1}, 1.0, 1, 1},
        {{3, 1}, 1.0, 2, 0}, // stereo now
        {{2}, 2.0, 2, 0},    // the same channel, slower
    };
    const double unit = boardtest::kUnitsPerCount;
    for (const Case& c : cases) {
        players = PlayerLog{};
        MeasEngineStethoscope engine(false);
        engine.restart = false;
        std::vector<CString> errors;
        ASSERT_TRUE(engine.InitWithSource(errors, {2}, &modul, Source(6)));
        players.afterFeed = [&](std::size_t feeds) {
            if (feeds == 3) {
                engine.SetSelection(c.selection);
                engine.SetSpeed(c.speed, 1.0);
            }
        };
        RunToEnd(engine);
        EXPECT_EQ(players.starts.size(), c.starts) << int(c.selection[0]);
        EXPECT_EQ(players.reroutes, c.reroutes) << int(c.selection[0]);
        ASSERT_EQ(players.fed.size(), 6u);
        // Every block is fed once; from the fourth on, the new first channel.
        for (std::size_t b = 0; b < 6; ++b) {
            const int channel = b < 3 ? 2 : c.selection[0];
            EXPECT_NEAR(players.fed[b], tone_counts(channel, b * 8192 + 7) * unit, unit)
                << int(c.selection[0]) << " block " << b;
        }
    }
}

TEST_F(StethoscopeTest, PlaysAtTheRateOfTheBoardsDivisorAndRefusesADivisorNoBoardGives)
{
    // The board's fifth value divides the 65536 Hz of the header. A value
    // that leaves no rate the player plays live (1000 to 200000 Hz) is
    // refused: no player, a log line, and the reason for the page; the
    // levels go on.
    struct Case {
        const char* what;
        uint32_t bits;
        uint32_t rate; // 0: refused
    };
    const Case cases[] = {
        {"a calibrated board", std::bit_cast<uint32_t>(1.0f), 65536},
        {"half the rate", std::bit_cast<uint32_t>(2.0f), 32768},
        {"zero", std::bit_cast<uint32_t>(0.0f), 0},
        {"negative", std::bit_cast<uint32_t>(-1.0f), 0},
        {"not a number", std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN()), 0},
        {"infinite", std::bit_cast<uint32_t>(std::numeric_limits<float>::infinity()), 0},
        {"a tiny float: far above the player's rates", 0x01020304u, 0},
        {"100: below the player's rates", std::bit_cast<uint32_t>(100.0f), 0},
    };
    const double unit = boardtest::kUnitsPerCount;
    for (const Case& c : cases) {
        players = PlayerLog{};
        const int refusals = log.Count("PLAYBACK ERROR: rate divisor");
        MeasEngineStethoscope engine(false);
        engine.restart = false;
        std::vector<CString> errors;
        std::unique_ptr<ChunkSource> source = Source(3);
        source->SetBoardValue(SourceBoardInfo::kRateDivisor, c.bits);
        ASSERT_TRUE(engine.InitWithSource(errors, {0}, &modul, std::move(source))) << c.what;
        RunToEnd(engine);
        if (c.rate != 0) {
            ASSERT_EQ(players.starts.size(), 1u) << c.what;
            EXPECT_EQ(players.starts[0].rate, c.rate) << c.what;
            EXPECT_EQ(players.fed.size(), 3u) << c.what;
            EXPECT_TRUE(engine.GetAudioError().IsEmpty()) << c.what;
            EXPECT_EQ(log.Count("PLAYBACK ERROR: rate divisor"), refusals) << c.what;
        } else {
            EXPECT_TRUE(players.starts.empty()) << c.what;
            EXPECT_FALSE(engine.HasPlayer()) << c.what;
            EXPECT_EQ(log.Count("PLAYBACK ERROR: rate divisor"), refusals + 1) << c.what;
            const std::wstring told = engine.GetAudioError().GetString();
            EXPECT_NE(told.find(L"The board reports the rate divisor"), std::wstring::npos) << c.what;
        }
        ValueBarData values[1];
        engine.GetChannelValues(values, 1);
        EXPECT_NEAR(values[0].value, 2500000.0 * unit, 200.0 * unit) << c.what;
    }
}

TEST_F(StethoscopeTest, UltrasoundPlaysTheMixedDownBandOfTheFirstChannel)
{
    MeasEngineStethoscope engine(true);
    engine.restart = false;
    std::vector<CString> errors;
    ASSERT_TRUE(engine.InitWithSource(errors, {1}, &modul, Source(3, 196608)));
    RunToEnd(engine);
    ASSERT_EQ(players.starts.size(), 1u);
    EXPECT_EQ(players.starts[0].rate, 196608u);
    EXPECT_EQ(players.starts[0].count, 3u * 8192u); // a block at 196608 Hz holds three of 65536 Hz
    EXPECT_EQ(players.starts[0].samples2, nullptr);
    // The test tones (amplitude 41) lie far below the band: next to nothing passes.
    ASSERT_FALSE(players.fed.empty());
    for (const double v : players.fed)
        EXPECT_LT(std::fabs(v), 0.01);
}

} // namespace
