#include "app/freezingdetector.h"

#include "core/log/logger.h"
#include "device/links/serialcom.h"
#include "platform/sys/sync.h"

#include <atomic>
#include <mutex>
#include <utility>

struct FreezingDetector::Watch {
    sys::Event beginEvent{false};  // auto reset: starts one watch
    sys::Event finishEvent{false}; // auto reset: the operation is done
    std::atomic<bool> timedOut{false};
    std::atomic<bool> closing{false}; // the detector is going; the loop ends
    const std::function<void()> onTimeout;

    // `lock` guards name and timeout: Begin may rename the detector on the
    // operation's thread while the loop reports the watch before.
    std::mutex lock;
    std::wstring name;
    int32_t timeout; // milliseconds

    Watch(std::wstring n, int32_t t, std::function<void()> cb)
        : onTimeout(std::move(cb)), name(std::move(n)), timeout(t)
    {
    }

    // "Freezing detector (<name>): <text>"
    std::wstring Message(const wchar_t* text)
    {
        std::lock_guard<std::mutex> guard(lock);
        return L"Freezing detector (" + name + L"): " + text;
    }
};

FreezingDetector::FreezingDetector(const std::wstring& name, int32_t timeout, std::function<void()> onTimeout)
    : watch_(std::make_shared<Watch>(name, timeout, std::move(onTimeout)))
{
    // The loop holds the watch state, never the detector.
    const bool started = worker.Start([watch = watch_] { WatchLoop(*watch); });
    if (started)
        MainLog.Log(1, watch_->Message(L"Initialized"));
    else
        LogLastError(watch_->Message(L"Error while initiliazation"));
}

FreezingDetector::~FreezingDetector()
{
    watch_->closing = true;
    worker.RequestStop();
    watch_->beginEvent.Set();
    watch_->finishEvent.Set();
    // The loop ends before the callback and the name go (they stay alive
    // with the loop should it overrun this wait).
    worker.Stop(WorkerThread::DestroyWaitMs);
}

void FreezingDetector::WatchLoop(Watch& watch)
{
    while (!watch.closing) {
        watch.beginEvent.Wait(sys::INFINITE);
        if (watch.closing)
            continue;
        int32_t timeout;
        {
            std::lock_guard<std::mutex> guard(watch.lock);
            timeout = watch.timeout;
        }
        // A negative limit is INFINITE, as the system wait reads it.
        const uint32_t result = watch.finishEvent.Wait(static_cast<uint32_t>(timeout));
        if (watch.closing)
            continue;
        if (result == sys::WAIT_OBJECT_0)
            continue;
        if (result == sys::WAIT_TIMEOUT) {
            watch.timedOut = true;
            MainLog.Log(0, watch.Message(L"WAIT_TIMEOUT Error!!!"));
            if (watch.onTimeout)
                watch.onTimeout();
            continue;
        }
        LogLastError(watch.Message(L"WAIT_FAILED Error"));
    }
}

// Setting an in-process event cannot fail, so the reports "Error while
// begining" and "Error while finishing" of the system's events have no cause
// here.
void FreezingDetector::Begin()
{
    watch_->finishEvent.Reset();
    watch_->timedOut = false;
    watch_->beginEvent.Set();
}

void FreezingDetector::Begin(const std::wstring& name, int32_t timeout)
{
    {
        std::lock_guard<std::mutex> guard(watch_->lock);
        watch_->name = name;
        if (timeout != 0)
            watch_->timeout = timeout;
    }
    Begin();
}

void FreezingDetector::Finish()
{
    if (watch_->timedOut)
        MainLog.Log(0, watch_->Message(L"Finished after timeout."));
    watch_->finishEvent.Set();
}

namespace
{

// A port's calls watched by a detector named after the port.
class DetectorPortCallWatch : public PortCallWatch
{
  public:
    DetectorPortCallWatch(const std::wstring& name, int32_t timeoutMs, std::function<void()> onTimeout)
        : detector_(name, timeoutMs, std::move(onTimeout))
    {
    }
    void Begin(const std::wstring& label, int32_t timeoutMs) override { detector_.Begin(label, timeoutMs); }
    void Finish() override { detector_.Finish(); }

  private:
    FreezingDetector detector_;
};

} // namespace

void InstallPortCallWatch()
{
    set_port_call_watch_maker(
        [](const std::wstring& name, int32_t timeoutMs, std::function<void()> onTimeout) {
            return std::make_unique<DetectorPortCallWatch>(name, timeoutMs, std::move(onTimeout));
        });
}
