#pragma once
// The serial command layer of the auxiliary boards (multiplexer, temperature
// board, IO board, resetter): ASCII commands ending in ";" answered by one
// text ending in ";" ("ACK;", or "ERR:" and a hexadecimal code).
//
// SerialCom is one opened COM port; one exists per port number, lent to one
// user at a time by the process-wide SerialPortLender (the port reservation
// registry installs itself as the lender). SerialCmdDevice is one user of a
// link: it reserves the port around each transaction, sends commands, reads
// the answers and keeps a status.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "online/serialclient.h"
#include "platform/sys/serialport.h"

// Watches the port calls that may hang (opening, configuring, closing): the
// port arms it before such a call and disarms it after. A call that overruns
// its limit is reported by the watch, which then runs the action it was made
// with (the port's restart, which lets the hung call return).
class PortCallWatch
{
  public:
    virtual ~PortCallWatch() = default;
    // Arms one watch of the call named `label` for `timeoutMs` milliseconds.
    virtual void Begin(const std::wstring& label, int32_t timeoutMs) = 0;
    virtual void Finish() = 0;
};

// Makes a watch for the port `name` with its first limit and its time-out
// action; the program installs its hang watchdog here. Without one the
// port's calls run unwatched.
using PortCallWatchMaker = std::function<std::unique_ptr<PortCallWatch>(
    const std::wstring& name, int32_t timeoutMs, std::function<void()> onTimeout)>;
void set_port_call_watch_maker(PortCallWatchMaker maker);

class SerialCom
{
  public:
    enum State : int32_t { NeverOpened = 0, Opened = 1, Restarting = 2 };
    static constexpr uint32_t kReadTimeoutMs = 3000;
    static constexpr uint32_t kWriteTimeoutMs = 1000;
    // A port that cannot be opened this long after its restart reboots the machine.
    static constexpr uint32_t kReopenLimitMs = 5000;
    // The limits of the watched port calls.
    static constexpr int32_t kOpenWatchMs = 10000;
    static constexpr int32_t kConfigureWatchMs = 2000;
    static constexpr int32_t kCloseWatchMs = 5000;
    static constexpr int32_t kRestartWatchMs = 5000;

    SerialCom() = default;
    ~SerialCom();
    SerialCom(const SerialCom&) = delete;
    SerialCom& operator=(const SerialCom&) = delete;

    bool Open(const std::wstring& name, const sys::SerialPortSettings& settings, bool logProgress,
              bool logErrors);
    // True when closed or already closed.
    bool Close();
    // Restarts the USB device behind the port (device_control()); a restart
    // that fails reboots the machine through the system runner. The handle
    // stays as it is: the next failing exchange closes it.
    void Restart(const std::wstring& reason);

    bool IsOpen() const { return fd_.load() >= 0; }
    int32_t GetPort() const { return port_; }
    int32_t GetState() const { return state_.load(); }
    void SetName(const std::wstring& name);
    std::wstring GetName() const;

    // True only when exactly one byte came within the read time-out.
    bool ReadByte(uint8_t& byte);
    // True only when every byte was written within the write time-out.
    bool Write(const void* bytes, uint32_t count);

  private:
    mutable std::mutex nameLock_; // guards name_, read by a restart on another thread
    std::wstring name_;
    std::atomic<int> fd_{-1};
    int32_t port_ = -1;
    std::atomic<int32_t> state_{NeverOpened};
    std::atomic<uint64_t> restartTick_{0};
    std::mutex restartLock_; // held only while a restart runs
};

// Lends the single SerialCom of a port number to one user at a time.
class SerialPortLender
{
  public:
    virtual ~SerialPortLender() = default;
    // The port, opened, or null when it is not configured, cannot be opened
    // or stays held by other users.
    virtual SerialCom* Reserve(const std::wstring& owner, const sys::SerialPortSettings& settings,
                               bool logProgress, bool logErrors, bool settle) = 0;
    // Gives the port back (closing it first when `close`) and nulls `holder`.
    virtual bool Release(SerialCom*& holder, bool close) = 0;
};

// The installed lender; null before one is installed.
SerialPortLender* serial_port_lender();
void set_serial_port_lender(SerialPortLender* lender);

class SerialCmdDevice : public SerialClient
{
  public:
    SerialCmdDevice();
    // Returns a held port without closing it.
    ~SerialCmdDevice() override;
    SerialCmdDevice(const SerialCmdDevice&) = delete;
    SerialCmdDevice& operator=(const SerialCmdDevice&) = delete;

    // name := "%s (COM%d)" of `name` and the settings' port.
    void SetName(const std::wstring& name, const sys::SerialPortSettings& settings);
    void Configure(const std::wstring& owner, const sys::SerialPortSettings& settings) override
    {
        SetName(owner, settings);
    }
    const sys::SerialPortSettings& Settings() const { return settings_; }

    const std::wstring& Name() const override { return name_; }
    bool Reserve(bool logProgress, bool logErrors, bool settle) override;
    void Release(bool log) override;
    bool IsOpen() const override;
    bool Exchange(const std::string& command, bool log) override;
    bool SendExpectAck(const std::string& command, bool logUnexpected, bool logExchange,
                       bool acceptCode1) override;
    // The same, where the answer need only begin with "ACK".
    bool SendExpectAckEx(bool prefixOnly, const std::string& command, bool logUnexpected, bool logExchange,
                         bool acceptCode1);
    void HandleUnexpectedAnswer(const std::string& command, bool log, bool acceptCode1) override;
    std::string Answer() const override { return answer_; }
    int32_t Status() const override { return status_; }
    int32_t ErrorCode() const override { return errorCode_; }
    std::wstring StatusText() const;

  private:
    void GiveBack(bool close);

    SerialCom* port_ = nullptr;
    std::wstring name_;
    sys::SerialPortSettings settings_;
    std::string answer_; // at most 15 characters
    bool verbose_;
    int32_t status_ = NotUsed;
    int32_t errorCode_ = -1;
};
