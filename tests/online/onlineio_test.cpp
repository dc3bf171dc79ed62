/*
 * Runs an online board against a simulated serial port and checks the commands it sends. A board
 * arms itself with INIT, RDY and WDT, then polls with TBI and passes the input bits to a callback;
 * an unhealthy module or an unexpected answer breaks this cycle, and the board arms again later.
 * It works on a thread of its own, so the tests wait for commands or log lines before they judge,
 * and the flags shared with the callbacks are atomic.
 */
#include "online/onlineio.h"

#include "device/links/serialcom.h"
#include "modules/conditions/serialportregistry.h"
#include "platform/sys/fakeclock.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/serialsim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace
{

using Commands = std::vector<std::string>;

constexpr int32_t kPort = 75;

class OnlineIoTest : public ::testing::Test
{
  protected:
    // Members are built before this body runs and destroyed after the destructor's body, so the
    // registry exists only while the clock and the simulated port do.
    OnlineIoTest() : scoped(clock) { SerialPortRegistry::Create(); }
    ~OnlineIoTest() override { SerialPortRegistry::Destroy(); }

    std::unique_ptr<OnlineIO> StartBoard(uint32_t index, const OnlineIoSettings& io)
    {
        auto board = std::make_unique<OnlineIO>(std::make_unique<SerialCmdDevice>());
        EXPECT_TRUE(board->Init(index, sys::SerialPortSettings{kPort, 115200}, io));
        // The callbacks refer to members of the fixture, so a board has to be stopped before the
        // test ends. An ICP fault makes the module unhealthy only when the board asks for such
        // faults to count.
        board->Attach([this](bool icpCounts) { return healthy && (!icpCounts || !icpFault); },
                      [this](uint32_t word, bool, const sys::FILETIME&, int32_t) { lastWord = word; });
        // Start comes last, so the thread finds its port settings and callbacks in place.
        board->Start();
        return board;
    }

    // Waits until the board sent the command `count` times.
    bool AwaitCount(const std::string& command, size_t count)
    {
        // Up to 10000 tries with a pause of 1 ms make a limit of at least ten seconds. The count
        // covers what was sent since the last ClearCommands.
        for (int i = 0; i < 10000; ++i) {
            const Commands sent = sim.Commands();
            if (static_cast<size_t>(std::count(sent.begin(), sent.end(), command)) >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    static void Stop(std::unique_ptr<OnlineIO>& board)
    {
        // The request lets the thread end by itself before the board is destroyed. Tests that
        // judge the last command read the record after this, when the board can add nothing more.
        board->RequestStop();
        board.reset();
    }

    MainLogCapture log;
    // Must stand before scoped, which is built from it and has to be destroyed first.
    sys::FakeClock clock;
    sys::ScopedClock scoped;
    // A poll is answered with input bits 5 and a second number 0; any other command is
    // acknowledged.
    kr7test::SerialSim sim{kPort, [](const std::string& c) {
                               return c == "TBI;" ? std::string("BIN:5,0;") : std::string("ACK;");
                           }};
    std::atomic<bool> healthy{true};
    std::atomic<bool> icpFault{false};
    std::atomic<uint32_t> lastWord{0};
};

TEST_F(OnlineIoTest, ArmsThenReadsInputsAndKeepsValuesOnlyWhenAsked)
{
    struct Case {
        bool keepVals;
        int32_t wdt;
        Commands first;
        const char* last;
    };
    // The WDT command carries the setting in hexadecimal: 10000 is 2710 and 600 is 258. With
    // keepVals the arming leaves out INIT, and the board sends WDT:0 as its last command when it
    // stops.
    const Case cases[] = {
        {false, 10000, {"INIT;", "RDY;", "WDT:2710;", "TBI;", "TBI;"}, "TBI;"},
        {true, 600, {"RDY;", "WDT:258;", "TBI;", "TBI;"}, "WDT:0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wdt);
        sim.ClearCommands();
        OnlineIoSettings io;
        io.keepVals = c.keepVals;
        io.wdt = c.wdt;
        auto board = StartBoard(0, io);
        // Both expected sequences end with two polls, so at least two must be on record before the
        // board is stopped.
        ASSERT_TRUE(AwaitCount("TBI;", 2));
        Stop(board);
        const Commands sent = sim.Commands();
        ASSERT_GE(sent.size(), c.first.size());
        EXPECT_EQ(Commands(sent.begin(), sent.begin() + static_cast<long>(c.first.size())), c.first);
        EXPECT_EQ(sent.back(), c.last);
        EXPECT_EQ(lastWord.load(), 5u);
    }
    EXPECT_EQ(log.Count("K5100_ONLINE_BOARD (COM75) IO: wdt=600, keepVals=1, turnOffWhenICPError=1"), 1);
}

// The engine starts its boards at every run of the measurement.
TEST_F(OnlineIoTest, ABoardStoppedAtTheEndOfARunStartsAgain)
{
    auto board = StartBoard(0, OnlineIoSettings{});
    ASSERT_TRUE(AwaitCount("TBI;", 1));
    board->RequestStop();
    // RequestStop only asks, so the test waits until the thread has ended before it calls Start
    // again.
    for (int i = 0; i < 10000 && board->IsAlive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(board->IsAlive());
    sim.ClearCommands();
    board->Start();
    EXPECT_TRUE(board->IsAlive());
    ASSERT_TRUE(AwaitCount("TBI;", 1));
    // The record was cleared between the runs, so this INIT belongs to the second one and shows
    // that the arming starts from the beginning.
    EXPECT_EQ(sim.Commands().front(), "INIT;");
    Stop(board);
}

TEST_F(OnlineIoTest, ArmingGoesOnOnlyOnAnAcknowledgement)
{
    struct Case {
        const char* refused;
        const char* reply;
        Commands sent;
    };
    // Anything but ACK ends the arming: an error, a NAK, and also a BIN answer, which is well
    // formed but belongs to a poll.
    const Case cases[] = {
        {"INIT;", "ERR:2;", {"INIT;"}},
        {"INIT;", "BIN:0,0;", {"INIT;"}},
        {"RDY;", "NAK;", {"INIT;", "RDY;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.refused) + " -> " + c.reply);
        sim.ClearCommands();
        sim.SetReply(
            [refused = std::string(c.refused), reply = std::string(c.reply)](const std::string& command) {
                return command == refused ? reply : std::string("ACK;");
            });
        auto board = StartBoard(0, OnlineIoSettings{});
        ASSERT_TRUE(sim.AwaitCommands(c.sent.size()));
        // Gives the board time to send a further command; without the pause, stopping it at once
        // could hide one that should not come.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Stop(board);
        const Commands sent = sim.Commands();
        ASSERT_GE(sent.size(), c.sent.size());
        // The refused command ends the arming; the board waits for the port.
        EXPECT_EQ(Commands(sent.begin(), sent.begin() + static_cast<long>(c.sent.size())), c.sent);
        // WDT is the step after RDY, so none of the three refusals may let it through.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string("WDT:2710;")), 0);
    }
}

TEST_F(OnlineIoTest, AnUnhealthyModuleDropsTheSystemRelayOnceAndHealthReArms)
{
    auto board = StartBoard(0, OnlineIoSettings{});
    ASSERT_TRUE(AwaitCount("TBI;", 1));
    icpFault = true; // counts: "turn off when icp error" is on
    // 7d00 is 32000 in hexadecimal. This value tells the drop of the relay apart from the 2710
    // sent when arming.
    ASSERT_TRUE(AwaitCount("WDT:7d00;", 1));
    // The pause gives stray commands time to appear before the record is measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const size_t whileOff = sim.Commands().size();
    icpFault = false;
    // The first WDT:2710 came from the start, so a second one proves that the board armed again.
    ASSERT_TRUE(AwaitCount("WDT:2710;", 2));
    ASSERT_TRUE(AwaitCount("TBI;", 2));
    Stop(board);

    const Commands sent = sim.Commands();
    const auto off = std::find(sent.begin(), sent.end(), std::string("WDT:7d00;"));
    ASSERT_NE(off, sent.end());
    // The size was taken after the pause, so when the command that drops the relay is the last of
    // that many, nothing followed it in the meantime.
    EXPECT_EQ(off + 1, sent.begin() + static_cast<long>(whileOff)); // nothing while off
    // Recovery repeats RDY and WDT but not INIT, which is why INIT is counted once for the whole
    // run.
    EXPECT_EQ(Commands(off + 1, off + 4), (Commands{"RDY;", "WDT:2710;", "TBI;"}));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string("INIT;")), 1);
    EXPECT_EQ(log.Count("K5100_ONLINE_BOARD (COM75): System relay is going off."), 1);
    EXPECT_EQ(log.Count("K5100_ONLINE_BOARD (COM75): System relay is going on."), 1);
}

TEST_F(OnlineIoTest, IcpFaultsCountOnlyWhenConfigured)
{
    OnlineIoSettings io;
    io.turnOffWhenIcpError = false;
    icpFault = true;
    auto board = StartBoard(0, io);
    // Three polls with the fault present from the start show that the board goes on working.
    ASSERT_TRUE(AwaitCount("TBI;", 3));
    Stop(board);
    EXPECT_EQ(log.Count("System relay is going off."), 0);
}

TEST_F(OnlineIoTest, SecondBoardShiftsItsInputsAndBadRepliesGiveThePortBack)
{
    sim.SetReply(
        [](const std::string& c) { return c == "TBI;" ? std::string("BIN:3,1;") : std::string("ACK;"); });
    auto board = StartBoard(2, OnlineIoSettings{});
    ASSERT_TRUE(AwaitCount("TBI;", 1));
    // The command is on record before its answer reaches the callback, so the word needs a wait of
    // its own.
    for (int i = 0; i < 1000 && lastWord != 0x30u; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The board with index 2 shifts its inputs up by four bits, so 3 becomes 0x30. The second
    // number of the reply, 1 here, causes the reset message.
    EXPECT_EQ(lastWord.load(), 0x30u);
    EXPECT_GE(log.Count("OnlineIO: reset input"), 1);
    EXPECT_EQ(board->Name(), L"K5100_ONLINE_BOARD_2 (COM75)");

    // The first reply lacks its second number and the other is an error instead of inputs; both
    // must be refused.
    for (const char* reply : {"BIN:3;", "ERR:5;"}) {
        SCOPED_TRACE(reply);
        sim.SetReply(
            [reply](const std::string& c) { return c == "TBI;" ? std::string(reply) : std::string("ACK;"); });
        // Refused, then the port is reserved again and the board re-armed.
        const std::string refused = std::string("UNEXPECTED ANSWER TBI; -> ") + reply;
        for (int i = 0; i < 10000 && log.Count(refused) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GE(log.Count(refused), 1);
        // Cleared after the refusal is logged, so the RDY awaited next cannot be the one from the
        // first arming.
        sim.ClearCommands();
        ASSERT_TRUE(AwaitCount("RDY;", 1));
    }
    Stop(board);
}

TEST(OnlineIoBoards, SectionsGiveNoneOneOrTwoBoards)
{
    struct Case {
        const char* ini;
        std::vector<uint32_t> indexes;
        std::vector<int32_t> ports;
    };
    // A lone board has index 0, while two boards count 1 and 2. Port -1 in the first section means
    // no boards at all, even if the second names a port, and a second section with the same port
    // as the first adds none.
    const Case cases[] = {
        {"[ONLINE BOARD]\nport=-1\n[ONLINE BOARD 2]\nport=4\n", {}, {}},
        {"[ONLINE BOARD]\nport=3\n[ONLINE BOARD 2]\nport=3\n", {0}, {3}},
        {"[ONLINE BOARD]\nport=3\n", {0}, {3}},
        {"[ONLINE BOARD]\nport=3\nwdt=500\nkeep vals=1\nturn off when icp error=2\n[ONLINE BOARD "
         "2]\nport=4\n",
         {1, 2},
         {3, 4}},
    };
    kr7test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        kr7test::write_bytes(dir / "settings.ini", c.ini);
        const auto boards = LoadOnlineIoBoards((dir / "settings.ini").wstring());
        ASSERT_EQ(boards.size(), c.indexes.size());
        for (size_t i = 0; i < boards.size(); ++i) {
            EXPECT_EQ(boards[i].index, c.indexes[i]);
            EXPECT_EQ(boards[i].com.port, c.ports[i]);
        }
        if (boards.size() == 2) {
            // The second board takes the first one's IO settings; 2 is no bool.
            EXPECT_EQ(boards[1].io.ToString(), L"wdt=500, keepVals=1, turnOffWhenICPError=1");
        }
    }
}

} // namespace
