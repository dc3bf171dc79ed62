/*
 * Runs the export and import of Manager on real files in a temporary directory, where root holds
 * the projects and disc plays the flash disc. Manager asks the fake ITransferUi for the disc path,
 * then hands it a job with a title, and the fake runs that job to its end before it returns. A
 * test therefore scripts ui_.answers and ui_.disc before the call and checks files, titles and
 * questions after it.
 */
#include "modules/owx/owx_transfer.h"

#include <deque>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "core/base/json.h"
#include "modules/owx/owx_project.h"
#include "modules/owx/owxmodel.h"
#include "platform/sys/fakeclock.h"
#include "tests/support/fixtures.h"
#include "tests/support/wait_testutil.h"

namespace owx
{
namespace
{

namespace fs = std::filesystem;

// The disc prompt answers a folder (empty: cancelled); tasks run to their
// end, each question taking the next scripted answer.
class FakeUi : public ITransferUi
{
  public:
    std::wstring GetFlashDiscPathPrompt() override { return disc; }
    void RunProcessor(Processor& job, const std::wstring& title) override
    {
        titles.push_back(title);
        // The callback keeps a reference to job, so it must not be called after this method
        // returns. A question beyond the scripted answers gets PROCESSOR_CANCEL.
        job.SetNotify([this, &job] {
            questions.push_back(job.GetText());
            int answer = PROCESSOR_CANCEL;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            job.Answer(answer);
        });
        job.Start();
        // Waiting here lets a test check the files as soon as Export or ImportFromFlash returns.
        kr7test::wait_until([&job] { return !job.IsRunning(); }, "the transfer's end");
    }

    std::wstring disc;
    std::deque<int> answers;
    std::vector<std::wstring> titles;
    std::vector<std::wstring> questions;
};

class OwxTransfer : public testing::Test
{
  protected:
    OwxTransfer()
    {
        // Only disc is created below; root and the flash folder KR7owx do not exist yet, so the
        // transfers have to make them.
        manager_.root = (dir_ / "root").wstring();
        manager_.flashFolder = L"KR7owx";
        manager_.transferUi = &ui_;
        ui_.disc = (dir_ / "disc").wstring();
        fs::create_directories(dir_ / "disc");
    }
    void Put(const std::string& relative, const std::string& content)
    {
        fs::create_directories((dir_ / relative).parent_path());
        kr7test::write_bytes(dir_ / relative, content);
    }
    // Sorted, since directory iteration has no fixed order; a missing folder gives an empty list
    // where directory_iterator would throw.
    std::vector<std::string> Names(const std::string& relative) const
    {
        std::vector<std::string> names;
        if (fs::exists(dir_ / relative))
            for (const auto& entry : fs::directory_iterator(dir_ / relative))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Destruction runs in reverse order: manager_ goes before the ui_ it points to, and scoped_
    // before the clock_ it was built on.
    sys::FakeClock clock_;
    sys::ScopedClock scoped_{clock_};
    kr7test::TempDir dir_;
    FakeUi ui_;
    Manager manager_;
};

TEST_F(OwxTransfer, ExportCopiesTheDataFilesAsDsdFiles)
{
    // B has two data files, so the second needs a name of its own, B_1.dsd; C has no data folder
    // and adds nothing.
    Put("root/A/data/Data_00002.bin", "records of A");
    Put("root/B/data/Data_00002.bin", "records of B");
    Put("root/B/data/Data_00003.bin", "more of B");
    Put("root/C/owx", "no data");
    manager_.Export({L"A", L"B", L"C"});
    EXPECT_EQ(Names("disc/KR7owx"), (std::vector<std::string>{"A.dsd", "B.dsd", "B_1.dsd"}));
    EXPECT_EQ(kr7test::read_bytes(dir_ / "disc/KR7owx/A.dsd"), "records of A");
    EXPECT_EQ(kr7test::read_bytes(dir_ / "disc/KR7owx/B_1.dsd"), "more of B");
    ASSERT_EQ(ui_.titles.size(), 1u);
    EXPECT_EQ(ui_.titles[0], L"Exporting to KR7_DISC...");

    // An existing file is rewritten without a question.
    Put("root/A/data/Data_00002.bin", "new records of A");
    manager_.Export({L"A"});
    EXPECT_EQ(kr7test::read_bytes(dir_ / "disc/KR7owx/A.dsd"), "new records of A");
    EXPECT_TRUE(ui_.questions.empty());

    // Nothing to export: no dialog.
    manager_.Export({L"C"});
    // The two earlier exports added one title each, the one of C none.
    EXPECT_EQ(ui_.titles.size(), 2u);
}

TEST_F(OwxTransfer, ImportMovesGeometryFilesIntoTheProjects)
{
    // Both the disc's top folder and KR7owx hold a pump.owx. The top one is taken first and
    // creates the project, so the second raises the single question, and its empty vertex list is
    // what remains after the rewrite.
    Put("disc/pump.owx", "{\"vertices\":[{\"id\":\"a\",\"x\":1}]}");
    // Only the last extension is cut off: the project is a.b, not a.
    Put("disc/a.b.owx", "{}");
    Put("disc/KR7owx/pump.owx", "{\"vertices\":[]}");
    Put("disc/...owx", "{}"); // its stem ".." names no project folder
    Put("disc/.owx", "{}");
    ui_.answers = {PROCESSOR_REWRITE};
    manager_.ImportFromFlash();

    ASSERT_EQ(ui_.titles.size(), 1u);
    EXPECT_EQ(ui_.titles[0], L"Importing from KR7_DISC...");
    EXPECT_EQ(Names("root"), (std::vector<std::string>{"a.b", "pump"}));
    ASSERT_EQ(ui_.questions.size(), 1u);
    EXPECT_EQ(ui_.questions[0], L"Project \"pump\" exists.\nRewrite the geometry?");
    EXPECT_EQ(kr7test::read_bytes(dir_ / "root/pump/mesh"), "{\"vertices\":[]}");
    EXPECT_FALSE(fs::exists(dir_ / "disc/pump.owx"));
    EXPECT_FALSE(fs::exists(dir_ / "disc/KR7owx/pump.owx"));
    EXPECT_TRUE(fs::exists(dir_ / "disc/...owx"));
    // A project named ".." would have put its geometry here, one level above root.
    EXPECT_FALSE(fs::exists(dir_ / "mesh"));
}

TEST_F(OwxTransfer, ProjectGoesOutAndComesBackTheSame)
{
    Model model;
    // These coordinates are exact in binary and the angles are 0, so the model can be compared
    // with == after the way through JSON and degrees.
    model.vertices = {{"a", 0.0, 0.0, 0.0}, {"b", 0.5, 0.25, 0.0}};
    model.edges = {{"a", "b"}};
    model.directions = {{1, "a", 0.0, 0.0}, {2, "b", 0.0, 0.0}};
    Put("disc/frame.owx", k7700::json_to_string(ModelToJson(model)));
    manager_.ImportFromFlash();
    const std::wstring folder = (dir_ / "root" / "frame").wstring();
    EXPECT_EQ(TryLoadModel(MeshFile(folder)), model);

    Project project;
    project.Open(folder); // a folder with only the geometry
    k7700::MeasDefinition definition = project.GetDefinition();
    definition.cell_type.dataType = k7700::DT_APS;
    definition.cell_type.params = k7700::default_params(k7700::DT_APS);
    project.SetDefinition(definition);
    RecordOrda record(project.GetDefinition().cell_type.GetValueCount());
    record.GetTypeParam() = project.GetDefinition().cell_type;
    record.GetHeader().valueCount = record.GetValueCount();
    // The cell id selects the data file: 2 leads to the name that DataFileName gives for 2 below.
    record.GetHeader().cellId = 2;
    record.GetArrayForWrite(0)[0] = 1.5;
    project.StoreRecord({2}, record, nullptr, k7700::MeasPointSettings::Default());
    project.Close();

    manager_.Export({L"frame"});
    const std::string exported = kr7test::read_bytes(dir_ / "disc/KR7owx/frame.dsd");
    EXPECT_EQ(exported, kr7test::read_bytes(fs::path(DataFileName(DataDir(folder), 2))));

    // The exported records in a copy of the project read as the original's.
    EXPECT_EQ(manager_.Copy(L"frame", L"copy"), 0);
    const std::wstring copy = (dir_ / "root" / "copy").wstring();
    fs::create_directories(fs::path(DataDir(copy)));
    kr7test::write_bytes(fs::path(DataFileName(DataDir(copy), 2)), exported);
    Project back;
    back.Open(copy);
    EXPECT_EQ(TryLoadModel(MeshFile(copy)), model);
    // The 2 here is the direction given to StoreRecord, not the cell id.
    ASSERT_EQ(back.FindValues(2).size(), 1u);
    EXPECT_EQ(back.FindValues(2)[0].amplitude, 1.5);
}

TEST_F(OwxTransfer, CancelledDiscPromptDoesNothing)
{
    Put("root/A/data/Data_00002.bin", "records");
    Put("disc/pump.owx", "{}");
    ui_.disc.clear();
    manager_.Export({L"A"});
    manager_.ImportFromFlash();
    // No title means that no job was started, for the export or the import.
    EXPECT_TRUE(ui_.titles.empty());
    EXPECT_TRUE(fs::exists(dir_ / "disc/pump.owx"));
}

} // namespace
} // namespace owx
