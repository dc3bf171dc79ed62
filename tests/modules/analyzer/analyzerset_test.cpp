/*
 * Tests how an AnalyzerSet, the cells of one measuring point, behaves against a project stored in
 * a temporary folder. Most tests open a set on point 3, act through it, and then check both sides:
 * the cells and their order in the set, and the items, order and modified flags in the project.
 * Stored records are checked through a second set opened on the same project, so they have to pass
 * through the data files. The closing tests cover references and borders taken from a project, and
 * the channel stepping done by all_channel_definitions, which needs no set.
 */
#include "modules/analyzer/analyzerset.h"

#include "device/instrument/instrumentglobals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "model/buffer/databuffer.h"
#include "model/buffer/reference.h"
#include "model/project/measdef.h"
#include "model/project/project.h"
#include "tests/modules/analyzer/analyzer_testutil.h"

namespace
{

namespace fs = std::filesystem;
using analyzertest::ids_of;
using analyzertest::kProject;
using buftest::at;
using buftest::commit_time;
using k7700::operator==;

// Gives each test a project of its own. GoogleTest builds a new fixture object per test, so ids
// handed out, renames and deletions in one test can't reach another. The tests rely on point 3
// holding the measurements 4, 5 and the inactive 6.
class AnalyzerSetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The files must exist before Load reads them. ASSERT stops the setup here, because the
        // tests dereference items by fixed ids.
        ASSERT_TRUE(analyzertest::make_project(dir_.path()));
        ASSERT_EQ(project_.Load(dir_.path().wstring(), kProject, false), 0);
    }
    k7700::k7700_item* item(int32_t id) { return project_.GetItem(id); }

    // Declared before project_, so it is destroyed after it: the folder still exists while the
    // project is torn down.
    kr7test::TempDir dir_;
    k7700::ProjectAnalyser project_;
};

// Open refuses a missing project, a missing item and item 2, which is not a measuring point;
// OpenCell likewise refuses measurement 4 as its point. A set that was not opened can neither save
// nor load.
TEST_F(AnalyzerSetTest, OpenNeedsAMeasuringPoint)
{
    AnalyzerSet set;
    EXPECT_FALSE(set.Open(nullptr, item(3), true));
    EXPECT_FALSE(set.Open(&project_, nullptr, true));
    EXPECT_FALSE(set.Open(&project_, item(2), true));
    EXPECT_FALSE(set.OpenCell(&project_, item(4), 4));
    EXPECT_FALSE(set.Save());
    EXPECT_FALSE(set.LoadData());

    // With false as the last argument the inactive measurement 6 becomes a cell too; the tests
    // that pass true get only 4 and 5.
    ASSERT_TRUE(set.Open(&project_, item(3), false));
    EXPECT_EQ(ids_of(set.Cells()), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_FALSE(set.IsSingleCell());
    EXPECT_EQ(set.IndexOf(6), 2u);
    // An unknown id gives the number of cells, here 3, one past the last index. Compare the result
    // with the size before indexing Cells() with it.
    EXPECT_EQ(set.IndexOf(99), 3u);
    EXPECT_TRUE(set.IsMeasured(set.Cells()[0]));
    EXPECT_FALSE(set.IsMeasured(set.Cells()[2]));

    // An unknown cell id opens an empty one-cell set.
    ASSERT_TRUE(set.OpenCell(&project_, item(3), 99));
    EXPECT_TRUE(set.Cells().empty());

    // Detaching drops the project pointer together with the cells.
    set.Detach();
    EXPECT_EQ(set.GetProject(), nullptr);
    EXPECT_TRUE(set.Cells().empty());
}

// Follows one record through its states: committed but unsaved, saved, and marked as modified
// again. The second argument of GetCurrentRecordTime limits the question to modified records, so
// the same call answers differently before and after Save.
TEST_F(AnalyzerSetTest, RecordTimesAndMarks)
{
    AnalyzerSet set;
    ASSERT_TRUE(set.Open(&project_, item(3), true));
    sys::FILETIME t{};
    EXPECT_FALSE(set.GetCurrentRecordTime(t, false));
    // Only the second cell gets a record. The first stays empty so that the marking and the record
    // counts below also meet a cell without one.
    ASSERT_TRUE(commit_time(*set.Cells()[1], 1.0, 30, false));
    ASSERT_TRUE(set.GetCurrentRecordTime(t, true));
    EXPECT_TRUE(t == at(30));

    ASSERT_TRUE(set.Save());
    EXPECT_FALSE(set.IsModified());
    // Save cleared the modified state, so no modified record is left to report, while the saved
    // record still has its time.
    EXPECT_FALSE(set.GetCurrentRecordTime(t, true));
    EXPECT_TRUE(set.GetCurrentRecordTime(t, false));

    // Marking compares the exact record time: 31 s matches nothing and leaves the set unmodified,
    // 30 s hits the committed record.
    set.MarkBuffersAtTime(at(31));
    EXPECT_FALSE(set.IsModified());
    set.MarkBuffersAtTime(at(30));
    EXPECT_TRUE(set.IsModified());
    // Marking made the same record due for saving again, so this Save stores it a second time.
    // That is why the reader finds 2 records below although only one was committed.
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
    // The two names differ in the case of their first letter on purpose. An exact comparison would
    // miss "spec02" and offer Spec02 instead of Spec03.
    ASSERT_EQ(project_.RenameItem(3, 4, "Spec01", 0, true), 0);
    ASSERT_EQ(project_.RenameItem(3, 5, "spec02", 0, true), 0);
    AnalyzerSet set;
    ASSERT_TRUE(set.Open(&project_, item(3), true));
    EXPECT_TRUE(set.HasCellNamed(L"SPEC01"));
    EXPECT_FALSE(set.HasCellNamed(L"c")); // inactive: not in this set
    EXPECT_EQ(std::wstring(set.MakeUniqueCellName(L"Spec")), L"Spec03");
    // Numbering starts at 01 with two digits, even when no cell uses the base name yet.
    EXPECT_EQ(std::wstring(set.MakeUniqueCellName(L"x")), L"x01");
}

TEST_F(AnalyzerSetTest, CreateBufferInsertsAfterTheGivenCell)
{
    // The cases run on one set and build on each other, so each expected order contains the cells
    // made before it. Reordering the cases changes both the ids and the orders.
    AnalyzerSet set;
    ASSERT_TRUE(set.Open(&project_, item(3), true));
    struct Case {
        int32_t after;
        std::vector<int32_t> order; // of the cells afterwards
    };
    // New ids are 8, 9, 10: after 4 inserts, after the last or an unknown
    // id appends.
    const Case cases[] = {{4, {4, 8, 5}}, {5, {4, 8, 5, 9}}, {99, {4, 8, 5, 9, 10}}};
    for (const Case& c : cases) {
        k7700::MeasDefinition definition = k7700::MeasDefinition::Default();
        definition.cell_type = buftest::time_type();
        // Differs from the defaults on purpose, to show that CreateBuffer overwrites it when no
        // options are passed.
        definition.options.int5 = 7;
        // The definition goes in by reference and is changed by the call. A caller who needs its
        // original options afterwards has to keep a copy or pass them as the last argument.
        k7700::DataBuffer* cell = set.CreateBuffer(definition, c.after, L"new", nullptr);
        ASSERT_NE(cell, nullptr) << c.after;
        EXPECT_EQ(ids_of(set.Cells()), c.order) << c.after;
        // The caller's definition now holds the default options, and so
        // does the new item.
        EXPECT_TRUE(definition.options == k7700::MeasOptions::Default());
        const k7700::k7700_item* created = item(cell->GetItem().id);
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->parent, 3);
        EXPECT_TRUE(created->data.definition.options == k7700::MeasOptions::Default());
        EXPECT_EQ(created->data.definition.cell_type.dataType, k7700::DT_TIME);
    }
    // The project's order follows; the unknown id appends there too.
    std::vector<int32_t> children;
    // The project also holds the inactive 6, which the set leaves out. Cell 9 was placed after 5
    // and so lands before 6, while 10, created with the unknown id 99, goes behind 6 to the very
    // end.
    for (const k7700::k7700_item* child : project_.GetChildren(3))
        children.push_back(child->id);
    EXPECT_EQ(children, (std::vector<int32_t>{4, 8, 5, 9, 6, 10}));
    EXPECT_TRUE(project_.IsStructureModified());

    // Given options win; an empty name takes a name of its own.
    k7700::MeasDefinition definition = k7700::MeasDefinition::Default();
    definition.cell_type = buftest::time_type();
    k7700::MeasOptions options;
    options.int5 = 9;
    // With options given, int5 is 9 in the new item instead of the default. The id -1 names no
    // cell to insert after.
    k7700::DataBuffer* named = set.CreateBuffer(definition, -1, L"", &options);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(item(named->GetItem().id)->data.definition.options.int5, 9);
    EXPECT_FALSE(item(named->GetItem().id)->GetName().empty());

    // A new graph without options takes the global graph properties' axis
    // scales, peaks list and line setting (not their detection); given
    // options keep theirs.
    InstrumentGlobalGraphProperties& globals = GlobalSettings().graphProperties;
    // The global properties are shared by the whole process, so they are copied here and put back
    // below.
    const InstrumentGlobalGraphProperties saved = globals;
    globals.xAxis = k7700::AXE_LOG;
    globals.yAxis = k7700::AXE_LOG;
    globals.usePeaksList = true;
    globals.graphLines = k7700::GRAPH_LINES_BOTH;
    globals.valueType = k7700::VALUE_TYPE_0P;
    definition = k7700::MeasDefinition::Default();
    definition.cell_type = buftest::time_type();
    k7700::DataBuffer* fresh = set.CreateBuffer(definition, -1, L"fresh", nullptr);
    k7700::DataBuffer* given = set.CreateBuffer(definition, -1, L"given", &options);
    // Restored before the ASSERT lines, because a failing ASSERT leaves the function at once and
    // would carry the changed globals into later tests.
    globals = saved;
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(given, nullptr);
    const k7700::MeasOptions& made = item(fresh->GetItem().id)->data.definition.options;
    EXPECT_EQ(made.enum41, uint32_t(k7700::AXE_LOG));
    EXPECT_EQ(made.enum45, uint32_t(k7700::AXE_LOG));
    EXPECT_TRUE(made.flag81);
    EXPECT_FALSE(made.switches91[5]); // no synchronous table beside the peaks list
    EXPECT_EQ(made.enum105, uint32_t(k7700::GRAPH_LINES_BOTH));
    // valueType was changed in the globals as well, yet the detection of the new graph stays at
    // its default.
    EXPECT_EQ(made.detectType, k7700::MeasOptions::Default().detectType);
    EXPECT_EQ(item(given->GetItem().id)->data.definition.options.enum41, options.enum41);
}

// A complex Smax record whose description runs to 52 characters.
k7700::DataCellTypeParam long_described()
{
    // Channels are counted from 0 here but from 1 in the description, so 0 and 1 appear as
    // "ch:1;2".
    k7700::DataCellTypeParam t = buftest::type_record(k7700::DT_COMPLEX_SMAX);
    *t.GetFmin() = 10.0f;
    *t.GetFmax() = 10000.0f;
    *t.GetFs() = 32768.0f;
    *t.GetChannel() = 0;
    *t.GetChannel2() = 1;
    *t.GetSamples() = 65536u;
    return t;
}

// Cut to 49 characters this ends in "NS:65", so the last three digits of the sample count are
// lost.
constexpr wchar_t kLongDescription[] = L"complex Smax ch:1;2 B:10-10000Hz FS:32768Hz NS:65536";

// CreateBuffer keeps a given name and builds one from the record's description when the name is
// empty. Generated names are limited to 49 characters.
TEST_F(AnalyzerSetTest, AMeasurementAddedWithoutANameIsNamedByItsDescription)
{
    AnalyzerSet set;
    ASSERT_TRUE(set.Open(&project_, item(3), true));
    // Makes sure the third case really needs a cut: if the text were 49 characters or shorter,
    // substr would return it whole and the case would prove nothing.
    ASSERT_GT(std::wstring(kLongDescription).size(), 49u);
    struct Case {
        const char* what;
        k7700::DataCellTypeParam record;
        const wchar_t* given;
        std::wstring name;
    };
    const Case cases[] = {
        {"a given name stays", buftest::time_type(), L"Pump DE", L"Pump DE"},
        {"no name", buftest::time_type(), L"", L"time ch:1 B:10-1000Hz FS:4096Hz NS:4"},
        {"a long description is cut", long_described(), L"", std::wstring(kLongDescription).substr(0, 49)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        k7700::MeasDefinition definition = k7700::MeasDefinition::Default();
        definition.cell_type = c.record;
        k7700::DataBuffer* cell = set.CreateBuffer(definition, -1, c.given, nullptr);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(item(cell->GetItem().id)->GetName(), c.name);
    }
}

// With true as its last argument ChangeDefinition renames the cell after the new record. This has
// to work on both of its paths: keeping the buffer, and putting a new one in its place.
TEST_F(AnalyzerSetTest, ARenamedChangeTakesTheDescriptionOfTheNewRecord)
{
    AnalyzerSet set;
    ASSERT_TRUE(set.Open(&project_, item(3), true));
    struct Case {
        const char* what;
        int32_t cellId;
        k7700::DataCellTypeParam record;
        bool inPlace;
        std::wstring name;
    };
    const Case cases[] = {
        // Another count of samples keeps the stored data readable.
        {"in place", 4, buftest::time_type(8), true, L"time ch:1 B:10-1000Hz FS:4096Hz NS:8"},
        {"by replacement", 5, long_described(), false, std::wstring(kLongDescription).substr(0, 49)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Looked up afresh in each round. IndexOf gives the cell count for an unknown id, so the
        // ids in the table must belong to cells of the set at that moment.
        k7700::DataBuffer* old = set.Cells()[set.IndexOf(c.cellId)];
        k7700::DataBuffer* changed = set.ChangeDefinition(c.record, c.cellId, true);
        ASSERT_NE(changed, nullptr);
        // The returned pointer tells the paths apart: the same buffer means the change was made in
        // place, another one means a replacement. Use the returned pointer from here on, not old.
        EXPECT_EQ(changed == old, c.inPlace);
        EXPECT_EQ(item(changed->GetItem().id)->GetName(), c.name);
        // The buffer's own copy of the item is read under the buffer's lock. The guard ends with
        // the loop body, so the lock is free again before the next ChangeDefinition.
        std::lock_guard guard(changed->lock);
        // The name is kept twice, in the project's item and in the buffer's copy, and both have to
        // change.
        EXPECT_EQ(changed->GetItem().name, c.name);
    }
}

TEST_F(AnalyzerSetTest, RemoveAndMoveKeepTheProjectInStep)
{
    AnalyzerSet set;
    // Opened with the inactive measurement, so that set and project start with the same three
    // children and their orders can be compared.
    ASSERT_TRUE(set.Open(&project_, item(3), false));
    fs::create_directories(dir_.path() / "proj" / "data");
    // Stands in for the stored data of measurement 5; the file name carries the id padded to five
    // digits. RemoveBuffer has to delete it below.
    kr7test::write_bytes(dir_.path() / "proj" / "data" / "Data_00005.bin", "x");

    set.MoveBuffer(4, 99, true); // unknown: nothing changes
    EXPECT_EQ(ids_of(set.Cells()), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_FALSE(project_.IsStructureModified());
    // The two cells change places: 4, 5, 6 becomes 6, 5, 4, and not 5, 6, 4 as inserting 4 behind
    // 6 would give. With false the project keeps its own order, so its first child is still 4.
    set.MoveBuffer(4, 6, false);
    EXPECT_EQ(ids_of(set.Cells()), (std::vector<int32_t>{6, 5, 4}));
    EXPECT_EQ(project_.GetChildren(3).front()->id, 4);
    // The second swap restores the order of the set. With true it is also made in the project, for
    // the first time there, so the project now starts with 6 while the set starts with 4.
    set.MoveBuffer(4, 6, true);
    EXPECT_EQ(ids_of(set.Cells()), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_EQ(project_.GetChildren(3).front()->id, 6);
    EXPECT_TRUE(project_.IsStructureModified());

    set.RemoveBuffer(99);
    EXPECT_EQ(set.Cells().size(), 3u);
    // Removing a cell reaches further than the set: the project's item and its data file go too.
    // An unknown id, as in the call before, removes nothing.
    set.RemoveBuffer(5);
    EXPECT_EQ(ids_of(set.Cells()), (std::vector<int32_t>{4, 6}));
    EXPECT_EQ(item(5), nullptr);
    EXPECT_FALSE(fs::exists(dir_.path() / "proj" / "data" / "Data_00005.bin"));
}

// Covers the outcomes of ChangeDefinition: the same buffer, a new buffer under a new id, and
// nullptr for an unknown cell or a record that can't be used. A caller has to expect that the
// cell's id changes.
TEST_F(AnalyzerSetTest, ChangeDefinitionInPlaceOrByReplacement)
{
    AnalyzerSet set;
    ASSERT_TRUE(set.Open(&project_, item(3), true));
    k7700::DataBuffer* first = set.Cells()[0];

    // A record under which the stored data stay readable is taken in place.
    EXPECT_EQ(set.ChangeDefinition(buftest::time_type(), 4, false), first);
    EXPECT_EQ(set.ChangeDefinition(buftest::time_type(), 99, false), nullptr);

    // Another type replaces the cell by a new one at its place, keeping the
    // name unless asked to rename.
    const k7700::DataCellTypeParam spectrum = buftest::type_record(k7700::DT_SPEC);
    k7700::DataBuffer* replaced = set.ChangeDefinition(spectrum, 4, false);
    ASSERT_NE(replaced, nullptr);
    // The replacement is a new item, so its id is read back from the buffer. The old id 4 no
    // longer leads to an item.
    const int32_t newId = replaced->GetItem().id;
    EXPECT_NE(newId, 4);
    EXPECT_EQ(ids_of(set.Cells()), (std::vector<int32_t>{newId, 5}));
    EXPECT_EQ(item(4), nullptr);
    EXPECT_EQ(item(newId)->GetName(), L"a");
    EXPECT_EQ(item(newId)->data.definition.cell_type.dataType, k7700::DT_SPEC);

    // A record no buffer serves leaves the old cell and the project as they
    // were.
    const uint32_t count = project_.Count();
    const k7700::DataCellTypeParam unusable = buftest::type_record(k7700::DT_MIN_MAX, k7700::DT_MIN_MAX);
    EXPECT_EQ(set.ChangeDefinition(unusable, 5, true), nullptr);
    EXPECT_EQ(ids_of(set.Cells()), (std::vector<int32_t>{newId, 5}));
    ASSERT_NE(item(5), nullptr);
    EXPECT_EQ(item(5)->data.definition.cell_type.dataType, k7700::DT_TIME);
    EXPECT_EQ(project_.Count(), count);
}

// A point whose link_id is set refuses new settings unless the caller forces them. The refusal has
// no return value to look at, so the test reads the project's item and its modified flag.
TEST_F(AnalyzerSetTest, PointSettingsOfALinkedPointNeedForce)
{
    AnalyzerSet set;
    ASSERT_TRUE(set.Open(&project_, item(3), true));
    k7700::MeasPointSettings settings = item(3)->data.point;
    settings.wait_trig_timeout = 42;

    // Edits are made on a copy and handed back through UpdateItem, so the project learns of the
    // change.
    k7700::k7700_item linked = *item(3);
    linked.link_id = 17;
    ASSERT_EQ(project_.UpdateItem(linked, false), 0);
    // Saved so that the modified flag checked below reflects the SetPointSettings call alone, not
    // the linking of the point.
    ASSERT_EQ(project_.Save(), 0);
    set.SetPointSettings(settings, false);
    EXPECT_NE(item(3)->data.point.wait_trig_timeout, 42u);
    EXPECT_FALSE(project_.IsStructureModified());

    set.SetPointSettings(settings, true);
    EXPECT_EQ(item(3)->data.point.wait_trig_timeout, 42u);
    EXPECT_TRUE(project_.IsStructureModified());
}

TEST_F(AnalyzerSetTest, StoredDataAndTheirTimes)
{
    // The whole point counts the inactive measurement's record; a one-cell
    // set only its own cell.
    AnalyzerSet set;
    ASSERT_TRUE(set.Open(&project_, item(3), true));
    // True before anything is saved here: the record of the inactive measurement 6 counts although
    // this set has no cell for it.
    EXPECT_TRUE(set.HasStoredData(false));
    AnalyzerSet one;
    ASSERT_TRUE(one.OpenCell(&project_, item(3), 5));
    EXPECT_FALSE(one.HasStoredData(true));
    AnalyzerSet empty;
    ASSERT_TRUE(empty.OpenCell(&project_, item(3), 99));
    EXPECT_FALSE(empty.HasStoredData(true));

    // Saving after each commit stores 10 s and 30 s as separate records of cell 4. Cell 5 then
    // gets 20 s, between them, so the time searches below have to look across cells.
    for (int64_t s : {10, 30})
        ASSERT_TRUE(commit_time(*set.Cells()[0], 1.0, s, false) && set.Save());
    ASSERT_TRUE(commit_time(*set.Cells()[1], 1.0, 20, false) && set.Save());
    // The set was opened before cell 5 had data and was not reopened, so the answer is not fixed
    // at opening.
    EXPECT_TRUE(one.HasStoredData(false));

    AnalyzerSet reader;
    ASSERT_TRUE(reader.Open(&project_, item(3), true));
    ASSERT_TRUE(reader.LoadData());
    sys::FILETIME first{};
    sys::FILETIME last{};
    // The range spans the cells: both ends come from cell 4, at 10 s and 30 s.
    reader.GetTimeRange(first, last);
    EXPECT_TRUE(first == at(10));
    EXPECT_TRUE(last == at(30));
    // The start values lie outside the records, next at 1000 s and previous at zero, so an output
    // that was never written would fail the checks. The neighbour of both 10 s and 30 s is the 20
    // s record of the other cell.
    sys::FILETIME next = at(1000);
    reader.GetNextTime(at(10), next);
    EXPECT_TRUE(next == at(20));
    sys::FILETIME previous{};
    reader.GetPrevTime(at(30), previous);
    EXPECT_TRUE(previous == at(20));

    // Clearing drops the stored data and the inactive measurement, but not
    // the records in memory.
    set.ClearData();
    // Even with true, which is the stricter question for the one-cell set above, nothing stored
    // may remain.
    EXPECT_FALSE(set.HasStoredData(true));
    EXPECT_EQ(item(6), nullptr);
    EXPECT_EQ(item(4)->data.definition.state, 0);
    EXPECT_TRUE(AnalyzerSet::HoldsRecord(set.Cells()[0]));
}

// MatchTo copies from the project of the set passed in to the project of the set it is called on.
// Limits and measurement options arrive under the same item ids, so both projects have to share
// their ids.
TEST_F(AnalyzerSetTest, MatchToTakesOverOptionsAndAlarms)
{
    AnalyzerSet actual;
    ASSERT_TRUE(actual.Open(&project_, item(3), true));

    // A second project holds an alarm assignment for measurement 4.
    k7700::ProjectAnalyser history;
    // Loaded from the same folder into a separate object: the ids agree with project_, but changes
    // made here stay in memory until MatchTo carries them over.
    ASSERT_EQ(history.Load(dir_.path().wstring(), kProject, true), 0);
    Json::Value limits(Json::objectValue);
    limits["alarm_ids"] = Json::Value(Json::arrayValue);
    limits["level"] = 3;
    history.SetLimits(4, limits, Json::Value(Json::arrayValue));
    AnalyzerSet fromHistory;
    ASSERT_TRUE(fromHistory.Open(&history, history.GetItem(3), true));

    // Changed after fromHistory was opened, and MatchTo still has to deliver the new value.
    k7700::k7700_item changed = *history.GetItem(5);
    changed.data.definition.options.int5 = 11;
    ASSERT_EQ(history.UpdateItem(changed, true), 0);

    actual.MatchTo(fromHistory);
    EXPECT_EQ(project_.GetLimits(4)["level"].asInt(), 3);
    EXPECT_TRUE(project_.IsExtensionModified());
    EXPECT_EQ(item(5)->data.definition.options.int5, 11);
}

} // namespace

TEST_F(AnalyzerSetTest, LoadReferencesTakesCurvesAndBordersOfTheGivenProject)
{
    // Cell 4 measures an overall value with a reference file in the "ref"
    // folder of the project; cell 5 a frequency response with border files.
    k7700::k7700_item value = *item(4);
    value.data.definition.cell_type = buftest::type_record(k7700::DT_WIDEBAND);
    ASSERT_EQ(project_.UpdateItem(value, true), 0);
    k7700::k7700_item fresp = *item(5);
    fresp.data.definition.cell_type = buftest::type_record(k7700::DT_FRESP);
    ASSERT_EQ(project_.UpdateItem(fresp, true), 0);
    Json::Value borders;
    // The border names are filed under the measurement's id written as text.
    borders["5"]["names"].append("upper.brd");
    project_.SetExtension("borders", borders);

    const fs::path refFolder = dir_.path() / kProject / "ref";
    analyzertest::write_value_reference(refFolder, 4, 3.5);

    AnalyzerSet set;
    EXPECT_FALSE(set.LoadReferences(project_)) << "no project of the set";
    ASSERT_TRUE(set.Open(&project_, item(3), true));
    ASSERT_EQ(ids_of(set.Cells()), (std::vector<int32_t>{4, 5}));
    k7700::ProjectAnalyser unnamed;
    EXPECT_FALSE(set.LoadReferences(unnamed)) << "a project without a path";
    // The refused calls must leave the cells without a reference, so that what is found after the
    // next load comes from that load.
    EXPECT_EQ(set.Cells()[0]->reference, nullptr);

    ASSERT_TRUE(set.LoadReferences(project_));
    // The cast also checks the kind of the reference: a wideband cell has to get a single value,
    // and another type would give nullptr.
    auto* loaded = dynamic_cast<k7700::ReferenceValue*>(set.Cells()[0]->reference.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->value, 3.5);
    ASSERT_NE(set.Cells()[1]->borderSet, nullptr);
    ASSERT_EQ(set.Cells()[1]->borderSet->paths.size(), 1u);
    EXPECT_EQ(fs::path(set.Cells()[1]->borderSet->paths[0]).filename(), "upper.brd");

    // A reference gone from the folder is dropped on the next load.
    fs::remove(refFolder / "Ref_00004.bin");
    // Loading still succeeds when the file is missing. The cell's earlier reference must not
    // survive, or the cell would go on being compared with a value that no longer exists.
    ASSERT_TRUE(set.LoadReferences(project_));
    EXPECT_EQ(set.Cells()[0]->reference, nullptr);
}

// "All Channels" adds one copy per channel, or per channel pair for a
// definition with a second channel: a phase shift or a frequency response
// never measures a channel against itself.
TEST(AllChannelDefinitions, StepChannelsOneByOneOrInPairs)
{
    using Pairs = std::vector<std::pair<int, int>>; // -1: no second channel
    // Pairs step by two, so 4 channels give 0/1 and 2/3. With 3 channels the last one has no
    // partner and is left out, and with 1 channel no pair exists at all.
    const struct {
        const char* name;
        k7700::DataType type;
        uint32_t count;
        Pairs expected;
    } cases[] = {
        {"spectrum", k7700::DT_SPEC, 4, {{0, -1}, {1, -1}, {2, -1}, {3, -1}}},
        {"orbit", k7700::DT_ORBIT, 4, {{0, 1}, {2, 3}}},
        {"phase shift", k7700::DT_PHASE_SHIFT, 4, {{0, 1}, {2, 3}}},
        {"frequency response", k7700::DT_FRESP, 4, {{0, 1}, {2, 3}}},
        {"phase shift, three channels", k7700::DT_PHASE_SHIFT, 3, {{0, 1}}},
        {"phase shift, one channel", k7700::DT_PHASE_SHIFT, 1, {}},
        {"spectrum, no channel", k7700::DT_SPEC, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        k7700::MeasDefinition definition;
        definition.cell_type.SetType(c.type, 0, true);
        Pairs got;
        for (const k7700::MeasDefinition& one : all_channel_definitions(definition, c.count)) {
            EXPECT_EQ(one.cell_type.dataType, c.type);
            uint8_t first = 0, second = 0;
            EXPECT_TRUE(one.cell_type.GetChannelByIndex(0, first));
            // The second channel is read only if the call reports one. The conditional has type
            // int, so -1 keeps its value beside the uint8_t channel.
            got.emplace_back(first, one.cell_type.GetChannelByIndex(1, second) ? second : -1);
        }
        EXPECT_EQ(got, c.expected);
    }
}
