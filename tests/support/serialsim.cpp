/*
 * Plays a serial device on the master end of a pseudo-terminal, with a worker thread doing the
 * reading and answering. The constructor readies the terminal and its environment variable before
 * it starts that thread, so the object must exist before the program looks the port up. The test's
 * thread and the worker share the reply function and the command list, both under one lock. The
 * destructor stops the worker before it closes the terminal.
 */
#include "tests/support/serialsim.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace kr7test
{

SerialSim::SerialSim(int32_t comPort, Reply reply) : port_(comPort), reply_(std::move(reply))
{
    int slave = -1;
    char name[256] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // The program opens the terminal itself, exclusively; keeping this end
    // open would keep its exclusive mode after the program closes it.
    ::close(slave);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::setenv(("KR7_COM" + std::to_string(port_)).c_str(), name, 1);
    thread_ = std::thread([this] { Run(); });
}

SerialSim::~SerialSim()
{
    // The worker sees the flag once its current poll of at most 5 ms ends. It must be joined
    // before master_ is closed, because it polls and reads that descriptor until then.
    running_ = false;
    thread_.join();
    ::close(master_);
    ::unsetenv(("KR7_COM" + std::to_string(port_)).c_str());
}

void SerialSim::SetReply(Reply reply)
{
    std::lock_guard lock(lock_);
    reply_ = std::move(reply);
}

std::vector<std::string> SerialSim::Commands()
{
    std::lock_guard lock(lock_);
    return commands_;
}

void SerialSim::ClearCommands()
{
    std::lock_guard lock(lock_);
    commands_.clear();
}

bool SerialSim::AwaitCommands(size_t count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Counts what came since the last ClearCommands, not since construction.
    while (Commands().size() < count) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void SerialSim::Run()
{
    std::string pending;
    while (running_) {
        pollfd p{master_, POLLIN, 0};
        const int ready = ::poll(&p, 1, 5);
        if (ready <= 0)
            continue;
        char bytes[64];
        const ssize_t got = ::read(master_, bytes, sizeof bytes);
        if (got <= 0) {
            // Nobody has the terminal open at the moment.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // One read may bring several commands or part of one: "A;B" records "A;" and keeps "B" for
        // the next read.
        for (ssize_t i = 0; i < got; ++i) {
            pending.push_back(bytes[i]);
            if (bytes[i] != ';')
                continue;
            std::string answer;
            {
                // The reply function runs with lock_ held, so it must not call SetReply, Commands
                // or ClearCommands, which take the same lock.
                std::lock_guard lock(lock_);
                commands_.push_back(pending);
                if (reply_)
                    answer = reply_(pending);
            }
            pending.clear();
            if (!answer.empty() && ::write(master_, answer.data(), answer.size()) < 0)
                continue;
        }
    }
}

std::string ack_all(const std::string&)
{
    return "ACK;";
}

} // namespace kr7test
