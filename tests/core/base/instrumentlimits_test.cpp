#include "core/base/instrumentlimits.h"

#include "core/base/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using k7700::InstrumentLimits;
using k7700::LimitCheckContext;
using k7700::LimitViolation;
using k7700::Unit;
namespace units = k7700::units;

// A default record, and a context that collects (or repairs) into `found`.
class InstrumentLimitsTest : public ::testing::Test
{
  protected:
    LimitCheckContext Collecting(std::vector<const Unit*> sensors = {}, uint32_t system = 0)
    {
        return LimitCheckContext(&found, false, system, sensors, false);
    }
    LimitCheckContext Repairing(std::vector<const Unit*> sensors = {}, uint32_t system = 0)
    {
        return LimitCheckContext(&found, true, system, sensors, false);
    }
    float FloatLimit(size_t i) const
    {
        const auto* held = dynamic_cast<const k7700::LimitValueTempl<float>*>(found.at(i).limit.get());
        return held != nullptr ? held->value : std::nanf("");
    }

    InstrumentLimits limits;
    std::vector<LimitViolation> found;
};

struct FmaxCase {
    int type;
    float fmax;
    bool extended;
    const float* linked;
    bool passes;
    int code;
};

TEST_F(InstrumentLimitsTest, FmaxByDataType)
{
    const float zero = 0.0f, some = 400.0f;
    const FmaxCase cases[] = {
        {4, 80000, true, nullptr, true, 0},
        {4, 80000, false, nullptr, false, 1}, // spectrum: list values only
        {4, 90000, false, nullptr, true, 0},
        {4, 1000, false, nullptr, false, 1},
        {4, 76799, true, nullptr, false, 1},
        {2, 30000, false, nullptr, true, 0}, // Time: any value in [25, 90000]
        {2, 0, false, &some, true, 0},
        {2, 0, false, nullptr, true, 0},
        {2, 0, false, &zero, false, 5},
        {2, 90001, true, nullptr, false, 4},
        {53, 90000, false, nullptr, false, 1}, // VFD list stops at 25600
        {29, 90000, false, nullptr, true, 0},
        {7, 123, false, nullptr, true, 0}, // no bounds for the type
        {2, std::nanf(""), true, nullptr, false, 5},
    };
    for (const FmaxCase& c : cases) {
        found.clear();
        float fmax = c.fmax;
        auto context = Collecting();
        EXPECT_EQ(limits.CheckFmax(c.type, &fmax, nullptr, context, c.linked, c.extended), c.passes)
            << "type " << c.type << " fmax " << c.fmax;
        if (!c.passes) {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].code, c.code);
            EXPECT_EQ(found[0].param, 15);
        }
    }
    found.clear();
    float fmax = 0;
    auto context = Collecting();
    limits.CheckFmax(2, &fmax, nullptr, context, &zero, false);
    EXPECT_EQ(FloatLimit(0), 25.0f);
}

TEST_F(InstrumentLimitsTest, FminWithItsExceptions)
{
    struct Case {
        int type;
        float fmin;
        int code; // 0 passes
        float limit;
    };
    const Case cases[] = {
        {1, 0, 0, 0},     {1, 10, 0, 0},     {1, 0.5f, 5, 1.0f}, {1, 20000, 4, 12800.0f},
        {53, 10, 5, 500}, {54, 25600, 0, 0}, {6, -5, 0, 0},
    };
    for (const Case& c : cases) {
        found.clear();
        float fmin = c.fmin;
        auto context = Collecting();
        EXPECT_EQ(limits.CheckFmin(c.type, &fmin, nullptr, context), c.code == 0) << c.fmin;
        if (c.code != 0) {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].code, c.code);
            EXPECT_EQ(found[0].param, 11);
            EXPECT_EQ(found[0].limit->kind, 3);
            EXPECT_EQ(FloatLimit(0), c.limit);
        }
    }
}

TEST_F(InstrumentLimitsTest, ChannelsReportTheLastProblemOnly)
{
    auto context = Collecting();
    uint8_t a = 0, b = 0, c = 0;
    EXPECT_FALSE(limits.CheckThreeChannels(1, &a, &b, &c, context));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, 7);
    EXPECT_EQ(found[0].param, 7);
    EXPECT_EQ(found[0].param2, 9);

    found.clear();
    uint8_t first = 4, second = 1;
    const uint8_t d1 = 0, d2 = 1;
    EXPECT_FALSE(limits.CheckTwoChannels(15, &first, &second, &d1, &d2, context));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, 1);
    EXPECT_EQ(found[0].param, 7);
    first = 3;
    EXPECT_TRUE(limits.CheckTwoChannels(15, &first, &second, &d1, &d2, context));
    second = 7; // eight binary inputs: 0 to 7
    EXPECT_TRUE(limits.CheckTwoChannels(18, &first, &second, &d1, &d2, context));
    EXPECT_TRUE(limits.CheckTwoChannels(6, &first, &first, &d1, &d2, context)); // speed: no channels

    auto repair = Repairing();
    a = 9, b = 9, c = 9;
    EXPECT_TRUE(limits.CheckThreeChannels(3, &a, &b, &c, repair));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
}

TEST_F(InstrumentLimitsTest, SamplesTriggersLinesAndOrders)
{
    auto context = Collecting();
    int32_t triggers = 17;
    EXPECT_FALSE(limits.CheckSamples(2, &triggers, nullptr, context, true));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, 4);
    EXPECT_EQ(dynamic_cast<const k7700::LimitValueTempl<int32_t>&>(*found[0].limit).value, 16);
    const int32_t callerDefault = 8;
    auto repair = Repairing();
    EXPECT_TRUE(limits.CheckSamples(2, &triggers, &callerDefault, repair, true));
    EXPECT_EQ(triggers, 4); // defaultTriggers, not the caller's default

    found.clear();
    int32_t samples = 1000;
    EXPECT_FALSE(limits.CheckSamples(2, &samples, nullptr, context, false));
    EXPECT_EQ(found.at(0).code, 1);
    EXPECT_EQ(found.at(0).param, 21);
    EXPECT_TRUE(limits.CheckSamples(25, &samples, nullptr, context, false)); // any count > 0
    samples = 8388608;
    EXPECT_TRUE(limits.CheckSamples(2, &samples, nullptr, context, false));

    int32_t lines = 51200;
    EXPECT_TRUE(limits.CheckLines(4, &lines, nullptr, context));
    EXPECT_FALSE(limits.CheckLines(29, &lines, nullptr, context)); // order lines stop at 25600

    found.clear();
    float orders = 100;
    lines = 200;
    EXPECT_FALSE(limits.CheckLinesForOrders(30, 22, &orders, &lines, context, nullptr, nullptr));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, 12);
    EXPECT_EQ(found[0].param, 30);
    EXPECT_EQ(found[0].param2, 22);
    lines = 400;
    EXPECT_TRUE(limits.CheckLinesForOrders(30, 22, &orders, &lines, context, nullptr, nullptr));
    orders = std::nanf("");
    EXPECT_FALSE(limits.CheckLinesForOrders(30, 22, &orders, &lines, context, nullptr, nullptr));

    found.clear();
    float order = 0.0f;
    EXPECT_FALSE(limits.CheckOrder(&order, nullptr, context));
    EXPECT_EQ(found.at(0).code, 2);
    EXPECT_EQ(found.at(0).limit->kind, 2);
    order = 6400.5f;
    EXPECT_FALSE(limits.CheckOrder(&order, nullptr, context));
    EXPECT_EQ(found.at(1).code, 4);
    order = std::nanf("");
    EXPECT_FALSE(limits.CheckOrder(&order, nullptr, context));
}

TEST_F(InstrumentLimitsTest, SamplingFrequencyOfWidebandFollowsFmax)
{
    auto context = Collecting();
    float fs = 2048;
    EXPECT_FALSE(limits.CheckSamplingFreq(1, &fs, nullptr, context, 1000));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, 1);
    EXPECT_EQ(found[0].param, 62);
    EXPECT_TRUE(limits.CheckSamplingFreq(2, &fs, nullptr, context, 1000));
    fs = 44100;
    EXPECT_FALSE(limits.CheckSamplingFreq(2, &fs, nullptr, context, 1000));
    auto repair = Repairing();
    const float def = 65536;
    fs = 2048;
    EXPECT_TRUE(limits.CheckSamplingFreq(1, &fs, &def, repair, 1000));
    EXPECT_EQ(fs, 0.0f); // taken from fmax again
}

TEST_F(InstrumentLimitsTest, SmallRangesAndValues)
{
    auto context = Collecting();
    uint8_t overlap = 101;
    EXPECT_FALSE(limits.CheckOverlap(4, &overlap, nullptr, context));
    EXPECT_EQ(found.at(0).code, 4);
    EXPECT_EQ(dynamic_cast<const k7700::LimitValueTempl<int32_t>&>(*found.at(0).limit).value, 100);
    EXPECT_TRUE(limits.CheckOverlap(2, &overlap, nullptr, context));

    double frequency = 0.0;
    EXPECT_TRUE(limits.CheckFrequency(&frequency, nullptr, context));
    frequency = 0.05;
    EXPECT_FALSE(limits.CheckFrequency(&frequency, nullptr, context));
    frequency = std::nan("");
    EXPECT_FALSE(limits.CheckFrequency(&frequency, nullptr, context));

    uint32_t detect = 8;
    EXPECT_FALSE(limits.CheckDetect(&detect, nullptr, context));
    uint32_t duration = 0;
    EXPECT_FALSE(limits.CheckDuration(3, &duration, nullptr, context));
    EXPECT_EQ(found.back().param, 3);

    found.clear();
    EXPECT_FALSE(limits.CheckLineFrequency(1000.5f, nullptr, context));
    EXPECT_FALSE(limits.CheckSpeedFrequency(std::nanf(""), nullptr, context));
    EXPECT_EQ(found.at(0).param, 53);
    EXPECT_EQ(found.at(1).param, 54);
    auto repair = Repairing();
    EXPECT_TRUE(limits.CheckLineFrequency(5000.0f, nullptr, repair));

    float multiplier = 0.0f;
    const float one = 1.0f;
    EXPECT_TRUE(limits.CheckAccLimitsMultiplier(&multiplier, &one, repair));
    EXPECT_EQ(multiplier, 1.0f);
}

TEST_F(InstrumentLimitsTest, TransientWindowNeedsALength)
{
    k7700::SpecWindowParams window;
    window.type = k7700::SPEC_WIN_TRANSIENT;
    window.shift_ms = 1.0f;
    window.length_ms = 0.0f;
    auto context = Collecting();
    EXPECT_FALSE(limits.CheckWindow(&window, 1024, 2048.0f, context));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].code, 2);
    EXPECT_EQ(found[0].param, 36);
    EXPECT_EQ(found[0].limit->kind, 2);
    EXPECT_EQ(found[1].code, 1);
    EXPECT_EQ(found[1].param, 34);

    auto repair = Repairing();
    EXPECT_TRUE(limits.CheckWindow(&window, 1024, 2048.0f, repair));
    EXPECT_FLOAT_EQ(window.length_ms, 250.0f); // half of a 500 ms record
    EXPECT_FLOAT_EQ(window.shift_ms, 125.0f);
    EXPECT_EQ(window.type, k7700::SPEC_WIN_TRANSIENT);

    window.length_ms = 0.0f;
    EXPECT_TRUE(limits.CheckWindow(&window, 0, 2048.0f, repair)); // no sample count
    EXPECT_EQ(window.type, k7700::SPEC_WIN_HANNING);
    window.type = k7700::SPEC_WIN_EXPONENTIAL;
    EXPECT_TRUE(limits.CheckWindow(&window, 1024, 0.0f, repair)); // no rate to take a length from
    EXPECT_EQ(window.type, k7700::SPEC_WIN_HANNING);
    EXPECT_TRUE(limits.CheckWindow(nullptr, 1024, 2048.0f, context));

    found.clear();
    window.type = static_cast<k7700::SpecWindows>(5);
    EXPECT_FALSE(limits.CheckSecondWindow(&window, 1024, 2048.0f, context));
    EXPECT_EQ(found.at(0).param, 37);
    window.type = static_cast<k7700::SpecWindows>(-1);
    EXPECT_FALSE(limits.CheckSecondWindow(&window, 1024, 2048.0f, context));
    window.type = k7700::SPEC_WIN_EXPONENTIAL;
    window.length_ms = -1.0f;
    EXPECT_FALSE(limits.CheckSecondWindow(&window, 1024, 2048.0f, context));
    EXPECT_EQ(found.at(2).param, 39);
    window.type = k7700::SPEC_WIN_FLAT_TOP;
    EXPECT_TRUE(limits.CheckSecondWindow(&window, 1024, 2048.0f, context));
}

TEST_F(InstrumentLimitsTest, UnitsFollowTheSensors)
{
    const std::vector<const Unit*> accelerometer = {&units::m_s2};
    EXPECT_EQ(*k7700::default_unit(4, accelerometer, 0), units::mm_s);
    EXPECT_EQ(*k7700::default_unit(4, accelerometer, 1), units::ips);
    EXPECT_EQ(*k7700::default_unit(3, accelerometer, 0), units::um);
    EXPECT_EQ(*k7700::default_unit(6, accelerometer, 0), units::RPM);
    EXPECT_EQ(*k7700::default_unit(13, {}, 0), units::gAcc);
    // DC types do not integrate: the first sensor's own unit, else mV, else
    // the preferred unit.
    const std::vector<const Unit*> pressure = {&units::bar, &units::psi};
    EXPECT_EQ(*k7700::default_unit(15, pressure, 0), units::bar);
    const std::vector<const Unit*> mixed = {&units::bar, &units::Hz};
    EXPECT_EQ(*k7700::default_unit(15, mixed, 0), units::mV);
    EXPECT_EQ(*k7700::default_unit(26, mixed, 0), units::mm_s); // no voltage for type 26

    auto context = Collecting(accelerometer);
    Unit g = units::gAcc;
    EXPECT_FALSE(limits.CheckUnit(20, &g, context));
    EXPECT_EQ(found.at(0).param, 28);
    Unit v = units::mm_s;
    EXPECT_TRUE(limits.CheckUnit(4, &v, context));
    Unit d = units::um;
    EXPECT_FALSE(limits.CheckUnit(12, &d, context)); // DEMOD takes acceleration or voltage
    Unit rpm = units::RPM;
    EXPECT_FALSE(limits.CheckUnit(4, &rpm, context));
    auto repair = Repairing(accelerometer, 1);
    EXPECT_TRUE(limits.CheckUnit(4, &rpm, repair));
    EXPECT_EQ(rpm, units::ips);

    // Current units for DC channels only when they carry a current signal.
    const std::vector<const Unit*> sensor = {&units::bar};
    EXPECT_FALSE(limits.IsUnitAllowed(15, false, sensor, units::A));
    EXPECT_TRUE(limits.IsUnitAllowed(15, true, sensor, units::A));
    EXPECT_FALSE(limits.IsUnitAllowed(4, true, sensor, units::A));
}

TEST_F(InstrumentLimitsTest, IntegrationRaisesFmin)
{
    limits.minIntegrationFmin = 2.0f;
    limits.minDoubleIntegrationFmin = 5.0f;
    const std::vector<const Unit*> accelerometer = {&units::gAcc};
    float fmin = 0.5f;
    limits.ClampIntegrationFmin(1, &fmin, units::mm_s, accelerometer);
    EXPECT_EQ(fmin, 2.0f);
    fmin = 0.5f;
    limits.ClampIntegrationFmin(1, &fmin, units::um, accelerometer);
    EXPECT_EQ(fmin, 5.0f);
    fmin = 20000.0f;
    limits.ClampIntegrationFmin(1, &fmin, units::um, accelerometer);
    EXPECT_EQ(fmin, 12800.0f);
    fmin = 0.5f;
    limits.ClampIntegrationFmin(1, &fmin, units::gAcc, accelerometer); // no integration
    EXPECT_EQ(fmin, 0.5f);
    limits.ClampIntegrationFmin(6, &fmin, units::um, accelerometer); // speed does not integrate
    EXPECT_EQ(fmin, 0.5f);
}

TEST_F(InstrumentLimitsTest, QueriesAndPredicates)
{
    EXPECT_EQ(limits.GetChannelCount(15), &limits.dcChannels);
    EXPECT_EQ(limits.GetChannelCount(26), nullptr);
    EXPECT_EQ(limits.GetFmaxList(5), &limits.vfdFmaxList);
    EXPECT_EQ(limits.GetFmaxList(55), &limits.orderFmaxList);
    EXPECT_EQ(limits.GetFmaxMin(4), nullptr);
    EXPECT_EQ(limits.GetUnitQuantities(21), &limits.soundQuantities);
    EXPECT_EQ(limits.samplingFreqs.size(), 13u);
    EXPECT_TRUE(limits.samplingFreqs.Contains(0.0f));
    EXPECT_EQ(limits.sampleCounts.size(), 18u);
    EXPECT_EQ(limits.linesList[17], 3276800);

    EXPECT_FALSE(k7700::is_ac_type(26));
    EXPECT_TRUE(k7700::is_ac_type(27));
    EXPECT_TRUE(k7700::allows_integration(52));
    EXPECT_FALSE(k7700::allows_integration(12));
    EXPECT_TRUE(k7700::allows_derivation(56));
    EXPECT_TRUE(k7700::is_minmax_source_type(54));
    EXPECT_FALSE(k7700::is_density_source_type(4));
    EXPECT_TRUE(k7700::is_non_negative(0.0f));
    EXPECT_FALSE(k7700::is_non_negative(std::nanf("")));
    EXPECT_EQ(k7700::instrument_limits().maxResolution, 100000u);
}

} // namespace
