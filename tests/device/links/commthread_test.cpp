/*
 * Checks how a packet thread's transfer calls turn device results into a stop and an error text.
 * The thread borrows a device, is marked as running, and its methods are then called straight from
 * the test. A failed transfer clears the running mark and stores a message. The first message is
 * kept even if the thread is marked as running again, and a thread that is already stopped stores
 * none.
 */
#include "device/links/commthread.h"

#include <gtest/gtest.h>

#include "device/links/commdev.h"
#include "device/links/ftdidriver.h"
#include "engine/sources/boardcommand.h"
#include "kr7_test_paths.h"
#include "tests/support/boardsim_control.h"

namespace
{

// The transfers of a packet thread against the simulated board, which
// answers at once and sends nothing unasked (an empty read is a time-out).
class CommThreadTest : public ::testing::Test
{
  protected:
    // The order counts: the driver must be loaded before the device can open, and the thread gets
    // its device before it is marked as running.
    void SetUp() override
    {
        FtdiDriver::Load(KR7_BOARDSIM_PATH);
        ASSERT_TRUE(FtdiDriver::IsLoaded());
        sim_.reset(1);
        ASSERT_TRUE(dev_.Open("KR7"));
        thread_.SetDevice(&dev_);
        thread_.SetRunning(true);
    }
    void TearDown() override
    {
        // Closed by hand, because the device's own destructor runs only after TearDown, when the
        // driver is already unloaded.
        dev_.Close();
        FtdiDriver::Unload();
    }

    // An assertion in a helper leaves only the helper, so a test goes on after a failed write and
    // fails at its next check.
    void Ask(uint8_t command)
    {
        const boardlink::Packet packet = boardlink::MakeCommand(command);
        ASSERT_TRUE(thread_.WriteExact(packet.data(), packet.size()));
    }

    BoardSimControl sim_;
    CommDevFtdi dev_;
    CommThread thread_;
};

TEST_F(CommThreadTest, ReadAllCollectsAnAnswer)
{
    Ask(boardlink::CMD_IDENTITY);
    uint8_t answer[62] = {};
    // The whole answer fits the 62 bytes asked for, so the call ends without an empty read, and
    // the thread keeps running with no error.
    EXPECT_TRUE(thread_.ReadAll(answer, sizeof answer));
    EXPECT_EQ(answer[0], boardlink::CMD_IDENTITY);
    EXPECT_TRUE(thread_.IsRunning());
    EXPECT_TRUE(thread_.GetError().empty());
}

TEST_F(CommThreadTest, ReadAllStopsOnAnEmptyRead)
{
    Ask(boardlink::CMD_IDENTITY);
    uint8_t answer[100] = {}; // 62 come, then nothing
    // ReadAll keeps reading until the buffer is full. After 62 of 100 bytes the next read brings
    // nothing, which ends it as a time-out and stops the thread.
    EXPECT_FALSE(thread_.ReadAll(answer, sizeof answer));
    EXPECT_EQ(thread_.GetError(), L"Receive timeout");
    EXPECT_FALSE(thread_.IsRunning());
}

TEST_F(CommThreadTest, ShortReadIsATimeout)
{
    Ask(boardlink::CMD_STATE);
    uint8_t answer[64] = {};
    // ReadExact wants all its bytes from the transfer: fewer than the 64 asked for is already an
    // error, with a text different from ReadAll's.
    EXPECT_FALSE(thread_.ReadExact(answer, sizeof answer));
    EXPECT_EQ(thread_.GetError(), L"Error read timeout");
}

TEST_F(CommThreadTest, DeviceFailureAddsTheDriverText)
{
    sim_.setIoError(0, 1);
    uint8_t answer[62] = {};
    EXPECT_FALSE(thread_.ReadExact(answer, sizeof answer));
    // A device fault gives the thread's own text, a line end and the driver's name for the status.
    // A time-out has no such second line, since the device status is still good.
    EXPECT_EQ(thread_.GetError(), L"Error read\nFT_IO_ERROR");
    sim_.setIoError(0, 0);
}

TEST_F(CommThreadTest, FirstFailureWins)
{
    sim_.setIoError(0, 1);
    EXPECT_FALSE(thread_.WriteText("abc"));
    // Stopped: a second failure changes nothing, even on a running thread
    // started again, since the first error is kept.
    thread_.FailPlain(L"second");
    EXPECT_EQ(thread_.GetError(), L"Error write\nFT_IO_ERROR");
    thread_.SetRunning(true);
    thread_.FailPlain(L"third");
    EXPECT_EQ(thread_.GetError(), L"Error write\nFT_IO_ERROR");
    // The third failure stopped the thread again although its text was dropped: stopping and
    // storing the message are separate effects.
    EXPECT_FALSE(thread_.IsRunning());
    sim_.setIoError(0, 0);
}

TEST_F(CommThreadTest, StoppedThreadKeepsNoError)
{
    thread_.SetRunning(false);
    // A failure that turns up after the stop is ignored, so an ordinary stop does not end up
    // looking like an error.
    thread_.FailPlain(L"late");
    EXPECT_TRUE(thread_.GetError().empty());
    // ReadAll does nothing once stopped.
    uint8_t answer[4] = {};
    EXPECT_FALSE(thread_.ReadAll(answer, sizeof answer));
    EXPECT_TRUE(thread_.GetError().empty());
}

TEST_F(CommThreadTest, DrainEmptiesWhatIsWaiting)
{
    // Two answers are left waiting, so draining has to go on past the first one.
    Ask(boardlink::CMD_IDENTITY);
    Ask(boardlink::CMD_STATE);
    thread_.Drain();
    uint8_t byte = 0;
    uint32_t count = 1;
    // A plain Read that finds nothing succeeds with a count of 0, which replaces the 1 set above.
    // Neither it nor Drain records a time-out, unlike ReadAll.
    EXPECT_TRUE(thread_.Read(&byte, 1, count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(thread_.GetError().empty());
}

} // namespace
