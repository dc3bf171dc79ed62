#include "online/resetator.h"

#include "platform/sys/fakeclock.h"
#include "platform/sys/systemrunner.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{

class RecordingRunner : public sys::SystemRunner
{
  public:
    bool RestartSystem(const std::wstring& reason) override
    {
        restarts.push_back(reason);
        return true;
    }
    bool Start(const std::vector<std::string>& argv) override
    {
        started.push_back(argv);
        return true;
    }
    std::vector<std::wstring> restarts;
    std::vector<std::vector<std::string>> started;
};

class NullLine : public ResetLine
{
  public:
    bool Open(int32_t, int32_t) override { return true; }
    bool Send(const std::string& command) override
    {
        sent.push_back(command);
        return true;
    }
    void Close() override {}
    std::vector<std::string> sent;
};

class ResetatorTest : public ::testing::Test
{
  protected:
    ResetatorTest() : scoped(clock) { sys::set_system_runner(&runner); }
    ~ResetatorTest() override { sys::set_system_runner(nullptr); }

    MainLogCapture log;
    sys::FakeClock clock;
    sys::ScopedClock scoped;
    RecordingRunner runner;
};

TEST_F(ResetatorTest, BoardIsResetAtMostOncePer30Seconds)
{
    ResetatorSettings settings;
    settings.port = 1;
    auto line = std::make_shared<NullLine>();
    Resetator resetator(L"Resetator (board 2)", settings, line);
    ASSERT_TRUE(resetator.MayReset(2));
    ASSERT_TRUE(resetator.Open());
    ASSERT_TRUE(resetator.Reset(2));
    EXPECT_EQ(line->sent, (std::vector<std::string>{"RST:2,1388;"}));

    clock.advance(29999);
    EXPECT_FALSE(resetator.MayReset(2));
    EXPECT_EQ(log.Count("Resetator: short time passed for addr 2 (29999 ms)"), 1);
    EXPECT_TRUE(resetator.MayReset(1)); // another board
    clock.advance(1);
    EXPECT_TRUE(resetator.MayReset(2));

    // A failed attempt also counts as a reset time.
    resetator.Mark(1);
    EXPECT_FALSE(resetator.MayReset(1));
}

TEST_F(ResetatorTest, TwentiethResetAsksTheRunnerForARestart)
{
    struct Case {
        bool allowed;
        size_t restarts;
        const char* logged;
    };
    for (const Case c : {Case{true, 1, "Too many resetator calls -> system restart"},
                         Case{false, 0, "Too many resetator calls, system restart disabled"}}) {
        runner.restarts.clear();
        ResetatorSettings settings;
        settings.enableSystemReset = c.allowed;
        Resetator resetator(L"Resetator", settings, nullptr);
        for (int i = 0; i < 19; ++i)
            EXPECT_FALSE(resetator.Open()); // no port configured
        EXPECT_TRUE(runner.restarts.empty());
        resetator.Open();
        EXPECT_EQ(runner.restarts.size(), c.restarts);
        EXPECT_EQ(resetator.Counter(), 0); // counting starts again
        EXPECT_EQ(log.Count(c.logged), 1);
    }
    EXPECT_EQ(log.Count("Resetator: port is not configured"), 40);
}

TEST_F(ResetatorTest, SettingsAreReadAndTheHoldTimeIsClamped)
{
    kr7test::TempDir dir;
    {
        std::ofstream ini(dir / "hw.ini");
        ini << "[RESETATOR]\nport=4\nhold[ms]=25000\nenable system reset=0\n";
    }
    const ResetatorSettings settings = ResetatorSettings::Read((dir / "hw.ini").wstring());
    EXPECT_EQ(settings.port, 4);
    EXPECT_EQ(settings.baud, 115200);
    EXPECT_FALSE(settings.enableSystemReset);
    EXPECT_EQ(Resetator(L"R", settings, nullptr).HoldMs(), 10000u);
}

} // namespace
