/*
 * Tests which speed the analyzer works with, and in which form it keeps an entered one. A point
 * with a diameter turns a rotational speed into a linear one, a point without a diameter holds a
 * rotational entry of its own, and the nominal speed of a point serves when nothing was entered.
 * The tests enter speeds through SpeedInfo, move between points 3 and 7 with OpenSet, and read the
 * result back in Hz, so both conversions are exercised.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "core/base/units.h"
#include "model/project/project.h"
#include "modules/analyzer/analyzer.h"
#include "tests/modules/analyzer/analyzer_testutil.h"

namespace
{

using analyzertest::kProject;
using k7700::ValueWithUnit;

// The test project with a diameter of 0.5 m at point 3 (point 7 has none),
// a nominal speed of 24.5 Hz at point 7 and a Merol measurement "d" 8
// under it.
class AnalyzerSpeed : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(analyzertest::make_project(dir_.path()));
        // The project is prepared with an object of its own and saved, because the analyzer reads
        // it from disk. The Save has to come before OpenProject, or the diameter, the nominal
        // speed and measurement 8 would be missing there.
        k7700::ProjectAnalyser project;
        ASSERT_EQ(project.Load(root(), kProject, false), 0);
        k7700::k7700_item point = *project.GetItem(3);
        point.data.point.diameter = ValueWithUnit(0.5, k7700::units::m);
        ASSERT_EQ(project.UpdateItem(point, true), 0);
        k7700::k7700_item other = *project.GetItem(7);
        other.data.point.value_a = 24.5;
        ASSERT_EQ(project.UpdateItem(other, true), 0);
        k7700::k7700_item* merol = nullptr;
        ASSERT_EQ(project.CreateItem(&merol, 7, -1, "d", 0, true), 0);
        k7700::k7700_item meas = *merol;
        meas.data.definition.cell_type = buftest::type_record(k7700::DT_MEROL);
        ASSERT_EQ(project.UpdateItem(meas, true), 0);
        ASSERT_EQ(project.Save(), 0);
        int error = -1;
        ASSERT_TRUE(analyzer_.OpenProject(root().c_str(), kProject, &error, nullptr));
    }
    std::wstring root() const { return dir_.path().wstring(); }
    // Returns the speed in effect, in Hz, whatever form the entry has. A fresh result is filled on
    // each call, so fromPoint can't carry over from an earlier one.
    double speed_hz(bool* fromPoint = nullptr)
    {
        Analyzer::SpeedInfo::SpeedHz out;
        analyzer_.GetSpeedInfo().GetSpeedHz(out);
        if (fromPoint != nullptr)
            *fromPoint = out.fromPoint;
        return out.speed;
    }

    kr7test::TempDir dir_;
    Analyzer analyzer_;
};

TEST_F(AnalyzerSpeed, APointWithADiameterStoresALinearSpeed)
{
    // The machine is entered first, then a point under it is opened; the speed entry belongs to
    // that machine.
    analyzer_.EnterChild(2);
    ASSERT_TRUE(analyzer_.OpenSet(3));
    Analyzer::SpeedInfo& info = analyzer_.GetSpeedInfo();
    EXPECT_TRUE(info.IsLinearSpeedPossible());
    EXPECT_TRUE(info.IsLinearSpeedUsable());
    EXPECT_TRUE(info.IsSpeedRequired());
    EXPECT_FALSE(info.HasEnteredSpeed());

    info.SetSpeed(ValueWithUnit(10.0, k7700::units::Hz), 0);
    const ValueWithUnit& entered = info.GetEnteredSpeed();
    EXPECT_TRUE(entered.GetUnit().IsKind3());
    // The circumference is pi times 0.5 m, so 10 Hz is stored as about 15.71 m/s. Reading it back
    // divides by the same circumference and gives 10 Hz again.
    EXPECT_NEAR(entered.GetValue(), 10.0 * std::numbers::pi * 0.5, 1e-9);
    EXPECT_NEAR(speed_hz(), 10.0, 1e-9);

    // A linear speed is taken as it is.
    info.SetSpeed(ValueWithUnit(std::numbers::pi, k7700::units::m_s), 3);
    // pi m/s over a circumference of pi times 0.5 m makes 2 turns per second.
    EXPECT_NEAR(speed_hz(), 2.0, 1e-9);
    EXPECT_EQ(info.GetMainSource(), 3);

    // Cancelling keeps the kind with the value 0.
    EXPECT_TRUE(info.CancelSpeed());
    EXPECT_TRUE(info.GetEnteredSpeed().GetUnit().Is(k7700::UNIT_M_S, k7700::kNoPrefix));
    EXPECT_FALSE(info.HasEnteredSpeed());
    // The result tells whether there was a speed to cancel, so a second call returns false.
    EXPECT_FALSE(info.CancelSpeed());
    EXPECT_EQ(speed_hz(), 0.0);
}

TEST_F(AnalyzerSpeed, APointWithoutDiameterKeepsARotationalEntry)
{
    analyzer_.EnterChild(2);
    ASSERT_TRUE(analyzer_.OpenSet(3));
    // Stored as a linear speed of 6 times pi times 0.5, about 9.42 m/s, since point 3 has a
    // diameter.
    analyzer_.GetSpeedInfo().SetSpeed(ValueWithUnit(6.0, k7700::units::Hz), 0);

    // Another point of the same machine keeps the main entry.
    ASSERT_TRUE(analyzer_.OpenSet(7));
    Analyzer::SpeedInfo& info = analyzer_.GetSpeedInfo();
    EXPECT_TRUE(info.IsLinearSpeedPossible());
    EXPECT_FALSE(info.IsLinearSpeedUsable());
    // The linear entry is still there, but without a diameter it can't be turned into Hz at this
    // point.
    EXPECT_TRUE(info.GetEnteredSpeed().GetUnit().IsKind3());

    info.SetSpeed(ValueWithUnit(10.0, k7700::units::Hz), 1);
    // The entry in effect is now the rotational one, with its own source number. The linear entry
    // is kept behind it.
    EXPECT_TRUE(info.GetEnteredSpeed().GetUnit().IsKind7());
    EXPECT_EQ(info.GetRotationalSource(), 1);
    EXPECT_NEAR(speed_hz(), 10.0, 1e-9);
    info.SetSpeed(ValueWithUnit(5.0, k7700::units::m_s), 0); // no diameter: ignored
    EXPECT_NEAR(speed_hz(), 10.0, 1e-9);

    // Back at the first point the rotational entry is gone.
    ASSERT_TRUE(analyzer_.OpenSet(3));
    // Point 3 falls back on the linear entry, and 9.42 m/s gives 6 Hz again, not the 10 Hz entered
    // at point 7.
    EXPECT_NEAR(speed_hz(), 6.0, 1e-9);
}

TEST_F(AnalyzerSpeed, TheNominalSpeedServesMerolMeasurements)
{
    analyzer_.EnterChild(2);
    ASSERT_TRUE(analyzer_.OpenSet(7));
    bool fromPoint = false;
    // No speed has been entered, so the 24.5 Hz of the point is used, and fromPoint reports where
    // it came from.
    EXPECT_DOUBLE_EQ(speed_hz(&fromPoint), 24.5);
    EXPECT_TRUE(fromPoint);

    // Without a Merol measurement on the point there is no speed.
    ASSERT_TRUE(analyzer_.OpenSet(3));
    EXPECT_EQ(speed_hz(&fromPoint), 0.0);
    EXPECT_FALSE(fromPoint);
}

TEST_F(AnalyzerSpeed, NoMachineAndNoSetUseNoSpeed)
{
    // Nothing is entered or opened here, so the analyzer stands at the root, without a machine or
    // a point.
    Analyzer::SpeedInfo& info = analyzer_.GetSpeedInfo();
    EXPECT_FALSE(info.IsLinearSpeedPossible());
    EXPECT_FALSE(info.IsSpeedUsed());
    EXPECT_FALSE(info.HasSetPoint());
    // Without a linear speed possible a rotational speed is the main entry.
    info.SetSpeed(ValueWithUnit(12.0, k7700::units::Hz), 0);
    EXPECT_NEAR(speed_hz(), 12.0, 1e-9);
    info.SetSpeed(ValueWithUnit(1.0, k7700::units::m_s), 0);
    // A linear speed is ignored here and leaves the earlier 12 Hz untouched.
    EXPECT_NEAR(speed_hz(), 12.0, 1e-9);
    EXPECT_TRUE(info.CancelSpeed());
    EXPECT_TRUE(info.GetEnteredSpeed().GetUnit().IsKind7());
}

} // namespace
