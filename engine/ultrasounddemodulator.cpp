/*
 * Filters each input block to the ultrasound band and derives the level figures and the sample
 * lists from it. The constructor sets up the filters, and Step does nothing unless that succeeded.
 * Filters, averages, carrier and lists carry their state from block to block, so Step has to see
 * consecutive blocks; a result field changes only when its window or list is complete.
 */
#include "engine/ultrasounddemodulator.h"

#include "dsp/audioresample.h"
#include "dsp/coeffiles.h"

#include <algorithm>

namespace
{

// Blocks in a quarter of a second, at least one.
uint32_t quarter_second_blocks(int n, double fs)
{
    // At 200000 Hz and 1024 samples this is 48.8, cut to 48 blocks; a block longer than a quarter
    // of a second counts as 1.
    const double blocks = n > 0 ? fs / (4.0 * n) : 1.0;
    return blocks >= 1.0 ? static_cast<uint32_t>(blocks) : 1u;
}

} // namespace

UltrasoundDemodulator::UltrasoundDemodulator(const double* input, int n, double fs, int size)
    : input_(input), n_(std::max(n, 0)), fs_(fs), size_(std::max(size, 1)),
      rmsAverage_(quarter_second_blocks(n, fs)), peakAverage_(quarter_second_blocks(n, fs)),
      carrier_(1.0, 0.0, kCarrier, fs), filtered_(std::size_t(n_), 0.0), mixed_(std::size_t(n_ / size_), 0.0)
{
    ready_ = input_ != nullptr && highPass_.InitHighPass(false, fs, kBandLow, 0, 1.0, 1.0) &&
             lowPass_.InitLowPass(false, fs, kBandHigh);
    bandList_.reserve(kListLength + std::size_t(n_));
    mixedList_.reserve(kListLength + std::size_t(n_));
}

std::vector<std::wstring> UltrasoundDemodulator::CoefFiles()
{
    // The designs InitHighPass (no integration) and InitLowPass read without
    // the "iso" variant.
    return {GetHpCoefPath(false), GetLpCoefPath(false)};
}

void UltrasoundDemodulator::Step(UltrasoundResult& result)
{
    if (!ready_ || n_ == 0)
        return;
    highPass_.Filter(input_, filtered_.data(), n_);
    lowPass_.FilterInPlace(filtered_.data(), n_);

    bandList_.insert(bandList_.end(), filtered_.begin(), filtered_.end());
    // Whole blocks are appended, so a list can exceed the limit: blocks of 1000 samples hand over
    // 66000. The swap avoids a copy, and the clear drops the older list received in exchange.
    if (bandList_.size() >= kListLength) {
        result.bandSamples.swap(bandList_);
        bandList_.clear();
    }

    double peak = SignalAnalysis::max_in_range(filtered_.data(), 0, n_ - 1, n_, 0.0);
    double rms = SignalAnalysis::rms_in_range(filtered_.data(), 0, n_ - 1, n_, 0.0);
    const double blockPeak = peak;
    const double blockRms = rms;
    rmsAverage_.AddReading(rms);
    peakAverage_.AddReading(peak);
    // Every quarter of a second the page gets the peak and crest factor of
    // the block that completes the window.
    if (rmsAverage_.IsComplete()) {
        result.peak = blockPeak;
        result.crest = blockRms > 0.0 ? blockPeak / blockRms : 0.0;
    }

    const int count = n_ / size_;
    for (int j = 0; j < count; ++j)
        mixed_[std::size_t(j)] = filtered_[std::size_t(j * size_)] * carrier_.Next();
    mixedList_.insert(mixedList_.end(), mixed_.begin(), mixed_.end());
    // The limit shrinks with size_ so that both lists cover about the same stretch of input: 16384
    // mixed values for a size_ of 4.
    if (mixedList_.size() >= kListLength / std::size_t(size_)) {
        result.mixedSamples.swap(mixedList_);
        mixedList_.clear();
    }
}
