/*
 * Reduces a stream of samples one value at a time, without storing the block. Add accumulates into
 * the members and answers true on the value that closes a block, which is when the caller should
 * read the results, since the next Add starts overwriting the running extremes. A count of 0 is
 * what marks a new block, so clearing it is all that a restart needs.
 */
#include "core/base/blockenvelope.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace k7700
{

void BlockRange::Init(double length, double period, double scale)
{
    // Length 1.0 with period 0.3 gives blocks of 3; with n = 0 each value closes a block of its
    // own.
    n = static_cast<uint32_t>(length / period);
    count = 0;
    factor = scale;
}

bool BlockRange::Add(double value, uint8_t a, uint8_t b)
{
    if (count == 0) {
        minimum = maximum = value;
        flagA = a;
        flagB = b;
    } else {
        if (value < minimum)
            minimum = value;
        if (value > maximum)
            maximum = value;
        flagA |= a;
        flagB |= b;
    }
    if (++count < n)
        return false;
    minimum *= factor;
    maximum *= factor;
    if (minimum > maximum) // a negative factor reverses the order
        std::swap(minimum, maximum);
    count = 0;
    return true;
}

void BlockEnvelope::Init(uint32_t blockLength, int32_t envelopeMode)
{
    n = blockLength;
    mode = envelopeMode;
    count = 0;
}

bool BlockEnvelope::Add(double value, uint8_t a, uint8_t b)
{
    if (count == 0) {
        minimum = DBL_MAX;
        maximum = -DBL_MAX;
        sumPositive = sumOther = 0.0;
        countPositive = countOther = 0;
        flagA = flagB = 0;
    }
    // The strict comparisons keep the index of the first occurrence when an extreme repeats.
    if (value < minimum) {
        minimum = value;
        minIndex = count;
    }
    if (value > maximum) {
        maximum = value;
        maxIndex = count;
    }
    if (value > 0.0) {
        sumPositive += value * value;
        ++countPositive;
    } else {
        sumOther += value * value;
        ++countOther;
    }
    flagA |= a;
    flagB |= b;
    if (++count < n)
        return false;

    const bool maximumFirst = maxIndex <= minIndex;
    if (mode == 2) {
        first = maximumFirst ? maximum : minimum;
        second = maximumFirst ? minimum : maximum;
    } else {
        const double total = static_cast<double>(countPositive + countOther);
        // A block with one sign only gives the same value twice and avoids a division by a zero
        // count: -3, -3 gives -sqrt(18 / 2 * 0.5), about -2.12.
        if (sumPositive == 0.0) {
            first = second = -std::sqrt(sumOther / total * 0.5);
        } else if (sumOther == 0.0) {
            first = second = std::sqrt(sumPositive / total * 0.5);
        } else {
            const double positive = std::sqrt(sumPositive / countPositive);
            // Zeros count among the others and dilute this RMS: 4, 0, -4 gives 4 and -sqrt(16 /
            // 2), about -2.83.
            const double negative = -std::sqrt(sumOther / countOther);
            first = maximumFirst ? positive : negative;
            second = maximumFirst ? negative : positive;
        }
    }
    count = 0;
    return true;
}

} // namespace k7700
