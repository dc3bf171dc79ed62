// Counts and markers, limits and identifiers, and the unit parameter.

#include "model/param/paramcount.h"
#include "model/param/paramlimits.h"
#include "model/param/paramunit.h"
#include "tests/model/param/param_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace k7700;
using namespace param2test;

// ---------------------------------------------------------------- counts

TEST(Param2CountTest, CountsAndTheirLimits)
{
    // Three parameters share this field. The table passes its values to CheckTyped as arguments,
    // so the field matters for the text of hits below, after the direct write of 0.
    uint32_t value = 8;
    ParamDstHarmonicLines lines(&value);
    ParamDstHits hits(&value);
    // Read through the pointer when the name is asked for, which is why later writes to interval
    // rename the same parameter.
    DensityInterval interval = DENSITY_INTERVAL_OCTAVE;
    ParamDstBandsPerInterval bands(&value, &interval);

    struct Case {
        const ParamDstTemplate<uint32_t>* param;
        uint32_t value;
        Refusal refusal;
    };
    const Case cases[] = {
        {&lines, 1, Refusal::None},
        {&lines, 1000, Refusal::None},
        {&lines, 0, Refusal::MustBeGreater},
        {&lines, 1001, Refusal::MustBeLessOrEq},
        {&hits, 999, Refusal::None},
        {&hits, 1000, Refusal::MustBeLess},
        {&bands, 0, Refusal::MustBeGreaterOrEq},
        {&bands, 1001, Refusal::MustBeLessOrEq},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << name_of(*c.param).size() << " " << c.value);
        EXPECT_EQ(refusal_of([&] { c.param->CheckTyped(c.value); }), c.refusal);
    }
    // Stored directly, past the checks; hits shows a stored 0 as 1.
    value = 0;
    EXPECT_EQ(value_text(hits), L"1");
    EXPECT_EQ(settings_key(lines), L"harmonic lines");

    EXPECT_EQ(name_of(bands), L"Bands per Octave");
    interval = DENSITY_INTERVAL_DECADE;
    EXPECT_EQ(name_of(bands), L"Bands per Decade");
    // Neither octave nor decade, so the name falls back to the general word.
    interval = static_cast<DensityInterval>(3);
    EXPECT_EQ(name_of(bands), L"Bands per Interval");
}

// ---------------------------------------------------------------- limits and identifiers

TEST(Param2LimitsTest, MultipliersAndLimitsRefuseNaN)
{
    // NaN compares false with every number, so a check that refuses a value when it is <= 0 would
    // let it through. The check has to demand that value > 0 holds, hence MustBeGreater in each
    // row.
    float multiplier = 1.0f;
    double multiplier64 = 1.0, warning = 2.0, danger = 4.0;
    ParamDstVelLimitsMultiplier vel(&multiplier, kPrecision);
    ParamDstMultiplier64 wide(&multiplier64, kPrecision);
    ParamDstWarning warn(&warning, kPrecision);
    ParamDstDanger dang(&danger, kPrecision);
    expect_nan_refused({
        {"velocity limits multiplier", [&] { return set_nan(vel); }, Refusal::MustBeGreater},
        {"multiplier in double precision", [&] { return set_nan(wide); }, Refusal::MustBeGreater},
        {"warning level", [&] { return set_nan(warn); }, Refusal::MustBeGreater},
        {"danger level", [&] { return set_nan(dang); }, Refusal::MustBeGreater},
    });
}

TEST(Param2LimitsTest, LimitsArePositiveAndIdentifiersTakeAnything)
{
    double danger = 1.0;
    ParamDstDanger p(&danger, kPrecision);
    // Zero itself is refused: the bound is exclusive, and the limit reads 0 in both cases.
    for (const double refused : {0.0, -1.0}) {
        const Outcome out = outcome_of([&] { p.CheckTyped(refused); });
        EXPECT_EQ(out.refusal, Refusal::MustBeGreater) << refused;
        EXPECT_EQ(out.limit, L"0");
    }
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(0.0001); }), Refusal::None);

    // Starts away from 1 so that SetDefault has something to change.
    float multiplier = 0.0f;
    ParamDstAccLimitsMultiplier acc(&multiplier, kPrecision);
    acc.SetDefault();
    EXPECT_EQ(multiplier, 1.0f);
    EXPECT_EQ(name_of(acc), L"Acc Limits Multiplier");

    uint32_t source = 0;
    ParamDstSourceId id(&source);
    id.SetDefault();
    // The default is the largest uint32_t, 2^32 - 1, yet 0 remains an accepted id.
    EXPECT_EQ(source, 4294967295u);
    id.SetTyped(0);
    EXPECT_EQ(source, 0u);
    // The 7 comes from the second argument of list_values, not from the parameter: source ids
    // offer no fixed number, while machine ids offer 0 besides it.
    EXPECT_EQ(list_values<uint32_t>(id.GetAllowedValues(), 7), (std::vector<uint32_t>{7}));

    uint32_t machine = 5;
    ParamDstMachineId m(&machine);
    EXPECT_EQ(list_values<uint32_t>(m.GetAllowedValues(), 7), (std::vector<uint32_t>{0, 7}));
    m.SetText(CString(L"123456"));
    EXPECT_EQ(machine, 123456u);
}

// ---------------------------------------------------------------- unit

std::vector<Unit> offered(const ParamDstUnit& p)
{
    std::vector<Unit> units;
    // Keeps the order of the list, which the tests compare along with the contents.
    for (const auto& entry : p.GetAllowedValues())
        units.push_back(*variable_value<Unit>(*entry));
    return units;
}

// Setups refer to sensor units by pointer, so the units live at namespace scope and outlast each
// parameter built from them.
const Unit kG(UNIT_G, kNoPrefix);
const Unit kMs2(UNIT_M_S2, kNoPrefix);
const Unit kMms(UNIT_M_S, 5);
const Unit kIps(UNIT_IPS, kNoPrefix);
const Unit kUm(UNIT_M, 6);
const Unit kMm(UNIT_M, 5);
const Unit kMil(UNIT_MIL, kNoPrefix);
const Unit kVolt(UNIT_VOLT, kNoPrefix);

TEST(Param2UnitTest, OfferedUnitsFollowTheSensorsAndThePermissions)
{
    struct Case {
        const char* what;
        std::vector<const Unit*> sensors;
        bool integration;
        bool voltage;
        std::vector<Unit> expected;
    };
    // The last two rows switch integration off and still get velocity and displacement units: with
    // no sensor to convert from, the whole family is offered. In the voltage row no family unit
    // fits, so the sensor's own unit is the whole list, and the current unit kMs2 is not added.
    const Case cases[] = {
        {"acceleration, integrating", {&kMs2}, true, false, {kG, kMs2, kMms, kIps, kUm, kMm, kMil}},
        {"acceleration only", {&kMs2}, false, false, {kG, kMs2}},
        {"a voltage sensor without permission", {&kVolt}, true, false, {kVolt}},
        {"no sensors", {}, false, false, {kG, kMs2, kMms, kIps, kUm, kMm, kMil}},
        {"a missing sensor", {nullptr}, false, false, {kG, kMs2, kMms, kIps, kUm, kMm, kMil}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unit unit = kMs2;
        UnitParamSetup setup;
        setup.family = 6;
        setup.sensorUnits = c.sensors;
        setup.allowIntegration = c.integration;
        setup.allowVoltage = c.voltage;
        ParamDstUnit p(&unit, setup);
        EXPECT_EQ(offered(p), c.expected);
    }
}

// The order comes out as if each sensor unit were put in front in turn: {kVolt}, then {kMm,
// kVolt}.
TEST(Param2UnitTest, TheSensorsOwnUnitsComeFirstTheLastSensorsFirst)
{
    Unit unit = kG;
    UnitParamSetup setup;
    setup.family = 12; // g, m/s^2
    setup.sensorUnits = {&kVolt, &kMm};
    setup.allowVoltage = true;
    ParamDstUnit p(&unit, setup);
    // Neither family unit converts from mm; the sensors' units go in front.
    EXPECT_EQ(offered(p), (std::vector<Unit>{kMm, kVolt}));
}

TEST(Param2UnitTest, DefaultCheckAndSettingsText)
{
    Unit unit = kMs2;
    UnitParamSetup setup;
    setup.family = 6;
    setup.sensorUnits = {&kMs2};
    ParamDstUnit p(&unit, setup);

    EXPECT_EQ(p.GetDefault(), kG) << "the first fitting unit of the family";
    // The sensor measures acceleration and this setup does not switch integration on, so a
    // velocity unit is refused.
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(kMms); }), Refusal::InvalidValue);
    EXPECT_EQ(refusal_of([&] { p.CheckTyped(kG); }), Refusal::None);
    // Plain text is refused even for the valid unit g; the stored form goes through SetTextEx2
    // instead.
    EXPECT_EQ(refusal_of([&] { p.SetText(CString(L"g")); }), Refusal::InvalidText);

    // An acceleration sensor without integration does not offer mil. Being preferred makes it the
    // default, and the check lets the default through.
    setup.preferred = kMil;
    ParamDstUnit preferring(&unit, setup);
    EXPECT_EQ(preferring.GetDefault(), kMil);
    EXPECT_EQ(refusal_of([&] { preferring.CheckTyped(kMil); }), Refusal::None) << "the default passes";

    // Without sensors the velocity unit is allowed. Its stored text is taken, the field is changed
    // to g and the text is read back, so the restore has to write the field.
    unit = kMms;
    UnitParamSetup open;
    open.family = 6;
    ParamDstUnit q(&unit, open);
    const std::wstring stored = settings_text(q);
    unit = kG;
    q.SetTextEx2(CString(stored));
    EXPECT_EQ(unit, kMms);
    EXPECT_EQ(refusal_of([&] { q.SetTextEx2(CString(L"not json")); }), Refusal::InvalidText);
    EXPECT_EQ(settings_key(q), L"unit");
    EXPECT_EQ(key_of(q), L"eu");

    Unit user;
    user.SetUser(L"bar2");
    unit = user;
    // A user unit gives the fixed word user here, not its own name bar2.
    EXPECT_EQ(info_text(q), L"user");
}

TEST(Param2UnitTest, AFamilyNotInTheTableIsAnUnknownConstraint)
{
    Unit unit = kG;
    UnitParamSetup setup;
    setup.family = 13;
    // Construction accepts the unknown family; the refusal comes with the first question that
    // needs the table.
    ParamDstUnit p(&unit, setup);
    EXPECT_EQ(refusal_of([&] { p.GetDefault(); }), Refusal::UnknownConstrain);
    EXPECT_EQ(refusal_of([&] { p.GetAllowedValues(); }), Refusal::UnknownConstrain);
}

} // namespace
