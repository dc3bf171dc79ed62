#pragma once
// Starts the CPU-usage logging run on a worker thread when a measurement
// channel stops delivering in real time, so the log shows which processes
// used the processor at that moment. The run starts at most once every ten
// minutes and never while a previous run still goes.

#include "app/threads/workerthread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class CpuUsageTrigger
{
  public:
    using Run = std::function<void()>;
    // Ticks (ms) that must pass after a start before the next one.
    static constexpr uint32_t kMinIntervalMs = 600000;

    explicit CpuUsageTrigger(Run run = {});
    // Stops and waits for the worker as WorkerThread does.
    ~CpuUsageTrigger();
    CpuUsageTrigger(const CpuUsageTrigger&) = delete;
    CpuUsageTrigger& operator=(const CpuUsageTrigger&) = delete;

    // The body of the logging run; the application shell sets it at start.
    void SetRun(Run run);
    // Starts the run when allowed. Any thread.
    void Fire();
    // A run has been started and has not ended.
    bool Running();

  private:
    std::mutex lock_;        // guards everything below
    uint32_t lastStart_ = 0; // GetTickCount of the last start; 0 = never
    std::unique_ptr<WorkerThread> worker_;
    Run run_;
};

// The program's one trigger.
CpuUsageTrigger& cpu_usage_trigger();
