#include "app/threads/workerthread.h"

#include "core/log/logger.h"
#include "platform/sys/wformat.h"
#include "platform/sys/winerror.h"

#include <exception>
#include <system_error>
#include <utility>

// What one run of the body shares with its thread. The thread holds it by a
// shared pointer, so a thread detached after an overrun keeps it alive.
struct WorkerThread::Shared {
    sys::Event stopEvent{true}; // manual reset: set = the body is asked to end
    sys::Event finished{true};  // manual reset: set when the thread procedure is done
    Body body;                  // the run's own copy; replaced only while no thread uses it
};

thread_local const WorkerThread* WorkerThread::runningOwner_ = nullptr;
thread_local WorkerThread::Shared* WorkerThread::runningShared_ = nullptr;

WorkerThread::WorkerThread() : shared_(std::make_shared<Shared>()) {}

WorkerThread::WorkerThread(Body body) : shared_(std::make_shared<Shared>()), body_(std::move(body)) {}

WorkerThread::~WorkerThread()
{
    Current().stopEvent.Set();
    EndThread(DestroyWaitMs);
}

WorkerThread::Shared& WorkerThread::Current() const
{
    if (runningOwner_ == this && runningShared_ != nullptr)
        return *runningShared_;
    return *shared_;
}

void WorkerThread::ThreadProc(const WorkerThread* owner, std::shared_ptr<Shared> shared)
{
    runningOwner_ = owner;
    runningShared_ = shared.get();
    // An exception must not end the process: it is logged and the thread
    // ends as if the body had returned. An empty body lands here too
    // (std::bad_function_call).
    try {
        shared->body();
    } catch (const std::exception& e) {
        MainLog.Log(0, sys::wformat(L"Worker thread: exception in the thread body: %hs", e.what()));
    } catch (...) {
        MainLog.Log(0, L"Worker thread: unknown exception in the thread body");
    }
    shared->stopEvent.Set();
    runningOwner_ = nullptr;
    runningShared_ = nullptr;
    shared->finished.Set();
}

void WorkerThread::EndThread(uint32_t ms)
{
    if (!thread_.joinable())
        return;
    shared_->stopEvent.Set();
    // Called from the worker's own thread (which the callers must not do) a
    // join would deadlock; the thread is let go instead.
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
        return;
    }
    if (shared_->finished.Wait(ms) == sys::WAIT_OBJECT_0)
        thread_.join(); // the procedure has done its last step; join is immediate
    else
        thread_.detach(); // overrun: the thread keeps its shared state alive
}

bool WorkerThread::Start()
{
    EndThread(sys::INFINITE);
    // A thread detached after an overrun may still hold the old state (its
    // stop event stays set, so it is still asked to end); the new run gets
    // state of its own.
    if (shared_.use_count() != 1)
        shared_ = std::make_shared<Shared>();
    shared_->stopEvent.Reset();
    shared_->finished.Reset();
    shared_->body = body_;
    try {
        thread_ = std::thread(&WorkerThread::ThreadProc, this, shared_);
    } catch (const std::system_error& e) {
        sys::SetLastError(sys::win32_from_errno(e.code().value()));
        shared_->finished.Set();
        return false;
    }
    return true;
}

bool WorkerThread::Start(Body body)
{
    EndThread(sys::INFINITE);
    body_ = std::move(body);
    return Start();
}

void WorkerThread::RequestStop()
{
    Current().stopEvent.Set();
}

bool WorkerThread::KeepRunning() const
{
    return !Current().stopEvent.IsSet();
}

uint32_t WorkerThread::WaitForStop(uint32_t ms)
{
    return Current().stopEvent.Wait(ms);
}

bool WorkerThread::IsRunning() const
{
    return thread_.joinable() && !shared_->finished.IsSet();
}

void WorkerThread::Stop(uint32_t ms)
{
    EndThread(ms);
}

Thread::Thread() = default;

Thread::~Thread() = default;

void Thread::OnStop() {}

bool Thread::Start()
{
    return worker.Start([this] { Run(); });
}

void Thread::Stop()
{
    worker.RequestStop();
    OnStop();
}

void Thread::Join()
{
    worker.Stop(joinTimeout);
}

uint32_t Thread::WaitForStop(uint32_t ms)
{
    return worker.WaitForStop(ms);
}
