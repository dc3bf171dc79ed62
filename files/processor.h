#pragma once
// A long job (export, copy, conversion) run on a worker thread of its own
// behind a progress dialog. The job reports its progress as a position in
// a range and asks its questions through the dialog: the dialog installs a
// notify function, which Ask calls (from the worker thread) after storing
// the question; the dialog answers with SetAnswer. Without a notify
// function, and while another question waits, Ask answers 0 at once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sys/sync.h"

class Processor
{
  public:
    Processor() = default;
    // Cancels a running job and waits for it, releasing a pending question.
    virtual ~Processor();
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    // The name of the item the job works on now (offered by the dialog when
    // it asks for a new name); null when there is none.
    virtual const wchar_t* GetCurrentName() { return nullptr; }
    // Whether a new name the user typed can be taken.
    virtual bool IsNameFree(const std::wstring&) { return true; }

    // Unless running: sets the running and continue flags and starts the
    // worker thread that calls Run.
    void Start();
    // Clears the continue flag, calls OnCancel and waits until the job has
    // ended.
    void Cancel();
    bool IsRunning() const { return running_; }
    bool ShouldContinue() const { return continue_; }

    void SetPos(uint64_t position);
    void SetRange(uint64_t range);
    // position x 100 / range; 0 for an empty range.
    int GetPercent() const;

    // Called with no lock held, on the worker thread, when a question waits.
    void SetNotify(std::function<void()> notify);
    // The dialog's side of a question.
    struct Question {
        std::wstring text;
        uint32_t buttons = 0;
        std::wstring detail;
    };
    Question GetQuestion() const;
    // The flag of the button pressed; with Rename, `newName` is the name
    // the dialog accepted.
    void SetAnswer(uint32_t answer, const std::wstring& newName = std::wstring());

  protected:
    // The job; its last step is Finish.
    virtual void Run() = 0;
    virtual void OnCancel() {}
    // The answer (0 without a dialog or while another question waits).
    uint32_t Ask(const std::wstring& text, uint32_t buttons, const std::wstring& detail = std::wstring());
    // After a Rename answer: the name the dialog accepted.
    std::wstring AnsweredName() const;
    void Finish() { running_ = false; }

  private:
    void Join();

    std::atomic<bool> running_{false};
    std::atomic<bool> continue_{false};
    std::thread worker_;

    // lock_ guards position_, range_, notify_, question_, answer_,
    // answeredName_ and pending_.
    mutable std::mutex lock_;
    uint64_t position_ = 0;
    uint64_t range_ = 0;
    std::function<void()> notify_;
    Question question_;
    uint32_t answer_ = 0;
    std::wstring answeredName_;
    bool pending_ = false;
    sys::Event answered_{false};
};

// Buttons of the jobs' questions.
constexpr uint32_t kProcessorCancel = 0x1;
constexpr uint32_t kProcessorOk = 0x20;
constexpr uint32_t kProcessorSkip = 0x800;
constexpr uint32_t kProcessorRewrite = 0x1000;
constexpr uint32_t kProcessorRename = 0x2000;
