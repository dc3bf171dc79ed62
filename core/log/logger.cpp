#include "core/log/logger.h"

#include "core/log/syserror.h"
#include "platform/sys/codepage.h"
#include "platform/sys/systemrunner.h"
#include "platform/sys/wformat.h"
#include "platform/sys/winerror.h"
#include "platform/sys/wintime.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>

Logger MainLog;

namespace
{

// After a failed open or write no new open is tried for this long.
constexpr uint32_t kRetryPauseMs = 3600000;
// Formatted messages are cut to this many characters, the terminator of the
// original fixed buffer excluded.
constexpr std::size_t kFormatCapacity = 4096;

std::string ToPath(const std::wstring& path)
{
    return sys::wide_to_utf8(path);
}

// Log files hold CR LF line ends: every line feed that has no carriage return
// before it gets one.
std::string ToDisc(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

} // namespace

Logger::Logger() : maxLines_(std::numeric_limits<int32_t>::max()) {}

Logger::~Logger()
{
    CloseFile();
}

void Logger::Open(const std::wstring& path, int32_t maxLines, int32_t fileCount, bool flag,
                  const std::wstring& title)
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    CloseFile();
    base_.clear();
    extension_.clear();
    // A file of no lines or a rotation of no files makes no sense; one is the least.
    maxLines_ = std::max(maxLines, 1);
    fileCount_ = std::max(fileCount, 1);
    flag_ = flag;
    title_ = title;

    // Split at the last dot when something other than dots stands before it;
    // the dot may belong to a folder name when the file name has none.
    const auto dot = path.rfind(L'.');
    if (dot != std::wstring::npos && path.find_first_not_of(L'.') < dot) {
        base_ = path.substr(0, dot);
        extension_ = path.substr(dot);
    } else {
        base_ = path;
    }

    // Continue the most recently written file (the lower number on equal times).
    fileIndex_ = 1;
    std::filesystem::file_time_type newest{};
    bool found = false;
    for (int32_t i = 1; i <= fileCount_; ++i) {
        std::error_code ec;
        const auto time = std::filesystem::last_write_time(ToPath(NumberedPath(i)), ec);
        if (ec)
            continue;
        if (!found || time > newest) {
            newest = time;
            fileIndex_ = i;
            found = true;
        }
    }

    lineCount_ = 0;
    currentPath_ = NumberedPath(fileIndex_);
    lastOpenTick_ = sys::GetTickCount();
    openAttempted_ = true;
    if (std::FILE* in = std::fopen(ToPath(currentPath_).c_str(), "rbe")) {
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
            for (std::size_t i = 0; i < n; ++i)
                lineCount_ += chunk[i] == '\n';
        }
        std::fclose(in);
    }
    openAttempted_ = false;

    const auto sep = path.find_last_of(L"/\\");
    directory_ = sep == std::wstring::npos ? std::wstring() : path.substr(0, sep);
    if (!directory_.empty()) {
        // A folder that cannot be made shows later as an open error.
        std::error_code ec;
        std::filesystem::create_directories(ToPath(directory_), ec);
    }
}

bool Logger::PassesLevel(int32_t level) const
{
    if (level == -1)
        level = defaultLevel_.load();
    return threshold_.load() >= level;
}

void Logger::Log(int32_t level, const std::wstring& text)
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    if (!PassesLevel(level))
        return;
    WriteText(text);
}

void Logger::LogFormat(int32_t level, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    LogFormatV(level, format, args);
    va_end(args);
}

void Logger::LogFormatV(int32_t level, const wchar_t* format, va_list args)
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    if (!PassesLevel(level))
        return;
    // One message, one line: a name with a line break in it (a file the
    // user named so) does not split it.
    std::wstring text = sys::wvformat_breaks_escaped(format, args);
    // A message longer than the format buffer is cut, not dropped.
    if (text.size() > kFormatCapacity - 1)
        text.resize(kFormatCapacity - 1);
    WriteText(text);
}

void Logger::WriteText(const std::wstring& text)
{
    Rotate();
    PutTimeStamp(lineBuffer_);
    lineBuffer_ += sys::wide_to_utf8(text);
    Flush();
}

void Logger::WriteLine(const std::string& utf8)
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    Rotate();
    PutTimeStamp(lineBuffer_);
    lineBuffer_ += utf8;
    Flush();
}

void Logger::WriteRaw(const std::string& text)
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    Rotate();
    lineBuffer_ = text;
    Flush();
}

void Logger::LogWinError(const std::wstring& text)
{
    const uint32_t code = sys::GetLastError();
    LogFormat(0, L"%s Err %d, %s", text.c_str(), static_cast<int>(code), GetWinErrorText(code).c_str());
}

void Logger::SetLevel(int32_t level)
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    threshold_ = level;
}

int32_t Logger::GetLevel()
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    return threshold_;
}

void Logger::SetDefaultLevel(int32_t level)
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    defaultLevel_ = level;
}

bool Logger::IsEnabled(int32_t level) const
{
    return PassesLevel(level);
}

bool Logger::IsEnabledLocked(int32_t level)
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    return PassesLevel(level);
}

void Logger::SetHeader(const std::string& text)
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    header_ = text;
    if (header_.empty() || header_.back() != '\n')
        header_ += '\n';
}

void Logger::SetKeepClosed()
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    keepClosed_ = true;
    CloseFile();
}

bool Logger::IsKeepClosed() const
{
    return keepClosed_;
}

void Logger::OmitMilliseconds()
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    omitMilliseconds_ = true;
}

void Logger::Close()
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    CloseFile();
    openAttempted_ = false;
}

std::string Logger::LastErrorText()
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    return errorText_;
}

std::wstring Logger::CurrentPath()
{
    std::lock_guard<sys::CriticalSection> lock(lock_);
    return currentPath_;
}

std::wstring Logger::NumberedPath(int32_t index) const
{
    if (base_.empty())
        return std::wstring();
    return sys::wformat(L"%s_(%d)%s", base_.c_str(), static_cast<int>(index), extension_.c_str());
}

void Logger::Rotate()
{
    if (lineCount_ < maxLines_)
        return;
    ++fileIndex_;
    if (fileIndex_ > fileCount_)
        fileIndex_ = 1;
    lineCount_ = 0;
    CloseFile();
    OpenFile("wbe", true);
}

void Logger::OpenFile(const char* mode, bool withHeader)
{
    currentPath_ = NumberedPath(fileIndex_);
    file_ = std::fopen(ToPath(currentPath_).c_str(), mode);
    if (file_ == nullptr)
        sys::set_last_error_from_errno();
    lastOpenTick_ = sys::GetTickCount();
    openAttempted_ = true;
    openedForLine_ = true;
    if (file_ == nullptr)
        return;
    // Unbuffered: every line reaches the file with one write call.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    if (withHeader && !header_.empty() && lineCount_ == 0) {
        const std::string disc = ToDisc(header_);
        if (std::fwrite(disc.data(), 1, disc.size(), file_) == disc.size() && std::fflush(file_) == 0)
            ++lineCount_;
    }
}

void Logger::PutTimeStamp(std::string& out) const
{
    sys::SYSTEMTIME t;
    sys::GetLocalTime(t);
    char stamp[64];
    if (omitMilliseconds_)
        std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d;", t.wYear, t.wMonth, t.wDay,
                      t.wHour, t.wMinute, t.wSecond);
    else
        std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d.%03d;", t.wYear, t.wMonth, t.wDay,
                      t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    out = stamp;
}

void Logger::Flush()
{
    // An open that failed while this line was being written (in the rotation
    // or below) is reported; a line that merely falls into the pause after an
    // earlier failure is dropped silently.
    const bool openedByRotation = openedForLine_;
    openedForLine_ = false;
    if (lineBuffer_.empty())
        return;
    if (lineBuffer_.back() != '\n')
        lineBuffer_ += '\n';

    // A log that was never given a file drops its lines: there is no file
    // whose open could fail, so nothing is reported either.
    if (base_.empty() && extension_.empty()) {
        lineBuffer_.clear();
        errorText_.clear();
        return;
    }

    if (file_ == nullptr) {
        const bool pausing = openAttempted_ && sys::GetTickCount() - lastOpenTick_ <= kRetryPauseMs;
        if (keepClosed_ || !pausing) {
            OpenFile("abe", true);
        } else if (!openedByRotation) {
            errorText_.clear();
            return;
        }
    }
    openedForLine_ = false;
    errorText_.clear();

    const bool wasOpen = file_ != nullptr;
    if (wasOpen) {
        const std::string disc = ToDisc(lineBuffer_);
        const bool written = std::fwrite(disc.data(), 1, disc.size(), file_) == disc.size();
        if (written && std::fflush(file_) == 0) {
            ++lineCount_;
            if (keepClosed_)
                CloseFile();
            return;
        }
        sys::set_last_error_from_errno();
    }
    ReportFailure(wasOpen);
}

void Logger::ReportFailure(bool wasOpen)
{
    const uint32_t code = sys::GetLastError();
    PutTimeStamp(errorText_);
    errorText_ += sys::format(wasOpen ? "Error while writing to log file %s: %d, %s\n"
                                      : "Error while opening log file %s: %d, %s\n",
                              ToPath(currentPath_).c_str(), static_cast<int>(code),
                              sys::wide_to_utf8(GetWinErrorText(code)).c_str());
    CloseFile();
    // The pause counts from the failure, so that a write failure long after
    // the open also waits before the next open.
    openAttempted_ = true;
    lastOpenTick_ = sys::GetTickCount();

    if (this != &MainLog) {
        MainLog.WriteLine(errorText_);
    } else {
        // The main log cannot report into itself: the failure goes to the
        // standard error once, and the log pauses like any other.
        std::fputs(errorText_.c_str(), stderr);
        std::fflush(stderr);
    }
}

void Logger::CloseFile()
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void LogLastError(const std::wstring& text)
{
    LogErrorCode(sys::GetLastError(), text);
}

void LogErrorCode(uint32_t code, const std::wstring& text)
{
    MainLog.LogFormat(0, L"%s: %d (%s)", text.empty() ? L"Last error" : text.c_str(), static_cast<int>(code),
                      GetWinErrorText(code).c_str());
}

bool RequestSystemRestart(const std::wstring& reason)
{
    if (sys::restart_system(reason))
        return true;
    if (sys::restart_refused())
        MainLog.LogFormat(0, L"System restart refused (%s): only the instrument is restarted",
                          reason.c_str());
    else
        MainLog.LogFormat(0, L"System restart could not be requested (%s)", reason.c_str());
    return false;
}
