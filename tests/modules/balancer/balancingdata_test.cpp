// The balancing page's run state: trends converted into the project's unit
// and detection, the run navigation with its saving, and opening.

#include <gtest/gtest.h>

#include <cmath>

#include "core/base/undef.h"
#include "modules/balancer/balancingdata.h"
#include "tests/support/fixtures.h"

namespace k7700
{
namespace
{

TEST(BalancingDataTrend, ConvertsUnitsDetectionAndIntegrations)
{
    const double nv = undef_value();
    struct Case {
        const char* what;
        Unit from;
        Unit to;
        int detection;
        std::vector<double> amplitudes, phases, speeds;
        std::vector<double> wantAmplitudes, wantPhases;
        double wantMaximum;
    } cases[] = {
        // One integration at 10 Hz: 2 pi mm/s -> 100 um, phase - 90 folded.
        {"velocity as displacement",
         units::mm_s,
         units::um,
         3,
         {6.283185307179586, 12.566370614359172},
         {30.0, -100.0},
         {10.0, 10.0},
         {100.0, 200.0},
         {-60.0, 170.0},
         200.0},
        // One differentiation at 1 Hz: 1000 mm/s -> 2 pi m/s^2, phase + 90.
        {"velocity as acceleration",
         units::mm_s,
         units::m_s2,
         3,
         {1000.0},
         {170.0},
         {1.0},
         {6.283185307179586},
         {-100.0},
         6.283185307179586},
        // RMS values shown as peak-peak; the phases are only folded.
        {"peak-peak",
         units::mm_s,
         units::mm_s,
         2,
         {1.0, 2.0},
         {200.0, 10.0},
         {5.0, 5.0},
         {2.0 * M_SQRT2, 4.0 * M_SQRT2},
         {-160.0, 10.0},
         4.0 * M_SQRT2},
        // Values without a value, and an integration without a speed, give
        // no value, never a number; the maximum skips them.
        {"missing values",
         units::mm_s,
         units::um,
         3,
         {nv, 6.283185307179586, 5.0},
         {nv, 0.0, 10.0},
         {10.0, 1.0, nv},
         {nv, 1000.0, nv},
         {nv, -90.0, -80.0},
         1000.0},
    };
    for (const Case& c : cases) {
        BalancerRunTrend t;
        BalancingData::CopyTrend(t, c.amplitudes, c.phases, c.speeds, c.from, c.to, c.detection);
        ASSERT_EQ(t.converted_amplitudes.size(), c.wantAmplitudes.size()) << c.what;
        for (size_t i = 0; i < c.wantAmplitudes.size(); ++i) {
            if (is_undef(c.wantAmplitudes[i]))
                EXPECT_TRUE(is_undef(t.converted_amplitudes[i])) << c.what << " " << i;
            else
                EXPECT_NEAR(t.converted_amplitudes[i], c.wantAmplitudes[i], 1e-9) << c.what << " " << i;
            if (is_undef(c.wantPhases[i]))
                EXPECT_TRUE(is_undef(t.converted_phases[i])) << c.what << " " << i;
            else
                EXPECT_NEAR(t.converted_phases[i], c.wantPhases[i], 1e-9) << c.what << " " << i;
        }
        EXPECT_NEAR(t.maximum, c.wantMaximum, 1e-9) << c.what;
        // The raw trend stays as it was taken.
        EXPECT_EQ(t.amplitudes.size(), c.amplitudes.size());
    }
}

TEST(BalancingDataRuns, NavigationStoresAndSaves)
{
    kr7test::TempDir dir;
    BalancerRecord record;
    record.rotor_kind = 0; // one plane
    record.correction_radius1 = 100.0;
    ASSERT_EQ(ProjectBalancer::CreateProject(dir.path().wstring(), L"fan", record), 0);

    BalancingData data;
    bool oldFormat = true;
    ASSERT_TRUE(data.Open(dir.path().wstring(), L"fan", oldFormat, nullptr));
    EXPECT_FALSE(oldFormat);
    EXPECT_FALSE(data.IsModified());
    data.SelectFirstRun();
    EXPECT_EQ(data.CurrentRun(), 0);
    EXPECT_FALSE(data.PreviousRun());
    // No next run while the initial run has no reading.
    EXPECT_FALSE(data.NextRun());
    EXPECT_FALSE(data.SelectFirstCorrectionRun());

    ASSERT_TRUE(data.StoreValues(0, {}, false, 10.0, 0.0, 3000.0));
    EXPECT_TRUE(data.IsModified());
    data.StoreTrialWeight(0, 10.0, 0.0);
    ASSERT_TRUE(data.NextRun());
    EXPECT_EQ(data.CurrentRun(), 1);
    ASSERT_TRUE(data.StoreValues(0, {}, false, 20.0, 0.0, 3000.0));
    double a = 0.0, ph = 0.0, s = 0.0;
    ASSERT_TRUE(data.GetRunVector(0, a, ph, s));
    EXPECT_NEAR(a, 20.0, 1e-9);
    EXPECT_FALSE(data.GetRunVector(5, 0, a, ph, s));
    EXPECT_TRUE(is_undef(a) && is_undef(ph) && is_undef(s));
    BalancerCorrection c;
    ASSERT_TRUE(data.GetCorrection(0, c));
    EXPECT_NEAR(c.mass, 10.0, 1e-9);
    EXPECT_NEAR(std::abs(c.angle), 180.0, 1e-9);

    // What was stored is in the file: another opening sees both runs and
    // the correction run the trial run opened, and starts at that one.
    BalancingData other;
    ASSERT_TRUE(other.Open(dir.path().wstring(), L"fan", oldFormat, nullptr));
    EXPECT_EQ(other.Project().GetRunCount(), 3);
    other.SelectFirstIncompleteRun();
    EXPECT_EQ(other.CurrentRun(), 2);
    EXPECT_TRUE(other.SelectFirstCorrectionRun());
    EXPECT_TRUE(other.PreviousRun());
    other.DropRunsAfterCurrent();
    EXPECT_EQ(other.Project().GetRunCount(), 1);

    std::vector<std::wstring> errors;
    EXPECT_FALSE(data.Open(dir.path().wstring(), L"missing", oldFormat, &errors));
    EXPECT_FALSE(oldFormat);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors[0].empty());
    EXPECT_FALSE(data.IsOpen());
}

TEST(BalancingDataRuns, SettingsReconvertTrendsOnlyForDetectionOrUnit)
{
    kr7test::TempDir dir;
    BalancerRecord record;
    record.rotor_kind = 0;
    record.detection = 3;
    ASSERT_EQ(ProjectBalancer::CreateProject(dir.path().wstring(), L"fan", record), 0);
    BalancingData data;
    bool oldFormat = false;
    ASSERT_TRUE(data.Open(dir.path().wstring(), L"fan", oldFormat, nullptr));
    data.SelectFirstRun();
    ASSERT_TRUE(data.StoreValues(0, {}, false, 10.0, 0.0, 3000.0));
    BalancerRunTrend* trend = data.Project().GetTrendRecord(0, 0);
    ASSERT_NE(trend, nullptr);
    BalancingData::CopyTrend(*trend, {1.0, 2.0}, {0.0, 0.0}, {50.0, 50.0}, units::mm_s, units::mm_s, 3);
    trend->converted_amplitudes = {99.0, 99.0}; // marks a conversion that did not happen

    // Nothing differs: nothing happens.
    EXPECT_EQ(data.ApplySettings(data.Project().GetRecord(), nullptr), 1);
    // Only the weight unit: the trend is not converted again.
    BalancerRecord r = data.Project().GetRecord();
    r.mass_unit = units::kg;
    EXPECT_EQ(data.ApplySettings(r, nullptr), 1);
    EXPECT_EQ(trend->converted_amplitudes, (std::vector<double>{99.0, 99.0}));
    // Peak instead of RMS: converted with the new detection.
    r.detection = 1;
    EXPECT_EQ(data.ApplySettings(r, nullptr), 1);
    trend = data.Project().GetTrendRecord(0, 0);
    ASSERT_NE(trend, nullptr);
    ASSERT_EQ(trend->converted_amplitudes.size(), 2u);
    EXPECT_NEAR(trend->converted_amplitudes[1], 2.0 * M_SQRT2, 1e-12);
    EXPECT_NEAR(trend->maximum, 2.0 * M_SQRT2, 1e-12);

    // The angle counting follows the instrument only while no run holds a
    // value; the saved project has the new settings.
    data.SetAngleCounting(true);
    EXPECT_EQ(data.Project().GetRecord().angles_against_rotation, 0);
    BalancingData other;
    ASSERT_TRUE(other.Open(dir.path().wstring(), L"fan", oldFormat, nullptr));
    EXPECT_EQ(other.Project().GetRecord().detection, 1u);
    EXPECT_EQ(other.Project().GetRecord().mass_unit, units::kg);
}

TEST(BalancingDataRuns, TrialMassBlocksAndRotationOfTheCurrentRun)
{
    kr7test::TempDir dir;
    BalancerRecord record;
    record.rotor_kind = 2; // two planes
    record.rotation = 0;
    record.rotor_mass = 100.0;
    record.quality_grade = 6.3;
    record.correction_radius1 = 100.0;
    record.correction_weights = BalancerRecord::kSlidingBlocks;
    record.sliding_blocks_number = 3;
    ASSERT_EQ(ProjectBalancer::CreateProject(dir.path().wstring(), L"rotor", record), 0);
    BalancingData data;
    bool oldFormat = false;
    ASSERT_TRUE(data.Open(dir.path().wstring(), L"rotor", oldFormat, nullptr));
    data.SelectFirstRun();
    ASSERT_TRUE(data.StoreValues(0, {}, false, 4.0, 0.0, 3000.0));
    ASSERT_TRUE(data.StoreValues(1, {}, false, 5.0, 0.0, 3000.0));
    // No trial run: no recommendation.
    EXPECT_TRUE(is_undef(data.GetRecommendedTrialMass()));
    EXPECT_FALSE(data.HasBlockAngles());
    data.SetBlockAngles(0, {0.0, 120.0, 240.0});
    EXPECT_FALSE(data.HasBlockAngles()); // plane 2 still lacks its blocks
    data.SetBlockAngles(1, {0.0, 120.0, 240.0});
    EXPECT_TRUE(data.HasBlockAngles());

    ASSERT_TRUE(data.NextRun());
    // U = 6.3 / (2 pi 50) * 100 = 2.005 g m; 8 U / 2 planes / 100 mm.
    EXPECT_NEAR(data.GetRecommendedTrialMass(),
                8.0 * 6.3 / (2.0 * M_PI * 50.0) * 100.0 / 2.0 / 100.0 * 1000.0, 1e-9);
    // The second plane is seen from the other side.
    BalancerCorrection c;
    int rotation = -1;
    data.GetCorrection(1, c, rotation);
    EXPECT_EQ(rotation, 1);
    data.GetCorrection(0, c, rotation);
    EXPECT_EQ(rotation, 0);
}

} // namespace
} // namespace k7700
