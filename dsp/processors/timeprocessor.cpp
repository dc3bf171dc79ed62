/*
 * Collects samples into time records and publishes them scaled, together with their trigger marks.
 * One processor fills a frame of fixed length, optionally beginning with history from before the
 * trigger; the other lets a RevolutionBlock choose the samples, so its records vary in length. In
 * both, ProcessSample fills the buffer and calls Evaluate once the record is complete, and
 * Evaluate empties the buffer itself when AfterReading returns false. ProcessBlock is the bulk
 * route to the same result as ProcessSample, so a change to the conditions of one has to be made
 * in the other.
 */
#include "dsp/processors/timeprocessor.h"

#include "dsp/processors/overallprocessor.h"
#include "dsp/triggerdelay.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{
bool DataProcessorTime::Prepare()
{
    length_ = cell_.valueCount;
    // Written as a negated comparison so that a sample rate that is not a number is refused too.
    if (length_ < 1 || !(cell_.sampleRate > 0.0))
        return false;
    RestartStartMarkWait();
    frame_.Init(uint32_t(length_), 0);
    averager_.Init(length_, uint32_t(std::max(cell_.averages, 1)), TimeAverager::Linear, false);
    gate_.Init(cell_.freeRunning, cell_.triggerPosition, uint32_t(length_));
    preTrigger_.Init(PretriggerSamples(cell_.triggerPosition, uint32_t(length_)), 0);
    header_.triggerOffset = SignedTriggerOffset(cell_.triggerPosition, uint32_t(length_));
    record_.assign(size_t(length_), 0.0);
    marks_.assign(size_t(length_), 0);
    return true;
}

void DataProcessorTime::Restart()
{
    gate_.Reset();
    preTrigger_.Reset();
    frame_.Reset();
    averager_.Reset();
    RestartStartMarkWait();
}

// After a trigger the history ring is emptied, so a finished reading counts as done only when the
// ring has filled again with the samples that followed.
bool DataProcessorTime::IsDone() const
{
    return done_ && preTrigger_.Full();
}

void DataProcessorTime::ProcessSample(double x, uint8_t mark)
{
    if (!Accepting() || length_ == 0)
        return;
    if (done_) {
        preTrigger_.Push(x, mark);
        return;
    }
    if (gate_.IsTriggered()) {
        // Averaged free-running records start on a trigger mark each.
        const bool waiting =
            averager_.N() >= 2 && gate_.IsStartTriggered() && frame_.Position() == 0 && !frame_.Full();
        if (SkipUntilStartMark(waiting, mark))
            return;
        frame_.Push(x, mark);
    } else {
        // The gate is not stepped until the ring is full, so a mark that comes too early cannot
        // open it. If the ring holds 100 samples, a mark on the 40th is only stored as history.
        if (!preTrigger_.Full() || !gate_.Step(mark)) {
            preTrigger_.Push(x, mark);
            return;
        }
        // The history goes in ahead of the triggering sample. With 256 samples of history and a
        // length of 1024, the triggering sample is the 257th and 767 more complete the record.
        if (preTrigger_.Allocated()) {
            frame_.CopyFrom(preTrigger_);
            preTrigger_.Reset();
        }
        frame_.Push(x, mark);
    }
    // Tested after both branches because with a length of 1 the triggering sample already
    // completes the record.
    if (frame_.Full())
        Evaluate();
}

void DataProcessorTime::ProcessBlock(const double* x, const uint8_t* marks, int n)
{
    int i = 0;
    while (i < n) {
        // Averaged free-running records wait for a start mark sample by
        // sample; a record under way takes the run up to its end at once.
        const bool waiting =
            averager_.N() >= 2 && gate_.IsStartTriggered() && frame_.Position() == 0 && !frame_.Full();
        if (Accepting() && length_ != 0 && !done_ && gate_.IsTriggered() && !waiting && !frame_.Full()) {
            // ProcessSample makes this call for each sample too; making it here keeps the start
            // mark wait in the same state on both routes.
            SkipUntilStartMark(false, 0);
            const uint32_t taken =
                frame_.PushRun(x + i, marks != nullptr ? marks + i : nullptr, uint32_t(n - i));
            if (taken > 0) {
                i += int(taken);
                if (frame_.Full())
                    Evaluate();
                // Evaluate may have finished the reading or begun a new record, so all conditions
                // are tested again before the rest of the block is used. When no sample was taken,
                // the code goes on to ProcessSample instead, so the loop still advances.
                continue;
            }
        }
        if (Accepting() && length_ != 0 && done_) {
            // A finished reading waits for its restart keeping the latest
            // samples as the next one's pre-trigger history: the rest of
            // the block goes into that ring at once (a ring without
            // storage keeps nothing).
            const uint32_t taken =
                preTrigger_.PushRun(x + i, marks != nullptr ? marks + i : nullptr, uint32_t(n - i));
            i = taken > 0 ? i + int(taken) : n;
            continue;
        }
        ProcessSample(x[i], marks ? marks[i] : 0);
        ++i;
    }
}

void DataProcessorTime::Evaluate()
{
    const double s0 = cell_.scale;
    const double* samples = frame_.Samples();
    for (int i = 0; i < length_; ++i)
        record_[size_t(i)] = samples[i] * s0;
    // Marks are copied, not averaged: with averaging they belong to the newest frame only.
    std::copy(frame_.MarkBytes(), frame_.MarkBytes() + length_, marks_.begin());
    averager_.AddLinear(record_.data());
    header_.averagesDone = int32_t(std::max(averager_.Count(), 1u));
    const bool done = averager_.N() < 2 || averager_.IsComplete();
    PublishReading(done,
                   [&](ProcessorOutput& out) { out.SetTimeRecord(record_.data(), marks_.data(), length_); });
    // Each record of an average has to wait for its own start mark, so the wait is armed again
    // here.
    RestartStartMarkWait();
    if (!AfterReading())
        frame_.Reset();
}

double DataProcessorTime::Rms() const
{
    double sum = 0.0;
    for (double x : record_)
        sum += x * x;
    // Samples 3 and 4 give √(25 ÷ 2) ≈ 3.54; an empty record gives 0 instead of a division by
    // zero.
    return record_.empty() ? 0.0 : std::sqrt(sum / double(record_.size()));
}

bool DataProcessorTimeSpeedControled::Prepare()
{
    length_ = cell_.valueCount;
    revolutionsWanted_ = clamp_revolutions(cell_.revolutions);
    if (length_ < 2 || !(cell_.sampleRate > 0.0))
        return false;
    samples_.assign(size_t(length_), 0.0);
    record_.assign(size_t(length_), 0.0);
    marks_.assign(size_t(length_), 0);
    gate_.Init(cell_.freeRunning, 0, 0);
    block_.Init(revolutionsWanted_, GetTriggerTimeout());
    position_ = 0;
    return true;
}

void DataProcessorTimeSpeedControled::Restart()
{
    gate_.Reset();
    position_ = 0;
    block_.Restart();
}

void DataProcessorTimeSpeedControled::ProcessSample(double x, uint8_t mark)
{
    if (!Accepting() || done_ || length_ == 0)
        return;
    // The last argument tells the block whether a record is already under way.
    const RevolutionBlock::Step step = block_.Next(gate_, mark, position_ > 0);
    if (step == RevolutionBlock::Step::Skip)
        return;
    if (step == RevolutionBlock::Step::TimedOut) {
        FinishReadingNow(kStatusNoTrigger);
        return;
    }
    samples_[position_] = x;
    marks_[position_] = mark;
    ++position_;
    // The last sample is tested before the length. With L = 1000, a record whose closing mark is
    // the 1000th sample is still complete, while any other 1000th sample ends the reading, which
    // also keeps the next write inside the arrays.
    if (step == RevolutionBlock::Step::TakeLast) {
        Evaluate();
    } else if (position_ >= uint32_t(length_)) {
        // The revolutions do not fit into the record.
        position_ = 0;
        block_.Restart();
        // No samples count as a record now, although record_ still holds the previous one.
        header_.valueCount = 0;
        FinishReadingNow(gate_.IsStartTriggered() ? kStatusNoTrigger : kStatusInterrupted);
    }
}

void DataProcessorTimeSpeedControled::Evaluate()
{
    const int n = int(position_);
    // Only the first n entries belong to this record; those behind them are left from longer ones,
    // so readers must go by valueCount.
    header_.valueCount = n;
    for (int i = 0; i < n; ++i)
        record_[size_t(i)] = samples_[size_t(i)] * cell_.scale;
    header_.averagesDone = 1;
    stopped_ = true; // the next record waits for the engine's next Poll
    PublishReading(true, [&](ProcessorOutput& out) { out.SetTimeRecord(record_.data(), marks_.data(), n); });
    if (!AfterReading())
        position_ = 0;
}

} // namespace SignalAnalysis
