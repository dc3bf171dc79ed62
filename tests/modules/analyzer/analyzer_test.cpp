/*
 * Runs an Analyzer against a small real project on disc and checks what it keeps in memory, what
 * it writes and what it asks the user. A test opens the project, then a set of one point's cells,
 * commits records into those buffers, and saves or closes. Saving a set writes the cells' data
 * files, while the script with the tree is written during the save only if the tree was changed,
 * and otherwise on closing. Results on disc are read back through a second Analyzer or
 * ProjectAnalyser, so buffers still in memory cannot hide a missing write. Global settings and the
 * global instrument are shared state that the tests put back.
 */
#include "modules/analyzer/analyzer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/sensor.h"
#include "core/base/units.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "files/utilserror.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/reference.h"
#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "modules/analyzer/analyzerset.h"
#include "tests/files/utils_testutil.h"
#include "tests/modules/analyzer/analyzer_testutil.h"
#include "tests/support/save_faults.h"

namespace
{

namespace fs = std::filesystem;
using analyzertest::ids_of;
using analyzertest::kProject;
using buftest::at;
using buftest::commit_time;
using k7700::operator==;

// Answers the model's questions with a fixed button and records them.
class ScriptedUi : public AnalyzerUi
{
  public:
    void ShowBusy(const std::wstring& text) override { busy.push_back(text); }
    void CloseBusy() override { ++closed; }
    // Returns at once with the preset answer, so a test must set it before the call that may ask.
    // Text and button mask are kept, which lets a test check the wording and whether a question
    // came up at all.
    uint32_t Ask(const std::wstring& text, uint32_t buttons) override
    {
        asked.push_back({text, buttons});
        return answer;
    }

    struct Question {
        std::wstring text;
        uint32_t buttons;
    };
    // Yes by default: a test that leaves this alone agrees to saving.
    uint32_t answer = kAnswerYes;
    std::vector<Question> asked;
    std::vector<std::wstring> busy;
    // Counted apart from the busy texts, so a test can check that a busy box was also taken down.
    int closed = 0;
};

// Gives each test its own project folder and an Analyzer wired to the scripted answers. The
// project is written but not opened, because several tests check the state before or during
// opening.
class AnalyzerModel : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(analyzertest::make_project(dir_.path()));
        analyzer_.SetUi(&ui_);
    }
    // The setting is global and one test switches it off. Resetting it here also covers a test
    // that leaves early through a failed ASSERT, which would otherwise change the tests that
    // follow.
    void TearDown() override { GlobalSettings().askSaveData = true; }

    std::wstring root() const { return dir_.path().wstring(); }
    fs::path folder() const { return dir_.path() / "proj"; }
    bool open()
    {
        // Starts at -1 so that success needs the call to store 0 itself. The return value and the
        // error code must agree.
        int error = -1;
        std::vector<CString> errors;
        return analyzer_.OpenProject(root().c_str(), kProject, &error, &errors) && error == 0;
    }
    // Opens point 3 and gives both of its active cells a new record.
    void measure_point()
    {
        // A failed ASSERT leaves only this helper, not the test that called it; the test then goes
        // on with a project that is not fully set up.
        ASSERT_TRUE(open());
        ASSERT_TRUE(analyzer_.OpenSet(3));
        std::vector<k7700::DataBuffer*>& cells = *analyzer_.GetActualBuffers();
        ASSERT_EQ(cells.size(), 2u);
        // The two times differ on purpose (40 and 50), so a save that gives both cells one common
        // time can be told from one that keeps their own.
        ASSERT_TRUE(commit_time(*cells[0], 1.0, 40, false));
        ASSERT_TRUE(commit_time(*cells[1], 2.0, 50, false));
    }
    // The stored record count of a measurement after reopening the project.
    uint32_t stored_records(int32_t pointId, int32_t cellId)
    {
        // A fresh Analyzer has nothing but the files to go by, so records held by analyzer_ and
        // not yet saved are not counted. A result of 0 also stands for a failed open, a failed
        // load or an empty set.
        Analyzer reader;
        int error = -1;
        if (!reader.OpenProject(root().c_str(), kProject, &error, nullptr) ||
            !reader.OpenSetCell(pointId, cellId))
            return 0;
        if (!reader.GetActualSet()->LoadData() || reader.GetActualBuffers()->empty())
            return 0;
        return reader.GetActualBuffers()->front()->GetRecordCount();
    }

    // Members are destroyed in reverse order: the Analyzer goes first, while the answers it points
    // to and the folder it works in still exist. Keep this order.
    kr7test::TempDir dir_;
    ScriptedUi ui_;
    Analyzer analyzer_;
};

TEST_F(AnalyzerModel, OpenProjectReportsWhyItFailed)
{
    int error = -1;
    std::vector<CString> errors;
    // A null folder or name is turned down with code 13 and adds no message. The shared list is
    // checked after both calls, so neither may have filled it.
    EXPECT_FALSE(analyzer_.OpenProject(nullptr, kProject, &error, &errors));
    EXPECT_EQ(error, 13);
    EXPECT_FALSE(analyzer_.OpenProject(root().c_str(), nullptr, &error, &errors));
    EXPECT_EQ(error, 13);
    EXPECT_TRUE(errors.empty());

    // Here the list does get one message, and the failed open leaves neither a project nor a
    // current item behind.
    EXPECT_FALSE(analyzer_.OpenProject(root().c_str(), L"missing", &error, &errors));
    EXPECT_NE(error, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors.front().IsEmpty());
    EXPECT_EQ(analyzer_.GetProject(), nullptr);
    EXPECT_EQ(analyzer_.GetCurrentItem(), nullptr);

    // A locked project is not opened for writing.
    ASSERT_EQ(k7700::ProjectAnalyser::CreateLock(root(), kProject), 0);
    // The lock comes from the same process and still counts: opening fails with the lock's own
    // code, not with a general one.
    EXPECT_FALSE(analyzer_.OpenProject(root().c_str(), kProject, &error, &errors));
    EXPECT_EQ(error, k7700::kProjectLocked);
}

TEST_F(AnalyzerModel, OpenProjectStartsAtTheFirstItem)
{
    ASSERT_TRUE(open());
    ASSERT_NE(analyzer_.GetCurrentItem(), nullptr);
    EXPECT_EQ(analyzer_.GetCurrentItem()->id, 1);
    // Item 1 is the root, with the machine between it and the points, so the top level is not a
    // point.
    EXPECT_TRUE(analyzer_.IsTopLevelNotAPoint());
    EXPECT_EQ(analyzer_.GetActualSet(), nullptr);
    EXPECT_FALSE(analyzer_.IsProjectChanged());

    // A project made of one measuring point starts at that point.
    k7700::ProjectAnalyser point;
    // Builds the second project from point 3 and its measurement 4, so the point itself becomes
    // the top item.
    ASSERT_EQ(point.NewFromPoint({analyzer_.GetProject()->GetItem(3), analyzer_.GetProject()->GetItem(4)}),
              0);
    fs::create_directories(dir_.path() / "single");
    ASSERT_EQ(point.SaveAs(root(), L"single"), 0);
    int error = -1;
    // Opens over the project that is still open; no close is needed in between.
    ASSERT_TRUE(analyzer_.OpenProject(root().c_str(), L"single", &error, nullptr));
    EXPECT_EQ(analyzer_.GetCurrentItem()->data.kind, k7700::ItemKind::MeasPlace);
    EXPECT_FALSE(analyzer_.IsTopLevelNotAPoint());

    // A damaged script falls back to its backup and still counts as opened.
    ASSERT_TRUE(open());
    // The good script has to be copied before the next line destroys it. The name "a" read at the
    // end can then come only from the backup.
    kr7test::write_bytes(folder() / "script.backup", kr7test::read_bytes(folder() / "script"));
    kr7test::write_bytes(folder() / "script", "broken");
    // Set back to -1, so the 0 expected below must have been written by this open.
    error = -1;
    ASSERT_TRUE(analyzer_.OpenProject(root().c_str(), kProject, &error, nullptr));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(analyzer_.GetProject()->GetItem(4)->GetName(), L"a");
}

TEST_F(AnalyzerModel, OpenSetTakesTheActiveMeasurementsOfAPoint)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(analyzer_.OpenSet(3));
    // Measurement 6 belongs to the same point but is inactive, so it is left out.
    EXPECT_EQ(ids_of(*analyzer_.GetActualBuffers()), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(analyzer_.GetSetPoint()->id, 3);
    // Compares addresses: the set works on the project's own item and not on a copy, so changes to
    // the point are seen by both.
    EXPECT_EQ(analyzer_.GetSetPoint(), analyzer_.GetProject()->GetItem(3));

    // A point without measurements gives an empty set.
    ASSERT_TRUE(analyzer_.OpenSet(7));
    EXPECT_TRUE(analyzer_.GetActualBuffers()->empty());
    // With no cells there is none that lacks a record, so the answer for an empty set is true.
    EXPECT_TRUE(analyzer_.AllCellsHaveRecord());

    // The one-cell set takes an inactive measurement as well.
    ASSERT_TRUE(analyzer_.OpenSetCell(3, 6));
    EXPECT_EQ(ids_of(*analyzer_.GetActualBuffers()), (std::vector<int32_t>{6}));
    EXPECT_TRUE(analyzer_.GetActualSet()->IsSingleCell());

    // Ids of a machine, a measurement, the root or none close the set.
    for (int32_t id : {2, 4, 1, 99}) {
        // Reopened in every round, so that there is a set for the failing call to close. Without
        // this only the first id would be tested.
        ASSERT_TRUE(analyzer_.OpenSet(3));
        EXPECT_FALSE(analyzer_.OpenSet(id)) << id;
        EXPECT_EQ(analyzer_.GetActualSet(), nullptr) << id;
        EXPECT_EQ(analyzer_.GetActualBuffers(), nullptr) << id;
    }
    EXPECT_FALSE(Analyzer().OpenSet(3)); // no project
}

TEST_F(AnalyzerModel, SetsLoadTheReferenceCurvesOfTheProject)
{
    {
        // The block ends this project object before the Analyzer opens the same folder. Cell 4
        // becomes an overall-value cell because the fixture's time-signal type does not fit the
        // single value stored as its reference.
        k7700::ProjectAnalyser project;
        ASSERT_EQ(project.Load(root(), kProject, false), 0);
        k7700::k7700_item value = *project.GetItem(4);
        value.data.definition.cell_type = buftest::type_record(k7700::DT_WIDEBAND);
        ASSERT_EQ(project.UpdateItem(value, true), 0);
        ASSERT_EQ(project.Save(), 0);
    }
    analyzertest::write_value_reference(folder() / "ref", 4, 2.25);
    const auto reference_of = [](const std::vector<k7700::DataBuffer*>* cells) {
        const auto* value = cells != nullptr && !cells->empty()
                                ? dynamic_cast<k7700::ReferenceValue*>(cells->front()->reference.get())
                                : nullptr;
        // -1.0 covers no set, no cells and a reference that is missing or of another kind. It
        // cannot be mistaken for the stored 2.25, which a double holds exactly and which can
        // therefore be compared with EXPECT_EQ.
        return value != nullptr ? value->value : -1.0;
    };
    ASSERT_TRUE(open());
    ASSERT_TRUE(analyzer_.OpenSet(3));
    EXPECT_EQ(reference_of(analyzer_.GetActualBuffers()), 2.25);
    // The reference set has buffers of its own, and the curve has to be attached there as well as
    // in the actual set.
    ASSERT_TRUE(analyzer_.OpenReference());
    EXPECT_EQ(reference_of(analyzer_.GetReferenceBuffers()), 2.25);
    ASSERT_TRUE(analyzer_.OpenSetCell(3, 4));
    EXPECT_EQ(reference_of(analyzer_.GetActualBuffers()), 2.25);
}

TEST_F(AnalyzerModel, GetBuffersHandsOutTheMeasuredCells)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(analyzer_.OpenSetCell(3, 6));
    // Starts with a null entry to show that GetBuffers empties the vector it is given before
    // filling it.
    std::vector<k7700::DataBuffer*> buffers{nullptr};
    EXPECT_TRUE(analyzer_.GetBuffers(buffers).empty()); // its measure flag is off

    ASSERT_TRUE(analyzer_.OpenSet(3));
    k7700::IBuffersProvider& provider = analyzer_;
    EXPECT_EQ(ids_of(provider.GetBuffers(buffers)), (std::vector<int32_t>{4, 5}));
    // Appends instead of replacing: the vector holds 4, 5 from the call above and ends as 4, 5, 4,
    // 5.
    analyzer_.CollectMeasuredBuffers(buffers);
    EXPECT_EQ(ids_of(buffers), (std::vector<int32_t>{4, 5, 4, 5}));
    // The cells were handed out although none has a record yet. Being handed out depends on the
    // measure flag, not on data.
    EXPECT_FALSE(analyzer_.AllCellsHaveRecord());
    EXPECT_FALSE(analyzer_.HasMeasuredCells());
}

TEST_F(AnalyzerModel, SaveSetStoresEveryModifiedCellWithOneTime)
{
    measure_point();
    EXPECT_TRUE(analyzer_.IsModified());
    EXPECT_TRUE(analyzer_.AllCellsHaveRecord());
    ASSERT_TRUE(analyzer_.SaveSet());
    EXPECT_FALSE(analyzer_.IsModified());
    EXPECT_TRUE(analyzer_.HasMeasuredCells());

    // Both records carry the time of the first modified one.
    for (k7700::DataBuffer* cell : *analyzer_.GetActualBuffers())
        EXPECT_TRUE(cell->header.time == at(40)) << cell->GetItem().id;
    EXPECT_TRUE(fs::exists(k7700::project_data_file(folder().wstring(), 4)));
    EXPECT_TRUE(fs::exists(k7700::project_data_file(folder().wstring(), 5)));

    // Nothing changed the tree: the script is left for closing, which writes
    // the new measured states.
    EXPECT_FALSE(analyzer_.GetActualSet()->IsSaved());
    // Closing writes the script, and the changed mark outlives the project so that a caller can
    // still ask for it afterwards.
    analyzer_.CloseProject();
    EXPECT_TRUE(analyzer_.IsProjectChanged());
    EXPECT_EQ(analyzer_.GetProject(), nullptr);
    ASSERT_TRUE(open());
    // Bit 0 of the state marks a cell with stored data. It is read from the reopened project, so
    // it must have reached the script.
    EXPECT_EQ(analyzer_.GetProject()->GetItem(4)->data.definition.state & 1, 1);
    EXPECT_EQ(stored_records(3, 4), 1u);
    EXPECT_EQ(stored_records(3, 5), 1u);
    EXPECT_EQ(stored_records(3, 6), 1u); // inactive: only its old record
    // Reopening the project left no set open, and saving without one reports failure.
    EXPECT_FALSE(analyzer_.SaveSet());   // no set
}

TEST_F(AnalyzerModel, SavingAnInactiveCellWritesOnlyTheChangedScript)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(analyzer_.OpenSetCell(3, 6));
    k7700::DataBuffer& cell = *analyzer_.GetActualBuffers()->front();
    ASSERT_TRUE(commit_time(cell, 1.0, 40, false));
    // Changes the tree, which makes SaveSet write the script. Without it the set would not count
    // as saved below.
    ASSERT_EQ(analyzer_.GetProject()->RenameItem(3, 5, "renamed", 0, true), 0);

    EXPECT_TRUE(analyzer_.SaveSet());
    EXPECT_TRUE(analyzer_.GetActualSet()->IsSaved());
    EXPECT_EQ(stored_records(3, 6), 1u);
    k7700::ProjectAnalyser reloaded;
    ASSERT_EQ(reloaded.Load(root(), kProject, true), 0);
    EXPECT_EQ(reloaded.GetItem(5)->GetName(), L"renamed");

    // Closing a set that wrote the script marks the project changed.
    analyzer_.CloseSet();
    EXPECT_TRUE(analyzer_.IsProjectChanged());
}

TEST_F(AnalyzerModel, AFailedScriptSaveWritesNoCell)
{
    measure_point();
    // The rename is what makes SaveSet write the script at all; otherwise the save would not pass
    // through the step that is meant to fail.
    ASSERT_EQ(analyzer_.GetProject()->RenameItem(3, 5, "renamed", 0, true), 0);
    // A disc that is full when the new script is written makes the save fail.
    std::optional<kr7test::FullDisc> full;
    // Held in an optional so that the fault can be lifted in the middle of the test, and is also
    // lifted if an ASSERT leaves early.
    full.emplace(0);

    EXPECT_FALSE(analyzer_.SaveSet());
    // The script is written before the cells, so its failure leaves no data file that the tree
    // does not know of, and the records stay marked as unsaved.
    EXPECT_FALSE(fs::exists(k7700::project_data_file(folder().wstring(), 4)));
    EXPECT_TRUE(analyzer_.IsModified());
    EXPECT_FALSE(analyzer_.GetActualSet()->IsSaved());

    // Once the way is clear the same records are saved.
    full.reset();
    EXPECT_TRUE(analyzer_.SaveSet());
    EXPECT_TRUE(fs::exists(k7700::project_data_file(folder().wstring(), 4)));
}

TEST_F(AnalyzerModel, QuerySaveSetAsksOnlyForModifiedData)
{
    ASSERT_TRUE(open());
    EXPECT_TRUE(analyzer_.QuerySaveSet(true)); // no set
    ASSERT_TRUE(analyzer_.OpenSet(3));
    EXPECT_TRUE(analyzer_.QuerySaveSet(true)); // nothing measured
    EXPECT_TRUE(ui_.asked.empty());

    ASSERT_TRUE(commit_time(*analyzer_.GetActualBuffers()->front(), 1.0, 40, false));
    // With asking switched off the call agrees without a question but does not save: the data is
    // still modified afterwards.
    GlobalSettings().askSaveData = false;
    EXPECT_TRUE(analyzer_.QuerySaveSet(true));
    EXPECT_TRUE(ui_.asked.empty());
    EXPECT_TRUE(analyzer_.IsModified());
    GlobalSettings().askSaveData = true;

    struct Case {
        bool withCancel;
        uint32_t answer;
        bool result;
        bool saved;
    };
    // The order matters. The first three answers leave the data unsaved, so the next case is asked
    // again; Yes saves it and must come last, since a later case would find nothing to ask about.
    const Case cases[] = {
        {false, kAnswerNo, true, false},
        {true, kAnswerCancel, false, false},
        {true, 0, false, false}, // the box closed another way
        {false, kAnswerYes, true, true},
    };
    for (const Case& c : cases) {
        ui_.asked.clear();
        ui_.answer = c.answer;
        EXPECT_EQ(analyzer_.QuerySaveSet(c.withCancel), c.result) << c.answer;
        ASSERT_EQ(ui_.asked.size(), 1u);
        EXPECT_EQ(ui_.asked[0].text, L"Save data?");
        // Offering a cancel adds 0x200000 to the mask 0xC.
        EXPECT_EQ(ui_.asked[0].buttons, c.withCancel ? 0x20000Cu : 0xCu);
        EXPECT_EQ(analyzer_.IsModified(), !c.saved) << c.answer;
    }
}

TEST_F(AnalyzerModel, QuerySaveSetReportsAFailedSave)
{
    measure_point();
    // The data file's place is taken by a folder: the cell cannot be saved.
    fs::create_directories(k7700::project_data_file(folder().wstring(), 4));
    ui_.answer = kAnswerYes;
    // The user agreed, yet the result is false because cell 4 could not be stored. One failed cell
    // is enough to keep the set modified.
    EXPECT_FALSE(analyzer_.QuerySaveSet(false));
    EXPECT_TRUE(analyzer_.IsModified());
    // The other cell was saved all the same.
    EXPECT_TRUE(fs::is_regular_file(k7700::project_data_file(folder().wstring(), 5)));
}

TEST_F(AnalyzerModel, CloseProjectShowsASaveErrorAndStillCloses)
{
    RecordingMessageBox box;
    ASSERT_TRUE(open());
    ASSERT_TRUE(analyzer_.OpenSet(3));
    // Gives closing something to write, so that the full disc is noticed.
    ASSERT_EQ(analyzer_.GetProject()->RenameItem(3, 5, "renamed", 0, true), 0);
    std::optional<kr7test::FullDisc> full;
    full.emplace(0);

    // Returns nothing, so the message box is the way the user learns of the error. Project and set
    // are dropped all the same, and the busy box is shown and closed once.
    analyzer_.CloseProject();
    EXPECT_EQ(analyzer_.GetProject(), nullptr);
    EXPECT_EQ(analyzer_.GetActualSet(), nullptr);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, L"Error while saving project");
    ASSERT_EQ(ui_.busy.size(), 1u);
    EXPECT_EQ(ui_.busy[0], L"Closing...");
    EXPECT_EQ(ui_.closed, 1);

    // An unchanged project is closed without writing anything.
    full.reset();
    // Taken before reopening, so the equal time at the end shows that neither opening nor closing
    // wrote the script.
    const auto written = fs::last_write_time(folder() / "script");
    ASSERT_TRUE(open());
    ASSERT_TRUE(analyzer_.OpenSet(3));
    analyzer_.CloseProject();
    EXPECT_FALSE(analyzer_.IsProjectChanged());
    EXPECT_EQ(fs::last_write_time(folder() / "script"), written);
}

TEST_F(AnalyzerModel, PrepareMeasurementTakesTheInstrumentsSensors)
{
    Instrument& instrument = GlobalInstrument();
    // The instrument is global; its counts are kept here and put back at the end for other tests.
    const uint32_t boards = instrument.GetBoardCount();
    const uint32_t modules = instrument.GetModulCount();
    instrument.InitCnt(2, 2);
    const k7700::Sensor sensor(true, 321.0f, k7700::units::gAcc);
    instrument.SetChannel(5, sensor);

    ASSERT_TRUE(open());
    analyzer_.PrepareMeasurement(); // no set: nothing
    EXPECT_FALSE(analyzer_.GetProject()->IsStructureModified());
    ASSERT_TRUE(analyzer_.OpenSet(3));
    analyzer_.PrepareMeasurement();
    // The sensor set on channel 5 must turn up under the same number in the point. Taking it over
    // counts as a change of the project's structure.
    const k7700::Sensor* taken = analyzer_.GetSetPoint()->data.point.GetSensor(5);
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(*taken == sensor);
    EXPECT_TRUE(analyzer_.GetProject()->IsStructureModified());

    // A point linked to the database keeps its settings.
    k7700::k7700_item linked = *analyzer_.GetSetPoint();
    linked.link_id = 5;
    ASSERT_EQ(analyzer_.GetProject()->UpdateItem(linked, true), 0);
    // Uses 7.0 in place of 321.0, so an overwritten setting would show. The linked point must
    // still hold the first sensor.
    instrument.SetChannel(5, k7700::Sensor(true, 7.0f, k7700::units::gAcc));
    analyzer_.PrepareMeasurement();
    EXPECT_TRUE(*analyzer_.GetSetPoint()->data.point.GetSensor(5) == sensor);
    instrument.InitCnt(boards, modules);
}

} // namespace
