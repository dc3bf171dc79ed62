/*
 * Reduces a signal to its extremes and four running sums, from which the getters derive peak, RMS,
 * crest factor, kurtosis and means on demand. Samples are added singly or in blocks, added to
 * several statistics at once in vector lanes, or given as one block that replaces what was there.
 * The getters divide by count_, so each of these paths updates it together with the sums. The free
 * functions at the end evaluate plain arrays and keep no state.
 */
#include "dsp/overallstats.h"

#include "dsp/ipp.h"
#include "dsp/simdclones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void OverallStats::Init(double rate, double frequency, int periods)
{
    if (periods >= 1) {
        // Single-precision division, truncated, as the stored settings have it.
        samplesPerPeriod_ = static_cast<unsigned>(static_cast<float>(rate) / static_cast<float>(frequency));
        // A rate of 65536 at 50 Hz gives 1310.72, cut to 1310; four periods then make a length of
        // 5240. Adding samples does not stop at this length.
        length_ = static_cast<int>(samplesPerPeriod_ * static_cast<unsigned>(periods));
    } else {
        length_ = 4096;
    }
    Reset();
}

void OverallStats::Reset()
{
    // The extremes start the wrong way round, so that the first ordinary sample replaces both.
    min_ = DBL_MAX;
    max_ = -DBL_MAX;
    count_ = 0;
    sumSq_ = sum4_ = sumAbs_ = sum_ = 0.0;
}

void OverallStats::AddSample(double x)
{
    AddSamples(&x, 1);
}

void OverallStats::AddSamples(const double* x, int n)
{
    double lo = min_;
    double hi = max_;
    double sumSq = sumSq_;
    double sum4 = sum4_;
    double sumAbs = sumAbs_;
    double sum = sum_;
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        // The argument order matters: a NaN compares false and leaves both extremes as they were,
        // while the sums become NaN.
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        const double v2 = v * v;
        sumSq += v2;
        sum4 += v2 * v2;
        sumAbs += std::fabs(v);
        sum += v;
    }
    min_ = lo;
    max_ = hi;
    sumSq_ = sumSq;
    sum4_ = sum4;
    sumAbs_ = sumAbs;
    sum_ = sum;
    count_ += std::max(n, 0);
}

namespace
{

using v4d = double __attribute__((vector_size(32)));
using v4u = uint64_t __attribute__((vector_size(32)));
static_assert(OverallStats::kLanes == 4);

// The running sums and extremes of four statistics, one per lane.
struct StatLanes {
    v4d lo, hi, sumSq, sum4, sumAbs, sum;
};

// AddSamples's loop with one statistic per lane: each lane's operations are
// those of AddSamples on its own samples, in the same order. The comparisons
// are std::min's and std::max's (the sample wins only when it is strictly
// below the minimum or above the maximum), and the absolute value clears
// the sign bit, as std::fabs does.
KR7_SIMD_CLONES void add_sample_lanes(StatLanes& s, const double* const* x, int n)
{
    const v4u magnitude = v4u{} + ~(uint64_t(1) << 63);
    const double* x0 = x[0];
    const double* x1 = x[1];
    const double* x2 = x[2];
    const double* x3 = x[3];
    v4d lo = s.lo;
    v4d hi = s.hi;
    v4d sumSq = s.sumSq;
    v4d sum4 = s.sum4;
    v4d sumAbs = s.sumAbs;
    v4d sum = s.sum;
    for (int i = 0; i < n; ++i) {
        const v4d v = {x0[i], x1[i], x2[i], x3[i]};
        lo = v < lo ? v : lo;
        hi = hi < v ? v : hi;
        const v4d v2 = v * v;
        sumSq += v2;
        sum4 += v2 * v2;
        sumAbs += reinterpret_cast<v4d>(reinterpret_cast<v4u>(v) & magnitude);
        sum += v;
    }
    s = {lo, hi, sumSq, sum4, sumAbs, sum};
}

} // namespace

// The statistics of a group must be distinct objects: with one given twice, the later lane would
// overwrite the earlier lane's sums while count_ grew by both.
void OverallStats::AddSamplesTogether(OverallStats* const* stats, const double* const* x, int count, int n)
{
    if (n <= 0)
        return;
    for (int g = 0; g < count; g += kLanes) {
        // With count = 6 the second group has two real lanes; the other two read entry 4 again, so
        // nothing past the end of either array is touched.
        const int lanes = std::min(kLanes, count - g);
        // A group of fewer lanes repeats its first one in the others,
        // whose sums are left unused.
        const double* from[kLanes];
        StatLanes s;
        for (int l = 0; l < kLanes; ++l) {
            const OverallStats& o = *stats[g + (l < lanes ? l : 0)];
            from[l] = x[g + (l < lanes ? l : 0)];
            s.lo[l] = o.min_;
            s.hi[l] = o.max_;
            s.sumSq[l] = o.sumSq_;
            s.sum4[l] = o.sum4_;
            s.sumAbs[l] = o.sumAbs_;
            s.sum[l] = o.sum_;
        }
        add_sample_lanes(s, from, n);
        for (int l = 0; l < lanes; ++l) {
            OverallStats& o = *stats[g + l];
            o.min_ = s.lo[l];
            o.max_ = s.hi[l];
            o.sumSq_ = s.sumSq[l];
            o.sum4_ = s.sum4[l];
            o.sumAbs_ = s.sumAbs[l];
            o.sum_ = s.sum[l];
            o.count_ += n;
        }
    }
}

void OverallStats::SetFromBlock(double* p, int n)
{
    // Comes before the check, so that a null or empty block leaves the no-value state and not the
    // old results.
    Reset();
    if (!p || n <= 0)
        return;
    count_ = n;
    ippsMinMax_64f(p, n, &min_, &max_);
    ippsSum_64f(p, n, &sum_);
    // From here the block is overwritten step by step, so the extremes and the signed sum had to
    // be taken first. A sample of -2 becomes 2, 4 and finally 16, each summed before the next
    // step.
    ippsAbs_64f_I(p, n);
    ippsSum_64f(p, n, &sumAbs_);
    ippsSqr_64f_I(p, n);
    ippsSum_64f(p, n, &sumSq_);
    ippsSqr_64f_I(p, n);
    ippsSum_64f(p, n, &sum4_);
}

double OverallStats::Peak() const
{
    return count_ > 0 ? std::max(std::fabs(min_), std::fabs(max_)) : DBL_MAX;
}

double OverallStats::PeakToPeak() const
{
    return count_ > 0 ? max_ - min_ : DBL_MAX;
}

double OverallStats::Mean() const
{
    return count_ > 0 ? sum_ / count_ : DBL_MAX;
}

double OverallStats::MeanAbsolute() const
{
    return count_ > 0 ? sumAbs_ / count_ : DBL_MAX;
}

double OverallStats::Rms() const
{
    return count_ > 0 ? std::sqrt(sumSq_ / count_) : DBL_MAX;
}

double OverallStats::Crest() const
{
    return count_ > 0 ? Peak() / Rms() : DBL_MAX;
}

double OverallStats::Kurtosis() const
{
    if (count_ <= 0)
        return DBL_MAX;
    // The moments are taken about zero, not about the mean, and 3 is not subtracted: samples 0, 0,
    // 0, 2 give ms = 1 and a result of 4.
    const double ms = sumSq_ / count_;
    return (sum4_ / count_) / (ms * ms);
}

namespace SignalAnalysis
{

double peak_with_offset(const double* p, int a, int b, int n, double x)
{
    if (!p || n <= 0)
        return 0.0;
    // A range wholly outside the array shrinks to the nearest end sample, whereas rms_with_offset
    // gives 0 for it.
    a = std::clamp(a, 0, n - 1);
    b = std::clamp(b, 0, n - 1);
    if (b < a)
        std::swap(a, b);
    double lo, hi;
    ippsMinMax_64f(p + a, b - a + 1, &lo, &hi);
    // Adding x keeps the order of the values, so the largest magnitude lies at one of the two
    // extremes: -1 and 3 with x = -2 give magnitudes 3 and 1, so the result is 3.
    return std::max(std::fabs(lo + x), std::fabs(hi + x));
}

double rms_with_offset(const double* p, int start, int end, int n, double x)
{
    if (!p)
        return 0.0;
    if (end >= n)
        end = n - 1;
    if (start < 0)
        start = 0;
    if (end < start)
        return 0.0;
    double s = 0.0;
    for (int i = start; i <= end; ++i) {
        const double v = p[i] + x;
        s += v * v;
    }
    return std::sqrt(s / (end - start + 1));
}

void split_rms(double out[2], const double* p, int n, double level)
{
    out[0] = out[1] = 0.0;
    if (!p || n <= 0)
        return;
    double below = 0.0, others = 0.0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < level)
            below += p[i] * p[i];
        else
            others += p[i] * p[i];
    }
    // Both sums are divided by the full n, so the squares of the two results add up to the mean
    // square: values 1 and 3 with level 2 give 0.5 + 4.5 = 5.
    out[0] = std::sqrt(below / n);
    out[1] = std::sqrt(others / n);
}

double mean(const double* p, int n)
{
    if (!p || n <= 0)
        return 0.0;
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += p[i];
    return s / n;
}

} // namespace SignalAnalysis
