/*
 * Drives SerialCmdDevice and SerialCom through a simulated port, with the device restart and the
 * machine restart replaced by recorders. A transaction reserves the port, sends a command, judges
 * the reply and releases the port; some replies and every timeout tested here also close it. The
 * later tests follow a port that hangs or does not come back, from a port restart up to a machine
 * restart, which goes through on an instrument and is refused on a PC. Time-dependent tests move a
 * fake clock instead of waiting for the limits.
 */
#include "device/links/serialcom.h"

#include "device/links/devcon.h"
#include "modules/conditions/serialportregistry.h"
#include "platform/sys/fakeclock.h"
#include "platform/sys/systemrunner.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/recording_runner.h"
#include "tests/support/serialsim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The simulator serves this port. Port 72 in a later test has nothing behind it and stands for a
// missing device.
constexpr int32_t kPort = 71;

// Stands in for the device control. The port is noted before the throw, so a restart that fails is
// recorded as well.
class RecordingControl : public DeviceControl
{
  public:
    void RestartCom(int32_t port) override
    {
        restarted.push_back(port);
        if (fail)
            throw DeviceControlError("no such device");
    }
    bool EjectVolume(const std::wstring&) override { return false; }
    std::vector<int32_t> restarted;
    bool fail = false;
};

class SerialCmdDeviceTest : public ::testing::Test
{
  protected:
    SerialCmdDeviceTest()
    {
        SerialPortRegistry::Create();
        sys::set_system_runner(&runner);
        set_device_control(&control);
        device.SetName(L"MULTIPLEXER", sys::SerialPortSettings{kPort, 115200});
    }
    ~SerialCmdDeviceTest() override
    {
        // The globals point at members of this fixture. The destructor body runs before the
        // members are destroyed, so clearing them here keeps the pointers from outliving runner
        // and control.
        set_device_control(nullptr);
        sys::set_system_runner(nullptr);
        SerialPortRegistry::Destroy();
    }

    MainLogCapture log;
    RecordingRunner runner;
    RecordingControl control;
    kr7test::SerialSim sim{kPort, kr7test::ack_all};
    SerialCmdDevice device;
};

TEST_F(SerialCmdDeviceTest, AnswersAreJudgedByTheirText)
{
    // One reply and what must follow from it. An errorCode of -1 means that no code was taken from
    // the reply; stillReserved tells whether the port is still open after the exchange.
    struct Case {
        const char* reply;
        bool prefixOnly;
        bool acceptCode1;
        bool result;
        int32_t status;
        int32_t errorCode;
        bool stillReserved;
    };
    // Codes are read as hexadecimal: "1f" gives 0x1f, which is 31, while "zz" gives no code and
    // leaves -1. ERR:4 is the one refused reply here that keeps the port open. ERR:1 counts as
    // success when acceptCode1 is set, and then ErrorCode() stays at -1. "ACKX;" passes when just
    // the prefix is compared.
    const Case cases[] = {
        {"ACK;", false, false, true, SerialClient::Ok, -1, true},
        {"ACK;", true, false, true, SerialClient::Ok, -1, true},
        {"ACKX;", true, false, true, SerialClient::Ok, -1, true},
        {"ACKX;", false, false, false, SerialClient::UnexpectedAnswer, -1, false},
        {"ERR:4;", false, false, false, SerialClient::UnexpectedAnswer, 4, true},
        {"ERR:1;", false, true, true, SerialClient::Ok, -1, true},
        {"ERR:1;", false, false, false, SerialClient::UnexpectedAnswer, 1, false},
        {"ERR:1f;", false, false, false, SerialClient::UnexpectedAnswer, 0x1f, false},
        {"ERR:zz;", false, false, false, SerialClient::UnexpectedAnswer, -1, false},
        {"#%&!garbage;", false, false, false, SerialClient::UnexpectedAnswer, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // A new client for each case, so status, error code and answer can't carry over from the
        // case before.
        SerialCmdDevice user;
        user.SetName(L"MULTIPLEXER", sys::SerialPortSettings{kPort, 115200});
        sim.SetReply([&](const std::string&) { return std::string(c.reply); });
        ASSERT_TRUE(user.Reserve(false, true, false));
        EXPECT_EQ(user.SendExpectAckEx(c.prefixOnly, "INIT;", true, true, c.acceptCode1), c.result);
        EXPECT_EQ(user.Status(), c.status);
        EXPECT_EQ(user.ErrorCode(), c.errorCode);
        EXPECT_EQ(user.IsOpen(), c.stillReserved);
        EXPECT_EQ(user.Answer(), c.reply);
        user.Release(false);
    }
    EXPECT_EQ(log.Count("MULTIPLEXER (COM71): UNEXPECTED ANSWER INIT; -> ERR:4;"), 1);
    // An accepted code 1 leaves no trace.
    EXPECT_EQ(log.Count("UNEXPECTED ANSWER INIT; -> ERR:1;"), 1);
}

TEST_F(SerialCmdDeviceTest, StatusTextNamesTheErrorCode)
{
    // The text follows the life of the client: "not used" before the first reservation, "ok" once
    // the port is held, then the failure with its code appended.
    EXPECT_EQ(device.StatusText(), L"not used");
    sim.SetReply([](const std::string&) { return std::string("ERR:4;"); });
    ASSERT_TRUE(device.Reserve(false, false, false));
    EXPECT_EQ(device.StatusText(), L"ok");
    EXPECT_FALSE(device.SendExpectAck("TEMP;", true, false, false));
    EXPECT_EQ(device.StatusText(), L"unexpected answer 4");
    device.Release(false);
}

TEST_F(SerialCmdDeviceTest, SixteenCharactersWithoutEndAreCutAfterFifteen)
{
    // The reply has 16 characters before its ';'. Fifteen are kept, 0 to 9 and a to e, so neither
    // 'f' nor the ';' reaches Answer(). The cut answer counts as unexpected and closes the port.
    sim.SetReply([](const std::string&) { return std::string("0123456789abcdef;"); });
    ASSERT_TRUE(device.Reserve(false, false, false));
    EXPECT_FALSE(device.Exchange("TEMP;", false));
    EXPECT_EQ(device.Answer(), "0123456789abcde");
    EXPECT_EQ(device.Status(), SerialClient::UnexpectedAnswer);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(log.Count("UNEXPECTED ANSWER TEMP; -> 0123456789abcde"), 1);
}

TEST_F(SerialCmdDeviceTest, SilenceAndCutRepliesTimeOutAndCloseThePort)
{
    sys::FakeClock clock;
    sys::ScopedClock scoped(clock);
    // "AC" and "ERR:4" lack the closing ';', so the reader goes on waiting although it has text
    // that looks like the start of a reply or an error.
    for (const char* reply : {"", "AC", "ERR:4"}) {
        SCOPED_TRACE(reply);
        sim.SetReply([&](const std::string&) { return std::string(reply); });
        ASSERT_TRUE(device.Reserve(false, false, false));
        // Atomic because this thread polls it while the other sets it. The plain result is read
        // after join(), which orders the two accesses.
        std::atomic<bool> done{false};
        bool result = true;
        std::thread user([&] {
            result = device.Exchange("TEMP;", false);
            done = true;
        });
        // Whatever part of the reply comes is read; then time passes.
        ASSERT_TRUE(sim.AwaitCommands(1));
        // Cleared so that the wait for one command in the next round can't be met by the command
        // of this round.
        sim.ClearCommands();
        // One advance might come before the reader has begun its timed wait and so be lost on it.
        // Time is therefore moved on by a full read timeout again and again until Exchange()
        // returns.
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            clock.advance(SerialCom::kReadTimeoutMs);
        }
        user.join();
        EXPECT_FALSE(result);
        EXPECT_EQ(device.Status(), SerialClient::ConnectionError);
        EXPECT_FALSE(device.IsOpen());
    }
    EXPECT_EQ(log.Count("MULTIPLEXER (COM71): Error while reading / cmd = TEMP; / reading timeout"), 3);
    EXPECT_EQ(log.Count("MULTIPLEXER (COM71): closed"), 3);
    // The next transaction opens the port again.
    sim.SetReply(kr7test::ack_all);
    ASSERT_TRUE(device.Reserve(false, false, false));
    EXPECT_TRUE(device.SendExpectAck("INIT;", true, true, false));
}

TEST_F(SerialCmdDeviceTest, UnconfiguredOrMissingPortRefusesTheReservation)
{
    // -1 stands for a port that is not configured, 72 for one that can't be opened. Both end in
    // the same status text, and the later Exchange() fails without a reservation.
    for (const int32_t port : {-1, 72}) {
        SerialCmdDevice user;
        user.SetName(L"TEMPERATURE BOARD", sys::SerialPortSettings{port, 115200});
        EXPECT_FALSE(user.Reserve(false, true, false)) << port;
        EXPECT_EQ(user.StatusText(), L"connection error");
        EXPECT_FALSE(user.Exchange("TEMP;", false)); // nothing held: nothing sent
    }
    EXPECT_EQ(log.Count("TEMPERATURE BOARD (COM72): error while opening port"), 1);
    EXPECT_TRUE(sim.Commands().empty());
}

TEST_F(SerialCmdDeviceTest, ReopenAfterARestartRebootsOnlyWhenTheDeviceStaysAway)
{
    // The machine restart checked below is carried out on an instrument; on a PC it is refused.
    ScopedMachine instrument(true);
    sys::FakeClock clock;
    sys::ScopedClock scoped(clock);
    SerialCom com;
    ASSERT_TRUE(com.Open(L"RESETATOR (COM71)", sys::SerialPortSettings{kPort, 115200}, false, true));
    com.Restart(L"");
    EXPECT_EQ(control.restarted, std::vector<int32_t>{kPort});
    EXPECT_EQ(com.GetState(), SerialCom::Restarting);
    // Closing doesn't forget the restart: the failed opens below still report that they follow
    // one.
    ASSERT_TRUE(com.Close());

    // The device is gone for now.
    ::setenv("KR7_COM71", "/dev/kr7-no-such-port", 1);
    // The first failed open comes 3000 ms after the restart and is tolerated, logged with elapsed
    // = 0. The second comes at 6000 ms, is logged with elapsed = 1 and asks for the machine
    // restart.
    clock.advance(3000);
    EXPECT_FALSE(com.Open(L"RESETATOR (COM71)", sys::SerialPortSettings{kPort, 115200}, false, false));
    EXPECT_TRUE(runner.restarts.empty());
    clock.advance(3000);
    EXPECT_FALSE(com.Open(L"RESETATOR (COM71)", sys::SerialPortSettings{kPort, 115200}, false, false));
    EXPECT_EQ(runner.restarts.size(), 1u);
    EXPECT_EQ(log.Count("RESETATOR (COM71): Couldn't open after restarting port (timeout elapsed = 0"), 1);
    EXPECT_EQ(log.Count("RESETATOR (COM71): Couldn't open after restarting port (timeout elapsed = 1"), 1);
}

// Opening, configuring and closing a port run under the installed watch,
// each call armed with its step, the port's name and its limit; the watch's
// action for a call that overruns restarts the port.
TEST_F(SerialCmdDeviceTest, PortCallsRunUnderTheInstalledWatch)
{
    struct Recording : PortCallWatch {
        explicit Recording(std::vector<std::wstring>& e) : events(e) {}
        void Begin(const std::wstring& label, int32_t timeoutMs) override
        {
            events.push_back(label + L" " + std::to_wstring(timeoutMs));
        }
        void Finish() override { events.push_back(L"finish"); }
        std::vector<std::wstring>& events;
    };
    std::vector<std::wstring> made;
    std::vector<std::wstring> events;
    // Holds the action of the watch made last; each new watch overwrites it.
    std::function<void()> onTimeout;
    set_port_call_watch_maker([&](const std::wstring& name, int32_t timeoutMs, std::function<void()> action) {
        made.push_back(name + L" " + std::to_wstring(timeoutMs));
        onTimeout = std::move(action);
        return std::make_unique<Recording>(events);
    });
    // Removes the maker even when an ASSERT leaves the test early. It is declared after the
    // vectors and onTimeout that the maker refers to, so it is destroyed before them, and before
    // com, so that com is destroyed first.
    struct Uninstall {
        ~Uninstall() { set_port_call_watch_maker(nullptr); }
    } uninstall;

    SerialCom com;
    ASSERT_TRUE(com.Open(L"MULTIPLEXER (COM71)", sys::SerialPortSettings{kPort, 115200}, false, true));
    ASSERT_TRUE(com.Close());
    // Open() makes one watch and arms it twice, with 10000 for opening and 2000 for configuring.
    // Close() makes a second one. Hence two entries here and three begin and finish pairs below.
    EXPECT_EQ(made, (std::vector<std::wstring>{L"MULTIPLEXER (COM71) 10000", L"MULTIPLEXER (COM71) 5000"}));
    EXPECT_EQ(events, (std::vector<std::wstring>{L"xOpen MULTIPLEXER (COM71) 10000", L"finish",
                                                 L"xSetCommState MULTIPLEXER (COM71) 2000", L"finish",
                                                 L"Close MULTIPLEXER (COM71) 5000", L"finish"}));
    // A call that overran: its watch restarts the port, under a watch of its
    // own whose action restarts the machine.
    ScopedMachine instrument(true);
    ASSERT_TRUE(onTimeout);
    // Copied before the call: the restart makes a watch of its own, and that assigns to onTimeout
    // while the action is still running.
    const std::function<void()> overran = onTimeout;
    overran();
    EXPECT_EQ(control.restarted, std::vector<int32_t>{kPort});
    EXPECT_EQ(log.Count("MULTIPLEXER (COM71): restarting port"), 1);
    EXPECT_EQ(made.back(), L"MULTIPLEXER (COM71) 5000");
    EXPECT_EQ(events.back(), L"finish");
    // The last event is the finish of the restart call, so its begin is the one before it.
    EXPECT_EQ(events[events.size() - 2], L"Restart MULTIPLEXER (COM71) 5000");
    // By now onTimeout belongs to the watch over the restart, so calling it plays a restart that
    // hangs too.
    const std::function<void()> restartHung = onTimeout;
    EXPECT_TRUE(runner.restarts.empty());
    restartHung();
    EXPECT_EQ(runner.restarts.size(), 1u);
}

TEST_F(SerialCmdDeviceTest, AFailedDeviceRestartRebootsTheInstrumentOnly)
{
    for (const bool instrument : {true, false}) {
        SCOPED_TRACE(instrument);
        ScopedMachine machine(instrument);
        // A capture for each pass, so the expected counts of 1 don't add up over the two machines.
        MainLogCapture local;
        runner.restarts.clear();
        SerialCom com;
        com.SetName(L"RESETATOR (COM71)");
        // Makes RestartCom() throw. On the instrument this leads to one machine restart; on the PC
        // the request is refused and logged. In both cases the state stays NeverOpened instead of
        // turning to Restarting.
        control.fail = true;
        com.Restart(L"access error X");
        EXPECT_EQ(local.Count("RESETATOR (COM71): restarting port (access error X)"), 1);
        EXPECT_EQ(local.Count("RESETATOR (COM71): Error while reseting port"), 1);
        EXPECT_EQ(runner.restarts.size(), instrument ? 1u : 0u);
        EXPECT_EQ(local.Count("System restart refused (RESETATOR (COM71): port restart failed)"),
                  instrument ? 0 : 1);
        EXPECT_EQ(com.GetState(), SerialCom::NeverOpened);
    }
}

TEST_F(SerialCmdDeviceTest, APortThatStaysAwayOnAPcIsNotAReasonToRestartIt)
{
    ScopedMachine pc(false);
    sys::FakeClock clock;
    sys::ScopedClock scoped(clock);
    SerialCom com;
    ASSERT_TRUE(com.Open(L"RESETATOR (COM71)", sys::SerialPortSettings{kPort, 115200}, false, true));
    com.Restart(L"");
    ASSERT_TRUE(com.Close());
    ::setenv("KR7_COM71", "/dev/kr7-no-such-port", 1);
    // Goes past the tolerated time in one step, so the first failed open already asks for the
    // machine restart, which a PC refuses.
    clock.advance(6000);
    EXPECT_FALSE(com.Open(L"RESETATOR (COM71)", sys::SerialPortSettings{kPort, 115200}, false, false));
    EXPECT_TRUE(runner.restarts.empty());
    EXPECT_EQ(log.Count("System restart refused (RESETATOR (COM71): port not back after restart)"), 1);
}

} // namespace
