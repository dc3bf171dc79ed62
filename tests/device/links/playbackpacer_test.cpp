/*
 * Checks the pacer that lets a record play back at its real speed and sends one channel to an
 * audio player. Each Tick first waits, either in the player or, with no player, by sleeping one
 * block's time on the clock. It then looks at the selector, opens or replaces the player if
 * needed, and feeds it. Fake players write what they were asked to do into a shared log, and a
 * fake clock makes the sleeps exact and instant. The last test uses the program's own player and
 * compares the samples it puts out.
 */
#include "device/links/playbackpacer.h"

#include "platform/sys/fakeclock.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// What the fake players were asked to do.
struct PlayerLog {
    // The sample pointers are kept, not the samples, so a test can tell from the address which
    // channel was opened.
    struct Opened {
        uint32_t rate;
        double gain;
        uint32_t count;
        const double* samples;
        double scale;
        const double* samples2;
        double scale2;
        bool finite;
    };
    std::vector<Opened> opens;
    // Raised by a player's constructor and lowered by its destructor, so it shows whether a
    // dropped player was really destroyed and not merely left unused.
    int alive = 0;
    int paces = 0;
    int feeds = 0;
    bool failOpen = false;
    int32_t paceError = 0; // status code the next Pace reports
    int32_t feedError = 0; // status code the next Feed reports
};

// Stands in for the real player and takes its results from the log, which must outlive it because
// it is held by reference.
class FakePlayer : public AudioPlayer
{
  public:
    explicit FakePlayer(PlayerLog& log) : log_(log) { ++log_.alive; }
    ~FakePlayer() override { --log_.alive; }

    bool Start(uint32_t rate, double gain, uint32_t count, const double* samples, double scale,
               const double* samples2, double scale2, bool finite, AudioStatus& status) override
    {
        // Recorded before the result is chosen, so a failed open counts as an attempt too.
        log_.opens.push_back({rate, gain, count, samples, scale, samples2, scale2, finite});
        status.code = log_.failOpen ? 7 : 0;
        return !log_.failOpen;
    }
    // The fake clock is not moved here. A tick that takes no time therefore shows that the pacer
    // left the waiting to the player and did not sleep as well.
    void WaitForRoom(AudioStatus& status) override
    {
        ++log_.paces;
        status.code = log_.paceError;
        // An error is reported once and then cleared, so the player made as a replacement works.
        log_.paceError = 0;
    }
    bool Feed(AudioStatus& status) override
    {
        ++log_.feeds;
        status.code = log_.feedError;
        log_.feedError = 0;
        return status.code == 0;
    }

  private:
    PlayerLog& log_;
};

class FakeSelector : public ListenSelector
{
  public:
    // Asked again on later ticks, so a test switches channels by changing entry between two of
    // them. An empty entry means that nothing is chosen.
    std::optional<ListenEntry> Current() override { return entry; }
    std::optional<ListenEntry> entry;
};

class PlaybackPacerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Must be set before the first tick that opens a player. Each call makes a new player that
        // writes to the same log.
        SetAudioPlayerFactory([this] { return std::make_unique<FakePlayer>(players); });
        // A block of 4096 samples at 32768 per second lasts 125 ms, the time the sleep checks
        // below expect.
        module.samplingRate = 32768;
        module.rateDivisor = 1.0f;
        module.blockLength = 4096;
        module.sampleCount = 4096;
        for (std::size_t ch = 0; ch < buffers.size(); ++ch) {
            // The buffer gets its full size before its address is stored. Resizing it later could
            // move it and leave the module with a stale pointer.
            buffers[ch].assign(4096, 0.0);
            module.samples.push_back(buffers[ch].data());
            // The channels get 100, 200, 300 and 400, so the scale a player receives tells the
            // channel as well.
            module.sensitivity.push_back(100.0 * (ch + 1));
        }
    }
    // The factory refers to this fixture, so it has to be taken out before the fixture is
    // destroyed.
    void TearDown() override { SetAudioPlayerFactory(nullptr); }

    uint64_t now() { return clock.tick_ms(); }

    // Time the fake clock moved during one Tick.
    uint64_t timedTick()
    {
        const uint64_t before = now();
        pacer.Tick();
        return now() - before;
    }

    const double* channelSamples(int ch) const { return buffers[ch].data(); }

    sys::FakeClock clock;
    sys::ScopedClock scoped{clock};
    PlayerLog players;
    std::array<std::vector<double>, 4> buffers;
    PacerModuleRecord module;
    FakeSelector selector;
    // Declared last and so destroyed first: a player it still holds can lower the count in
    // players, and the clock is still there.
    PlaybackPacer pacer;
};

// With false as its last argument Start leaves the pacer idle, and a tick returns at once even
// though the module is valid.
TEST_F(PlaybackPacerTest, DisabledPacerNeitherSleepsNorPlays)
{
    pacer.Start(&module, nullptr, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(timedTick(), 0u);
    EXPECT_TRUE(players.opens.empty());
}

TEST_F(PlaybackPacerTest, ConstructedPacerIsDisabled)
{
    EXPECT_EQ(timedTick(), 0u);
    EXPECT_TRUE(players.opens.empty());
}

// The expected time is cut, not rounded: 512 samples at 48000 give 106666 units of 100 ns, and so
// 10 ms. The product before the division is above 32 bits, as 4096 times 10000000 is about 41
// billion.
struct BlockCase {
    uint32_t blockLength;
    int32_t samplingRate;
    uint32_t blockMs; // samples x 10000000 / rate / 10000, truncated
};

class PlaybackPacerBlockTest : public PlaybackPacerTest, public ::testing::WithParamInterface<BlockCase>
{
};

// A tick is timed from the one before, not from its own call. If the loop used 62 of 125 ms, the
// tick sleeps only the rest, and the blocks stay one length apart.
TEST_P(PlaybackPacerBlockTest, TicksWithoutPlayerAreOneBlockApart)
{
    const BlockCase c = GetParam();
    module.blockLength = c.blockLength;
    module.samplingRate = c.samplingRate;
    pacer.Start(&module, nullptr, true);
    pacer.Pause(); // no player: the pacer sleeps

    // The first tick is measured from here, right after the start, so it has to wait a full block
    // too.
    uint64_t previous = now();
    for (int i = 0; i < 4; ++i) {
        if (i == 2)
            clock.advance(c.blockMs / 2); // the loop itself took time
        pacer.Tick();
        const uint64_t apart = now() - previous;
        EXPECT_GE(apart, c.blockMs) << "tick " << i;
        // The pacer sleeps in steps and may wake a little late, but by less than one step.
        EXPECT_LT(apart, c.blockMs + PlaybackPacer::SleepStepMs) << "tick " << i;
        previous = now();
    }
    EXPECT_TRUE(players.opens.empty());
}

INSTANTIATE_TEST_SUITE_P(Blocks, PlaybackPacerBlockTest,
                         ::testing::Values(BlockCase{4096, 32768, 125}, BlockCase{1000, 3000, 333},
                                           BlockCase{512, 48000, 10}, BlockCase{8192, 196608, 41}),
                         [](const ::testing::TestParamInfo<BlockCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // two numbers are joined with a word, as in 4096At32768.
                             return std::to_string(info.param.blockLength) + "At" +
                                    std::to_string(info.param.samplingRate);
                         });

TEST_F(PlaybackPacerTest, RecordWithoutSamplingRateIsNotPaced)
{
    // A block's time is found by dividing by the rate, so a rate of 0 must be caught first; the
    // tick then returns without waiting.
    module.samplingRate = 0;
    pacer.Start(&module, nullptr, true);
    pacer.Pause();
    EXPECT_EQ(timedTick(), 0u);
}

TEST_F(PlaybackPacerTest, TickCountWrapKeepsPacing)
{
    // The count starts at 0xFFFFFFCD, 51 ms before the wrap, so a 125 ms block ends at 74.
    // Subtracted in 32 bits without sign, 74 less the start is still 125; a plain comparison of
    // the two would go wrong.
    sys::FakeClock late(sys::FakeClock::kDefaultUtcTicks, 0xFFFFFFFFull - 50); // 32-bit tick wraps soon
    sys::set_clock(&late);
    pacer.Start(&module, nullptr, true);
    pacer.Pause();
    const uint64_t before = late.tick_ms();
    pacer.Tick();
    const uint64_t apart = late.tick_ms() - before;
    // The fixture's clock is put back before the local one goes out of scope, since the clock in
    // use is held by its address.
    sys::set_clock(&clock);
    EXPECT_GE(apart, 125u);
    EXPECT_LT(apart, 135u);
}

// With no selector the pacer falls back to channel 0. The rate is the module's divided by its
// divisor, 32768 / 2 = 16384, and the new player is fed in the tick that opened it.
TEST_F(PlaybackPacerTest, WithoutSelectorPlaysChannel0AndLetsThePlayerPace)
{
    module.rateDivisor = 2.0f;
    pacer.Start(&module, nullptr, true);
    pacer.Tick(); // no player yet: sleeps one block, then opens one
    ASSERT_EQ(players.opens.size(), 1u);
    const PlayerLog::Opened& o = players.opens[0];
    EXPECT_EQ(o.rate, 16384u);
    EXPECT_EQ(o.gain, 1.0);
    EXPECT_EQ(o.count, 4096u);
    EXPECT_EQ(o.samples, channelSamples(0));
    EXPECT_DOUBLE_EQ(o.scale, 0.1); // sensitivity 100 / 1000
    EXPECT_EQ(o.samples2, nullptr);
    EXPECT_EQ(o.scale2, 0.0);
    EXPECT_TRUE(o.finite);
    EXPECT_EQ(players.feeds, 1);

    EXPECT_EQ(timedTick(), 0u); // the player paces now
    // The first tick had no player to wait in, so this is the first wait against the second feed.
    EXPECT_EQ(players.paces, 1);
    EXPECT_EQ(players.feeds, 2);
    EXPECT_EQ(players.opens.size(), 1u);
}

// Only an entry of kind 0 chooses a channel, and the choice is compared with the channel being
// played, so an unchanged entry does not interrupt the sound.
TEST_F(PlaybackPacerTest, SelectorSwitchReplacesThePlayerOnlyForAnotherChannel)
{
    selector.entry = ListenEntry{0, 2};
    pacer.Start(&module, &selector, true);
    pacer.Tick();
    ASSERT_EQ(players.opens.size(), 1u);
    EXPECT_EQ(players.opens.back().samples, channelSamples(2));
    EXPECT_DOUBLE_EQ(players.opens.back().scale, 0.3);

    pacer.Tick(); // same channel: the player stays
    EXPECT_EQ(players.opens.size(), 1u);

    selector.entry = ListenEntry{0, 0x103}; // the channel is the low 8 bits
    pacer.Tick();
    ASSERT_EQ(players.opens.size(), 2u);
    EXPECT_EQ(players.opens.back().samples, channelSamples(3));
    // Two were opened and one is alive, so the old player was destroyed when the new one took
    // over.
    EXPECT_EQ(players.alive, 1);

    // Another kind of entry, or none, keeps the current player.
    selector.entry = ListenEntry{1, 1};
    pacer.Tick();
    selector.entry.reset();
    pacer.Tick();
    EXPECT_EQ(players.opens.size(), 2u);
    EXPECT_EQ(players.alive, 1);
}

// A selector that names no channel is not the same as no selector: there is no fallback to channel
// 0, and the pacer goes on sleeping block by block.
TEST_F(PlaybackPacerTest, SelectorWithoutChannelEntryLeavesThePacerSleeping)
{
    selector.entry = ListenEntry{5, 0};
    pacer.Start(&module, &selector, true);
    EXPECT_GE(timedTick(), 125u);
    EXPECT_GE(timedTick(), 125u);
    EXPECT_TRUE(players.opens.empty());
}

TEST_F(PlaybackPacerTest, ChannelWithoutBufferIsNotOpened)
{
    // The channel number is checked against the module's buffers before anything is opened. Such a
    // choice does not count as a failed open, so the pacer keeps looking.
    selector.entry = ListenEntry{0, 7}; // the module has 4 channels
    pacer.Start(&module, &selector, true);
    pacer.Tick();
    EXPECT_TRUE(players.opens.empty());

    selector.entry = ListenEntry{0, 1}; // a later valid choice is still tried
    pacer.Tick();
    ASSERT_EQ(players.opens.size(), 1u);
    EXPECT_EQ(players.opens.back().samples, channelSamples(1));
}

// After a failed open the pacer gives up on sound but not on timing. Only a new Start clears that,
// even though the player would open by now; otherwise a missing audio device would be tried again
// at each block.
TEST_F(PlaybackPacerTest, FailedOpenIsNotRetriedUntilTheNextStart)
{
    players.failOpen = true;
    pacer.Start(&module, nullptr, true);
    pacer.Tick();
    ASSERT_EQ(players.opens.size(), 1u);
    // The player whose start failed is destroyed at once and not kept for another try.
    EXPECT_EQ(players.alive, 0);

    players.failOpen = false;
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(timedTick(), 125u); // pacing by sleep goes on
    EXPECT_EQ(players.opens.size(), 1u);

    pacer.Start(&module, nullptr, true);
    pacer.Tick();
    EXPECT_EQ(players.opens.size(), 2u);
    EXPECT_EQ(players.alive, 1);
}

// The moment of the error decides when the replacement comes. A failed feed is the last step of a
// tick, so the next tick makes the new player; a failed wait is the first step, so the same tick
// still does.
TEST_F(PlaybackPacerTest, PlayerReportingAnErrorIsDroppedAndMadeAgain)
{
    pacer.Start(&module, nullptr, true);
    pacer.Tick();
    ASSERT_EQ(players.alive, 1);

    players.feedError = 3;
    pacer.Tick(); // paced, then the feed fails: dropped
    EXPECT_EQ(players.alive, 0);
    pacer.Tick(); // sleeps for want of a player, and makes a new one
    EXPECT_EQ(players.opens.size(), 2u);
    EXPECT_EQ(players.alive, 1);

    players.paceError = 4;
    const int feedsBefore = players.feeds;
    pacer.Tick(); // pacing fails: dropped, a new one is made and fed at once
    EXPECT_EQ(players.opens.size(), 3u);
    EXPECT_EQ(players.alive, 1);
    // The failed wait is followed by one feed, and that feed goes to the new player.
    EXPECT_EQ(players.feeds, feedsBefore + 1);
}

// While paused the pacer holds no player and goes on sleeping, so the record still runs at its
// speed without sound. StopPlayer only drops the player, and with no pause in force the next tick
// opens another.
TEST_F(PlaybackPacerTest, PauseDropsThePlayerAndResumeMakesANewOne)
{
    pacer.Start(&module, nullptr, true);
    pacer.Tick();
    ASSERT_EQ(players.alive, 1);

    pacer.Pause();
    EXPECT_EQ(players.alive, 0);
    const int feeds = players.feeds;
    EXPECT_GE(timedTick(), 125u);
    EXPECT_EQ(players.feeds, feeds);
    EXPECT_EQ(players.opens.size(), 1u);

    pacer.Resume();
    pacer.Tick();
    EXPECT_EQ(players.opens.size(), 2u);
    // The paused tick fed nothing, so the count has grown only by the feed after Resume.
    EXPECT_EQ(players.feeds, feeds + 1);

    pacer.StopPlayer(); // dropped; the next poll makes one again
    EXPECT_EQ(players.alive, 0);
    pacer.Tick();
    EXPECT_EQ(players.alive, 1);
}

} // namespace

namespace
{

// The pacer over the program's own player: what it plays reaches the output
// sample for sample, scaled by the channel's sensitivity.
TEST(PlaybackPacerOverAudioOutput, PlaysTheChosenChannelIntoTheOutput)
{
    sys::FakeClock clock;
    sys::ScopedClock scoped{clock};
    // Points to an output that the player owns. It is good only until StopPlayer, so the samples
    // are read before that.
    NullAudioOutput* output = nullptr;
    SetAudioOutputFactory([&output] {
        auto out = std::make_unique<NullAudioOutput>([] { return uint64_t(0); });
        output = out.get();
        return out;
    });
    std::vector<double> ch0(1024, 0.0), ch1(1024, 0.0);
    PacerModuleRecord module;
    module.samplingRate = 32768;
    module.blockLength = 1024;
    module.sampleCount = 1024;
    module.samples = {ch0.data(), ch1.data()};
    module.sensitivity = {1000.0, 500.0};
    FakeSelector selector;
    selector.entry = ListenEntry{0, 1};
    PlaybackPacer pacer;
    pacer.Start(&module, &selector, true);
    // Written after Start and before the tick: the pacer reads the module's buffers when it feeds,
    // so the samples in place at that moment are the ones played.
    ch1[0] = 1.0;
    ch1[1] = -2.0;
    ch1[1023] = 0.5;
    pacer.Tick();
    ASSERT_NE(output, nullptr);
    // Scale 0.5 times 2427.185... per unit, cut toward zero.
    const auto sample = [&](std::size_t i) {
        int16_t v = 0;
        // A sample is two bytes in the output's byte buffer. Copying them avoids reading an
        // int16_t through a pointer of another type or a wrong alignment.
        std::memcpy(&v, output->Buffer().data() + 2 * i, 2);
        return v;
    };
    // The sensitivity of 500 gives a scale of 0.5. So 1.0 becomes 1213.59 and is cut to 1213, -2.0
    // becomes -2427.19 and is cut to -2427, and 0.5 becomes 606.8 and is cut to 606.
    EXPECT_EQ(sample(0), 1213);
    EXPECT_EQ(sample(1), -2427);
    EXPECT_EQ(sample(2), 0);
    EXPECT_EQ(sample(1023), 606);
    pacer.StopPlayer();
    // The factory writes to the local variable output, so it must not stay installed after this
    // test.
    SetAudioOutputFactory(nullptr);
}

} // namespace
