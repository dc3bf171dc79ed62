/*
 * Drives a Resetator through CheckInterval, Open, Reset and Release against a simulated serial
 * port and checks which commands go out, when a reset is refused and when a system restart is
 * requested. Reset times and the count of openings live in a ResetHistory that the tests pass in.
 * Time comes from a fake clock, so waits and timeouts pass only when a test advances it. Restarts
 * end up in a recording runner instead of reaching the machine.
 */
#include "online/resetator.h"

#include "device/links/serialcom.h"
#include "modules/conditions/serialportregistry.h"
#include "platform/sys/fakeclock.h"
#include "platform/sys/systemrunner.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/recording_runner.h"
#include "tests/support/serialsim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int32_t kPort = 76;

class ResetatorTest : public ::testing::Test
{
  protected:
    // scoped takes clock by name, so clock has to stay declared before it: members are built in
    // declaration order.
    ResetatorTest() : scoped(clock)
    {
        SerialPortRegistry::Create();
        sys::set_system_runner(&runner);
    }
    ~ResetatorTest() override
    {
        // The destructor body runs before the members are destroyed, so the global runner pointer
        // is withdrawn while runner still exists.
        sys::set_system_runner(nullptr);
        SerialPortRegistry::Destroy();
    }

    // Every Resetator made here shares the fixture's history, so a reset marked by one also counts
    // for the next one in the same test.
    std::unique_ptr<Resetator> Make(const ResetatorSettings& settings)
    {
        return std::make_unique<Resetator>(L"Resetator (board 2)", settings,
                                           std::make_unique<SerialCmdDevice>(), -1, history);
    }
    static ResetatorSettings OnPort()
    {
        ResetatorSettings settings;
        settings.port = kPort;
        return settings;
    }

    MainLogCapture log;
    sys::FakeClock clock;
    sys::ScopedClock scoped;
    RecordingRunner runner;
    std::shared_ptr<ResetHistory> history = std::make_shared<ResetHistory>();
    kr7test::SerialSim sim{kPort, kr7test::ack_all};
};

TEST_F(ResetatorTest, BoardIsResetAtMostOncePer30Seconds)
{
    auto resetator = Make(OnPort());
    ASSERT_TRUE(resetator->CheckInterval(2));
    ASSERT_TRUE(resetator->Open(true, true));
    ASSERT_TRUE(resetator->Reset(2));
    resetator->Release();
    // 1388 in hexadecimal is 5000, the hold time that the settings test below expects when no
    // usable entry is given.
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"RST:2,1388;"}));
    const uint64_t resetAt = clock.tick_ms();

    // The step is computed from the current tick, so the clock lands exactly 29999 ms after the
    // reset, the last refused millisecond. One more makes 30000 and the board is accepted.
    clock.advance(resetAt + 29999 - clock.tick_ms());
    EXPECT_FALSE(resetator->CheckInterval(2));
    EXPECT_EQ(log.Count("Resetator: short time passed for addr 2 (29999 ms)"), 1);
    // Refused without traffic.
    ASSERT_TRUE(resetator->Open(true, true));
    // Reset applies the interval itself, so a caller that skips CheckInterval still sends nothing.
    EXPECT_FALSE(resetator->Reset(2));
    resetator->Release();
    EXPECT_EQ(sim.Commands().size(), 1u);
    EXPECT_TRUE(resetator->CheckInterval(1)); // another board
    clock.advance(1);
    EXPECT_TRUE(resetator->CheckInterval(2));

    // Marked without a reset, as after a port that could not be opened.
    resetator->MarkReset(1);
    EXPECT_FALSE(resetator->CheckInterval(1));
}

TEST_F(ResetatorTest, AResetTheDeviceDoesNotAcknowledgeIsNoReset)
{
    // An error, an acknowledgement with an extra character, silence and a reply cut short: each
    // must fail and leave address 4 unmarked.
    for (const char* reply : {"ERR:3;", "ACKX;", "", "AC"}) {
        SCOPED_TRACE(reply);
        sim.SetReply([reply](const std::string&) { return std::string(reply); });
        sim.ClearCommands();
        auto resetator = Make(OnPort());
        ASSERT_TRUE(resetator->Open(true, false));
        std::atomic<bool> done{false};
        // Starts as true so that the false expected below can only come from Reset. It is a plain
        // bool because it is read only after the join.
        bool reset = true;
        // Reset blocks until the fake clock passes its read timeout, so it needs its own thread
        // while this one moves the clock.
        std::thread user([&] {
            reset = resetator->Reset(4);
            done = true;
        });
        // A silent or cut reply times out on the program's clock.
        ASSERT_TRUE(sim.AwaitCommands(1));
        // One step may fall before the wait has begun, so the clock is advanced again until Reset
        // returns.
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            clock.advance(SerialCom::kReadTimeoutMs);
        }
        user.join();
        EXPECT_FALSE(reset);
        resetator->Release();
        EXPECT_TRUE(resetator->CheckInterval(4)); // not taken as a reset
    }
}

TEST_F(ResetatorTest, TwentyFirstCountedOpeningAsksTheRunnerForARestartOnlyOnTheInstrument)
{
    struct Case {
        bool allowed;
        bool instrument;
        size_t restarts;
        const char* logged;
        int notConfigured; // openings that went on to the port check
        int refused;       // "System restart refused" lines
    };
    // When restarts are enabled the 21st opening ends before the port check, which leaves 20 "not
    // configured" lines, even if the runner then refuses. When they are disabled it goes on to the
    // check and makes 21.
    for (const Case c : {Case{true, true, 1, "Too many resetator calls -> system restart", 20, 0},
                         Case{true, false, 0, "Too many resetator calls -> system restart", 20, 1},
                         Case{false, true, 0, "Too many resetator calls, system restart disabled", 21, 0}}) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.allowed << ", instrument " << c.instrument);
        ScopedMachine machine(c.instrument);
        MainLogCapture local;
        runner.restarts.clear();
        // A new history per case starts the counter at 0, whatever the previous case did.
        auto fresh = std::make_shared<ResetHistory>();
        ResetatorSettings settings; // no port
        settings.enableSystemReset = c.allowed;
        Resetator resetator(L"Resetator", settings, std::make_unique<SerialCmdDevice>(), -1, fresh);
        for (int i = 0; i < 20; ++i)
            EXPECT_FALSE(resetator.Open(false, true));
        EXPECT_TRUE(runner.restarts.empty());
        EXPECT_EQ(fresh->Counter(), 20);
        EXPECT_FALSE(resetator.Open(false, true));
        EXPECT_EQ(runner.restarts.size(), c.restarts);
        EXPECT_EQ(fresh->Counter(), 0); // counting starts again
        EXPECT_EQ(local.Count("Resetator counter: 21"), 1);
        EXPECT_EQ(local.Count(c.logged), 1);
        EXPECT_EQ(local.Count("Resetator: port is not configured"), c.notConfigured);
        EXPECT_EQ(local.Count(
                      "System restart refused (Too many resetator calls): only the instrument is restarted"),
                  c.refused);
        // Openings that are not counted never restart.
        EXPECT_FALSE(resetator.Open(false, false));
        EXPECT_EQ(fresh->Counter(), 0);
    }
}

TEST_F(ResetatorTest, DisabledResetterSucceedsWithoutTraffic)
{
    ResetatorSettings settings = OnPort();
    settings.disable = true;
    auto resetator = Make(settings);
    EXPECT_EQ(resetator->Port(), -1);
    // 25 rounds exceed the 21 openings that would ask for a restart, and the clock stands still,
    // so a recorded reset would make the next CheckInterval fail.
    for (int i = 0; i < 25; ++i) {
        EXPECT_TRUE(resetator->CheckInterval(1));
        EXPECT_TRUE(resetator->Open(true, true));
        EXPECT_TRUE(resetator->Reset(1));
        resetator->Release();
    }
    EXPECT_TRUE(sim.Commands().empty());
    EXPECT_TRUE(runner.restarts.empty());
}

TEST_F(ResetatorTest, SettingsAreReadAndTheHoldTimeIsClamped)
{
    struct Case {
        const char* section;
        int32_t port;
        uint32_t hold;
        bool disable;
        bool systemReset;
    };
    // The hold time is kept within 0 to 10000: 20000 becomes 10000 and -5 becomes 0, while text
    // gives 5000. Only words such as TRUE and on disable, 1 does not. For the system reset 0
    // switches off, 7 switches on and "no" leaves it on.
    const Case cases[] = {
        {"port=4\nhold[ms]=20000\nenable system reset=0\n", 4, 10000, false, false},
        {"hold[ms]=-5\ndisable=TRUE\nenable system reset=7\n", -1, 0, true, true},
        {"hold[ms]=abc\ndisable=1\n", -1, 5000, false, true},
        {"port=x\ndisable=Off\nenable system reset=no\n", -1, 5000, false, true},
        {"port=9\ndisable=on\n", -1, 5000, true, true},
    };
    kr7test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        kr7test::write_bytes(dir / "settings.ini", std::string("[RESETATOR]\n") + c.section);
        const ResetatorSettings settings = ResetatorSettings::Read((dir / "settings.ini").wstring());
        EXPECT_EQ(settings.disable, c.disable);
        EXPECT_EQ(settings.enableSystemReset, c.systemReset);
        EXPECT_EQ(settings.baud, 115200);
        // The device can be null here because only HoldTime and Port are asked and nothing is
        // opened.
        const Resetator resetator(L"R", settings, nullptr, -1, history);
        EXPECT_EQ(resetator.HoldTime(), c.hold);
        EXPECT_EQ(resetator.Port(), c.port); // a disabled resetter has none
    }
}

} // namespace
