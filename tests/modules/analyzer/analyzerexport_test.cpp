/*
 * Runs the jobs that copy measurements, projects and sets into other folders, and checks the files
 * they leave and the questions they ask. A driver stands in for the user: it is notified of a
 * question, records text and buttons, and answers from a prepared queue while the job waits on a
 * fake clock. Tests fill the queue before the run, wait for the job's end, then compare the
 * questions, the percentage and the projects reloaded from the target folder. Existing target
 * folders are the main case, since there the answer decides between skipping, renaming, rewriting
 * and stopping.
 */
#include "modules/analyzer/analyzerexport.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "model/buffer/databuffer.h"
#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "modules/analyzer/analyzer.h"
#include "platform/sys/codepage.h"
#include "platform/sys/fakeclock.h"
#include "tests/modules/analyzer/analyzer_testutil.h"
#include "tests/support/wait_testutil.h"

namespace
{

namespace fs = std::filesystem;
using analyzertest::kProject;
using buftest::commit_time;

// Answers the job's questions from a script (Skip when it runs out) and
// records them; the pauses of the jobs take no real time.
class JobDriver
{
  public:
    // Installs the fake clock for the whole process, so two drivers must not overlap. The callback
    // holds this driver, so the job may ask questions only while the driver lives; declare the job
    // first.
    explicit JobDriver(Processor& job) : job_(job)
    {
        sys::set_clock(&clock_);
        job.SetNotify([this] {
            asked.push_back(job_.GetText());
            buttons.push_back(static_cast<uint32_t>(job_.GetButtons()));
            // With the queue empty the answer is Skip, so an unexpected question is recorded and
            // does not leave the job waiting.
            Answer answer{PROCESSOR_SKIP, L""};
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            // A new name must be in place before the answer is given, because the answer lets the
            // job go on. An empty name leaves the job's text as it is.
            if (!answer.name.empty())
                job_.SetText(answer.name);
            job_.Answer(static_cast<int>(answer.flag));
        });
    }
    ~JobDriver() { sys::set_clock(nullptr); }
    void Run()
    {
        job_.Start();
        kr7test::wait_until([this] { return !job_.IsRunning(); }, "the export's end");
        job_.Cancel();
    }

    struct Answer {
        uint32_t flag;
        std::wstring name;
    };
    // Used up from the front, one for each question, so the order must match the order in which
    // the job meets its problems.
    std::deque<Answer> answers;
    std::vector<std::wstring> asked;
    std::vector<uint32_t> buttons;

  private:
    Processor& job_;
    sys::FakeClock clock_;
};

// Opens the project with point 3 as the actual set, so cells 4 and 5 are ready to measure. The
// target folder lies beside the project in the same temporary folder.
class AnalyzerExport : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(analyzertest::make_project(dir_.path()));
        int error = -1;
        ASSERT_TRUE(analyzer_.OpenProject(dir_.path().wstring().c_str(), kProject, &error, nullptr));
        ASSERT_TRUE(analyzer_.OpenSet(3));
        fs::create_directories(target());
    }
    fs::path target() const { return dir_.path() / "target"; }
    std::vector<k7700::DataBuffer*> measured()
    {
        std::vector<k7700::DataBuffer*>& cells = *analyzer_.GetActualBuffers();
        // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
        // The pointers returned are those of the open set, so the set has to stay open while they
        // are used.
        EXPECT_TRUE(commit_time(*cells[0], 1.0, 10, false));
        EXPECT_TRUE(commit_time(*cells[1], 2.0, 10, false));
        return cells;
    }

    kr7test::TempDir dir_;
    Analyzer analyzer_;
};

TEST_F(AnalyzerExport, BuffersBecomeAProjectOfOnePoint)
{
    const std::vector<k7700::DataBuffer*> buffers = measured();
    k7700::MeasPointSettings settings;
    // A marker value, looked for again in the exported point to show that the settings passed in
    // are used.
    settings.wait_trig_timeout = 9;
    ASSERT_EQ(AnalyzerBufExporter::WriteProject(target().wstring(), L"exp", settings, buffers), 0);

    k7700::ProjectAnalyser exported;
    ASSERT_EQ(exported.Load(target().wstring(), L"exp", true), 0);
    // The point and its two measured cells: root, machine and the inactive measurement are not
    // taken along.
    ASSERT_EQ(exported.Count(), 3u);
    EXPECT_EQ(exported.ItemAt(0)->data.kind, k7700::ItemKind::MeasPlace);
    EXPECT_EQ(exported.ItemAt(0)->data.point.wait_trig_timeout, 9u);
    EXPECT_EQ(exported.ItemAt(1)->GetName(), L"a");
    EXPECT_EQ(exported.ItemAt(1)->data.definition.state & 1, 1);
    // The data file keeps the number of the original cell, 4.
    EXPECT_TRUE(fs::exists(target() / "exp" / "data" / "Data_00004.bin"));
    EXPECT_FALSE(fs::exists(target() / "exp" / "error.kr7"));

    // The buffers still count as unsaved, and their own project knows
    // nothing of the exported records.
    EXPECT_TRUE(analyzer_.IsModified());
    EXPECT_EQ(analyzer_.GetProject()->GetItem(4)->data.definition.state, 0);
    EXPECT_FALSE(fs::exists(k7700::project_data_file((dir_.path() / "proj").wstring(), 4)));

    // An existing folder is not touched.
    kr7test::write_bytes(target() / "exp" / "keep", "k");
    // The code is 24 when the folder exists, and the extra file shows that nothing in it was
    // cleared.
    EXPECT_EQ(AnalyzerBufExporter::WriteProject(target().wstring(), L"exp", settings, buffers), 24);
    EXPECT_TRUE(fs::exists(target() / "exp" / "keep"));
}

TEST_F(AnalyzerExport, TheExportJobReportsWhatWentWrong)
{
    AnalyzerBufExporter job;
    // A null buffer must be noticed before anything is written: one question, 0 percent and no
    // folder.
    job.Init(target().wstring().c_str(), L"exp", k7700::MeasPointSettings(), {nullptr});
    {
        // The block ends this driver, and with it the fake clock, before the second driver
        // installs its own.
        JobDriver driver(job);
        driver.Run();
        ASSERT_EQ(driver.asked.size(), 1u);
        EXPECT_EQ(driver.asked[0], L"Error pointer");
        EXPECT_EQ(driver.buttons[0], PROCESSOR_OK);
    }
    EXPECT_EQ(job.GetPercent(), 0);
    EXPECT_FALSE(fs::exists(target() / "exp"));

    AnalyzerBufExporter good;
    good.Init(target().wstring().c_str(), L"exp", k7700::MeasPointSettings(), measured());
    JobDriver driver(good);
    driver.Run();
    EXPECT_TRUE(driver.asked.empty());
    EXPECT_EQ(good.GetPercent(), 100);
    EXPECT_TRUE(fs::exists(target() / "exp" / "script"));
}

TEST_F(AnalyzerExport, ProjectCopiesAskAboutEveryProblem)
{
    // "single": a project of one point with measured data.
    k7700::ProjectAnalyser single;
    ASSERT_EQ(single.NewFromPoint({analyzer_.GetProject()->GetItem(3), analyzer_.GetProject()->GetItem(4)}),
              0);
    fs::create_directories(dir_.path() / "single");
    ASSERT_EQ(single.SaveAs(dir_.path().wstring(), L"single"), 0);
    fs::create_directories(target() / "single");

    // The four names meet four different situations. "single" already exists in the target, so its
    // first copy goes to "copy"; that leaves the folder in place, and the second entry runs into
    // it again and rewrites it.
    const std::vector<std::wstring> names = {L"missing", kProject, L"single", L"single"};
    const std::wstring source = dir_.path().wstring();
    const std::wstring to = target().wstring();
    AnalyzerCopier job;
    job.Init(&names, &source, &to);
    JobDriver driver(job);
    // Skip the missing one and the structured one, rename the first copy,
    // rewrite with the second.
    driver.answers = {
        {PROCESSOR_SKIP, L""}, {PROCESSOR_SKIP, L""}, {PROCESSOR_RENAME, L"copy"}, {PROCESSOR_REWRITE, L""}};
    driver.Run();
    ASSERT_EQ(driver.asked.size(), 4u);
    // Searching backwards from position 0 tests for a beginning only; the reason after the line
    // break is left open.
    EXPECT_EQ(driver.asked[0].rfind(L"Cannot open missing\n", 0), 0u);
    EXPECT_EQ(driver.asked[1], L"Cannot export proj\nProject is structured");
    EXPECT_EQ(driver.asked[2], L"single exists");
    EXPECT_EQ(driver.buttons[2], 0x3801u);
    // Skipped entries count as done, so the job still reaches 100.
    EXPECT_EQ(job.GetPercent(), 100);

    for (const char* copy : {"copy", "single"}) {
        k7700::ProjectAnalyser copied;
        ASSERT_EQ(copied.Load(to, sys::utf8_to_wide(copy), true), 0) << copy;
        EXPECT_EQ(copied.ItemAt(0)->data.kind, k7700::ItemKind::MeasPlace);
        EXPECT_FALSE(fs::exists(target() / copy / "data" / "Data_00001.bin"));
    }
    // A name is free when the target holds nothing under it; "copy" was taken by this very run.
    EXPECT_TRUE(job.IsNameFree(L"other"));
    EXPECT_FALSE(job.IsNameFree(L"copy"));
}

TEST_F(AnalyzerExport, AProjectIsNeverRewrittenOntoItself)
{
    k7700::ProjectAnalyser single;
    ASSERT_EQ(single.NewFromPoint({analyzer_.GetProject()->GetItem(3), analyzer_.GetProject()->GetItem(4)}),
              0);
    fs::create_directories(dir_.path() / "single" / "data");
    ASSERT_EQ(single.SaveAs(dir_.path().wstring(), L"single"), 0);
    // The content serves as a marker: clearing the folder for a rewrite would destroy it.
    kr7test::write_bytes(dir_.path() / "single" / "data" / "Data_00001.bin", "measured");

    const std::vector<std::wstring> names = {L"single"};
    const std::wstring folder = dir_.path().wstring();
    AnalyzerCopier job;
    // Source and target are the same folder, so the project meets itself as the existing copy.
    job.Init(&names, &folder, &folder);
    JobDriver driver(job);
    driver.answers = {{PROCESSOR_REWRITE, L""}};
    driver.Run();
    EXPECT_EQ(driver.asked.size(), 1u);
    // Although rewriting was chosen, the data file is untouched and the entry still counts as
    // done.
    EXPECT_EQ(kr7test::read_bytes(dir_.path() / "single" / "data" / "Data_00001.bin"), "measured");
    EXPECT_EQ(job.GetPercent(), 100);
}

TEST_F(AnalyzerExport, SetCopiesStopAtCancel)
{
    ASSERT_TRUE(commit_time(*analyzer_.GetActualBuffers()->front(), 1.0, 10, false));
    // Saving first gives cell 4 stored data and a measured state, so the state 0 in the copy shows
    // that it was reset there.
    ASSERT_TRUE(analyzer_.SaveSet());
    // Point 3 is listed twice so that its second copy finds the folder "p" made by the first.
    const std::vector<int32_t> ids = {3, 7, 3};
    const std::wstring to = target().wstring();
    SetCopier job;
    job.Init(&ids, analyzer_.GetProject(), &to);
    JobDriver driver(job);
    driver.answers = {{PROCESSOR_CANCEL, L""}};
    driver.Run();

    // The first set is copied without its data; the third finds it and
    // the cancel ends the job before it.
    ASSERT_EQ(driver.asked.size(), 1u);
    EXPECT_EQ(driver.asked[0], L"p exists");
    k7700::ProjectAnalyser copied;
    ASSERT_EQ(copied.Load(to, L"p", true), 0);
    EXPECT_GE(copied.Count(), 3u);
    EXPECT_EQ(copied.ItemAt(1)->data.definition.state, 0);
    EXPECT_TRUE(fs::exists(target() / "q" / "script"));
    // Two of three sets were finished when the cancel came: 200 / 3 gives 66 in whole numbers.
    EXPECT_EQ(job.GetPercent(), 66);
}

} // namespace
