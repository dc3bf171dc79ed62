/*
 * Tests the ring of blocks between a reading thread and its consumer. CountingSource stands in for
 * the device: StartReading starts the thread, which calls ReadBlock for each block, and TakeBlock
 * hands the blocks to the test in order. The test steers the thread with permits and a limit, and
 * waits on counters guarded by one mutex, so the fill level is known when it is checked. Ring
 * size, full and empty ring, the marks for falling behind real time, stopping, end of data and raw
 * dumps are covered. AllocBlocks has to come before StartReading.
 */
#include "engine/sources/signalsource.h"

#include "device/status/instrumentstatus.h"
#include "platform/sys/fakeclock.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

namespace
{

// A source whose reading thread writes numbered blocks: the first four bytes
// hold the block's sequence number, every other byte its low byte. The test
// hands out permits to read (or lets it read freely) and chooses how the
// data end.
class CountingSource : public SignalSource
{
  public:
    // The name leads the source's log lines, which the tests look for as \"TEST: ...\".
    CountingSource() { name_ = L"TEST"; }
    // Has to stop the thread here: it calls the overrides below and uses m_ and cv_, which are
    // gone by the time the base class destructor runs.
    ~CountingSource() override { StopReading(); }

    bool Connect() override { return true; }
    void Disconnect() override { StopReading(); }
    bool SetChannels(const k7700::SignalSourceSettings& settings) override { return CheckChannels(settings); }
    bool ApplySettings() override { return true; }
    bool StartTransfer(int32_t) override { return StartReading(); }
    void StopTransfer() override { StopReading(); }
    using SignalSource::TouchBlocks;

    // Lets the thread read `n` more blocks.
    void Permit(int n)
    {
        std::lock_guard lock(m_);
        permits_ += n;
        cv_.notify_all();
    }
    // Waits (at most 10 s of real time) until `n` blocks were read or the
    // thread ended.
    bool WaitReads(int n)
    {
        std::unique_lock lock(m_);
        // Also returns true when the thread ended early, so true alone does not prove that n
        // blocks were read; callers that care check Reads() as well.
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return reads_ >= n || ended_; });
    }
    // Waits until the thread found the ring full `n` times.
    bool WaitFull(int n)
    {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return fullCalls_ >= n || ended_; });
    }
    // ended_ is never set back, so after a restart of the same source this returns at once and
    // says nothing about the new run.
    bool WaitEnded()
    {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return ended_; });
    }
    int Reads()
    {
        std::lock_guard lock(m_);
        return reads_;
    }
    int FullCalls()
    {
        std::lock_guard lock(m_);
        return fullCalls_;
    }

    // Compared with reads_, which counts over all runs of this source: after a first run of 2
    // blocks, a limit of 3 allows just one more.
    int limit = 1 << 30;      // blocks before the data end
    bool failAtLimit = false; // the end is a read error, not the end of data
    bool waitWhenFull = true;
    bool startOk = true;
    bool acRefused[4] = {};
    bool tachoRefused = false;
    int32_t refusedRate = 0;

  protected:
    bool ReadBlock(uint8_t* buffer, uint32_t length) override
    {
        std::unique_lock lock(m_);
        // Checked before the permits, so the data end without a permit being needed for the call
        // that finds the limit.
        if (reads_ >= limit) {
            if (failAtLimit)
                SetReadError();
            else
                SetEndOfData();
            return false;
        }
        // Waits in short slices because nothing here signals cv_ when IsRunning() turns false; an
        // open-ended wait could miss the stop.
        while (permits_ == 0 && IsRunning())
            cv_.wait_for(lock, std::chrono::milliseconds(1));
        if (!IsRunning())
            return false;
        --permits_;
        // Fills the whole block with the low byte first, then puts the number over the first four
        // bytes; the min keeps blocks shorter than four bytes within bounds.
        std::memset(buffer, reads_ & 0xFF, length);
        const uint32_t n = static_cast<uint32_t>(reads_);
        std::memcpy(buffer, &n, std::min<uint32_t>(4, length));
        ++reads_;
        cv_.notify_all();
        return true;
    }
    bool OnReadingStart() override { return startOk; }
    void OnReadingStop() override
    {
        std::lock_guard lock(m_);
        ended_ = true;
        cv_.notify_all();
    }
    bool OnInputBufferFull() override
    {
        std::lock_guard lock(m_);
        ++fullCalls_;
        // Returning false makes the thread give up at a full ring, so waiters are told here that
        // no more blocks will come.
        if (!waitWhenFull)
            ended_ = true;
        cv_.notify_all();
        return waitWhenFull;
    }
    bool IsAcChannelAvailable(int32_t channel) override { return !acRefused[channel]; }
    bool IsTachoChannelAvailable(int32_t) override { return !tachoRefused; }
    bool CanDeliverSampleRate(int32_t rate) override { return rate != refusedRate; }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    int permits_ = 0;
    int fullCalls_ = 0;
    int reads_ = 0;
    bool ended_ = false;
};

uint32_t sequence_of(const uint8_t* block)
{
    // Copied with memcpy, as the block pointer need not be aligned for a uint32_t.
    uint32_t n = 0;
    std::memcpy(&n, block, 4);
    return n;
}

// Takes the blocks read `from` to `to` - 1, in that order.
void take_in_order(CountingSource& source, uint32_t from, uint32_t to)
{
    const uint8_t* block = nullptr;
    uint32_t length = 0;
    for (uint32_t n = from; n < to; ++n) {
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(source.TakeBlock(block, length)) << "block " << n;
        ASSERT_EQ(sequence_of(block), n);
    }
}

class SignalSourceTest : public ::testing::Test
{
  protected:
    SignalSourceTest()
    {
        status.Reset(false, 0, L"Test", L"TEST");
        source.SetListener(&status);
    }

    MainLogCapture log;
    InstrumentStatus status;
    // Declared after status, so it is destroyed, and its thread stopped, while its listener still
    // exists.
    CountingSource source;
};

TEST_F(SignalSourceTest, RingSizeFollowsTheTotalAndKeepsItsBlocksForTheSameGeometry)
{
    // The count is the total divided by the block length, rounded down, plus 3: 1000000 / 31744
    // gives 31, so 34; 1000 / 100 gives 10, so 13.
    source.AllocBlocks(SignalSource::kLiveBlockLength, 1000000, 0, 0);
    EXPECT_EQ(source.BlockCount(), 34u);
    // The requested high mark of 0 appears as 1111040, which is 35 * 31744 and thus one block more
    // than the whole ring, a level it cannot reach.
    EXPECT_EQ(log.Count("TEST: alloc (blocklen = 31744, blockcnt = 34, rtmin = 0, rtmax = 1111040)"), 1);

    source.AllocBlocks(100, 1000, 0, 0);
    ASSERT_EQ(source.BlockCount(), 13u);
    source.limit = 2;
    source.Permit(2);
    ASSERT_TRUE(source.StartReading());
    ASSERT_TRUE(source.WaitEnded());
    const uint8_t* first = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(source.TakeBlock(first, length));
    EXPECT_EQ(length, 100u);

    // Same geometry: the same blocks, the counts back at zero; the write
    // index starts again at the first block.
    source.AllocBlocks(100, 1000, 10, 20);
    // One block of 100 bytes had not been taken yet; allocating again drops it.
    EXPECT_EQ(source.GetBufferedBytes(), 0u);
    source.limit = 3;
    // The source keeps counting across runs, so the one new block carries number 2 although it
    // lands in the first place.
    source.Permit(1);
    ASSERT_TRUE(source.StartReading());
    const uint8_t* again = nullptr;
    ASSERT_TRUE(source.TakeBlock(again, length));
    EXPECT_EQ(again, first);
    EXPECT_EQ(sequence_of(again), 2u);
}

TEST_F(SignalSourceTest, TouchingTheRingEndsAtItsDeadlineOrStopAndLeavesTheBlocksUsable)
{
    struct Case {
        const char* name;
        uint64_t untilMs;
        bool run;
        bool whole;
    };
    const Case cases[] = {
        {"before the deadline", 5001, true, true},
        {"at the deadline", 5000, true, false},
        {"past the deadline", 4000, true, false},
        {"stopped", 9000, false, false},
    };
    {
        // The clock stands still at 5000 ms, so each case depends only on how its deadline
        // compares with that; a deadline of exactly 5000 already counts as reached. The inner
        // scope ends the fake clock before the reading thread is started.
        sys::FakeClock clock(sys::FakeClock::kDefaultUtcTicks, 5000);
        sys::ScopedClock scoped(clock);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // 13 blocks of 1 MB: more than one stretch between two looks at the
            // clock.
            source.AllocBlocks(1u << 20, 10u << 20, 0, 0);
            // A false flag ends the touching even though the deadline of 9000 is still far off.
            const std::atomic<bool> run{c.run};
            EXPECT_EQ(source.TouchBlocks(c.untilMs, run), c.whole);
        }
    }
    // A touched ring is filled and handed out as any other.
    source.limit = 2;
    source.Permit(2);
    ASSERT_TRUE(source.StartReading());
    ASSERT_TRUE(source.WaitEnded());
    const uint8_t* block = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(source.TakeBlock(block, length));
    EXPECT_EQ(length, 1u << 20);
    EXPECT_EQ(sequence_of(block), 0u);
}

TEST_F(SignalSourceTest, RingHoldsAtMostOneBlockLessThanItsCount)
{
    source.AllocBlocks(16, 16 * 2, 0, 0); // 5 blocks
    source.waitWhenFull = false;
    source.Permit(100);
    ASSERT_TRUE(source.StartReading());
    ASSERT_TRUE(source.WaitEnded());
    // With 5 blocks the thread stops after 4, since one place is kept free; the 100 permits show
    // that the ring and not the permits set the bound.
    EXPECT_EQ(source.Reads(), 4);

    take_in_order(source, 0, 4);
    const uint8_t* block = nullptr;
    uint32_t length = 0;
    EXPECT_FALSE(source.TakeBlock(block, length));
    EXPECT_FALSE(status.IsSourceFinished()); // a full ring is no end of data
}

TEST_F(SignalSourceTest, HandedOutBlockIsNotRefilledWhileTheRingIsFull)
{
    source.AllocBlocks(16, 16 * 2, 0, 0); // 5 blocks
    source.Permit(100);
    ASSERT_TRUE(source.StartReading());
    ASSERT_TRUE(source.WaitFull(1));
    EXPECT_EQ(source.Reads(), 4);

    const uint8_t* held = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(source.TakeBlock(held, length));
    // The freed place is filled again, then the producer waits for space:
    // the next place it would fill is the held block.
    ASSERT_TRUE(source.WaitFull(2));
    EXPECT_EQ(source.Reads(), 5);
    // Block 0 is all zeros, number and filling alike, so a refill with a later block would show.
    const uint8_t zeros[16] = {0};
    EXPECT_EQ(std::memcmp(held, zeros, 16), 0) << "block 0 overwritten while held";
    // The thread is waiting for space at this point, so stopping also has to get it out of that
    // wait.
    source.StopReading();
}

// A producer that found the ring full goes on only once a batch of blocks
// (an eighth of the ring, here five of 43) is free again, then fills them
// all before it waits again; a ring of five goes on at one free block.
TEST_F(SignalSourceTest, ProducerOnAFullRingGoesOnOnceABatchOfBlocksIsFree)
{
    source.AllocBlocks(16, 16 * 40, 0, 0); // 43 blocks, 42 filled at most
    source.Permit(1000);
    ASSERT_TRUE(source.StartReading());
    ASSERT_TRUE(source.WaitFull(1));
    // The thread has to be waiting on the full ring before blocks are taken, otherwise the batch
    // could not be counted.
    ASSERT_EQ(source.Reads(), 42);

    take_in_order(source, 0, 5);
    ASSERT_TRUE(source.WaitFull(2));
    // 42 blocks plus the batch of five just freed, 43 / 8 rounded down.
    EXPECT_EQ(source.Reads(), 47);
    // One wait for the five blocks, not one per block taken.
    EXPECT_EQ(source.FullCalls(), 2);
    // Takes the 42 blocks numbered 5 to 46 that were in the ring; the producer may add more
    // meanwhile without disturbing their order.
    take_in_order(source, 5, 47);
    source.StopReading();
}

TEST_F(SignalSourceTest, BlockStaysValidForBlockCountMinusOneHandOutsWhenTheConsumerKeepsUp)
{
    source.AllocBlocks(16, 16 * 2, 0, 0); // 5 blocks
    ASSERT_TRUE(source.StartReading());
    source.Permit(1);
    const uint8_t* first = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(source.TakeBlock(first, length));
    // Blocks 1 to 4 fill the other four places. Block 5 would go back to the place of `first`, so
    // the loop ends before it.
    for (uint32_t n = 1; n < 5; ++n) {
        // One permit per block keeps the producer from running ahead; with more it could reach the
        // held block sooner.
        source.Permit(1);
        const uint8_t* block = nullptr;
        ASSERT_TRUE(source.TakeBlock(block, length));
        EXPECT_EQ(sequence_of(block), n);
        EXPECT_EQ(sequence_of(first), 0u) << "after " << n << " hand-outs";
    }
}

TEST_F(SignalSourceTest, NonRtTurnsOnAboveTheHighMarkAndOffBelowTheLowMark)
{
    // The low mark is 20 and the high mark 50. Between them the state is kept: it turns on at 70,
    // stays on at exactly 20 and goes off only at 10.
    source.AllocBlocks(10, 100, 20, 50); // 13 blocks
    source.limit = 8;
    source.Permit(8);
    ASSERT_TRUE(source.StartReading());
    // With the thread finished, nothing refills the ring and the levels below are exact.
    ASSERT_TRUE(source.WaitEnded());

    // Bytes left after each hand-out: 70 60 50 40 30 20 10 0.
    const bool expected[] = {true, true, true, true, true, true, false, false};
    for (bool on : expected) {
        const uint8_t* block = nullptr;
        uint32_t length = 0;
        ASSERT_TRUE(source.TakeBlock(block, length));
        EXPECT_EQ(source.IsNonRt(), on) << "after block " << sequence_of(block);
        EXPECT_EQ(status.IsBehindRealTime(), on);
    }
}

TEST_F(SignalSourceTest, HighMarkOfZeroNeverTurnsNonRtOn)
{
    source.AllocBlocks(10, 100, 0, 0);
    source.Permit(100);
    ASSERT_TRUE(source.StartReading());
    // Even the fullest possible ring must not turn it on, as a high mark of 0 is replaced by a
    // level the ring cannot reach.
    ASSERT_TRUE(source.WaitFull(1)); // 12 of 13 blocks filled
    const uint8_t* block = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(source.TakeBlock(block, length));
    EXPECT_FALSE(source.IsNonRt());
}

TEST_F(SignalSourceTest, EmptyRingTurnsNonRtOff)
{
    // With a low mark of 0 the level can never fall below it, so only a failed take on the empty
    // ring can turn the state off.
    source.AllocBlocks(10, 100, 0, 15);
    source.limit = 4;
    source.Permit(4);
    ASSERT_TRUE(source.StartReading());
    ASSERT_TRUE(source.WaitEnded());
    const uint8_t* block = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(source.TakeBlock(block, length));
    EXPECT_TRUE(source.IsNonRt()); // 30 bytes left > 15
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(source.TakeBlock(block, length));
    EXPECT_TRUE(source.IsNonRt()); // 0 left, yet not below a low mark of 0
    EXPECT_FALSE(source.TakeBlock(block, length));
    EXPECT_FALSE(source.IsNonRt());
    EXPECT_FALSE(status.IsBehindRealTime());
}

TEST_F(SignalSourceTest, TakeAfterStopFailsAtOnce)
{
    source.AllocBlocks(10, 100, 0, 0);
    source.Permit(3);
    ASSERT_TRUE(source.StartReading());
    ASSERT_TRUE(source.WaitReads(3));
    // Three blocks are still in the ring, yet after a stop they are not handed out; only a source
    // whose data ended by itself is drained.
    source.StopReading();
    EXPECT_FALSE(source.IsThreadAlive());
    const uint8_t* block = nullptr;
    uint32_t length = 0;
    EXPECT_FALSE(source.TakeBlock(block, length));
    EXPECT_EQ(log.Count("TEST: stop reading OK"), 1);
}

// The engine's stop and a page's close may stop the reading at the same
// moment: both return, and the thread is joined once.
TEST_F(SignalSourceTest, TwoThreadsStoppingAtOnceBothReturnWithTheThreadEnded)
{
    // Whether the two stops really overlap is up to the scheduler, so the attempt is repeated many
    // times.
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        source.AllocBlocks(10, 100, 0, 0); // an empty ring each round
        source.Permit(1);
        ASSERT_TRUE(source.StartReading());
        std::atomic<bool> go{false};
        auto stop = [&] {
            // Both threads spin here until the flag is set, so that they call StopReading as close
            // together as possible.
            while (!go.load())
                std::this_thread::yield();
            source.StopReading();
        };
        std::thread first(stop);
        std::thread second(stop);
        go = true;
        first.join();
        second.join();
        // Checked after both joins, so leaving the test on a failure does not destroy a running
        // std::thread.
        ASSERT_FALSE(source.IsThreadAlive()) << round;
    }
}

TEST_F(SignalSourceTest, EndOfDataDrainsTheRingThenFinishesTheSource)
{
    struct Case {
        bool failAtLimit;
        bool finished;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        // Clears the finished mark of the first case, which would otherwise carry over into the
        // read error case.
        status.Reset(false, 0, L"Test", L"TEST");
        // A new source for each case, because reads_ and ended_ are not set back by a restart.
        CountingSource src;
        src.SetListener(&status);
        src.AllocBlocks(10, 100, 0, 0);
        src.limit = 5;
        src.failAtLimit = c.failAtLimit;
        src.Permit(10);
        ASSERT_TRUE(src.StartReading());
        ASSERT_TRUE(src.WaitEnded());
        const uint8_t* block = nullptr;
        uint32_t length = 0;
        for (uint32_t n = 0; n < 5; ++n) {
            ASSERT_TRUE(src.TakeBlock(block, length));
            EXPECT_EQ(sequence_of(block), n);
        }
        // Only this take, on the drained ring, decides the outcome: end of data finishes the
        // source, a read error does not.
        EXPECT_FALSE(src.TakeBlock(block, length));
        EXPECT_EQ(status.IsSourceFinished(), c.finished) << "read error " << c.failAtLimit;
    }
}

TEST_F(SignalSourceTest, RefusedStartSkipsTheLoop)
{
    source.AllocBlocks(10, 100, 0, 0);
    source.startOk = false;
    source.Permit(5);
    // Starting still succeeds, since the refusal comes from OnReadingStart; the caller notices it
    // only when the first take fails.
    ASSERT_TRUE(source.StartReading());
    const uint8_t* block = nullptr;
    uint32_t length = 0;
    EXPECT_FALSE(source.TakeBlock(block, length));
    EXPECT_EQ(source.Reads(), 0);
}

TEST_F(SignalSourceTest, CheckChannelsAsksForEveryEnabledChannel)
{
    struct Case {
        const char* name;
        int32_t rate;
        int acOn; // -1: the default channel 0 alone
        bool tachoOn;
        bool accepted;
    };
    source.refusedRate = 196608;
    // Channel 2 is refused throughout, but matters only where it is enabled: the case with channel
    // 3 is still accepted.
    source.acRefused[2] = true;
    source.tachoRefused = true;
    const Case cases[] = {
        {"plain", 65536, -1, false, true},           {"refused rate", 196608, -1, false, false},
        {"refused channel", 65536, 2, false, false}, {"other channel", 65536, 3, false, true},
        {"refused tacho", 65536, -1, true, false},
    };
    for (const Case& c : cases) {
        k7700::SignalSourceSettings settings;
        settings.sampleRate = c.rate;
        if (c.acOn >= 0)
            settings.acOn[c.acOn] = true;
        settings.tachoOn = c.tachoOn;
        EXPECT_EQ(source.SetChannels(settings), c.accepted) << c.name;
    }
}

TEST_F(SignalSourceTest, BaseAnswersOfTheInterface)
{
    CString text;
    source.GetDisplayName(text);
    // The display name is the base class's own text and does not follow name_, which is TEST here.
    EXPECT_EQ(std::wstring(text), L"LIVE");
    for (int32_t rate : {32768, 65536, 196608})
        EXPECT_TRUE(source.IsSampleRateSupported(rate)) << rate;
    for (int32_t rate : {0, 8192, 131072})
        EXPECT_FALSE(source.IsSampleRateSupported(rate)) << rate;
    EXPECT_FALSE(source.SetModul(nullptr));
    EXPECT_TRUE(source.IsUnpaced());
}

TEST_F(SignalSourceTest, RawDumpMakesOneTimeStampedFilePerStart)
{
    sys::FakeClock clock;
    sys::ScopedClock scoped(clock);
    // The dumps are looked for in the folder of the current log file.
    const std::filesystem::path dir = std::filesystem::path(MainLog.CurrentPath()).parent_path();
    auto dumps = [&] {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename().string().rfind("Data_", 0) == 0)
                found.push_back(entry.path());
        return found;
    };

    // Reads `blocks` blocks and ends.
    auto read = [](CountingSource& src, int blocks) {
        src.AllocBlocks(8, 80, 0, 0);
        src.limit = blocks;
        src.Permit(10);
        ASSERT_TRUE(src.StartReading());
        ASSERT_TRUE(src.WaitEnded());
        src.StopReading();
    };
    read(source, 2);
    // Without SetLogData no file may appear.
    EXPECT_TRUE(dumps().empty());

    // The switch is static and so applies to every source; it is turned off again below, or later
    // tests would write dumps too.
    SignalSource::SetLogData(true);
    CountingSource second;
    read(second, 2);
    // The file name carries the time in seconds, so one second more gives the next source a name
    // of its own.
    clock.advance(1000);
    CountingSource third;
    read(third, 1);
    SignalSource::SetLogData(false);

    auto files = dumps();
    ASSERT_EQ(files.size(), 2u);
    // Directory order is not defined; the time in the names makes sorting put the older dump
    // first.
    std::sort(files.begin(), files.end());
    // Two blocks of 8 bytes make 16: block 0 is all zeros, and block 1 starts with its number,
    // lowest byte first.
    const std::string bytes = kr7test::read_bytes(files[0]);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\0\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(bytes.substr(8, 4), std::string("\1\0\0\0", 4));
    EXPECT_EQ(kr7test::read_bytes(files[1]).size(), 8u);
    // Compares only the length of the name with the pattern, not the time in it.
    EXPECT_EQ(files[0].filename().string().size(), std::string("Data_2024_01_01_00_00_00.bin").size());
}

} // namespace
