#pragma once
// Serial ports as communication handles: a COM number's device path, and
// opening, reading, writing and closing a port as raw 8N1 bytes with total
// time-outs. Failures set the thread's last error (sys::GetLastError) to the
// Win32 code of the system's error.

#include <cstdint>
#include <string>

namespace sys
{

// The port number and line speed of one serial link, kept in a section of an
// INI file under "port" and "baud".
struct SerialPortSettings {
    int32_t port = -1; // COM number; -1: the link is not configured
    int32_t baud = 115200;

    // A missing key or a text that is not a number keeps the current value.
    void Load(const std::wstring& iniFile, const std::wstring& section);
    bool Save(const std::wstring& iniFile, const std::wstring& section) const;
    // "port=%d, baud=%d"
    std::wstring ToString() const;
};

// The device of COM port `port` (1..): the setting $KR7_COM<port> when set,
// else "/dev/ttyS<port-1>".
std::string com_port_path(int32_t port);

// -1 (and the last error) when the port cannot be opened or is not a
// terminal. Opened for reading and writing, exclusively, not as the
// controlling terminal; raw bytes, 8 data bits, no parity, 1 stop bit.
int open_serial(const std::string& path);
// Reads until `length` bytes came or `timeoutMs` passed; true with the
// count (maybe 0) unless the system failed.
bool read_serial(int fd, void* buffer, uint32_t length, uint32_t& count, uint32_t timeoutMs);
// Writes until every byte went or `timeoutMs` passed.
bool write_serial(int fd, const void* buffer, uint32_t length, uint32_t& count, uint32_t timeoutMs);
bool close_serial(int fd);

// Sets the line speed; false (ERROR_INVALID_PARAMETER) for a rate the
// system has no setting for.
bool set_serial_baud(int fd, int32_t baud);
// Reads one byte, waiting at most `timeoutMs` by the program's clock (so a
// fake clock decides when a silent line times out): 1 read, 0 nothing came
// (last error 0), -1 the system failed (last error set).
int read_serial_byte(int fd, uint8_t& byte, uint32_t timeoutMs);

} // namespace sys
