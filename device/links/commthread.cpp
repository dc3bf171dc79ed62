/*
 * Moves bytes over a CommDev on behalf of a thread and turns the first failure into a stop with an
 * error text. The exact, text and complete transfers all go through Read or Write, and failures
 * pass through Fail to FailPlain, which stores the text and clears running_. SetRunning(true) must
 * come before the transfers, since a failure while not running is dropped without a text. Clearing
 * running_ from outside ends ReadAll and WriteAll before their next transfer.
 */
#include "device/links/commthread.h"

#include <mutex>

#include "device/links/commdev.h"
#include "platform/sys/codepage.h"

namespace
{

constexpr uint32_t kDrainChunk = 1024;

} // namespace

bool CommThread::Read(void* buffer, uint32_t length, uint32_t& count)
{
    count = 0;
    if (device_ == nullptr || !device_->Read(buffer, length, count)) {
        Fail(L"Error read");
        return false;
    }
    return true;
}

bool CommThread::ReadExact(void* buffer, uint32_t length)
{
    uint32_t count = 0;
    if (!Read(buffer, length, count))
        return false;
    // The device reported success here, so Fail normally adds no device text; 3 bytes of 8 give
    // just this message.
    if (count != length) {
        Fail(L"Error read timeout");
        return false;
    }
    return true;
}

bool CommThread::ReadAll(void* buffer, uint32_t length)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint32_t total = 0;
    // Each round asks for what is still open: of 10 bytes, 6 may come first and then 4 at offset
    // 6. If running_ is cleared meanwhile, the loop ends without an error text and the final
    // comparison returns false.
    while (total < length && running_) {
        uint32_t count = 0;
        if (!Read(bytes + total, length - total, count))
            return false;
        if (count == 0) {
            Fail(L"Receive timeout");
            return false;
        }
        total += count;
    }
    return total == length;
}

void CommThread::Drain()
{
    uint8_t chunk[kDrainChunk];
    for (;;) {
        uint32_t count = 0;
        if (device_ == nullptr || !device_->Read(chunk, kDrainChunk, count)) {
            Fail(L"Error read");
            return;
        }
        // Here an empty read is the wanted end, whereas ReadAll treats it as a time-out.
        if (count == 0)
            return;
    }
}

bool CommThread::Write(const void* buffer, uint32_t length, uint32_t& count)
{
    count = 0;
    if (device_ == nullptr || !device_->Write(buffer, length, count)) {
        Fail(L"Error write");
        return false;
    }
    return true;
}

bool CommThread::WriteExact(const void* buffer, uint32_t length)
{
    uint32_t count = 0;
    if (!Write(buffer, length, count))
        return false;
    if (count != length) {
        Fail(L"Error write timeout");
        return false;
    }
    return true;
}

bool CommThread::WriteText(const std::string& text)
{
    // The size leaves out the terminating zero, so a protocol that needs one must have it in the
    // text.
    return WriteExact(text.data(), static_cast<uint32_t>(text.size()));
}

bool CommThread::WriteAll(const void* buffer, uint32_t length)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint32_t total = 0;
    while (total < length && running_) {
        uint32_t count = 0;
        if (!Write(bytes + total, length - total, count))
            return false;
        if (count == 0) {
            Fail(L"Send timeout");
            return false;
        }
        total += count;
    }
    return total == length;
}

std::wstring CommThread::GetError()
{
    // The copy is made under the lock because the thread may be storing its error at the same
    // moment.
    std::lock_guard<sys::CriticalSection> guard(lock_);
    return error_;
}

void CommThread::Fail(const std::wstring& text)
{
    // The whole text is built before FailPlain takes the lock, so the device is not queried while
    // it is held.
    std::wstring full = text;
    if (device_ != nullptr && !device_->IsOk())
        full += L"\n" + sys::multibyte_to_wide(sys::CP_ACP, device_->GetErrorText());
    FailPlain(full);
}

void CommThread::FailPlain(const std::wstring& text)
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    // Follow-up failures end here, as the first one has cleared running_.
    if (!running_)
        return;
    // Matters when the thread was set running again: a text left from the earlier run is kept.
    if (error_.empty())
        error_ = text;
    // Cleared after the text is stored, so whoever sees the thread stopped by a failure finds the
    // text through GetError.
    running_ = false;
}
