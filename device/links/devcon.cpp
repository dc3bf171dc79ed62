#include "device/links/devcon.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "core/log/logger.h"
#include "platform/sys/codepage.h"
#include "platform/sys/serialport.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wholefile.h"

namespace fs = std::filesystem;

namespace
{

std::atomic<DeviceControl*> g_control{nullptr};

// Writes `value` to a sysfs attribute; false with errno set on failure.
bool WriteAttribute(const fs::path& file, const char* value)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t put = ::write(fd, value, 1);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return put == 1;
}

// A USB interface's folder in sysfs ("1-1.2:1.0"), as against a device's
// ("1-1.2", "usb1"): only an interface's name holds a ':'.
bool IsUsbInterface(const std::string& name)
{
    return name.find(':') != std::string::npos;
}

// The USB device folder above the tty of `port`: the first folder, going up
// from the tty's device, that holds an "authorized" attribute and is no
// interface. An interface ("1-1.2:1.0") has that attribute too, but one
// authorised again is left without its driver until it is probed by hand,
// so its port would not come back.
fs::path FindUsbDevice(const std::string& root, int32_t port)
{
    std::error_code ec;
    const fs::path node = fs::canonical(sys::com_port_path(port), ec);
    if (ec)
        throw DeviceControlError(
            sys::format("Devcon::GetDeviceByComPort Error: device not found (port = %d)", port));
    const fs::path tty = fs::path(root) / "class" / "tty" / node.filename() / "device";
    fs::path dir = fs::canonical(tty, ec);
    if (ec)
        throw DeviceControlError(
            sys::format("Devcon::GetDeviceByComPort Error: device not found (port = %d)", port));
    const fs::path top = fs::canonical(root, ec);
    for (; !ec && dir != top && dir.has_relative_path(); dir = dir.parent_path()) {
        if (!IsUsbInterface(dir.filename().string()) && fs::exists(dir / "authorized", ec))
            return dir;
    }
    throw DeviceControlError(
        sys::format("Devcon::GetDeviceBySubstring: device not found (substring = COM%d))", port));
}

// A sysfs attribute's text without its line end; empty when unreadable.
std::string ReadAttribute(const std::string& path)
{
    std::string text;
    if (sys::read_whole_file(sys::utf8_to_wide(path), text) != 0)
        return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

std::vector<PresentDevice> ListUsbDevices(const std::string& usbDevices)
{
    std::vector<PresentDevice> devices;
    DIR* dir = ::opendir(usbDevices.c_str());
    if (!dir)
        return devices;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Device folders only: "usb1", "1-1.2".
        if (name.empty() || name[0] == '.' || IsUsbInterface(name))
            continue;
        names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string base = usbDevices + "/" + name;
        devices.push_back({sys::utf8_to_wide(name), sys::utf8_to_wide(ReadAttribute(base + "/product")),
                           sys::utf8_to_wide(ReadAttribute(base + "/manufacturer"))});
    }
    return devices;
}

void SysfsDeviceControl::RestartCom(int32_t port)
{
    try {
        const fs::path device = FindUsbDevice(root_, port);
        if (!WriteAttribute(device / "authorized", "0") || !WriteAttribute(device / "authorized", "1"))
            throw DeviceControlError(sys::format("Devcon::RestartDevice Error: %s (errno %d)",
                                                 (device / "authorized").c_str(), errno));
    } catch (const DeviceControlError& e) {
        throw DeviceControlError(sys::format("Devcon::RestartCom Error: port = %d: %s", port, e.what()));
    }
}

bool SysfsDeviceControl::EjectVolume(const std::wstring& mountPoint)
{
    const std::string path = sys::wide_to_multibyte(sys::CP_UTF8, mountPoint);
    ::sync();
    if (::umount2(path.c_str(), 0) == 0)
        return true;
    const int error = errno;
    MainLog.LogFormat(0, L"Unable remove volume res = 0x%x, VetoType = %d, VetoName = %s", error, 0,
                      mountPoint.c_str());
    return false;
}

DeviceControl& device_control()
{
    static SysfsDeviceControl builtIn;
    DeviceControl* installed = g_control.load();
    return installed != nullptr ? *installed : builtIn;
}

void set_device_control(DeviceControl* control)
{
    g_control.store(control);
}
