// The endurance test's object on its own: the duration and delay texts, the
// tick that counts down, steps or moves on, and the log lines of a
// measurement and of the end, against a page and a clock of the test.

#include "modules/analyzer/sequencetest.h"

#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace
{

// The clock handed to SequenceTest counts in units of 100 ns, so ten million of them make one
// second.
constexpr uint64_t kSecond = 10000000;

// Writes each page call into one list, so a test can compare the order of calls as well as which
// were made. The battery level is a plain field that a test can change between two log entries.
struct ScriptedPage : SequenceTest::Page {
    std::vector<std::string> calls;
    int32_t battery = 55;
    void StartTestTimer() override { calls.push_back("timer"); }
    void OpenSelected() override { calls.push_back("open"); }
    void AutoTestStep() override { calls.push_back("step"); }
    void AutoTestLeavePoint() override { calls.push_back("advance"); }
    int32_t BatteryPercent() override { return battery; }
};

// Cuts each captured line down to what starts at "Test ", so anything the logger puts in front
// doesn't matter to the comparison. Lines without that text are dropped.
std::vector<std::string> test_lines(MainLogCapture& log)
{
    std::vector<std::string> lines;
    std::stringstream in(log.Text());
    std::string line;
    while (std::getline(in, line))
        if (const size_t at = line.find("Test "); at != std::string::npos) {
            line = line.substr(at);
            // getline already takes the newline away, but a carriage return from a CRLF ending
            // would stay and break the comparison.
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.pop_back();
            lines.push_back(line);
        }
    return lines;
}

TEST(SequenceTest, DurationsAreWrittenInHoursMinutesAndSeconds)
{
    // Once a larger unit appears, the smaller ones are written even when zero. Hours don't roll
    // over into days: 90061 s is 25 * 3600 + 61, hence 25h1m1s.
    const std::vector<std::pair<uint64_t, std::wstring>> cases = {
        {0, L"0s"},        {7, L"7s"},        {42, L"42s"},      {60, L"1m0s"},
        {3600, L"1h0m0s"}, {3605, L"1h0m5s"}, {3725, L"1h2m5s"}, {90061, L"25h1m1s"},
    };
    // The extra half second shows that fractions are cut off, not rounded up: 7.5 s still reads
    // 7s.
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatDuration(seconds * kSecond + kSecond / 2), text) << seconds;
}

TEST(SequenceTest, TheDelayTextShowsWhatIsLeftToWait)
{
    ScriptedPage page;
    SequenceTest test(page, {}, [] { return uint64_t{1}; });
    const std::vector<std::pair<uint32_t, std::wstring>> cases = {{0, L""},
                                                                  {1, L"test delay: 1s"},
                                                                  {59, L"test delay: 59s"},
                                                                  {60, L"test delay: 1m0s"},
                                                                  {2700, L"test delay: 45m0s"}};
    for (const auto& [delay, text] : cases) {
        test.delay = delay;
        EXPECT_EQ(test.GetDelayText(), text) << delay;
    }
}

TEST(SequenceTest, ATickCountsDownThenStepsOrMovesOn)
{
    ScriptedPage page;
    // Captured by reference below, so adding to it moves the object's clock without any real
    // waiting.
    uint64_t now = 1000 * kSecond;
    SequenceTest test(page, {}, [&] { return now; });
    test.Start();
    EXPECT_EQ(page.calls, (std::vector<std::string>{"timer", "open"}));
    page.calls.clear();
    test.OnTimer(); // no delay, point not done: a step
    test.MeasStarted();
    now += 3 * kSecond;
    test.PointMeasured();
    EXPECT_TRUE(test.pointDone);
    EXPECT_EQ(test.delay, 5u);
    // These five ticks bring the delay from 5 to 0 without calling the page. Even the one that
    // reaches zero doesn't move on; that takes a sixth tick.
    for (int i = 0; i < 5; ++i)
        test.OnTimer(); // the delay after a measurement
    EXPECT_EQ(page.calls, (std::vector<std::string>{"step"}));
    test.OnTimer();
    EXPECT_EQ(page.calls, (std::vector<std::string>{"step", "advance"}));
    EXPECT_FALSE(test.pointDone);
}

TEST(SequenceTest, MeasurementsAndTheEndAreLoggedWithTheirShareAndTheBattery)
{
    MainLogCapture log;
    ScriptedPage page;
    uint64_t now = 5000 * kSecond;
    {
        // Construction alone logs "Test started" and sets the start of the total time, as Start is
        // not called here.
        SequenceTest test(page, {}, [&] { return now; });
        now += 10 * kSecond;
        test.MeasStarted();
        now += 5 * kSecond;
        // Ignored while a measurement is running: the duration counts from the first call, 5 + 10
        // = 15 s, not 10 s. The total is 10 + 5 + 10 = 25 s, so the share is 60%.
        test.MeasStarted(); // one start per measurement
        now += 10 * kSecond;
        test.PointMeasured();
        page.battery = 41;
        // The total grows to 25 + 75 = 100 s while the measured time stays at 15 s, which gives
        // 1m40s and 15%.
        now += 75 * kSecond;
        test.Finish();
    }
    {
        // Nothing measured, and ended within its first tick: no share to
        // divide by.
        SequenceTest test(page, {}, [&] { return now; });
        test.Finish();
    }
    EXPECT_EQ(test_lines(log), (std::vector<std::string>{
                                   "Test started",
                                   "Test meas duration: 15s",
                                   "Test total duration: 25s",
                                   "Test total meas duration: 15s 60%",
                                   "Test battery level: 55%",
                                   "Test finished",
                                   "Test total duration: 1m40s",
                                   "Test total meas duration: 15s 15%",
                                   "Test battery level: 41%",
                                   "Test started",
                                   "Test finished",
                                   "Test total duration: 0s",
                                   "Test total meas duration: 0s 0%",
                                   "Test battery level: 41%",
                               }));
}

} // namespace
