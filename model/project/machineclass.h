#pragma once
// Two small value types that travel with project data: the machine class of
// a measuring place (machine group and foundation, packed into one byte,
// with the vibration-velocity zone boundaries of its group) and a table of
// complex values with one unit and one integer.

#include <complex>
#include <cstdint>
#include <vector>

#include "core/base/units.h"

namespace k7700
{

struct MachineClass {
    // group in bits 0 to 5, flexible in bit 6.
    uint8_t Pack() const;
    // A group above 4 is taken as 0.
    void Unpack(uint8_t packed);
    // Zone boundaries A/B, B/C and C/D in mm/s r.m.s.
    double LimitAB() const;
    double LimitBC() const;
    double LimitCD() const;

    uint8_t group = 0;    // 1 to 4; 0 none
    uint8_t flexible = 0; // 1 flexible foundation, 0 rigid
};

class ComplexTable
{
  public:
    // Frees all rows and makes `rows` empty ones.
    void Reset(size_t rows, const Unit& unit, int32_t value);
    // A row at or beyond the row count is ignored.
    void Append(size_t row, std::complex<double> value);
    // Largest magnitude of all values; 0.0 for none. An infinite part gives
    // infinity, a NaN magnitude never raises the maximum.
    double MaxMagnitude() const;
    void Clear() { rows_.clear(); }

    size_t RowCount() const { return rows_.size(); }
    const std::vector<std::complex<double>>& Row(size_t row) const { return rows_[row]; }
    const Unit& GetUnit() const { return unit_; }
    int32_t GetValue() const { return value_; }

  private:
    std::vector<std::vector<std::complex<double>>> rows_;
    Unit unit_;
    int32_t value_ = 0;
};

} // namespace k7700
