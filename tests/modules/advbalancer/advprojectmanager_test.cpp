// The advanced balancer's project folders: new projects take their units
// from the instrument's balancer record, copies and cleared projects keep
// the settings and lose the runs, and names that are not plain folder names
// touch nothing.

#include "modules/advbalancer/advprojectmanager.h"

#include "model/project/balancerrecords.h"
#include "modules/advbalancer/advproject.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace k7700
{
namespace
{

namespace fs = std::filesystem;

// The manager is built on the address of record, which is declared before it and so is constructed
// first and destroyed last. The units are filled in after the manager exists, so the manager must
// read the record through the pointer when it creates a project.
class AdvProjectManagerTest : public testing::Test
{
  protected:
    AdvProjectManagerTest() : manager(&record)
    {
        record.amplitude_unit = units::ips;
        record.speed_unit = units::RPM;
        record.mass_unit = units::oz;
        manager.root = dir.path().wstring();
    }
    // Reads the project back from disc, so the checks see what was stored. A failed load is
    // recorded by EXPECT_EQ but does not end the test; p is returned either way.
    AdvBalancerProject Load(const std::wstring& name)
    {
        AdvBalancerProject p;
        EXPECT_EQ(p.Load(manager.ProjectPath(name)), 0);
        return p;
    }

    kr7test::TempDir dir;
    BalancerRecord record;
    AdvBalancerProjectManager manager;
};

TEST_F(AdvProjectManagerTest, ANewProjectTakesTheRecordsUnitsAndOtherwiseTheDefaults)
{
    ASSERT_EQ(manager.CreateProject(L"Fan"), 0);
    const AdvBalancerProject p = Load(L"Fan");
    EXPECT_EQ(p.GetSettings().amplitudeUnit, units::ips);
    EXPECT_EQ(p.GetSettings().speedUnit, units::RPM);
    EXPECT_EQ(p.GetSettings().massUnit, units::oz);
    EXPECT_EQ(p.GetPlaneCount(), 1u);
    EXPECT_EQ(p.GetPointCount(), 1u);
    EXPECT_FALSE(p.HasRuns());
    // The folder exists by now, so the same name gives 9 instead of a second project.
    EXPECT_EQ(manager.CreateProject(L"Fan"), 9);
}

TEST_F(AdvProjectManagerTest, CopyAndClearKeepTheSettingsWithoutRuns)
{
    ASSERT_EQ(manager.CreateProject(L"Fan"), 0);
    AdvBalancerProject p = Load(L"Fan");
    AdvBalancerSettings s = p.GetSettings();
    s.planeCount = 2;
    s.pointCount = 3;
    s.Normalize();
    p.ApplySettings(s);
    AdvMeasuredVector v;
    v.amplitude = 2.0;
    v.phase = 10.0;
    v.speed = 25.0;
    // One vector, for point 1 of run 0, is enough to make HasContent true; the copy with the same
    // settings and no runs gives false.
    p.SetMeasuredVector(0, 1, v);
    ASSERT_EQ(p.Save(), 0);
    EXPECT_TRUE(manager.HasContent(L"Fan"));

    ASSERT_EQ(manager.CopyProject(L"Fan", L"Fan copy"), 0);
    const AdvBalancerProject copy = Load(L"Fan copy");
    EXPECT_EQ(copy.GetSettings(), p.GetSettings());
    EXPECT_FALSE(copy.HasRuns());
    EXPECT_FALSE(manager.HasContent(L"Fan copy"));

    ASSERT_EQ(manager.ClearProject(L"Fan"), 0);
    const AdvBalancerProject cleared = Load(L"Fan");
    // p was loaded before the clearing and is not reloaded, so it still holds the settings to
    // compare with.
    EXPECT_EQ(cleared.GetSettings(), p.GetSettings());
    EXPECT_FALSE(cleared.HasRuns());
}

TEST_F(AdvProjectManagerTest, MissingDamagedOrOutsideNamesAreRefused)
{
    EXPECT_FALSE(manager.HasContent(L"none"));
    fs::create_directories(dir.path() / "broken");
    // The temporary stream closes at the end of this statement, so the text is on disc before
    // HasContent looks at it.
    std::ofstream(dir.path() / "broken" / "script") << "not a project";
    EXPECT_FALSE(manager.HasContent(L"broken"));
    EXPECT_NE(manager.ClearProject(L"broken"), 0);
    for (const wchar_t* name : {L"../out", L"..", L"a/b", L""}) {
        EXPECT_EQ(manager.CreateProject(name), 12);
        EXPECT_EQ(manager.CopyProject(L"broken", name), 12);
    }
    // Seen from the root, "../out" would land beside the temporary folder, hence the look into its
    // parent.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "out"));
}

} // namespace
} // namespace k7700
