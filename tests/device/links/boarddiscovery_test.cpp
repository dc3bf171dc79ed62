/*
 * Looks for boards in a simulated FTDI driver and checks what an instrument makes of the result.
 * DiscoverBoards tries the board numbers from 0 up until one does not answer, and reads the
 * multiplexer's positions from the settings file. ApplyDiscoveredBoards then gives the instrument
 * one module for each pair of board and position. The driver is shared by the whole process, so
 * the fixture loads the simulator before a test and unloads it afterwards.
 */
#include "device/links/boarddiscovery.h"

#include <gtest/gtest.h>

#include <string>

#include "device/links/ftdidriver.h"
#include "kr7_test_paths.h"
#include "platform/sys/codepage.h"
#include "tests/support/boardsim_control.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"

namespace
{

class BoardDiscoveryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Discovery goes through the loaded driver, so the simulator must be in place first. A
        // failed assertion here keeps the test body from running.
        FtdiDriver::Load(KR7_BOARDSIM_PATH);
        ASSERT_TRUE(FtdiDriver::IsLoaded());
    }
    void TearDown() override
    {
        // Puts the simulator back to one board, so the number chosen by one test does not stay
        // behind for the next.
        sim_.reset(1);
        FtdiDriver::Unload();
    }
    // The settings file with an external multiplexer on `port`.
    std::wstring Settings(const std::string& multiplexer)
    {
        // The same file is rewritten on each call, so only the settings written last can be read
        // back.
        const auto file = dir_.path() / "KR7.cfg";
        fstest::put(file, multiplexer);
        return fstest::W(file);
    }

    BoardSimControl sim_;
    kr7test::TempDir dir_;
    MainLogCapture log_;
};

// Modules are boards times positions, with at least one of each: 2 boards at 4 positions give 8
// modules, while no board at all still gives one. A position count of 0, or one given with port 0,
// is taken as 1.
TEST_F(BoardDiscoveryTest, CountsTheBoardsThatAnswerAndGivesTheInstrumentItsModules)
{
    struct Case {
        int32_t present;      // boards the simulator holds
        const char* settings; // the multiplexer's section
        size_t boards;
        uint32_t positions;
        uint32_t modules;
    };
    const Case cases[] = {
        {0, "", 0, 1, 1}, // no board: one module plays a record or the demo
        {1, "", 1, 1, 1},
        {2, "", 2, 1, 2},
        {3, "", 3, 1, 3},
        // Positions count only with a multiplexer on a port.
        {2, "[MULTIPLEXER]\r\nport=3\r\npositions=4\r\n", 2, 4, 8},
        {2, "[MULTIPLEXER]\r\nport=0\r\npositions=4\r\n", 2, 1, 2},
        {1, "[MULTIPLEXER]\r\nport=3\r\npositions=0\r\n", 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.present) + " boards, settings " + c.settings);
        sim_.reset(c.present);
        const DiscoveredBoards found = DiscoverBoards(Settings(c.settings));
        // This must be fatal, since the loop below takes the serial numbers by index.
        ASSERT_EQ(found.boards.size(), c.boards);
        EXPECT_EQ(found.positions, c.positions);
        for (size_t b = 0; b < found.boards.size(); ++b)
            EXPECT_EQ(found.boards[b].serialNumber, L"KR7SIM0" + std::to_wstring(b));

        Instrument instrument(SystemMachineFacts(kr7test::fixture("machine").string()));
        ApplyDiscoveredBoards(instrument, found);
        EXPECT_EQ(instrument.GetModulCount(), c.modules);
        EXPECT_EQ(instrument.HasBoards(), c.boards > 0);
        // Every module brings four AC channels, so 8 modules have 32.
        EXPECT_EQ(instrument.GetAcChannelCount(), 4 * c.modules);
        // Module j is board j mod B at position j / B.
        const uint32_t boards = c.boards > 0 ? static_cast<uint32_t>(c.boards) : 1;
        // The boards vary fastest: with 2 boards, module 5 is board 1 at position 2. With no board
        // the divisor is 1, which avoids a division by zero and leaves module 0 on board 0.
        for (uint32_t j = 0; j < c.modules; ++j) {
            EXPECT_EQ(instrument.GetModul(j)->boardNumber, j % boards);
            EXPECT_EQ(instrument.GetModul(j)->mpxPosition, j / boards);
        }
    }
}

TEST_F(BoardDiscoveryTest, StopsAtTheFirstBoardNumberThatDoesNotAnswer)
{
    sim_.reset(3);
    // Board 1 is taken out while boards 0 and 2 stay. Only board 0 is found, because the gap ends
    // the search and board 2 is not tried.
    sim_.setPresent(1, 0);
    const DiscoveredBoards found = DiscoverBoards(Settings(""));
    ASSERT_EQ(found.boards.size(), 1u);
    EXPECT_EQ(log_.Count("Board discovery: no board KR7_1"), 1);
    // Every board it opened is closed again, for the board source to open.
    EXPECT_EQ(sim_.openHandles(), 0);
}

TEST_F(BoardDiscoveryTest, WithoutADriverThereAreNoBoards)
{
    // The fixture unloads again in TearDown, which is harmless because unloading an unloaded
    // driver does nothing.
    FtdiDriver::Unload();
    EXPECT_TRUE(DiscoverBoards(Settings("")).boards.empty());
    EXPECT_EQ(log_.Count("Board discovery: no driver, no boards"), 1);
}

} // namespace
