/*
 * Passes one file handle to the system's file calls and reduces each outcome to a bool. Open must
 * succeed first, since the transfer, seek and flush methods use the handle unchecked. Failed calls
 * end in log_failure, which fetches the thread's last error code itself, so it must run before
 * another system call replaces that code.
 */
#include "core/io/winfile.h"

#include "core/log/logger.h"
#include "platform/sys/winerror.h"

namespace
{

void log_failure(const wchar_t* format, const CString& path)
{
    MainLog.LogFormat(0, format, path.GetString(), static_cast<int>(sys::GetLastError()));
}

} // namespace

WinFile::~WinFile()
{
    Close();
}

bool WinFile::Open(const wchar_t* path, uint32_t access, uint32_t shareMode, uint32_t disposition)
{
    // Runs while path_ still names the old file, so a close failure is logged under that name; it
    // does not stop the new open.
    Close();
    sys::HANDLE handle =
        sys::CreateFileW(path, access, shareMode, nullptr, disposition, sys::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == sys::INVALID_HANDLE_VALUE) {
        log_failure(L"File open error %s %d", CString(path));
        return false;
    }
    handle_ = handle;
    path_ = path;
    return true;
}

bool WinFile::Close()
{
    if (handle_ == sys::INVALID_HANDLE_VALUE)
        return true;
    const bool closed = sys::CloseHandle(handle_);
    // Reset even after a failure, so the destructor or a later Open cannot close the same handle
    // twice.
    handle_ = sys::INVALID_HANDLE_VALUE;
    if (!closed)
        log_failure(L"File close error %s %d", path_);
    return closed;
}

bool WinFile::Flush()
{
    if (sys::FlushFileBuffers(handle_))
        return true;
    log_failure(L"File flush error %s %d", path_);
    return false;
}

bool WinFile::SetEnd()
{
    if (sys::SetEndOfFile(handle_))
        return true;
    log_failure(L"File set end error %s %d", path_);
    return false;
}

bool WinFile::Read(void* buffer, uint32_t count)
{
    uint32_t done = 0;
    if (!sys::ReadFile(handle_, buffer, count, &done, nullptr)) {
        log_failure(L"File read error %s %d", path_);
        return false;
    }
    // With 3 bytes left and a count of 8, done is 3: the result is false, yet the file position
    // has moved.
    return done == count;
}

bool WinFile::Write(const void* buffer, uint32_t count)
{
    uint32_t done = 0;
    if (!sys::WriteFile(handle_, buffer, count, &done, nullptr)) {
        log_failure(L"File write error %s %d", path_);
        return false;
    }
    return done == count;
}

bool WinFile::Seek(int64_t distance, uint32_t origin)
{
    if (sys::SetFilePointerEx(handle_, distance, nullptr, origin))
        return true;
    log_failure(L"File seek error %s %d", path_);
    return false;
}
