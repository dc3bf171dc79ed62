#include "platform/sys/serialport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/sys/winerror.h"

namespace sys
{

namespace
{

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on fd until `end`: 1 ready, 0 timed out, -1 failed.
int WaitFor(int fd, short events, Clock::time_point end)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, RemainingMs(end));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ready;
        if ((p.revents & (POLLERR | POLLNVAL)) != 0) {
            errno = EIO;
            return -1;
        }
        // POLLHUP with nothing to read: the other side is gone, nothing comes.
        if ((p.revents & events) == 0)
            return 0;
        return 1;
    }
}

} // namespace

std::string com_port_path(int32_t port)
{
    const std::string key = "KR7_COM" + std::to_string(port);
    if (const char* setting = std::getenv(key.c_str()); setting != nullptr && *setting != '\0')
        return setting;
    return "/dev/ttyS" + std::to_string(port - 1);
}

int open_serial(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        set_last_error_from_errno();
        return -1;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        set_last_error_from_errno();
        ::close(fd);
        return -1;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE);
    tio.c_cflag |= CS8;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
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
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (count < length) {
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
        if (ready == 0)
            break;
    }
    return true;
}

bool write_serial(int fd, const void* buffer, uint32_t length, uint32_t& count, uint32_t timeoutMs)
{
    count = 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (count < length) {
        const ssize_t put = ::write(fd, bytes + count, length - count);
        if (put > 0) {
            count += static_cast<uint32_t>(put);
            continue;
        }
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
    if (::close(fd) != 0) {
        set_last_error_from_errno();
        return false;
    }
    return true;
}

} // namespace sys
