#include "modules/analyzer/analyzerset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/buffer/databuffer.h"
#include "core/project/project.h"
#include "tests/modules/analyzer/analyzer_testutil.h"

namespace
{

namespace fs = std::filesystem;
using analyzertest::ids_of;
using analyzertest::kProject;
using buftest::at;
using buftest::commit_time;
using k7700::operator==;

class AnalyzerSetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(analyzertest::make_project(dir_.path()));
        ASSERT_EQ(project_.Load(dir_.path().wstring(), kProject, false), 0);
    }
    k7700::k7700_item* item(int32_t id) { return project_.GetItem(id); }

    kr7test::TempDir dir_;
    k7700::ProjectAnalyser project_;
};

TEST_F(AnalyzerSetTest, OpenNeedsAMeasuringPoint)
{
    AnalyzerSet set;
    EXPECT_FALSE(set.Open(nullptr, item(3), true));
    EXPECT_FALSE(set.Open(&project_, nullptr, true));
    EXPECT_FALSE(set.Open(&project_, item(2), true));
    EXPECT_FALSE(set.OpenCell(&project_, item(4), 4));
    EXPECT_FALSE(set.Save());
    EXPECT_FALSE(set.LoadData());

    ASSERT_TRUE(set.Open(&project_, item(3), false));
    EXPECT_EQ(ids_of(set.Cells()), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_FALSE(set.IsSingleCell());
    EXPECT_EQ(set.IndexOf(6), 2u);
    EXPECT_EQ(set.IndexOf(99), 3u);
    EXPECT_TRUE(set.IsMeasured(set.Cells()[0]));
    EXPECT_FALSE(set.IsMeasured(set.Cells()[2]));

    // An unknown cell id opens an empty one-cell set.
    ASSERT_TRUE(set.OpenCell(&project_, item(3), 99));
    EXPECT_TRUE(set.Cells().empty());

    set.Detach();
    EXPECT_EQ(set.GetProject(), nullptr);
    EXPECT_TRUE(set.Cells().empty());
}

TEST_F(AnalyzerSetTest, RecordTimesAndMarks)
{
    AnalyzerSet set;
    ASSERT_TRUE(set.Open(&project_, item(3), true));
    sys::FILETIME t{};
    EXPECT_FALSE(set.GetCurrentRecordTime(t, false));
    ASSERT_TRUE(commit_time(*set.Cells()[1], 1.0, 30, false));
    ASSERT_TRUE(set.GetCurrentRecordTime(t, true));
    EXPECT_TRUE(t == at(30));

    ASSERT_TRUE(set.Save());
    EXPECT_FALSE(set.IsModified());
    EXPECT_FALSE(set.GetCurrentRecordTime(t, true));
    EXPECT_TRUE(set.GetCurrentRecordTime(t, false));

    set.MarkBuffersAtTime(at(31));
    EXPECT_FALSE(set.IsModified());
    set.MarkBuffersAtTime(at(30));
    EXPECT_TRUE(set.IsModified());
    ASSERT_TRUE(set.Save());
    set.MarkRecordsModified();
    EXPECT_TRUE(AnalyzerSet::IsRecordModified(set.Cells()[1]));
    EXPECT_FALSE(AnalyzerSet::IsRecordModified(set.Cells()[0])); // holds no record

    // The saved records come back through the data files.
    AnalyzerSet reader;
    ASSERT_TRUE(reader.Open(&project_, item(3), true));
    ASSERT_TRUE(reader.LoadData());
    EXPECT_EQ(reader.Cells()[0]->GetRecordCount(), 0u);
    EXPECT_EQ(reader.Cells()[1]->GetRecordCount(), 2u);
}

TEST_F(AnalyzerSetTest, UniqueCellNamesIgnoreLetterCase)
{
    ASSERT_EQ(project_.RenameItem(3, 4, "Spec01", 0, true), 0);
    ASSERT_EQ(project_.RenameItem(3, 5, "spec02", 0, true), 0);
    AnalyzerSet set;
    ASSERT_TRUE(set.Open(&project_, item(3), true));
    EXPECT_TRUE(set.HasCellNamed(L"SPEC01"));
    EXPECT_FALSE(set.HasCellNamed(L"c")); // inactive: not in this set
    EXPECT_EQ(std::wstring(set.MakeUniqueCellName(L"Spec")), L"Spec03");
    EXPECT_EQ(std::wstring(set.MakeUniqueCellName(L"x")), L"x01");
}

} // namespace
