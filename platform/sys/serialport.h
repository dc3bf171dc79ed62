#pragma once
// Serial ports as communication handles: a COM number's device path, and
// opening, reading, writing and closing a port as raw 8N1 bytes with total
// time-outs. Failures set the thread's last error (sys::GetLastError) to the
// Win32 code of the system's error.

#include <cstdint>
#include <string>

namespace sys
{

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

} // namespace sys
