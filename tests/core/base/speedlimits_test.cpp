// The speed-dependent limit curves at and around their row bounds, the
// severity bytes of a Merol result record against them, the split of
// harmonic energies into fault components, and the byte conversions.

#include "core/base/speedlimits.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "core/base/undef.h"
#include "core/io/packed.h"

namespace
{

using k7700::MerolField;

struct CurveCase {
    double speed;
    int set;
    double multiplier;
    double limit;
};

TEST(SpeedClassLimit, RowsApplyUpToAndIncludingTheirBound)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const CurveCase cases[] = {
        {0.0, 0, 1.0, 0.15},      {400.0, 0, 1.0, 0.15},    {401.0, 0, 1.0, 0.001227 * 401 - 0.34},
        {1500.0, 0, 1.0, 1.5005}, {2300.0, 0, 1.0, 2.4821}, {2301.0, 0, 1.0, 2.5},
        {40000.0, 0, 2.0, 5.0},   {400.0, 1, 1.0, 0.15},    {401.0, 1, 1.0, 0.000204 * 401 + 0.068},
        {7000.0, 1, 1.0, 1.496},  {7001.0, 1, 1.0, 1.5},    {12000.0, 1, 3.0, 4.5},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " set " << c.set);
        EXPECT_NEAR(k7700::speed_class_limit(c.speed, c.set, c.multiplier), c.limit, 1e-12);
    }
    // A speed that is not a number passes every bound to the last row, whose
    // slope 0 times NaN leaves no limit.
    EXPECT_TRUE(std::isnan(k7700::speed_class_limit(nan, 0, 1.0)));
}

class MerolRecord : public testing::Test
{
  protected:
    void Put(size_t offset, double value) { k7700::packed::store(record.data() + offset, value); }
    double Get(size_t offset) const { return k7700::packed::load<double>(record.data() + offset); }

    std::array<uint8_t, 79> record{};
};

TEST_F(MerolRecord, LimitsAndSeveritiesFollowTheSpeed)
{
    Put(MerolField::kMachineValue, 3.0 * 2.5); // three times the machine limit
    Put(MerolField::kBearingValue, 0.5 * 1.5); // half the bearing limit
    Put(MerolField::kUnbalanceValue, 2.5);     // the limit itself
    Put(MerolField::kMisalignValue, 10.0);     // beyond full scale
    Put(MerolField::kLoosenessValue, 1.25);    // half the limit
    Put(MerolField::kOtherValue, 0.0);

    k7700::set_speed_limits(record.data(), 12000.0, 1.0, 1.0);

    EXPECT_DOUBLE_EQ(Get(MerolField::kMachineLimit), 2.5);
    EXPECT_DOUBLE_EQ(Get(MerolField::kBearingLimit), 1.5);
    EXPECT_EQ(record[MerolField::kMachineSeverity], 255);
    EXPECT_EQ(record[MerolField::kBearingSeverity], 42);
    EXPECT_EQ(record[MerolField::kUnbalanceSeverity], 85);
    EXPECT_EQ(record[MerolField::kMisalignSeverity], 255);
    EXPECT_EQ(record[MerolField::kLoosenessSeverity], 42);
    EXPECT_EQ(record[MerolField::kOtherSeverity], 0);
}

TEST_F(MerolRecord, LimitsOnlyLeaveTheSeverities)
{
    record[MerolField::kMachineSeverity] = 7;
    Put(MerolField::kMachineValue, 100.0);
    k7700::set_speed_limits_only(record.data(), 400.0, 2.0, 1.0);
    EXPECT_DOUBLE_EQ(Get(MerolField::kMachineLimit), 0.3);
    EXPECT_DOUBLE_EQ(Get(MerolField::kBearingLimit), 0.15);
    EXPECT_EQ(record[MerolField::kMachineSeverity], 7);
}

TEST_F(MerolRecord, ZeroOrMissingLimitsGiveBoundedSeverities)
{
    // A zero limit makes the ratio infinite (or NaN for a zero value): the
    // byte saturates or stays 0 instead of converting out of range.
    Put(MerolField::kMachineValue, 1.0);
    Put(MerolField::kUnbalanceValue, 0.0);
    Put(MerolField::kMisalignValue, -4.0);
    Put(MerolField::kBearingValue, std::numeric_limits<double>::quiet_NaN());
    Put(MerolField::kBearingLimit, 1.0);
    k7700::update_severities(record.data());
    EXPECT_EQ(record[MerolField::kMachineSeverity], 255);
    EXPECT_EQ(record[MerolField::kUnbalanceSeverity], 0);
    EXPECT_EQ(record[MerolField::kMisalignSeverity], 0);
    EXPECT_EQ(record[MerolField::kBearingSeverity], 0);
}

struct SplitCase {
    double e1, e2, e3, total;
    double unbalance, misalignment, looseness, other;
};

TEST(SplitComponents, HarmonicRatiosDecideTheFault)
{
    const SplitCase cases[] = {
        {18, 1, 0, 20, 19, 0, 0, 1},     // p and q: all unbalance
        {9, 1, 0, 10, 9, 0, 10, 0},      // neither q nor r: looseness
        {1, 2, 0, 2, 0, 3, 0, 0},        // r: misalignment, other clipped at 0
        {9, 5, 0, 20, 9, 5, 14, 6},      // not p, not q, not r
        {90, 30, 0, 120, 90, 0, 120, 0}, // p but not q: looseness
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "E1 " << c.e1 << " E2 " << c.e2 << " E3 " << c.e3);
        double u = -1, m = -1, l = -1, o = -1;
        k7700::split_components(c.e1, c.e2, c.e3, c.total, u, m, l, o);
        EXPECT_DOUBLE_EQ(u, c.unbalance);
        EXPECT_DOUBLE_EQ(m, c.misalignment);
        EXPECT_DOUBLE_EQ(l, c.looseness);
        EXPECT_DOUBLE_EQ(o, c.other);
    }
}

TEST_F(MerolRecord, StoredComponentsAreRootsBoundedByTheMachineValue)
{
    Put(MerolField::kMachineValue, 4.0);
    k7700::store_components(18, 1, 0, 20, record.data()); // energies 19, 0, 0, 1
    EXPECT_DOUBLE_EQ(Get(MerolField::kUnbalanceValue), 4.0);
    EXPECT_DOUBLE_EQ(Get(MerolField::kMisalignValue), 0.0);
    EXPECT_DOUBLE_EQ(Get(MerolField::kLoosenessValue), 0.0);
    EXPECT_DOUBLE_EQ(Get(MerolField::kOtherValue), 1.0);

    double u, m, l, o;
    k7700::component_shares(record.data(), u, m, l, o);
    EXPECT_DOUBLE_EQ(u, 80.0);
    EXPECT_DOUBLE_EQ(m, 0.0);
    EXPECT_DOUBLE_EQ(l, 0.0);
    EXPECT_DOUBLE_EQ(o, 20.0);

    // No components at all: no shares, not shares that are not numbers.
    for (const size_t field : {MerolField::kUnbalanceValue, MerolField::kMisalignValue,
                               MerolField::kLoosenessValue, MerolField::kOtherValue})
        Put(field, 0.0);
    k7700::component_shares(record.data(), u, m, l, o);
    EXPECT_EQ(u + m + l + o, 0.0);
}

TEST(SeverityBytes, ConversionsSaturateAndRefuseNonNumbers)
{
    EXPECT_EQ(k7700::severity_byte(1.0, 1.0), 255);
    EXPECT_EQ(k7700::severity_byte(2.0, 1.0), 255);
    EXPECT_EQ(k7700::severity_byte(0.5, 1.0), 127);
    EXPECT_EQ(k7700::severity_byte(std::nan(""), 1.0), 0);
    EXPECT_EQ(k7700::severity_byte(1.0, 0.0), 255);
    EXPECT_DOUBLE_EQ(k7700::byte_to_percent(255), 100.0);
    EXPECT_DOUBLE_EQ(k7700::byte_to_percent(51), 20.0);
    EXPECT_EQ(k7700::percent_to_byte(20.0), 51);
    EXPECT_EQ(k7700::percent_to_byte(250.0), 255);
    EXPECT_EQ(k7700::percent_to_byte(-5.0), 0);
    EXPECT_EQ(k7700::percent_to_byte(k7700::undef_value()), 0);
    EXPECT_EQ(k7700::percent_to_byte(std::numeric_limits<double>::infinity()), 0); // no value as well
}

} // namespace
