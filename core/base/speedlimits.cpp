/*
 * Turns a machine's speed into vibration limits, splits spectrum energies into four fault
 * components, and rates the stored values against the limits as bytes. Results pass from step to
 * step through the packed record, not through shared state. The machine value must be in the
 * record before store_components, which caps the components with it. The limits and all values
 * must be there before update_severities, which has to run again whenever one of them changes.
 */
#include "core/base/speedlimits.h"

#include <algorithm>
#include <cmath>

#include "core/base/undef.h"
#include "core/io/packed.h"

namespace k7700
{

namespace
{

// One row applies up to and including its speed bound (per minute).
struct CurveRow {
    double slope;
    double offset;
    int32_t speedBound;
};

// Rows are searched in order, so the bounds must ascend. The sloped row nearly meets its flat
// neighbours: set 0 gives about 0.151 at 400 and 2.48 at 2300.
constexpr CurveRow kCurves[2][4] = {
    // Set 0: machine velocity, mm/s.
    {{0.0, 0.15, 400}, {0.001227, -0.34, 2300}, {0.0, 2.5, 12000}, {0.0, 2.5, 32760}},
    // Set 1: bearing acceleration, g.
    {{0.0, 0.15, 400}, {0.000204, 0.068, 7000}, {0.0, 1.5, 12000}, {0.0, 1.5, 32760}},
};

double load_double(const uint8_t* record, size_t offset)
{
    // Offsets such as 22 and 30 are not multiples of 8, so a double there can't be read through a
    // plain pointer.
    return packed::load<double>(record + offset);
}

void store_double(uint8_t* record, size_t offset, double value)
{
    packed::store(record + offset, value);
}

// Full scale is three times the limit, so the limit itself is 85.
uint8_t limit_severity(double value, double limit)
{
    return severity_byte(value, 3.0 * limit);
}

// A ratio scaled to 0..255 and truncated toward zero; never converts a
// value out of the byte's range.
uint8_t scale_to_byte(double ratio)
{
    const double r = ratio * 255.0;
    // The negated test also catches NaN, which would pass a plain r <= 0 check and reach the cast.
    if (!(r > 0.0))
        return 0;
    if (r > 255.0)
        return 255;
    return static_cast<uint8_t>(r);
}

} // namespace

double speed_class_limit(double speedPerMinute, int curveSet, double multiplier)
{
    const CurveRow* rows = kCurves[curveSet == 0 ? 0 : 1];
    // The last row is the fallback and its bound is never tested. At 1500 per minute set 0 picks
    // the second row: 0.001227 x 1500 - 0.34 = 1.5005, times the multiplier.
    const CurveRow* row = &rows[3];
    for (int i = 0; i < 3; ++i) {
        if (static_cast<double>(rows[i].speedBound) >= speedPerMinute) {
            row = &rows[i];
            break;
        }
    }
    return (row->slope * speedPerMinute + row->offset) * multiplier;
}

void set_speed_limits_only(uint8_t* record, double speedPerMinute, double machineMultiplier,
                           double bearingMultiplier)
{
    store_double(record, MerolField::kMachineLimit, speed_class_limit(speedPerMinute, 0, machineMultiplier));
    store_double(record, MerolField::kBearingLimit, speed_class_limit(speedPerMinute, 1, bearingMultiplier));
}

void set_speed_limits(uint8_t* record, double speedPerMinute, double machineMultiplier,
                      double bearingMultiplier)
{
    set_speed_limits_only(record, speedPerMinute, machineMultiplier, bearingMultiplier);
    // Must follow the storing of the limits, because the severities are computed from the limits
    // in the record.
    update_severities(record);
}

void update_severities(uint8_t* record)
{
    const double machineLimit = load_double(record, MerolField::kMachineLimit);
    const double bearingLimit = load_double(record, MerolField::kBearingLimit);
    struct Row {
        size_t value, limit, severity;
    };
    static constexpr Row kRows[] = {
        {MerolField::kMachineValue, MerolField::kMachineLimit, MerolField::kMachineSeverity},
        {MerolField::kBearingValue, MerolField::kBearingLimit, MerolField::kBearingSeverity},
        {MerolField::kUnbalanceValue, MerolField::kMachineLimit, MerolField::kUnbalanceSeverity},
        {MerolField::kMisalignValue, MerolField::kMachineLimit, MerolField::kMisalignSeverity},
        {MerolField::kLoosenessValue, MerolField::kMachineLimit, MerolField::kLoosenessSeverity},
        {MerolField::kOtherValue, MerolField::kMachineLimit, MerolField::kOtherSeverity},
    };
    for (const Row& row : kRows) {
        // Only the bearing row has its own limit; the four components are rated against the
        // machine limit.
        const double limit = row.limit == MerolField::kMachineLimit ? machineLimit : bearingLimit;
        record[row.severity] = limit_severity(load_double(record, row.value), limit);
    }
}

void split_components(double e1, double e2, double e3, double total, double& unbalance, double& misalignment,
                      double& looseness, double& other)
{
    const double s = e2 + e3;
    const double t = e1 + s;
    // The inputs are energies, so amplitude ratios appear squared: 2/3 becomes 4/9 and 1/3 becomes
    // 1/9.
    const bool p = e1 * 4.0 / 9.0 >= e2; // 2x amplitude at most two thirds of 1x
    const bool q = e1 / 9.0 > s;         // 1x amplitude above three times the higher ones
    const bool r = e2 > e1;

    // Energies 9, 0.5 and 0.25 set p and q, so unbalance takes the whole 9.75 and the next two get
    // 0.
    if (p && q)
        unbalance = t;
    else if (r)
        unbalance = 0.0;
    else if (q)
        unbalance = e1 - s / 9.0;
    else
        unbalance = e1;
    if (unbalance < 0.0)
        unbalance = 0.0;

    // A dominant e2 claims everything: 4, 9 and 1 give misalignment 14, with unbalance and
    // looseness 0.
    if (r)
        misalignment = t;
    else if (p)
        misalignment = 0.0;
    else
        misalignment = s;

    // Components may overlap: 9, 1 and 3 give unbalance 9 and looseness 13, more than the 13 put
    // in.
    looseness = (!q && !r) ? t : 0.0;
    other = std::max(0.0, total - t);
}

void store_components(double e1, double e2, double e3, double total, uint8_t* record)
{
    double energies[4];
    split_components(e1, e2, e3, total, energies[0], energies[1], energies[2], energies[3]);
    const double machine = load_double(record, MerolField::kMachineValue);
    static constexpr size_t kOffsets[4] = {MerolField::kUnbalanceValue, MerolField::kMisalignValue,
                                           MerolField::kLoosenessValue, MerolField::kOtherValue};
    // The root turns energy back into amplitude. The severities stay as they were until
    // update_severities runs.
    for (int i = 0; i < 4; ++i)
        store_double(record, kOffsets[i], std::min(std::sqrt(energies[i]), machine));
}

void component_shares(const uint8_t* record, double& unbalance, double& misalignment, double& looseness,
                      double& other)
{
    const double c1 = load_double(record, MerolField::kUnbalanceValue);
    const double c2 = load_double(record, MerolField::kMisalignValue);
    const double c3 = load_double(record, MerolField::kLoosenessValue);
    const double c4 = load_double(record, MerolField::kOtherValue);
    const double sum = c1 + c2 + c3 + c4;
    // A record without components (a machine at rest, or no reading yet)
    // has no shares rather than shares that are not numbers.
    if (!(sum > 0.0) || !std::isfinite(sum)) {
        unbalance = misalignment = looseness = other = 0.0;
        return;
    }
    unbalance = 100.0 * c1 / sum;
    misalignment = 100.0 * c2 / sum;
    looseness = 100.0 * c3 / sum;
    // Taking the remainder makes the shares add up to 100, and the clamp stops rounding from
    // leaving a tiny negative share.
    other = std::max(0.0, 100.0 - unbalance - misalignment - looseness);
}

uint8_t severity_byte(double x, double y)
{
    // With y zero, a positive x gives infinity and so 255, while 0 / 0 is NaN and gives 0.
    return scale_to_byte(x / y);
}

double byte_to_percent(uint8_t byte)
{
    return byte * 100.0 / 255.0;
}

uint8_t percent_to_byte(double percent)
{
    // Tested before scaling, since an infinite percentage would otherwise become 255.
    if (is_undef(percent))
        return 0;
    // Truncation makes the round trip lossy: 50 percent is 127.5, stored as 127, which reads back
    // as about 49.8.
    return scale_to_byte(percent / 100.0);
}

} // namespace k7700
