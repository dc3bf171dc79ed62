/*
 * Builds stored records with zeroed arrays of one common length, and supplies the running averages
 * and in-place sign and phase changes for measured values.
 */
#include "modules/owx/owxrecord.h"

#include <cmath>

namespace owx
{

Record::Record(unsigned channels, unsigned arrays, unsigned values)
    : sensors_(channels, k7700::Sensor::Default()), arrays_(arrays, std::vector<double>(values, 0.0))
{
}

unsigned Record::GetValueCount() const
{
    return arrays_.empty() ? 0 : static_cast<unsigned>(arrays_.front().size());
}

const double* Record::GetArray(unsigned i) const
{
    return i < arrays_.size() ? arrays_[i].data() : nullptr;
}

double* Record::GetArrayForWrite(unsigned i)
{
    return i < arrays_.size() ? arrays_[i].data() : nullptr;
}

// `n` counts the new value: n = 1 gives |value|, whatever the old average; it must not be 0.
double AverageRms(double average, double value, uint32_t n)
{
    return std::sqrt(((n - 1.0) * average * average + value * value) / n);
}

double AverageLinear(double average, double value, uint32_t n)
{
    return ((n - 1.0) * average + value) / n;
}

void NegateValues(double* first, double* last)
{
    for (; first != last; ++first)
        *first = -*first;
}

// Phases in (-180, 180] stay in that range: 0 becomes 180, 180 becomes 0.
void ShiftPhase180(double* first, double* last)
{
    for (; first != last; ++first)
        *first += *first > 0.0 ? -180.0 : 180.0;
}

} // namespace owx
