#pragma once
// The binary-input cell of an online IO board: each sample of the board's
// inputs becomes a one-value reading (the state of one input bit) of the
// cell's buffer, handed to the cell's online saving. It is also the cell's
// command listener: the monitoring system's buttons can hold the readings
// back (status 0x100000) or let one through.
//
// Threads: Process runs on the board's thread; the button operations come
// from the servers' I/O threads and touch only the atomic flags and masks.
// The buffer is written under its own lock.

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/io/datarecordheader.h"
#include "online/cellcmdlistener.h"
#include "platform/sys/wintime.h"

class Logger;
class OnlineCell;

namespace k7700
{
class DataBuffer;
} // namespace k7700

class OnlineBinaryDataProcessor final : public IOnlineCellCmdListener
{
  public:
    // The local time now, FILETIME ticks; the end of an all-readings button
    // is compared with it.
    using Clock = std::function<uint64_t()>;

    static constexpr int32_t kInitOk = 0;
    static constexpr int32_t kInitMeasSettings = 2; // the input number is not one of the boards'

    explicit OnlineBinaryDataProcessor(Clock clock = nullptr);

    // Binds a binary-input buffer (data type 18) and clears it; the input
    // number of its type record picks the bit of the input word.
    int32_t Init(k7700::DataBuffer* buffer);
    // One sample of the inputs at `time` (local) with the time-zone bias in
    // minutes.
    void Process(uint32_t inputs, const sys::FILETIME& time, int32_t bias);

    // The cell the readings go to (none: the buffer alone is written) and
    // the log of the processor's decisions; neither is owned.
    void SetCell(OnlineCell* cell) { cell_ = cell; }
    void SetLog(Logger* log) { log_ = log; }
    // The control-button mask of the measurement's online settings.
    void SetControlButton(uint32_t mask) { ctrlButton_ = mask; }

    k7700::DataBuffer* Buffer() const { return buffer_; }
    // 2 before the first sample with a cell, then 0 or 1.
    uint8_t LastState() const { return lastState_; }

    // IOnlineCellCmdListener
    void OnOneReadingButton() override;
    void OnAllReadingsButton(uint32_t mask, uint64_t stop) override;
    uint32_t OnAllReadingsButtonTimeout() override;

  private:
    void LogLine(const wchar_t* format, const sys::FILETIME& time);

    Clock clock_;
    k7700::DataBuffer* buffer_ = nullptr;
    OnlineCell* cell_ = nullptr;
    std::atomic<Logger*> log_{nullptr};
    uint8_t lastState_ = 2;
    std::atomic<uint32_t> ctrlButton_{0};
    std::atomic<bool> oneReading_{false};
    std::atomic<uint32_t> buttonMask_{0};
    std::atomic<uint64_t> buttonStop_{0};
    uint32_t inputMask_ = 0;
    k7700::DataRecordHeader header_; // the board's thread only
};
