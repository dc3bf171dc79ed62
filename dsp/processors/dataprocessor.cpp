#include "dsp/processors/dataprocessor.h"

#include "dsp/processors/dependentprocessor.h"

#include <algorithm>

namespace SignalAnalysis
{

DataProcessor::~DataProcessor()
{
    for (DataProcessorDependent* dependent : dependents_)
        dependent->ForgetInput(this);
}

bool DataProcessor::CheckDependency(const DataProcessor&) const
{
    return false;
}

double DataProcessor::TotalDuration() const
{
    const int averages = std::max(cell_.averages, 1);
    // Time-synchronous averaging takes frames without overlap.
    const double overlap = cell_.specAveraging == 3 ? 0 : std::clamp(cell_.overlap, 0, 100);
    return cell_.recordDuration * (1.0 + (averages - 1) * (100.0 - overlap) / 100.0);
}

bool DataProcessor::Init(ProcessorOutput* output)
{
    output_ = output;
    readingsWanted_ = cell_.readings == 1 ? 0u : uint32_t(std::max(cell_.readings, 0));
    header_ = ReadingHeader{};
    header_.valueCount = cell_.valueCount;
    stopped_ = false;
    done_ = true; // waits for StartReading
    ended_ = false;
    return Prepare();
}

void DataProcessor::StartReading()
{
    stopped_ = done_ = ended_ = false;
    readingsTaken_ = 0;
    header_.status = 0;
    header_.averagesDone = 0;
    header_.speed = cell_.defaultSpeed;
}

void DataProcessor::ProcessBlock(const double* x, const uint8_t* marks, int n)
{
    for (int i = 0; i < n; ++i)
        ProcessSample(x[i], marks ? marks[i] : 0);
}

uint32_t DataProcessor::TriggerTimeout() const
{
    if (!(cell_.lowestSpeed > 0.0) || !(cell_.sampleRate > 0.0))
        return UINT32_MAX;
    return uint32_t(std::min(cell_.sampleRate / cell_.lowestSpeed, double(UINT32_MAX)));
}

void DataProcessor::Stop()
{
    done_ = true;
    Restart();
}

void DataProcessor::Interrupt()
{
    if (!done_ && !gate_.IsTriggered())
        FinishReading(kStatusInterrupted);
}

void DataProcessor::Enable(bool enable)
{
    if (!enable && !done_)
        FinishReading(kStatusDisabled);
}

void DataProcessor::FinishReading(uint32_t status)
{
    gate_.Reset();
    header_.status |= status;
    stopped_ = done_ = ended_ = true;
    readingsTaken_ = int(readingsWanted_);
    if (output_) {
        output_->Lock();
        StoreReading(true, false);
        output_->Unlock();
    } else {
        StoreReading(true, false);
    }
    Restart();
}

void DataProcessor::StoreReading(bool complete, bool forced)
{
    if (complete) {
        ++readingsTaken_;
        done_ = uint32_t(readingsTaken_) >= readingsWanted_;
    }
    if (output_)
        output_->StoreReading(header_, complete, forced);
    ++recordCounter_;
    for (size_t i = 0; i < dependents_.size(); ++i)
        dependents_[i]->OnInputStored();
}

} // namespace SignalAnalysis
