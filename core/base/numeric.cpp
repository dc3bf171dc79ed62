/*
 * Converts amplitudes between detection kinds, builds the lists of multiples offered to the user,
 * and runs the array and per-sample routines of the signal analysis. The free functions keep no
 * state. The phase accumulator and the block extremes carry theirs from one sample to the next, so
 * samples must arrive in order, and Init has to set the group length before the first Add. The
 * median filter keeps its two buffers between calls, so one object serves one call at a time.
 */
#include "core/base/numeric.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/base/freqtables.h"

namespace k7700
{

namespace
{

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegToRad = 0.017453292519943295;

// Detection kinds 1 peak, 2 peak-to-peak, 3 RMS.
constexpr double kDetectFactors[3][3] = {
    {1.0, 2.0, 0.7071067811865475},
    {0.5, 1.0, 0.35355339059327373},
    {1.4142135623730951, 2.8284271247461903, 1.0},
};

// The limit checks number the kinds 6 peak, 7 peak-to-peak, 0 RMS.
int limits_kind_to_detect(int kind)
{
    // An unknown kind becomes 0, which lies outside the factor table's range, so
    // detect_type_factor then answers 1.0 and the value stays unscaled.
    switch (kind) {
    case 6:
        return 1;
    case 7:
        return 2;
    case 0:
        return 3;
    default:
        return 0;
    }
}

} // namespace

double detect_type_factor(int from, int to)
{
    if (from < 1 || from > 3 || to < 1 || to > 3)
        return 1.0;
    // Rows are the source kind, columns the target, with the ratios of a sine wave: RMS (3) to
    // peak-to-peak (2) reads [2][1], 2.828.
    return kDetectFactors[from - 1][to - 1];
}

double detect_type_factor_limits(int from, int to)
{
    return detect_type_factor(limits_kind_to_detect(from), limits_kind_to_detect(to));
}

bool is_equal_or_nan(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

bool is_power_of_two(int x)
{
    return (x & (x - 1)) == 0;
}

bool is_small_index(int x)
{
    return x != 0 && x < 4;
}

std::pair<double, double> sum_unit_vectors(const std::vector<double>& angles)
{
    std::pair<double, double> sum{0.0, 0.0};
    for (const double angle : angles) {
        sum.first += std::cos(angle * kDegToRad);
        sum.second += std::sin(angle * kDegToRad);
    }
    return sum;
}

std::vector<int> allowed_multiples_of(unsigned a, int maximum)
{
    std::vector<int> values;
    if (a == 0)
        return values;
    // 64 bits let the last doubling pass the int range and end the loop instead of wrapping. For a
    // = 8 and a maximum of 50 the list is 8, 16, 32.
    const int64_t base = a;
    if (is_power_of_two(static_cast<int>(a))) {
        for (int64_t v = base; v <= maximum; v *= 2)
            values.push_back(static_cast<int>(v));
        return values;
    }
    for (const int64_t k : {1, 2, 5, 10, 100}) {
        const int64_t v = k * base;
        // The multipliers rise, so the first one above the maximum ends the list: a = 3 with a
        // maximum of 40 gives 3, 6, 15, 30.
        if (v > maximum)
            break;
        values.push_back(static_cast<int>(v));
    }
    return values;
}

std::vector<int> allowed_multiples(float step, int maximum)
{
    return allowed_multiples_of(find_integral_multiplier(step), maximum);
}

std::vector<int> resolution_choices(double factor, unsigned first, unsigned last)
{
    // A last of 0 would divide by zero below; the upper limit keeps the cast to int exact and ++n
    // from wrapping past last.
    if (last == 0 || first > last || last > static_cast<unsigned>(INT32_MAX))
        return {};
    const double tolerance = 1.0 / last;
    for (unsigned n = first; n <= last; ++n) {
        const double v = n * factor;
        const double whole = std::round(v);
        // With factor 0.4 over 1 to 100, n = 5 gives 2, which is not above 3; n = 10 gives 4 and
        // is taken, so the result is 10, 20, 50, 100.
        if (whole > 3.0 && std::fabs(v - whole) <= tolerance)
            return allowed_multiples_of(n, static_cast<int>(last));
    }
    return {};
}

double DotProduct(const double* a, const double* b, size_t n)
{
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

double MaxValue(const double* values, size_t count)
{
    return MaxValueIndex(values, count).first;
}

std::pair<double, size_t> MaxValueIndex(const double* values, size_t count)
{
    // Reads values[0] before looking at count, so the array must hold at least one value.
    std::pair<double, size_t> best{values[0], 0};
    for (size_t i = 1; i < count; ++i)
        if (values[i] > best.first)
            best = {values[i], i};
    return best;
}

void PhaseAccumulator::SetFrequency(double fs, double f)
{
    increment_ = f * kTwoPi / fs;
}

bool PhaseAccumulator::Step()
{
    phase_ += increment_;
    if (phase_ < kTwoPi)
        return false;
    // Subtracting rather than zeroing keeps the overshoot, so revolutions do not drift. One
    // subtraction suffices while the increment is below 2 pi, that is f below fs.
    phase_ -= kTwoPi;
    return true;
}

void BlockExtremes::Init(uint32_t a)
{
    groupLength_ = 2 * a;
    count_ = 0;
    minimum_ = DBL_MAX;
    maximum_ = -DBL_MAX;
}

bool BlockExtremes::Add(double x)
{
    if (count_ == 0) {
        minimum_ = DBL_MAX;
        maximum_ = -DBL_MAX;
    }
    // Strict comparisons: the first occurrence of an extreme wins.
    if (x < minimum_) {
        minimum_ = x;
        minIndex_ = count_;
    }
    if (x > maximum_) {
        maximum_ = x;
        maxIndex_ = count_;
    }
    ++count_;
    if (count_ < groupLength_)
        return false;
    // The indices count from the start of the group. Samples 3, 1, 5, 2 in a group of four put the
    // minimum at 1 and the maximum at 2, so first is 1 and second 5.
    if (minIndex_ < maxIndex_) {
        first_ = minimum_;
        second_ = maximum_;
    } else {
        first_ = maximum_;
        second_ = minimum_;
    }
    count_ = 0;
    return true;
}

MedianFilter::MedianFilter(uint32_t halfWidth) : halfWidth_(halfWidth)
{
    window_.resize(maskLength());
}

void MedianFilter::Apply(const double* source, double* destination, size_t length)
{
    if (length == 0)
        return;
    input_.assign(source, source + length);
    const int64_t last = static_cast<int64_t>(length) - 1;
    const int64_t half = halfWidth_;
    // The window is refilled for every sample, because nth_element leaves it reordered. With a
    // half width of 2, sample 0 takes the indices 0, 0, 0, 1, 2.
    for (int64_t i = 0; i <= last; ++i) {
        for (int64_t k = -half; k <= half; ++k)
            window_[static_cast<size_t>(k + half)] =
                input_[static_cast<size_t>(std::clamp<int64_t>(i + k, 0, last))];
        // The window length is odd, so one middle element is the median; nth_element puts just
        // that one in its sorted place, which is cheaper than a full sort.
        const auto middle = window_.begin() + half;
        std::nth_element(window_.begin(), middle, window_.end());
        destination[i] = *middle;
    }
}

} // namespace k7700
