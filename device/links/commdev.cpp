/*
 * Carries bytes to and from a device through either the FTDI entry points or the system's serial
 * functions, with the same error handling in both classes. Each operation first passes Usable,
 * then stores its result in status_, and a stored failure blocks the operations after it. Open is
 * the way back, because it closes what is open and overwrites the old status. Since Close can
 * overwrite the status too, a caller that wants the cause of a failure must fetch it before
 * closing.
 */
#include "device/links/commdev.h"

#include "device/links/ftdidriver.h"
#include "platform/sys/codepage.h"
#include "platform/sys/serialport.h"
#include "platform/sys/winerror.h"

// ------------------------------------------------------------- CommDevFtdi

CommDevFtdi::~CommDevFtdi()
{
    // Close is virtual, but called from a destructor it runs this class's version, while handle_
    // still exists.
    Close();
}

std::string CommDevFtdi::GetErrorText() const
{
    return FtdiDriver::StatusText(status_);
}

bool CommDevFtdi::Open(const std::string& description)
{
    // Whatever status this leaves is replaced on each path below, so an earlier failure does not
    // block the new connection.
    Close();
    name_ = description;
    if (!FtdiDriver::IsLoaded()) {
        status_ = FT_DEVICE_NOT_FOUND;
        return false;
    }
    FT_HANDLE handle = nullptr;
    status_ = FtdiDriver::FT_OpenEx(const_cast<char*>(name_.c_str()), FT_OPEN_BY_DESCRIPTION, &handle);
    if (status_ != FT_OK) {
        // A driver that reports a failure and still hands out a handle.
        if (handle != nullptr)
            FtdiDriver::FT_Close(handle);
        return false;
    }
    // Stored only after success, so a handle already closed on the failure path cannot be closed a
    // second time by Close.
    handle_ = handle;
    return true;
}

bool CommDevFtdi::Close()
{
    // With nothing open the status stays as it was, so Close after a failed Open returns false.
    // With an open handle the result of closing replaces the status, even that of a failed read.
    if (handle_ != nullptr) {
        status_ = FtdiDriver::FT_Close(handle_);
        handle_ = nullptr;
    }
    return status_ == FT_OK;
}

bool CommDevFtdi::Usable()
{
    // Tested first so that the original failure is kept and not replaced by FT_INVALID_HANDLE.
    if (status_ != FT_OK)
        return false;
    // Unloading the driver clears its entry points while handle_ may still be set, and a call
    // would then go through a null pointer.
    if (handle_ == nullptr || !FtdiDriver::IsLoaded()) {
        status_ = FT_INVALID_HANDLE;
        return false;
    }
    return true;
}

bool CommDevFtdi::Read(void* buffer, uint32_t length, uint32_t& count)
{
    count = 0;
    if (!Usable())
        return false;
    // FT_OK can come with fewer bytes than asked for when the read times out, so the caller has to
    // compare count with length.
    status_ = FtdiDriver::FT_Read(handle_, buffer, length, &count);
    return status_ == FT_OK;
}

bool CommDevFtdi::Write(const void* buffer, uint32_t length, uint32_t& count)
{
    count = 0;
    if (!Usable())
        return false;
    status_ = FtdiDriver::FT_Write(handle_, const_cast<void*>(buffer), length, &count);
    return status_ == FT_OK;
}

bool CommDevFtdi::SetBaudRate(uint32_t baud)
{
    // Run receives the entry point as a pointer and calls it only once Usable agrees. Set-up calls
    // can therefore follow one another unchecked: if this one fails, the later ones return false
    // without reaching the driver and GetStatus still tells this failure.
    return Run(FtdiDriver::FT_SetBaudRate, baud);
}

bool CommDevFtdi::SetDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity)
{
    return Run(FtdiDriver::FT_SetDataCharacteristics, wordLength, stopBits, parity);
}

bool CommDevFtdi::SetLatencyTimer(uint8_t ms)
{
    return Run(FtdiDriver::FT_SetLatencyTimer, ms);
}

bool CommDevFtdi::SetTimeouts(uint32_t readMs, uint32_t writeMs)
{
    return Run(FtdiDriver::FT_SetTimeouts, readMs, writeMs);
}

bool CommDevFtdi::SetUSBParameters(uint32_t inSize, uint32_t outSize)
{
    return Run(FtdiDriver::FT_SetUSBParameters, inSize, outSize);
}

// ----------------------------------------------------------- CommDevSerial

CommDevSerial::~CommDevSerial()
{
    Close();
}

std::string CommDevSerial::GetErrorText() const
{
    // CommThread::Fail converts this text back with the same code page, so the two must stay in
    // step.
    return sys::wide_to_multibyte(sys::CP_ACP, sys::system_error_text(status_));
}

bool CommDevSerial::Open(const std::string& path)
{
    Close();
    name_ = path;
    fd_ = sys::open_serial(path);
    // The error code is fetched straight after the failed call, before another system call can
    // replace it.
    status_ = fd_ < 0 ? sys::GetLastError() : 0;
    return fd_ >= 0;
}

bool CommDevSerial::OpenPort(int32_t port)
{
    return Open(sys::com_port_path(port));
}

bool CommDevSerial::Close()
{
    // Descriptor 0 is a valid one, which is why -1 marks a closed port.
    if (fd_ >= 0) {
        // The descriptor is gone after close whatever it reports.
        status_ = sys::close_serial(fd_) ? 0 : sys::GetLastError();
        fd_ = -1;
    }
    return status_ == 0;
}

bool CommDevSerial::Usable()
{
    if (status_ != 0)
        return false;
    if (fd_ < 0) {
        status_ = sys::ERROR_INVALID_HANDLE;
        return false;
    }
    return true;
}

bool CommDevSerial::Read(void* buffer, uint32_t length, uint32_t& count)
{
    count = 0;
    if (!Usable())
        return false;
    // The error code is read only on failure, because a successful call need not reset it and an
    // old code would then block the port.
    status_ = sys::read_serial(fd_, buffer, length, count, readTimeoutMs_) ? 0 : sys::GetLastError();
    return status_ == 0;
}

bool CommDevSerial::Write(const void* buffer, uint32_t length, uint32_t& count)
{
    count = 0;
    if (!Usable())
        return false;
    status_ = sys::write_serial(fd_, buffer, length, count, writeTimeoutMs_) ? 0 : sys::GetLastError();
    return status_ == 0;
}
