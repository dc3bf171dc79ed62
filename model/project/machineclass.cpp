/*
 * Looks up vibration zone limits for a machine class, packs that class into one byte, and finds
 * the largest magnitude in rows of complex values. The three limit methods share one lookup by
 * group and foundation. Append can store values only after Reset has made the rows.
 */
#include "model/project/machineclass.h"

#include <cmath>
#include <limits>

namespace k7700
{

namespace
{

constexpr uint8_t kGroupMask = 0x3F;
constexpr uint8_t kFlexibleBit = 0x40;

struct Zones {
    double ab, bc, cd;
};

// Groups 1 and 3 (large machines) and the rest, rigid and flexible.
constexpr Zones kLargeRigid{2.3, 4.5, 7.1};
constexpr Zones kLargeFlexible{3.5, 7.1, 11.0};
constexpr Zones kSmallRigid{1.4, 2.8, 4.5};
constexpr Zones kSmallFlexible{2.3, 4.5, 7.1};

const Zones& zones(const MachineClass& c)
{
    // Any group other than 1 and 3, including 0 for none, gets the small-machine limits.
    const bool large = c.group == 1 || c.group == 3;
    if (large)
        return c.flexible ? kLargeFlexible : kLargeRigid;
    return c.flexible ? kSmallFlexible : kSmallRigid;
}

double magnitude(std::complex<double> v)
{
    // Infinity is tested before NaN, so a value with one infinite and one NaN part counts as
    // infinite.
    if (std::isinf(v.real()) || std::isinf(v.imag()))
        return std::numeric_limits<double>::infinity();
    if (std::isnan(v.real()))
        return v.real();
    if (std::isnan(v.imag()))
        return v.imag();
    return std::hypot(v.real(), v.imag());
}

} // namespace

uint8_t MachineClass::Pack() const
{
    // Group 3 on a flexible foundation gives 0x03 | 0x40 = 0x43; the mask keeps higher group bits
    // out of the flexible bit.
    return static_cast<uint8_t>((group & kGroupMask) | (flexible ? kFlexibleBit : 0));
}

void MachineClass::Unpack(uint8_t packed)
{
    group = packed & kGroupMask;
    // 0x45 holds group 5, so group becomes 0 while flexible still becomes 1.
    if (group > 4)
        group = 0;
    flexible = (packed & kFlexibleBit) ? 1 : 0;
}

double MachineClass::LimitAB() const
{
    return zones(*this).ab;
}

double MachineClass::LimitBC() const
{
    return zones(*this).bc;
}

double MachineClass::LimitCD() const
{
    return zones(*this).cd;
}

void ComplexTable::Reset(size_t rows, const Unit& unit, int32_t value)
{
    rows_.assign(rows, {});
    unit_ = unit;
    value_ = value;
}

void ComplexTable::Append(size_t row, std::complex<double> value)
{
    if (row < rows_.size())
        rows_[row].push_back(value);
}

double ComplexTable::MaxMagnitude() const
{
    double largest = 0.0;
    for (const auto& row : rows_) {
        for (std::complex<double> v : row) {
            const double m = magnitude(v);
            if (m > largest)
                largest = m;
        }
    }
    return largest;
}

} // namespace k7700
