/*
 * Drives one InstrumentStatus through errors, state changes, channel flags and resets, and
 * compares what its getters, its record and the main log show afterwards. The fixture resets the
 * status before each test, so a test starts without an error and in the measuring state. Besides
 * the values, the tests watch the changed flag: TakeChanged returns it and clears it, so a test
 * empties it before the step it wants to judge. Log lines are counted to show that repeating a
 * call with the same value logs nothing more. The last test lets a second thread write channel
 * flags while this one reads.
 */
#include "device/status/instrumentstatus.h"

#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{

constexpr int64_t kSecond = 10'000'000; // 100 ns

class InstrumentStatusTest : public ::testing::Test
{
  protected:
    // The last argument is the name that GetName returns and that starts the log lines counted
    // below; the 2 is the module index.
    void SetUp() override { status.Reset(true, 2, L"Board 3", L"KR7_2"); }

    // Declared before status, so it is constructed first and destroyed last, and the capture
    // covers the whole life of the status.
    MainLogCapture log;
    InstrumentStatus status;
};

TEST_F(InstrumentStatusTest, FirstErrorOfAPassWinsUntilCleared)
{
    status.SetError(17, false, L"");
    // Error 17 still holds the place, so the whole call is dropped: code, report flag and log line
    // all stay those of 17.
    status.SetError(2, true, L"second");
    EXPECT_EQ(status.GetErrorCode(), 17);
    EXPECT_FALSE(status.GetReportFlag());
    EXPECT_EQ(log.Count("KR7_2: error (17)"), 1);
    EXPECT_EQ(log.Count("error (2)"), 0);

    status.ClearError();
    // Clearing when no error is left logs nothing, so "ok" is counted once for the two calls.
    status.ClearError();
    EXPECT_EQ(log.Count("KR7_2: ok"), 1);
    status.SetError(2, true, L"connect");
    EXPECT_EQ(status.GetErrorCode(), 2);
    EXPECT_TRUE(status.GetReportFlag());
    EXPECT_EQ(status.GetErrorText(), L"connect");
    EXPECT_EQ(status.GetRecord().errorCode, 2u);
}

TEST_F(InstrumentStatusTest, CountDownStopsAtZero)
{
    status.SetSettling(kSecond / 2);
    // Half a second minus one second is cut to 0 rather than going negative, and the state stays
    // settling even though the time is used up.
    status.CountDown(kSecond);
    int32_t state = -1, now = -1, initial = -1;
    int64_t remaining = -1;
    status.GetTimes(state, now, initial, remaining);
    EXPECT_EQ(state, InstrumentStatus::STATE_SETTLING);
    EXPECT_EQ(remaining, 0);

    status.SetSettling(5 * kSecond); // already settling: the time stays
    status.GetTimes(state, now, initial, remaining);
    EXPECT_EQ(remaining, 0);
}

TEST_F(InstrumentStatusTest, DrainingNeverRisesAboveItsFirstCount)
{
    struct Step {
        int32_t blocks;
        int32_t now;
        int32_t initial;
    };
    // Each row is the count passed in, then the current and first counts expected. The 12 after
    // the 10 is held at 10, the 7 lowers the current count, and the first count stays 10 down to
    // 0.
    const Step steps[] = {{10, 10, 10}, {12, 10, 10}, {7, 7, 10}, {0, 0, 10}};
    for (const Step& step : steps) {
        status.SetDraining(step.blocks);
        int32_t state = -1, now = -1, initial = -1;
        int64_t remaining = 0;
        status.GetTimes(state, now, initial, remaining);
        EXPECT_EQ(state, InstrumentStatus::STATE_DRAINING);
        EXPECT_EQ(now, step.now) << step.blocks;
        EXPECT_EQ(initial, step.initial) << step.blocks;
    }
}

TEST_F(InstrumentStatusTest, StateChangesFollowTheirGuards)
{
    using S = InstrumentStatus;
    struct Case {
        const char* name;
        int32_t from;
        std::function<void(InstrumentStatus&)> change;
        int32_t to;
        bool changed;
    };
    // Terminated holds against measuring, waiting and count-down, but SetFinished still leaves it.
    // CountDown also moves a waiting status to settling. A call that ends in the state it started
    // from must not raise the changed flag.
    const Case cases[] = {
        {"measuring after terminated", S::STATE_TERMINATED, [](S& s) { s.SetMeasuring(); },
         S::STATE_TERMINATED, false},
        {"measuring again", S::STATE_MEASURING, [](S& s) { s.SetMeasuring(); }, S::STATE_MEASURING, false},
        {"measuring after settling", S::STATE_SETTLING, [](S& s) { s.SetMeasuring(); }, S::STATE_MEASURING,
         true},
        {"waiting after terminated", S::STATE_TERMINATED, [](S& s) { s.SetWaitingSignal(); },
         S::STATE_TERMINATED, false},
        {"waiting after settling", S::STATE_SETTLING, [](S& s) { s.SetWaitingSignal(); },
         S::STATE_WAITING_SIGNAL, true},
        {"count-down after terminated", S::STATE_TERMINATED, [](S& s) { s.CountDown(1); },
         S::STATE_TERMINATED, false},
        {"count-down while waiting", S::STATE_WAITING_SIGNAL, [](S& s) { s.CountDown(1); }, S::STATE_SETTLING,
         true},
        {"connecting again", S::STATE_CONNECTING, [](S& s) { s.SetConnecting(); }, S::STATE_CONNECTING,
         false},
        {"terminated while draining", S::STATE_DRAINING, [](S& s) { s.SetTerminated(); }, S::STATE_TERMINATED,
         true},
        {"finished after terminated", S::STATE_TERMINATED, [](S& s) { s.SetFinished(); }, S::STATE_FINISHED,
         true},
        {"same connection state", S::STATE_DISCONNECTED, [](S& s) { s.SetState(S::STATE_DISCONNECTED); },
         S::STATE_DISCONNECTED, false},
    };
    for (const Case& c : cases) {
        status.SetState(c.from);
        // Empties the flag, so that the value read below comes from the change under test and not
        // from reaching its starting state.
        status.TakeChanged();
        c.change(status);
        EXPECT_EQ(status.GetState(), c.to) << c.name;
        EXPECT_EQ(status.TakeChanged(), c.changed) << c.name;
    }
}

TEST_F(InstrumentStatusTest, ConnectingMarksAReconnection)
{
    // A reset status does not count as reconnected; the mark comes from SetConnecting, not from
    // the first start.
    EXPECT_FALSE(status.IsReconnected());
    status.SetConnecting();
    EXPECT_TRUE(status.IsReconnected());
    EXPECT_EQ(status.GetState(), InstrumentStatus::STATE_CONNECTING);
}

TEST_F(InstrumentStatusTest, ChannelFlagsLogOnlyTheirChanges)
{
    status.SetIcpError(2, true);
    // Same value again: the flag is already set, so the log count stays at 1.
    status.SetIcpError(2, true);
    EXPECT_EQ(log.Count("KR7_2: icp err 2"), 1);
    EXPECT_TRUE(status.HasIcpError());
    EXPECT_TRUE(status.IcpError(2));
    EXPECT_FALSE(status.IcpError(1));

    status.SetIcpError(2, false);
    EXPECT_EQ(log.Count("KR7_2: icp ok 2"), 1);
    EXPECT_FALSE(status.HasIcpError());

    // Channels 0 and 3 are the two ends of the valid range, so an index shifted by one would show
    // here.
    status.SetAcOverload(0, true);
    status.SetDcOverload(3, true);
    EXPECT_EQ(log.Count("KR7_2: overload ac 0"), 1);
    EXPECT_EQ(log.Count("KR7_2: overload dc 3"), 1);
    const InstrumentStatusRecord record = status.GetRecord();
    EXPECT_EQ(record.acOverload[0], 1);
    EXPECT_EQ(record.dcOverload[3], 1);

    // Channels outside 0-3 are refused, not written past the arrays.
    status.TakeChanged();
    status.SetIcpError(4, true);
    status.SetAcOverload(-1, true);
    // A refused channel leaves no trace in the changed flag either.
    EXPECT_FALSE(status.TakeChanged());
    EXPECT_FALSE(status.HasIcpError());
}

TEST_F(InstrumentStatusTest, ResetClearsThePassButKeepsNothingOfIt)
{
    status.SetError(17, true, L"head");
    status.SetIcpError(1, true);
    status.SetStartConditionLate(true);
    status.SetRealTime(true);
    status.SetSourceFinished(true);
    status.SetReadingCount(12);
    // Leaves the measuring state, so that IsMeasuring below shows that Reset brought it back.
    status.SetDraining(4);

    status.Reset(false, 5, L"Demo", L"DEMO");
    const InstrumentStatusRecord record = status.GetRecord();
    // Pins the byte size the record reports about itself; a field added to or removed from the
    // record has to be matched here.
    EXPECT_EQ(record.size, 33u);
    EXPECT_EQ(record.errorCode, 0u);
    EXPECT_EQ(record.icpError[1], 0);
    EXPECT_EQ(record.flags, 0u);
    EXPECT_EQ(record.behindRealTime, 0);
    EXPECT_FALSE(status.IsSourceFinished());
    EXPECT_EQ(status.GetReadingCount(), 0);
    EXPECT_TRUE(status.IsMeasuring());
    EXPECT_EQ(status.GetName(), L"DEMO");
    EXPECT_EQ(status.GetModulIndex(), 5);
    EXPECT_FALSE(status.IsBoard());
    // The flag is up after a reset, so a reader that polls TakeChanged learns that the old record
    // no longer holds.
    EXPECT_TRUE(status.TakeChanged());
}

TEST_F(InstrumentStatusTest, ReadingCountIsNoChange)
{
    status.TakeChanged();
    // The count can be read at once, but it does not raise the changed flag, so polling on that
    // flag alone misses new readings.
    status.SetReadingCount(3);
    EXPECT_FALSE(status.TakeChanged());
    EXPECT_EQ(status.GetReadingCount(), 3);
}

// The request hook is a plain function without access to the fixture, so its calls are counted
// here and the test has to zero the count itself.
int cpu_reports = 0;
void count_cpu_report()
{
    ++cpu_reports;
}

TEST_F(InstrumentStatusTest, FallingBehindAsksForTheCpuReportOnce)
{
    cpu_reports = 0;
    // The hook belongs to the class, not to one status, so it must be taken out again below or
    // later tests would still call it.
    InstrumentStatus::SetCpuReportRequest(&count_cpu_report);
    status.SetRealTime(true);
    // Already behind, so neither a second report nor a second log line follows; the return to real
    // time logs "RT" and asks for no report.
    status.SetRealTime(true);
    status.SetRealTime(false);
    InstrumentStatus::SetCpuReportRequest(nullptr);
    EXPECT_EQ(cpu_reports, 1);
    EXPECT_EQ(log.Count("KR7_2: error nonRT"), 1);
    EXPECT_EQ(log.Count("KR7_2: RT"), 1);
    EXPECT_FALSE(status.IsBehindRealTime());
}

TEST_F(InstrumentStatusTest, StartDelayKeepsItsTimeWhenCleared)
{
    status.SetStartDelay(true, 3 * kSecond);
    // The 0 passed while clearing is ignored: the delay is reported as off, yet the 3 seconds set
    // before can still be read.
    status.SetStartDelay(false, 0);
    int64_t remaining = 0;
    EXPECT_FALSE(status.GetStartDelay(remaining));
    EXPECT_EQ(remaining, 3 * kSecond);
}

// The loop thread writes channel flags without the lock while a reader takes
// the record; run under the thread sanitizer this shows a data race.
TEST_F(InstrumentStatusTest, ChannelFlagsAndReadersShareNoUnguardedState)
{
    // Calls 0-3 set the four channels, calls 4-7 clear them, and so on, so each call really flips
    // its channel and does not stop at the check for an unchanged value.
    std::thread writer([this] {
        for (int i = 0; i < 2000; ++i)
            status.SetIcpError(i % 4, (i / 4) % 2 == 0);
    });
    for (int i = 0; i < 2000; ++i) {
        // The results are dropped on purpose; what counts is that the reads overlap the writes.
        status.HasIcpError();
        status.GetRecord();
    }
    // The last four calls, 1996-1999, give 1996 / 4 = 499, which is odd, so the writer ends with
    // the channels clear. The flag set after the join is therefore the one HasIcpError finds.
    writer.join();
    status.SetIcpError(0, true);
    EXPECT_TRUE(status.HasIcpError());
}

} // namespace
