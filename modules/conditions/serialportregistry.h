#pragma once
// The process-wide table of serial ports: one SerialCom per COM port number,
// lent to one owner at a time. An owner reserves the port before a command
// exchange and releases it afterwards; another owner waits in 100 ms steps.
// When the port stays held for 6000 ms without a change of holder the waiter
// gives up; the holder keeps its port, and the port is never restarted
// under it.
//
// Create installs the registry as the serial layer's lender; Destroy takes it
// away again.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "device/links/serialcom.h"

class SerialPortRegistry : public SerialPortLender
{
  public:
    static constexpr int32_t kWaitMs = 6000;
    static constexpr uint32_t kWaitStepMs = 100;
    static constexpr uint32_t kSettleMs = 1000;

    static void Create();
    static void Destroy();
    // Null before Create.
    static SerialPortRegistry* Get();

    SerialPortRegistry() = default;
    ~SerialPortRegistry() override;

    SerialCom* Reserve(const std::wstring& owner, const sys::SerialPortSettings& settings, bool logProgress,
                       bool logErrors, bool settle) override;
    bool Release(SerialCom*& holder, bool close) override;

  private:
    struct Entry {
        bool inUse = false;
        std::wstring owner; // the last owner that reserved the port
        SerialCom port;
    };
    Entry& EntryOf(int32_t port); // lock_ held

    std::mutex lock_; // guards entries_ and every entry's inUse and owner
    std::map<int32_t, std::unique_ptr<Entry>> entries_;
};
