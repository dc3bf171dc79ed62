/*
 * Runs a TemperatureBoard against a simulated port and a fake clock. Once started, the board polls
 * with "TEMP;" on its own thread, puts a well-formed answer into a shared value holder and appends
 * it to a log file in a temporary folder. The tests therefore wait for the value, for a command or
 * for a sleeping thread before they move the clock. Separate tests cover malformed answers, a port
 * shared with the multiplexer, a disabled log and creation from an ini section.
 */
#include "device/links/temperatureboard.h"

#include "device/instrument/instrumentsettings.h"
#include "modules/conditions/serialportregistry.h"
#include "platform/sys/fakeclock.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/serialsim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{

constexpr int32_t kPort = 74;
// The largest finite float, which the holder reports until a first answer has been parsed.
constexpr float kNoReading = 3.40282347e38f;

class TemperatureBoardTest : public ::testing::Test
{
  protected:
    // The multiplexer settings are global and one test changes their port, so they are saved here
    // and put back in the destructor.
    TemperatureBoardTest() : scoped(clock), savedMux(GlobalMultiplexerSettings())
    {
        SerialPortRegistry::Create();
        config.filePath = (dir / "temp.log").wstring();
        config.fileLines = 100;
    }
    ~TemperatureBoardTest() override
    {
        GlobalMultiplexerSettings() = savedMux;
        SerialPortRegistry::Destroy();
    }

    std::unique_ptr<TemperatureBoard> MakeBoard()
    {
        return std::make_unique<TemperatureBoard>(L"TEMPERATURE BOARD",
                                                  sys::SerialPortSettings{kPort, 115200}, config);
    }

    // Everything the temperature log files hold.
    std::string LogFiles()
    {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            all += kr7test::read_bytes(entry.path());
        return all;
    }

    static bool AwaitValue(TemperatureValue& holder, float value)
    {
        // Polls in real time, up to 10000 times with 1 ms between, because the value is set on the
        // board's thread. Exact comparison works since 23.5 and -4.25 have exact binary forms.
        for (int i = 0; i < 10000 && holder.GetDcValue() != value; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return holder.GetDcValue() == value;
    }

    MainLogCapture log;
    kr7test::TempDir dir;
    sys::FakeClock clock;
    sys::ScopedClock scoped;
    MultiplexerSettings savedMux;
    TemperatureBoardConfig config;
    kr7test::SerialSim sim{kPort, [](const std::string&) { return std::string("1A,23.5;"); }};
};

TEST_F(TemperatureBoardTest, PollsAtOnceThenEveryIntervalAndLogsEachAnswer)
{
    auto board = MakeBoard();
    auto holder = board->GetValueHolder();
    EXPECT_EQ(holder->GetDcValue(), kNoReading);
    // Counted before Start(), so that one more waiter later means the board's thread has gone to
    // sleep.
    const size_t before = sys::clock_waiter_count();
    board->Start();
    ASSERT_TRUE(AwaitValue(*holder, 23.5f));
    // A port of its own: the registry settles 1000 ms after opening it.
    EXPECT_EQ(clock.tick_ms(), SerialPortRegistry::kSettleMs);

    sim.SetReply([](const std::string&) { return std::string("1B,-4.25;"); });
    // The clock may move once the thread is waiting. Advanced earlier, the 60000 ms could pass
    // before the wait began, and the second poll would not come.
    ASSERT_TRUE(sys::FakeClock::await_waiters(before + 1));
    clock.advance(60000);
    ASSERT_TRUE(AwaitValue(*holder, -4.25f));
    TemperatureBoard::StopAndWait(board.get());
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"TEMP;", "TEMP;"}));

    const std::string files = LogFiles();
    // Takes the first line and drops a trailing '\r', so either line ending is accepted.
    std::string header = files.substr(0, files.find('\n'));
    if (!header.empty() && header.back() == '\r')
        header.pop_back();
    EXPECT_EQ(header, "T") << files;
    EXPECT_NE(files.find("1A,23.5;"), std::string::npos);
    EXPECT_NE(files.find("1B,-4.25;"), std::string::npos);
    EXPECT_EQ(log.Count("TEMPERATURE BOARD (COM74) finished"), 1);
}

TEST_F(TemperatureBoardTest, AnswersOfAnotherFormAreTriedTwiceAndLeaveTheValue)
{
    struct Case {
        const char* answer;
        const char* logged;
    };
    // The first two break the comma after the first field, the third and fourth that field itself,
    // and the last the number. Each text is distinct, so the shared log can be counted per case.
    const Case cases[] = {
        {"1A x,23.5;", "error while parsing separator: 1A x,23.5;"},
        {"1A 23.5;", "error while parsing separator: 1A 23.5;"},
        {"zz,23.5;", "error while parsing answer: zz,23.5;"},
        {",23.5;", "error while parsing answer: ,23.5;"},
        {"1A,warm;", "error while parsing answer: 1A,warm;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        sim.SetReply([&](const std::string&) { return std::string(c.answer); });
        sim.ClearCommands();
        auto board = MakeBoard();
        board->Start();
        ASSERT_TRUE(sim.AwaitCommands(2));
        TemperatureBoard::StopAndWait(board.get());
        // Still two after the thread has ended: one try and one repeat, with no third.
        EXPECT_EQ(sim.Commands().size(), 2u);
        EXPECT_EQ(log.Count(c.logged), 2);
        EXPECT_EQ(board->GetValueHolder()->GetDcValue(), kNoReading);
    }
    EXPECT_TRUE(LogFiles().empty());
}

TEST_F(TemperatureBoardTest, SharingTheMultiplexerPortDelaysTheFirstPollAndSkipsTheSettling)
{
    // Having the same port as the multiplexer is what makes the board delay its first poll.
    GlobalMultiplexerSettings().port = kPort;
    auto board = MakeBoard();
    const size_t before = sys::clock_waiter_count();
    board->Start();
    ASSERT_TRUE(sys::FakeClock::await_waiters(before + 1));
    // Stops 1 ms short of the delay, then gives the thread 50 ms of real time in which a poll sent
    // too early would show up.
    clock.advance(TemperatureBoard::kSharedPortDelayMs - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(sim.Commands().empty());
    clock.advance(1);
    ASSERT_TRUE(AwaitValue(*board->GetValueHolder(), 23.5f));
    // Equal to the delay alone, so no settling time was added on top.
    EXPECT_EQ(clock.tick_ms(), TemperatureBoard::kSharedPortDelayMs);
    TemperatureBoard::StopAndWait(board.get());
}

TEST_F(TemperatureBoardTest, NoTemperatureLogWithoutLinesOrFiles)
{
    // Either zero alone turns the log off, while the temperature is still read.
    for (auto [lines, files] : {std::pair{0, 2}, std::pair{100, 0}}) {
        config.fileLines = lines;
        config.filesCount = files;
        auto board = MakeBoard();
        board->Start();
        ASSERT_TRUE(AwaitValue(*board->GetValueHolder(), 23.5f));
        TemperatureBoard::StopAndWait(board.get());
    }
    EXPECT_TRUE(LogFiles().empty());
}

TEST_F(TemperatureBoardTest, CreateReadsTheSectionAndPlacesTheLogInTheLogFolder)
{
    const std::wstring ini = (dir / "settings.ini").wstring();
    {
        // The inner block closes the stream, so the text is on disk before Create() reads it.
        std::ofstream out(dir / "settings.ini");
        out << "[TEMPERATURE BOARD]\nport=-1\n";
    }
    EXPECT_EQ(TemperatureBoard::Create(ini, L"/var/log/kr7"), nullptr);
    EXPECT_EQ(log.Count("TEMPERATURE BOARD: not used"), 1);
    {
        std::ofstream out(dir / "settings.ini");
        // "ten" is not a number, so the interval falls back to 60 seconds. The baud rate, file
        // count and log level are not given and take their defaults.
        out << "[TEMPERATURE BOARD]\nport=74\ndc channel=5\ndelay[sec]=ten\nlines=50\n";
    }
    auto board = TemperatureBoard::Create(ini, L"/var/log/kr7");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetDcChannel(), 5);
    EXPECT_EQ(board->Config().ToString(), L"filePath=/var/log/kr7/temp_log.log, fileLines=50, filesCnt=2, "
                                          L"dcChannel=5, intervalSec=60, logLevel=0");
    EXPECT_EQ(log.Count("TEMPERATURE BOARD (COM74) com: port=74, baud=115200"), 1);
}

} // namespace
