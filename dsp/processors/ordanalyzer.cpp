#include "dsp/processors/ordanalyzer.h"

#include "core/base/freqtables.h"
#include "dsp/processors/signalinputs.h"
#include "platform/sys/wformat.h"

#include <algorithm>

namespace SignalAnalysis
{

CellSettings order_master_cell(const CellSettings& cell, int probe, bool withUserSpeed, bool withIntegration)
{
    CellSettings master;
    master.dataType = 56;
    master.channel = probe == 0 ? cell.channel : cell.channel2;
    master.scale = probe == 0 ? cell.scale : cell.scale2;
    const float fmax = float(cell.fmax);
    float standard = 0.0f;
    int fs = 0;
    master.fmax = k7700::normalize_fmax(&fmax, &standard, &fs) ? double(standard) : cell.fmax;
    master.revolutions = std::max(cell.revolutions, 1);
    master.sampleRate = cell.sampleRate;
    master.lowestSpeed = cell.lowestSpeed;
    master.defaultSpeed = cell.defaultSpeed;
    master.freeRunning = cell.freeRunning;
    master.triggerType = cell.triggerType;
    // One block per average of each measurement: the master reads that many
    // blocks before it waits for the next start.
    master.measurementCount = std::max(cell.measurementCount, 1) * std::max(cell.averages, 1);
    master.readings = master.measurementCount;
    if (cell.densitySeconds > 0.0) {
        // A density's inner cell: one reading of blocks per density reading.
        master.densitySeconds = cell.densitySeconds;
        master.measurementCount = std::max(cell.measurementCount, 1);
        master.readings = master.measurementCount;
    }
    if (withUserSpeed)
        master.userSpeed = cell.userSpeed;
    // Probes of one cell that convert differently each integrate into the
    // unit of the lower one.
    master.conversionOrder =
        withIntegration ? cell.conversionOrder : cell.probeIntegration[probe == 0 ? 0 : 1];
    // The channel's integrator is a high-pass as well: it starts at the
    // lowest speed the order analysis follows.
    if (master.conversionOrder > 0 && !withIntegration)
        master.lowFrequency = cell.lowestSpeed;
    master.speedCheck = cell.speedCheck;
    return master;
}

bool DataProcessorOrdAnalyzer::Connect(int channel)
{
    (void)channel;
    speedCheck_ = cell_.speedCheck && hub_ != nullptr ? hub_->GetSpeedCheckValue() : nullptr;
    followed_ = 0.0;
    return true;
}

bool DataProcessorOrdAnalyzer::Prepare()
{
    const double fs = cell_.sampleRate;
    // The lowest speed to follow: the signal flow's, at most a tenth of fs.
    const double lowest = std::min(cell_.lowestSpeed, fs / 10.0);
    if (!tracker_.Init(fs, cell_.fmax, unsigned(std::max(cell_.revolutions, 1)), cell_.scale, cell_.userSpeed,
                       lowest))
        return false;
    divider_.Init(divider_.N());
    gate_.Init(cell_.freeRunning, 0, 0);
    const double wanted = std::max(cell_.densitySeconds, 0.0) * std::max(fs, 0.0);
    samplesWanted_ = uint64_t(std::min(wanted, 1e18));
    samples_ = 0;
    return true;
}

void DataProcessorOrdAnalyzer::Restart()
{
    stopped_ = true;
    tracker_.ResetSegments();
    gate_.Reset();
    samples_ = 0;
}

void DataProcessorOrdAnalyzer::EnsurePostProcessor(int pulseMultiple)
{
    if (!post_) {
        const std::wstring name = sys::wformat(
            L"DataProcessorOrdAnalyzer %p (ch = %d, fs = %d, revs = %d, user speed = %g, meas cnt = %d) "
            L"OrdaPostProcessor",
            static_cast<const void*>(this), cell_.channel + 1, int(cell_.sampleRate), cell_.revolutions,
            cell_.userSpeed, cell_.measurementCount);
        post_ = std::make_shared<OrdaPostProcessor>(name, &tracker_.Block());
    }
    // The divisor never falls; the count restarts so blocks begin in step.
    divider_.Init(std::max(divider_.N(), pulseMultiple));
}

const OrderSpectrumResult* DataProcessorOrdAnalyzer::RegisterSpectrum(const WindowSettings& window,
                                                                      bool withFft, int pulseMultiple)
{
    EnsurePostProcessor(pulseMultiple);
    return post_->RegisterSpectrum(window, withFft);
}

const OrderLineValue* DataProcessorOrdAnalyzer::RegisterValue(const WindowSettings& window, int line,
                                                              int pulseMultiple)
{
    EnsurePostProcessor(pulseMultiple);
    return post_->RegisterValue(window, line);
}

void DataProcessorOrdAnalyzer::ProcessSample(double x, uint8_t mark)
{
    // A new speed-check value: pulses at that speed from now on (≤ 0 drops
    // the segments and waits for a speed again).
    if (speedCheck_ != nullptr && *speedCheck_ != followed_) {
        followed_ = *speedCheck_;
        SetSpeedSource(followed_);
    }
    const bool pulse = tracker_.Pulse(mark == 1);
    // The divider counts every pulse, read or not, so blocks stay a whole
    // number of divisor periods apart.
    const bool opens = divider_.Tick(pulse);
    if (ended_ || stopped_ || done_)
        return;
    ++samples_;
    if (!gate_.IsTriggered()) {
        if (gate_.Step(mark))
            tracker_.Feed(x, pulse, opens);
        return;
    }
    switch (tracker_.Feed(x, pulse, opens)) {
    case OrderTracker::Answer::Continue:
        return;
    case OrderTracker::Answer::BlockDone:
        BlockDone();
        return;
    case OrderTracker::Answer::TooFast:
        FinishReadingNow(kStatusSpeedTooHigh);
        return;
    case OrderTracker::Answer::TooSlow:
        FinishReadingNow(kStatusNoTrigger);
        return;
    }
}

void DataProcessorOrdAnalyzer::BlockDone()
{
    speed_ = tracker_.MeanSpeed();
    if (!(tracker_.UserSpeed() > 0.0))
        header_.speed = speed_;
    header_.averagesDone = 1;
    if (post_)
        post_->Process();
    // The master's own result carries no value. A reading that lasts a
    // time goes on, block after block, until its samples span that time.
    const bool complete = samples_ >= samplesWanted_;
    PublishReading(complete, [](ProcessorOutput& out) { out.SetValue(0.0, 0.0); });
    if (complete)
        samples_ = 0;
    if (done_)
        Restart();
    else
        gate_.Reset();
}

} // namespace SignalAnalysis
