#include "device/links/audioplayer.h"

#include "platform/sys/fakeclock.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{

// A null output on a clock the test moves; the player owns the output, the
// test keeps a pointer to read what was played.
struct Rig {
    uint64_t now = 0;
    NullAudioOutput* out = nullptr;
    // On the heap: ThreadSanitizer forgets a lock only when its memory is
    // freed, so a player's lock left on the stack would share its address
    // with a later test's locks and join their lock orders into false cycles.
    std::unique_ptr<AudioPlayer> owned;
    AudioPlayer& player;

    Rig() : owned(std::make_unique<AudioPlayer>(MakeOutput(this))), player(*owned) {}
    static std::unique_ptr<AudioOutput> MakeOutput(Rig* rig)
    {
        auto out = std::make_unique<NullAudioOutput>([rig] { return rig->now; });
        rig->out = out.get();
        return out;
    }
    // Starts a mono playback of `block` (8192 samples at 65536 Hz) and feeds
    // it `feeds` times.
    void Feed(const std::vector<double>& block, bool finite, int feeds)
    {
        AudioStatus status;
        ASSERT_TRUE(player.Start(65536, 1.0, 8192, block.data(), 1.0, nullptr, 0.0, finite, status));
        for (int i = 0; i < feeds; ++i)
            ASSERT_TRUE(player.Feed(status));
    }
    std::vector<int16_t> Played(uint32_t offset, std::size_t count) const
    {
        std::vector<int16_t> v(count);
        std::memcpy(v.data(), out->Buffer().data() + offset, count * 2);
        return v;
    }
};

struct VolumeStep {
    explicit VolumeStep(int32_t s) { AudioVolume::Instance().SetVolume(s); }
    ~VolumeStep() { AudioVolume::Instance().SetVolume(0); }
};

struct LayoutCase {
    uint32_t rate;
    double speed;
    uint32_t count;
    bool twoChannels;
    bool finite;
    AudioPlayer::Layout layout;
    int32_t steps;
};

TEST(AudioPlayer, SizesThePlaybackFromRateSpeedAndBlock)
{
    const LayoutCase cases[] = {
        // One channel of 8192 at 65536 Hz: the low-water mark is two blocks.
        {65536, 1.0, 8192, false, false, {65536, 8192, 16384, 32768, 163840, 294912, 2949120}, 0},
        // Four times a finite replay: 262144 Hz halved once, half the samples.
        {65536, 4.0, 8192, false, true, {131072, 4096, 8192, 32768, 294912, 557056, 5570560}, 1},
        // Live signals play at their own rate, whatever the speed.
        {196608, 4.0, 4096, true, false, {196608, 4096, 16384, 98304, 884736, 1671168, 16711680}, 0},
        // A slow replay below 1000 Hz is doubled.
        {65536, 0.01, 1024, false, true, {1310, 2048, 4096, 8192, 10812, 13432, 134320}, -1},
    };
    std::vector<double> a(8192), b(8192);
    for (const LayoutCase& c : cases) {
        Rig rig;
        AudioStatus status;
        ASSERT_TRUE(rig.player.Start(c.rate, c.speed, c.count, a.data(), 1.0,
                                     c.twoChannels ? b.data() : nullptr, 1.0, c.finite, status))
            << c.rate << " " << c.speed;
        const AudioPlayer::Layout& l = rig.player.GetLayout();
        EXPECT_EQ(l.rate, c.layout.rate);
        EXPECT_EQ(l.count, c.layout.count);
        EXPECT_EQ(l.block, c.layout.block);
        EXPECT_EQ(l.low, c.layout.low);
        EXPECT_EQ(l.prebuffer, c.layout.prebuffer);
        EXPECT_EQ(l.high, c.layout.high);
        EXPECT_EQ(l.buffer, c.layout.buffer);
        EXPECT_EQ(rig.out->Buffer().size(), c.layout.buffer);
        EXPECT_EQ(rig.player.GetRateSteps(), c.steps);
        EXPECT_EQ(rig.player.GetState(), 0);
    }
}

TEST(AudioPlayer, MixesTwoChannelsSampleExactWithGainAndClipping)
{
    Rig rig;
    const std::vector<double> left = {13.5, 13.6, -13.6, 1.0, -0.5, 0.0001};
    const std::vector<double> right = {0.5, -1.0, 2.0, 0.0, -13.6, 10.0};
    AudioStatus status;
    ASSERT_TRUE(rig.player.Start(65536, 1.0, 6, left.data(), 1.0, right.data(), 2.0, false, status));
    ASSERT_TRUE(rig.player.Feed(status));
    // 2427.185... per unit: 13.5 just reaches 32767; anything beyond clips
    // at ±32767; the rest is cut toward zero.
    EXPECT_EQ(rig.Played(0, 12), (std::vector<int16_t>{32767, 2427, 32767, -4854, -32767, 9708, 2427, 0,
                                                       -1213, -32767, 0, 32767}));
    EXPECT_TRUE(AudioVolume::Instance().IsClipped());

    // The next block follows in the buffer; with step 2 the gain is 1.96 times.
    VolumeStep step(2);
    const std::vector<double> quiet = {1.0, -1.0, 0.5, 0.0, 0.0, 0.0};
    std::vector<double> l2 = quiet, r2 = quiet;
    rig.player.Start(65536, 1.0, 6, l2.data(), 1.0, r2.data(), 1.0, false, status);
    rig.player.Feed(status);
    l2[0] = 2.0;
    rig.player.Feed(status);
    EXPECT_EQ(rig.Played(24, 4), (std::vector<int16_t>{9514, 4757, -4757, -4757}));
    EXPECT_FALSE(AudioVolume::Instance().IsClipped());
}

TEST(AudioPlayer, LivePlaybackPrebuffersPlaysAndStartsOverOnUnderrun)
{
    Rig rig;
    std::vector<double> block(8192, 0.1);
    AudioStatus status;
    ASSERT_TRUE(rig.player.Start(65536, 1.0, 8192, block.data(), 1.0, nullptr, 0.0, false, status));
    // P = 163840 bytes = 10 blocks: the fill grows by one block a feed.
    std::vector<int32_t> states;
    for (int i = 0; i < 11; ++i) {
        rig.player.Feed(status);
        states.push_back(rig.player.GetState());
    }
    EXPECT_EQ(states, (std::vector<int32_t>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, -1}));
    EXPECT_TRUE(rig.out->IsPlaying());

    // The output plays on while nothing is fed: 1.3 s later less than the
    // low-water mark is queued and pre-buffering starts again.
    rig.now += 1300000;
    rig.player.Feed(status);
    EXPECT_EQ(rig.player.GetState(), 0);
    EXPECT_FALSE(rig.out->IsPlaying());
    EXPECT_EQ(status.code, 0);
}

TEST(AudioPlayer, FiniteReplayStartsAboveTheLowWaterMarkAndSlowsItsFeeder)
{
    Rig rig;
    std::vector<double> block(8192, 0.1);
    AudioStatus status;
    ASSERT_TRUE(rig.player.Start(65536, 1.0, 8192, block.data(), 1.0, nullptr, 0.0, true, status));
    for (int i = 0; i < 3; ++i)
        rig.player.Feed(status);
    EXPECT_EQ(rig.player.GetState(), 0);
    rig.player.Feed(status); // 3 blocks queued > L = 2 blocks
    EXPECT_EQ(rig.player.GetState(), -1);
    // 4 blocks queued; 125 ms of play consume 2 of them and leave room.
    rig.now += 250000;
    rig.player.WaitForRoom(status);
    uint32_t play = 0;
    ASSERT_TRUE(rig.out->GetPlayPosition(play));
    EXPECT_EQ(play, 2u * 16384u);
}

TEST(AudioPlayer, RerouteDropsTheOldChannelsQueuedSoundBeyondWhatPlaysOnWithoutAGap)
{
    // 65536 Hz mono, blocks of 8192 samples (16384 bytes): channel A (0.1,
    // 242 at the output) then, after the reroute, channel B (0.2, 485). The
    // first sample of B lands at play + 20 ms (1310 frames) in a finite
    // replay, at play + low-water mark + one block (24576 frames) live, at
    // the start when nothing played yet, and after all that is queued when
    // less than the margin is left.
    struct Case {
        bool finite;
        int feeds;
        uint64_t playedUs;
        uint32_t firstB; // sample index
        int32_t state;
    };
    const Case cases[] = {
        {true, 4, 100000, 6553 + 1310, -1},
        {false, 11, 100000, 6553 + 24576, -1},
        {true, 2, 0, 0, 0},
        {true, 4, 490000, 4 * 8192, -1}, // 656 frames queued: nothing dropped
    };
    for (const Case& c : cases) {
        Rig rig;
        std::vector<double> a(8192, 0.1), b(8192, 0.2);
        AudioStatus status;
        rig.Feed(a, c.finite, c.feeds);
        rig.now += c.playedUs;
        ASSERT_TRUE(rig.player.Reroute(b.data(), 1.0, nullptr, 0.0));
        ASSERT_TRUE(rig.player.Feed(status));
        EXPECT_EQ(rig.player.GetState(), c.state) << c.firstB;
        // A before B where anything comes before it; after B the old sound
        // the next feeds overwrite, or nothing where none was written.
        std::vector<int16_t> expected(c.firstB > 0 ? 1 : 0, 242);
        expected.insert(expected.end(), 8192, 485);
        expected.push_back(c.firstB + 8192 < uint32_t(c.feeds) * 8192 ? 242 : 0);
        const uint32_t from = c.firstB > 0 ? c.firstB - 1 : 0;
        EXPECT_EQ(rig.Played(from * 2, expected.size()), expected) << c.firstB;
    }
}

TEST(AudioPlayer, RerouteNeedsARunningPlaybackOfAsManyChannels)
{
    Rig rig;
    std::vector<double> a(8192, 0.1), b(8192, 0.2);
    AudioStatus status;
    EXPECT_FALSE(rig.player.Reroute(b.data(), 1.0, nullptr, 0.0)); // not started
    rig.Feed(a, true, 1);
    EXPECT_FALSE(rig.player.Reroute(a.data(), 1.0, b.data(), 1.0));
    EXPECT_FALSE(rig.player.Reroute(nullptr, 1.0, nullptr, 0.0));
    rig.player.Feed(status); // still channel A, after the first block
    EXPECT_EQ(rig.Played(8192 * 2, 2), (std::vector<int16_t>{242, 242}));
}

TEST(AudioPlayer, AnInterruptEndsOneWaitForRoomAtOnce)
{
    // Four blocks queued and no time passing on the output: a wait would
    // sleep its 100 steps of 5 ms (on the fake clock).
    sys::FakeClock sleeps;
    sys::ScopedClock scoped(sleeps);
    Rig rig;
    std::vector<double> block(8192, 0.1);
    AudioStatus status;
    rig.Feed(block, true, 4);
    rig.player.Interrupt();
    rig.player.WaitForRoom(status);
    EXPECT_EQ(sleeps.tick_ms(), 0u);
    rig.player.WaitForRoom(status);
    EXPECT_EQ(sleeps.tick_ms(), 500u);
}

TEST(AudioPlayer, APlaybackReleasedFromAnotherThreadEndsTheFeedersWaitForRoom)
{
    // The feeder waits for room without its engine's lock while the page
    // releases the playback. The output's clock stands still, so only the
    // release ends the wait (ThreadSanitizer checks the two threads' use).
    std::atomic<int> looks{0};
    const auto player = std::make_unique<AudioPlayer>(std::make_unique<NullAudioOutput>([&]() -> uint64_t {
        ++looks;
        return 0;
    }));
    std::vector<double> block(8192, 0.1);
    AudioStatus status;
    ASSERT_TRUE(player->Start(65536, 1.0, 8192, block.data(), 1.0, nullptr, 0.0, true, status));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(player->Feed(status));
    ASSERT_EQ(player->GetState(), -1);
    looks = 0;
    std::thread feeder([&] {
        AudioStatus waited;
        player->WaitForRoom(waited);
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (looks < 2 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    EXPECT_GE(looks, 2); // the wait is running
    player->Release();
    feeder.join();
    EXPECT_FALSE(player->Feed(status));
    EXPECT_EQ(player->GetState(), -1);
}

TEST(AudioPlayer, ReportsErrorsAndReleasesItself)
{
    MainLogCapture log;
    std::vector<double> block(8191);
    struct {
        uint32_t rate;
        double speed;
        const double* samples;
        int32_t code;
    } const cases[] = {
        {65536, 1.0, nullptr, AUDIO_ERROR_DATA_POINTER},
        {65536, 4.0, block.data(), AUDIO_ERROR_SPEED}, // 8191 samples cannot be halved
        {0, 1.0, block.data(), AUDIO_ERROR_SPEED},     // no doubling ever reaches 1000 Hz
    };
    for (const auto& c : cases) {
        Rig rig;
        AudioStatus status;
        EXPECT_FALSE(rig.player.Start(c.rate, c.speed, 8191, c.samples, 1.0, nullptr, 0.0, true, status));
        EXPECT_EQ(status.code, c.code);
        EXPECT_FALSE(rig.player.Feed(status));
        EXPECT_EQ(rig.player.GetState(), -1);
    }
    EXPECT_EQ(log.Count("AUDIO ERROR: Invalid data pointer"), 1);
    EXPECT_EQ(log.Count("AUDIO ERROR: Unsupported playback speed"), 2);
    EXPECT_STREQ(audio_error_name(7), "Unknown");
}

TEST(AudioVolume, KeepsItsStepWithinRange)
{
    AudioVolume& v = AudioVolume::Instance();
    for (const int32_t step : {-50, 100, 7})
        v.SetVolume(step);
    EXPECT_EQ(v.GetVolume(), 7);
    v.SetVolume(-51);
    v.SetVolume(101);
    EXPECT_EQ(v.GetVolume(), 7);
    v.SetVolume(0);
}

} // namespace
