/*
 * Turns a stream of samples into a speed: Feed gathers a block and, once it is full, windows it,
 * transforms it and searches the magnitudes for a peak, all in that one call. The sample array
 * serves twice, for the time block and then for the magnitudes, which the finder reads through the
 * pointer it got at construction, so the array must not be reallocated later.
 */
#include "dsp/speedcheck.h"

#include "dsp/abscissaforpeak.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace SignalAnalysis
{

namespace
{

// Interpolation of the peak: parabolic.
constexpr unsigned kParabolic = 4;

// At fs 2560 and resolution 0.5 the quotient 5120 rounds up to 8192 samples, a line spacing of
// 0.3125 Hz.
int block_length(double fs, double resolution)
{
    // The negated test catches NaN as well.
    if (!(resolution > 0.0))
        resolution = SpeedCheckSettings{}.resolution;
    const double samples = std::trunc(fs / resolution);
    // The limit is tested in floating point, before a huge or infinite quotient could overflow the
    // integer cast.
    const int order = samples >= std::ldexp(1.0, SpeedCheck::kMaxOrder)
                          ? SpeedCheck::kMaxOrder
                          : ceil_log2(static_cast<long long>(std::max(samples, 2.0)));
    return 1 << order;
}

} // namespace

SpeedCheck::SpeedCheck(const SpeedCheckSettings& settings, double fs, int tag)
    : settings_(settings), n_(block_length(fs, settings.resolution)), tag_(tag)
{
    fft_.SetLength(n_);
    samples_.assign(static_cast<size_t>(n_), 0.0);
    spectrum_.assign(static_cast<size_t>(n_) + 2, 0.0);
    window_.BuildFlatTop(n_);
    dx_ = fs / n_;
    finder_ = std::make_unique<PeakFinder>(samples_.data(), (n_ + 2) / 2,
                                           std::make_shared<AbscissaForPeakByParams>(0.0, dx_), kParabolic);
    if (settings.expected > 0.0) {
        const double d = settings.tolerance * settings.expected / 100.0;
        lo_ = settings.expected - d;
        hi_ = settings.expected + d;
    } else {
        lo_ = 0.0;
        hi_ = DBL_MAX;
    }
}

double SpeedCheck::Feed(const double* samples, int n)
{
    const int take = std::clamp(n, 0, n_ - fill_);
    std::copy(samples, samples + take, samples_.begin() + fill_);
    fill_ += take;
    if (fill_ < n_)
        return value_;
    window_.ApplyInPlace(samples_.data(), n_);
    fft_.Forward(samples_.data(), spectrum_.data(), n_);
    const int lines = (n_ + 2) / 2;
    for (int i = 0; i < lines; ++i)
        samples_[static_cast<size_t>(i)] =
            std::hypot(spectrum_[2 * static_cast<size_t>(i)], spectrum_[2 * static_cast<size_t>(i) + 1]);
    value_ = finder_->PeakInBand(lo_, hi_, 0.0);
    fill_ = 0;
    return value_;
}

void SpeedCheck::Reset()
{
    fill_ = 0;
    value_ = 0.0;
}

} // namespace SignalAnalysis
