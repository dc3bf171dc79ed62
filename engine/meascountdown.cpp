#include "engine/meascountdown.h"

#include <algorithm>
#include <cmath>

#include "dsp/processors/dataprocessor.h"
#include "platform/sys/wintime.h"

MeasCountDown& MeasCountDown::Global()
{
    static MeasCountDown model;
    return model;
}

void MeasCountDown::SetMinimums(int32_t graphSeconds, int32_t globalSeconds)
{
    minGraph_ = graphSeconds;
    minGlobal_ = globalSeconds;
}

void MeasCountDown::Reset()
{
    valid_ = false;
    source_ = nullptr;
    {
        std::lock_guard guard(lock_);
        remaining_ = 0;
        counting_ = false;
    }
    longest_ = 0.0;
    last_ = 0.0;
    lastAverages_ = -1;
}

void MeasCountDown::Consider(const SignalAnalysis::DataProcessor& processor)
{
    const SignalAnalysis::DataProcessor* master = processor.GetMaster();
    if (master == nullptr)
        return;
    const double x = master->TotalDuration();
    if (x > longest_ && x >= minGlobal_ && x >= minGraph_) {
        source_ = master;
        longest_ = x;
    }
}

void MeasCountDown::Init()
{
    if (source_ == nullptr) {
        valid_ = false;
        return;
    }
    const SignalAnalysis::CellSettings& cell = source_->Cell();
    first_ = cell.recordDuration;
    // Every reading after the first adds the part of a record that does
    // not overlap the previous one (none overlaps with time-synchronous
    // averaging or a trigger for every frame).
    const double overlap = source_->GetOverlap();
    period_ = cell.recordDuration * (100.0 - overlap) / 100.0;
    offset_ = first_ - period_;
    lastAverages_ = -1;
    valid_ = true;
}

void MeasCountDown::Update()
{
    if (source_ == nullptr)
        return;
    const int32_t wanted = std::max(source_->Cell().averages, 1);
    const int32_t done = source_->IsDone() ? wanted : std::clamp(source_->Header().averagesDone, 0, wanted);
    const uint64_t now = sys::GetTickCount64();
    if (done != lastAverages_) {
        lastAverages_ = done;
        changedAt_ = now;
    }
    const uint32_t readings = static_cast<uint32_t>(wanted - done);
    if (readings == 0) {
        // Every reading is taken: nothing remains.
        last_ = 0.0;
        std::lock_guard guard(lock_);
        remaining_ = 0;
        return;
    }
    // Readings still to take leave at least a second to show, however
    // short they are or long they wait (for a trigger, a slow source): the
    // count falls to 0 when they are done, not back to the whole time.
    const double taking = (static_cast<double>(readings) - 1.0) * period_ + first_ - offset_;
    double seconds = -static_cast<double>(now - changedAt_) / 1000.0;
    bool counted = false;
    {
        std::lock_guard guard(lock_);
        counted = counting_;
    }
    if (counted && taking + seconds < 1.0)
        seconds = 1.0 - taking;
    Update(readings, seconds);
}

void MeasCountDown::Update(uint32_t readings, double seconds)
{
    const double b = readings != 0
                         ? (static_cast<double>(readings) - 1.0) * period_ + first_ + seconds - offset_
                         : seconds;
    last_ = b;
    std::lock_guard guard(lock_);
    if (b >= 1.0) {
        remaining_ = static_cast<int32_t>(std::floor(b + 0.5));
        counting_ = true;
    } else if (counting_) {
        // A new cycle shows the full time again.
        remaining_ = static_cast<int32_t>(std::floor(longest_ + 0.5));
    } else {
        remaining_ = 0;
    }
}

void MeasCountDown::ClearCounting()
{
    std::lock_guard guard(lock_);
    counting_ = false;
}

int32_t MeasCountDown::Remaining() const
{
    std::lock_guard guard(lock_);
    return remaining_;
}
