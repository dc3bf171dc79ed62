#pragma once
// Commands to the instrument's key board, which reaches the program as a USB
// keyboard. A command (a, b) is sent as six 3-bit codes 7, 7, a, a, b, b; a
// code toggles the lock keys of its bits (1 Num Lock, 2 Caps Lock, 4 Scroll
// Lock), and every code is sent twice so that each key ends as it was. The
// codes are paced by a 50 ms timer of the main window; the board confirms
// with a function key (code 1 to 6: the command's first number, 7: send
// again). Further commands wait in a queue, one per first number.
//
// Runs on the user-interface thread; other threads only read HasWork.

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

// What the window side gives the manager.
class UsbKeyHost
{
  public:
    struct KeyInput {
        uint16_t virtualKey;
        bool up;
    };
    virtual ~UsbKeyHost() = default;
    // The toggle state of a lock key.
    virtual bool LockState(uint16_t virtualKey) = 0;
    // Sends the key records in one go; the number sent.
    virtual uint32_t SendKeys(const std::vector<KeyInput>& keys) = 0;
    // Posts WM_USB_MANAGER to the main window: 0 starts the 50 ms timer, 1 stops it.
    virtual void PostUsbManager(uint32_t wParam) = 0;
};

class UsbManager
{
  public:
    static constexpr uint32_t WM_USB_MANAGER = 0x801D;
    static constexpr uint16_t VK_NUMLOCK = 0x90;
    static constexpr uint16_t VK_CAPITAL = 0x14;
    static constexpr uint16_t VK_SCROLL = 0x91;
    static constexpr uint32_t kTickMs = 50;
    static constexpr uint32_t kAfterConfirmMs = 150;
    static constexpr int32_t kCodes = 6;
    static constexpr int32_t kTimeoutStep = 20;

    explicit UsbManager(UsbKeyHost& host) : host_(host) {}

    void RegisterCmd(int32_t a, int32_t b);
    // (3, 3) when set, (3, 4) when not.
    void SetMode(bool flag);
    // The main window's timer.
    void Tick();
    void Confirm(int32_t code);
    // Confirm only when `code` is the running command's first number.
    void ConfirmIfExpected(int32_t code);
    bool HasWork() const;
    // The running command, then the queued ones in the order they start
    // (lowest first number first); empty when idle.
    std::vector<std::pair<int32_t, int32_t>> Commands() const;
    int32_t RestartCount() const { return restartCount_; }

  private:
    void Start();
    void Restart();
    bool SendCode(int32_t code);
    void CheckLockKeys();

    UsbKeyHost& host_;
    std::array<int32_t, kCodes> sequence_{};
    int32_t step_ = 0;
    uint32_t lastTick_ = 0;
    uint32_t confirmTime_ = 0;
    std::atomic<bool> busy_{false};
    bool restartPending_ = false;
    int32_t restartCount_ = 0;
    // A queued command (i, pending_[i]) per first number i in 1 to 6; 0 none.
    std::array<std::atomic<int32_t>, 7> pending_{};
    std::array<bool, 3> saved_{};
};
