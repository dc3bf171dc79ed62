#include "app/freezingdetector.h"

#include "device/links/serialcom.h"
#include "platform/sys/fakeclock.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/serialsim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace
{

using namespace std::chrono_literals;

// The watch loop's wait for Finish is measured with a fake clock: a watch
// times out only when the test moves the time.
class FreezingDetectorTest : public ::testing::Test
{
  protected:
    std::unique_ptr<FreezingDetector> make(const std::wstring& name, int32_t timeout)
    {
        return std::make_unique<FreezingDetector>(name, timeout, [this] { ++calls; });
    }

    // Waits in real time (at most 10 s, reached only when a test fails) until
    // the callback has run `n` times.
    bool callbacksReach(int n)
    {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (calls < n) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    MainLogCapture log;
    sys::FakeClock clock;
    sys::ScopedClock scoped{clock};
    std::atomic<int> calls{0};
};

TEST_F(FreezingDetectorTest, ConstructionLogsInitializedAtLevel1)
{
    {
        auto detector = make(L"COM3", 1000);
    }
    EXPECT_EQ(log.Count("Freezing detector (COM3): Initialized"), 1) << log.Text();

    MainLog.SetLevel(0);
    {
        auto detector = make(L"COM4", 1000);
    }
    EXPECT_EQ(log.Count("Freezing detector (COM4)"), 0) << log.Text();
}

TEST_F(FreezingDetectorTest, FinishWithinTheLimitLogsNothing)
{
    {
        auto detector = make(L"COM3", 1000);
        detector->Begin();
        ASSERT_TRUE(sys::FakeClock::await_waiters(1)); // the loop is watching
        detector->Finish();
        clock.advance(5000); // too late to count: the finish was signalled first
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(log.Count("WAIT_TIMEOUT"), 0) << log.Text();
    EXPECT_EQ(log.Count("Finished after timeout."), 0) << log.Text();
}

TEST_F(FreezingDetectorTest, OverrunIsLoggedAtLevel0AndReportedOnceAndTheLateFinishToo)
{
    MainLog.SetLevel(0);
    auto detector = make(L"COM3", 1000);
    detector->Begin();
    ASSERT_TRUE(sys::FakeClock::await_waiters(1));
    clock.advance(1000);
    ASSERT_TRUE(callbacksReach(1));
    EXPECT_EQ(log.Count("Freezing detector (COM3): WAIT_TIMEOUT Error!!!"), 1) << log.Text();

    detector->Finish();
    EXPECT_EQ(log.Count("Freezing detector (COM3): Finished after timeout."), 1) << log.Text();

    // The next watch starts clean: finished in time, nothing more is logged.
    detector->Begin();
    ASSERT_TRUE(sys::FakeClock::await_waiters(1));
    detector->Finish();
    detector.reset();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.Count("WAIT_TIMEOUT"), 1) << log.Text();
    EXPECT_EQ(log.Count("Finished after timeout."), 1) << log.Text();
}

struct LimitCase {
    const wchar_t* name;
    int32_t given;     // timeout passed to Begin
    uint32_t expected; // limit that applies
    const char* message;
};

class FreezingDetectorLimitTest : public FreezingDetectorTest, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P(FreezingDetectorLimitTest, BeginNamesTheStepAndSetsANonZeroLimit)
{
    const LimitCase c = GetParam();
    auto detector = make(L"COM3", 1000);
    detector->Begin(c.name, c.given);
    // A limit of 0 would time out at once, without a timed wait.
    ASSERT_TRUE(sys::FakeClock::await_waiters(1, 2000));
    clock.advance(c.expected - 1);
    std::this_thread::sleep_for(20ms); // hand-off to the watch thread
    EXPECT_EQ(calls, 0);
    clock.advance(1);
    ASSERT_TRUE(callbacksReach(1));
    EXPECT_EQ(log.Count(c.message), 1) << log.Text();
    detector->Finish();
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FreezingDetectorLimitTest,
    ::testing::Values(LimitCase{L"xGetCommState", 0, 1000,
                                "Freezing detector (xGetCommState): WAIT_TIMEOUT Error!!!"},
                      LimitCase{L"xOpen", 10000, 10000, "Freezing detector (xOpen): WAIT_TIMEOUT Error!!!"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) {
        return "Given" + std::to_string(info.param.given);
    });

TEST_F(FreezingDetectorTest, DestroyingWhileArmedEndsWithoutTimeout)
{
    {
        auto detector = make(L"COM3", 1000);
        detector->Begin();
        ASSERT_TRUE(sys::FakeClock::await_waiters(1));
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(log.Count("WAIT_TIMEOUT"), 0) << log.Text();
}

TEST_F(FreezingDetectorTest, DetectorWithoutCallbackStillReportsTheOverrun)
{
    auto detector = std::make_unique<FreezingDetector>(L"COM5", 50, nullptr);
    detector->Begin();
    ASSERT_TRUE(sys::FakeClock::await_waiters(1));
    clock.advance(50);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (log.Count("Freezing detector (COM5): WAIT_TIMEOUT Error!!!") == 0 &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(log.Count("Freezing detector (COM5): WAIT_TIMEOUT Error!!!"), 1) << log.Text();
}

} // namespace

namespace
{

// Installed for the serial ports, a detector named after the port watches
// each opening and each closing; calls that end in time report nothing.
TEST_F(FreezingDetectorTest, InstalledForSerialPortsItWatchesEachOpeningAndClosing)
{
    kr7test::SerialSim sim{72, kr7test::ack_all};
    InstallPortCallWatch();
    struct Uninstall {
        ~Uninstall() { set_port_call_watch_maker(nullptr); }
    } uninstall;
    SerialCom com;
    ASSERT_TRUE(com.Open(L"MULTIPLEXER (COM72)", sys::SerialPortSettings{72, 115200}, false, true));
    ASSERT_TRUE(com.Close());
    EXPECT_EQ(log.Count("Freezing detector (MULTIPLEXER (COM72)): Initialized"), 2) << log.Text();
    EXPECT_EQ(log.Count("WAIT_TIMEOUT"), 0) << log.Text();
    EXPECT_EQ(calls, 0);
}

} // namespace
