/*
 * Plays the calibration station on the master end of a pseudo-terminal, all on the caller's
 * thread. Commands are written straight out, while replies are read in chunks into a buffer and
 * cut at each ";". That buffer lives on between calls, so replies come out in the order they
 * arrived, whichever command they belong to.
 */
#include "tests/support/stationsim.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace kr7test
{

StationSim::StationSim()
{
    int slave = -1;
    char name[256] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // Raw bytes both ways, whatever the program sets on its end.
    termios raw{};
    // With the terminal's default echo, the station's own commands would come back to it as if
    // they were replies.
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    // The program opens the terminal itself, exclusively.
    ::close(slave);
    path_ = name;
}

StationSim::~StationSim()
{
    ::close(master_);
}

void StationSim::Send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            throw std::runtime_error("station write failed");
        done += static_cast<size_t>(n);
    }
}

std::string StationSim::Receive(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The buffer is searched before the clock is checked, so after "A;B;" arrives in one read
        // the next call returns "B;" without waiting.
        const size_t at = pending_.find(';');
        if (at != std::string::npos) {
            std::string reply = pending_.substr(0, at + 1);
            pending_.erase(0, at + 1);
            return reply;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            break;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char bytes[256];
        const ssize_t got = ::read(master_, bytes, sizeof bytes);
        if (got > 0)
            pending_.append(bytes, static_cast<size_t>(got));
        else
            usleep(1000); // nobody has the terminal open yet
    }
    // A cut reply is handed out and forgotten; if its end arrives later, the next call returns
    // that end alone.
    std::string rest;
    rest.swap(pending_);
    return rest;
}

std::string StationSim::Ask(const std::string& command, int timeoutMs)
{
    // A reply left unread from an earlier Send would be returned here in place of this command's
    // own.
    Send(command);
    return Receive(timeoutMs);
}

} // namespace kr7test
