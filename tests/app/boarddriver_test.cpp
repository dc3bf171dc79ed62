// The boards' driver library at start-up: the library the setting names is
// loaded and logged; a missing one is logged and the start-up goes on.

#include "app/boarddriver.h"

#include "device/links/ftdidriver.h"

#include "kr7_test_paths.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

class BoardDriver : public ::testing::Test
{
  protected:
    ~BoardDriver() override
    {
        UnloadBoardDriver();
        unsetenv("KR7_FTDI_LIBRARY");
    }
    MainLogCapture log_;
};

TEST_F(BoardDriver, TheNamedLibraryIsLoadedAndLogged)
{
    setenv("KR7_FTDI_LIBRARY", KR7_BOARDSIM_PATH, 1);
    LoadBoardDriver();
    EXPECT_TRUE(FtdiDriver::IsLoaded());
    EXPECT_FALSE(FtdiDriver::IsAdapter());
    EXPECT_EQ(log_.Count(std::string("FTDI driver loaded: ") + KR7_BOARDSIM_PATH), 1);
    UnloadBoardDriver();
    EXPECT_FALSE(FtdiDriver::IsLoaded());
}

TEST_F(BoardDriver, AMissingLibraryIsSaidClearly)
{
    setenv("KR7_FTDI_LIBRARY", "/nonexistent/libnothing.so", 1);
    LoadBoardDriver();
    EXPECT_FALSE(FtdiDriver::IsLoaded());
    EXPECT_EQ(log_.Count("No FTDI driver (/nonexistent/libnothing.so, nor the libftdi1 adapter): the boards "
                         "cannot be reached"),
              1);
}

} // namespace
