/*
 * Checks the text commands a multiplexer sends over a simulated serial port when it switches
 * position. A first switch sends INIT, then the position, then the coupling of four channels;
 * later switches send the position and only the couplings that changed. With more than one board
 * the coupling is left out. A refused command ends the switch at once, and the next switch begins
 * again from INIT with nothing remembered.
 */
#include "device/links/multiplexer.h"

#include "device/instrument/instrumentsettings.h"
#include "modules/conditions/serialportregistry.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/serialsim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Commands = std::vector<std::string>;
using Icp = std::array<uint8_t, Multiplexer::kAcChannels>;

// The simulator and the multiplexer must name the same port to reach each other.
constexpr int32_t kMuxPort = 73;

class MultiplexerTest : public ::testing::Test
{
  protected:
    // The registry is created after the members and destroyed before them, so sim and mux must not
    // need it while they are built or torn down. A port is first needed at a switch, when the
    // registry exists.
    MultiplexerTest() { SerialPortRegistry::Create(); }
    ~MultiplexerTest() override { SerialPortRegistry::Destroy(); }

    // The commands one switch sent.
    Commands SwitchAndTake(int32_t position, int32_t boards, const Icp& icp, bool expected = true)
    {
        // Clearing first means that the returned list holds this switch's commands only, even when
        // the switch fails part of the way.
        sim.ClearCommands();
        EXPECT_EQ(mux.Switch(position, boards, icp), expected);
        return sim.Commands();
    }

    MainLogCapture log;
    kr7test::SerialSim sim{kMuxPort, kr7test::ack_all};
    Multiplexer mux{sys::SerialPortSettings{kMuxPort, 115200}};
};

TEST_F(MultiplexerTest, FirstSwitchInitialisesAndSendsEveryChannelThenOnlyChanges)
{
    // The second number of MPX is the position with its eight bits inverted, in hexadecimal: 0
    // gives ff and 5 gives fa. A channel's ACDC value is the opposite of its ICP value, and the
    // one going to 0 is sent first, so the two are never both sent as 1 at one time.
    EXPECT_EQ(SwitchAndTake(0, 1, {1, 0, 1, 0}),
              (Commands{"INIT;", "MPX:0,ff;", "ACDC:0,0;", "ICP:0,1;", "ICP:1,0;", "ACDC:1,1;", "ACDC:2,0;",
                        "ICP:2,1;", "ICP:3,0;", "ACDC:3,1;"}));
    EXPECT_TRUE(mux.IsInitialised());
    EXPECT_EQ(SwitchAndTake(5, 1, {1, 0, 1, 0}), (Commands{"MPX:5,fa;"}));
    // Channel 0 from set to clear, channel 1 from clear to set.
    EXPECT_EQ(SwitchAndTake(1, 1, {0, 1, 1, 0}),
              (Commands{"MPX:1,fe;", "ICP:0,0;", "ACDC:0,1;", "ACDC:1,0;", "ICP:1,1;"}));
}

TEST_F(MultiplexerTest, WithSeveralBoardsTheCouplingIsNeverSent)
{
    // All four coupling values change between the two switches, and still nothing but the position
    // is sent.
    EXPECT_EQ(SwitchAndTake(3, 2, {1, 1, 1, 1}), (Commands{"INIT;", "MPX:3,fc;"}));
    EXPECT_EQ(SwitchAndTake(4, 2, {0, 0, 0, 0}), (Commands{"MPX:4,fb;"}));
}

TEST_F(MultiplexerTest, ErrorCodeOneAcknowledgesTheCouplingOnly)
{
    sim.SetReply([](const std::string& command) {
        return command.rfind("ACDC", 0) == 0 || command.rfind("ICP", 0) == 0 ? std::string("ERR:1;")
                                                                             : std::string("ACK;");
    });
    // The ten commands are INIT, the position and two for each of the four channels. All were
    // sent, so the ERR:1 replies did not end the switch.
    EXPECT_EQ(SwitchAndTake(0, 1, {0, 0, 0, 0}).size(), 10u);
    EXPECT_TRUE(mux.IsInitialised());
    sim.SetReply([](const std::string&) { return std::string("ERR:1;"); });
    // The same reply to a position command is a real refusal, so the switch fails.
    EXPECT_EQ(SwitchAndTake(1, 1, {0, 0, 0, 0}, false), (Commands{"MPX:1,fe;"}));
}

TEST_F(MultiplexerTest, AFailedSwitchStartsOverWithInit)
{
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> reply;
        Commands sent;
    };
    // The cases fail at INIT, at the position and at the second coupling command. The list in each
    // one ends with the refused command, as nothing may follow it.
    const Case cases[] = {
        {"init refused", [](const std::string&) { return std::string("ERR:2;"); }, {"INIT;"}},
        {"garbage to the position",
         [](const std::string& c) { return c == "INIT;" ? std::string("ACK;") : std::string("?x;"); },
         {"INIT;", "MPX:2,fd;"}},
        {"coupling refused with code 4",
         [](const std::string& c) {
             return c.rfind("ICP", 0) == 0 ? std::string("ERR:4;") : std::string("ACK;");
         },
         {"INIT;", "MPX:2,fd;", "ACDC:0,0;", "ICP:0,1;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new multiplexer for each case, so that its first switch has to begin with INIT.
        Multiplexer fresh{sys::SerialPortSettings{kMuxPort, 115200}};
        sim.SetReply(c.reply);
        sim.ClearCommands();
        EXPECT_FALSE(fresh.Switch(2, 1, {1, 1, 1, 1}));
        EXPECT_EQ(sim.Commands(), c.sent);
        EXPECT_FALSE(fresh.IsInitialised());
        // The port is free again (code 4 kept it only until the switch ended).
        sim.SetReply(kr7test::ack_all);
        sim.ClearCommands();
        EXPECT_TRUE(fresh.Switch(2, 1, {1, 1, 1, 1}));
        EXPECT_EQ(sim.Commands().front(), "INIT;");
        // All ten commands are sent again. In the last case ACDC:0,0 had already been
        // acknowledged, but after a failure the state of the channels counts as unknown.
        EXPECT_EQ(sim.Commands().size(), 10u);
    }
}

TEST_F(MultiplexerTest, CreatedOnlyForAPortAboveZero)
{
    MultiplexerSettings& settings = GlobalMultiplexerSettings();
    // The settings are global to the process, so they are copied here and put back at the end. The
    // checks between are non-fatal, so a failing one does not skip that.
    const MultiplexerSettings saved = settings;
    for (const int32_t port : {-1, 0}) {
        settings.port = port;
        EXPECT_FALSE(Multiplexer::IsConfigured());
        EXPECT_EQ(Multiplexer::Create(), nullptr);
    }
    settings.port = kMuxPort;
    EXPECT_NE(Multiplexer::Create(), nullptr);
    settings = saved;
}

} // namespace
