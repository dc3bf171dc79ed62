// A new waveform-animation project: its measuring point takes the point
// settings the instrument builds from its modules
// (Instrument::GetPointSettings).

#include "modules/wavanimation/gui/screenmodulwavanimation.h"

#include "device/instrument/instrument.h"
#include "device/instrument/modulsettings.h"
#include "model/project/project.h"
#include "tests/support/discovered_instrument.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

namespace
{

TEST(WavAnimationProjects, ANewProjectsPointTakesTheInstrumentsPointSettings)
{
    Instrument& instrument = GlobalInstrument();
    kr7test::discover_instrument(instrument, 2);
    ASSERT_EQ(instrument.GetModulCount(), 2u);
    // Copied by value, because the loop below changes the live modules of a shared instrument and
    // the last loop needs the old values to put them back.
    const ModulSettings saved[2] = {*instrument.GetModul(0), *instrument.GetModul(1)};
    for (uint32_t m = 0; m < 2; ++m) {
        ModulSettings& modul = *instrument.GetModul(m);
        // Each module gets its own numbers, 20, 3 and 30 for module 0 and 21, 4 and 31 for module
        // 1, so links that were swapped would fail the checks below.
        modul.sensors[1].sensitivity = 20.0f + float(m);
        modul.settlingProlongation = 3 + m;
        modul.pointSettings.mpx_interval = 30 + m;
    }
    kr7test::TempDir root;
    WavAnimationProjects projects;
    projects.root = root.path().wstring();
    ASSERT_EQ(projects.CreateProject(L"Beam"), 0);

    // A separate object loads the project from the root folder, so the checks see what was stored
    // and not what CreateProject held in memory.
    k7700::ProjectAnalyser project;
    ASSERT_EQ(project.Load(projects.root, L"Beam", true), 0);
    const k7700::k7700_item* point = project.GetItem(1);
    ASSERT_NE(point, nullptr);
    // This comparison alone would also pass if GetPointSettings left the module values out, so the
    // loop checks each link against the numbers.
    EXPECT_EQ(point->data.point, instrument.GetPointSettings());
    for (uint32_t m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        const k7700::MeasPointSettings* link = point->data.point.GetLink(int(m));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->sensors[1].sensitivity, 20.0f + float(m));
        EXPECT_EQ(link->settling_prolongation, 3 + m);
        EXPECT_EQ(link->mpx_interval, 30 + m);
    }
    EXPECT_EQ(point->data.point.GetLink(2), nullptr);

    for (uint32_t m = 0; m < 2; ++m) {
        ModulSettings& modul = *instrument.GetModul(m);
        modul.sensors[1] = saved[m].sensors[1];
        modul.settlingProlongation = saved[m].settlingProlongation;
        modul.pointSettings.mpx_interval = saved[m].pointSettings.mpx_interval;
    }
}

} // namespace
