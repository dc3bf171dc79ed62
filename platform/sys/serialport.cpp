/*
 * Opens a terminal device as a raw byte channel and moves bytes over it within time limits.
 * com_port_path yields the path for open_serial, whose descriptor the caller passes to the other
 * functions and finally to close_serial; the line speed is set separately by set_serial_baud. The
 * descriptor is non-blocking, so transfers try the system call first and poll only when it gives
 * nothing. Block transfers measure against one steady-clock deadline, while the single-byte read
 * goes by TimedWait.
 */
#include "platform/sys/serialport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/sys/clockwait.h"
#include "platform/sys/profile.h"
#include "platform/sys/wformat.h"
#include "platform/sys/winerror.h"

namespace sys
{

namespace
{

using SteadyClock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative time-out as "wait for ever". Fractions are cut off:
// 0.9 ms left counts as 0.
int RemainingMs(SteadyClock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on fd until `end`: 1 ready, 0 timed out, -1 failed.
int WaitFor(int fd, short events, SteadyClock::time_point end)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, RemainingMs(end));
        // A signal cut the wait short; the retry computes the remaining time anew, so signals
        // don't lengthen it.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ready;
        // poll itself succeeded here and left no errno, so one is supplied for the callers, which
        // turn errno into the last error.
        if ((p.revents & (POLLERR | POLLNVAL)) != 0) {
            errno = EIO;
            return -1;
        }
        // POLLHUP with nothing to read: the other side is gone, nothing comes.
        if ((p.revents & events) == 0)
            return 0;
        // A hang-up with bytes still buffered also ends here, so they are read before the end is
        // noticed.
        return 1;
    }
}

} // namespace

void SerialPortSettings::Load(const std::wstring& iniFile, const std::wstring& section)
{
    ReadProfileInt(section.c_str(), L"port", port, iniFile.c_str());
    ReadProfileInt(section.c_str(), L"baud", baud, iniFile.c_str());
}

bool SerialPortSettings::Save(const std::wstring& iniFile, const std::wstring& section) const
{
    // The baud is written only once the port went in, so a false result can leave the new port
    // beside the old baud.
    return WritePrivateProfileStringW(section.c_str(), L"port", std::to_wstring(port).c_str(),
                                      iniFile.c_str()) &&
           WritePrivateProfileStringW(section.c_str(), L"baud", std::to_wstring(baud).c_str(),
                                      iniFile.c_str());
}

std::wstring SerialPortSettings::ToString() const
{
    return wformat(L"port=%d, baud=%d", port, baud);
}

std::string com_port_path(int32_t port)
{
    const std::string key = "KR7_COM" + std::to_string(port);
    // A variable that is set but empty counts as unset. Port 3 looks up KR7_COM3 and otherwise
    // gives /dev/ttyS2.
    if (const char* setting = std::getenv(key.c_str()); setting != nullptr && *setting != '\0')
        return setting;
    return "/dev/ttyS" + std::to_string(port - 1);
}

int open_serial(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting for a carrier and lets the transfer loops enforce
    // their time-outs; O_CLOEXEC keeps the port out of programs started later.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        set_last_error_from_errno();
        return -1;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        // The error is recorded before close, which may overwrite errno.
        set_last_error_from_errno();
        ::close(fd);
        return -1;
    }
    ::cfmakeraw(&tio);
    // CLOCAL ignores the modem control lines, so a three-wire link works; CREAD enables the
    // receiver.
    tio.c_cflag |= CLOCAL | CREAD;
    // CSIZE is a field of several bits, so it must be cleared before CS8 is put in.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE);
    tio.c_cflag |= CS8;
    // Bytes left from an earlier session are no answer to anything new.
    if (::tcsetattr(fd, TCSANOW, &tio) != 0 || ::tcflush(fd, TCIOFLUSH) != 0) {
        set_last_error_from_errno();
        ::close(fd);
        return -1;
    }
    return fd;
}

bool read_serial(int fd, void* buffer, uint32_t length, uint32_t& count, uint32_t timeoutMs)
{
    count = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    // One deadline covers the whole call: with 500 ms allowed and bytes arriving after 400, only
    // 100 remain for the rest.
    const auto end = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (count < length) {
        // Reading before waiting means a time-out of 0 still collects what is already buffered.
        const ssize_t got = ::read(fd, bytes + count, length - count);
        if (got > 0) {
            count += static_cast<uint32_t>(got);
            continue;
        }
        if (got == 0)
            break;
        if (errno != EAGAIN && errno != EINTR && errno != EIO) {
            set_last_error_from_errno();
            return false;
        }
        // EIO on a terminal whose other side closed: nothing more comes.
        if (errno == EIO)
            break;
        const int ready = WaitFor(fd, POLLIN, end);
        if (ready < 0) {
            set_last_error_from_errno();
            return false;
        }
        // Time-out and hang-up both end in true with a short count, so callers must compare it
        // with the length.
        if (ready == 0)
            break;
    }
    return true;
}

bool write_serial(int fd, const void* buffer, uint32_t length, uint32_t& count, uint32_t timeoutMs)
{
    count = 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const auto end = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (count < length) {
        // The driver may take only part of the data; the next round continues after the bytes
        // already counted.
        const ssize_t put = ::write(fd, bytes + count, length - count);
        if (put > 0) {
            count += static_cast<uint32_t>(put);
            continue;
        }
        // Unlike in read_serial, EIO is a failure here; `count` still tells how much was accepted
        // before it.
        if (put < 0 && errno != EAGAIN && errno != EINTR) {
            set_last_error_from_errno();
            return false;
        }
        const int ready = WaitFor(fd, POLLOUT, end);
        if (ready < 0) {
            set_last_error_from_errno();
            return false;
        }
        if (ready == 0)
            break;
    }
    return true;
}

bool close_serial(int fd)
{
    // On Linux the descriptor is released even when close reports an error, so the call must not
    // be repeated.
    if (::close(fd) != 0) {
        set_last_error_from_errno();
        return false;
    }
    return true;
}

bool set_serial_baud(int fd, int32_t baud)
{
    struct Rate {
        int32_t baud;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {
        {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
        {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
        {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    const Rate* rate = nullptr;
    for (const Rate& r : kRates)
        if (r.baud == baud)
            rate = &r;
    // Only exact rates match: 14400 ends here, before the port is touched.
    if (rate == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    termios tio{};
    // Starting from the current settings keeps the raw 8N1 mode. TCSANOW doesn't wait for queued
    // output, which may still go out at the new speed.
    if (::tcgetattr(fd, &tio) != 0 || ::cfsetispeed(&tio, rate->speed) != 0 ||
        ::cfsetospeed(&tio, rate->speed) != 0 || ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        set_last_error_from_errno();
        return false;
    }
    return true;
}

int read_serial_byte(int fd, uint8_t& byte, uint32_t timeoutMs)
{
    detail::TimedWait wait(timeoutMs);
    for (;;) {
        const ssize_t got = ::read(fd, &byte, 1);
        if (got == 1)
            return 1;
        if (got < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
            set_last_error_from_errno();
            return -1;
        }
        // Checked after the read, so a byte already waiting is returned even with no time left.
        if (wait.expired()) {
            SetLastError(0);
            return 0;
        }
        // EIO or an end of file: the other side is gone for now; it may come
        // back before the time is up, so the wait goes on in steps.
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(wait.step().count()));
        if (ready < 0 && errno != EINTR) {
            set_last_error_from_errno();
            return -1;
        }
        // On a hang-up poll returns at once without a byte; the pause stands in for the wait it
        // skipped, so the loop doesn't spin.
        if (ready > 0 && (p.revents & POLLIN) == 0)
            wait.pause();
    }
}

} // namespace sys
