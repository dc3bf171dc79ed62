/*
 * Turns frames of samples into an averaged cepstrum for one channel or an averaged frequency
 * response for two. Prepare derives the frame length from the cell's line count, sets up the
 * engine, sizes the result arrays and only then starts the framing; it returns false when the
 * settings give no usable length. ProcessFrame passes the filled frame to the engine, fetches the
 * running average, publishes it and moves on to the next frame. Restart clears framing and average
 * together, so that old frames do not mix into a new average.
 */
#include "dsp/processors/cepsprocessor.h"

#include "core/base/freqtables.h"
#include "dsp/processors/spectrumprocessor.h"

#include <algorithm>

namespace SignalAnalysis
{
namespace
{

// The transform length of the cell's line count; 0 without one.
int frame_length(const CellSettings& cell)
{
    int size = 0;
    if (cell.lines <= 0 || !k7700::round_lines(cell.lines, nullptr, &size) || size < 2)
        return 0;
    return size;
}

double sample_period(const CellSettings& cell)
{
    return cell.sampleRate > 0.0 ? 1.0 / cell.sampleRate : 0.0;
}

} // namespace

// --------------------------------------------------------------- cepstrum

bool DataProcessorCeps::Prepare()
{
    const int n = frame_length(cell_);
    // Without a frame length no frame would ever fill; the cell is refused
    // rather than left measuring nothing.
    if (n == 0)
        return false;
    header_.triggerOffset = SignedTriggerOffset(cell_.triggerPosition, uint32_t(n));
    window_ = cell_window(cell_);
    engine_.Prepare(&cell_.lines, &window_, sample_period(cell_), header_.triggerOffset, cell_.scale,
                    uint32_t(std::max(cell_.averages, 1)));
    // The engine works out its length from the line count itself. It must match n, because the
    // frames handed to Compute are set up with n samples.
    if (engine_.N() != n)
        return false;
    // By default the first half is shown: n = 2048 gives 1024 values. A requested count is capped
    // at n, so 5000 becomes 2048.
    const int values = cell_.valueCount > 0 ? std::min(cell_.valueCount, n) : n / 2;
    values_.assign(size_t(values), 0.0);
    InitFrames(n, GetOverlap());
    return true;
}

void DataProcessorCeps::Restart()
{
    RestartFrames();
    engine_.RestartAverage();
}

void DataProcessorCeps::ProcessFrame()
{
    engine_.Compute(first_.data());
    const int m = int(values_.size());
    engine_.Magnitude(values_.data(), m);
    header_.averagesDone = int32_t(engine_.AveragesDone());
    const bool complete = engine_.AveragesDone() >= uint32_t(std::max(cell_.averages, 1));
    PublishReading(complete, [&](ProcessorOutput& out) { out.SetTimeRecord(values_.data(), nullptr, m); });
    NextFrame();
}

// ------------------------------------------------------ frequency response

bool DataProcessorFresp::Prepare()
{
    const int n = frame_length(cell_);
    if (n == 0)
        return false;
    // A requested count may reach n / 2 + 1, the number of distinct lines of a real transform
    // including both ends; the default leaves out the last. For n = 2048 these are 1025 and 1024.
    const int m = cell_.valueCount > 0 ? std::min(cell_.valueCount, n / 2 + 1) : n / 2;
    header_.triggerOffset = SignedTriggerOffset(cell_.triggerPosition, uint32_t(n));
    windowX_ = cell_window(cell_);
    windowY_ = cell_window(cell_, true);
    const int averages = std::max(cell_.averages, 1);
    if (!engine_.Prepare(&averages, n, m, &windowX_, &windowY_, sample_period(cell_), header_.triggerOffset))
        return false;
    // All seven arrays get the m lines the engine was prepared for, as ProcessFrame hands it bare
    // pointers without lengths.
    for (auto* v : {&re_, &im_, &coherence_, &magnitude_, &phase_, &spectrumX_, &spectrumY_})
        v->assign(size_t(m), 0.0);
    InitFrames(n, GetOverlap());
    return true;
}

void DataProcessorFresp::Restart()
{
    RestartFrames();
    engine_.RestartAverage();
}

void DataProcessorFresp::ProcessFrame()
{
    // The engine compares the windows it works with against these, and
    // restarts its average when one changed in the cell's settings.
    if (TakeChangedWindow())
        windowX_ = cell_window(cell_);
    if (TakeChangedWindow(true))
        windowY_ = cell_window(cell_, true);
    engine_.RefreshWindows();
    engine_.Process(first_.data(), second_.data());
    // Limited before the cast, so a setting of 7 selects kind 3 and a negative one kind 0.
    const auto kind = FrfEngine::Kind(std::clamp(cell_.frespResult, 0, 3));
    engine_.Results(kind, re_.data(), im_.data(), coherence_.data(), magnitude_.data(), phase_.data());
    engine_.AutoSpectrumX(spectrumX_.data());
    engine_.AutoSpectrumY(spectrumY_.data());
    header_.averagesDone = int32_t(engine_.Index());
    const bool complete = engine_.Index() >= engine_.Averages();
    // Lines whose coherence is below the instrument's minimum are zeroed
    // (their coherence stays).
    if (cell_.minimalCoherence > 0.0) {
        // The comparison is strict: with a minimum of 0.5 a line at 0.49 is zeroed and one at 0.5
        // stays. Both auto spectra are left untouched.
        for (size_t i = 0; i < coherence_.size(); ++i) {
            if (coherence_[i] < cell_.minimalCoherence)
                re_[i] = im_[i] = magnitude_[i] = phase_[i] = 0.0;
        }
    }
    // Only pointers into the members are collected, including the raw samples of the current
    // frame. Publishing therefore has to come before NextFrame, and the arrays must not be resized
    // in between.
    FrequencyResponseArrays arrays;
    arrays.re = re_.data();
    arrays.im = im_.data();
    arrays.coherence = coherence_.data();
    arrays.magnitude = magnitude_.data();
    arrays.phase = phase_.data();
    arrays.spectrumX = spectrumX_.data();
    arrays.spectrumY = spectrumY_.data();
    arrays.lines = int(re_.size());
    arrays.timeX = first_.data();
    arrays.timeY = second_.data();
    arrays.samples = n_;
    PublishReading(complete, [&](ProcessorOutput& out) { out.SetFrequencyResponse(arrays); });
    NextFrame();
}

} // namespace SignalAnalysis
