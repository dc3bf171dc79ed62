#include "dsp/audioresample.h"

#include "dsp/firchains.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace SignalAnalysis
{

void EnvelopeFollower::Init(double fs)
{
    decay_ = fs > 0.0 ? std::exp(-212.7659574468085 / fs) : 0.0;
    held_ = 0.0;
}

double EnvelopeFollower::Next(double x)
{
    held_ = x > held_ ? x : held_ * decay_;
    return held_;
}

void EnvelopeFollower::Run(const double* src, double* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = Next(src[i]);
}

bool decimated_count(int count, int stages, int& out)
{
    if (count < 0 || stages < 0)
        return false;
    for (int s = 0; s < stages; ++s) {
        if (count % 2 != 0)
            return false;
        count /= 2;
    }
    out = count;
    return true;
}

bool interpolated_count(int count, int stages, int& out)
{
    if (count < 0 || stages < 0 || stages > 30 || count > (INT32_MAX >> stages))
        return false;
    out = count << stages;
    return true;
}

namespace
{

bool make_firs(std::vector<std::unique_ptr<FirState>>& firs, int stages)
{
    firs.clear();
    for (int s = 0; s < stages; ++s) {
        firs.push_back(std::make_unique<FirState>());
        if (!firs.back()->Init(DecimFirTaps2, kDecimFirTaps2))
            return false;
    }
    return true;
}

} // namespace

bool Decimator::Init(int stages, int count)
{
    if (!decimated_count(count, stages, outCount_))
        return false;
    count_ = count;
    work_.assign(std::size_t(count), 0.0);
    return make_firs(firs_, stages);
}

bool Decimator::Run(const double* src, double* dst)
{
    std::copy(src, src + count_, work_.begin());
    int n = count_;
    for (auto& fir : firs_) {
        if (!fir->FilterInPlace(work_.data(), n))
            return false;
        for (int i = 0; i < n / 2; ++i)
            work_[std::size_t(i)] = work_[std::size_t(2 * i)];
        n /= 2;
    }
    std::copy(work_.begin(), work_.begin() + n, dst);
    return true;
}

bool Interpolator::Init(int stages, int count)
{
    if (!interpolated_count(count, stages, outCount_))
        return false;
    count_ = count;
    work_.assign(std::size_t(outCount_), 0.0);
    return make_firs(firs_, stages);
}

bool Interpolator::Run(const double* src, double* dst)
{
    std::copy(src, src + count_, work_.begin());
    int n = count_;
    for (auto& fir : firs_) {
        // Times 2: the zeros would otherwise halve the level.
        for (int i = n - 1; i >= 0; --i) {
            work_[std::size_t(2 * i)] = 2.0 * work_[std::size_t(i)];
            work_[std::size_t(2 * i + 1)] = 0.0;
        }
        n *= 2;
        if (!fir->FilterInPlace(work_.data(), n))
            return false;
    }
    std::copy(work_.begin(), work_.begin() + n, dst);
    return true;
}

double max_in_range(const double* x, int first, int last, int length, double offset)
{
    first = std::max(first, 0);
    last = std::min(last, length - 1);
    double best = 0.0;
    for (int i = first; i <= last; ++i)
        best = std::max(best, std::fabs(x[i] + offset));
    return best;
}

double rms_in_range(const double* x, int first, int last, int length, double offset)
{
    first = std::max(first, 0);
    last = std::min(last, length - 1);
    if (last < first)
        return 0.0;
    double sum = 0.0;
    for (int i = first; i <= last; ++i)
        sum += (x[i] + offset) * (x[i] + offset);
    return std::sqrt(sum / (last - first + 1));
}

} // namespace SignalAnalysis
