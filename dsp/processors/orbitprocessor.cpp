/*
 * Collects pairs of probe samples into blocks, converts each block into two orthogonal components
 * and publishes it as one record with the RMS of both probes. The fixed-length processor fills its
 * own arrays and averages them over several blocks; the speed-controlled one leaves the block
 * limits to collector_. Both end in WriteRecord. Their converters keep raw pointers to the probe
 * arrays, so these must not be reallocated after Prepare.
 */
#include "dsp/processors/orbitprocessor.h"

#include "dsp/bands.h"
#include "dsp/triggerdelay.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{

void OrbitRecord::SizeRecord(int n)
{
    c1_.assign(size_t(n), 0.0);
    c2_.assign(size_t(n), 0.0);
}

// The converter must be bound to the same arrays that are passed as probe1 and probe2, because
// Convert reads its bound pointers and not these arguments. m must not exceed the size given to
// SizeRecord.
void OrbitRecord::WriteRecord(ProcessorOutput& out, const OrbitConverter& converter, const double* probe1,
                              const double* probe2, const uint8_t* marks, int m)
{
    converter.Convert(c1_.data(), c2_.data(), unsigned(m));
    double lo = 0.0, hi = 0.0;
    if (m > 0) {
        // Starting from a real sample instead of 0 keeps the range tight: if all four arrays lie
        // between 5 and 7, the minimum is 5, not 0.
        lo = hi = probe1[0];
        for (const double* a : {probe1, probe2, static_cast<const double*>(c1_.data()),
                                static_cast<const double*>(c2_.data())}) {
            const auto [mn, mx] = std::minmax_element(a, a + m);
            lo = std::min(lo, *mn);
            hi = std::max(hi, *mx);
        }
    }
    if (auto* sink = dynamic_cast<OrbitRecordSink*>(&out))
        sink->SetOrbit(probe1, probe2, c1_.data(), c2_.data(), marks, m, lo, hi);
    const double values[2] = {rms(probe1, m), rms(probe2, m)};
    rms_[0] = values[0];
    rms_[1] = values[1];
    out.SetRecordValues(values, 2);
    out.SetValue(values[0], values[0]);
}

bool DataProcessorOrbit::Prepare()
{
    n_ = cell_.valueCount;
    if (n_ < 1)
        return false;
    RestartStartMarkWait();
    position_ = 0;
    probe1_.assign(size_t(n_), 0.0);
    probe2_.assign(size_t(n_), 0.0);
    marks_.assign(size_t(n_), 0);
    SizeRecord(n_);
    // Binding needs the final array addresses, so it follows the sizing. Probes at 45 and 225
    // degrees lie on one line, so Prepare fails for them.
    if (!converter_.Bind(probe1_.data(), probe2_.data(), unsigned(n_), cell_.angleA, cell_.angleB))
        return false;
    const uint32_t averages = uint32_t(std::max(cell_.averages, 1));
    averager1_.Init(n_, averages, TimeAverager::Linear, false);
    averager2_.Init(n_, averages, TimeAverager::Linear, false);
    gate_.Init(cell_.freeRunning, cell_.triggerPosition, uint32_t(n_));
    const uint32_t kept = PretriggerSamples(cell_.triggerPosition, uint32_t(n_));
    preTrigger_.Init(kept, 0);
    header_.triggerOffset = SignedTriggerOffset(cell_.triggerPosition, uint32_t(n_));
    return true;
}

void DataProcessorOrbit::Restart()
{
    gate_.Reset();
    preTrigger_.Reset();
    position_ = 0;
    averager1_.Reset();
    averager2_.Reset();
}

void DataProcessorOrbit::Append(double first, double second, uint8_t mark)
{
    probe1_[position_] = first;
    probe2_[position_] = second;
    marks_[position_] = mark == 1 ? 1 : 0;
    if (++position_ == uint32_t(n_))
        FinishBlock();
}

void DataProcessorOrbit::ProcessPair(double first, double second, uint8_t mark)
{
    if (ended_ || n_ == 0)
        return;
    if (done_) {
        // IsDone also waits for a full ring, so pairs must keep flowing into it after the last
        // reading.
        preTrigger_.Push(first, second, mark);
        return;
    }
    if (gate_.IsTriggered()) {
        // Averaged blocks of a free-running gate start on a tacho mark, so
        // they add up in phase with the shaft.
        if (SkipUntilStartMark(averager2_.N() > 1 && gate_.IsStartTriggered() && position_ == 0, mark))
            return;
        Append(first, second, mark);
        return;
    }
    // The gate is not stepped until the ring is full; an earlier trigger would open a block with
    // too little history.
    if (preTrigger_.Full() && gate_.Step(mark)) {
        RestartStartMarkWait();
        // The pairs kept before the trigger open the block, oldest first.
        if (preTrigger_.Allocated()) {
            const uint32_t kept = preTrigger_.Capacity();
            preTrigger_.Unroll(probe1_.data(), probe2_.data(), marks_.data());
            for (uint32_t i = 0; i < kept; ++i)
                marks_[i] = marks_[i] == 1 ? 1 : 0;
            // With n_ 1024 and 256 kept pairs, the trigger pair goes to index 256 and 767 more
            // complete the block.
            position_ = kept;
            preTrigger_.Reset();
        }
        Append(first, second, mark);
        return;
    }
    preTrigger_.Push(first, second, mark);
}

void DataProcessorOrbit::FinishBlock()
{
    for (int i = 0; i < n_; ++i) {
        probe1_[size_t(i)] *= cell_.scale;
        probe2_[size_t(i)] *= cell_.scale2;
    }
    // Each averager writes its mean back into the probe array, where the bound converter reads it.
    // Converting the mean equals averaging converted blocks, since the conversion is linear. The
    // marks are not averaged: they are those of the latest block.
    averager1_.AddLinear(probe1_.data());
    averager2_.AddLinear(probe2_.data());
    header_.averagesDone = int32_t(averager2_.Count());
    PublishReading(averager2_.IsComplete(), [&](ProcessorOutput& out) {
        WriteRecord(out, converter_, probe1_.data(), probe2_.data(), marks_.data(), n_);
    });
    // A further block must refill the arrays from index 0, or Append would write past their end.
    if (!AfterReading())
        position_ = 0;
}

bool DataProcessorOrbitSpeedControled::Prepare()
{
    const int n = cell_.valueCount;
    if (n < 1)
        return false;
    // Revolutions outside 1 to 16 are pulled in, so 0 becomes 1 and 20 becomes 16.
    collector_.Init(n, std::clamp(cell_.revolutions, 1, 16), GetTriggerTimeout());
    SizeRecord(n);
    if (!converter_.Bind(collector_.first.data(), collector_.second.data(), unsigned(n), cell_.angleA,
                         cell_.angleB))
        return false;
    gate_.Init(cell_.freeRunning, 0, 0);
    return true;
}

void DataProcessorOrbitSpeedControled::Restart()
{
    gate_.Reset();
    collector_.Restart();
}

void DataProcessorOrbitSpeedControled::ProcessPair(double first, double second, uint8_t mark)
{
    if (!Accepting() || done_)
        return;
    switch (collector_.Push(gate_, first, second, mark)) {
    case RevolutionCollector::Event::None:
        return;
    case RevolutionCollector::Event::TimedOut:
        FinishReadingNow(kStatusNoTrigger);
        return;
    case RevolutionCollector::Event::Overflow:
        // Clears the length left by an earlier block, as this reading ends without samples.
        header_.valueCount = 0;
        FinishReadingNow(gate_.IsStartTriggered() ? kStatusNoTrigger : kStatusInterrupted);
        return;
    case RevolutionCollector::Event::Block:
        break;
    }
    // The length follows the shaft speed: 4 revolutions at 25 Hz, sampled 10000 times a second,
    // give about 1600 pairs. Only these are scaled and published.
    const int m = collector_.BlockLength();
    for (int i = 0; i < m; ++i) {
        collector_.first[size_t(i)] *= cell_.scale;
        collector_.second[size_t(i)] *= cell_.scale2;
    }
    header_.valueCount = m;
    header_.averagesDone = 1;
    PublishReading(true, [&](ProcessorOutput& out) {
        WriteRecord(out, converter_, collector_.first.data(), collector_.second.data(),
                    collector_.marks.data(), m);
    });
    AfterReading();
}

} // namespace SignalAnalysis
