#include "dsp/processors/overallprocessor.h"

#include "dsp/triggerdelay.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{

double detect_value(const OverallStats& stats, int detectType, double s0)
{
    const double s = std::fabs(s0);
    switch (detectType) {
    case 0:
        return stats.Rms() * s;
    case 1:
        return stats.Peak() * s;
    case 2:
        return stats.PeakToPeak() * s;
    case 3:
        return stats.Crest();
    case 4:
        return stats.Kurtosis();
    case 5:
        return stats.MeanAbsolute() * s;
    case 6:
        return stats.Rms() * s * 1.4142135623730951;
    case 7:
        return stats.Rms() * s * 1.4142135623730951 * 2.0;
    default:
        return 0.0;
    }
}

bool DataProcessorWideband::Prepare()
{
    if (!(cell_.sampleRate > 0.0))
        return false;
    stats_.Init(cell_.sampleRate, cell_.sampleRate, cell_.interval);
    const auto length = uint32_t(stats_.Length());
    if (length == 0)
        return false;
    averager_ = CreateAvgStat(uint32_t(std::max(cell_.averages, 1)), cell_.statAveraging, cell_.detectType,
                              cell_.floatingAverage);
    gate_.Init(cell_.freeRunning, cell_.triggerPosition, length);
    const uint32_t kept = PretriggerSamples(cell_.triggerPosition, length);
    preTrigger_.Init(kept, 0);
    preScratch_.assign(kept, 0.0);
    return true;
}

void DataProcessorWideband::Restart()
{
    gate_.Reset();
    preTrigger_.Reset();
    stats_.Reset();
    if (averager_)
        averager_->Restart();
}

bool DataProcessorWideband::IsDone() const
{
    return done_ && preTrigger_.Full();
}

void DataProcessorWideband::ProcessSample(double x, uint8_t mark)
{
    if (!Accepting())
        return;
    if (done_) {
        preTrigger_.Push(x);
        return;
    }
    if (!gate_.IsTriggered()) {
        if (!preTrigger_.Full() || !gate_.Step(mark)) {
            preTrigger_.Push(x);
            return;
        }
        if (preTrigger_.Allocated()) {
            // The samples kept before the trigger start the block.
            std::copy(preTrigger_.Samples(), preTrigger_.Samples() + preTrigger_.Capacity(),
                      preScratch_.begin());
            stats_.SetFromBlock(preScratch_.data(), int(preTrigger_.Capacity()));
            preTrigger_.Reset();
        }
    }
    stats_.AddSample(x);
    if (stats_.Count() >= stats_.Length())
        Evaluate();
}

void DataProcessorWideband::Evaluate()
{
    double v = detect_value(stats_, cell_.detectType, cell_.scale);
    if (cell_.dcMode == 2) {
        v = stats_.Mean() * cell_.scale;
    } else if (cell_.dcMode == 1) {
        const double m = stats_.Mean() * cell_.scale;
        v = std::sqrt(std::max(v * v - m * m, 0.0));
    }
    raw_ = v;
    double r = v;
    averager_->AddReading(r);
    value_ = r;
    header_.averagesDone = int32_t(std::max(averager_->count, 1u));
    const bool done = averager_->n <= 1 || averager_->IsComplete();
    PublishReading(done, [&](ProcessorOutput& out) { out.SetValue(value_, raw_); });
    if (!AfterReading())
        stats_.Reset();
}

} // namespace SignalAnalysis
