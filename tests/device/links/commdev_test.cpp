/*
 * Checks the two kinds of communication device, one over the FTDI driver and one over a serial
 * port, through the same sequence of Open, Write, Read and Close. The FTDI tests talk to a
 * simulated board, and the serial tests to a pseudo-terminal whose other end the test holds. Both
 * kinds keep the first failure as their status, and later calls fail without replacing it. An FTDI
 * device needs a new Open to recover. A read reports its byte count separately from success, so
 * callers have to look at both.
 */
#include "device/links/commdev.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "device/links/ftdidriver.h"
#include "engine/sources/boardcommand.h"
#include "kr7_test_paths.h"
#include "platform/sys/serialport.h"
#include "platform/sys/winerror.h"
#include "tests/support/boardsim_control.h"

namespace
{

// Each test starts with one simulated board. The devices are locals of the test bodies, so they
// are destroyed before TearDown counts the handles, and a device that leaks its handle fails
// there.
class CommDevFtdiTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        FtdiDriver::Load(KR7_BOARDSIM_PATH);
        ASSERT_TRUE(FtdiDriver::IsLoaded());
        sim_.reset(1);
        sim_.setPace(0);
    }
    void TearDown() override
    {
        EXPECT_EQ(sim_.openHandles(), 0);
        FtdiDriver::Unload();
    }

    BoardSimControl sim_;
};

TEST_F(CommDevFtdiTest, ExchangesPacketsWithTheDevice)
{
    {
        // The inner block ends the device's life before the handles are counted, so the count
        // tests the destructor and not an explicit Close.
        CommDevFtdi dev;
        ASSERT_TRUE(dev.Open("KR7"));
        EXPECT_EQ(dev.GetName(), "KR7");
        EXPECT_TRUE(dev.SetTimeouts(1000, 1000));
        EXPECT_TRUE(dev.SetLatencyTimer(7));
        // The value is read from the simulator, which shows that it reached the board and was not
        // just stored in the device object.
        EXPECT_EQ(sim_.latency(0), 7);
        const boardlink::Packet query = boardlink::MakeCommand(boardlink::CMD_IDENTITY);
        uint32_t count = 0;
        ASSERT_TRUE(dev.Write(query.data(), query.size(), count));
        EXPECT_EQ(count, query.size());
        uint8_t answer[62] = {};
        ASSERT_TRUE(dev.Read(answer, sizeof answer, count));
        EXPECT_EQ(count, sizeof answer);
        EXPECT_EQ(boardlink::CheckAnswer(boardlink::CMD_IDENTITY, answer, sizeof answer, true),
                  boardlink::ANSWER_OK);
        EXPECT_TRUE(dev.IsOk());
    }
    // The destructor closed the device.
    EXPECT_EQ(sim_.openHandles(), 0);
}

TEST_F(CommDevFtdiTest, FailedOpenKeepsTheStatus)
{
    CommDevFtdi dev;
    EXPECT_FALSE(dev.Open("NO SUCH DEVICE"));
    EXPECT_EQ(dev.GetStatus(), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(dev.GetErrorText(), "FT_DEVICE_NOT_FOUND");
    uint8_t byte = 0;
    // Starts at a value other than 0, so the check below proves that a failed read clears the
    // count.
    uint32_t count = 7;
    EXPECT_FALSE(dev.Read(&byte, 1, count));
    EXPECT_EQ(count, 0u);
    // The read had no handle to work with, yet the reason of the failed open is still there: a
    // later failure does not overwrite it.
    EXPECT_EQ(dev.GetStatus(), FT_DEVICE_NOT_FOUND);
}

TEST_F(CommDevFtdiTest, AfterAFailedWriteNothingReachesTheDriver)
{
    CommDevFtdi dev;
    ASSERT_TRUE(dev.Open("KR7"));
    const boardlink::Packet query = boardlink::MakeCommand(boardlink::CMD_STATE);
    uint32_t count = 0;
    ASSERT_TRUE(dev.Write(query.data(), query.size(), count)); // an answer is waiting now
    sim_.setIoError(0, 1);
    EXPECT_FALSE(dev.Write(query.data(), query.size(), count));
    // The fault is lifted again, so whatever fails from here on fails because of the status the
    // device kept, not because of the driver.
    sim_.setIoError(0, 0);

    uint8_t answer[62] = {};
    // An answer to the first query is waiting, so this read would succeed if it were passed on to
    // the driver.
    EXPECT_FALSE(dev.Read(answer, sizeof answer, count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(dev.SetLatencyTimer(9));
    EXPECT_NE(sim_.latency(0), 9);
    EXPECT_EQ(dev.GetErrorText(), "FT_IO_ERROR");
    // The commands the board saw: only the first query.
    EXPECT_EQ(sim_.commands(0, nullptr, 0), 1);

    // Opening again is the way out.
    ASSERT_TRUE(dev.Open("KR7"));
    EXPECT_TRUE(dev.IsOk());
    EXPECT_TRUE(dev.Write(query.data(), query.size(), count));
}

TEST_F(CommDevFtdiTest, WithoutTheDriverNothingOpens)
{
    // The device must cope with entry points that are not bound: open and write report failure
    // instead of calling through them.
    FtdiDriver::Unload();
    CommDevFtdi dev;
    EXPECT_FALSE(dev.Open("KR7"));
    EXPECT_FALSE(dev.IsOk());
    uint32_t count = 0;
    EXPECT_FALSE(dev.Write("x", 1, count));
}

// With no earlier error to keep, the missing handle itself becomes the status, unlike after a
// failed open, where FT_DEVICE_NOT_FOUND stays.
TEST(CommDevFtdiStatus, ReadingWithoutADeviceFails)
{
    // Never opened: reading without a handle leaves FT_INVALID_HANDLE.
    CommDevFtdi dev;
    uint8_t byte = 0;
    uint32_t count = 0;
    EXPECT_FALSE(dev.Read(&byte, 1, count));
    EXPECT_EQ(dev.GetErrorText(), "FT_INVALID_HANDLE");
}

// A pseudo-terminal pair: the test plays the device on the master side.
class CommDevSerialTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char name[256] = {};
        // openpty opens both ends and gives the path of the slave side, which the device under
        // test opens a second time by name. Keeping slave_ open means the master does not see a
        // hang-up when the device closes its own end.
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        path_ = name;
    }
    void TearDown() override
    {
        close(slave_);
        close(master_);
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

TEST_F(CommDevSerialTest, ReadsAndWritesThePort)
{
    CommDevSerial dev(200, 200);
    ASSERT_TRUE(dev.Open(path_));
    uint32_t count = 0;
    ASSERT_TRUE(dev.Write("ID;", 3, count));
    EXPECT_EQ(count, 3u);
    char got[8] = {};
    ASSERT_EQ(read(master_, got, 3), 3);
    EXPECT_EQ(std::string(got, 3), "ID;");

    // There is no line end after the semicolon. A terminal in its default line mode would hold
    // these bytes back, so the read below also depends on the port having been opened in raw mode.
    ASSERT_EQ(write(master_, "ACK;", 4), 4);
    char answer[4] = {};
    ASSERT_TRUE(dev.Read(answer, 4, count));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(answer, 4), "ACK;");

    // Nothing more comes: the read time-out passes with what came (nothing).
    ASSERT_TRUE(dev.Read(answer, 4, count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(dev.IsOk());
    EXPECT_TRUE(dev.Close());
}

TEST(CommDevSerial, MissingPortReportsTheSystemError)
{
    // The system's error for a missing path is turned into the Windows-style code, and the write
    // that follows fails without changing it.
    CommDevSerial dev;
    EXPECT_FALSE(dev.Open("/dev/kr7-no-such-port"));
    EXPECT_EQ(dev.GetStatus(), sys::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(dev.GetErrorText().empty());
    uint32_t count = 0;
    EXPECT_FALSE(dev.Write("x", 1, count));
    EXPECT_EQ(dev.GetStatus(), sys::ERROR_FILE_NOT_FOUND);
}

TEST(CommDevSerial, PortNumberNamesTheDevice)
{
    // Port numbers start at 1 and ttyS numbers at 0, so port 3 is ttyS2 unless the environment
    // variable names another device. It is cleared first so that the caller's environment cannot
    // decide the result, and cleared last so that it does not reach later tests.
    unsetenv("KR7_COM3");
    EXPECT_EQ(sys::com_port_path(3), "/dev/ttyS2");
    setenv("KR7_COM3", "/dev/ttyUSB0", 1);
    EXPECT_EQ(sys::com_port_path(3), "/dev/ttyUSB0");
    unsetenv("KR7_COM3");
}

} // namespace
