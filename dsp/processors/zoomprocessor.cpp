#include "dsp/processors/zoomprocessor.h"

#include "core/base/freqtables.h"
#include "dsp/anglescounting.h"
#include "dsp/processors/spectrumprocessor.h"
#include "dsp/spectralintegration.h"
#include "dsp/triggerdelay.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{
namespace
{

// The averaging kind of a spectrum cell's averaging type: time-synchronous
// averaging does not apply to zoom bands, which are averaged linearly.
int zoom_averaging_kind(int specAveraging)
{
    switch (specAveraging) {
    case 0:
    case 3:
        return 0;
    case 1:
        return 1;
    case 2:
        return 2;
    default:
        return 3;
    }
}

// (re, im) turned by quarter turns (positive: counter-clockwise).
void turn_by_quarters(double& re, double& im, int quarters)
{
    const double r = re, i = im;
    switch (((quarters % 4) + 4) % 4) {
    case 1:
        re = -i;
        im = r;
        break;
    case 2:
        re = -r;
        im = -i;
        break;
    case 3:
        re = i;
        im = -r;
        break;
    default:
        break;
    }
}

} // namespace

bool DataProcessorSpecZoom::Prepare()
{
    lines_ = cell_.valueCount;
    int roundedLines = 0, blockSize = 0;
    if (lines_ < 2 || !k7700::round_lines(lines_ - 1, &roundedLines, &blockSize) || !(cell_.sampleRate > 0.0))
        return false;
    const int n = blockSize / 2;
    if (n < 2 || lines_ > n)
        return false;
    amplitudeScale_ = std::fabs(cell_.scale) * 1.414213562373095;
    header_.x0 = cell_.x0;
    header_.triggerOffset = SignedTriggerOffset(cell_.triggerPosition, uint32_t(n));
    wanted_ = TimeLimited() ? 1u : uint32_t(std::max(cell_.averages, 1));

    windowedRe_.assign(size_t(n), 0.0);
    windowedIm_.assign(size_t(n), 0.0);
    re_.assign(size_t(n), 0.0);
    im_.assign(size_t(n), 0.0);
    power_.assign(size_t(n), 0.0);
    amplitude_.assign(size_t(lines_), 0.0);
    lineTransform_.assign(size_t(lines_) * 2, 0.0);

    energyFactor_ = SetupWindow(window_, cell_window(cell_), n, 1.0 / cell_.sampleRate);
    fft_.Prepare(n);
    if (!fft_.IsBuilt())
        return false;
    averager_ = make_spectrum_averager(zoom_averaging_kind(cell_.specAveraging), TimeLimited(), wanted_, n);
    phaseAverager_.SetAlways(TimeLimited());
    phaseAverager_.Init(wanted_, lines_);
    // The background: with an amplitude trigger, after a skip of two
    // seconds, one second and a frame of pairs before the first trigger.
    collectingBackground_ = cell_.background && cell_.triggerType == 3;
    background_.clear();
    history_.reset();
    if (collectingBackground_)
        history_ = std::make_unique<TriggerBlockBuffer2>(int(std::min(cell_.sampleRate, 1e8)), n);
    minimum_.assign(size_t(lines_), 0.0);
    maximum_.assign(size_t(lines_), 0.0);
    InitFrames(n, GetOverlap());
    if (output_)
        output_->SetAbscissa(lines_, cell_.lineSpacing, cell_.x0);
    return true;
}

void DataProcessorSpecZoom::Restart()
{
    RestartFrames();
    if (averager_)
        averager_->Reset();
    phaseAverager_.Reset();
}

void DataProcessorSpecZoom::KeepWaitingPair(double first, double second)
{
    if (collectingBackground_)
        history_->Push(first, second);
}

void DataProcessorSpecZoom::WaitingMark(uint8_t& mark)
{
    if (!collectingBackground_ || mark == 0)
        return;
    // Too early, the history starts again after five seconds.
    bool trigger = true;
    if (!history_->CheckTrigger(trigger)) {
        mark = 0;
        return;
    }
    // The oldest frame of the history, a second before the trigger,
    // windowed and transformed but not scaled, is the background of each
    // bin.
    const int n = n_;
    int count = 0;
    bool full = false;
    history_->CopyOut(re_.data(), im_.data(), n, count, full);
    window_.Apply(re_.data(), windowedRe_.data(), n);
    window_.Apply(im_.data(), windowedIm_.data(), n);
    fft_.Forward(windowedRe_.data(), windowedIm_.data(), re_.data(), im_.data(), n);
    background_.resize(size_t(n));
    for (int k = 0; k < n; ++k)
        background_[size_t(k)] = std::sqrt(re_[size_t(k)] * re_[size_t(k)] + im_[size_t(k)] * im_[size_t(k)]);
    EmptyFrame();
    collectingBackground_ = false;
    history_.reset();
}

size_t DataProcessorSpecZoom::BinOfLine(int line) const
{
    const int half = lines_ / 2;
    return size_t(line >= half ? line - half : n_ - half + line);
}

const double* DataProcessorSpecZoom::EnvelopeLines(const std::vector<double>& powers,
                                                   std::vector<double>& out) const
{
    if (powers.size() <= size_t(lines_) || powers.size() < size_t(n_))
        return nullptr;
    for (int j = 0; j < lines_; ++j) {
        const size_t bin = BinOfLine(j);
        out[size_t(j)] = BinAmplitude(powers[bin], bin);
    }
    if (cell_.conversionOrder != 0)
        k7700::integrate_spectrum(out.data(), size_t(lines_), cell_.lineSpacing, cell_.conversionOrder,
                                  cell_.x0);
    for (double& a : out)
        a *= amplitudeScale_;
    return out.data();
}

void DataProcessorSpecZoom::ProcessFrame()
{
    const int n = n_;
    // A window changed in the cell's settings counts from this frame.
    if (TakeChangedWindow())
        energyFactor_ = SetupWindow(window_, cell_window(cell_), n, 1.0 / cell_.sampleRate);
    window_.Apply(first_.data(), windowedRe_.data(), n);
    window_.Apply(second_.data(), windowedIm_.data(), n);
    fft_.Forward(windowedRe_.data(), windowedIm_.data(), re_.data(), im_.data(), n);
    for (int k = 0; k < n; ++k)
        power_[size_t(k)] = re_[size_t(k)] * re_[size_t(k)] + im_[size_t(k)] * im_[size_t(k)];
    averager_->Add(power_.data(), n);
    header_.averagesDone = averager_->Count();
    const bool done = AveragesComplete(header_.averagesDone, wanted_);

    for (int j = 0; j < lines_; ++j) {
        const size_t bin = BinOfLine(j);
        amplitude_[size_t(j)] = BinAmplitude(power_[bin], bin);
        lineTransform_[2 * size_t(j)] = re_[bin];
        lineTransform_[2 * size_t(j) + 1] = im_[bin];
    }
    // The unit's integration on the lines, and its quarter turns of the
    // phase: +90° per order under "angles counting", −90° without.
    const int order = cell_.conversionOrder;
    if (order != 0) {
        k7700::integrate_spectrum(amplitude_.data(), size_t(lines_), cell_.lineSpacing, order, cell_.x0);
        const int quarters = angles_counting() ? order : -order;
        for (int j = 0; j < lines_; ++j)
            turn_by_quarters(lineTransform_[2 * size_t(j)], lineTransform_[2 * size_t(j) + 1], quarters);
    }
    for (double& a : amplitude_)
        a *= amplitudeScale_;
    // The phase of averaged frames is that of the sum of their lines.
    const double* phaseLines = phaseAverager_.AddLines(lineTransform_.data(), lines_);
    // The envelopes the averaging kind keeps, as lines like the amplitude.
    const double* minimum = EnvelopeLines(averager_->Minimum(), minimum_);
    const double* maximum = EnvelopeLines(averager_->Maximum(), maximum_);

    PublishReading(done, [&](ProcessorOutput& out) {
        out.SetSpectrum(amplitude_.data(), phaseLines, lines_);
        out.SetEnvelopes(minimum, maximum, lines_);
    });
    NextFrame();
}

void DataProcessorSpecZoom::StoreResult(ProcessorOutput& out)
{
    const std::complex<double> value(Total(), 0.0);
    out.SetScalarValues(&value, 1);
}

double DataProcessorSpecZoom::Total() const
{
    return spectrum_total(amplitude_.data(), lines_, energyFactor_);
}

} // namespace SignalAnalysis
