#pragma once
// Byte channels to a device: over the FTDI driver (CommDevFtdi) or over a
// serial port (CommDevSerial). Each keeps the status of its last operation;
// once an operation failed, every further read and write refuses to run
// until the device is opened again, so a caller can check one status at the
// end of a sequence. A device is used by one thread at a time.

#include <cstdint>
#include <string>

#include "platform/sys/ftd2xx.h"

class CommDev
{
  public:
    CommDev() = default;
    virtual ~CommDev() = default;
    CommDev(const CommDev&) = delete;
    CommDev& operator=(const CommDev&) = delete;

    virtual bool IsOk() const = 0;
    virtual uint32_t GetStatus() const = 0;
    // Narrow text in the ANSI code page.
    virtual std::string GetErrorText() const = 0;
    virtual bool Open(const std::string& name) = 0;
    virtual bool Close() = 0;
    virtual bool Read(void* buffer, uint32_t length, uint32_t& count) = 0;
    virtual bool Write(const void* buffer, uint32_t length, uint32_t& count) = 0;

    const std::string& GetName() const { return name_; }

  protected:
    std::string name_; // as given to Open
};

// Opens by the converter's USB description. Status: the last FT_STATUS.
class CommDevFtdi : public CommDev
{
  public:
    ~CommDevFtdi() override;

    bool IsOk() const override { return status_ == FT_OK; }
    uint32_t GetStatus() const override { return status_; }
    // FtdiDriver::StatusText of the status.
    std::string GetErrorText() const override;
    // An open device is closed first; without the driver the status is
    // FT_DEVICE_NOT_FOUND.
    bool Open(const std::string& description) override;
    bool Close() override;
    bool Read(void* buffer, uint32_t length, uint32_t& count) override;
    bool Write(const void* buffer, uint32_t length, uint32_t& count) override;

    bool SetBaudRate(uint32_t baud);
    bool SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity);
    bool SetLatencyTimer(uint8_t ms);
    bool SetTimeouts(uint32_t readMs, uint32_t writeMs);
    bool SetUSBParameters(uint32_t inSize, uint32_t outSize);

  private:
    // False at once while the status is not OK or no device is open (then
    // the status becomes FT_INVALID_HANDLE).
    bool Usable();
    // One driver call on the handle when usable; its status is kept.
    template <typename F, typename... A> bool Run(F function, A... args)
    {
        if (!Usable())
            return false;
        status_ = function(handle_, args...);
        return status_ == FT_OK;
    }

    FT_HANDLE handle_ = nullptr;
    FT_STATUS status_ = FT_OK;
};

// A serial port. Status: the last Win32 error code. Reads wait at most the
// read time-out for the whole length, writes the write time-out.
class CommDevSerial : public CommDev
{
  public:
    static constexpr uint32_t kReadTimeoutMs = 3000;
    static constexpr uint32_t kWriteTimeoutMs = 1000;

    explicit CommDevSerial(uint32_t readTimeoutMs = kReadTimeoutMs, uint32_t writeTimeoutMs = kWriteTimeoutMs)
        : readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs)
    {
    }
    ~CommDevSerial() override;

    bool IsOk() const override { return status_ == 0; }
    uint32_t GetStatus() const override { return status_; }
    // The system's message for the status.
    std::string GetErrorText() const override;
    // A device path; an open port is closed first.
    bool Open(const std::string& path) override;
    bool Close() override;
    bool Read(void* buffer, uint32_t length, uint32_t& count) override;
    bool Write(const void* buffer, uint32_t length, uint32_t& count) override;

    // The device of COM port `port` (sys::com_port_path).
    bool OpenPort(int32_t port);

  private:
    // False at once while the status is not 0 or no port is open (then the
    // status becomes ERROR_INVALID_HANDLE).
    bool Usable();

    int fd_ = -1;
    uint32_t status_ = 0;
    uint32_t readTimeoutMs_;
    uint32_t writeTimeoutMs_;
};
