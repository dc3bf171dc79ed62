/*
 * Finds the point farthest from the origin in each block of two-probe samples and averages it over
 * successive blocks. Pairs are gathered either by the base class into fixed frames or by
 * revolutions_ between tacho marks; both ways meet in FinishBlock, which scales and converts them
 * and hands the index of the farthest sample to StoreSmax. The derived classes differ in what they
 * average there: the squared distance or the components. Prepare must come first, since it sizes
 * the arrays that probe1_ and probe2_ point into.
 */
#include "dsp/processors/smaxprocessor.h"

#include "core/base/undef.h"
#include "dsp/anglescounting.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{

bool DataProcessorSmaxCommon::Prepare()
{
    int n = cell_.valueCount;
    if (cell_.speedControlled) {
        // Room for N revolutions down to half a revolution per second.
        const int revolutions = std::clamp(cell_.revolutions, 1, 16);
        // Half a revolution per second means two seconds a turn: 3 revolutions at 10000 Hz need 3
        // * 20000 = 60000 pairs. With the cap, 16 revolutions at 51200 Hz get 819200 pairs instead
        // of 1638400.
        n = int(std::min(revolutions * std::floor(2.0 * cell_.sampleRate), 819200.0));
        if (n < 1)
            return false;
        revolutions_.Init(n, revolutions, GetTriggerTimeout());
        gate_.Init(cell_.freeRunning, 0, 0); // no pre-trigger
        // Taken after Init has sized the vectors; sizing them again could leave these pointers
        // dangling.
        probe1_ = revolutions_.first.data();
        probe2_ = revolutions_.second.data();
    } else {
        if (n < 1)
            return false;
        InitFrames(n, 0);
        probe1_ = first_.data();
        probe2_ = second_.data();
    }
    c1_.assign(size_t(n), 0.0);
    c2_.assign(size_t(n), 0.0);
    d2_.assign(size_t(n), 0.0);
    // Probes on one line through the shaft give no components at all.
    if (!converter_.Bind(probe1_, probe2_, unsigned(n), cell_.angleA, cell_.angleB))
        return false;
    CreateAverager();
    return true;
}

void DataProcessorSmaxCommon::Restart()
{
    RestartFrames();
    revolutions_.Restart();
    ResetAverager();
}

void DataProcessorSmaxCommon::ProcessPair(double first, double second, uint8_t mark)
{
    if (!cell_.speedControlled) {
        PairFrameProcessor::ProcessPair(first, second, mark);
        return;
    }
    if (!Accepting() || done_)
        return;
    switch (revolutions_.Push(gate_, first, second, mark)) {
    case RevolutionCollector::Event::None:
        return;
    case RevolutionCollector::Event::Block:
        // The collector has already set Count() back to 0, so the length comes from BlockLength().
        // The pairs stay valid until the next Push.
        FinishBlock(revolutions_.BlockLength());
        AfterReading();
        return;
    case RevolutionCollector::Event::TimedOut:
        FinishReadingNow(kStatusNoTrigger);
        return;
    case RevolutionCollector::Event::Overflow:
        // N revolutions do not fit: the shaft turns too slowly.
        FinishReadingNow(gate_.IsStartTriggered() ? kStatusNoTrigger : kStatusInterrupted);
        return;
    }
}

void DataProcessorSmaxCommon::ProcessFrame()
{
    FinishBlock(n_);
    NextFrame();
}

void DataProcessorSmaxCommon::FinishBlock(int m)
{
    // Scales in place, so a block may pass through here only once. The converter reads the same
    // arrays, bound in Prepare.
    for (int i = 0; i < m; ++i) {
        probe1_[i] *= cell_.scale;
        probe2_[i] *= cell_.scale2;
    }
    converter_.Convert(c1_.data(), c2_.data(), unsigned(m));
    for (int i = 0; i < m; ++i)
        d2_[size_t(i)] = c1_[size_t(i)] * c1_[size_t(i)] + c2_[size_t(i)] * c2_[size_t(i)];
    // The first of equal distances.
    farthest_ = int(std::max_element(d2_.begin(), d2_.begin() + m) - d2_.begin());
    StoreSmax(farthest_);
}

void DataProcessorSmaxCommon::UpdateExtremes(double single, int averagesDone, double& minimum,
                                             double& maximum)
{
    if (averagesDone <= 1) {
        minimum = maximum = single;
        return;
    }
    minimum = std::min(minimum, single);
    maximum = std::max(maximum, single);
}

void DataProcessorRealSmax::CreateAverager()
{
    averager_ =
        CreateAvgStat(uint32_t(std::max(cell_.averages, 1)), cell_.statAveraging, 1, cell_.floatingAverage);
}

void DataProcessorRealSmax::ResetAverager()
{
    if (averager_)
        averager_->Restart();
}

void DataProcessorRealSmax::StoreSmax(int k)
{
    // Squares are averaged and the root is taken afterwards: an even mean of distances 3 and 5
    // gives √17 ≈ 4.12, not 4.
    double a = d2_[size_t(k)];
    averager_->AddReading(a);
    const double single = std::sqrt(d2_[size_t(k)]);
    values_[0] = std::sqrt(a);
    header_.averagesDone = int32_t(averager_->n <= 1 ? 1 : averager_->count);
    UpdateExtremes(single, header_.averagesDone, values_[1], values_[2]);
    PublishReading(averager_->IsComplete(), [&](ProcessorOutput& out) {
        out.SetRecordValues(values_, 3);
        out.SetValue(values_[0], single);
    });
}

void DataProcessorComplexSmax::CreateAverager()
{
    const int kind = cell_.specAveraging;
    averager_.Init(1, uint32_t(std::max(cell_.averages, 1)), cell_.phaseStability, &kind, false);
    // The angle of the point is measured from the second component.
    averager_.SetPhaseFunction(
        [](double re, double im) { return wrap_degrees(std::atan2(re, im) * 57.29577951308232); });
}

void DataProcessorComplexSmax::ResetAverager()
{
    averager_.Reset();
}

void DataProcessorComplexSmax::StoreSmax(int k)
{
    const double c1 = c1_[size_t(k)], c2 = c2_[size_t(k)];
    double amplitude = 0.0, angle = 0.0;
    header_.averagesDone = int32_t(averager_.Count());
    averager_.Add(0, c1, c2, amplitude, angle);
    if (angles_counting() && k7700::is_defined(angle))
        angle = -angle;
    // The distance of this block alone. The averaged amplitude can fall below the minimum, because
    // opposite points cancel in a vector average.
    const double single = std::hypot(c1, c2);
    values_[0] = amplitude;
    values_[1] = angle;
    UpdateExtremes(single, header_.averagesDone, values_[2], values_[3]);
    const bool complete = averager_.Count() >= uint32_t(std::max(cell_.averages, 1));
    PublishReading(complete, [&](ProcessorOutput& out) {
        out.SetRecordValues(values_, 4);
        out.SetValue(values_[0], single);
    });
    // Comes after publishing, so that the count tested above still belongs to this reading.
    averager_.Next();
}

} // namespace SignalAnalysis
