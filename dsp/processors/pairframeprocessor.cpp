/*
 * Collects sample pairs into a frame of n_ and calls ProcessFrame as soon as the frame is full.
 * While the gate is closed, pairs go into a ring instead, and its content opens the frame when the
 * gate triggers. InitFrames has to run first, and ProcessFrame has to leave position_ below n_
 * (through NextFrame, for instance) before more pairs are added.
 */
#include "dsp/processors/pairframeprocessor.h"

#include "dsp/triggerdelay.h"

#include <algorithm>
#include <cstring>

namespace SignalAnalysis
{

void PairFrameProcessor::InitFrames(int n, int overlapPercent)
{
    n_ = n;
    // The clamp to 99 keeps the overlap below n, so a frame always takes at least one new pair:
    // 1024 pairs at 75 % keep 768 and take 256.
    overlap_ = uint32_t(uint64_t(n) * uint32_t(std::clamp(overlapPercent, 0, 99)) / 100);
    position_ = 0;
    first_.assign(size_t(n), 0.0);
    second_.assign(size_t(n), 0.0);
    gate_.Init(cell_.freeRunning, cell_.triggerPosition, uint32_t(n));
    preTrigger_.Init(PretriggerSamples(cell_.triggerPosition, uint32_t(n)), 0);
}

void PairFrameProcessor::RestartFrames()
{
    position_ = 0;
    RestartStartMarkWait();
    gate_.Reset();
    preTrigger_.Reset();
}

void PairFrameProcessor::AddToFrame(double first, double second)
{
    first_[position_] = first;
    second_[position_] = second;
    if (++position_ == uint32_t(n_))
        ProcessFrame();
}

void PairFrameProcessor::ProcessPair(double first, double second, uint8_t mark)
{
    if (!Accepting() || n_ == 0)
        return;
    // The ring goes on filling after the reading, since IsDone also waits for it to be full.
    if (done_) {
        preTrigger_.Push(first, second, 0);
        KeepWaitingPair(first, second);
        return;
    }
    if (gate_.IsTriggered()) {
        if (!SkipUntilStartMark(WaitsForMark(), mark))
            AddToFrame(first, second);
        return;
    }
    WaitingMark(mark);
    // The gate sees no mark until the ring is full; otherwise a frame could open with too few
    // earlier pairs.
    if (preTrigger_.Full() && gate_.Step(mark)) {
        RestartStartMarkWait();
        // The pairs kept before the trigger open the frame, oldest first.
        if (preTrigger_.Allocated()) {
            const uint32_t kept = preTrigger_.Capacity();
            preTrigger_.Unroll(first_.data(), second_.data(), nullptr);
            position_ = kept;
            preTrigger_.Reset();
        }
        AddToFrame(first, second);
        return;
    }
    preTrigger_.Push(first, second, 0);
    KeepWaitingPair(first, second);
}

void PairFrameProcessor::ProcessPairs(const double* first, const double* second, const uint8_t* marks, int n)
{
    int i = 0;
    while (i < n) {
        // WaitsForMark holds only at position 0, so the pair that starts a frame may go through
        // ProcessPair and the rest is copied in runs.
        if (Accepting() && !done_ && gate_.IsTriggered() && n_ > 0 && !WaitsForMark()) {
            // The gate is open: whole runs go into the frame at once.
            const int take = std::min(n - i, int(uint32_t(n_) - position_));
            std::memcpy(first_.data() + position_, first + i, size_t(take) * sizeof(double));
            std::memcpy(second_.data() + position_, second + i, size_t(take) * sizeof(double));
            position_ += uint32_t(take);
            i += take;
            if (position_ == uint32_t(n_))
                ProcessFrame();
            continue;
        }
        ProcessPair(first[i], second[i], marks ? marks[i] : 0);
        ++i;
    }
}

void PairFrameProcessor::NextFrame()
{
    if (AfterReading())
        return;
    if (overlap_ > 0) {
        // Source and target overlap above 50 %, hence memmove: with 768 of 1024, pairs 256 … 1023
        // move to 0 … 767.
        const size_t from = size_t(n_) - overlap_;
        std::memmove(first_.data(), first_.data() + from, size_t(overlap_) * sizeof(double));
        std::memmove(second_.data(), second_.data() + from, size_t(overlap_) * sizeof(double));
        position_ = overlap_;
    } else {
        position_ = 0;
    }
}

} // namespace SignalAnalysis
