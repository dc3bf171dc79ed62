/*
 * Exports a measuring place of a project as an online script and loads it back to compare it with
 * its sources. The fixture supplies both sides: a small project tree, whose items are addressed by
 * number, and an instrument whose modules provide the point settings. Each export goes to one
 * fixed file name in the data directory, so a later export replaces an earlier one. The failure
 * cases check the returned code and also what is left on disc.
 */
#include "modules/analyzer/onlinescriptexport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "model/project/onlinescript.h"
#include "model/project/project.h"
#include "tests/device/instrument/instrument_testutil.h"
#include "tests/model/project/project_testutil.h"
#include "tests/support/fixtures.h"
#include "tests/support/save_faults.h"

namespace
{

namespace fs = std::filesystem;

// root 1 ─ machine "m" 2 ─ place "p" 3 ─ measurements "a" 4, "b" 5
//                        ─ place "q" 6
// on an instrument of two modules whose point settings differ.
class OnlineScriptExport : public InstrumentFixture
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(projecttest::build_tree(project, {{1, "m"}, {2, "p"}, {3, "a"}, {3, "b"}, {2, "q"}}));
        instrument.InitCnt(1, 2);
        ASSERT_EQ(instrument.GetModulCount(), 2u);
        for (uint32_t m = 0; m < 2; ++m) {
            k7700::MeasPointSettings settings;
            // Each module gets its own values, 12.5 and 60 for the first, 25 and 61 for the
            // second, so modules swapped or written twice would show.
            settings.value_a = 12.5 * (m + 1);
            settings.mpx_interval = 60 + m;
            instrument.SetModulPointSettings(m, settings);
        }
    }

    std::wstring DataDir() const { return dir.path().wstring(); }
    fs::path ScriptPath() const { return dir / "script.q52"; }

    kr7test::TempDir dir;
    k7700::ProjectAnalyser project;
};

TEST_F(OnlineScriptExport, APlaceOnATwoModuleInstrumentLoadsBack)
{
    ASSERT_EQ(write_online_script(project, 3, instrument, DataDir()), 0);
    k7700::OnlineScript loaded;
    // Set to the opposite of the expected value, so that the false checked below must come from
    // loading and not from the object's initial state.
    loaded.flag5 = true;
    ASSERT_EQ(loaded.LoadFromFile(ScriptPath().wstring()), 0);

    EXPECT_EQ(loaded.name, L"p");
    EXPECT_FALSE(loaded.flag5);
    ASSERT_EQ(loaded.moduleCount, 2);
    ASSERT_EQ(loaded.modules.size(), 2u);
    const std::vector<k7700::MeasPointSettings> points = instrument.GetPointSettingsList();
    for (size_t m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        const k7700::OnlineScriptModule& module = loaded.modules[m];
        EXPECT_TRUE(module.point == points[m]);
        // Comparing with the literal values as well proves that the instrument really held what
        // SetUp gave it; equality with its own list alone would not.
        EXPECT_EQ(module.point.value_a, 12.5 * static_cast<double>(m + 1));
        EXPECT_EQ(module.point.mpx_interval, 60 + m);
        for (uint8_t enabled : module.acEnabled)
            EXPECT_EQ(enabled, 1);
        for (uint8_t enabled : module.dcEnabled)
            EXPECT_EQ(enabled, 1);
        EXPECT_EQ(module.tachoEnabled, 1);
    }
    ASSERT_EQ(loaded.measCount, 2);
    ASSERT_EQ(loaded.meases.size(), 2u);
    // The script's measurements must follow the order of the place's children, items 4 and 5.
    EXPECT_TRUE(loaded.meases[0] == *project.GetItem(4));
    EXPECT_TRUE(loaded.meases[1] == *project.GetItem(5));
    EXPECT_EQ(loaded.meases[1].GetName(), L"b");
}

TEST_F(OnlineScriptExport, OnlyAMeasuringPlaceIsExported)
{
    // Item 99 does not exist, 2 is the machine above the place and 4 a measurement below it. A
    // missing item and one of the wrong kind have different codes.
    struct Case {
        int32_t id;
        int32_t code;
    } cases[] = {
        {99, k7700::kProjectNoItem}, {2, k7700::kProjectKindMismatch}, {4, k7700::kProjectKindMismatch}};
    for (const Case& c : cases)
        EXPECT_EQ(write_online_script(project, c.id, instrument, DataDir()), c.code) << c.id;
    // Must be checked before the successful export below, which creates this very file.
    EXPECT_FALSE(fs::exists(ScriptPath()));
    // A place without measurements gives a script without measurements.
    ASSERT_EQ(write_online_script(project, 6, instrument, DataDir()), 0);
    k7700::OnlineScript loaded;
    ASSERT_EQ(loaded.LoadFromFile(ScriptPath().wstring()), 0);
    EXPECT_EQ(loaded.name, L"q");
    EXPECT_EQ(loaded.modules.size(), 2u);
    EXPECT_TRUE(loaded.meases.empty());
}

TEST_F(OnlineScriptExport, ADataDirectoryThatCannotBeWrittenKeepsWhatItHeld)
{
    // No such folder: the file cannot be made, and nothing is created.
    const fs::path missing = dir / "missing";
    EXPECT_EQ(write_online_script(project, 3, instrument, missing.wstring()), k7700::STREAM_OPEN_FAILURE);
    EXPECT_FALSE(fs::exists(missing));

    // A full disc: the previous script stays whole, nothing beside it.
    ASSERT_EQ(write_online_script(project, 6, instrument, DataDir()), 0);
    // This is the script of place "q", which has no measurements. The failing export is of place
    // "p", so even a partial overwrite would change these bytes.
    const std::string previous = kr7test::read_bytes(ScriptPath());
    {
        // The inner block limits the fault to this one export, so it is over before the files are
        // examined.
        kr7test::FullDisc full(16);
        EXPECT_EQ(write_online_script(project, 3, instrument, DataDir()), k7700::STREAM_WRITE_FAILURE);
    }
    EXPECT_EQ(kr7test::read_bytes(ScriptPath()), previous);
    // One entry in the folder means the script alone: the failed save left no temporary file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

} // namespace
