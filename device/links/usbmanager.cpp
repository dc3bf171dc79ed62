/*
 * Sends two-number commands as lock-key strokes, one at a time, and waits for a confirmation of
 * each. RegisterCmd starts a command when idle and otherwise queues it; Tick, driven by a timer,
 * sends one code per step and then counts steps until a timeout. Confirm ends the command, starts
 * it over, or takes the next one from the queue. step_ is the shared position: below kCodes it
 * indexes the code to send next, from there on it measures the wait. busy_ and pending_ are atomic
 * because HasWork is also read from other threads.
 */
#include "device/links/usbmanager.h"

#include "core/log/logger.h"
#include "platform/sys/wintime.h"

namespace
{

struct LockKey {
    int32_t bit;
    uint16_t virtualKey;
    const wchar_t* error;
};
// The order also gives the index into saved_, so Start and CheckLockKeys must walk the table the
// same way.
constexpr LockKey kLockKeys[] = {
    {1, UsbManager::VK_NUMLOCK, L"USB Manager: VK_NUMLOCK error"},
    {2, UsbManager::VK_CAPITAL, L"USB Manager: VK_CAPITAL error"},
    {4, UsbManager::VK_SCROLL, L"USB Manager: VK_SCROLL error"},
};

bool InRange(int32_t n)
{
    return n >= 1 && n <= 6;
}

} // namespace

void UsbManager::RegisterCmd(int32_t a, int32_t b)
{
    MainLog.LogFormat(-1, L"USB Manager: registering cmd %d, %d", a, b);
    if (!InRange(a))
        MainLog.LogFormat(-1, L"USB Manager: triplet1 error");
    if (!InRange(b))
        MainLog.LogFormat(-1, L"USB Manager: triplet2 error");
    if (busy_) {
        // A repeat of the running command also clears the queue place: with (3, 3) running and (3,
        // 4) waiting, a new (3, 3) drops the (3, 4), so the latest request wins.
        if (a == sequence_[2] && b == sequence_[4]) {
            MainLog.LogFormat(-1, L"USB Manager: cmd removed for redundancy");
            if (InRange(a))
                pending_[a] = 0;
            return;
        }
        // The queue has one place per first number 1 to 6; another first
        // number has no place and cannot wait.
        if (!InRange(a)) {
            MainLog.LogFormat(-1, L"USB Manager: cmd %d, %d not queued", a, b);
            return;
        }
        MainLog.LogFormat(-1, L"USB Manager: cmd delayed");
        // Overwrites an older waiting command with the same first number; just the newest is sent.
        pending_[a] = b;
        return;
    }
    // For example (3, 4) becomes 7, 7, 3, 3, 4, 4. Entries 2 and 4 are read back elsewhere as the
    // command's two numbers.
    sequence_ = {7, 7, a, a, b, b};
    Start();
}

void UsbManager::SetMode(bool flag)
{
    RegisterCmd(3, flag ? 3 : 4);
}

void UsbManager::Start()
{
    busy_ = true;
    MainLog.LogFormat(-1, L"USB Manager: starting cmd %d, %d", sequence_[2], sequence_[4]);
    // Zero lets the first tick pass the pacing test instead of waiting another interval.
    lastTick_ = 0;
    restartPending_ = false;
    step_ = 0;
    // Remembers the lock states before the first code, as the reference for CheckLockKeys.
    for (int i = 0; i < 3; ++i)
        saved_[i] = host_.LockState(kLockKeys[i].virtualKey);
    host_.PostUsbManager(0);
}

void UsbManager::Tick()
{
    const uint32_t now = sys::GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x20 it gives
    // 48 ms, still below kTickMs.
    if (now - lastTick_ < kTickMs)
        return;
    lastTick_ = now;
    if (step_ < kCodes) {
        // Leaves a pause after the last confirmation before more codes go out; step_ stands still
        // meanwhile.
        if (now - confirmTime_ < kAfterConfirmMs)
            return;
        // At an even step the pairs sent so far are complete, so the lock keys should match the
        // saved states. A difference is logged and sending goes on.
        if (step_ % 2 == 0)
            CheckLockKeys();
        MainLog.LogFormat(-1, L"USB Manager: tick %d", sequence_[step_]);
        // step_ is not advanced on failure. If the second code of a pair fails, Restart only marks
        // the restart, the next tick sends that code again, and the command starts over after it.
        if (!SendCode(sequence_[step_])) {
            Restart();
            return;
        }
    }
    ++step_;
    if (restartPending_) {
        Start();
        return;
    }
    // The sixth code leaves step_ at 6, so the limit of 20 is reached 14 ticks later, at least 700
    // ms. The command is then treated as confirmed, so that a silent board does not block the
    // queue.
    if (step_ >= kTimeoutStep) {
        MainLog.LogFormat(-1, L"USB Manager: timeout while sending %d, %d", sequence_[2], sequence_[4]);
        Confirm(sequence_[2]);
    }
}

void UsbManager::Confirm(int32_t code)
{
    if (!busy_)
        return;
    confirmTime_ = sys::GetTickCount();
    MainLog.LogFormat(-1, L"USB Manager: confirm %d", code);
    if (code == 7) {
        MainLog.LogFormat(-1, L"USB Manager: error state");
        Restart();
        return;
    }
    if (code != sequence_[2]) {
        MainLog.LogFormat(-1, L"USB Manager: confirm error (%d received, %d expected)", code, sequence_[2]);
        Restart();
        return;
    }
    // A matching code that arrives before the six codes are out cannot belong to this run; sending
    // continues.
    if (step_ < kCodes) {
        MainLog.LogFormat(-1, L"USB Manager: unexpected confirm");
        return;
    }
    // Must be cleared before RegisterCmd below, which would otherwise queue the command again
    // instead of starting it.
    busy_ = false;
    CheckLockKeys();
    for (int32_t i = 1; i <= 6; ++i) {
        const int32_t b = pending_[i];
        if (b == 0)
            continue;
        MainLog.LogFormat(-1, L"USB Manager: from stack");
        RegisterCmd(i, b);
        // Cleared after RegisterCmd has set busy_, so at each moment either the queue place or
        // busy_ shows that there is work.
        pending_[i] = 0;
        return;
    }
    host_.PostUsbManager(1);
}

void UsbManager::ConfirmIfExpected(int32_t code)
{
    // When idle the expected code is 0; should a 0 come in then, Confirm ignores it because
    // nothing is running.
    const int32_t expected = busy_ ? sequence_[2] : 0;
    if (code == expected)
        Confirm(code);
}

std::vector<std::pair<int32_t, int32_t>> UsbManager::Commands() const
{
    std::vector<std::pair<int32_t, int32_t>> commands;
    if (busy_)
        commands.emplace_back(sequence_[2], sequence_[4]);
    for (int32_t i = 1; i < static_cast<int32_t>(pending_.size()); ++i)
        if (const int32_t b = pending_[static_cast<size_t>(i)]; b != 0)
            commands.emplace_back(i, b);
    return commands;
}

bool UsbManager::HasWork() const
{
    if (busy_)
        return true;
    for (const auto& b : pending_)
        if (b != 0)
            return true;
    return false;
}

void UsbManager::Restart()
{
    ++restartCount_;
    MainLog.LogFormat(-1, L"USB Manager: restarting cmd %d, %d", sequence_[2], sequence_[4]);
    // In the middle of a pair the pair is completed first, so that the lock
    // keys are back as they were before the command starts over.
    if (step_ % 2 == 1)
        restartPending_ = true;
    else
        Start();
}

bool UsbManager::SendCode(int32_t code)
{
    std::vector<UsbKeyHost::KeyInput> keys;
    for (const LockKey& key : kLockKeys) {
        // Code 3 has bits 1 and 2, so it yields four records: Num Lock down and up, then Caps Lock
        // down and up. A code without these bits sends nothing and counts as sent.
        if ((code & key.bit) == 0)
            continue;
        keys.push_back({key.virtualKey, false});
        keys.push_back({key.virtualKey, true});
    }
    if (keys.empty())
        return true;
    if (host_.SendKeys(keys) < keys.size()) {
        MainLog.LogFormat(-1, L"USB Manager: error while sending input");
        return false;
    }
    return true;
}

void UsbManager::CheckLockKeys()
{
    for (int i = 0; i < 3; ++i)
        if (host_.LockState(kLockKeys[i].virtualKey) != saved_[i])
            MainLog.Log(-1, kLockKeys[i].error);
}
