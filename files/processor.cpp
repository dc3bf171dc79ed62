#include "files/processor.h"

#include "core/log/logger.h"
#include "platform/sys/sync.h"
#include "platform/sys/wintime.h"

Processor::~Processor()
{
    keepGoing = false;
    WaitForEnd();
}

void Processor::Start()
{
    if (running)
        return;
    if (thread_.joinable())
        thread_.join(); // a body that has ended; its thread is only left to release
    running = true;
    keepGoing = true;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error& error) {
        MainLog.LogFormat(0, L"Job thread not started: %hs", error.what());
        running = false;
        keepGoing = false;
    }
}

void Processor::Cancel()
{
    keepGoing = false;
    OnCancel();
    WaitForEnd();
}

void Processor::WaitForEnd()
{
    while (running) {
        ReleasePendingQuestion();
        sys::Sleep(100);
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void Processor::ReleasePendingQuestion()
{
    std::lock_guard<std::mutex> guard(questionLock_);
    if (questionEvent_)
        questionEvent_->Set();
}

int Processor::Ask(const std::wstring& text, int buttons, const std::wstring& detail)
{
    sys::Event answered(false);
    Notify notify;
    {
        std::lock_guard<std::mutex> guard(questionLock_);
        if (!notify_ || questionEvent_)
            return 0;
        text_ = text;
        buttons_ = buttons;
        detail_ = detail;
        questionEvent_ = &answered;
        answered_ = false;
        notify = notify_;
    }
    notify();
    answered.Wait();
    std::lock_guard<std::mutex> guard(questionLock_);
    questionEvent_ = nullptr;
    return answered_ ? answer_ : PROCESSOR_CANCEL;
}

void Processor::Answer(int answer)
{
    std::lock_guard<std::mutex> guard(questionLock_);
    answer_ = answer;
    answered_ = true;
    if (questionEvent_)
        questionEvent_->Set();
}

void Processor::SetTotal(uint64_t total)
{
    std::lock_guard<std::mutex> guard(lock_);
    total_ = total;
}

void Processor::SetDone(uint64_t done)
{
    std::lock_guard<std::mutex> guard(lock_);
    done_ = done;
}

int Processor::GetPercent() const
{
    std::lock_guard<std::mutex> guard(lock_);
    if (total_ == 0)
        return 0;
    return static_cast<int>(done_ * 100 / total_);
}

void Processor::SetNotify(Notify notify)
{
    std::lock_guard<std::mutex> guard(questionLock_);
    notify_ = std::move(notify);
}

void Processor::SetText(const std::wstring& text)
{
    std::lock_guard<std::mutex> guard(questionLock_);
    text_ = text;
}

std::wstring Processor::GetText() const
{
    std::lock_guard<std::mutex> guard(questionLock_);
    return text_;
}

int Processor::GetButtons() const
{
    std::lock_guard<std::mutex> guard(questionLock_);
    return buttons_;
}

std::wstring Processor::GetDetail() const
{
    std::lock_guard<std::mutex> guard(questionLock_);
    return detail_;
}

bool Processor::IsQuestionPending() const
{
    std::lock_guard<std::mutex> guard(questionLock_);
    return questionEvent_ != nullptr;
}
