/*
 * Converts numbers between units through a linear relation built from the unit table, and relates
 * displacement, velocity and acceleration by a count of time integrations. The converters of plain
 * values take factor, offset and count from unit_conversion_ex and refuse a count other than 0,
 * because they know no frequency; convert_amp_phase passes the count on to integrate_amp_phase
 * instead. UnitConverter and ValueWithUnit build on unit_conversion, which stays within one
 * quantity. Failure is reported in different ways, by a false return, a written sentinel or a
 * thrown runtime_error, so callers must not swap one converter for another unchecked.
 */
#include "core/base/unitconv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include "core/base/ampphase.h"
#include "core/base/json.h"
#include "core/base/numeric.h"
#include "core/base/textconv.h"
#include "core/base/undef.h"
#include "core/io/block.h"
#include "core/io/stream.h"

namespace k7700
{

namespace
{

constexpr double kPi = 3.141592653589793;
constexpr int kRms = 3;

bool same_user_name(const Unit& a, const Unit& b)
{
    return std::strncmp(a.name, b.name, Unit::kNameSize) == 0;
}

int32_t quantity_of_id(int32_t id)
{
    // The integral and derivative columns of a row hold unit ids, so relations are tested through
    // the quantity of the id they name. A target matches whichever unit of that quantity it uses.
    return unit_info(id).quantity;
}

// The prefixed linear relation of two rows: step 4 of every conversion.
void linear_relation(const Unit& source, const Unit& target, double& factor, double& offset)
{
    const double ps = prefix_factor(source.prefix);
    const double pt = prefix_factor(target.prefix);
    const UnitInfo& s = unit_info(source.id);
    const UnitInfo& t = unit_info(target.id);
    // A row maps the base value to factor x base + offset, and a prefixed number is that divided
    // by the prefix factor. Without prefixes, a source row of 1.8 and 32 and a target row of 1 and
    // 0 give factor 0.5556 and offset -17.78, so 68 becomes 20.
    factor = (ps / pt) * (t.factor / s.factor);
    offset = t.offset / pt - factor * s.offset / ps;
}

// The integration count from the source's quantity to `qt`, 0 when none
// leads there. Checked in the order 1, -1, 2, -2.
int integration_count(const Unit& source, int32_t qt)
{
    const UnitInfo& row = unit_info(source.id);
    if (row.integral != 0 && quantity_of_id(row.integral) == qt)
        return 1;
    if (row.derivative != 0 && quantity_of_id(row.derivative) == qt)
        return -1;
    // This lookup runs with id 0 when the row has no integral, so its result may count only
    // together with the test of row.integral below. The derivative side works the same way.
    const int32_t integral2 = unit_info(row.integral).integral;
    if (row.integral != 0 && integral2 != 0 && quantity_of_id(integral2) == qt)
        return 2;
    const int32_t derivative2 = unit_info(row.derivative).derivative;
    if (row.derivative != 0 && derivative2 != 0 && quantity_of_id(derivative2) == qt)
        return -2;
    return 0;
}

void write_undef(double& a, double& b, double& c)
{
    set_undef(a);
    set_undef(b);
    set_undef(c);
}

} // namespace

bool unit_conversion(const Unit* source, const Unit* target, double& factor, double& offset)
{
    factor = 1.0;
    offset = 0.0;
    if (source == nullptr || target == nullptr)
        return false;
    const int32_t qs = source->GetQuantityClass();
    const int32_t qt = target->GetQuantityClass();
    if (qs == QUANTITY_NONE || qt == QUANTITY_NONE)
        return false;
    // User-defined units are matched by their name bytes alone, while Unit's operator== also
    // compares the code page. Factor 1 and offset 0 from above remain the answer.
    if (qs == QUANTITY_USER)
        return qt == QUANTITY_USER && same_user_name(*source, *target);
    if (qs != qt)
        return false;
    linear_relation(*source, *target, factor, offset);
    return true;
}

bool unit_conversion_ex(const Unit* source, const Unit* target, double& factor, double& offset,
                        int& integrations)
{
    factor = 1.0;
    offset = 0.0;
    integrations = 0;
    if (source == nullptr || target == nullptr)
        return false;
    const int32_t qs = source->GetQuantityClass();
    const int32_t qt = target->GetQuantityClass();
    if (qs == QUANTITY_NONE || qt == QUANTITY_NONE)
        return false;
    if (qs == QUANTITY_USER)
        return qt == QUANTITY_USER && same_user_name(*source, *target);
    if (qs != qt) {
        integrations = integration_count(*source, qt);
        if (integrations == 0)
            return false;
    }
    // Across quantities the factor still comes from the two rows alone, so the rows of related
    // quantities must use matching bases. The step in time itself is not in the factor; the caller
    // must carry it out from `integrations`.
    linear_relation(*source, *target, factor, offset);
    return true;
}

bool unit_factor(const Unit* source, const Unit* target, double& factor)
{
    double offset = 0.0;
    return unit_conversion(source, target, factor, offset);
}

double unit_factor_or_one(const Unit* source, const Unit* target)
{
    double factor = 1.0;
    double offset = 0.0;
    int integrations = 0;
    // Both the offset and the integration count are dropped here, so the factor alone does not
    // convert units with different zero points or different quantities.
    if (!unit_conversion_ex(source, target, factor, offset, integrations))
        return 1.0;
    return factor;
}

bool units_convertible(const Unit* source, const Unit* target, bool allowIntegration,
                       bool allowDifferentiation)
{
    if (source == nullptr || target == nullptr)
        return false;
    const int32_t qs = source->GetQuantityClass();
    const int32_t qt = target->GetQuantityClass();
    if (qs == QUANTITY_NONE || qt == QUANTITY_NONE)
        return false;
    if (qs == QUANTITY_USER && qt == QUANTITY_USER && same_user_name(*source, *target))
        return true;
    // Equal quantities suffice for table units. Two user-defined units get here only with
    // different names, and those do not convert.
    if (qs == qt)
        return qs != QUANTITY_USER;
    const UnitInfo& row = unit_info(source->id);
    if (allowIntegration && row.integral != 0) {
        if (quantity_of_id(row.integral) == qt)
            return true;
        const int32_t integral2 = unit_info(row.integral).integral;
        if (integral2 != 0 && quantity_of_id(integral2) == qt)
            return true;
    }
    if (allowDifferentiation && row.derivative != 0) {
        if (quantity_of_id(row.derivative) == qt)
            return true;
        const int32_t derivative2 = unit_info(row.derivative).derivative;
        if (derivative2 != 0 && quantity_of_id(derivative2) == qt)
            return true;
    }
    return false;
}

int unit_relation(const Unit* source, const Unit* target)
{
    if (source == nullptr || target == nullptr)
        return 0;
    const int32_t qt = target->GetQuantityClass();
    // Units of the same quantity answer 0 just as unrelated ones do, so 0 cannot serve as a test
    // for convertibility.
    if (source->GetQuantityClass() == qt)
        return 0;
    const UnitInfo& row = unit_info(source->id);
    const int32_t integral2 = unit_info(row.integral).integral;
    const int32_t derivative2 = unit_info(row.derivative).derivative;
    if (row.integral != 0 && quantity_of_id(row.integral) == qt)
        return 1;
    if (row.integral != 0 && integral2 != 0 && quantity_of_id(integral2) == qt)
        return 2;
    if (row.derivative != 0 && quantity_of_id(row.derivative) == qt)
        return -1;
    if (row.derivative != 0 && derivative2 != 0 && quantity_of_id(derivative2) == qt)
        return -2;
    return 0;
}

bool convert_detection(double& value, const int* detectSource, const int* detectTarget)
{
    if (is_undef(value)) {
        // Rewrites the other forms that is_undef accepts, such as the widened largest float, to
        // the one sentinel DBL_MAX.
        set_undef(value);
        return true;
    }
    if (detectSource == nullptr || detectTarget == nullptr)
        return false;
    value *= detect_type_factor(*detectSource, *detectTarget);
    return true;
}

bool convert_in_place(double& value, const Unit* source, const Unit* target, const int* detectSource,
                      const int* detectTarget)
{
    if (source == nullptr || target == nullptr)
        return false;
    // Tested before the units are compared, so a missing value succeeds even between units that do
    // not convert.
    if (is_undef(value))
        return true;
    // Equal units skip the relation, which also lets units without a quantity pass;
    // unit_conversion_ex would refuse them.
    if (*source != *target) {
        double factor = 1.0;
        double offset = 0.0;
        int integrations = 0;
        if (!unit_conversion_ex(source, target, factor, offset, integrations) || integrations != 0) {
            convert_detection(value, detectSource, detectTarget);
            return false;
        }
        value = factor * value + offset;
    }
    convert_detection(value, detectSource, detectTarget);
    return true;
}

bool convert_value_opt(double value, double& result, const Unit* source, const Unit* target,
                       const int* detectSource, const int* detectTarget)
{
    if (source == nullptr || target == nullptr) {
        result = value;
        return false;
    }
    if (is_undef(value)) {
        set_undef(result);
        return true;
    }
    double y = value;
    if (*source != *target) {
        double factor = 1.0;
        double offset = 0.0;
        int integrations = 0;
        if (!unit_conversion_ex(source, target, factor, offset, integrations) || integrations != 0) {
            // Unlike convert_in_place, a failure here ends without the detection step, since there
            // is no longer a value to scale.
            set_undef(result);
            return false;
        }
        y = factor * value + offset;
    }
    result = y;
    convert_detection(result, detectSource, detectTarget);
    return true;
}

double convert_value(double value, const Unit* source, const Unit* target)
{
    const int rms = kRms;
    // `value` is the function's own copy, so the caller's number stays unchanged even if this
    // throws. A null unit throws as well.
    if (!convert_in_place(value, source, target, &rms, &rms))
        throw std::runtime_error("Error while recalculating value.");
    return value;
}

bool convert_amp_phase(double amplitude, double phase, double frequency, double& amplitudeOut,
                       double& phaseOut, double& frequencyOut, const Unit* source, const Unit* target,
                       const Unit* frequencySource, const Unit* frequencyTarget, const int* detectSource,
                       const int* detectTarget, bool anglesAgainstRotation)
{
    // The outputs are filled before the pointers are checked, so that a call with a null pointer
    // still leaves them equal to the inputs.
    amplitudeOut = amplitude;
    phaseOut = phase;
    frequencyOut = frequency;
    if (source == nullptr || target == nullptr || frequencySource == nullptr || frequencyTarget == nullptr ||
        detectSource == nullptr || detectTarget == nullptr)
        return false;
    if (*source == *target && *frequencySource == *frequencyTarget && *detectSource == *detectTarget)
        return true;

    // The frequency is converted first because it is needed whatever the amplitude's units are. A
    // missing frequency passes as the sentinel and causes failure only if an integration follows.
    if (!convert_value_opt(frequency, frequencyOut, frequencySource, frequencyTarget, nullptr, nullptr)) {
        write_undef(amplitudeOut, phaseOut, frequencyOut);
        return false;
    }
    // With equal units only the detection kind, the frequency unit or both differ; the phase is
    // left as it came in.
    if (*source == *target) {
        convert_detection(amplitudeOut, detectSource, detectTarget);
        return true;
    }

    double factor = 1.0;
    double offset = 0.0;
    int integrations = 0;
    if (!unit_conversion_ex(source, target, factor, offset, integrations)) {
        write_undef(amplitudeOut, phaseOut, frequencyOut);
        return false;
    }
    // An amplitude is a difference of values: the offset never applies.
    if (!is_undef(amplitudeOut))
        amplitudeOut = amplitude * factor;
    // Must also run for a missing amplitude, which the factor step skipped: it brings the sentinel
    // to its one form.
    convert_detection(amplitudeOut, detectSource, detectTarget);
    if (integrations == 0)
        return true;

    double hz = 0.0;
    // The integration needs hertz, whatever unit the caller wants back, so the input frequency is
    // converted a second time. 50 Hz gives an angular frequency of about 314.16 per second. Zero,
    // negative and missing frequencies are refused before that.
    if (!is_defined_positive(frequency) ||
        !convert_value_opt(frequency, hz, frequencySource, &units::Hz, nullptr, nullptr) ||
        !integrate_amp_phase(&amplitudeOut, &phaseOut, 2.0 * kPi * hz, integrations, anglesAgainstRotation)) {
        // The amplitude is already scaled and the frequency converted at this point; all three are
        // overwritten so that no half-converted result remains.
        write_undef(amplitudeOut, phaseOut, frequencyOut);
        return false;
    }
    return true;
}

double convert_amplitude(double amplitude, double frequencyHz, const Unit* source, const Unit* target)
{
    const int rms = kRms;
    double amplitudeOut = 0.0;
    double phaseOut = 0.0;
    double frequencyOut = 0.0;
    // The frequency matters only when the units differ by an integration. Between units of one
    // quantity, 0 is accepted.
    if (!convert_amp_phase(amplitude, 0.0, frequencyHz, amplitudeOut, phaseOut, frequencyOut, source, target,
                           &units::Hz, &units::Hz, &rms, &rms, false))
        throw std::runtime_error("Error while recalculating amplitude.");
    return amplitudeOut;
}

UnitConverter::UnitConverter(const Unit& source, const Unit& target, bool throwOnFailure)
    : source_(source), target_(target)
{
    if (unit_conversion(&source, &target, factor_, offset_))
        return;
    // Without the throw, a failed pair becomes an identity converter, and the factors do not tell
    // it from a real relation of 1 and 0. A caller that must know has to ask for the exception.
    factor_ = 1.0;
    offset_ = 0.0;
    if (throwOnFailure)
        throw std::runtime_error("unit conversion error");
}

bool ValueWithUnit::operator==(const ValueWithUnit& other) const
{
    return is_equal_or_nan(value_, other.value_) && unit_ == other.unit_;
}

double hertz_or_zero(const ValueWithUnit& value)
{
    if (!value.HasUnit())
        return 0.0;
    try {
        // Negative frequencies are raised to 0, and the exception of an inconvertible unit ends in
        // the handler as 0 too.
        return std::max(value.ConvertTo(units::Hz).GetValue(), 0.0);
    } catch (const std::exception&) {
        return 0.0;
    }
}

ValueWithUnit ValueWithUnit::ConvertTo(const Unit& target) const
{
    // Equal units return a copy at once, so a value without a unit can be converted to no unit,
    // which unit_conversion would refuse.
    if (unit_ == target)
        return *this;
    double factor = 1.0;
    double offset = 0.0;
    if (!unit_conversion(&unit_, &target, factor, offset))
        throw std::runtime_error("unit conversion error");
    // Checked after the relation: a missing value between incompatible units still throws, unlike
    // in convert_in_place.
    if (is_undef(value_))
        return ValueWithUnit(undef_value(), target);
    return ValueWithUnit(factor * value_ + offset, target);
}

ValueWithUnit ValueWithUnit::ConvertWithDiameter(const Unit& target, const ValueWithUnit& diameter) const
{
    try {
        return ConvertTo(target);
    } catch (const std::runtime_error&) {
        // Not the same quantity: try through the diameter below.
    }
    // Reached only when the direct conversion failed, so callers may pass an empty diameter as
    // long as the units convert directly.
    if (!diameter.IsAbove(0.0))
        throw std::runtime_error("undefined diameter");
    const double d = diameter.ConvertTo(units::m).GetValue();
    try {
        // This value as a surface speed: the rotation frequency of the shaft.
        const double v = ConvertTo(units::m_s).GetValue();
        // Speed is pi x diameter x frequency: 3.1416 m/s on a 0.5 m shaft gives 2 Hz. If the
        // target does not convert from hertz, this throws into the handler below and the other
        // direction is tried.
        return ValueWithUnit(v / (d * kPi), units::Hz).ConvertTo(target);
    } catch (const std::runtime_error&) {
        // Not a speed: read it as a rotation frequency below.
    }
    // Nothing catches these last conversions, so a value that is neither speed nor frequency
    // leaves with "unit conversion error".
    const double f = ConvertTo(units::Hz).GetValue();
    return ValueWithUnit(d * kPi * f, units::m_s).ConvertTo(target);
}

CString ValueWithUnit::ToText(int digits, bool stripZeros, bool engineering, bool moreDecimals) const
{
    CString number;
    format_value(number, value_, digits, stripZeros, engineering, moreDecimals);
    return CString(number.str() + L" " + unit_.ToString());
}

bool ValueWithUnit::Save(Stream& stream) const
{
    BlockWriter writer;
    if (!writer.Begin(stream, StoredSize()))
        return false;
    // Load reads back in this order and through the matching calls, so both must change together.
    if (!writer.WriteInt64(value_) || !unit_.Save(stream))
        return false;
    return writer.End();
}

bool ValueWithUnit::Load(Stream& stream)
{
    // Clears first, so a block that cannot be opened leaves 0 without a unit rather than the old
    // value.
    Reset();
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    if (!reader.ReadInt64(value_) || !read_unit_in_block(reader, unit_))
        return false;
    return reader.End();
}

void ValueWithUnit::ToJson(Json::Value& value) const
{
    json_set(value["value"], value_);
    json_put_object(value, "unit", unit_);
}

bool ValueWithUnit::FromJson(const Json::Value& value)
{
    // A missing "value" keeps the current number, and the number is already replaced when a
    // missing "unit" makes this return false.
    if (const Json::Value* member = json_find(value, "value"))
        json_get(*member, value_);
    const Json::Value* unit = json_find(value, "unit");
    if (unit == nullptr)
        return false;
    return unit_.FromJson(*unit);
}

std::pair<double, int32_t> round_with_prefix(double value, int digits, const std::vector<int32_t>& prefixes)
{
    // Zero has no logarithm and is kept out. For 0.0012345 and 3 digits, n is 3 + 3 - 1 = 5, and
    // the value becomes 123 / 100000 = 0.00123.
    if (value != 0.0 && std::isfinite(value)) {
        const int n = digits - static_cast<int>(std::floor(std::log10(std::fabs(value)))) - 1;
        // For extremely small values the power overflows to infinity; the rounding is then
        // skipped, as it would yield NaN.
        const double power = std::pow(10.0, n);
        if (std::isfinite(power))
            value = std::round(value * power) / power;
    }
    int32_t chosen = prefixes.empty() ? kNoPrefix : prefixes.front();
    // The prefix is chosen after rounding, so 0.0009996 with 3 digits becomes 0.001 and can reach
    // a factor of 0.001. The search stops at the first factor not reached, hence the rising order;
    // zero and negative values stay with the first prefix.
    for (size_t i = 1; i < prefixes.size(); ++i) {
        if (value < prefix_factor(prefixes[i]))
            break;
        chosen = prefixes[i];
    }
    return {value / prefix_factor(chosen), chosen};
}

void duration_text(std::wostream& out, double seconds, int digits)
{
    // The list ends at no prefix, so long durations stay in plain seconds.
    const auto [value, prefix] = round_with_prefix(seconds, digits, {7, 6, 5, kNoPrefix});
    CString number;
    format_value(number, value, digits, true, true, true);
    out << number.str() << L"\t " << prefix_info(prefix).symbol << L"s";
}

} // namespace k7700
