#pragma once
// Control of the devices behind the program's serial ports and data volume:
// restarting the USB serial device of a COM port, and the safe removal of a
// volume. The program uses the installed DeviceControl; the built-in one
// works through sysfs (re-authorising the USB device) and unmounting, and
// tests install their own or point the built-in one at a folder of their own.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class DeviceControlError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

class DeviceControl
{
  public:
    virtual ~DeviceControl() = default;
    // Restarts the USB device behind COM port `port`; throws
    // DeviceControlError "Devcon::RestartCom Error: port = %d: <cause>".
    virtual void RestartCom(int32_t port) = 0;
    // Removes the volume mounted at `mountPoint`; false, with one log line,
    // when it could not.
    virtual bool EjectVolume(const std::wstring& mountPoint) = 0;
};

// The built-in control: the tty of a COM port (sys::com_port_path) is found
// under <sysfs>/class/tty, and the USB device above it is restarted by
// writing "0" and then "1" to its "authorized" attribute.
class SysfsDeviceControl : public DeviceControl
{
  public:
    explicit SysfsDeviceControl(std::string sysfsRoot = "/sys") : root_(std::move(sysfsRoot)) {}
    void RestartCom(int32_t port) override;
    bool EjectVolume(const std::wstring& mountPoint) override;

  private:
    std::string root_;
};

// The installed control, else the built-in one over /sys.
DeviceControl& device_control();
// Null puts the built-in one back.
void set_device_control(DeviceControl* control);

// A device present on the USB bus: its instance id (the sysfs device name,
// such as "1-1.2"), description (the product text) and friendly name (the
// maker's text), each empty when the device does not give it.
struct PresentDevice {
    std::wstring instanceId;
    std::wstring description;
    std::wstring friendlyName;
};

// The devices under `usbDevices` (the bus's device folder in sysfs), by
// instance id; interfaces are left out. Empty when the folder cannot be read.
std::vector<PresentDevice> ListUsbDevices(const std::string& usbDevices = "/sys/bus/usb/devices");
