#include "dsp/processors/gapsprocessor.h"

#include "dsp/processors/signalinputs.h"

#include <algorithm>

namespace SignalAnalysis
{

bool DataProcessorGaps::Connect(int)
{
    if (hub_ == nullptr)
        return dc1_ != nullptr;
    dc1_ = hub_->GetDcValue(cell_.dcChannels[0]);
    dc2_ = hub_->GetDcValue(cell_.dcChannels[1]);
    updated_ = hub_->GetDcFresh();
    return dc1_ != nullptr && dc2_ != nullptr && updated_ != nullptr && Prepare();
}

bool DataProcessorGaps::Prepare()
{
    // With hub inputs the values come at Connect; the settings are checked
    // now.
    const bool deferred = hub_ != nullptr && dc1_ == nullptr;
    if (!deferred && (!dc1_ || !dc2_ || !updated_))
        return false;
    const auto n = uint32_t(std::max(cell_.averages, 1));
    average1_.Init(1, n, TimeAverager::Linear, false);
    average2_.Init(1, n, TimeAverager::Linear, false);
    // Probes on one line through the shaft give no position (Init's angle
    // check refuses them before this).
    if (!converter_.SetAngles(cell_.angleA, cell_.angleB))
        return false;
    // The gate opens with the first fresh DC values.
    gate_.Init(false, 0, 0);
    return true;
}

void DataProcessorGaps::Restart()
{
    gate_.Reset();
    average1_.Reset();
    average2_.Reset();
}

void DataProcessorGaps::ProcessSample(double, uint8_t)
{
    if (!Accepting() || done_ || !updated_)
        return;
    if (*updated_ != 0)
        gate_.Latch(*updated_);
    if (!gate_.IsTriggered())
        return;
    stopped_ = true; // one pair per engine cycle
    double gap1 = *dc1_ * cell_.scale + cell_.offset;
    double gap2 = *dc2_ * cell_.scale2 + cell_.offset2;
    average1_.AddLinear(&gap1);
    average2_.AddLinear(&gap2);
    values_[0] = gap1;
    values_[1] = gap2;
    converter_.ConvertPair(gap1, gap2, values_[2], values_[3]);
    header_.averagesDone = int32_t(average1_.Count());
    PublishReading(average1_.IsComplete(), [&](ProcessorOutput& out) { out.SetRecordValues(values_, 4); });
    AfterReading();
}

} // namespace SignalAnalysis
