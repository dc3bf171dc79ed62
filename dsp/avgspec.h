#pragma once
// Bin-by-bin averaging of successive spectra (the spectrum, zoom, full and
// order spectrum processors). The owner passes the array it has just computed
// (power spectra, or complex spectra for time-synchronous averaging); the
// object folds it in and overwrites it with the current average, so the
// owner goes on with the average in place of the new array.

#include <cstdint>
#include <memory>
#include <vector>

namespace SignalAnalysis
{

class AvgSpec
{
  public:
    AvgSpec() = default;
    virtual ~AvgSpec() = default;
    AvgSpec(const AvgSpec&) = delete;
    AvgSpec& operator=(const AvgSpec&) = delete;

    // Stores n; when averaging (always set or n > 1) the accumulator becomes
    // `size` zeros. Then Reset.
    void Init(uint32_t n, int size);
    // count 0, both envelopes emptied, accumulator zeroed.
    void Reset();
    // Adds one spectrum of `length` bins (at most the accumulator's length
    // are averaged; the rest stay untouched) and overwrites it with the
    // average. The first spectrum after a reset is taken as it is.
    void Add(double* values, int length);

    // The linear kind only (false for the others): adds one spectrum to the
    // running sum without forming the mean, which the reader forms from
    // Accumulator() ÷ Count() (a division per read instead of per spectrum).
    // With n ≤ 1 and always clear it keeps no sum and answers false.
    virtual bool AddToSum(const double* values, int length);

    uint32_t N() const { return n_; }
    // Spectra added since the last reset: the number of averages done.
    int Count() const { return count_; }
    bool Always() const { return always_; }
    // Average even when n ≤ 1 (readings over a time span).
    void SetAlways(bool always) { always_ = always; }
    // Bin-wise minimum and maximum; empty before the second spectrum and for
    // the kinds that keep none.
    const std::vector<double>& Minimum() const { return minimum_; }
    const std::vector<double>& Maximum() const { return maximum_; }
    const std::vector<double>& Accumulator() const { return accumulator_; }

  protected:
    // The kind's step for one further spectrum; count_ already includes it.
    virtual void Accumulate(double* values, int length) = 0;

    uint32_t n_ = 0;
    int32_t count_ = 0;
    std::vector<double> accumulator_; // running sum, or running maximum (peak hold)
    std::vector<double> minimum_;
    std::vector<double> maximum_;
    bool always_ = false;
};

// Arithmetic mean of the spectra since the reset.
class AvgSpecLinear : public AvgSpec
{
  public:
    bool AddToSum(const double* values, int length) override;
    // AddToSum of the powers (re² + im²) × powerScale of the first `length`
    // bins of a CCS transform (re, im pairs), in the same pass as the roots
    // of the mean: roots[k] = √(sum[k] ÷ count) × rootScale. One pass over
    // the lines instead of three (power, sum, root); false, and nothing
    // done, when it keeps no sum. With lineSums, the first `sumLines` bins
    // (re, im pairs) are also added into lineSums in that pass (the sums of
    // PhaseAverager::BeginLines). With lineSumsFrom, the earlier sums are
    // read from there instead and left as they are: lineSums = lineSumsFrom
    // + bins (an array of sums stays whole while the next ones are formed).
    bool AddPowersToSum(const double* ccs, int length, double powerScale, double* roots, double rootScale,
                        double* lineSums = nullptr, int sumLines = 0, const double* lineSumsFrom = nullptr);

    // AddPowersToSum with the sums kept by the caller and no roots: sumsInto
    // = sumsFrom + the powers of the first `length` bins (the powers alone
    // for the first spectrum after a reset; sumsFrom is then not read), the
    // accumulator left as it is. The roots of the mean are then
    // roots_of_sums(sumsInto, …, RootScale(…)), the same as AddPowersToSum
    // forms. Counts like AddPowersToSum; false, and nothing done, when it
    // keeps no sum.
    bool AddPowersToSums(const double* ccs, int length, double powerScale, const double* sumsFrom,
                         double* sumsInto, double* lineSums = nullptr, int sumLines = 0,
                         const double* lineSumsFrom = nullptr);
    // The factor that takes the root of a sum to the root of the mean over
    // the spectra counted, times `scale`.
    double RootScale(double scale) const;

  protected:
    void Accumulate(double* values, int length) override;

  private:
    // The pass both of the above make: counts the spectrum, then sumsInto =
    // sumsFrom + powers (with roots unless null) over `len` bins.
    bool AddPowers(const double* ccs, int len, double powerScale, const double* sumsFrom, double* sumsInto,
                   double* roots, double rootScale, double* lineSums, int sumLines,
                   const double* lineSumsFrom);
};

// The roots of a linear average formed from its sums: amplitude[0] =
// √sums[0] × firstScale, amplitude[k] = √sums[k] × scale for 0 < k < lines.
// Bit for bit what AvgSpecLinear::AddPowersToSum forms with the same scale.
void roots_of_sums(const double* sums, int lines, double firstScale, double scale, double* amplitude);

// The mean over the last n spectra: up to n spectra since the reset it
// equals the linear kind (divisor min(n, count)). Past n the sum decays by
// (n − 1)/n per spectrum before the new one is added, so the result stays an
// exponential average with weight 1/n instead of growing without bound.
class AvgSpecExponential : public AvgSpec
{
  protected:
    void Accumulate(double* values, int length) override;
};

// Bin-wise maximum; also keeps the minimum envelope.
class AvgSpecPeak : public AvgSpec
{
  protected:
    void Accumulate(double* values, int length) override;
};

// Arithmetic mean with minimum and maximum envelopes (readings over a time
// span; made by the processors themselves, not by CreateAvgSpec).
class AvgSpecMinMaxAvg : public AvgSpec
{
  protected:
    void Accumulate(double* values, int length) override;
};

// kind 1 peak hold, 2 exponential, anything else linear; always is false.
std::unique_ptr<AvgSpec> CreateAvgSpec(int kind);

// The linear step on caller-owned arrays: sum += values; values = sum /
// divisor, over `length` bins.
void linear_average_step(double* sum, double* values, double divisor, int length);

} // namespace SignalAnalysis
