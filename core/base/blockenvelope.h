#pragma once
// Reductions of a signal block by block: the range of each block (minimum
// and maximum, scaled), its envelope (the extremes in the order they came,
// or a positive and a negative RMS), and the peak-preserving reducer of a
// Zokt signal for display.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/numeric.h"

namespace k7700
{

// The range of consecutive blocks of n samples.
class BlockRange
{
  public:
    // n = length / period, truncated.
    void Init(double length, double period, double scale);
    void Reset() { count = 0; }
    // True when the value completed a block: minimum and maximum then hold
    // the block's range multiplied by the factor.
    bool Add(double value, uint8_t a, uint8_t b);

    uint32_t n = 0;
    uint32_t count = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    uint8_t flagA = 0; // OR of the flags of the block's values
    uint8_t flagB = 0;
    double factor = 1.0;
};

// The envelope of consecutive blocks of n samples.
class BlockEnvelope
{
  public:
    // Mode 2: the extremes in the order they occurred; any other mode: a
    // positive and a negative RMS.
    void Init(uint32_t blockLength, int32_t envelopeMode);
    void Reset() { count = 0; }
    // True when the value completed a block; first and second then hold it.
    bool Add(double value, uint8_t a, uint8_t b);

    uint32_t n = 0;
    uint32_t count = 0;
    int32_t mode = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    uint32_t minIndex = 0;
    uint32_t maxIndex = 0;
    double sumPositive = 0.0; // squares of the values above 0
    double sumOther = 0.0;    // squares of the others
    uint32_t countPositive = 0;
    uint32_t countOther = 0;
    uint8_t flagA = 0;
    uint8_t flagB = 0;
    double first = 0.0;
    double second = 0.0;
};

// The peak-preserving reducer of a Zokt signal for display: each group of 2a
// source samples becomes its two extremes in the order they occurred. The
// signal description type of the signal analysis provides:
//   CopyFrom(const Signal*)  copies every field but the data and the count;
//   data, count              the samples (doubles) and their number;
//   reduction                the reduction factor of a derived signal;
//   fsNumerator, fsDenominator  the sampling fraction.
template <typename Signal> class ZoktProcessor
{
  public:
    bool Setup(const Signal& source, uint32_t a)
    {
        a_ = a;
        extremes_.Init(a);
        buffer_.assign(a == 0 ? 0 : source.count / a, 0.0);
        output_.CopyFrom(&source);
        output_.data = buffer_.data();
        output_.count = buffer_.size();
        output_.reduction = a;
        if (a != 0 && output_.fsNumerator % a == 0)
            output_.fsNumerator /= a;
        else
            output_.fsDenominator *= a;
        sourceData_ = source.data;
        sourceCount_ = source.count;
        return true;
    }
    const Signal& GetOutput() const { return output_; }
    void Run()
    {
        size_t written = 0;
        for (size_t i = 0; i < sourceCount_; ++i) {
            if (!extremes_.Add(sourceData_[i]) || written + 2 > buffer_.size())
                continue;
            buffer_[written++] = extremes_.first();
            buffer_[written++] = extremes_.second();
        }
    }

  private:
    uint32_t a_ = 0;
    BlockExtremes extremes_;
    std::vector<double> buffer_;
    Signal output_;
    const double* sourceData_ = nullptr;
    size_t sourceCount_ = 0;
};

} // namespace k7700
