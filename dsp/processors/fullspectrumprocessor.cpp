#include "dsp/processors/fullspectrumprocessor.h"

#include "core/base/freqtables.h"
#include "core/base/numeric.h"
#include "dsp/processors/spectrumprocessor.h"
#include "dsp/triggerdelay.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{

void reverse_lines(std::vector<double>& power, std::vector<double>& lineTransform, int lines)
{
    std::reverse(power.begin(), power.begin() + lines);
    for (int lo = 0, hi = lines - 1; lo < hi; ++lo, --hi) {
        std::swap(lineTransform[2 * size_t(lo)], lineTransform[2 * size_t(hi)]);
        std::swap(lineTransform[2 * size_t(lo) + 1], lineTransform[2 * size_t(hi) + 1]);
    }
}

void DataProcessorFullSpec::StoreResult(ProcessorOutput& out)
{
    const std::complex<double> value(
        spectrum_overall(amplitude_.data(), lines_,
                         window_energy_factor(window_type_from_code(cell_.window))),
        0.0);
    out.SetScalarValues(&value, 1);
}

bool DataProcessorFullSpec::Prepare()
{
    const int n =
        cell_.timeRecordLength > 0 ? cell_.timeRecordLength : k7700::fft_size_for_lines(cell_.lines);
    lines_ = cell_.valueCount;
    if (n < 4 || !k7700::is_power_of_two(n) || lines_ < 3 || !(cell_.sampleRate > 0.0))
        return false;
    half_ = lines_ / 2;
    // Lines per side: what the frame's bins give, and no more than the
    // lines above 0 Hz (one fewer than K for an even line count).
    perSide_ = std::min({n / 2 - 1, half_, lines_ - 1 - half_});

    const double a = cell_.angleA, b = cell_.angleB;
    if (!std::isfinite(a) || !std::isfinite(b))
        return false;
    constexpr double kRad = M_PI / 180.0;
    sinA_ = std::sin(a * kRad);
    cosA_ = std::cos(a * kRad);
    sinB_ = std::sin(b * kRad);
    cosB_ = std::cos(b * kRad);
    d_ = std::sin((a - b) * kRad);
    // Probes closer than 30° to each other (or opposite) do not span the
    // plane: the components would be noise divided by almost nothing.
    if (std::fabs(d_) < 0.5)
        return false;
    reversed_ = b - a > 0.0;

    header_.x0 = cell_.x0;
    header_.triggerOffset = SignedTriggerOffset(cell_.triggerPosition, uint32_t(n));
    wanted_ = TimeLimited() ? 1u : uint32_t(std::max(cell_.averages, 1));
    timeSynchronous_ = cell_.specAveraging == 3 && !TimeLimited();

    for (auto* v : {&x_, &y_, &r_, &s_, &re_, &im_})
        v->assign(size_t(n), 0.0);
    power_.assign(size_t(lines_), 0.0);
    amplitude_.assign(size_t(lines_), 0.0);
    lineTransform_.assign(size_t(lines_) * 2, 0.0);

    SetupWindow(windowX_, cell_window(cell_), n, 1.0 / cell_.sampleRate);
    SetupWindow(windowY_, cell_window(cell_, true), n, 1.0 / cell_.sampleRate);
    fft_.Prepare(n);
    if (!fft_.IsBuilt())
        return false;

    if (timeSynchronous_) {
        timeX_ = std::make_unique<AvgSpecLinear>();
        timeY_ = std::make_unique<AvgSpecLinear>();
        timeX_->Init(wanted_, n);
        timeY_->Init(wanted_, n);
        averager_ = CreateAvgSpec(0);
        averager_->Init(1, lines_);
    } else {
        timeX_.reset();
        timeY_.reset();
        averager_ = make_spectrum_averager(cell_.specAveraging, TimeLimited(), wanted_, lines_);
    }
    phaseAverager_.SetAlways(TimeLimited());
    phaseAverager_.Init(timeSynchronous_ ? 1u : wanted_, lines_);
    minimum_.assign(size_t(lines_), 0.0);
    maximum_.assign(size_t(lines_), 0.0);
    InitFrames(n, timeSynchronous_ ? 0 : GetOverlap());
    StartFramesOnMarks(timeSynchronous_ && wanted_ >= 2);
    if (output_)
        output_->SetAbscissa(lines_, cell_.lineSpacing, cell_.x0);
    return true;
}

void DataProcessorFullSpec::Restart()
{
    RestartFrames();
    for (AvgSpec* avg : {static_cast<AvgSpec*>(averager_.get()), static_cast<AvgSpec*>(timeX_.get()),
                         static_cast<AvgSpec*>(timeY_.get())})
        if (avg)
            avg->Reset();
    phaseAverager_.Reset();
}

const double* DataProcessorFullSpec::EnvelopeLines(const std::vector<double>& powers,
                                                   std::vector<double>& out) const
{
    if (powers.size() < size_t(lines_))
        return nullptr;
    for (int k = 0; k < lines_; ++k)
        out[size_t(k)] = std::sqrt(powers[size_t(k)]) * 0.7071067811865476;
    return out.data();
}

void DataProcessorFullSpec::ProcessFrame()
{
    const int n = n_;
    // A window of either channel changed in the cell's settings counts from
    // this frame.
    if (TakeChangedWindow())
        SetupWindow(windowX_, cell_window(cell_), n, 1.0 / cell_.sampleRate);
    if (TakeChangedWindow(true))
        SetupWindow(windowY_, cell_window(cell_, true), n, 1.0 / cell_.sampleRate);
    for (int i = 0; i < n; ++i) {
        x_[size_t(i)] = first_[size_t(i)] * cell_.scale;
        y_[size_t(i)] = second_[size_t(i)] * cell_.scale2;
    }
    if (timeSynchronous_) {
        timeX_->Add(x_.data(), n);
        timeY_->Add(y_.data(), n);
    }
    // The two orthogonal components of the motion.
    for (int i = 0; i < n; ++i) {
        const double x = x_[size_t(i)], y = y_[size_t(i)];
        r_[size_t(i)] = (cosA_ * y - cosB_ * x) / d_;
        s_[size_t(i)] = (sinB_ * x - sinA_ * y) / d_;
    }
    windowX_.ApplyInPlace(r_.data(), n);
    windowY_.ApplyInPlace(s_.data(), n);
    fft_.Forward(r_.data(), s_.data(), re_.data(), im_.data(), n);

    // Line K + k: bin k (positive side); line K − k: bin N − k (negative
    // side), so every line sits at its own frequency x0 + line·Δf even when
    // the frame holds fewer bins than the lines of a side (the outer lines
    // then stay 0). The 0 Hz line stays 0.
    std::fill(power_.begin(), power_.end(), 0.0);
    std::fill(lineTransform_.begin(), lineTransform_.end(), 0.0);
    auto put = [&](int line, int bin) {
        const double re = re_[size_t(bin)], im = im_[size_t(bin)];
        power_[size_t(line)] = re * re + im * im;
        lineTransform_[2 * size_t(line)] = re;
        lineTransform_[2 * size_t(line) + 1] = im;
    };
    for (int k = 1; k <= perSide_; ++k)
        put(half_ + k, k);
    for (int k = 1; k <= perSide_; ++k)
        put(half_ - k, n - k);
    if (reversed_)
        reverse_lines(power_, lineTransform_, lines_);

    averager_->Add(power_.data(), lines_);
    header_.averagesDone = timeSynchronous_ ? timeX_->Count() : averager_->Count();
    const bool done = AveragesComplete(header_.averagesDone, wanted_);
    for (int k = 0; k < lines_; ++k)
        amplitude_[size_t(k)] = std::sqrt(power_[size_t(k)]) * 0.7071067811865476;

    // The phase of averaged frames is that of the sum of their lines (with
    // time-synchronous averaging the frames themselves are averaged).
    const double* phaseLines = phaseAverager_.AddLines(lineTransform_.data(), lines_);
    // The envelopes the averaging kind keeps, scaled like the amplitude.
    const double* minimum = EnvelopeLines(averager_->Minimum(), minimum_);
    const double* maximum = EnvelopeLines(averager_->Maximum(), maximum_);

    PublishReading(done, [&](ProcessorOutput& out) {
        out.SetSpectrum(amplitude_.data(), phaseLines, lines_);
        out.SetEnvelopes(minimum, maximum, lines_);
    });
    NextFrame();
}

} // namespace SignalAnalysis
