#pragma once
// The key board's side of the code the USB manager sends it: every key-down
// toggles that lock key, and the keys pressed together make one code (1 for
// num lock, 2 for caps lock, 4 for scroll lock).

#include "device/links/usbmanager.h"

#include <cstdint>
#include <map>
#include <vector>

namespace kr7test
{

inline int toggle_lock_keys(const std::vector<UsbKeyHost::KeyInput>& keys, std::map<uint16_t, bool>& locks)
{
    int code = 0;
    for (const UsbKeyHost::KeyInput& k : keys) {
        if (k.up)
            continue;
        locks[k.virtualKey] = !locks[k.virtualKey];
        code |= k.virtualKey == UsbManager::VK_NUMLOCK ? 1 : k.virtualKey == UsbManager::VK_CAPITAL ? 2 : 4;
    }
    return code;
}

// A key board that takes every code and answers nothing.
class SilentKeyBoard : public UsbKeyHost
{
  public:
    bool LockState(uint16_t) override { return false; }
    uint32_t SendKeys(const std::vector<KeyInput>& keys) override
    {
        return static_cast<uint32_t>(keys.size());
    }
    void PostUsbManager(uint32_t) override {}
};

} // namespace kr7test
