/*
 * Folds successive results into running sums and hands back the average so far after each
 * addition. The averagers count additions against n and start over once it is exceeded, except for
 * the exponential energy average and the objects whose restart is switched off. Init sizes the
 * sums, so it comes before the additions. Phases are averaged through real and imaginary parts,
 * not as angles: equal lines at 179 and −179 degrees give 180, where a mean of the angles would
 * give 0.
 */
#include "dsp/averagers.h"

#include "core/base/undef.h"
#include "dsp/ipp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace SignalAnalysis
{
namespace
{

constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

} // namespace

double wrap_degrees(double d)
{
    if (std::isnan(d) || (d > -180.0 && d <= 180.0))
        return d;
    // fmod keeps the sign of d and leaves it within (−360, 360), so one correction is enough: 270
    // becomes −90, and −540 becomes −180 and then 180.
    d = std::fmod(d, 360.0);
    if (d <= -180.0)
        d += 360.0;
    else if (d > 180.0)
        d -= 360.0;
    return d;
}

// ------------------------------------------------------------ TimeAverager

void TimeAverager::Init(int length, uint32_t n, int kind, bool allowExponential)
{
    sum_.clear();
    length_ = std::max(length, 0);
    n_ = n == 0 ? 1 : n;
    kind_ = (kind == Exponential && !allowExponential) ? Linear : kind;
    // For n below 2 the array stays empty; both add methods return before touching it, leaving the
    // values as their own average.
    if (n_ > 1)
        sum_.assign(size_t(length_), 0.0);
    // Without averaging the count starts at 1, so a non-exponential average is complete at once.
    // Otherwise it starts at 0 and the first addition makes it 1.
    count_ = n_ < 2 ? 1 : 0;
}

bool TimeAverager::Init(int length, const uint32_t* n, const int* kind, bool allowExponential)
{
    Init(length, n ? *n : 1u, kind ? *kind : Linear, allowExponential);
    return n_ < 2;
}

void TimeAverager::Reset()
{
    // The old sums can stay: the next addition has count 1 and overwrites them.
    count_ = n_ < 2 ? 1 : 0;
}

bool TimeAverager::IsComplete() const
{
    return kind_ != Exponential && count_ >= n_;
}

void TimeAverager::Advance()
{
    ++count_;
    // For n = 3 the count runs 1, 2, 3, 1. It wraps on the next addition, not on the last, so
    // IsComplete stays true in between.
    if (count_ > n_)
        count_ = 1;
}

void TimeAverager::AddLinear(double* values)
{
    if (n_ < 2)
        return;
    Advance();
    double* sum = sum_.data();
    if (count_ == 1) {
        std::copy(values, values + length_, sum);
        return;
    }
    if (kind_ == PeakHold) {
        for (int i = 0; i < length_; ++i) {
            if (values[i] > sum[i]) // a NaN value leaves the sum
                sum[i] = values[i];
            values[i] = sum[i];
        }
        return;
    }
    // The sum stays undivided and only the values receive the mean: after 2 and 4 the sum is 6 and
    // the result 3.
    ippsAdd_64f_I(values, sum, length_);
    ippsDivC_64f(sum, static_cast<double>(count_), values, length_);
}

void TimeAverager::AddEnergy(double* values)
{
    if (n_ < 2)
        return;
    if (kind_ == Exponential) {
        if (count_ < n_) // then held at n: a moving mean square with weight 1/n
            ++count_;
    } else {
        Advance();
    }
    double* sum = sum_.data();
    // From here on the array holds plain values for peak hold but squares for the other kinds.
    if (count_ == 1) {
        if (kind_ == PeakHold)
            std::copy(values, values + length_, sum);
        else
            ippsSqr_64f(values, sum, length_);
        return;
    }
    if (kind_ == PeakHold) {
        for (int i = 0; i < length_; ++i) {
            if (values[i] > sum[i])
                sum[i] = values[i];
            values[i] = sum[i];
        }
        return;
    }
    // The array holds the mean square itself, not a total. With inputs 3 and 4, 9 · 1/2 + 16/2 =
    // 12.5, whose root is 3.54. Once the exponential count is held at n, the same formula gives
    // the old mean the weight (n − 1)/n.
    const double c = static_cast<double>(count_);
    const double keep = (c - 1.0) / c;
    for (int i = 0; i < length_; ++i) {
        const double v = values[i] * values[i] / c;
        sum[i] = sum[i] * keep + v;
        values[i] = std::sqrt(sum[i]);
    }
}

// ----------------------------------------------------------- OrderAverager

OrderAverager::OrderAverager() : phaseOf_(&OrderAverager::DefaultPhase) {}

double OrderAverager::DefaultPhase(double re, double im)
{
    return wrap_degrees(std::atan2(im, re) * kDegPerRad);
}

void OrderAverager::Init(uint32_t entries, uint32_t n, double stabilityThreshold, const int* kind,
                         bool trackMinMax)
{
    entries_ = entries;
    n_ = n == 0 ? 1 : n;
    // The count is the number of the measurement being added, so it starts at 1 and Next must
    // follow a whole measurement, not each entry.
    count_ = 1;
    threshold_ = stabilityThreshold;
    power_.assign(entries, 0.0);
    ampSum_.assign(entries, 0.0);
    reSum_.assign(entries, 0.0);
    imSum_.assign(entries, 0.0);
    kind_ = kind ? *kind : 0;
    if (trackMinMax) {
        // DBL_MAX stands for no value in both arrays; an addition at count 1 replaces it, so the
        // maximum is not compared with it.
        minAmp_.assign(entries, DBL_MAX);
        maxAmp_.assign(entries, DBL_MAX);
    } else {
        minAmp_.clear();
        maxAmp_.clear();
    }
}

void OrderAverager::Next()
{
    ++count_;
    // With restart off the count grows past n, and the average covers everything since Init or
    // Reset.
    if (restart_ && count_ > n_)
        count_ = 1;
}

void OrderAverager::Add(uint32_t index, double re, double im, double& amplitude, double& phase)
{
    if (index >= entries_)
        return;
    const bool absent = k7700::is_undef(re) || k7700::is_undef(im);
    const double p = re * re + im * im;
    // The arrays are empty when tracking is off, so the size test also tells whether to track.
    const bool trackMin = index < minAmp_.size();
    const bool trackMax = index < maxAmp_.size();

    if (count_ == 1) {
        if (absent) {
            // DBL_MAX in the power marks the entry as absent for the measurements that follow in
            // this average.
            power_[index] = DBL_MAX;
            amplitude = DBL_MAX;
            phase = DBL_MAX;
        } else {
            reSum_[index] = re;
            imSum_[index] = im;
            power_[index] = p;
            ampSum_[index] = std::sqrt(p);
            amplitude = std::sqrt(p);
            phase = phaseOf_(reSum_[index], imSum_[index]);
        }
        if (trackMin)
            minAmp_[index] = amplitude;
    } else {
        if (absent) { // the entry stays absent until the average starts again
            power_[index] = DBL_MAX;
            ampSum_[index] = DBL_MAX;
        }
        // Fails for an entry absent now or earlier in this average, even if the present value is
        // good, since a mean over count_ would then be wrong.
        if (power_[index] < DBL_MAX) {
            const double a = std::sqrt(p);
            reSum_[index] += re;
            imSum_[index] += im;
            double e;
            // Peak hold keeps the largest power; the average divides the total by the count.
            // Amplitudes 5 and 1 give 5 for the peak and sqrt(26 / 2) = 3.61 for the average.
            if (kind_ == 1) {
                power_[index] = std::max(power_[index], p);
                e = power_[index];
            } else {
                power_[index] += p;
                e = power_[index] / static_cast<double>(count_);
            }
            amplitude = std::sqrt(e);
            if (trackMin)
                minAmp_[index] = std::min(a, minAmp_[index]);
            if (trackMax)
                maxAmp_[index] = std::max(a, maxAmp_[index]);
            ampSum_[index] += a;
            const double vector = std::hypot(reSum_[index], imSum_[index]);
            if (ampSum_[index] > 0.0 && vector / ampSum_[index] >= threshold_)
                phase = phaseOf_(reSum_[index], imSum_[index]);
            else
                phase = DBL_MAX;
            return;
        }
        amplitude = DBL_MAX;
        phase = DBL_MAX;
        if (trackMin)
            minAmp_[index] = DBL_MAX;
    }
    // Reached at count 1 and for absent entries; the averaging path has updated its maximum and
    // returned.
    if (trackMax)
        maxAmp_[index] = amplitude;
}

// ----------------------------------------------------------- PhaseAverager

void PhaseAverager::Init(uint32_t n, int length)
{
    reSum_.clear();
    imSum_.clear();
    lineSums_.clear();
    n_ = n == 0 ? 1 : n;
    length_ = std::max(length, 0);
    if (always_ || n_ > 1) {
        reSum_.assign(size_t(length_), 0.0);
        imSum_.assign(size_t(length_), 0.0);
        lineSums_.assign(2 * size_t(length_), 0.0);
    }
    count_ = 0;
}

void PhaseAverager::Reset()
{
    // The sums must be cleared with the count, because additions accumulate from the first one on
    // instead of overwriting.
    count_ = 0;
    std::fill(reSum_.begin(), reSum_.end(), 0.0);
    std::fill(imSum_.begin(), imSum_.end(), 0.0);
    std::fill(lineSums_.begin(), lineSums_.end(), 0.0);
}

// The sums exist only when Init saw the averaging settings; the flag set
// after Init does not make the object read sums it has not got.
bool PhaseAverager::Averaging() const
{
    return (always_ || n_ > 1) && length_ > 0 && reSum_.size() == size_t(length_);
}

void PhaseAverager::BeginAdd()
{
    // The restart waits for the next addition, so the count and the sums that AddLines handed out
    // stay readable after the nth one.
    if (restart_ && count_ >= n_)
        Reset();
}

void PhaseAverager::PhaseOfSums(double* out, int from, int to) const
{
    // The sums need no division by the count, as scaling both parts alike leaves the angle
    // unchanged.
    for (int i = from; i < to; ++i)
        out[i] = wrap_degrees(std::atan2(imSum_[i], reSum_[i]) * kRadToDeg);
}

namespace
{

// Radians of atan2 to degrees in (−180, 180] (a −0 imaginary part gives −π,
// which belongs at +180).
void to_degrees(double* p, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = wrap_degrees(p[i] * kRadToDeg);
}

} // namespace

void PhaseAverager::Add(const double* re, const double* im, double* out, int given)
{
    BeginAdd();
    const int m = std::min(length_, given);
    if (Averaging()) {
        ippsAdd_64f_I(re, reSum_.data(), m);
        ippsAdd_64f_I(im, imSum_.data(), m);
        // Writes length_ elements even when fewer were given, so out must have room for them; the
        // rest show the phase of their earlier sums.
        PhaseOfSums(out, 0, length_);
    } else if (m > 0) {
        ippsPhase_64f(re, im, out, m);
        to_degrees(out, m);
    }
    ++count_;
}

void PhaseAverager::AddComplex(const std::complex<double>* complexValues, double* out, int given)
{
    // std::complex<double> is laid out as re, im, as the interleaved type of
    // the vector routines is.
    const auto* values = reinterpret_cast<const Ipp64fc*>(complexValues);
    BeginAdd();
    const int m = std::min(length_, given);
    if (Averaging()) {
        // The output array serves as the scratch for the split parts.
        ippsReal_64fc(values, out, m);
        // Each part is added before the next extraction overwrites out, so out must not overlap
        // the input.
        ippsAdd_64f_I(out, reSum_.data(), m);
        ippsImag_64fc(values, out, m);
        ippsAdd_64f_I(out, imSum_.data(), m);
        PhaseOfSums(out, 0, length_);
    } else if (m > 0) {
        ippsPhase_64fc(values, out, m);
        to_degrees(out, m);
    }
    ++count_;
}

double* PhaseAverager::BeginLines(int given, int& pairs)
{
    BeginAdd();
    // Counted before the caller has added its lines; it must add them once per call, or count and
    // sums disagree.
    ++count_;
    pairs = 0;
    if (!Averaging())
        return nullptr;
    pairs = std::min(length_, std::max(given, 0));
    return lineSums_.data();
}

const double* PhaseAverager::AddLines(const double* lines, int given)
{
    int pairs = 0;
    double* sums = BeginLines(given, pairs);
    if (sums == nullptr)
        return lines;
    for (int i = 0; i < 2 * pairs; ++i)
        sums[i] += lines[i];
    return sums;
}

void PhaseAverager::AddTwoSided(const double* re1, const double* im1, const double* re2, const double* im2,
                                double* out, int centre, int half)
{
    BeginAdd();
    // Index ranges limited to the array, so a centre or half count that does
    // not fit writes nothing outside it.
    const int lo1 = centre + 1, hi1 = std::min(centre + half, length_ - 1);
    const int lo2 = std::max(centre - half, 0), hi2 = std::min(centre - 1, length_ - 1);
    // With length 8, centre 2 and half 4, part 2 would start at −2; lo2 becomes 0 and skip2 2, so
    // index 0 still takes re2[2].
    const int skip2 = lo2 - (centre - half); // part-2 values left out at its start
    if (Averaging()) {
        for (int i = std::max(lo1, 0); i <= hi1; ++i) {
            reSum_[i] += re1[i - lo1];
            imSum_[i] += im1[i - lo1];
        }
        for (int i = lo2; i <= hi2; ++i) {
            reSum_[i] += re2[i - lo2 + skip2];
            imSum_[i] += im2[i - lo2 + skip2];
        }
        PhaseOfSums(out, 0, length_);
    } else {
        // The centre line belongs to neither half and is left as the caller had it.
        for (int i = std::max(lo1, 0); i <= hi1; ++i)
            out[i] = wrap_degrees(std::atan2(im1[i - lo1], re1[i - lo1]) * kRadToDeg);
        for (int i = lo2; i <= hi2; ++i)
            out[i] = wrap_degrees(std::atan2(im2[i - lo2 + skip2], re2[i - lo2 + skip2]) * kRadToDeg);
    }
    ++count_;
}

// -------------------------------------------------------- TransferAverager

void TransferAverager::Init(uint32_t n)
{
    n_ = n == 0 ? 1 : n;
    Reset();
}

void TransferAverager::Reset()
{
    count_ = 0;
    sum1_ = 0.0;
    sum2_ = 0.0;
    cross_ = {0.0, 0.0};
}

void TransferAverager::Add(double a1, double phi1, double a2, double phi2, double& gain, double& phase,
                           double& coherence)
{
    // A finished average is kept until the next pair arrives; that pair then starts the new one.
    if (count_ >= n_)
        Reset();
    if (n_ > 1) {
        sum1_ += a1 * a1;
        sum2_ += a2 * a2;
        // The angle is the phase difference of the pair, so a steady difference makes the terms
        // add up in length and a wandering one makes them cancel.
        cross_ += a1 * a2 * std::polar(1.0, (phi2 - phi1) * (std::numbers::pi / 180.0));
        // The first pair is already in the sums but is reported by the single-pair formulas below.
        if (count_ > 0) {
            const double a = std::abs(cross_);
            if (sum1_ == 0.0 || sum2_ == 0.0 || a == 0.0) {
                gain = phase = coherence = DBL_MAX;
            } else {
                gain = a / sum1_;
                phase = std::atan2(cross_.imag(), cross_.real()) * kDegPerRad;
                // Equals |cross|² / (sum1 · sum2). Pairs with amplitudes 1 and 2 and differences
                // of 0 and 90 degrees give a = 2.83, sums 2 and 8: gain 1.41, phase 45, coherence
                // 0.5.
                coherence = (a / sum1_) / (sum2_ / a);
            }
            ++count_;
            return;
        }
    }
    // A single pair: its own ratio. A zero first amplitude has no gain.
    gain = a1 == 0.0 ? DBL_MAX : a2 / a1;
    phase = phi2 - phi1;
    coherence = 1.0;
    ++count_;
}

} // namespace SignalAnalysis
