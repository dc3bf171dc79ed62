#pragma once
// The main log and the file logger: time-stamped lines in UTF-8, written into
// a set of numbered files used in rotation ("%s_(%d)%s").

#include "platform/sys/sync.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

class Logger
{
  public:
    Logger();
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Prepares the rotation over `fileCount` files of `maxLines` lines each.
    // `flag` and `title` are kept and change nothing that is written.
    void Open(const std::wstring& path, int32_t maxLines, int32_t fileCount, bool flag = false,
              const std::wstring& title = std::wstring());

    // Level -1 stands for the default level; a line is written when the
    // threshold is at least its level.
    void Log(int32_t level, const std::wstring& text);
    // `format` is a wide printf format with the Windows meaning (sys::wformat).
    void LogFormat(int32_t level, const wchar_t* format, ...);
    void WriteLine(const std::string& utf8);
    void WriteRaw(const std::string& text);
    void LogWinError(const std::wstring& text);

    void SetLevel(int32_t level);
    int32_t GetLevel();
    void SetDefaultLevel(int32_t level);
    bool IsEnabled(int32_t level) const;
    bool IsEnabledLocked(int32_t level);

    void SetHeader(const std::string& text);
    void SetKeepClosed();
    bool IsKeepClosed() const;
    void OmitMilliseconds();
    void Close();

    // The report of the last file error ("" when the last line went through).
    std::string LastErrorText();
    // The numbered file in use.
    std::wstring CurrentPath();

  private:
    // lock_ protects every member below; a line is built and written whole
    // under it. threshold_ and defaultLevel_ are also read without it.
    bool PassesLevel(int32_t level) const;
    void LogFormatV(int32_t level, const wchar_t* format, va_list args);
    void WriteText(const std::wstring& text);
    void Rotate();
    void OpenFile(const char* mode, bool withHeader);
    void PutTimeStamp(std::string& out) const;
    void Flush();
    void ReportFailure(bool wasOpen);
    void CloseFile();
    std::wstring NumberedPath(int32_t index) const;

    std::wstring directory_;
    std::wstring base_;      // the log path without its extension
    std::wstring extension_; // with its dot; may be empty
    std::wstring currentPath_;
    int32_t maxLines_;
    int32_t fileCount_ = 1;
    int32_t lineCount_ = 0;
    int32_t fileIndex_ = 1;
    bool keepClosed_ = false;
    bool omitMilliseconds_ = false;
    std::string lineBuffer_; // the line being built, UTF-8
    std::string errorText_;
    // Read without the lock by IsEnabled, hence atomic.
    std::atomic<int32_t> threshold_{0};
    std::atomic<int32_t> defaultLevel_{0};
    std::FILE* file_ = nullptr;
    sys::CriticalSection lock_;
    uint32_t lastOpenTick_ = 0; // GetTickCount of the last attempt to open a file
    bool openAttempted_ = false;
    bool openedForLine_ = false; // an open was attempted while this line was written
    std::string header_;
    bool flag_ = false;
    std::wstring title_;
};

// The instrument's main log; exists for the whole run.
extern Logger MainLog;

// "%s: %d (%s)" into MainLog at level 0: text (or "Last error"), code, system text.
void LogLastError(const std::wstring& text);
void LogErrorCode(uint32_t code, const std::wstring& text);
// Asks the system to restart for `reason` (sys::restart_system); where the
// machine may not be restarted (a PC, or power-off blocked) logs that the
// request was refused. True when the request was made.
bool RequestSystemRestart(const std::wstring& reason);
