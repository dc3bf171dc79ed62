/*
 * Publishes one scalar per engine cycle that is read through a pointer or a speed input, so the
 * samples serve only as the clock that drives the gate. A derived ProcessSample checks Taking(),
 * waits for the gate and hands its reading to Publish, which scales, averages and stores it.
 * Publish sets taken_ and Poll clears it, so the remaining samples of a cycle add nothing.
 */
#include "dsp/processors/staticprocessors.h"

#include "dsp/processors/signalinputs.h"

#include <algorithm>
#include <cfloat>

namespace SignalAnalysis
{

bool StaticValueProcessor::Prepare()
{
    // Detection type 1: the linear kind is the arithmetic mean.
    averager_ =
        CreateAvgStat(uint32_t(std::max(cell_.averages, 1)), cell_.statAveraging, 1, cell_.floatingAverage);
    gate_.Init(cell_.freeRunning, 0, 0);
    taken_ = false;
    return true;
}

void StaticValueProcessor::Poll()
{
    DataProcessor::Poll();
    taken_ = false;
}

void StaticValueProcessor::Restart()
{
    gate_.Reset();
    if (averager_)
        averager_->Restart();
}

void StaticValueProcessor::Publish(double measured)
{
    stopped_ = true; // the next value waits for the next Poll
    taken_ = true;
    // With scale 2 and offset 1 a measured 3 gives raw 7. raw is stored beside value and never
    // enters the averager itself.
    const double raw = measured * cell_.scale + cell_.offset;
    double value = raw;
    averager_->AddReading(value);
    value_ = value;
    header_.averagesDone = int32_t(averager_->n <= 1 ? 1u : averager_->count);
    const bool done = averager_->n <= 1 || averager_->IsComplete();
    PublishReading(done, [&](ProcessorOutput& out) { out.SetValue(value, raw); });
    AfterReading();
}

bool DataProcessorDc::Prepare()
{
    // With hub inputs the value comes at Connect.
    if (hub_ != nullptr && dc_ == nullptr)
        return StaticValueProcessor::Prepare();
    return dc_ != nullptr && updated_ != nullptr && StaticValueProcessor::Prepare();
}

bool DataProcessorDc::Connect(int)
{
    if (hub_ == nullptr)
        return dc_ != nullptr;
    dc_ = hub_->GetDcValue(cell_.dcChannels[0]);
    updated_ = hub_->GetDcFresh();
    // Prepare runs again now that both pointers are known, which rebuilds the averager and the
    // gate.
    return dc_ != nullptr && updated_ != nullptr && Prepare();
}

void DataProcessorDc::ProcessSample(double, uint8_t)
{
    if (!Taking() || !dc_)
        return;
    if (*updated_ != 0)
        gate_.Latch(*updated_);
    if (!gate_.IsTriggered())
        return;
    Publish(*dc_);
}

bool DataProcessorSpeed::Prepare()
{
    // With hub inputs and no speed source of its own the speed comes at
    // Connect.
    if (hub_ != nullptr && input_ == nullptr)
        return StaticValueProcessor::Prepare();
    return input_ != nullptr && StaticValueProcessor::Prepare();
}

bool DataProcessorSpeed::Connect(int)
{
    // A source set by the owner is kept. Comparing with &flowSpeed_ lets a repeated Connect fetch
    // the hub's pointers again.
    if (hub_ == nullptr || (input_ != nullptr && input_ != &flowSpeed_))
        return input_ != nullptr;
    flowSpeed_.value = hub_->GetModulSpeed();
    flowSpeed_.valid = hub_->GetModulSpeedValid();
    input_ = flowSpeed_.value != nullptr ? &flowSpeed_ : nullptr;
    return input_ != nullptr;
}

void DataProcessorSpeed::ProcessSample(double, uint8_t mark)
{
    if (!Taking() || !input_)
        return;
    // The sample that steps the gate never delivers a value itself; the speed is read at a later
    // sample.
    if (!gate_.IsTriggered()) {
        gate_.Step(mark);
        return;
    }
    // A speed of 0 with a default of 25 publishes 25. Without a default it is published only if
    // flagged valid; otherwise taken_ stays false and the next sample tries again.
    double speed = input_->Speed();
    if (speed < DBL_MIN) {
        // 0 and negative speeds count as none.
        if (cell_.defaultSpeed > 0.0)
            speed = cell_.defaultSpeed;
        else if (!input_->SpeedValid())
            return;
    }
    Publish(speed);
}

} // namespace SignalAnalysis
