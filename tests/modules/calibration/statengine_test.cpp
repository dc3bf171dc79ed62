#include "modules/calibration/statengine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "device/instrument/modulsettings.h"
#include "device/links/ftdidriver.h"
#include "engine/sources/boardtable.h"
#include "kr7_test_paths.h"
#include "tests/support/boardsim_control.h"

namespace
{

class StatEngineTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        FtdiDriver::Load(KR7_BOARDSIM_PATH);
        ASSERT_TRUE(FtdiDriver::IsLoaded());
        sim.reset(1);
        sim.setPace(0);
        BoardTable::Clear();
        modul.sourceKind = SOURCE_BOARD;
    }
    void TearDown() override
    {
        EXPECT_EQ(sim.openHandles(), 0);
        FtdiDriver::Unload();
    }

    // Runs until the engine's thread ended by itself.
    static void RunToEnd(TestStatRun& run)
    {
        ASSERT_TRUE(run.Start());
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (run.IsRunning() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_FALSE(run.IsRunning());
        run.Tick();
    }

    std::vector<uint8_t> Commands()
    {
        uint8_t codes[256];
        const int32_t n = sim.commands(0, codes, 256);
        return std::vector<uint8_t>(codes, codes + std::max(n, 0));
    }

    BoardSimControl sim;
    ModulSettings modul;
};

TEST_F(StatEngineTest, ReadsTheWordsAndLeavesTheModeAfterAFailedRead)
{
    TestStatRun run(&modul);
    run.SetParams({0x101, 0.0f}); // only the low byte counts: mode on
    EXPECT_EQ(run.Values().count, 0u);
    // The simulated board answers each statistics command once: the first
    // poll reads the words, the second finds nothing.
    RunToEnd(run);
    EXPECT_EQ(run.Values().count, 1u);
    // The simulated board's defaults: 25 Hz, 7.40 V, 35.0 and 22.0 °C.
    EXPECT_EQ(run.Values().a, 503316u);
    EXPECT_EQ(run.Values().b, 56722);
    EXPECT_EQ(run.Values().c, 15408);
    EXPECT_EQ(run.Values().d, 14758);
    EXPECT_EQ(run.Engine().GetErrorText(), "Error while reading values.");
    const std::vector<uint8_t> commands = Commands();
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[commands.size() - 2], 0x09); // statistics off
    EXPECT_EQ(commands.back(), 0xDD);               // and the stream stopped
}

TEST_F(StatEngineTest, AFailedStartEndsWithoutTheStopCommand)
{
    // The board does not take the statistics command: the run ends with
    // its error and sends no further statistics command (before, the stop
    // command followed) and no stream stop.
    sim.failWrites(0, 0x09, 1);
    TestStatRun run(&modul);
    RunToEnd(run);
    EXPECT_EQ(run.Engine().GetErrorText(), "Error while starting.");
    EXPECT_EQ(run.Values().count, 0u);
    const std::vector<uint8_t> commands = Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), uint8_t{0x09}), 0);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), uint8_t{0xDD}), 0);
}

TEST_F(StatEngineTest, AMissingBoardEndsAtOnceWithoutCommands)
{
    sim.setPresent(0, 0);
    TestStatRun run(&modul);
    RunToEnd(run);
    EXPECT_EQ(run.Engine().GetErrorText(), "Error while connecting.");
    EXPECT_EQ(run.Values().count, 0u);
    EXPECT_TRUE(Commands().empty());
}

} // namespace
