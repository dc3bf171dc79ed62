#pragma once
// Background threads of the program. A WorkerThread owns one thread running a
// callable body and the manual-reset stop event through which the body is
// asked to end; Thread is the base of the program's thread classes, whose
// body is the virtual Run.
//
// Usage: construct; Start; the body loops while KeepRunning() and sleeps with
// WaitForStop(ms); to end, RequestStop (Thread::Stop), then Stop(ms)
// (Thread::Join); destroy.
//
// A body that overruns the wait of Stop(ms) or of the destructor is not
// waited for any longer: its thread is detached and keeps the state it shares
// with the worker (stop event, its copy of the body, finished flag) alive by
// joint ownership, so it never runs over freed worker state. What the body
// itself touches of its owner is the owner's duty: an owner must not let its
// body outlive the members the body uses (Thread subclasses call Stop and
// Join in their own destructors, before their members go).

#include "platform/sys/sync.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class WorkerThread
{
  public:
    using Body = std::function<void()>;

    WorkerThread();
    explicit WorkerThread(Body body);
    // Sets the stop event and waits at most 5000 ms for the thread to end.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the body on a new thread; a thread still held is first asked to
    // stop and waited for without limit. False when no thread was created.
    bool Start();
    bool Start(Body body);

    void RequestStop();
    // True while the stop event is not set. Bodies poll it.
    bool KeepRunning() const;
    // Waits on the stop event at most `ms` milliseconds: WAIT_OBJECT_0 (0)
    // when it is set, WAIT_TIMEOUT (258) when the time passed.
    uint32_t WaitForStop(uint32_t ms);
    // A thread exists and has not ended.
    bool IsRunning() const;
    // Sets the stop event, waits at most `ms` milliseconds for the thread to
    // end and releases it.
    void Stop(uint32_t ms);

    // Wait of the destructor.
    static constexpr uint32_t DestroyWaitMs = 5000;

  private:
    struct Shared;

    // The state of the current (or next) run. A call made from the worker's
    // own thread uses the state that thread runs with, so a body detached
    // after an overrun keeps seeing its own (set) stop event.
    Shared& Current() const;
    void EndThread(uint32_t ms);
    static void ThreadProc(const WorkerThread* owner, std::shared_ptr<Shared> shared);

    // Set on a worker's own thread: which worker it runs for (only compared,
    // never dereferenced) and the state of that run.
    static thread_local const WorkerThread* runningOwner_;
    static thread_local Shared* runningShared_;

    std::shared_ptr<Shared> shared_;
    Body body_;
    std::thread thread_;
};

// Abstract base of the program's thread classes. A subclass implements Run,
// polls worker.KeepRunning() in it, and calls Stop() and Join() in its own
// destructor: by the time ~Thread runs, the subclass is gone, and a Run still
// running would call into a destroyed object.
class Thread
{
  public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The thread body.
    virtual void Run() = 0;
    // Called by Stop after the stop event was set.
    virtual void OnStop();

    bool Start();
    void Stop();
    // Waits up to joinTimeout for the body to end (WorkerThread::Stop).
    void Join();
    uint32_t WaitForStop(uint32_t ms);

  protected:
    WorkerThread worker;
    uint32_t joinTimeout = sys::INFINITE; // milliseconds
};
