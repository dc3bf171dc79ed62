#pragma once
// The external multiplexer box: switches the measurement inputs between
// measuring points over a serial link ("INIT;", "MPX:%x,%x;"), and with a
// single board also the coupling and ICP supply of the four AC channels
// ("ACDC:%d,%d;", "ICP:%d,%d;"). Used by the one thread that owns it; the
// port is reserved only for the length of one switch.

#include <array>
#include <cstdint>
#include <memory>

#include "device/links/serialcom.h"

class Multiplexer
{
  public:
    static constexpr int32_t kAcChannels = 4;

    // Configured when the port of the process-wide multiplexer settings
    // (section "MULTIPLEXER") is above 0.
    static bool IsConfigured();
    // A multiplexer when configured, else null.
    static std::unique_ptr<Multiplexer> Create();

    explicit Multiplexer(const sys::SerialPortSettings& settings);

    // Switches to `position`; `icp` (nonzero: ICP supply on) is used only
    // with exactly one board. True when the box acknowledged everything sent.
    bool Switch(int32_t position, int32_t boardCount, const std::array<uint8_t, kAcChannels>& icp);
    bool IsInitialised() const { return initialised_; }

  private:
    bool initialised_ = false;
    std::array<bool, kAcChannels> channelIcp_{}; // the ICP flag last sent per channel
    SerialCmdDevice device_;
};
