#include "device/links/devcon.h"

#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// A sysfs tree of our own: the tty of COM 4 under an interface of a USB
// device. Both folders hold an "authorized" attribute, as the kernel's do.
class SysfsTree : public ::testing::Test
{
  protected:
    SysfsTree()
    {
        fs::create_directories(dir / "dev");
        kr7test::write_bytes(dir / "dev/ttyUSB3", "");
        ::setenv("KR7_COM4", (dir / "dev/ttyUSB3").c_str(), 1);
        usb = dir / "sys/devices/pci0/usb1/1-1";
        fs::create_directories(usb / "1-1:1.0/ttyUSB3");
        kr7test::write_bytes(usb / "1-1:1.0/authorized", "i");
        fs::create_directories(dir / "sys/class/tty/ttyUSB3");
        fs::create_directory_symlink(usb / "1-1:1.0/ttyUSB3", dir / "sys/class/tty/ttyUSB3/device");
    }
    ~SysfsTree() override { ::unsetenv("KR7_COM4"); }

    MainLogCapture log;
    kr7test::TempDir dir;
    fs::path usb;
};

TEST_F(SysfsTree, RestartReauthorisesTheUsbDeviceAboveThePort)
{
    kr7test::write_bytes(usb / "authorized", "x");
    SysfsDeviceControl control((dir / "sys").string());
    control.RestartCom(4);
    EXPECT_EQ(kr7test::read_bytes(usb / "authorized"), "1");
    // The interface is not what restarts: an interface authorised again
    // stays without its driver, and the port would not come back.
    EXPECT_EQ(kr7test::read_bytes(usb / "1-1:1.0/authorized"), "i");
}

TEST_F(SysfsTree, APortWithoutDeviceOrUsbParentIsAnError)
{
    SysfsDeviceControl control((dir / "sys").string());
    struct Case {
        int32_t port;
        const char* cause;
    };
    for (const Case c :
         {Case{4, "device not found (substring = COM4))"}, Case{5, "device not found (port = 5)"}}) {
        ::setenv("KR7_COM5", (dir / "dev/none").c_str(), 1);
        try {
            control.RestartCom(c.port);
            ADD_FAILURE() << "no error for port " << c.port;
        } catch (const DeviceControlError& e) {
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("Devcon::RestartCom Error: port = " + std::to_string(c.port), 0), 0u)
                << text;
            EXPECT_NE(text.find(c.cause), std::string::npos) << text;
        }
        ::unsetenv("KR7_COM5");
    }
}

TEST_F(SysfsTree, EjectingWhatIsNoMountFailsWithOneLine)
{
    SysfsDeviceControl control((dir / "sys").string());
    EXPECT_FALSE(control.EjectVolume((dir / "dev").wstring()));
    EXPECT_EQ(log.Count("Unable remove volume"), 1);
}

} // namespace

namespace
{

// The bus's device folder: devices by name with their product and maker
// texts where they have them; interface folders are no devices.
TEST(UsbDeviceList, ListsTheDevicesByNameWithTheirTexts)
{
    kr7test::TempDir usb;
    for (const char* folder : {"usb1", "1-1.2", "1-1", "1-1:1.0"})
        fs::create_directories(usb / folder);
    kr7test::write_bytes(usb / "1-1" / "product", "KR7 board\n");
    kr7test::write_bytes(usb / "1-1" / "manufacturer", "Maker\r\n");
    kr7test::write_bytes(usb / "1-1.2" / "product", "Keyboard");

    std::vector<std::wstring> rows;
    for (const PresentDevice& d : ListUsbDevices(usb.path().string()))
        rows.push_back(d.instanceId + L"|" + d.description + L"|" + d.friendlyName);
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"1-1|KR7 board|Maker", L"1-1.2|Keyboard|", L"usb1||"}));
    EXPECT_TRUE(ListUsbDevices((usb / "none").string()).empty());
}

} // namespace
