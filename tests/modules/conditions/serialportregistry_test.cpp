/*
 * Checks how owners share one serial port through a registry that gives it to one holder at a
 * time. A device reserves the port, exchanges commands with a simulated port and releases it,
 * possibly still open for the next owner. A second owner sleeps in steps until the port is free or
 * its wait runs out. The fixture replaces the clock, so waiting costs no real time and a test can
 * act in the middle of a wait from the sleep hook, without a second thread. The registry must be
 * created before the first reservation.
 */
#include "modules/conditions/serialportregistry.h"

#include "device/links/devcon.h"
#include "platform/sys/fakeclock.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/serialsim.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{

constexpr int32_t kPort = 81;
const sys::SerialPortSettings kSettings{kPort, 115200};

// A fake clock that lets the test act at a given sleep of the waiting owner.
class SteppingClock : public sys::FakeClock
{
  public:
    // The time advances and the count rises before the hook runs, so the hook sees the sleep as
    // finished and numbered from 1. It runs inside the waiting owner's Reserve.
    void sleep_ms(uint32_t ms) override
    {
        advance(ms);
        ++sleeps;
        if (onSleep)
            onSleep(sleeps);
    }
    int sleeps = 0;
    std::function<void(int)> onSleep;
};

class NoRestart : public DeviceControl
{
  public:
    // Records the port instead of restarting it, so a test can prove that no restart was asked
    // for.
    void RestartCom(int32_t port) override { restarted.push_back(port); }
    bool EjectVolume(const std::wstring&) override { return false; }
    std::vector<int32_t> restarted;
};

class SerialPortRegistryTest : public ::testing::Test
{
  protected:
    SerialPortRegistryTest() : scoped(clock)
    {
        SerialPortRegistry::Create();
        set_device_control(&control);
        // Both devices get the same settings and therefore compete for one port.
        a.SetName(L"MULTIPLEXER", kSettings);
        b.SetName(L"TEMPERATURE BOARD", kSettings);
    }
    ~SerialPortRegistryTest() override
    {
        // The control is a member of this fixture, so the global pointer to it must be withdrawn
        // before it goes.
        set_device_control(nullptr);
        SerialPortRegistry::Destroy();
    }

    MainLogCapture log;
    // Must stand before scoped, which is built from it and is destroyed first.
    SteppingClock clock;
    sys::ScopedClock scoped;
    NoRestart control;
    kr7test::SerialSim sim{kPort, kr7test::ack_all};
    SerialCmdDevice a;
    SerialCmdDevice b;
};

TEST_F(SerialPortRegistryTest, SecondOwnerWaitsForTheReleaseAndGetsTheOpenPort)
{
    ASSERT_TRUE(a.Reserve(false, true, false));
    ASSERT_TRUE(a.SendExpectAck("INIT;", true, false, false));
    clock.onSleep = [&](int sleeps) {
        if (sleeps == 5)
            a.Release(false);
    };
    ASSERT_TRUE(b.Reserve(false, true, false));
    // The port was released during the fifth sleep and taken right after it, with no further step.
    EXPECT_EQ(clock.sleeps, 5);
    ASSERT_TRUE(b.SendExpectAck("TEMP;", true, false, false));
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"INIT;", "TEMP;"}));
    // Handed over open: the port was opened once and logs under its new owner.
    EXPECT_EQ(log.Count(": opening..."), 1);
    b.Release(false);
}

TEST_F(SerialPortRegistryTest, AWaiterGivesUpAfterSixSecondsAndTheHolderKeepsThePort)
{
    ASSERT_TRUE(a.Reserve(false, true, false));
    EXPECT_FALSE(b.Reserve(false, true, false));
    // The wait goes in steps of 100 ms, so six seconds make 60 sleeps.
    EXPECT_EQ(clock.sleeps, SerialPortRegistry::kWaitMs / 100);
    EXPECT_EQ(b.StatusText(), L"connection error");
    EXPECT_EQ(log.Count("TEMPERATURE BOARD (COM81): access error (port held by MULTIPLEXER (COM81))"), 1);
    // Nothing was restarted under the holder, whose exchange goes on.
    EXPECT_TRUE(control.restarted.empty());
    EXPECT_TRUE(a.SendExpectAck("MPX:1,fe;", true, false, false));
}

TEST_F(SerialPortRegistryTest, AChangeOfHolderStartsTheWaitAgain)
{
    SerialCmdDevice c;
    c.SetName(L"RESETATOR", kSettings);
    ASSERT_TRUE(a.Reserve(false, true, false));
    clock.onSleep = [&](int sleeps) {
        if (sleeps == 30) {
            a.Release(false);
            // Release and new reservation happen within one sleep, so b finds the port held at its
            // next look and can notice the change by the holder alone. A failed ASSERT here leaves
            // just the lambda, not the test.
            ASSERT_TRUE(c.Reserve(false, true, false));
        }
    };
    EXPECT_FALSE(b.Reserve(false, true, false));
    // 30 steps behind the first holder, then a full wait behind the second.
    EXPECT_EQ(clock.sleeps, 30 + SerialPortRegistry::kWaitMs / 100);
}

TEST_F(SerialPortRegistryTest, AnOwnerThatGoesReturnsItsPort)
{
    {
        SerialCmdDevice leaving;
        leaving.SetName(L"ONLINE", kSettings);
        ASSERT_TRUE(leaving.Reserve(false, true, false));
    }
    EXPECT_EQ(log.Count("ONLINE (COM81): returned"), 1);
    ASSERT_TRUE(a.Reserve(false, true, false));
    // A port still held by the destroyed device would have made this reservation sleep.
    EXPECT_EQ(clock.sleeps, 0);
}

TEST_F(SerialPortRegistryTest, SettlesOnlyAfterAFreshOpen)
{
    SerialPortRegistry& registry = *SerialPortRegistry::Get();
    SerialCom* held = registry.Reserve(L"A", kSettings, false, true, true);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(clock.sleeps, 1); // the 1000 ms after opening
    EXPECT_EQ(clock.tick_ms(), SerialPortRegistry::kSettleMs);
    EXPECT_TRUE(registry.Release(held, false));
    // Release takes the pointer by reference and clears it, so the caller keeps no handle to a
    // port that may pass to another owner.
    EXPECT_EQ(held, nullptr);
    held = registry.Reserve(L"B", kSettings, false, true, true);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(clock.sleeps, 1); // already open: handed over at once
    EXPECT_EQ(held->GetName(), L"B");
    EXPECT_TRUE(registry.Release(held, true));
    // A negative port number yields no port.
    EXPECT_EQ(registry.Reserve(L"C", sys::SerialPortSettings{-1, 115200}, false, true, true), nullptr);
    SerialCom* none = nullptr;
    // Releasing a null pointer counts as success.
    EXPECT_TRUE(registry.Release(none, true));
}

TEST_F(SerialPortRegistryTest, AFailedOpenLeavesThePortFree)
{
    ::setenv("KR7_COM82", "/dev/kr7-no-such-port", 1);
    SerialPortRegistry& registry = *SerialPortRegistry::Get();
    const sys::SerialPortSettings missing{82, 115200};
    EXPECT_EQ(registry.Reserve(L"A", missing, false, true, false), nullptr);
    // The second owner shows that the failed open gave the reservation back: had A remained the
    // holder, B would have slept through a wait before failing.
    EXPECT_EQ(registry.Reserve(L"B", missing, false, true, false), nullptr);
    EXPECT_EQ(clock.sleeps, 0); // no wait behind a reservation that was undone
    ::unsetenv("KR7_COM82");
}

} // namespace
