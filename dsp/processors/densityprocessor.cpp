#include "dsp/processors/densityprocessor.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace SignalAnalysis
{

namespace
{

std::atomic<bool> log_density{false};

} // namespace

void DataProcessorDensity::SetLogDensity(bool on)
{
    log_density = on;
}

bool DataProcessorDensity::GetLogDensity()
{
    return log_density;
}

DataProcessorDensity::DataProcessorDensity(const CellSettings& cell) : DataProcessor(cell) {}

DataProcessorDensity::~DataProcessorDensity() = default;

bool DataProcessorDensity::Prepare()
{
    CellSettings inner = cell_;
    inner.dataType = cell_.innerType;
    inner.innerType = 0;
    // One inner reading (of one measurement's blocks) per density value;
    // the measurement's repeat count counts the density's own readings.
    inner.readings = 0;
    inner.measurementCount = 0;
    // The time limit is the density's: each inner reading ends by its own
    // averages, so that every one gives a value.
    inner.timeLimit = 0;
    if (factory_) {
        inner_ = factory_(inner, &tap_);
    } else {
        inner_ = CreateProcessor(inner);
        if (inner_)
            inner_->SetInputs(hub_);
        if (inner_ && !inner_->Init(&tap_))
            inner_.reset();
    }
    // A density of a density, or of a type without a processor, is refused.
    if (!inner_ || dynamic_cast<DataProcessorDensity*>(inner_.get()))
        return false;
    // The inner processor gets no channel list: the density's own reading
    // carries its channels' flags, and an inner reading with a status ends
    // the density reading.
    const double wanted = std::max(cell_.densitySeconds, 0.0) * std::max(cell_.sampleRate, 0.0);
    samplesWanted_ = uint64_t(std::min(wanted, 1e18));
    gate_.Init(cell_.freeRunning, 0, 0);
    // No progress of an earlier measurement stands.
    ResetProgress();
    Restart();
    return true;
}

void DataProcessorDensity::Restart()
{
    gate_.Reset();
    samples_ = 0;
    counted_ = 0;
    if (inner_ && innerRunning_)
        inner_->Stop();
    innerRunning_ = false;
}

void DataProcessorDensity::Poll()
{
    if (inner_)
        inner_->Poll();
    // The base ends a reading whose time is up; a complete one is logged.
    const int taken = ReadingsTaken();
    DataProcessor::Poll();
    if (ReadingsTaken() != taken)
        LogReading();
}

void DataProcessorDensity::LogReading()
{
    if (output_ && GetLogDensity())
        output_->WriteDensityLog();
}

void DataProcessorDensity::ProcessSample(double x, uint8_t mark)
{
    Step([&] { inner_->ProcessSample(x, mark); });
}

void DataProcessorDensity::ProcessPair(double first, double second, uint8_t mark)
{
    Step([&] { inner_->ProcessPair(first, second, mark); });
}

template <class Feed> void DataProcessorDensity::Step(Feed feed)
{
    if (!inner_ || ended_ || done_)
        return;
    if (!innerRunning_) {
        // A new density reading starts its inner reading with it.
        inner_->StartReading();
        innerRunning_ = true;
        seen_ = tap_.completed;
    }
    ++samples_;
    feed();
    if (tap_.completed == seen_)
        return;
    seen_ = tap_.completed;
    if (tap_.status != 0) {
        FinishReading(tap_.status);
        return;
    }
    const bool first = counted_ == 0;
    ++counted_;
    gate_.Reset();
    // An inner cell computed from a master on the module (an order cell's
    // order analyzer) gets no value once the master's reading has ended:
    // that was the density's last value.
    const DataProcessor* master = inner_->GetMaster();
    const bool complete = samples_ >= samplesWanted_ || (master != inner_.get() && master->IsDone());
    header_.averagesDone = int32_t(counted_);
    const double value = tap_.value;
    PublishReading(complete, [&](ProcessorOutput& out) { out.CountDensityValue(value, first); });
    if (complete)
        LogReading();
    if (AfterReading())
        return;
    inner_->StartReading();
}

} // namespace SignalAnalysis
