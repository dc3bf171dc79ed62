#pragma once
// The base of threads that exchange packets over a CommDev: transfers that
// turn every failure into the thread's first error text and stop the thread.
// The body of a thread and its packet protocol belong to its subclass.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/sys/sync.h"

class CommDev;

class CommThread
{
  public:
    explicit CommThread(CommDev* device = nullptr) : device_(device) {}
    virtual ~CommThread() = default;
    CommThread(const CommThread&) = delete;
    CommThread& operator=(const CommThread&) = delete;

    void SetDevice(CommDev* device) { device_ = device; }
    void SetRunning(bool running) { running_ = running; }
    bool IsRunning() const { return running_; }

    // Each returns true when the transfer went through.
    bool Read(void* buffer, uint32_t length, uint32_t& count);
    // A short read fails with "Error read timeout".
    bool ReadExact(void* buffer, uint32_t length);
    // Reads the rest until all came, while running; a read of nothing fails
    // with "Receive timeout".
    bool ReadAll(void* buffer, uint32_t length);
    // Reads and drops chunks of up to 1024 bytes until one is empty.
    void Drain();
    bool Write(const void* buffer, uint32_t length, uint32_t& count);
    bool WriteExact(const void* buffer, uint32_t length);
    bool WriteText(const std::string& text);
    bool WriteAll(const void* buffer, uint32_t length);

    // A copy of the first error, empty until a failure.
    std::wstring GetError();

    // The text, with a line feed and the device's own error text when the
    // device reports a failed status; then as FailPlain.
    void Fail(const std::wstring& text);
    // While running: keeps the text when it is the first error, and stops.
    void FailPlain(const std::wstring& text);

  protected:
    CommDev* device_; // not owned
    // lock_ protects error_ and the changes of running_ in FailPlain.
    sys::CriticalSection lock_;
    std::atomic<bool> running_{false};
    std::wstring error_;
};
