#pragma once
// A simulated serial device behind a pseudo-terminal, for the tests of the
// serial command layer and its boards. The device collects each command up
// to its ";" and answers with whatever the test's reply function gives for
// it: a normal reply, nothing (silence), garbage or a cut reply. The COM
// number given at construction names the pseudo-terminal ($KR7_COM<n>) for
// the life of the object.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kr7test
{

class SerialSim
{
  public:
    using Reply = std::function<std::string(const std::string& command)>;

    SerialSim(int32_t comPort, Reply reply);
    ~SerialSim();
    SerialSim(const SerialSim&) = delete;
    SerialSim& operator=(const SerialSim&) = delete;

    void SetReply(Reply reply);
    // The commands received so far, each with its ";".
    std::vector<std::string> Commands();
    void ClearCommands();
    // Waits in real time (at most 10 s) until `count` commands came.
    bool AwaitCommands(size_t count);

  private:
    void Run();

    int32_t port_;
    int master_ = -1;
    std::atomic<bool> running_{true};
    std::mutex lock_; // guards reply_ and commands_
    Reply reply_;
    std::vector<std::string> commands_;
    std::thread thread_;
};

// A reply function that answers every command with "ACK;".
std::string ack_all(const std::string& command);

} // namespace kr7test
