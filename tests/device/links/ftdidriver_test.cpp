/*
 * Checks loading, binding and unloading of the FTDI driver library, and the names of its status
 * codes. Load opens a library and looks up a list of entry points, which are kept as static
 * function pointers for the whole process. Binding is all or nothing: if the library or one entry
 * point is missing, the pointers are null and IsLoaded is false. Code that calls through them
 * therefore has to check IsLoaded first.
 */
#include "device/links/ftdidriver.h"

#include <gtest/gtest.h>

#include <string>

#include "kr7_test_paths.h"
#include "platform/sys/ftdiloader.h"
#include "tests/support/boardsim_control.h"
#include "tests/support/mainlog_capture.h"

namespace
{

// The driver's state is static and outlives a test, so it is unloaded after each one, whether or
// not the test left it loaded.
class FtdiDriverTest : public ::testing::Test
{
  protected:
    void TearDown() override { FtdiDriver::Unload(); }

    MainLogCapture log_;
};

TEST_F(FtdiDriverTest, MissingLibraryLeavesTheDriverUnloaded)
{
    FtdiDriver::Load("/nonexistent/libftd2xx-missing.so");
    EXPECT_FALSE(FtdiDriver::IsLoaded());
    EXPECT_EQ(log_.Count("Loading FTDI driver"), 1);
    EXPECT_EQ(log_.Count("Error while loading FTDI. Err 126, "), 1);
    EXPECT_EQ(FtdiDriver::FT_OpenEx, nullptr);
}

TEST_F(FtdiDriverTest, LibraryLackingOneEntryPointIsUnloaded)
{
    // This library lacks FT_EE_Program. The log names the missing entry point, and the ones that
    // were found are given up with it.
    FtdiDriver::Load(KR7_BOARDSIM_NOEE_PATH);
    EXPECT_FALSE(FtdiDriver::IsLoaded());
    EXPECT_EQ(log_.Count("Error while loading FT_EE_Program."), 1);
    // Every entry point before it was found, and none is kept.
    EXPECT_EQ(FtdiDriver::FT_Read, nullptr);
    EXPECT_EQ(FtdiDriver::FT_EE_Read, nullptr);
}

TEST_F(FtdiDriverTest, CompleteLibraryBindsEveryEntryPoint)
{
    FtdiDriver::Load(KR7_BOARDSIM_PATH);
    ASSERT_TRUE(FtdiDriver::IsLoaded());
// The entry point list is itself a macro that applies its argument to each name, so an entry added
// to the list is checked here without a change to the test.
#define KR7_EXPECT_BOUND(name) EXPECT_NE(FtdiDriver::name, nullptr) << #name;
    KR7_FTDI_ENTRY_POINTS(KR7_EXPECT_BOUND)
#undef KR7_EXPECT_BOUND
    EXPECT_EQ(log_.Count("Error while loading"), 0);

    // Calls reach the loaded library.
    BoardSimControl sim;
    sim.reset(1);
    FT_HANDLE handle = nullptr;
    // A writable array, because FT_OpenEx takes its first argument as a pointer to non-const data.
    char description[] = "KR7";
    ASSERT_EQ(FtdiDriver::FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &handle), FT_OK);
    // The simulator's own count goes up and down with the calls, so the bound pointers lead into
    // the same library that BoardSimControl steers.
    EXPECT_EQ(sim.openHandles(), 1);
    EXPECT_EQ(FtdiDriver::FT_Close(handle), FT_OK);
    EXPECT_EQ(sim.openHandles(), 0);
}

TEST_F(FtdiDriverTest, LoadingAgainUnloadsFirst)
{
    FtdiDriver::Load(KR7_BOARDSIM_PATH);
    // The second load fails, but the first library was already given up. If its pointers were
    // kept, they would lead into code that is no longer loaded.
    FtdiDriver::Load("/nonexistent/libftd2xx-missing.so");
    EXPECT_FALSE(FtdiDriver::IsLoaded());
    EXPECT_EQ(FtdiDriver::FT_Write, nullptr);
    FtdiDriver::Load(KR7_BOARDSIM_PATH);
    EXPECT_TRUE(FtdiDriver::IsLoaded());
    EXPECT_EQ(log_.Count("Loading FTDI driver"), 3);
    FtdiDriver::Unload();
    EXPECT_FALSE(FtdiDriver::IsLoaded());
    FtdiDriver::Unload(); // nothing happens
    EXPECT_FALSE(FtdiDriver::IsLoaded());
}

TEST_F(FtdiDriverTest, WithoutTheDriverLibraryTheLibftdi1AdapterServes)
{
    // No D2XX driver is installed where the tests run.
    FtdiDriver::Load(sys::kFtdiDefaultLibrary);
    ASSERT_TRUE(FtdiDriver::IsLoaded());
    FT_HANDLE handle = nullptr;
    char description[] = "KR7_5";
    // An answer of device not found, rather than a failed load, shows that the adapter was bound
    // and really searched. It relies on no device named KR7_5 being attached.
    EXPECT_EQ(FtdiDriver::FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &handle), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(handle, nullptr);
}

// The known codes end at 19, so 20 is the first without a name. Casting -1 gives the largest value
// of the unsigned status type, which must not index past the table of names either.
TEST(FtdiDriverStatus, NamesTheStatusCodes)
{
    const struct {
        FT_STATUS status;
        std::string text;
    } cases[] = {
        {0, "FT_OK"},
        {4, "FT_IO_ERROR"},
        {17, "FT_NOT_SUPPORTED"},
        {19, "FT_DEVICE_LIST_NOT_READY"},
        {20, "Unknown ftdi status"},
        {static_cast<FT_STATUS>(-1), "Unknown ftdi status"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FtdiDriver::StatusText(c.status), c.text) << c.status;
}

} // namespace
