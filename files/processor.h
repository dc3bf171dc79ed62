#pragma once
// A background job: a body that runs on a worker thread of its own, with a
// done/total progress pair that the user-interface thread polls, a
// keep-going flag that Cancel clears, and a question channel through which
// the body asks the user and waits for the answer.
//
// The worker never touches a window. A question is handed over through the
// job's fields: Ask stores text, buttons and detail, calls the notify
// callback (the progress dialog posts itself a message there) and waits on
// an event until the user-interface thread calls Answer.
//
// Usage: construct; add the work items; SetNotify; Start; poll IsRunning and
// GetPercent; destroy once IsRunning is false. Cancel blocks until the body
// has ended. A subclass whose body uses its own members calls WaitForEnd in
// its destructor, before those members go.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace sys
{
class Event;
}

// The answers to a question: the bits of the message-box buttons.
enum ProcessorAnswer : int {
    PROCESSOR_CANCEL = 0x1,
    PROCESSOR_NO = 0x4,
    PROCESSOR_YES = 0x8,
    PROCESSOR_OK = 0x20,
    PROCESSOR_SKIP = 0x800,
    PROCESSOR_REWRITE = 0x1000,
    PROCESSOR_RENAME = 0x2000,
};

class Processor
{
  public:
    // Called on the worker thread when a question waits for its answer.
    using Notify = std::function<void()>;

    Processor() = default;
    // keepGoing is cleared, then the destructor waits (releasing any
    // pending question) until the body has ended.
    virtual ~Processor();
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    // The name that a rename offers first; null for none.
    virtual const wchar_t* GetName() { return nullptr; }
    // Whether a name typed for a rename may be used.
    virtual bool IsNameFree(const std::wstring& /*name*/) { return true; }
    // The job body, on the worker thread. It must end with Finish().
    virtual void Run() = 0;
    // Called by Cancel before it waits.
    virtual void OnCancel() {}

    // Starts the worker unless the job is running. When no thread can be
    // made, the job stays idle.
    void Start();
    // Clears keepGoing, calls OnCancel and waits, polling every 100 ms, until
    // the body has ended; a pending question is released at each poll.
    void Cancel();

    // On the worker thread: asks the user and waits for the answer (a
    // button bit). 0 at once without a notify callback or while another
    // question is pending. After PROCESSOR_RENAME, GetText holds the name.
    int Ask(const std::wstring& text, int buttons, const std::wstring& detail = std::wstring());
    // On the user-interface thread: answers the pending question.
    void Answer(int answer);

    void SetTotal(uint64_t total);
    void SetDone(uint64_t done);
    // done * 100 / total, truncated; 0 while total is 0.
    int GetPercent() const;

    void SetNotify(Notify notify);
    void SetText(const std::wstring& text);
    // The pending question (read on the user-interface thread after the
    // notify callback).
    std::wstring GetText() const;
    int GetButtons() const;
    std::wstring GetDetail() const;
    bool IsQuestionPending() const;

    bool IsRunning() const { return running; }
    bool KeepGoing() const { return keepGoing; }

  protected:
    // The body's last step: the job is idle again.
    void Finish() { running = false; }
    // Waits until the body has ended and releases its thread.
    void WaitForEnd();

    std::atomic<bool> running{false};
    std::atomic<bool> keepGoing{false};

  private:
    void ReleasePendingQuestion();

    // lock_ protects total_ and done_.
    mutable std::mutex lock_;
    uint64_t total_ = 0;
    uint64_t done_ = 0;

    // questionLock_ protects the question fields and the answer.
    mutable std::mutex questionLock_;
    sys::Event* questionEvent_ = nullptr; // the waiting Ask's event; null when none is pending
    Notify notify_;
    std::wstring text_;
    int buttons_ = 0;
    std::wstring detail_;
    int answer_ = 0;
    bool answered_ = false; // Answer was called for the pending question

    std::thread thread_;
};
