#pragma once
// The exception of a signal source's set-up: carries the device error code
// (InstrumentStatus::ErrorCode) that the measuring loop reports.

#include <cstdint>
#include <stdexcept>
#include <string>

class SignalSourceError : public std::runtime_error
{
  public:
    explicit SignalSourceError(int32_t code, const std::string& what = "signal source error")
        : std::runtime_error(what), code_(code)
    {
    }
    int32_t GetCode() const { return code_; }

  private:
    int32_t code_;
};
