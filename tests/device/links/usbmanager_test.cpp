/*
 * Checks how UsbManager sends a command of two numbers as lock-key codes, one code per timer tick,
 * and waits for a confirmation. Registering starts a command or queues it behind the running one;
 * ticks send 7, 7 and then each number twice; a confirmation ends the command or makes it start
 * over. The keyboard host decodes and records the codes, and the fake clock supplies the time
 * between ticks and after confirmations.
 */
#include "device/links/usbmanager.h"

#include "platform/sys/fakeclock.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/usb_key_board.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{

using Codes = std::vector<int32_t>;

// A keyboard whose lock keys toggle on each key-down; records each sent
// code and the posts to the main window.
class KeyboardHost : public UsbKeyHost
{
  public:
    bool LockState(uint16_t key) override { return locks[key]; }
    uint32_t SendKeys(const std::vector<KeyInput>& keys) override
    {
        // Fails a single call: 0 keys are reported as sent, no code is recorded and the locks stay
        // as they are.
        if (failNext) {
            failNext = false;
            return 0;
        }
        codes.push_back(kr7test::toggle_lock_keys(keys, locks));
        return static_cast<uint32_t>(keys.size());
    }
    void PostUsbManager(uint32_t wParam) override { posts.push_back(wParam); }

    std::map<uint16_t, bool> locks{
        {UsbManager::VK_NUMLOCK, true}, {UsbManager::VK_CAPITAL, false}, {UsbManager::VK_SCROLL, false}};
    Codes codes;
    std::vector<uint32_t> posts;
    bool failNext = false;
};

class UsbManagerTest : public ::testing::Test
{
  protected:
    UsbManagerTest() : clock(sys::FakeClock::kDefaultUtcTicks, 100000), scoped(clock) {}

    // `n` timer ticks 50 ms apart.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Time moves before the tick, so the manager sees a full interval gone by at each
            // call.
            clock.advance(UsbManager::kTickMs);
            usb.Tick();
        }
    }

    MainLogCapture log;
    sys::FakeClock clock;
    sys::ScopedClock scoped;
    KeyboardHost host;
    UsbManager usb{host};
};

TEST_F(UsbManagerTest, CommandIsSentAsSixCodesAndEndsOnItsConfirmation)
{
    usb.RegisterCmd(2, 6);
    // 0 is posted when work begins and 1 when it has ended, as the second check of the posts
    // shows.
    EXPECT_EQ(host.posts, std::vector<uint32_t>{0});
    EXPECT_TRUE(usb.HasWork());
    Ticks(6);
    EXPECT_EQ(host.codes, (Codes{7, 7, 2, 2, 6, 6}));
    // Every pair leaves the lock keys as they were.
    EXPECT_TRUE(host.locks[UsbManager::VK_NUMLOCK]);
    EXPECT_FALSE(host.locks[UsbManager::VK_CAPITAL]);
    usb.Confirm(2);
    EXPECT_FALSE(usb.HasWork());
    EXPECT_EQ(host.posts, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(log.Count("VK_"), 0);
}

TEST_F(UsbManagerTest, QueuedCommandsStartLowestFirstAndRepeatsAreDropped)
{
    // Runs at once because nothing else is active; the others queue. The order becomes 3, 2, 4,
    // since 2 is lower than 4 although it came later.
    usb.RegisterCmd(3, 1);
    usb.RegisterCmd(4, 1);
    usb.RegisterCmd(2, 5);
    usb.RegisterCmd(2, 6); // replaces (2, 5)
    usb.RegisterCmd(3, 1); // the running one
    EXPECT_EQ(log.Count("USB Manager: cmd removed for redundancy"), 1);
    Ticks(6);
    usb.Confirm(3);
    clock.advance(UsbManager::kAfterConfirmMs);
    Ticks(6);
    usb.Confirm(2);
    clock.advance(UsbManager::kAfterConfirmMs);
    Ticks(6);
    usb.Confirm(4);
    EXPECT_EQ(host.codes, (Codes{7, 7, 3, 3, 1, 1, 7, 7, 2, 2, 6, 6, 7, 7, 4, 4, 1, 1}));
    EXPECT_FALSE(usb.HasWork());
}

TEST_F(UsbManagerTest, ErrorAnswerInAPairCompletesThePairThenStartsOver)
{
    usb.RegisterCmd(2, 6);
    Ticks(4);       // 7, 7, 2, 2 sent: the next is step 4
    usb.Confirm(7); // error state at an even step: at once again
    clock.advance(UsbManager::kAfterConfirmMs);
    Ticks(3);       // 7, 7, 2
    usb.Confirm(7); // odd step: the pair is completed first
    clock.advance(UsbManager::kAfterConfirmMs);
    // The first of these seven ticks sends the missing second 2, and the other six send the whole
    // command again. In all 4 + 3 + 7 ticks give the 14 codes below.
    Ticks(7);
    EXPECT_EQ(host.codes, (Codes{7, 7, 2, 2, 7, 7, 2, 2, 7, 7, 2, 2, 6, 6}));
    EXPECT_EQ(usb.RestartCount(), 2);
    EXPECT_EQ(log.Count("VK_"), 0); // no lock key left toggled
}

TEST_F(UsbManagerTest, SilenceEndsTheCommandAtStepTwenty)
{
    usb.RegisterCmd(4, 1);
    // Six ticks send the codes and the rest just wait. The twentieth, 1000 ms after the start,
    // gives up.
    Ticks(19);
    EXPECT_TRUE(usb.HasWork());
    Ticks(1);
    EXPECT_FALSE(usb.HasWork());
    EXPECT_EQ(log.Count("USB Manager: timeout while sending 4, 1"), 1);
    EXPECT_EQ(host.posts.back(), 1u);
}

TEST_F(UsbManagerTest, EarlyWrongOrFailedStepsAreHandled)
{
    usb.RegisterCmd(2, 6);
    Ticks(3);
    usb.Confirm(2); // before the sixth code
    EXPECT_EQ(log.Count("USB Manager: unexpected confirm"), 1);
    usb.ConfirmIfExpected(8); // not its first number: ignored
    EXPECT_TRUE(usb.HasWork());
    clock.advance(UsbManager::kAfterConfirmMs);
    // Sends the remaining 2, 6, 6: the early confirmation was logged but did not start the command
    // over.
    Ticks(3);
    usb.Confirm(5);
    EXPECT_EQ(log.Count("USB Manager: confirm error (5 received, 2 expected)"), 1);
    clock.advance(UsbManager::kAfterConfirmMs);
    host.failNext = true;
    Ticks(1); // the first 7 fails: started over
    EXPECT_EQ(log.Count("USB Manager: error while sending input"), 1);
    // The failed tick left no code, so six more are needed for a full command.
    Ticks(6);
    usb.ConfirmIfExpected(2);
    EXPECT_FALSE(usb.HasWork());
    EXPECT_EQ(host.codes, (Codes{7, 7, 2, 2, 6, 6, 7, 7, 2, 2, 6, 6}));
}

TEST_F(UsbManagerTest, NumbersOutsideTheRangeAreSentButNeverQueued)
{
    // With nothing running, the command starts directly and needs no queue place, so it is sent
    // despite both range errors. The next one, 8, would have to wait and is dropped.
    usb.RegisterCmd(9, 7);
    EXPECT_EQ(log.Count("USB Manager: triplet1 error"), 1);
    EXPECT_EQ(log.Count("USB Manager: triplet2 error"), 1);
    usb.RegisterCmd(8, 1); // no place in the queue
    EXPECT_EQ(log.Count("USB Manager: cmd 8, 1 not queued"), 1);
    Ticks(6);
    usb.Confirm(9);
    EXPECT_FALSE(usb.HasWork());
}

} // namespace
