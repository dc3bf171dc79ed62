/*
 * Builds a seven-item project on disc before each test and checks what deleting and clearing leave
 * behind in three places: the items in memory, the borders and limits entries kept by item id, and
 * the five paths that belong to a measurement. Tests call an operation, then compare the item
 * count, the entries and how many of those paths still exist. The later tests look at the folder
 * itself: the log of clearings, the files that go against those that stay, and a closed project
 * that is cleared on disc and loaded again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "tests/model/project/project_testutil.h"
#include "tests/support/fixtures.h"

namespace
{

namespace fs = std::filesystem;
using k7700::k7700_item;
using k7700::ProjectAnalyser;

// root 1 ─ machine 2 ─ place 3 ─ meas 4, meas 5; place 6 ─ meas 7
// Every measurement has a data file, records, images, reference and notices.
class ProjectDelete : public ::testing::Test
{
  protected:
    // The folder has to exist before SaveAs, which does not create it. State 3 and the two
    // extension members are set after that save, so a test that wants to read them back from disc
    // must save again first.
    void SetUp() override
    {
        // Pairs are parent id and name. Ids follow the list order from 2 on, the root being 1, so
        // {6, "c"} becomes item 7 below place 6.
        ASSERT_TRUE(
            projecttest::build_tree(project_, {{1, "m"}, {2, "p"}, {3, "a"}, {3, "b"}, {2, "q"}, {6, "c"}}));
        fs::create_directories(folder());
        ASSERT_EQ(project_.SaveAs(dir_.path().wstring(), L"proj"), 0);
        Json::Value borders(Json::objectValue), limits(Json::objectValue);
        for (int32_t id : {4, 5, 7}) {
            files(id, true);
            borders[std::to_string(id)]["names"].append("b.txt");
            limits[std::to_string(id)]["alarm_ids"].append(1);
            k7700_item meas = *project_.GetItem(id);
            // Any value but 0 would do: the tests recognise a cleared measurement by its state
            // going back to 0.
            meas.data.definition.state = 3;
            ASSERT_EQ(project_.UpdateItem(meas, false), 0);
        }
        project_.SetExtension("borders", borders);
        project_.SetExtension("limits", limits);
    }
    fs::path folder() const { return dir_.path() / "proj"; }
    std::wstring wfolder() const { return folder().wstring(); }
    // The order counts: files() takes positions 1 and 2, records and images, as folders and the
    // others as plain files.
    std::vector<fs::path> files_of(int32_t id) const
    {
        return {fs::path(k7700::project_data_file(wfolder(), id)),
                fs::path(k7700::project_records_subdir(wfolder(), id)),
                fs::path(k7700::project_images_subdir(wfolder(), id)),
                fs::path(k7700::project_ref_file(wfolder(), id)),
                fs::path(k7700::project_notices_file(wfolder(), id))};
    }
    void files(int32_t id, bool make) const
    {
        const std::vector<fs::path> paths = files_of(id);
        for (size_t i = 0; i < paths.size(); ++i) {
            fs::create_directories(paths[i].parent_path());
            if (i == 1 || i == 2)
                fs::create_directories(paths[i]);
            else
                kr7test::write_bytes(paths[i], make ? "x" : "");
        }
    }
    // Gives 0 to 5. The records and images folders count even when they are empty.
    int present(int32_t id) const
    {
        int count = 0;
        for (const fs::path& p : files_of(id))
            count += fs::exists(p) ? 1 : 0;
        return count;
    }
    // Entries are keyed by the id in decimal, so item 4 is looked up as member "4".
    bool has_member(const char* member, int32_t id) const
    {
        return project_.GetExtension(member).isMember(std::to_string(id));
    }

    // Declared before project_ and so destroyed after it: the folder outlives the project saved in
    // it.
    kr7test::TempDir dir_;
    ProjectAnalyser project_;
};

TEST_F(ProjectDelete, DeletingAPlaceRemovesItsSubtreeFilesAndEntries)
{
    EXPECT_EQ(project_.DeleteItem(2, 3, ProjectAnalyser::AllOptions()), 0);
    // Items 3, 4 and 5 go, which leaves 7 - 3 = 4.
    EXPECT_EQ(project_.Count(), 4u);
    EXPECT_EQ(project_.GetItem(4), nullptr);
    EXPECT_EQ(project_.GetItem(5), nullptr);
    // The tree order is now 1, 2, 6, 7, so item 7 moves from index 6 to 3, counted from 0.
    EXPECT_EQ(project_.IndexOf(7), 3u);
    for (int32_t id : {4, 5}) {
        EXPECT_EQ(present(id), 0) << id;
        EXPECT_FALSE(has_member("borders", id));
        EXPECT_FALSE(has_member("limits", id));
    }
    EXPECT_EQ(present(7), 5);
    EXPECT_TRUE(has_member("limits", 7));
    EXPECT_TRUE(project_.IsExtensionModified());

    // The last measurement gone: the emptied folders go too.
    EXPECT_EQ(project_.DeleteItemFully(6, 7), 0);
    for (const char* sub : {"data", "records", "images", "ref", "notices"})
        EXPECT_FALSE(fs::exists(folder() / sub)) << sub;
}

TEST_F(ProjectDelete, WrongParentOrAbsentIdDeletesNothing)
{
    // Item 4 exists, but its parent is 3, not 2. The next call has a valid parent and an id that
    // no item has, and gets a different code.
    EXPECT_EQ(project_.DeleteItem(2, 4, ProjectAnalyser::AllOptions()), k7700::kProjectBadParent);
    EXPECT_EQ(project_.DeleteItem(3, 99, ProjectAnalyser::AllOptions()), k7700::kProjectNoItem);
    EXPECT_EQ(project_.Count(), 7u);
    EXPECT_EQ(present(4), 5);
}

TEST_F(ProjectDelete, MeasurementWithDataStaysInactiveUntilItsDataAreGone)
{
    k7700_item* out = nullptr;
    // Success here does not mean the item is gone: while the measurement has data it is only
    // marked inactive, and the caller is handed the item to see that.
    EXPECT_EQ(project_.DeleteMeasurement(3, 4, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(out->data.definition.active);
    EXPECT_EQ(project_.Count(), 7u);
    EXPECT_EQ(present(4), 5);

    // Saved and loaded again it is still there, because its data are.
    ASSERT_EQ(project_.Save(), 0);
    ProjectAnalyser loaded;
    ASSERT_EQ(loaded.Load(dir_.path().wstring(), L"proj", false), 0);
    EXPECT_NE(loaded.GetItem(4), nullptr);

    // Data file, records and images go, so 5 - 3 = 2 paths remain. The item itself stays, with its
    // state back at 0.
    EXPECT_EQ(project_.DeleteMeasurementData(3, 4, true), 0);
    EXPECT_EQ(project_.GetItem(4)->data.definition.state, 0);
    EXPECT_FALSE(project_.HasData(4, true));
    EXPECT_EQ(present(4), 2); // reference and notices stay
    // The same call as at the start now removes the item, because no data hold it any more.
    EXPECT_EQ(project_.DeleteMeasurement(3, 4), 0);
    EXPECT_EQ(project_.GetItem(4), nullptr);
}

TEST_F(ProjectDelete, PurgeRemovesOnlyInactiveMeasurements)
{
    for (int32_t id : {5, 7}) {
        k7700_item meas = *project_.GetItem(id);
        meas.data.definition.active = false;
        ASSERT_EQ(project_.UpdateItem(meas, true), 0);
    }
    // Only the subtree of place 3 is searched. Item 7 is inactive too but lies below place 6, and
    // item 4 is still active.
    EXPECT_EQ(project_.PurgeInactive(3), 0);
    EXPECT_EQ(project_.GetItem(5), nullptr);
    EXPECT_NE(project_.GetItem(7), nullptr); // outside the subtree
    EXPECT_NE(project_.GetItem(4), nullptr);
    // From the root the purge reaches item 7. Unlike DeleteMeasurement, it removes an inactive
    // measurement although its data exist, and takes the files along.
    EXPECT_EQ(project_.PurgeInactive(1), 0);
    EXPECT_EQ(project_.GetItem(7), nullptr);
    EXPECT_EQ(present(7), 0);
}

TEST_F(ProjectDelete, ClearStatusKeepsTheData)
{
    ProjectAnalyser::DeleteOptions options;
    options.clear_status = true;
    // With clear_status as the only option set, DeleteItem removes no measurement: it resets the
    // states below machine 2, which has all three measurements under it.
    EXPECT_EQ(project_.DeleteItem(1, 2, options), 0);
    for (int32_t id : {4, 5, 7}) {
        EXPECT_EQ(project_.GetItem(id)->data.definition.state, 0);
        EXPECT_EQ(present(id), 5);
    }
}

TEST_F(ProjectDelete, ResetMeasurementKeepsAValidLastValueUnlessDropped)
{
    // A copy is enough, as ResetMeasurement is static and works on the item it is given; the
    // project's own item 4 stays unchanged.
    k7700_item meas = *project_.GetItem(4);
    auto& definition = meas.data.definition;
    const double values[4] = {1500.0, 2.5, 3.0, 4.0};
    k7700::MeasDefinition::MakeValueEntry(definition.last_value, sys::FILETIME{}, values, 0);
    ASSERT_TRUE(k7700::is_valid_entry(definition.last_value));
    k7700_item keep = meas;
    ProjectAnalyser::ResetMeasurement(keep, true, false);
    ASSERT_TRUE(keep.data.definition.kept_value);
    // The entry's first value is the second number passed in, 2.5, and not 1500.0.
    EXPECT_EQ(keep.data.definition.kept_value->values[0], 2.5);
    EXPECT_EQ(keep.data.definition.state, 0);
    EXPECT_FALSE(k7700::is_complete_entry(keep.data.definition.last_value));

    // Starts from an item that already holds a kept value, so this shows that dropping also clears
    // one left by an earlier reset.
    k7700_item drop = keep;
    ProjectAnalyser::ResetMeasurement(drop, true, true);
    EXPECT_FALSE(drop.data.definition.kept_value);
}

} // namespace

namespace
{

TEST_F(ProjectDelete, ClearChecksLogsOneLinePerClearing)
{
    EXPECT_EQ(project_.ClearChecks(1, 2), 0);
    EXPECT_EQ(project_.ClearAllChecks(), 0);
    // A failed clearing must be logged too: it gives the third line, ending in err.
    EXPECT_EQ(project_.ClearChecks(1, 99), k7700::kProjectNoItem);
    for (int32_t id : {4, 5, 7}) {
        EXPECT_EQ(project_.GetItem(id)->data.definition.state, 0);
        EXPECT_EQ(present(id), 5);
    }
    const std::string log = kr7test::read_bytes(folder() / "clearchecks");
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(log.substr(start, end - start));
    // The log does not end in a newline, so the last line is what follows the last one found. A
    // closing newline would give a fourth, empty line here and fail the count.
    lines.push_back(log.substr(start));
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<std::string> tails = {";2;ok", ";-;ok", ";99;err"};
    // The time stamp takes 10 + 1 + 8 = 19 characters, so the first line has 19 + 5 = 24.
    for (size_t i = 0; i < lines.size(); ++i) {
        // "yyyy-mm-dd hh:mm:ss" and the tail.
        EXPECT_EQ(lines[i].size(), 19 + tails[i].size()) << lines[i];
        EXPECT_EQ(lines[i].substr(19), tails[i]);
        EXPECT_EQ(lines[i][4], '-');
    }
}

TEST_F(ProjectDelete, ClearMeasurementsKeepsTheProjectFiles)
{
    // Creates the clearchecks log, and the next call writes scriptex. Without them the checks on
    // these two names below would fail or prove nothing.
    ASSERT_EQ(project_.ClearChecks(1, 2), 0);
    ASSERT_EQ(project_.SaveExtension(), 0);
    fs::create_directories(folder() / "borders");
    // A trend sub-project of the continuous saving: the program's, it goes.
    fs::create_directories(folder() / "2026_01_02_03" / "data");
    kr7test::write_bytes(folder() / "2026_01_02_03" / "script", "trend");
    kr7test::write_bytes(folder() / "2026_01_02_03" / "data" / "Data_00004.bin", "readings");
    // A folder the program never writes stays with what it holds.
    fs::create_directories(folder() / "mine");
    kr7test::write_bytes(folder() / "mine" / "notes.txt", "the user's");
    EXPECT_EQ(project_.ClearMeasurements(true, true), 0);
    for (const char* kept : {"script", "scriptex", "info", "ref", "borders", "notices", "mine/notes.txt"})
        EXPECT_TRUE(fs::exists(folder() / kept)) << kept;
    for (const char* gone : {"data", "records", "images", "2026_01_02_03", "clearchecks"})
        EXPECT_FALSE(fs::exists(folder() / gone)) << gone;
    EXPECT_EQ(project_.Count(), 7u);
    EXPECT_FALSE(project_.HasData(4, true));
}

} // namespace

namespace
{

TEST_F(ProjectDelete, ClearingAProjectOnDiscSavesTheChangedTree)
{
    // Puts state 3 on disc; without it the zeros found after clearing could come from the older
    // script.
    ASSERT_EQ(project_.Save(), 0);
    ASSERT_EQ(project_.SaveExtension(), 0);
    const std::wstring root = dir_.path().wstring();
    // From here on the static functions work from the folder and name alone. present() still
    // works, since it looks only at the disc.
    project_.Close();

    ASSERT_EQ(ProjectAnalyser::ClearProjectChecks(root, L"proj"), 0);
    ProjectAnalyser loaded;
    ASSERT_EQ(loaded.Load(root, L"proj", true), 0);
    for (int32_t id : {4, 5, 7}) {
        EXPECT_EQ(loaded.GetItem(id)->data.definition.state, 0) << id;
        EXPECT_EQ(present(id), 5) << id; // the data stay
    }
    EXPECT_TRUE(fs::exists(folder() / "clearchecks"));

    ASSERT_EQ(ProjectAnalyser::ClearProjectMeasurements(root, L"proj"), 0);
    // Loading into the same object replaces its items, so the count is 7 again and not 14.
    ASSERT_EQ(loaded.Load(root, L"proj", true), 0);
    EXPECT_EQ(loaded.Count(), 7u);
    for (int32_t id : {4, 5, 7})
        EXPECT_FALSE(loaded.HasData(id, true)) << id;
    EXPECT_FALSE(fs::exists(folder() / "data"));
    EXPECT_TRUE(fs::exists(folder() / "ref"));

    // A project that cannot be opened for writing reports why.
    ASSERT_EQ(ProjectAnalyser::CreateLock(root, L"proj"), 0);
    EXPECT_EQ(ProjectAnalyser::ClearProjectChecks(root, L"proj"), k7700::kProjectLocked);
    EXPECT_EQ(ProjectAnalyser::ClearProjectMeasurements(root, L"proj"), k7700::kProjectLocked);
    EXPECT_TRUE(fs::exists(folder() / "ref"));
}

} // namespace
