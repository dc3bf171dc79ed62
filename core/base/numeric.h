#pragma once
// Small numeric functions and routines shared across the program: detection
// factors, NaN-aware comparison, the values offered for a multiplier,
// sums of unit vectors, a value with a fallback, and the array routines and
// running-sample helpers of the signal analysis (dot product, maxima, phase
// accumulator, block extremes for min/max decimation, median filter).

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace k7700
{

// --------------------------------------------------------- detection kinds

// Factor that converts a value of one detection kind into another:
// 1 peak, 2 peak-to-peak, 3 RMS; any other pair 1.
double detect_type_factor(int from, int to);
// The same factors in the numbering of the limit checks and alarm levels:
// 0 RMS, 6 peak, 7 peak-to-peak; any other pair 1.
double detect_type_factor_limits(int from, int to);

// ------------------------------------------------------------------ numbers

// True when both are NaN, or when they compare equal.
bool is_equal_or_nan(double a, double b);
// x & (x - 1) == 0, so also true for 0.
bool is_power_of_two(int x);
// Not 0 and below 4, compared as signed integers.
bool is_small_index(int x);
// (sum of cos, sum of sin) of angles in degrees; (0, 0) for none.
std::pair<double, double> sum_unit_vectors(const std::vector<double>& angles);

// The values offered for a multiple of a: when a is a power of two a, 2a,
// 4a, ... while not above `maximum`; otherwise a, 2a, 5a, 10a and 100a, up to
// the first above `maximum`. Nothing for a = 0.
std::vector<int> allowed_multiples_of(unsigned a, int maximum);
// allowed_multiples_of(find_integral_multiplier(step), maximum).
std::vector<int> allowed_multiples(float step, int maximum);
// The resolutions offered over an instrument's range [first, last] for a
// factor: the smallest n in the range for which n x factor lies within
// 1 / last of an integer above 3, then its multiples as allowed_multiples_of
// gives them up to `last`. Nothing when no n fits.
std::vector<int> resolution_choices(double factor, unsigned first, unsigned last);

// A double with a fallback: setting 0 stores the default instead.
class ValueWithDefault
{
  public:
    explicit ValueWithDefault(double defaultValue = 0.0) : value_(defaultValue), default_(defaultValue) {}
    void Set(double value) { value_ = value == 0.0 ? default_ : value; }
    void SetDefault(double defaultValue) { default_ = defaultValue; }
    double Get() const { return value_; }
    double GetDefault() const { return default_; }

  private:
    double value_;
    double default_;
};

// ------------------------------------------- routines of the signal analysis

// sum of a[i] x b[i], i = 0 .. n - 1, in index order.
double DotProduct(const double* a, const double* b, size_t n);
// The first maximum (a later value wins only when strictly greater);
// count <= 1 gives values[0].
double MaxValue(const double* values, size_t count);
// The maximum and the index of its first occurrence.
std::pair<double, size_t> MaxValueIndex(const double* values, size_t count);

// Sampling instants over shaft revolutions: the phase advances by the
// increment per sample and wraps once past 2 pi.
class PhaseAccumulator
{
  public:
    // increment = f x 2 pi / fs.
    void SetFrequency(double fs, double f);
    void Reset() { phase_ = 0.0; }
    // Adds the increment; true (and 2 pi subtracted once) when the phase
    // reached 2 pi.
    bool Step();

    double phase() const { return phase_; }
    void set_phase(double phase) { phase_ = phase; }
    double increment() const { return increment_; }

  private:
    double phase_ = 0.0;     // radians
    double increment_ = 0.0; // radians per sample
};

// The two extremes of consecutive groups of 2a samples, in the order in which
// they occurred: min/max decimation of signals before display.
class BlockExtremes
{
  public:
    // Group length 2a, count 0, minimum DBL_MAX, maximum -DBL_MAX.
    void Init(uint32_t a);
    // True when x completed a group; `first` and `second` then hold its
    // extremes (the maximum first when both fall on the same sample).
    bool Add(double x);

    double first() const { return first_; }
    double second() const { return second_; }
    uint32_t groupLength() const { return groupLength_; }
    uint32_t count() const { return count_; }

  private:
    uint32_t groupLength_ = 0;
    uint32_t count_ = 0;
    uint32_t minIndex_ = 0;
    uint32_t maxIndex_ = 0;
    double minimum_ = 0.0;
    double maximum_ = 0.0;
    double first_ = 0.0;
    double second_ = 0.0;
};
using ExtremesTracker = BlockExtremes;

// A running median over 2a + 1 samples centred on each sample; samples
// beyond either end are taken equal to the nearest end sample.
class MedianFilter
{
  public:
    explicit MedianFilter(uint32_t halfWidth);
    // `source` and `destination` may be the same array.
    void Apply(const double* source, double* destination, size_t length);
    uint32_t maskLength() const { return 2 * halfWidth_ + 1; }

  private:
    uint32_t halfWidth_;
    std::vector<double> input_;  // copy of the source, so the filter runs in place
    std::vector<double> window_; // the mask being sorted
};

} // namespace k7700
