/*
 * Exercises Analyzer's trend recording: how a recorded piece is named, how committed records reach
 * the files while saving runs, and how finished pieces are browsed and deleted. The fixture makes
 * a project in a temporary folder and opens a set. A test then starts the write budget, starts
 * continuous saving, commits records to the cells by hand and stops saving, in that order. Errors
 * of saving are read from the budget, which the analyzer and the tests share as one instance.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/buffer/databuffer.h"
#include "model/buffer/trendname.h"
#include "model/buffer/writebudget.h"
#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "modules/analyzer/analyzer.h"
#include "modules/analyzer/analyzerset.h"
#include "tests/modules/analyzer/analyzer_testutil.h"

namespace
{

namespace fs = std::filesystem;
using analyzertest::ids_of;
using analyzertest::kProject;
using buftest::at;
using buftest::commit_time;

sys::FILETIME local_time(int year, int month, int day, int hour, int minute, int second, int ms)
{
    sys::SYSTEMTIME st{};
    st.wYear = static_cast<uint16_t>(year);
    st.wMonth = static_cast<uint16_t>(month);
    st.wDay = static_cast<uint16_t>(day);
    st.wHour = static_cast<uint16_t>(hour);
    st.wMinute = static_cast<uint16_t>(minute);
    st.wSecond = static_cast<uint16_t>(second);
    st.wMilliseconds = static_cast<uint16_t>(ms);
    sys::FILETIME t{};
    sys::SystemTimeToFileTime(st, t);
    return t;
}

TEST(TrendNames, NormalAndReplayedData)
{
    // The small fields show the zero padding: 6 ms becomes 006 in the current name, while the
    // folder name stops at the seconds.
    const sys::FILETIME split = local_time(2023, 1, 2, 3, 4, 5, 6);
    const sys::FILETIME now = local_time(2024, 5, 1, 10, 0, 0, 250);
    const TrendNames normal = make_trend_names(split, false, now);
    EXPECT_EQ(normal.folder, L"2023_01_02_03_04_05");
    EXPECT_EQ(normal.current, L"2023_01_02_03_04_05_006");
    // With the flag set, the time now goes in front of the split time in both names; its 250 ms
    // appear in the current name alone.
    const TrendNames both = make_trend_names(split, true, now);
    EXPECT_EQ(both.folder, L"2024_05_01_10_00_00_2023_01_02_03_04_05");
    EXPECT_EQ(both.current, L"2024_05_01_10_00_00_250_2023_01_02_03_04_05_006");
}

class AnalyzerTrend : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(analyzertest::make_project(dir_.path()));
        int error = -1;
        ASSERT_TRUE(analyzer_.OpenProject(dir_.path().wstring().c_str(), kProject, &error, nullptr));
        // Item 3 is the point whose cells have the ids 4 and 5; the tests below rely on these
        // numbers.
        ASSERT_TRUE(analyzer_.OpenSet(3));
    }
    void TearDown() override
    {
        // This also runs after a failed ASSERT in the test body, so an enabled budget or a
        // leftover piece name does not reach the next test.
        budget().Start(false, 0, 0, false);
        k7700::set_current_trend_name(L"");
    }
    static k7700::WriteBudget& budget() { return k7700::WriteBudget::Instance(); }
    // The budget as a measurement starts it, with its first piece due at t.
    static void begin_pieces(const sys::FILETIME& t)
    {
        budget().Start(true, 1 << 20, 0, true);
        budget().Begin(t);
    }
    fs::path folder() const { return dir_.path() / "proj"; }
    std::vector<k7700::DataBuffer*>& cells() { return *analyzer_.GetActualBuffers(); }

    kr7test::TempDir dir_;
    Analyzer analyzer_;
};

TEST_F(AnalyzerTrend, StartNeedsAnEnabledBudgetAndASet)
{
    budget().Start(false, 0, 0, false);
    analyzer_.StartContinuousSaving(true);
    EXPECT_TRUE(budget().WriteFailed());
    EXPECT_FALSE(analyzer_.HasTrendSubprojects());

    // Now the budget is enabled, which leaves the closed set as the reason for the failure.
    begin_pieces(at(0));
    analyzer_.CloseSet();
    analyzer_.StartContinuousSaving(false);
    EXPECT_TRUE(budget().WriteFailed());
}

TEST_F(AnalyzerTrend, RecordsGoStraightIntoTheProjectsFiles)
{
    begin_pieces(at(0));
    // With false the records go to the project's own data files; with true, as in the next test,
    // they go to a sub-project folder.
    analyzer_.StartContinuousSaving(false);
    budget().Acknowledge(); // the page has switched to the new piece
    EXPECT_FALSE(budget().WriteFailed());
    ASSERT_TRUE(commit_time(*cells()[0], 1.0, 10));
    ASSERT_TRUE(commit_time(*cells()[0], 2.0, 11));
    EXPECT_FALSE(analyzer_.IsModified()); // nothing left to save
    EXPECT_GT(budget().BytesWritten(), 0u);
    analyzer_.StopContinuousSaving();

    // A second set loads cell 4 from disk, so the count of 2 proves what was stored and not what
    // the open set holds in memory. No save was called in between.
    AnalyzerSet reader;
    ASSERT_TRUE(reader.OpenCell(analyzer_.GetProject(), analyzer_.GetProject()->GetItem(3), 4));
    ASSERT_TRUE(reader.LoadData());
    EXPECT_EQ(reader.Cells()[0]->GetRecordCount(), 2u);
    EXPECT_FALSE(analyzer_.HasTrendSubprojects());
}

TEST_F(AnalyzerTrend, RunUpPiecesAreSubProjectsThatCanBeBrowsed)
{
    begin_pieces(at(0));
    analyzer_.StartContinuousSaving(true);
    const std::wstring current = k7700::current_trend_name();
    ASSERT_EQ(current.size(), 23u);
    // The current name has 23 characters: 19 for the date and time to the second, then an
    // underscore and three digits of milliseconds. The first 19 are the folder's name.
    const std::wstring name = current.substr(0, 19);
    EXPECT_TRUE(fs::is_directory(folder() / name / "data"));
    ASSERT_TRUE(commit_time(*cells()[0], 1.0, 10));
    ASSERT_TRUE(commit_time(*cells()[1], 2.0, 12));
    analyzer_.StopContinuousSaving();
    EXPECT_FALSE(budget().WriteFailed());
    // The file name carries the cell's id, padded to five digits.
    EXPECT_TRUE(fs::exists(folder() / name / "data" / "Data_00004.bin"));
    EXPECT_TRUE(analyzer_.IsProjectChanged());

    // The sub-project holds the point and its measured cells.
    k7700::ProjectAnalyser trend;
    ASSERT_EQ(trend.Load(folder().wstring(), name, true), 0);
    ASSERT_EQ(trend.Count(), 3u);
    EXPECT_EQ(trend.ItemAt(0)->id, 3);
    EXPECT_EQ(trend.ItemAt(1)->id, 4);

    analyzer_.ReadTrendList();
    ASSERT_TRUE(analyzer_.HasTrendSubprojects());
    EXPECT_EQ(std::wstring(analyzer_.GetLastTrendName()), name);
    // There is a single piece, so index 1 is past the end and gives an empty name.
    EXPECT_EQ(std::wstring(analyzer_.GetTrendName(1)), L"");

    ASSERT_TRUE(analyzer_.OpenTrendReference(name.c_str()));
    EXPECT_TRUE(analyzer_.IsReferenceProject(name.c_str()));
    EXPECT_EQ(std::wstring(analyzer_.GetReferenceProjectName()), name);
    EXPECT_EQ(ids_of(*analyzer_.GetReferenceBuffers()), (std::vector<int32_t>{4, 5}));
    sys::FILETIME first{};
    sys::FILETIME last{};
    // The range spans both cells: it begins with the record at 10 in the first and ends with the
    // one at 12 in the second.
    analyzer_.GetReferenceTimeRange(first, last);
    EXPECT_TRUE(k7700::operator==(first, at(10)));
    EXPECT_TRUE(k7700::operator==(last, at(12)));

    // The piece shown is not deleted; a name that leads out of the project
    // folder is refused.
    std::vector<CString> errors;
    // The two refusals differ: the piece on show returns false without an error text, the bad name
    // adds one.
    EXPECT_FALSE(analyzer_.DeleteTrendSubproject(name.c_str(), &errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(analyzer_.DeleteTrendSubproject(L"../proj", &errors));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(fs::exists(folder() / "script"));
    // The reference has to be closed first; the same delete call was refused while it was open.
    analyzer_.CloseReference();
    EXPECT_TRUE(analyzer_.DeleteTrendSubproject(name.c_str(), &errors));
    EXPECT_FALSE(fs::exists(folder() / name));

    // A link in the project's folder is removed as a link: the folder it
    // leads to keeps its files.
    kr7test::TempDir outside;
    kr7test::write_bytes(outside / "kept", "user");
    fs::create_directory_symlink(outside.path(), folder() / "away");
    EXPECT_TRUE(analyzer_.DeleteTrendSubproject(L"away", &errors));
    // symlink_status looks at the link itself. A plain exists would follow it, and would report a
    // link with a lost target as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder() / "away")));
    EXPECT_EQ(kr7test::read_bytes(outside / "kept"), "user");
}

TEST_F(AnalyzerTrend, APieceWithoutDataLeavesNoFolder)
{
    ASSERT_TRUE(analyzer_.OpenSet(7)); // no measurement to save
    begin_pieces(at(0));
    analyzer_.StartContinuousSaving(true);
    const std::wstring name = k7700::current_trend_name().substr(0, 19);
    // Starting creates the folder before any record exists, so it is up to the stop to remove it
    // again.
    ASSERT_TRUE(fs::is_directory(folder() / name));
    analyzer_.StopContinuousSaving();
    EXPECT_FALSE(fs::exists(folder() / name));
    analyzer_.StopContinuousSaving(); // twice is harmless
    EXPECT_FALSE(budget().WriteFailed());
}

TEST_F(AnalyzerTrend, ChangingTheSetStopsSaving)
{
    begin_pieces(at(0));
    analyzer_.StartContinuousSaving(true);
    const std::wstring name = k7700::current_trend_name().substr(0, 19);
    ASSERT_TRUE(commit_time(*cells()[1], 2.0, 12));
    // No stop is called here: opening another set has to end the saving and write out what is
    // pending.
    ASSERT_TRUE(analyzer_.OpenSet(7));
    k7700::ProjectAnalyser trend;
    ASSERT_EQ(trend.Load(folder().wstring(), name, true), 0);
    // One cell got a record, yet the point and both of its cells are listed.
    EXPECT_EQ(trend.Count(), 3u);
    // The cell's record reached its file when the set closed.
    AnalyzerSet reader;
    ASSERT_TRUE(reader.Open(&trend, trend.ItemAt(0), true));
    ASSERT_TRUE(reader.LoadData());
    EXPECT_EQ(reader.Cells()[1]->GetRecordCount(), 1u);
}

} // namespace
