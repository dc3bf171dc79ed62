/*
 * Generates the sample projects into a temporary folder and reads them back through Project, both
 * as evaluated direction values and as raw records. Generate passes a callback that turns each
 * reported exception into a text in reports_, so a test has to look at that list to notice a
 * failure. The second test generates twice in the same folder to show that existing projects are
 * left alone.
 */
#include "modules/owx/testprojects.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/fs/filesystem.h"
#include "tests/support/fixtures.h"

namespace owx
{
namespace
{

namespace fs = std::filesystem;

class TestProjects : public testing::Test
{
  protected:
    void Generate()
    {
        Project page;
        GenerateTestProjects(page, root_, k7700::MeasDefinition::Default(),
                             k7700::MeasPointSettings::Default(), [&](const std::exception& error) {
                                 // Exceptions of this module also carry a code and a line, which
                                 // say more than what() alone.
                                 const auto* failure = dynamic_cast<const Exception*>(&error);
                                 reports_.push_back(failure == nullptr
                                                        ? std::string(error.what())
                                                        : "code " + std::to_string(failure->Code()) +
                                                              " at line " + std::to_string(failure->Line()));
                             });
    }

    kr7test::TempDir dir_;
    // Initialised from dir_, which therefore has to be declared before it.
    std::wstring root_ = dir_.path().wstring();
    std::vector<std::string> reports_;
};

TEST_F(TestProjects, EveryDirectionCarriesItsNumberAsDeflection)
{
    Generate();
    // Each report becomes a failure of its own, so all of them are shown and the test still goes
    // on.
    for (const std::string& report : reports_)
        ADD_FAILURE() << report;
    EXPECT_FALSE(fs::exists(dir_ / "test debug"));
    // The Fresp project has its number at index 100 and a frequency of 100, the Orda project at
    // index 1, and the single value of Aps at index 0.
    struct Case {
        const wchar_t* name;
        k7700::DataType type;
        double frequency; // of every value; 0: not checked
        unsigned line;    // where array 0 holds the direction number
    } cases[] = {
        {L"Test Orda", k7700::DT_ORDERS, 0.0, 1},
        {L"Test Fresp", k7700::DT_FRESP, 100.0, 100},
        {L"Test Aps", k7700::DT_APS, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fs::path(c.name).string());
        Project project;
        project.Open(k7700::join_path(root_, c.name));
        EXPECT_EQ(project.GetDefinition().cell_type.dataType, c.type);
        EXPECT_EQ(project.GetSettings().referenceDirection, 5);
        EXPECT_EQ(project.GetSettings().animationFrequency, 100.0);
        for (int d = 1; d <= 4; ++d) {
            // at() throws for a direction without values, which ends the test.
            const std::vector<DirectionValue>& values = project.GetValues().at(d);
            ASSERT_EQ(values.size(), 1u) << d;
            EXPECT_DOUBLE_EQ(values[0].amplitude, d);
            EXPECT_EQ(values[0].phase, 0.0);
            if (c.frequency != 0.0) {
                EXPECT_DOUBLE_EQ(values[0].frequency, c.frequency);
            }

            std::unique_ptr<IRecord> record;
            // The record has to be as long as the project's type demands; RecordOrda serves for
            // orders and, with a length of 1, for APS.
            const unsigned n = project.GetDefinition().cell_type.GetValueCount();
            if (c.type == k7700::DT_FRESP)
                record = std::make_unique<RecordFresp>(n);
            else
                record = std::make_unique<RecordOrda>(n);
            record->GetTypeParam() = project.GetDefinition().cell_type;
            project.LoadRecord(d, *record);
            for (unsigned i = 0; i < n; ++i)
                EXPECT_EQ(record->GetArray(0)[i], i == c.line ? d : 0.0) << d << " " << i;
            // The sensor data is stored with the record, so it must come back from the file too.
            EXPECT_EQ(record->GetSensor(0).option, 200);
        }
        // The generated directions start at 1.
        EXPECT_FALSE(project.IsMeasured(0));
    }
}

TEST_F(TestProjects, ExistingProjectsStayUnchanged)
{
    Generate();
    const std::string before = kr7test::read_bytes(dir_ / "Test Aps" / "data" / "Data_00002.bin");
    // A file that the generator does not write: it would be lost if the second run made the
    // project folder anew.
    kr7test::write_bytes(dir_ / "Test Orda" / "marker", "kept");
    Generate();
    // The list is not cleared between the runs, so this covers both.
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(kr7test::read_bytes(dir_ / "Test Orda" / "marker"), "kept");
    // A second record appended to the file would change its size; the bytes themselves are not
    // compared.
    EXPECT_EQ(kr7test::read_bytes(dir_ / "Test Aps" / "data" / "Data_00002.bin").size(), before.size());
    EXPECT_FALSE(fs::exists(dir_ / "test debug"));
}

} // namespace
} // namespace owx
