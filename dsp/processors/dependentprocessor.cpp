#include "dsp/processors/dependentprocessor.h"

#include "core/log/logger.h"

#include <algorithm>

namespace SignalAnalysis
{
namespace
{

constexpr uint32_t kAllChannelBits = 0x4 | 0x8 | 0x20 | 0x4000000 | 0x1 | 0x2 | 0x10 | 0x2000000;

} // namespace

DataProcessorDependent::~DataProcessorDependent()
{
    for (Link& input : inputs_) {
        auto& list = input.processor->dependents_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

int DataProcessorDependent::AddInput(DataProcessor* input)
{
    input->dependents_.push_back(this);
    inputs_.push_back(Link{input, input->RecordCounter(), {}});
    if (!master_ || input->TotalDuration() > master_->TotalDuration())
        master_ = input;
    return int(inputs_.size()) - 1;
}

void DataProcessorDependent::AddChannelPair(int input, int a, int b)
{
    if (input >= 0 && size_t(input) < inputs_.size() && a >= 0 && a < 4 && b >= 0 && b < 4)
        inputs_[size_t(input)].channels.emplace_back(a, b);
}

void DataProcessorDependent::ForgetInput(const DataProcessor* input)
{
    inputs_.erase(std::remove_if(inputs_.begin(), inputs_.end(),
                                 [input](const Link& i) { return i.processor == input; }),
                  inputs_.end());
    if (master_ == input) {
        master_ = nullptr;
        for (const Link& i : inputs_)
            if (!master_ || i.processor->TotalDuration() > master_->TotalDuration())
                master_ = i.processor;
    }
}

bool DataProcessorDependent::Prepare()
{
    stopped_ = false;
    done_ = true;
    return true;
}

bool DataProcessorDependent::AnyInputEnded() const
{
    return std::any_of(inputs_.begin(), inputs_.end(), [](const Link& i) { return i.processor->IsEnded(); });
}

void DataProcessorDependent::RememberCounters()
{
    for (Link& input : inputs_)
        input.lastSeen = input.processor->RecordCounter();
}

void DataProcessorDependent::TakeInputFlags()
{
    done_ = std::all_of(inputs_.begin(), inputs_.end(), [](const Link& i) { return i.processor->IsDone(); });
    ended_ = AnyInputEnded();
    blocked_ = !inputs_.empty() && std::all_of(inputs_.begin(), inputs_.end(),
                                               [](const Link& i) { return i.processor->IsBlocked(); });
}

void DataProcessorDependent::OnInputStored()
{
    // Wait until every input holds a reading it has not seen yet.
    for (const Link& input : inputs_)
        if (input.processor->RecordCounter() == 0 || input.processor->RecordCounter() == input.lastSeen)
            return;
    if (!AnyInputEnded() || computeAlways_) {
        ComputeFromInputs();
    } else {
        MergeHeaders();
        CloseReading();
    }
    RememberCounters();
    stopped_ = true;
    TakeInputFlags();
}

void DataProcessorDependent::Poll()
{
    if (!computeAlways_ && AnyInputEnded() && !ended_) {
        MergeHeaders();
        CloseReading();
        RememberCounters();
    }
    stopped_ = false;
    TakeInputFlags();
}

bool DataProcessorDependent::IsIdle() const
{
    return std::all_of(inputs_.begin(), inputs_.end(), [](const Link& i) { return i.processor->IsIdle(); });
}

bool DataProcessorDependent::CheckDependency(const DataProcessor& other) const
{
    if (DataProcessor::CheckDependency(other))
        return true;
    for (const Link& input : inputs_) {
        if (input.processor == &other) {
            ProcessorLog().LogFormat(0, L"Is dependent on %d (direct)", other.Links().id);
            return true;
        }
        if (input.processor->CheckDependency(other)) {
            ProcessorLog().LogFormat(0, L"Is dependent on %d (indirect)", other.Links().id);
            return true;
        }
    }
    return false;
}

void DataProcessorDependent::MergeHeaders()
{
    bool first = true;
    for (const Link& input : inputs_) {
        const ReadingHeader& from = input.processor->Header();
        header_.speed = from.speed;
        const uint32_t status = from.status & ~kAllChannelBits;
        header_.status = first ? status : header_.status | status;
        first = false;
        for (auto [a, b] : input.channels) {
            // A channel keeps its DC value (gap) only in its own place.
            if (a == b && (a == 0 || a == 1))
                header_.dcValues[a] = from.dcValues[a];
            header_.status &= ~(kChannelErrorBits[b] | kChannelWarningBits[b]);
            if (from.status & kChannelErrorBits[a])
                header_.status |= kChannelErrorBits[b];
            if (from.status & kChannelWarningBits[a])
                header_.status |= kChannelWarningBits[b];
        }
    }
}

} // namespace SignalAnalysis
