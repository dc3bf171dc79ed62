#pragma once
// A simulated calibration station behind a pseudo-terminal: the program
// opens the terminal's path as its port, the test sends the station's
// commands and reads the instrument's replies, each up to its ";".

#include <string>

namespace kr7test
{

class StationSim
{
  public:
    StationSim();
    ~StationSim();
    StationSim(const StationSim&) = delete;
    StationSim& operator=(const StationSim&) = delete;

    // The path the program opens.
    const std::string& Path() const { return path_; }
    void Send(const std::string& bytes);
    // The next reply up to and including its ";", or what came before the
    // time-out (real time, milliseconds) ran out; empty for silence.
    std::string Receive(int timeoutMs = 10000);
    // Sends a command and returns its reply.
    std::string Ask(const std::string& command, int timeoutMs = 10000);

  private:
    int master_ = -1;
    std::string path_;
    std::string pending_;
};

} // namespace kr7test
