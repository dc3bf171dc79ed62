#pragma once
// Hang watchdog for single operations that may block (opening a serial port,
// reading its state, a step of a monitoring loop). The caller arms it with
// Begin before the operation and disarms it with Finish afterwards; a thread
// of its own waits for the disarm and, when the operation overruns its time
// limit, logs the hang into the main log and calls a callback that can break
// the block. The detector never ends or interrupts anything by itself.

#include "app/threads/workerthread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class FreezingDetector
{
  public:
    // `timeout` in milliseconds; `onTimeout` may be empty and runs on the
    // detector's thread, so it must be safe against the guarded operation
    // running at the same time.
    FreezingDetector(const std::wstring& name, int32_t timeout, std::function<void()> onTimeout);
    ~FreezingDetector();
    FreezingDetector(const FreezingDetector&) = delete;
    FreezingDetector& operator=(const FreezingDetector&) = delete;

    // Arms one watch.
    void Begin();
    // Names the operation and, when `timeout` is not 0, sets its limit; then arms.
    void Begin(const std::wstring& name, int32_t timeout);
    // Disarms; reports first when the watch had timed out.
    void Finish();

  private:
    struct Watch;
    static void WatchLoop(Watch& watch);

    // Everything the watch loop uses lives in `watch_`, held jointly by the
    // loop, so a loop still inside a slow callback when the detector goes
    // never touches freed memory.
    std::shared_ptr<Watch> watch_;
    WorkerThread worker;
};

// Makes every serial port's opening, configuring and closing watched by a
// detector of its own, whose time-out restarts that port.
void InstallPortCallWatch();
