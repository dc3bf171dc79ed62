/*
 * Exercises the serial port functions on a pseudo-terminal: what a test writes to the master end
 * arrives at the descriptor that open_serial returned. The time-out runs on a fake clock, and the
 * settings are loaded from and saved to an INI file in a temporary directory.
 */
#include "platform/sys/serialport.h"

#include "platform/sys/fakeclock.h"
#include "platform/sys/winerror.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace
{

// The program's end of a pseudo-terminal, opened as a serial port.
class SerialPortTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        int slave = -1;
        char name[256] = {};
        // The slave descriptor is closed at once, as just its name is needed: open_serial opens
        // that end anew.
        ASSERT_EQ(openpty(&master_, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        fd_ = sys::open_serial(name);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override
    {
        sys::close_serial(fd_);
        ::close(master_);
    }

    int master_ = -1;
    int fd_ = -1;
};

TEST_F(SerialPortTest, OnlyKnownLineSpeedsAreSet)
{
    for (const int32_t baud : {9600, 115200, 921600})
        EXPECT_TRUE(sys::set_serial_baud(fd_, baud)) << baud;
    for (const int32_t baud : {0, -1, 12345}) {
        EXPECT_FALSE(sys::set_serial_baud(fd_, baud)) << baud;
        EXPECT_EQ(sys::GetLastError(), sys::ERROR_INVALID_PARAMETER);
    }
}

TEST_F(SerialPortTest, ByteReadWaitsOnTheProgramsClock)
{
    // No newline follows the byte, so a terminal left in line mode would hold it back and the read
    // would not return it.
    ASSERT_EQ(::write(master_, "A", 1), 1);
    uint8_t byte = 0;
    ASSERT_EQ(sys::read_serial_byte(fd_, byte, 3000), 1);
    EXPECT_EQ(byte, 'A');

    sys::FakeClock clock;
    sys::ScopedClock scoped(clock);
    // Start values that differ from a time-out's 0 and 0, so an unfinished read can be told apart.
    std::atomic<int> result{-2};
    std::atomic<uint32_t> error{99};
    const size_t before = sys::clock_waiter_count();
    std::thread reader([&] {
        uint8_t none = 0;
        result = sys::read_serial_byte(fd_, none, 3000);
        error = sys::GetLastError();
    });
    // Time may move once the reader waits; advanced earlier, the 2999 ms would not count towards
    // its 3000.
    ASSERT_TRUE(sys::FakeClock::await_waiters(before + 1));
    clock.advance(2999);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(result, -2); // still waiting
    clock.advance(1);
    reader.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error.load(), 0u); // a time-out, not a failure
}

TEST(SerialPortSettings, LoadKeepsWhatIsMissingOrNotANumber)
{
    kr7test::TempDir dir;
    const std::wstring ini = (dir / "settings.ini").wstring();
    {
        std::ofstream out(dir / "settings.ini");
        out << "[MULTIPLEXER]\nport=5\nbaud=fast\n[TEMPERATURE BOARD]\nbaud=9600\n";
    }
    sys::SerialPortSettings mux;
    mux.Load(ini, L"MULTIPLEXER");
    EXPECT_EQ(mux.ToString(), L"port=5, baud=115200");
    sys::SerialPortSettings temp;
    temp.Load(ini, L"TEMPERATURE BOARD");
    EXPECT_EQ(temp.ToString(), L"port=-1, baud=9600");

    // Saving adds a section to the file that already holds the other two.
    ASSERT_TRUE((sys::SerialPortSettings{7, 57600}).Save(ini, L"ONLINE BOARD"));
    sys::SerialPortSettings board;
    board.Load(ini, L"ONLINE BOARD");
    EXPECT_EQ(board.ToString(), L"port=7, baud=57600");
}

} // namespace
