/*
 * Feeds the same samples to two inner processors and publishes one reading from their two results.
 * Prepare gives each of them an InnerReadingTap as output, and ProcessSample notices a new result
 * when the tap's completed counter differs from seen_. The inner readings are started by the first
 * sample after a restart, not by Restart itself.
 */
#include "dsp/processors/ultrasoundprocessor.h"

#include "core/base/undef.h"

#include <cmath>

namespace SignalAnalysis
{

double ultrasound_level(double v)
{
    // A value of 0.1 gives 20 · log10(100) = 40 dB, and 0.001 gives 0 dB.
    return k7700::is_defined(v) ? 20.0 * std::log10(v / 0.001) : v;
}

DataProcessorUltrasound::DataProcessorUltrasound(const CellSettings& cell) : DataProcessor(cell) {}

DataProcessorUltrasound::~DataProcessorUltrasound() = default;

void DataProcessorUltrasound::SetInnerCell(int index, const CellSettings& cell)
{
    innerCells_[index & 1] = cell;
    hasInnerCell_[index & 1] = true;
    // Only the first inner cell changes cell_. This has to happen before Prepare, which copies
    // cell_ for an inner cell that was not set.
    if ((index & 1) == 0) {
        cell_.lowFrequency = cell.lowFrequency;
        cell_.fmax = cell.fmax;
        cell_.conversionOrder = cell.conversionOrder;
    }
}

bool DataProcessorUltrasound::Prepare()
{
    CellSettings own = cell_;
    own.dataType = 1; // overall value
    own.innerType = 0;
    own.readings = 0;
    for (int i = 0; i < 2; ++i) {
        const CellSettings& inner = hasInnerCell_[i] ? innerCells_[i] : own;
        if (factory_) {
            inner_[i] = factory_(i, inner, &taps_[i]);
        } else {
            inner_[i] = CreateProcessor(inner);
            if (inner_[i])
                inner_[i]->SetInputs(hub_);
            // A processor that fails to initialise is dropped, so the null test below makes
            // Prepare fail for either cause.
            if (inner_[i] && !inner_[i]->Init(&taps_[i]))
                inner_[i].reset();
        }
        if (!inner_[i])
            return false;
    }
    gate_.Init(cell_.freeRunning, 0, 0);
    Restart();
    return true;
}

bool DataProcessorUltrasound::Connect(int channel)
{
    return inner_[0] && inner_[1] && inner_[0]->Connect(channel) && inner_[1]->Connect(channel);
}

void DataProcessorUltrasound::Restart()
{
    gate_.Reset();
    firstReady_ = false;
    // innerRunning_ is set only by StartInner, so a restart before the first sample does not call
    // Stop.
    if (innerRunning_) {
        for (auto& p : inner_)
            p->Stop();
    }
    innerRunning_ = false;
}

void DataProcessorUltrasound::StartInner()
{
    for (int i = 0; i < 2; ++i) {
        inner_[i]->StartReading();
        // The counter is read after the start, so results completed earlier are not taken for new
        // ones.
        seen_[i] = taps_[i].completed;
    }
    innerRunning_ = true;
}

void DataProcessorUltrasound::Poll()
{
    for (auto& p : inner_) {
        if (p)
            p->Poll();
    }
    DataProcessor::Poll();
}

void DataProcessorUltrasound::ProcessSample(double x, uint8_t mark)
{
    if (!inner_[0] || ended_ || done_)
        return;
    if (!innerRunning_)
        StartInner();
    inner_[0]->ProcessSample(x, mark);
    inner_[1]->ProcessSample(x, mark);
    bool fresh[2];
    for (int i = 0; i < 2; ++i) {
        // If the first completes on sample 300 and the second on sample 500, the reading is
        // published on sample 500.
        fresh[i] = taps_[i].completed != seen_[i];
        seen_[i] = taps_[i].completed;
    }
    // A first result waits for the second's, however many cycles later it
    // comes: the first inner processor is done until both start again.
    firstReady_ = firstReady_ || fresh[0];
    if (!fresh[1] || !firstReady_)
        return;
    header_.speed = taps_[0].speed;
    // A status bit raised by either inner reading marks the combined one; the speed comes from the
    // first alone.
    header_.status |= taps_[0].status | taps_[1].status;
    values_[0] = ultrasound_level(taps_[0].value);
    values_[1] = taps_[1].value;
    header_.averagesDone = 1;
    PublishReading(true, [&](ProcessorOutput& out) { out.SetRecordValues(values_, 2); });
    if (!AfterReading())
        StartInner();
}

} // namespace SignalAnalysis
