#pragma once
// A thin owner of one file handle whose every failure is written to the main
// log at level 0 with the path and the Win32 error code. The data processors
// use it for their output files, the online packet queue for its packets.
// It never throws; a short read or write (end of file, full disc) is false
// without a log line.

#include <cstdint>

#include "platform/sys/cstring.h"
#include "platform/sys/fileapi.h"

class WinFile
{
  public:
    WinFile() = default;
    ~WinFile();
    WinFile(const WinFile&) = delete;
    WinFile& operator=(const WinFile&) = delete;

    // Closes an open handle first. A failed open leaves the object closed
    // and the remembered path unchanged.
    bool Open(const wchar_t* path, uint32_t access, uint32_t shareMode, uint32_t disposition);
    // True at once when closed; the handle counts as closed afterwards even
    // when closing failed.
    bool Close();
    bool Flush();
    // True only when exactly `count` bytes were transferred.
    bool Read(void* buffer, uint32_t count);
    bool Write(const void* buffer, uint32_t count);
    bool Seek(int64_t distance, uint32_t origin);
    // The file ends at the current position.
    bool SetEnd();

    bool IsOpen() const { return handle_ != sys::INVALID_HANDLE_VALUE; }
    const CString& GetPath() const { return path_; }

  private:
    sys::HANDLE handle_ = sys::INVALID_HANDLE_VALUE;
    CString path_; // of the last successful Open
};
