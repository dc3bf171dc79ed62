/*
 * Runs a job body on a worker thread and lets it stop to put a question to another thread. Ask
 * publishes the question under lock_, calls the callback and sleeps on answered_ until SetAnswer
 * or the destructor sets that event. Progress, question, answer and callback share the one lock.
 */
#include "files/processor.h"

#include "platform/sys/wintime.h"

Processor::~Processor()
{
    continue_ = false;
    {
        std::lock_guard guard(lock_);
        if (pending_) {
            answer_ = kProcessorCancel;
            answered_.Set();
        }
    }
    Join();
}

void Processor::Start()
{
    if (running_)
        return;
    // A worker that has ended is still joinable, and assigning a new thread over a joinable
    // std::thread would terminate the program.
    Join();
    running_ = true;
    continue_ = true;
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        running_ = false;
    }
}

void Processor::Cancel()
{
    continue_ = false;
    OnCancel();
    while (running_)
        sys::clock().sleep_ms(100);
    Join();
}

void Processor::Join()
{
    if (worker_.joinable())
        worker_.join();
}

void Processor::SetPos(uint64_t position)
{
    std::lock_guard guard(lock_);
    position_ = position;
}

void Processor::SetRange(uint64_t range)
{
    std::lock_guard guard(lock_);
    range_ = range;
}

int Processor::GetPercent() const
{
    std::lock_guard guard(lock_);
    // Position 50 of range 200 gives 25; a range of 0 gives 0 instead of a division by zero.
    return range_ == 0 ? 0 : static_cast<int>(position_ * 100 / range_);
}

void Processor::SetNotify(std::function<void()> notify)
{
    std::lock_guard guard(lock_);
    notify_ = std::move(notify);
}

Processor::Question Processor::GetQuestion() const
{
    std::lock_guard guard(lock_);
    return question_;
}

void Processor::SetAnswer(uint32_t answer, const std::wstring& newName)
{
    std::lock_guard guard(lock_);
    if (!pending_)
        return;
    answer_ = answer;
    answeredName_ = newName;
    answered_.Set();
}

uint32_t Processor::Ask(const std::wstring& text, uint32_t buttons, const std::wstring& detail)
{
    std::function<void()> notify;
    {
        std::lock_guard guard(lock_);
        if (!notify_ || pending_)
            return 0;
        question_ = Question{text, buttons, detail};
        answer_ = 0;
        pending_ = true;
        // The reset comes before the callback, so an answer given inside it is not lost. The
        // callback is copied and called without lock_, so it may call GetQuestion.
        answered_.Reset();
        notify = notify_;
    }
    notify();
    answered_.Wait();
    std::lock_guard guard(lock_);
    pending_ = false;
    return answer_;
}

std::wstring Processor::AnsweredName() const
{
    std::lock_guard guard(lock_);
    return answeredName_;
}
