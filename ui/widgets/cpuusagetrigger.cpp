/*
 * Runs a function on a worker thread at most once per interval and never twice at a time. One
 * mutex covers the checks and the start in Fire, so two threads firing together start one run.
 */
#include "ui/widgets/cpuusagetrigger.h"

#include "platform/sys/wintime.h"

CpuUsageTrigger::CpuUsageTrigger(Run run) : run_(std::move(run)) {}

CpuUsageTrigger::~CpuUsageTrigger()
{
    std::lock_guard<std::mutex> guard(lock_);
    worker_.reset();
}

void CpuUsageTrigger::SetRun(Run run)
{
    std::lock_guard<std::mutex> guard(lock_);
    run_ = std::move(run);
}

void CpuUsageTrigger::Fire()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (worker_ && worker_->IsRunning())
        return;
    const uint32_t now = sys::GetTickCount();
    // Unsigned difference: a wrapped tick counter still ages the last start.
    if (lastStart_ != 0 && now - lastStart_ < kMinIntervalMs)
        return;
    lastStart_ = now;
    // The worker gets its own copy of run_, so a later SetRun affects only the next start.
    auto worker = std::make_unique<WorkerThread>(run_ ? run_ : Run([] {}));
    worker_ = std::move(worker);
    worker_->Start();
}

bool CpuUsageTrigger::Running()
{
    std::lock_guard<std::mutex> guard(lock_);
    return worker_ && worker_->IsRunning();
}

CpuUsageTrigger& cpu_usage_trigger()
{
    static CpuUsageTrigger trigger;
    return trigger;
}
