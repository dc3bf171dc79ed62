#pragma once
// Conversions between units: the linear relation of two units, conversions
// across time integrations (displacement, velocity, acceleration), the value
// converters that honour the no-value sentinel and the detection kind
// (1 peak, 2 peak-to-peak, 3 RMS), the amplitude-and-phase converter, values
// with units, and prefix rounding for texts.
//
// Units are passed by pointer. A converter that fails while writing a result
// writes the no-value sentinel, so that a display shows no value rather than
// a wrong one. Only the functions documented to throw do so, with
// std::runtime_error.

#include <cstdint>
#include <iosfwd>
#include <utility>
#include <vector>

#include "core/base/units.h"
#include "platform/sys/cstring.h"

namespace Json
{
class Value;
} // namespace Json

namespace k7700
{

class Stream;

// ------------------------------------------------------ relations of units

// value_in_target = factor x value_in_source + offset. Succeeds only for two
// units of the same non-zero quantity (two user-defined units only with
// byte-equal names, factor 1, offset 0). Sets factor 1, offset 0 first.
bool unit_conversion(const Unit* source, const Unit* target, double& factor, double& offset);
// As unit_conversion, and also across up to two integrations (count 1, 2) or
// differentiations (count -1, -2) of displacement, velocity and acceleration.
bool unit_conversion_ex(const Unit* source, const Unit* target, double& factor, double& offset,
                        int& integrations);
bool unit_factor(const Unit* source, const Unit* target, double& factor);
// The factor of unit_conversion_ex (integration count ignored), or 1.
double unit_factor_or_one(const Unit* source, const Unit* target);
bool units_convertible(const Unit* source, const Unit* target, bool allowIntegration,
                       bool allowDifferentiation);
// 0 (same quantity, unrelated, or a null unit), 1, 2, -1 or -2.
int unit_relation(const Unit* source, const Unit* target);

// --------------------------------------------------------- value converters

// A no-value input stays the sentinel (true); a null kind: false, unchanged.
bool convert_detection(double& value, const int* detectSource, const int* detectTarget);
// Units without integration, then the detection kinds (null: no change).
// A failed unit conversion still applies the detection conversion and
// answers false.
bool convert_in_place(double& value, const Unit* source, const Unit* target, const int* detectSource,
                      const int* detectTarget);
// As convert_in_place into `result`; a failed unit conversion writes the
// sentinel.
bool convert_value_opt(double value, double& result, const Unit* source, const Unit* target,
                       const int* detectSource, const int* detectTarget);
// convert_in_place without a detection change; throws "Error while
// recalculating value." on failure.
double convert_value(double value, const Unit* source, const Unit* target);
// An amplitude with its phase (degrees) at a frequency: units (with up to
// two integrations at the frequency), frequency units and detection kinds.
// Every pointer must be given, else the outputs copy the inputs (false). A
// failure writes the sentinel into all three outputs (false).
bool convert_amp_phase(double amplitude, double phase, double frequency, double& amplitudeOut,
                       double& phaseOut, double& frequencyOut, const Unit* source, const Unit* target,
                       const Unit* frequencySource, const Unit* frequencyTarget, const int* detectSource,
                       const int* detectTarget, bool anglesAgainstRotation);
// convert_amp_phase at `frequencyHz` with phase 0, RMS to RMS; throws
// "Error while recalculating amplitude." on failure.
double convert_amplitude(double amplitude, double frequencyHz, const Unit* source, const Unit* target);

// A fixed unit_conversion for many values (text exports).
class UnitConverter
{
  public:
    // Throws "unit conversion error" on failure when asked to, else keeps
    // factor 1 and offset 0.
    UnitConverter(const Unit& source, const Unit& target, bool throwOnFailure);
    double Convert(double value) const { return factor_ * value + offset_; }
    double factor() const { return factor_; }
    double offset() const { return offset_; }
    const Unit& source() const { return source_; }
    const Unit& target() const { return target_; }

  private:
    double factor_ = 1.0;
    double offset_ = 0.0;
    Unit source_;
    Unit target_;
};

// ------------------------------------------------------ values with units

class ValueWithUnit
{
  public:
    ValueWithUnit() = default;
    ValueWithUnit(double value, const Unit& unit) : value_(value), unit_(unit) {}

    void Set(double value, const Unit& unit)
    {
        value_ = value;
        unit_ = unit;
    }
    void Reset() { *this = ValueWithUnit(); }
    double GetValue() const { return value_; }
    const Unit& GetUnit() const { return unit_; }
    bool HasUnit() const { return unit_.id != UNIT_NONE; }
    bool IsAbove(double x) const { return HasUnit() && value_ > x; }

    // Values equal (two NaNs count as equal) and units equal.
    bool operator==(const ValueWithUnit& other) const;
    bool operator!=(const ValueWithUnit& other) const { return !(*this == other); }

    // The same quantity only (no integration); throws "unit conversion
    // error". The no-value sentinel stays the sentinel.
    ValueWithUnit ConvertTo(const Unit& target) const;
    // As ConvertTo; across a surface speed and a rotation frequency through
    // the diameter when the units do not convert directly. Throws
    // "undefined diameter" when the diameter has no unit or is not above 0.
    ValueWithUnit ConvertWithDiameter(const Unit& target, const ValueWithUnit& diameter) const;

    // The value by format_value, a blank, the unit's text.
    CString ToText(int digits, bool stripZeros, bool engineering, bool moreDecimals) const;

    // 48-byte block: size, value, the unit's own block.
    bool Save(Stream& stream) const;
    bool Load(Stream& stream);
    static constexpr uint32_t StoredSize() { return 48; }

    // {"value", "unit"}.
    void ToJson(Json::Value& value) const;
    // False when "unit" is absent, else the unit's FromJson.
    bool FromJson(const Json::Value& value);

  private:
    double value_ = 0.0;
    Unit unit_;
};

// A detected frequency in hertz; 0 without a unit, below 0 or when it does
// not convert to hertz.
double hertz_or_zero(const ValueWithUnit& value);

// --------------------------------------------------- prefixes for texts

// Rounds to `digits` significant digits and picks, from prefix indices
// ordered from the smallest factor up, the last whose factor the value
// reaches (the first when the list starts above it, 4 for an empty list).
// Answers the value divided by that prefix's factor, and the index.
std::pair<double, int32_t> round_with_prefix(double value, int digits, const std::vector<int32_t>& prefixes);
// A duration in seconds as value, tab, blank, prefix and "s" (ns to s).
void duration_text(std::wostream& out, double seconds, int digits);

} // namespace k7700
