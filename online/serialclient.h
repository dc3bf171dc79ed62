#pragma once
// One user's handle on a serial link of the command protocol: ASCII commands
// ending in ";", one answer ending in ";" ("ACK;" or "ERR:" and a hexadecimal
// code). The online boards talk through it; the serial command layer of the
// instrument's links (device/links/serialcom.h) implements it, so these
// boards never depend on that layer.

#include <cstdint>
#include <string>

#include "platform/sys/serialport.h"

class SerialClient
{
  public:
    enum Status : int32_t { NotUsed = 0, Ok = 1, ConnectionError = 2, UnexpectedAnswer = 3 };
    // "ERR:" code that leaves the port reserved.
    static constexpr int32_t kKeepPortCode = 4;

    virtual ~SerialClient() = default;

    // Names the client "%s (COM%d)" after its owner and the settings' port,
    // and takes the settings.
    virtual void Configure(const std::wstring& owner, const sys::SerialPortSettings& settings) = 0;
    virtual const std::wstring& Name() const = 0;
    // Reserves the link's port for one transaction; with `settle` waits after
    // a fresh open. Status Ok, or ConnectionError when refused.
    virtual bool Reserve(bool logProgress, bool logErrors, bool settle) = 0;
    virtual void Release(bool log) = 0;
    // A port is held and open.
    virtual bool IsOpen() const = 0;
    // Sends the command and reads the answer up to its first ";" (at most 15
    // characters). On a transport failure the port is closed and given back.
    virtual bool Exchange(const std::string& command, bool log) = 0;
    // Exchange, then the answer must be exactly "ACK;" (with `acceptCode1`,
    // "ERR:1;" is also taken). True when the status is Ok.
    virtual bool SendExpectAck(const std::string& command, bool logUnexpected, bool logExchange,
                               bool acceptCode1) = 0;
    // Reads the code of an "ERR:" answer, sets status UnexpectedAnswer and,
    // unless the code is 4, closes and gives back the port.
    virtual void HandleUnexpectedAnswer(const std::string& command, bool log, bool acceptCode1) = 0;
    virtual std::string Answer() const = 0;
    virtual int32_t Status() const = 0;
    virtual int32_t ErrorCode() const = 0;
};
