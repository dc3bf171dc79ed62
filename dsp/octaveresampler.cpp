/*
 * Changes the rate of blocks by 2^k, one halving or doubling per stage, and shapes signals with a
 * decaying peak level and a fade-in. The resampler must first be set up for its k; each stage then
 * owns a filter that lives on between calls, so consecutive blocks form one stream. Within a call
 * the samples pass back and forth between dst and the scratch array work_, ending in dst.
 */
#include "dsp/octaveresampler.h"

#include "dsp/firchains.h"
#include "dsp/ipp.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace
{

// The time constant of the peak level: 4.7 ms.
constexpr double kPeakRelease = 212.7659574468085;

} // namespace

// --------------------------------------------------------- OctaveResampler

bool OctaveResampler::InitDecimator(int k)
{
    FreeStages();
    if (k < 0)
        return false;
    for (int i = 0; i < k; ++i) {
        auto s = std::make_unique<FirState>();
        if (!s->Init(DecimFirTaps2, kDecimFirTaps2))
            return false;
        states_.push_back(std::move(s));
    }
    // Set only once every stage exists: after a failed one the count is still 0, so the block
    // loops never index a missing filter.
    stages_ = k;
    return true;
}

bool OctaveResampler::InitInterpolator(int k)
{
    return InitDecimator(k);
}

void OctaveResampler::FreeStages()
{
    states_.clear();
    stages_ = 0;
}

bool OctaveResampler::Grow(int n)
{
    if (int(work_.size()) >= n)
        return true;
    try {
        work_.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        work_.clear();
        work_.shrink_to_fit();
        return false;
    }
    return true;
}

bool OctaveResampler::Decimate(const double* src, int n, double* dst, int expected)
{
    if (n < 1 || !src || !dst)
        return false;
    ippsCopy_64f(src, dst, n);
    if (!Grow(n))
        return false;
    for (int s = 0; s < stages_; ++s) {
        if (n % 2 != 0)
            return false;
        // The filter comes before the halving, as content above the new half rate would fold back
        // once samples are dropped. With two stages, 4096 samples become 2048, then 1024.
        states_[size_t(s)]->Filter(dst, work_.data(), n);
        int produced = 0;
        int phase = 0;
        if (ippsSampleDown_64f(work_.data(), n, dst, &produced, 2, &phase) != ippStsNoErr || phase != 0)
            return false;
        n /= 2;
    }
    return n == expected;
}

bool OctaveResampler::Interpolate(const double* src, int n, double* dst, int capacity)
{
    if (n < 1 || !src || !dst || n > capacity)
        return false;
    ippsCopy_64f(src, dst, n);
    if (!Grow(capacity))
        return false;
    for (int s = 0; s < stages_; ++s) {
        // Checked before doubling, as work_ and dst are only sure to hold capacity values.
        if (2 * static_cast<long long>(n) > capacity)
            return false;
        int produced = 0;
        int phase = 0;
        if (ippsSampleUp_64f(dst, n, work_.data(), &produced, 2, &phase) != ippStsNoErr || phase != 0)
            return false;
        n = produced;
        states_[size_t(s)]->Filter(work_.data(), dst, n);
        // The zeros put between samples halve the pass-band level; the factor 2 restores it.
        ippsMulC_64f_I(2.0, dst, n);
    }
    return n == capacity;
}

bool OctaveResampler::DividedLength(int n, int k, int& out)
{
    if (k < 0 || n < 1)
        return false;
    // 12 with k = 3 goes 12, 6, 3 and stops there with out = 3.
    for (int i = 0; i < k; ++i) {
        if (n % 2 != 0) {
            out = n;
            return false;
        }
        n /= 2;
    }
    out = n;
    return true;
}

bool OctaveResampler::MultipliedLength(int n, int k, int& out)
{
    if (k < 0 || n < 1)
        return false;
    // A length that no longer fits an int is no length.
    if (k >= 31 || static_cast<long long>(n) << k > std::numeric_limits<int>::max())
        return false;
    out = n << k;
    return true;
}

// ------------------------------------------------------------ PeakFollower

void PeakFollower::Init(double fs)
{
    value_ = 0.0;
    // At fs = 65536 the factor is about 0.99676, which brings the level down to 1/e in some 308
    // samples.
    decay_ = std::exp(-kPeakRelease / fs);
}

void PeakFollower::ProcessBlock(const double* src, double* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = Next(src[i]);
}

// ------------------------------------------------------------------ FadeIn

void FadeIn::Init(int n)
{
    position_ = 0;
    n_ = n;
    total_ = 2 * n;
}

void FadeIn::Apply(double* p, int count)
{
    // position_ carries on across calls, so the ramp may span several blocks. For n = 4 the
    // factors are about 0, 0.19, 0.61 and 0.95.
    for (int i = 0; position_ < n_ && i < count; ++i, ++position_)
        p[i] *= 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * position_ / (total_ - 1)));
}
