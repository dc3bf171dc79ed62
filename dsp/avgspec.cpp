/*
 * Folds successive spectra into a running accumulator and hands the average back in the caller's
 * own array. Init sizes the accumulator before spectra are added; Add copies the first spectrum in
 * and counts each further one before calling the virtual Accumulate, because the kinds work from
 * count_. The linear kind can instead keep sums alone, or form powers, sums and roots straight
 * from a transform in one pass. Both routes advance the same count_, on which the mean and the
 * root scale depend.
 */
#include "dsp/avgspec.h"

#include "dsp/ipp.h"
#include "dsp/simdclones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SignalAnalysis
{

// The sum is kept undivided and only the quotient goes into values, so the next call can go on
// adding. With an earlier sum of 6, a value of 3 and divisor 3, sum becomes 9 and values 3.
void linear_average_step(double* sum, double* values, double divisor, int length)
{
    ippsAdd_64f_I(values, sum, length);
    ippsDivC_64f(sum, divisor, values, length);
}

void AvgSpec::Init(uint32_t n, int size)
{
    n_ = n;
    // SetAlways has to come before Init: with n ≤ 1 and always_ still clear the accumulator is not
    // resized here, and Add averages no more bins than it holds.
    if (always_ || n_ > 1)
        accumulator_.assign(size_t(std::max(size, 0)), 0.0);
    Reset();
}

void AvgSpec::Reset()
{
    count_ = 0;
    minimum_.clear(); // capacity kept: the envelopes come back without allocating
    maximum_.clear();
    std::fill(accumulator_.begin(), accumulator_.end(), 0.0);
}

void AvgSpec::Add(double* values, int length)
{
    if (!always_ && n_ <= 1) {
        count_ = 1; // a single spectrum is its own result
        return;
    }
    const int len = std::min(std::max(length, 0), static_cast<int>(accumulator_.size()));
    // Accumulate therefore runs from the second spectrum on, and at that moment accumulator_ still
    // holds the first one unchanged; the envelope kinds rely on this.
    if (count_ == 0) {
        std::copy(values, values + len, accumulator_.begin());
        count_ = 1;
    } else {
        // Counted first because the kinds divide by count_: the second spectrum must be divided by
        // 2, not 1.
        ++count_;
        Accumulate(values, len);
    }
    // Bins this spectrum lacks count as zero in the minimum: with 400 bins and a spectrum of 300,
    // entries 300 to 399 become 0. The maximum is left alone.
    if (minimum_.size() > size_t(len))
        std::fill(minimum_.begin() + len, minimum_.end(), 0.0);
}

bool AvgSpec::AddToSum(const double*, int)
{
    // Nothing has been stored or counted, so the caller can still give the same spectrum to Add.
    return false;
}

bool AvgSpecLinear::AddToSum(const double* values, int length)
{
    if (!always_ && n_ <= 1)
        return false;
    const int len = std::min(std::max(length, 0), static_cast<int>(accumulator_.size()));
    // Copying over the old content makes the first spectrum independent of whatever the
    // accumulator held; the caller's array is only read, unlike in Add.
    if (count_ == 0)
        std::copy(values, values + len, accumulator_.begin());
    else
        ippsAdd_64f_I(values, accumulator_.data(), len);
    ++count_;
    return true;
}

namespace
{

// Powers and their running sums of bins [from, to): sumInto = sumFrom +
// power (the power alone for the first spectrum, sumFrom then unread; the
// same array or another one left as it is); with Roots also the roots of
// the mean; with Lines the bins are also added into lineSums.
// The line sums go from lineFrom (the earlier sums) into lineSums: the same
// array, or another one that is left as it is.
// Four bins a step in explicit vectors (the bins' re, im pairs as they lie,
// their squares paired up by a shuffle, the line sums added as they lie),
// then the bins left over one by one: the same operations on every bin as
// the loop of one bin, so the same bits in every copy.
using v4d = double __attribute__((vector_size(32)));

template <bool First, bool Roots, bool Lines>
[[gnu::always_inline]] inline void powers_to_sum(const double* ccs, int from, int to, double powerScale,
                                                 const double* sumFrom, double* sumInto, double* roots,
                                                 double scale, double* lineSums, const double* lineFrom)
{
    // Adding a scalar to a zero vector spreads it over all four lanes.
    const v4d ps = v4d{} + powerScale;
    const v4d rs = v4d{} + scale;
    int k = from;
    for (; k + 4 <= to; k += 4) {
        v4d c0, c1;
        // memcpy loads without asking for 32-byte alignment, which a plain array of doubles need
        // not have.
        std::memcpy(&c0, ccs + 2 * k, sizeof c0); // re, im of bins k and k + 1
        std::memcpy(&c1, ccs + 2 * k + 4, sizeof c1);
        const v4d s0 = c0 * c0;
        const v4d s1 = c1 * c1;
        // s0 and s1 hold re², im² pairs in bin order; the even lanes gather the four re² and the
        // odd lanes the four im². A bin of (3, 4) gives 9 + 16 = 25 before scaling.
        const v4d re2 = __builtin_shufflevector(s0, s1, 0, 2, 4, 6);
        const v4d im2 = __builtin_shufflevector(s0, s1, 1, 3, 5, 7);
        v4d total = (re2 + im2) * ps;
        if constexpr (!First) {
            // Loaded before the store below, so sumInto may be the same array as sumFrom.
            v4d before;
            std::memcpy(&before, sumFrom + k, sizeof before);
            total = before + total;
        }
        std::memcpy(sumInto + k, &total, sizeof total);
        if constexpr (Roots) {
            v4d r;
            for (int j = 0; j < 4; ++j)
                r[j] = std::sqrt(total[j]);
            r *= rs;
            std::memcpy(roots + k, &r, sizeof r);
        }
        if constexpr (Lines) {
            v4d l0, l1;
            std::memcpy(&l0, lineFrom + 2 * k, sizeof l0);
            std::memcpy(&l1, lineFrom + 2 * k + 4, sizeof l1);
            l0 += c0;
            l1 += c1;
            std::memcpy(lineSums + 2 * k, &l0, sizeof l0);
            std::memcpy(lineSums + 2 * k + 4, &l1, sizeof l1);
        }
    }
    // Takes the last one to three bins: of 10 bins the vector loop does 0 to 7 and this one 8 and
    // 9.
    for (; k < to; ++k) {
        const double re = ccs[2 * k];
        const double im = ccs[2 * k + 1];
        const double p = (re * re + im * im) * powerScale;
        const double total = First ? p : sumFrom[k] + p;
        sumInto[k] = total;
        if constexpr (Roots)
            roots[k] = std::sqrt(total) * scale;
        if constexpr (Lines) {
            lineSums[2 * k] = lineFrom[2 * k] + re;
            lineSums[2 * k + 1] = lineFrom[2 * k + 1] + im;
        }
    }
}

// The pass of every frame of a linear average, in the plain and the AVX2
// copy (dsp/simdclones.h).
template <bool First, bool Roots>
[[gnu::always_inline]] inline void
powers_to_sum(const double* ccs, int len, double powerScale, const double* sumFrom, double* sumInto,
              double* roots, double scale, double* lineSums, const double* lineFrom, int sumLines)
{
    // Splits the bins so that neither loop tests for lines. With len 400 and sumLines 100, bins 0
    // to 99 get powers and line sums, bins 100 to 399 powers only.
    const int both = lineSums != nullptr ? std::min(len, sumLines) : 0;
    powers_to_sum<First, Roots, true>(ccs, 0, both, powerScale, sumFrom, sumInto, roots, scale, lineSums,
                                      lineFrom);
    powers_to_sum<First, Roots, false>(ccs, both, len, powerScale, sumFrom, sumInto, roots, scale, nullptr,
                                       nullptr);
    // Runs only when more lines than powers are wanted: with len 400 and sumLines 410 it adds the
    // pairs of bins 400 to 409, so ccs must hold sumLines bins too.
    for (int i = 2 * both; lineSums != nullptr && i < 2 * sumLines; ++i)
        lineSums[i] = lineFrom[i] + ccs[i];
}

// Turns the run-time choices into template arguments once per call, which keeps them out of the
// loops over the bins.
KR7_SIMD_CLONES void powers_to_sum_pass(bool first, const double* ccs, int len, double powerScale,
                                        const double* sumFrom, double* sumInto, double* roots, double scale,
                                        double* lineSums, const double* lineFrom, int sumLines)
{
    if (roots != nullptr && first)
        powers_to_sum<true, true>(ccs, len, powerScale, sumFrom, sumInto, roots, scale, lineSums, lineFrom,
                                  sumLines);
    else if (roots != nullptr)
        powers_to_sum<false, true>(ccs, len, powerScale, sumFrom, sumInto, roots, scale, lineSums, lineFrom,
                                   sumLines);
    else if (first)
        powers_to_sum<true, false>(ccs, len, powerScale, sumFrom, sumInto, roots, scale, lineSums, lineFrom,
                                   sumLines);
    else
        powers_to_sum<false, false>(ccs, len, powerScale, sumFrom, sumInto, roots, scale, lineSums, lineFrom,
                                    sumLines);
}

KR7_SIMD_CLONES void roots_of_sums_pass(const double* sums, int lines, double firstScale, double scale,
                                        double* amplitude)
{
    // Bin 0 is left out so that the loop has one factor throughout; it gets its own scale
    // afterwards.
    for (int k = 1; k < lines; ++k)
        amplitude[k] = std::sqrt(sums[k]) * scale;
    if (lines > 0)
        amplitude[0] = std::sqrt(sums[0]) * firstScale;
}

} // namespace

void roots_of_sums(const double* sums, int lines, double firstScale, double scale, double* amplitude)
{
    roots_of_sums_pass(sums, lines, firstScale, scale, amplitude);
}

bool AvgSpecLinear::AddPowersToSum(const double* ccs, int length, double powerScale, double* roots,
                                   double rootScale, double* lineSums, int sumLines,
                                   const double* lineSumsFrom)
{
    const int len = std::min(std::max(length, 0), static_cast<int>(accumulator_.size()));
    double* sum = accumulator_.data();
    // The accumulator is both source and destination, so the sum grows in place.
    return AddPowers(ccs, len, powerScale, sum, sum, roots, rootScale, lineSums, sumLines, lineSumsFrom);
}

bool AvgSpecLinear::AddPowersToSums(const double* ccs, int length, double powerScale, const double* sumsFrom,
                                    double* sumsInto, double* lineSums, int sumLines,
                                    const double* lineSumsFrom)
{
    // The length is not limited by the accumulator, which plays no part here: the caller's arrays
    // must hold that many bins. The root scale of 0.0 is never applied, as roots is null.
    return AddPowers(ccs, std::max(length, 0), powerScale, sumsFrom, sumsInto, nullptr, 0.0, lineSums,
                     sumLines, lineSumsFrom);
}

bool AvgSpecLinear::AddPowers(const double* ccs, int len, double powerScale, const double* sumsFrom,
                              double* sumsInto, double* roots, double rootScale, double* lineSums,
                              int sumLines, const double* lineSumsFrom)
{
    if (!always_ && n_ <= 1)
        return false;
    // Read before the count goes up, while RootScale below needs the count after it. For the third
    // spectrum first is false and the scale is divided by √3.
    const bool first = count_ == 0;
    ++count_;
    // Line sums are added to even for the first spectrum, so the caller has to zero them when a
    // new average starts. Without lineSumsFrom they grow in place.
    powers_to_sum_pass(first, ccs, len, powerScale, sumsFrom, sumsInto, roots, RootScale(rootScale), lineSums,
                       lineSumsFrom != nullptr ? lineSumsFrom : lineSums, sumLines);
    return true;
}

double AvgSpecLinear::RootScale(double scale) const
{
    // √(sum ÷ count) equals √sum ÷ √count, so one division here serves all the bins: sum 100 and
    // count 4 give 10 × 0.5 = 5. At least one spectrum must have been counted.
    return scale / std::sqrt(static_cast<double>(count_));
}

void AvgSpecLinear::Accumulate(double* values, int length)
{
    linear_average_step(accumulator_.data(), values, static_cast<double>(count_), length);
}

void AvgSpecExponential::Accumulate(double* values, int length)
{
    // Until n spectra are in, the plain mean applies; decaying earlier would weight the result as
    // if n spectra were present.
    if (static_cast<uint32_t>(count_) <= n_) {
        linear_average_step(accumulator_.data(), values, static_cast<double>(count_), length);
        return;
    }
    const double n = static_cast<double>(n_);
    const double keep = (n - 1.0) / n;
    for (int i = 0; i < length; ++i) {
        // With n = 4, a sum of 40 (mean 10) and a new value of 18, the sum becomes 40 × 0.75 + 18
        // = 48 and the result 12, a quarter of the way from 10 to 18.
        accumulator_[i] = accumulator_[i] * keep + values[i];
        values[i] = accumulator_[i] / n;
    }
}

void AvgSpecPeak::Accumulate(double* values, int length)
{
    // Has to precede the loop, which raises accumulator_ to the maximum and so loses the first
    // spectrum.
    if (minimum_.empty())
        minimum_ = accumulator_; // at the second spectrum: the first one
    for (int i = 0; i < length; ++i) {
        if (minimum_[i] > values[i])
            minimum_[i] = values[i];
        if (values[i] > accumulator_[i])
            accumulator_[i] = values[i];
        values[i] = accumulator_[i];
    }
}

void AvgSpecMinMaxAvg::Accumulate(double* values, int length)
{
    // Only at the second spectrum is the running sum still equal to the first spectrum, so both
    // envelopes must be seeded then.
    if (minimum_.empty())
        minimum_ = accumulator_;
    if (maximum_.empty())
        maximum_ = accumulator_;
    for (int i = 0; i < length; ++i) {
        if (minimum_[i] > values[i])
            minimum_[i] = values[i];
        if (values[i] > maximum_[i])
            maximum_[i] = values[i];
    }
    // Comes after the envelopes because it overwrites values with the mean; the other order would
    // compare averages instead of the new spectrum.
    linear_average_step(accumulator_.data(), values, static_cast<double>(count_), length);
}

std::unique_ptr<AvgSpec> CreateAvgSpec(int kind)
{
    switch (kind) {
    case 1:
        return std::make_unique<AvgSpecPeak>();
    case 2:
        return std::make_unique<AvgSpecExponential>();
    default:
        return std::make_unique<AvgSpecLinear>();
    }
}

} // namespace SignalAnalysis
