/*
 * Reduces a block of samples to one overall value such as RMS, peak or crest factor, averages it
 * and publishes the reading. The wideband processor keeps pre-trigger samples until its gate
 * opens, collects statistics up to a fixed length and hands them to Evaluate. Samples can come one
 * by one, as a block or for several processors side by side; the faster ways only shortcut the
 * stretch where the gate is open and fall back to ProcessSample elsewhere. The speed-controlled
 * variant shares the statistics and Evaluate but ends its block after a number of revolutions,
 * with the length as an upper bound.
 */
#include "dsp/processors/overallprocessor.h"

#include "core/base/instrumentlimits.h"
#include "dsp/triggerdelay.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{

// Crest factor and kurtosis are ratios in which a scale cancels out, so they are returned without
// it. The magnitude of the scale is used because a negative one must not turn a level negative.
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
        // √2 times the RMS is the peak of a sine with that RMS, and the next case doubles it to
        // peak to peak: an RMS of 1 gives 1.414 and 2.828.
        return stats.Rms() * s * 1.4142135623730951;
    case 7:
        return stats.Rms() * s * 1.4142135623730951 * 2.0;
    default:
        return 0.0;
    }
}

bool DataProcessorWideband::PrepareValues(int length)
{
    // Written as a negation so that a NaN rate is refused as well.
    if (!(cell_.sampleRate > 0.0))
        return false;
    stats_.Init(cell_.sampleRate, cell_.sampleRate, length);
    if (stats_.Length() <= 0)
        return false;
    // Evaluate uses the averager without a null check, so no sample may be processed before this
    // method has succeeded.
    averager_ = CreateAvgStat(uint32_t(std::max(cell_.averages, 1)), cell_.statAveraging, cell_.detectType,
                              cell_.floatingAverage);
    return true;
}

bool DataProcessorWideband::Prepare()
{
    if (!PrepareValues(cell_.interval))
        return false;
    // The length is read back from stats_, so that the gate and the pre-trigger store work with
    // the block length that is really collected.
    const auto length = uint32_t(stats_.Length());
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

// After a reading the incoming samples go on filling the pre-trigger store. Waiting until it is
// full means the next block can accept a trigger at once.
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
        // The gate is not even stepped while the store is still filling, so a mark that comes too
        // early is ignored and cannot open a block with missing pre-trigger samples.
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
        Evaluate(true);
}

// The number of samples that may go straight into the statistics, without gate or pre-trigger
// handling. Zero sends the caller to ProcessSample.
int DataProcessorWideband::OpenRoom() const
{
    const int room = stats_.Length() - stats_.Count();
    return Accepting() && !done_ && gate_.IsTriggered() && room > 0 ? room : 0;
}

void DataProcessorWideband::ProcessBlock(const double* x, const uint8_t* marks, int n)
{
    int i = 0;
    // Each pass consumes at least one sample. With room for 300 out of 1024 samples, the first 300
    // finish the block, and OpenRoom then decides afresh how the rest is taken.
    while (i < n) {
        if (const int room = OpenRoom(); room > 0) {
            // The gate is open: the run up to the block's end goes in at once.
            const int take = std::min(n - i, room);
            stats_.AddSamples(x + i, take);
            i += take;
            if (stats_.Count() >= stats_.Length())
                Evaluate(true);
            continue;
        }
        ProcessSample(x[i], marks ? marks[i] : 0);
        ++i;
    }
}

// Gives each processor the same n samples it would get through ProcessBlock, but runs the sums of
// up to kLanes of them side by side. The processors must be distinct, since each lane writes into
// its own statistics.
void DataProcessorWideband::ProcessBlocksTogether(DataProcessorWideband* const* processors,
                                                  const double* const* x, const uint8_t* const* marks,
                                                  int count, int n)
{
    constexpr int kLanes = OverallStats::kLanes;
    for (int g = 0; g < count; g += kLanes) {
        const int lanes = std::min(kLanes, count - g);
        DataProcessorWideband* const* group = processors + g;
        // One alone costs less through its own loop than in a group's lanes.
        if (lanes == 1) {
            group[0]->ProcessBlock(x[g], marks[g], n);
            continue;
        }
        OverallStats* stats[kLanes];
        const double* from[kLanes];
        int i = 0;
        while (i < n) {
            // The longest run that every one of the group takes at once. A
            // run that ProcessBlock would take whole may be taken in parts
            // here: the sums go on from where they stood, the same as in one.
            int take = n - i;
            // One processor with a closed gate or a finished reading brings the run to 0 and ends
            // the shared loop for its whole group. With rooms of 500 and 300, 300 samples are
            // taken together and then only the second one evaluates.
            for (int k = 0; k < lanes; ++k)
                take = std::min(take, group[k]->OpenRoom());
            if (take <= 0)
                break;
            for (int k = 0; k < lanes; ++k) {
                stats[k] = &group[k]->stats_;
                from[k] = x[g + k] + i;
            }
            OverallStats::AddSamplesTogether(stats, from, lanes, take);
            i += take;
            for (int k = 0; k < lanes; ++k)
                if (group[k]->stats_.Count() >= group[k]->stats_.Length())
                    group[k]->Evaluate(true);
        }
        // What the group could not take together goes to each processor on its own, with samples
        // and marks both advanced by i so that they stay lined up.
        if (i < n)
            for (int k = 0; k < lanes; ++k)
                group[k]->ProcessBlock(x[g + k] + i, marks[g + k] ? marks[g + k] + i : nullptr, n - i);
    }
}

// Fixed-length blocks pass true and revolution blocks pass false, so the cell's dcMode has an
// effect on the former only.
void DataProcessorWideband::Evaluate(bool dcMode)
{
    double v = detect_value(stats_, cell_.detectType, cell_.scale);
    if (dcMode && cell_.dcMode == 2) {
        v = stats_.Mean() * cell_.scale;
    } else if (dcMode && cell_.dcMode == 1) {
        const double m = stats_.Mean() * cell_.scale;
        // Takes the mean out of the value by squares: v = 5 with m = 3 leaves √(25 − 9) = 4. The
        // lower bound of 0 keeps a mean larger than the value from producing NaN.
        v = std::sqrt(std::max(v * v - m * m, 0.0));
    }
    // raw_ keeps this block's own value, while r goes through the averager and becomes the
    // published value_.
    raw_ = v;
    double r = v;
    averager_->AddReading(r);
    value_ = r;
    if (cell_.isoZones) {
        uint32_t zone = 0;
        header_.iso = true;
        k7700::classify_iso_zone(r, cell_.isoBorders, zone, header_.isoBorder);
        header_.isoZone = int32_t(zone);
        header_.machineClass = cell_.machineClass;
    }
    header_.averagesDone = int32_t(std::max(averager_->count, 1u));
    const bool done = averager_->n <= 1 || averager_->IsComplete();
    // A finished reading whose value stays below the cell's level is
    // marked (a stopped machine, for the cells that wait for one running).
    if (done && TresholdSet() && !(std::fabs(value_) >= cell_.tresholdLevel))
        MarkBelowTreshold();
    PublishReading(done, [&](ProcessorOutput& out) { out.SetValue(value_, raw_); });
    if (!AfterReading())
        stats_.Reset();
}

int clamp_revolutions(int revolutions)
{
    const k7700::InstrumentLimits& limits = k7700::instrument_limits();
    // std::clamp requires an upper bound not below the lower one; if the limits contradict each
    // other, the minimum wins.
    return std::clamp(revolutions, int(limits.minTriggers),
                      std::max(int(limits.minTriggers), int(limits.maxTriggers)));
}

bool DataProcessorWidebandSpeedControled::Prepare()
{
    revolutionsWanted_ = clamp_revolutions(cell_.revolutions);
    if (!(cell_.sampleRate > 0.0))
        return false;
    // Two seconds per revolution at most, never more than 819200 samples.
    const double perRevolution = std::trunc(2.0 * cell_.sampleRate);
    // At 2048 samples per second a revolution may take 4096 samples: 10 revolutions give 40960,
    // while 300 would give 1228800 and are cut to 819200. The product is formed in double, so it
    // cannot overflow an int before the cut.
    const int length = int(std::min(double(revolutionsWanted_) * perRevolution, 819200.0));
    if (!PrepareValues(length))
        return false;
    gate_.Init(cell_.freeRunning, 0, 0);
    block_.Init(revolutionsWanted_, GetTriggerTimeout());
    return true;
}

void DataProcessorWidebandSpeedControled::Restart()
{
    DataProcessorWideband::Restart();
    stopped_ = true; // the next value waits for the engine's next Poll
    block_.Restart();
}

void DataProcessorWidebandSpeedControled::ProcessSample(double x, uint8_t mark)
{
    // Unlike the base class, samples arriving after a finished reading are dropped, as no
    // pre-trigger store is kept here.
    if (!Accepting() || done_)
        return;
    switch (block_.Next(gate_, mark, stats_.Count() > 0)) {
    case RevolutionBlock::Step::Skip:
        return;
    case RevolutionBlock::Step::TimedOut:
        FinishReadingNow(kStatusNoTrigger);
        return;
    case RevolutionBlock::Step::TakeLast:
        // The closing sample still belongs to the block, so it is added before the evaluation.
        stats_.AddSample(x);
        Evaluate(false);
        return;
    case RevolutionBlock::Step::Take:
        stats_.AddSample(x);
        // The sums of an unfinished set of revolutions are thrown away and no value is formed from
        // them. The reading ends with a status that depends on whether the gate reports a start
        // trigger.
        if (stats_.Count() >= stats_.Length()) {
            // The revolutions did not fit into the longest block.
            stats_.Reset();
            block_.Restart();
            FinishReadingNow(gate_.IsStartTriggered() ? kStatusNoTrigger : kStatusInterrupted);
        }
        return;
    }
}

} // namespace SignalAnalysis
