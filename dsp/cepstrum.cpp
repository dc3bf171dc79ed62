/*
 * Turns blocks of samples into a real cepstrum: window, forward transform, magnitude, average,
 * logarithm, inverse transform. Prepare must succeed before Compute does anything, since the block
 * length n_ is both the loop bound and the mark of readiness. re_ carries the values from stage to
 * stage, while the result is left in outRe_ and outIm_ for Magnitude to read.
 */
#include "dsp/cepstrum.h"

#include "core/base/freqtables.h"
#include "dsp/hysteresis.h"

#include <algorithm>
#include <cmath>

namespace SignalAnalysis
{

void CepstrumEngine::Prepare(const int* lines, const WindowSettings* settings, double dt, int offset,
                             double scale, uint32_t averages)
{
    // Freeing first leaves n_ at 0 on the early return and empties window_, whose size later tells
    // Compute whether to window.
    Free();
    dt_ = dt;
    offset_ = offset;
    scale_ = scale;
    int size = 0;
    // Two samples are the least, as Compute reads index 1 of the result.
    if (lines == nullptr || !k7700::round_lines(*lines, nullptr, &size) || size < 2)
        return;
    n_ = size;
    fft_.Prepare(n_);
    for (auto* v : {&re_, &im_, &outRe_, &outIm_})
        v->assign(static_cast<size_t>(n_), 0.0);
    if (settings != nullptr && settings->type != WindowType::Rectangular) {
        window_.resize(static_cast<size_t>(n_));
        fill_window(*settings, window_.data(), n_, dt, offset);
        for (double& w : window_)
            w *= scale;
    }
    averager_.Init(n_, averages, TimeAverager::Linear, false);
}

void CepstrumEngine::Compute(const double* block)
{
    if (n_ == 0)
        return;
    const auto n = static_cast<size_t>(n_);
    if (window_.size() == n) {
        for (size_t i = 0; i < n; ++i)
            re_[i] = block[i] * window_[i];
    } else if (scale_ == 1.0) {
        std::copy(block, block + n, re_.begin());
    } else {
        for (size_t i = 0; i < n; ++i)
            re_[i] = block[i] * scale_;
    }
    fft_.Forward(re_.data(), im_.data(), outRe_.data(), outIm_.data(), n_);
    for (size_t i = 0; i < n; ++i)
        re_[i] = std::hypot(outRe_[i], outIm_[i]);
    averager_.AddEnergy(re_.data());
    log10_floor(re_.data(), n_);
    std::copy(re_.begin(), re_.end(), outRe_.begin());
    // The inverse overwrites its arrays, so it gets copies: im_ must still be zero as the next
    // block's imaginary input.
    std::copy(im_.begin(), im_.end(), outIm_.begin());
    fft_.InverseInPlace(outRe_.data(), outIm_.data(), n_);
    // Quefrency 0 only carries the mean log level: its neighbour stands in.
    outRe_[0] = outRe_[1];
    outIm_[0] = outIm_[1];
}

void CepstrumEngine::Magnitude(double* out, int len) const
{
    const int count = std::min(len, n_);
    for (int i = 0; i < count; ++i)
        out[i] = std::hypot(outRe_[static_cast<size_t>(i)], outIm_[static_cast<size_t>(i)]);
}

void CepstrumEngine::Free()
{
    n_ = 0;
    for (auto* v : {&re_, &im_, &outRe_, &outIm_, &window_})
        *v = {};
    fft_.Free();
}

} // namespace SignalAnalysis
