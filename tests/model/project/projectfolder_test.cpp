/*
 * Checks how projects are created, copied, renamed, compared, deleted and rebuilt as folders on
 * disk. Each test works in its own temporary directory, so none depends on what another leaves
 * behind. Most build a project through CreateNew with the shared root item and a callback that
 * adds measurements, then load it into a separate ProjectAnalyser, so the assertions see what
 * reached the disk and not what was still in memory. Results are compared as plain integers: 0 is
 * success, 9 a name already taken, 12 a name that is not a plain folder name, 24 a failed move.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/project/project.h"
#include "model/project/projectrecorder.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/support/fixtures.h"

namespace
{

namespace fs = std::filesystem;
using k7700::k7700_item;
using k7700::Project;
using k7700::ProjectAnalyser;

// The root gets id 1 by hand, and the measurements created below it then take ids 2 and 3. Tests
// fetch items by these numbers, so changing the id here breaks them.
k7700_item place_root()
{
    k7700_item root;
    k7700_item::MakeDefaultMeasPlace(root);
    root.id = 1;
    root.SetName("place", 0);
    return root;
}

// Passed to CreateNew as its callback, which hands over the new project and its root. With root id
// 1, "a" becomes item 2 and "b" item 3, both with parent 1. ASSERT_EQ needs a function returning
// void and leaves only this function, so after a failure the calling test still runs on.
void add_two_measurements(ProjectAnalyser& project, const k7700_item& root)
{
    for (const char* name : {"a", "b"}) {
        k7700_item* meas = nullptr;
        ASSERT_EQ(project.CreateItem(&meas, root.id, -1, name, 0, true), 0);
    }
}

TEST(ProjectFolder, CreateNewWritesALoadableProjectWithTheCallbacksItems)
{
    kr7test::TempDir dir;
    const std::wstring root = dir.path().wstring();
    ASSERT_EQ(ProjectAnalyser::CreateNew(root, L"deep", place_root(), add_two_measurements), 0);
    ProjectAnalyser loaded;
    ASSERT_EQ(loaded.Load(root, L"deep", false), 0);
    // The root plus the two items from the callback, which shows that they were added before the
    // project was written.
    EXPECT_EQ(loaded.Count(), 3u);
    EXPECT_EQ(loaded.GetRootKind(), 2u);
    EXPECT_EQ(ProjectAnalyser::GetRootKindOf(root, L"deep"), 2u);
    EXPECT_FALSE(ProjectAnalyser::IsMachineTreeDir(root, L"deep"));
    // A folder that does not exist gives 3, distinct from the 2 of a measuring place, so callers
    // can tell the two apart.
    EXPECT_EQ(ProjectAnalyser::GetRootKindOf(root, L"missing"), 3u);
    EXPECT_FALSE(fs::exists(dir.path() / "deep" / "scriptex"));
    EXPECT_FALSE(fs::exists(dir.path() / "deep" / "lock"));

    // "a/b" would stay below the root and is still refused: a separator is enough, as are dot-dot
    // and an empty name.
    for (const wchar_t* bad : {L"../escape", L"a/b", L"..", L""})
        EXPECT_EQ(ProjectAnalyser::CreateNew(root, bad, place_root()), 12) << bad;
    // "../escape" would resolve to a sibling of the temporary directory, so that is where a stray
    // folder would show up.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape"));
}

TEST(ProjectFolder, CreateNewRefusesATakenNameAndLeavesWhatHoldsIt)
{
    // A project of three items, and a folder of the user's with a file.
    kr7test::TempDir dir;
    const std::wstring root = dir.path().wstring();
    ASSERT_EQ(ProjectAnalyser::CreateNew(root, L"pump", place_root(), add_two_measurements), 0);
    fs::create_directories(dir.path() / "mine");
    {
        // The unnamed stream is destroyed at the end of the statement, so the text is flushed and
        // the file closed before CreateNew looks at the folder.
        std::ofstream(dir.path() / "mine" / "notes.txt") << "keep";
    }
    // "mine" is no project, yet it counts as taken just as "pump" does. These calls pass no
    // callback, so a project overwritten by one would hold the root alone and the count of 3 below
    // would drop to 1.
    for (const wchar_t* taken : {L"pump", L"mine"})
        EXPECT_EQ(ProjectAnalyser::CreateNew(root, taken, place_root()), 9) << taken;
    ProjectAnalyser loaded;
    ASSERT_EQ(loaded.Load(root, L"pump", false), 0);
    EXPECT_EQ(loaded.Count(), 3u);
    EXPECT_FALSE(fs::exists(dir.path() / "mine" / "script"));
    EXPECT_TRUE(fs::exists(dir.path() / "mine" / "notes.txt"));
}

TEST(ProjectFolder, RenameDirReportsEveryFailure)
{
    kr7test::TempDir dir;
    const std::wstring root = dir.path().wstring();
    fs::create_directories(dir.path() / "one");
    fs::create_directories(dir.path() / "two");
    struct Case {
        const wchar_t* newName;
        const wchar_t* oldName;
        int32_t code;
    };
    // The cases run in this order on the same folders. The successful rename comes last because it
    // uses up "one" and creates "three", while earlier cases need "one" as a source and "three" as
    // a free target.
    const std::vector<Case> cases = {
        {L"two", L"one", 9},       // target exists: nothing moves
        {L"three", L"absent", 24}, // the move fails
        {L"../out", L"one", 12},   // would leave the root
        {L"three", L"../one", 12}, {L"three", L"one", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Project::RenameDir(root, c.newName, c.oldName), c.code) << c.newName << " <- " << c.oldName;
    EXPECT_TRUE(fs::is_directory(dir.path() / "three"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "two"));
    EXPECT_FALSE(fs::exists(dir.path() / "one"));
}

TEST(ProjectFolder, DataFoldersAndDeletion)
{
    kr7test::TempDir dir;
    const std::wstring root = dir.path().wstring();
    ASSERT_EQ(ProjectAnalyser::CreateNew(root, L"p", place_root()), 0);
    EXPECT_FALSE(ProjectAnalyser::HasDataFolders(root, L"p"));
    // A folder named by date and time counts as data by itself, even when empty.
    fs::create_directories(dir.path() / "p" / "2026_1_2_3_4_5");
    EXPECT_TRUE(ProjectAnalyser::HasDataFolders(root, L"p"));
    // Removed again so that "images" alone has to give the next true result.
    fs::remove(dir.path() / "p" / "2026_1_2_3_4_5");
    fs::create_directories(dir.path() / "p" / "images");
    EXPECT_TRUE(ProjectAnalyser::HasDataFolders(root, L"p"));

    // Dot-dot would name the parent of the temporary directory, so the refusal has to come before
    // anything is deleted.
    EXPECT_EQ(ProjectAnalyser::DeleteProjectDir(root, L".."), 12);
    EXPECT_TRUE(fs::exists(dir.path()));
    EXPECT_EQ(ProjectAnalyser::DeleteProjectDir(root, L"p"), 0);
    EXPECT_FALSE(fs::exists(dir.path() / "p"));
}

} // namespace

namespace
{

TEST(ProjectFolder, CopyStructureTakesTheTreeButNoData)
{
    kr7test::TempDir dir;
    const std::wstring root = dir.path().wstring();
    ASSERT_EQ(ProjectAnalyser::CreateNew(root, L"src", place_root(), add_two_measurements), 0);
    ProjectAnalyser source;
    ASSERT_EQ(source.Load(root, L"src", false), 0);
    // GetItem gives a pointer into the project. The test edits a copy and hands it back through
    // UpdateItem. Item 2 gets a state and a cell id other than 0, so their reset in the copied
    // project can be seen.
    k7700_item measured = *source.GetItem(2);
    measured.data.definition.state = 1;
    measured.cell_id = 5;
    ASSERT_EQ(source.UpdateItem(measured, false), 0);
    k7700_item inactive = *source.GetItem(3);
    inactive.data.definition.active = false;
    ASSERT_EQ(source.UpdateItem(inactive, true), 0);
    fs::create_directories(dir.path() / "src" / "data");
    kr7test::write_bytes(dir.path() / "src" / "data" / "Data_00003.bin", "x"); // keeps 3 in the source
    // CopyStructure takes folder names and not this object, so the edits must be on disk before it
    // runs.
    ASSERT_EQ(source.Save(), 0);
    // Gives the source an extension to save, so that the copy has a scriptex file to take over.
    source.SetLimits(2, Json::Value(Json::objectValue), Json::Value(Json::arrayValue));
    ASSERT_EQ(source.SaveExtension(), 0);

    ASSERT_EQ(ProjectAnalyser::CopyStructure(root, L"dst", L"src"), 0);
    ProjectAnalyser copy;
    ASSERT_EQ(copy.Load(root, L"dst", false), 0);
    // Of the three source items the root and item 2 remain. The inactive item 3 is left out even
    // though the source has a data file for it.
    ASSERT_EQ(copy.Count(), 2u);
    EXPECT_EQ(copy.GetItem(3), nullptr);
    // State 1 and cell id 5 in the source both come back as 0, so the copied measurement starts as
    // not yet measured.
    EXPECT_EQ(copy.GetItem(2)->data.definition.state, 0);
    EXPECT_EQ(copy.GetItem(2)->cell_id, 0);
    EXPECT_TRUE(fs::exists(dir.path() / "dst" / "scriptex"));
    EXPECT_FALSE(fs::exists(dir.path() / "dst" / "data"));
    EXPECT_FALSE(fs::exists(dir.path() / "dst" / "info"));
    EXPECT_EQ(ProjectAnalyser::CopyStructure(root, L"../up", L"src"), 12);
}

TEST(ProjectFolder, ProjectInfoFromTheScriptIsStoredForTheNextCall)
{
    kr7test::TempDir dir;
    const std::wstring root = dir.path().wstring();
    // Adds items 2 and 3 and marks both as measured while the project is still being created, so
    // the first save already sees state 1.
    const auto all_measured = [](ProjectAnalyser& project, const k7700_item& place) {
        add_two_measurements(project, place);
        for (int32_t id : {2, 3}) {
            k7700_item meas = *project.GetItem(id);
            meas.data.definition.state = 1;
            project.UpdateItem(meas, false);
        }
    };
    ASSERT_EQ(ProjectAnalyser::CreateNew(root, L"p", place_root(), all_measured), 0);
    k7700::ProjectInfo info;
    ProjectAnalyser::GetProjectInfo(root, L"p", info);
    EXPECT_EQ(info.status, 5); // as the save wrote it
    // Without the stored file the next call has to work the info out anew. The status changes from
    // 5 to 1, which tells the two sources apart.
    fs::remove(dir.path() / "p" / "info");
    fs::create_directories(dir.path() / "p" / "data");
    ProjectAnalyser::GetProjectInfo(root, L"p", info);
    EXPECT_EQ(info.status, 1); // built from the script
    EXPECT_EQ(info.root_kind, 2u);
    EXPECT_TRUE(fs::exists(dir.path() / "p" / "info"));
    // The same info object still holds status 1 and root kind 2 from the call before, so the zeros
    // prove that a missing project resets it rather than leaving old values.
    ProjectAnalyser::GetProjectInfo(root, L"missing", info);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.root_kind, 0u);
}

} // namespace

namespace
{

std::string read_text(const fs::path& path)
{
    return kr7test::read_bytes(path);
}

TEST(ProjectFolder, DumpScriptListsEveryItemIndentedByKind)
{
    kr7test::TempDir dir;
    const std::wstring root = dir.path().wstring();
    ASSERT_EQ(ProjectAnalyser::CreateNew(root, L"p", place_root(), add_two_measurements), 0);
    ProjectAnalyser project;
    ASSERT_EQ(project.Load(root, L"p", false), 0);
    k7700_item inactive = *project.GetItem(3);
    inactive.data.definition.active = false;
    inactive.data.definition.state = 1;
    ASSERT_EQ(project.UpdateItem(inactive, false), 0);
    project.DumpScript();
    const std::string text = read_text(dir.path() / "p" / "script.txt");
    // The id text comes from the item itself, so the test does not fix its format, only that it
    // closes the line.
    char idText[100] = {};
    project.GetItem(3)->GetIdTextFull(idText, sizeof idText);
    // The root is its own parent, hence parent 1 for id 1. The expected text stops after the
    // flags, so the root's id text is not checked.
    EXPECT_NE(text.find(" 0          place, id:     1, cell id:     0, parent:     1, valid: 1, flags: 4,"),
              std::string::npos)
        << text;
    // An inactive item is still listed, with valid 0.
    EXPECT_NE(text.find(std::string(" 2               b, id:     3, cell id:     0, parent:     1, valid: 0, "
                                    "flags: 1, ") +
                        idText + "\n"),
              std::string::npos)
        << text;
    // Three items give three line ends: no heading, and the last line is terminated too.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);

    ProjectAnalyser closed;
    closed.DumpScript(); // no folder: nothing, no crash
}

TEST(ProjectFolder, IsSameAsComparesItemsDataAndMarkers)
{
    kr7test::TempDir dir;
    const std::wstring root = dir.path().wstring();
    ASSERT_EQ(ProjectAnalyser::CreateNew(root, L"a", place_root(), add_two_measurements), 0);
    ASSERT_EQ(ProjectAnalyser::CreateNew(root, L"b", place_root(), add_two_measurements), 0);
    ProjectAnalyser a, b;
    ASSERT_EQ(a.Load(root, L"a", true), 0);
    ASSERT_EQ(b.Load(root, L"b", true), 0);
    // The projects differ in folder name only, and that does not count as a difference.
    EXPECT_TRUE(a.IsSameAs(b));

    fs::create_directories(dir.path() / "a" / "data");
    kr7test::write_bytes(dir.path() / "a" / "data" / "Data_00002.bin", "x");
    EXPECT_FALSE(a.IsSameAs(b)); // measured data only in one
    // The now empty data folder stays behind in "a" and the projects compare equal again, so files
    // matter here and not the folder. Both objects stay loaded throughout, so the comparison looks
    // at the disk on each call.
    fs::remove(dir.path() / "a" / "data" / "Data_00002.bin");
    EXPECT_TRUE(a.IsSameAs(b));

    // The marker file is empty: its presence alone makes the difference.
    kr7test::write_bytes(dir.path() / "b" / "error.kr7", "");
    EXPECT_FALSE(a.IsSameAs(b));
    fs::remove(dir.path() / "b" / "error.kr7");

    k7700_item renamed = *b.GetItem(2);
    renamed.SetName("other", 0);
    ASSERT_EQ(b.UpdateItem(renamed, true), 0);
    EXPECT_FALSE(a.IsSameAs(b));
    ProjectAnalyser empty;
    EXPECT_FALSE(a.IsSameAs(empty));
}

TEST(ProjectFolder, RootNoticesFollowTheRootId)
{
    kr7test::TempDir dir;
    const std::wstring root = dir.path().wstring();
    ASSERT_EQ(ProjectAnalyser::CreateNew(root, L"p", place_root()), 0);
    EXPECT_FALSE(ProjectAnalyser::RootHasNotices(root, L"p"));
    fs::create_directories(dir.path() / "p" / "notices");
    // The number in the file name is an item id. Id 2 is not the root, so this file must not
    // count, while Notices_00001 matches root id 1.
    kr7test::write_bytes(dir.path() / "p" / "notices" / "Notices_00002.txt", "other item");
    EXPECT_FALSE(ProjectAnalyser::RootHasNotices(root, L"p"));
    kr7test::write_bytes(dir.path() / "p" / "notices" / "Notices_00001.txt", "root");
    EXPECT_TRUE(ProjectAnalyser::RootHasNotices(root, L"p"));
    EXPECT_FALSE(ProjectAnalyser::RootHasNotices(root, L"missing"));
}

TEST(ProjectFolder, RebuildFromDataMakesOneMeasurementPerReadableDataFile)
{
    using namespace buftest;
    kr7test::TempDir dir;
    const fs::path data = dir.path() / "lost" / "data";
    fs::create_directories(data);
    // Builds a whole data file as header, type block and payload. The id goes into the header, so
    // it can differ from the number in the file name.
    const auto data_file = [](uint32_t id, const DataCellTypeParam& type) {
        HeaderFields f;
        f.cellId = id;
        f.typeBlock = 1;
        return join({header_bytes(f), type_block(type), time_payload(1.0)});
    };
    write_file(data / "Data_00007.bin", data_file(7, type_record(k7700::DT_SPEC)));
    write_file(data / "Data_00003.bin", data_file(3, time_type()));
    write_file(data / "Data_00009.bin", Bytes(40, 0xEE));                         // unreadable
    // Named 10 but carrying id 7, so it competes with Data_00007. The expected type for item 7
    // below is DT_SPEC, so the first file keeps the id and no item 10 appears.
    write_file(data / "Data_00010.bin", data_file(7, type_record(k7700::DT_DC))); // second file of id 7

    ProjectAnalyser rebuilt;
    ASSERT_EQ(rebuilt.SaveAs(dir.path().wstring(), L"lost"), 0); // names the folder, holds no items
    ASSERT_EQ(rebuilt.RebuildFromData(), 0);
    // The rebuilt project goes to disk and the object itself stays empty, so it has to be loaded
    // to be used.
    EXPECT_EQ(rebuilt.Count(), 0u);

    ProjectAnalyser loaded;
    ASSERT_EQ(loaded.Load(dir.path().wstring(), L"lost", true), 0);
    // The root plus ids 3 and 7. The unreadable file and the duplicate add nothing.
    ASSERT_EQ(loaded.Count(), 3u);
    const k7700_item* root = loaded.GetRoot();
    EXPECT_EQ(root->data.kind, k7700::ItemKind::MeasPlace);
    // With no script to read a name from, the root is named after the folder. Code page 65001 is
    // UTF-8.
    EXPECT_EQ(root->GetName(), L"lost");
    EXPECT_EQ(root->code_page, 65001u);
    struct Want {
        int32_t id;
        k7700::DataType type;
    };
    for (const Want& w : {Want{3, k7700::DT_TIME}, Want{7, k7700::DT_SPEC}}) {
        const k7700_item* meas = loaded.GetItem(w.id);
        ASSERT_NE(meas, nullptr) << w.id;
        EXPECT_EQ(meas->parent, root->id);
        EXPECT_EQ(meas->data.kind, k7700::ItemKind::Meas);
        EXPECT_EQ(meas->data.definition.cell_type.dataType, w.type) << w.id;
    }
    // No items existed before the rebuild, so the sample count can only come from the data file.
    EXPECT_EQ(loaded.GetItem(3)->data.definition.cell_type.params.time.samples, 4u);
}

TEST(ProjectFolder, RebuildFromDataMakesARecordingMeasurementPerRecordsFolder)
{
    using k7700::ProjectRecorder;
    kr7test::TempDir dir;
    const fs::path records = dir.path() / "lost" / "records";
    // Records_00012: a folder without a header first, then a record of two
    // channels at 32768 Hz with an amplitude start.
    const std::wstring twelve = (records / "Records_00012").wstring();
    // Its date sorts before the real record, so the rebuild has to get past a folder without a
    // header instead of giving up on the first one.
    fs::create_directories(records / "Records_00012" / "2021_01_01_00_00_00_000");
    ASSERT_EQ(ProjectRecorder::CreateRecordDir(twelve, L"2021_02_02_00_00_00_000"), 0);
    {
        // The block ends the recorder's lifetime before the rebuild reads the same folder.
        ProjectRecorder recorder;
        ASSERT_EQ(recorder.Open(twelve, L"2021_02_02_00_00_00_000"), 0);
        k7700::RecordInfo info = recorder.GetInfo();
        // This is a copy of the header's source, so the changes count only once SetSource puts it
        // back and SetInfo hands the whole info to the recorder ahead of Create.
        k7700::SignalSourceSettings source = info.header.GetSource();
        source.sampleRate = 32768;
        // Only the second channel is switched on here. The first is on by default, which the check
        // of acOn[0] below relies on.
        source.acOn[1] = true;
        source.tachoOn = true;
        info.header.SetSource(source);
        info.settings.startOfRecording = k7700::KR7_REC_TRIGGER_AMPLITUDE;
        info.settings.triggerChannel = 1;
        ASSERT_TRUE(recorder.SetInfo(&info));
        ASSERT_EQ(recorder.Create(), 0);
    }
    // No id, an id of no number and a folder holding no record give nothing.
    ASSERT_EQ(ProjectRecorder::CreateRecordDir((records / "Records_00000").wstring(), L"r"), 0);
    ASSERT_EQ(ProjectRecorder::CreateRecordDir((records / "Records").wstring(), L"r"), 0);
    fs::create_directories(records / "Records_00015" / "empty");

    ProjectAnalyser rebuilt;
    ASSERT_EQ(rebuilt.SaveAs(dir.path().wstring(), L"lost"), 0);
    ASSERT_EQ(rebuilt.RebuildFromData(), 0);

    ProjectAnalyser loaded;
    ASSERT_EQ(loaded.Load(dir.path().wstring(), L"lost", true), 0);
    // The root and the measurement from Records_00012. The other three folders add no item.
    ASSERT_EQ(loaded.Count(), 2u);
    // The id comes from the folder name: Records_00012 gives 12.
    const k7700_item* meas = loaded.GetItem(12);
    ASSERT_NE(meas, nullptr);
    EXPECT_EQ(meas->parent, loaded.GetRoot()->id);
    EXPECT_TRUE(meas->data.definition.active);
    const k7700::DataCellTypeParam& type = meas->data.definition.cell_type;
    EXPECT_EQ(type.dataType, k7700::DT_RECORD);
    EXPECT_EQ(type.params.recorder.signalSource.sampleRate, 32768);
    EXPECT_TRUE(type.params.recorder.signalSource.acOn[0]);
    EXPECT_TRUE(type.params.recorder.signalSource.acOn[1]);
    EXPECT_TRUE(type.params.recorder.signalSource.tachoOn);
    EXPECT_EQ(type.params.recorder.recordSettings.startOfRecording, k7700::KR7_REC_TRIGGER_AMPLITUDE);
    EXPECT_EQ(type.params.recorder.recordSettings.triggerChannel, 1);
    // The rebuilt measurement finds its records again.
    EXPECT_TRUE(loaded.HasData(12, true));
}

} // namespace
