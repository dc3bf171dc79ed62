#pragma once
// Statistical averaging of one scalar stream (overall values, DC values,
// speed, Smax, the VFD bearing values): arithmetic mean, quadratic mean,
// maximum, minimum and median, each in block mode (n readings make one
// result, then a new block starts) or moving mode (a window of the last n
// readings). The mode is the instrument-wide setting "floating avg"; the
// owner reads it and passes it to CreateAvgStat.
//
// The owner protocol is shared by every owning processor and lives here as
// AddReading, IsComplete and Restart.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace SignalAnalysis
{

// Median of the values: 0 for none; the middle one for an odd count, the
// mean of the two middle ones for an even count.
template <class T> T vector_median(std::vector<T> values)
{
    if (values.empty())
        return T(0);
    std::sort(values.begin(), values.end());
    const size_t m = values.size();
    if (m % 2 == 1)
        return values[m / 2];
    return (values[m / 2 - 1] + values[m / 2]) / T(2);
}

template <class T> class AvgStat
{
  public:
    // Both n and count start at n.
    explicit AvgStat(uint32_t n_) : n(n_), count(n_) {}
    virtual ~AvgStat() = default;
    AvgStat(const AvgStat&) = delete;
    AvgStat& operator=(const AvgStat&) = delete;

    // Starts a new average.
    virtual void Reset() = 0;
    // Folds one reading in and overwrites it with the current result. Block
    // kinds expect count to include the reading already.
    virtual void Add(T& value) = 0;

    // Owner protocol. One new reading: with n > 1, a complete block is reset
    // first, count goes up and the reading is averaged in place; with n ≤ 1
    // the reading is published unchanged.
    void AddReading(T& value)
    {
        if (n <= 1)
            return;
        if (count >= n) {
            count = 0;
            Reset();
        }
        ++count;
        Add(value);
    }
    // The reading is complete: count ≥ n.
    bool IsComplete() const { return count >= n; }
    // The owner restarts its reading.
    void Restart()
    {
        if (n <= 1)
            return;
        count = 0;
        Reset();
    }

    // Readings to average (block) or window length (moving).
    uint32_t n;
    // Readings in the current average; the number of averages done.
    uint32_t count;
};

// ----------------------------------------------------------- block kinds

template <class T> class AvgStatLin : public AvgStat<T>
{
  public:
    using AvgStat<T>::AvgStat;
    void Reset() override { total = T(0); }
    void Add(T& value) override
    {
        total += value;
        value = total / static_cast<T>(this->count);
    }
    T total = T(0); // sum of the readings
};

template <class T> class AvgStatSqr : public AvgStat<T>
{
  public:
    using AvgStat<T>::AvgStat;
    void Reset() override { total = T(0); }
    void Add(T& value) override
    {
        total += value * value;
        value = std::sqrt(total / static_cast<T>(this->count));
    }
    T total = T(0); // sum of the squared readings
};

template <class T> class AvgStatMax : public AvgStat<T>
{
  public:
    using AvgStat<T>::AvgStat;
    void Reset() override { extreme = -DBL_MAX; }
    void Add(T& value) override
    {
        if (extreme < value) // a NaN reading fails the test and is ignored
            extreme = value;
        value = extreme;
    }
    T extreme = -DBL_MAX;
};

template <class T> class AvgStatMin : public AvgStat<T>
{
  public:
    using AvgStat<T>::AvgStat;
    void Reset() override { extreme = DBL_MAX; }
    void Add(T& value) override
    {
        if (extreme > value)
            extreme = value;
        value = extreme;
    }
    T extreme = DBL_MAX;
};

template <class T> class AvgStatMed : public AvgStat<T>
{
  public:
    using AvgStat<T>::AvgStat;
    void Reset() override { values.clear(); }
    void Add(T& value) override
    {
        values.push_back(value);
        value = vector_median(values);
    }
    std::vector<T> values; // every reading since the last Reset, in arrival order
};

// ---------------------------------------------------------- moving kinds

template <class T> class AvgStatFloat : public AvgStat<T>
{
  public:
    using AvgStat<T>::AvgStat;
    // The window keeps its readings over a restart of the owner.
    void Reset() override { this->count = static_cast<uint32_t>(window.size()); }
    void Add(T& value) override
    {
        // Drops the oldest once the window is full (the guard keeps an unused
        // n of 0 from popping an empty window).
        while (!window.empty() && window.size() >= this->n)
            window.pop_front();
        window.push_back(value);
        this->count = static_cast<uint32_t>(window.size());
        value = Compute();
    }
    // The statistic over the current window.
    virtual T Compute() = 0;

    std::deque<T> window; // at most n readings, oldest first
};

template <class T> class AvgStatFloatLin : public AvgStatFloat<T>
{
  public:
    using AvgStatFloat<T>::AvgStatFloat;
    T Compute() override
    {
        T sum = T(0);
        for (const T& v : this->window)
            sum += v;
        return sum / static_cast<T>(this->count);
    }
};

template <class T> class AvgStatFloatSqr : public AvgStatFloat<T>
{
  public:
    using AvgStatFloat<T>::AvgStatFloat;
    T Compute() override
    {
        T sum = T(0);
        for (const T& v : this->window)
            sum += v * v;
        return std::sqrt(sum / static_cast<T>(this->count));
    }
};

template <class T> class AvgStatFloatMax : public AvgStatFloat<T>
{
  public:
    using AvgStatFloat<T>::AvgStatFloat;
    T Compute() override
    {
        T best = this->window.front();
        for (const T& v : this->window) {
            if (best < v) // strictly greater: of equal values the oldest stays
                best = v;
        }
        return best;
    }
};

template <class T> class AvgStatFloatMin : public AvgStatFloat<T>
{
  public:
    using AvgStatFloat<T>::AvgStatFloat;
    T Compute() override
    {
        T best = this->window.front();
        for (const T& v : this->window) {
            if (best > v)
                best = v;
        }
        return best;
    }
};

template <class T> class AvgStatFloatMed : public AvgStatFloat<T>
{
  public:
    using AvgStatFloat<T>::AvgStatFloat;
    T Compute() override { return vector_median(std::vector<T>(this->window.begin(), this->window.end())); }
};

// A new averaging object. averagingType (k7700::StatAveragingTypes): 1
// maximum, 2 minimum, 3 median; any other value the quadratic mean when
// detectType (k7700::DetectTypes) is 0, 6 or 7 (RMS-like detections), else
// the arithmetic mean. moving selects the moving class of that statistic.
// With n > 1 the object starts a fresh average (count 0).
std::unique_ptr<AvgStat<double>> CreateAvgStat(uint32_t n, int averagingType, int detectType, bool moving);
// The same with absent values replaced by n = 1, averaging type 0 and
// detection type 1.
std::unique_ptr<AvgStat<double>> CreateAvgStat(const uint32_t* n, const int* averagingType,
                                               const int* detectType, bool moving);

} // namespace SignalAnalysis
