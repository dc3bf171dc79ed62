/*
 * Checks the instrument-wide settings and the values computed from them, such as angles, units,
 * version text and balancing defaults. Tests set fields on a fresh InstrumentGlobals and read back
 * what follows from them. Two paths also write into it: text set on a list entry lands in
 * graphProperties, and SetBalancerUnits copies a project's units into the balancer record that
 * GetBalancerDefaults starts from.
 */
#include "device/instrument/instrumentglobals.h"

#include "model/param/paramenums.h"
#include "platform/sys/cstring.h"

#include <gtest/gtest.h>

namespace
{

TEST(InstrumentGlobalsTest, NormalizeAngleByPhaseRange)
{
    // Range 0 keeps angles up to and including 180, so 270 becomes 270 - 360 = -90; range 1 counts
    // from 0, so -90 becomes -90 + 360 = 270.
    const struct {
        int32_t range;
        double in;
        double out;
    } cases[] = {
        {1, -90, 270}, {0, -90, -90}, {1, 270, 270}, {0, 270, -90}, {0, 180, 180}, {1, 0, 0},
    };
    InstrumentGlobals g;
    for (const auto& c : cases) {
        g.phaseRange = c.range;
        EXPECT_DOUBLE_EQ(g.NormalizeAngle(c.in), c.out) << c.range << " " << c.in;
    }
    g.phaseRange = 0;
    EXPECT_FALSE(g.IsPhaseRange360());
    g.phaseRange = 1;
    EXPECT_TRUE(g.IsPhaseRange360());
}

TEST(InstrumentGlobalsTest, UnitsFollowTheUnitSystem)
{
    InstrumentGlobals g;
    EXPECT_TRUE(g.GetVelocityUnit().Is(k7700::UNIT_M_S, 5));
    EXPECT_TRUE(g.GetDisplacementUnit().Is(k7700::UNIT_M, 6));
    EXPECT_TRUE(g.GetSurfaceSpeedUnit().Is(k7700::UNIT_M_MIN, k7700::kNoPrefix));
    g.unitsType = 1;
    EXPECT_TRUE(g.GetVelocityUnit().Is(k7700::UNIT_IPS, k7700::kNoPrefix));
    EXPECT_TRUE(g.GetDisplacementUnit().Is(k7700::UNIT_MIL, k7700::kNoPrefix));
    EXPECT_TRUE(g.GetSurfaceSpeedUnit().Is(k7700::UNIT_FPM, k7700::kNoPrefix));
    EXPECT_TRUE(g.GetAccelerationUnit().Is(k7700::UNIT_G, k7700::kNoPrefix));
    EXPECT_TRUE(g.GetForceUnit().Is(k7700::UNIT_NEWTON, k7700::kNoPrefix));
}

TEST(InstrumentGlobalsTest, SmallRules)
{
    InstrumentGlobals g;
    // Under scheme 2 the name counts, case included; under scheme 1 a different name is no change.
    g.colorScheme = 2;
    g.colorSchemeName = L"dark";
    EXPECT_FALSE(g.IsColorSchemeChanged(2, L"dark"));
    EXPECT_TRUE(g.IsColorSchemeChanged(2, L"Dark"));
    EXPECT_TRUE(g.IsColorSchemeChanged(1, L"dark"));
    g.colorScheme = 1;
    EXPECT_FALSE(g.IsColorSchemeChanged(1, L"other"));

    // The argument flips the stored direction: with true stored, false gives true and true gives
    // false.
    g.SetAnglesCounting(true);
    EXPECT_TRUE(g.GetAnglesCounting(false));
    EXPECT_FALSE(g.GetAnglesCounting(true));

    g.SetBatchMode();
    EXPECT_EQ(g.recPlaySpeed, 0);
    EXPECT_FALSE(g.alwaysAllChannels);
    EXPECT_TRUE(g.fastMultipleChannels);
}

TEST(InstrumentGlobalsTest, VersionText)
{
    // Each part takes two digits. The third and fourth are left out while zero, but a nonzero
    // fourth brings the third along: 2, 83, 0, 5 gives 02 83 00 05.
    EXPECT_EQ(version_text(2, 83, 0, 0), L"0283");
    EXPECT_EQ(version_text(2, 83, 1, 0), L"028301");
    EXPECT_EQ(version_text(2, 83, 0, 5), L"02830005");
    // Text is split into the same parts, so the trailing 0 drops out; text that is no version
    // gives an empty string.
    EXPECT_EQ(version_text_of("0.1.0"), L"0001");
    EXPECT_EQ(version_text_of("garbage"), L"");
}

TEST(InstrumentGlobalsTest, GraphPropertiesListAndValueType)
{
    InstrumentGlobals g;
    const k7700::ParamList list = g.GetList();
    ASSERT_EQ(list.size(), 8u);
    const wchar_t* keys[] = {L"detect",      L"metric x",       L"metric y",       L"use peak list",
                             L"graph lines", L"harmonic lines", L"sideband lines", L"periodic lines"};
    // A null value skips the text check for that key; its name is still compared.
    const wchar_t* values[] = {L"3", L"0", L"0", nullptr, L"0", L"8", L"8", L"8"};
    for (size_t i = 0; i < list.size(); ++i) {
        CString text;
        EXPECT_STREQ(list[i]->GetNameEx(text).GetString(), keys[i]);
        if (values[i] != nullptr) {
            EXPECT_STREQ(list[i]->GetValueTextEx(text).GetString(), values[i]) << i;
        }
    }
    // Entry 5 is the harmonic lines, 8 until now: the entry writes through to g instead of holding
    // a copy.
    list[5]->SetTextEx2(CString(L"4"));
    EXPECT_EQ(g.graphProperties.harmonicLines, 4u);
    EXPECT_EQ(g.GetDefaultDetection(), 3);

    InstrumentGlobalGraphProperties p;
    p.valueType = k7700::VALUE_TYPE_PP;
    EXPECT_EQ(p.GetValueType(0), 2);
    EXPECT_EQ(p.GetValueType(1), 1);
    p.valueType = static_cast<k7700::ValueTypes>(7);
    EXPECT_EQ(p.GetValueType(0), 3);
}

// A new balancing starts from the default record with the units of the
// instrument's unit system; it gives back only its six unit choices.
TEST(InstrumentGlobalsTest, BalancerDefaultsTakeTheUnitSystemAndKeepOnlyTheUnitsGivenBack)
{
    namespace u = k7700::units;
    // The stored amplitude unit decides for the whole set. If it does not fit the unit system, the
    // set is replaced: mm_s under system 1 gives ips, oz, lb and in. If it fits, as mil does, the
    // others stay as stored, even metric ones.
    const struct {
        int32_t unitsType;
        k7700::Unit stored; // the default record's amplitude unit
        k7700::Unit amplitude, mass, rotorMass, radius;
    } cases[] = {
        {0, u::mm_s, u::mm_s, u::gram, u::kg, u::mm}, // the built-in record, metric
        {1, u::mm_s, u::ips, u::oz, u::lb, u::in},    // an imperial instrument
        {1, u::mil, u::mil, u::gram, u::kg, u::mm},   // an imperial choice stays
        {0, u::ips, u::mm_s, u::gram, u::kg, u::mm},  // imperial on a metric instrument
        {2, u::ips, u::ips, u::gram, u::kg, u::mm},   // both systems: any unit stays
        {2, u::None, u::mm_s, u::gram, u::kg, u::mm}, // no unit is repaired
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unitsType);
        SCOPED_TRACE(c.stored.ToString());
        InstrumentGlobals g;
        g.unitsType = c.unitsType;
        g.balancer.amplitude_unit = c.stored;
        // Its address serves as the owner, to show that filling the record with defaults leaves
        // the owner pointer alone.
        int detection = 2;
        k7700::BalancerRecord out(&detection);
        g.GetBalancerDefaults(out);
        EXPECT_EQ(out.amplitude_unit, c.amplitude);
        EXPECT_EQ(out.mass_unit, c.mass);
        EXPECT_EQ(out.rotor_mass_unit, c.rotorMass);
        EXPECT_EQ(out.radius_unit, c.radius);
        EXPECT_EQ(out.speed_unit, u::RPM);
        EXPECT_EQ(out.owner, &detection);
        EXPECT_EQ(out.rotor_kind, k7700::BalancerRecord::Default().rotor_kind);
    }

    InstrumentGlobals g;
    g.SetAnglesCounting(true);
    k7700::BalancerRecord out;
    g.GetBalancerDefaults(out);
    EXPECT_EQ(out.angles_against_rotation, 1);

    // A project's record: only its units reach the default record.
    k7700::BalancerRecord project;
    project.SetUnits(true);
    project.speed_unit = u::Hz;
    project.rotor_kind = 2;
    // Rotor mass, detection and averages are set away from the 0.0, 0 and 1 expected below, so a
    // copy of the whole record would show.
    project.rotor_mass = 80.0;
    project.detection = 1;
    project.averages = 8;
    g.SetBalancerUnits(project);
    EXPECT_EQ(g.balancer.amplitude_unit, u::ips);
    EXPECT_EQ(g.balancer.speed_unit, u::Hz);
    EXPECT_EQ(g.balancer.mass_unit, u::oz);
    EXPECT_EQ(g.balancer.rotor_mass_unit, u::lb);
    EXPECT_EQ(g.balancer.radius_unit, u::in);
    EXPECT_EQ(g.balancer.unbalance_unit, project.unbalance_unit);
    EXPECT_EQ(g.balancer.rotor_kind, k7700::BalancerRecord::Default().rotor_kind);
    EXPECT_EQ(g.balancer.rotor_mass, 0.0);
    EXPECT_EQ(g.balancer.detection, 0u);
    EXPECT_EQ(g.balancer.averages, 1u);
}

} // namespace
