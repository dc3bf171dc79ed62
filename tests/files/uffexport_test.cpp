// The UFF export job over real data buffers: the current record into one
// file, the stored records into a folder, and what is left on disc when the
// export fails.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include "files/uffexport.h"
#include "files/utilserror.h"
#include "platform/sys/fakeclock.h"
#include "tests/files/jobrun_testutil.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

namespace fs = std::filesystem;
using namespace buftest;

namespace
{

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// The values of a written file, read back from the data lines (six E13.5
// fields a line after the 13 header lines).
std::vector<double> Values(const fs::path& file)
{
    const std::string bytes = kr7test::read_bytes(file);
    std::vector<double> values;
    size_t at = 0;
    for (int line = 0; at < bytes.size(); ++line) {
        const size_t end = bytes.find("\r\n", at);
        const std::string text = bytes.substr(at, end - at);
        at = end + 2;
        if (line < 13 || text == "    -1")
            continue;
        for (size_t f = 0; f + 13 <= text.size(); f += 13)
            values.push_back(std::stod(text.substr(f, 13)));
    }
    return values;
}

class UffExport : public ::testing::Test
{
  protected:
    // A buffer of the cell whose data file in `dir` holds records of the
    // given first values, one second apart from at(5).
    std::unique_ptr<DataBuffer> Stored(std::vector<double> firsts)
    {
        auto writer = make_buffer(time_type());
        for (size_t i = 0; i < firsts.size(); ++i) {
            const int64_t s = 5 + static_cast<int64_t>(i);
            EXPECT_TRUE(commit_time(*writer, firsts[i], s));
            EXPECT_TRUE(writer->Save(dir.path().wstring(), at(s), L""));
        }
        writer.reset();
        auto reader = make_buffer(time_type());
        EXPECT_TRUE(reader->Open(dir.path().wstring(), L""));
        return reader;
    }
    // The export folder, holding the file of an earlier export.
    fs::path EarlierExport()
    {
        const fs::path out = dir / "export";
        fs::create_directories(out);
        kr7test::write_bytes(out / "old.uff", "old");
        return out;
    }
    static void SetStoredJob(UffConvertor& job, DataBuffer& buffer, const fs::path& out)
    {
        job.storedMode = true;
        job.SetJob(&buffer, out.wstring());
    }

    sys::FakeClock clock;
    sys::ScopedClock scoped{clock};
    MainLogCapture log;
    kr7test::TempDir dir;
};

} // namespace

TEST(UffExportPaths, CoherenceFileNameGoesBeforeTheExtension)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* coh;
    } cases[] = {{L"/d/frf.uff", L"/d/frf_coh.uff"},
                 {L"/d/frf", L"/d/frf_coh"},
                 {L"/d.x/frf", L"/d.x/frf_coh"},
                 {L"/d/a.b.uff", L"/d/a.b_coh.uff"}};
    for (const Case& c : cases)
        EXPECT_EQ(UffConvertor::CoherencePath(c.path), c.coh);
}

TEST_F(UffExport, OnlyBuffersWithARecordOfAnExportedTypeCanExport)
{
    auto time = make_buffer(time_type());
    EXPECT_FALSE(UffConvertor::CanExport(time.get())); // no record yet
    ASSERT_TRUE(commit_time(*time, 1.0, 5, false));
    EXPECT_TRUE(UffConvertor::CanExport(time.get()));
    auto overall = make_buffer(type_record(DT_WIDEBAND));
    overall->hasRecord = 1;
    EXPECT_FALSE(UffConvertor::CanExport(overall.get()));
    EXPECT_FALSE(UffConvertor::CanExport(nullptr));
}

TEST_F(UffExport, CurrentRecordIntoOneFile)
{
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(commit_time(*buffer, 1.5, 5, false));
    const fs::path file = dir / "t.uff";
    UffConvertor job;
    ASSERT_TRUE(job.SetJob(buffer.get(), file.wstring()));
    JobRun run(job);
    run.ToEnd();

    EXPECT_TRUE(run.questions.empty());
    EXPECT_EQ(job.GetPercent(), 100);
    EXPECT_EQ(Values(file), (std::vector<double>{1.5, 2.5, 3.5, 4.5}));
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"t.uff"});
}

TEST_F(UffExport, StoredRecordsReplaceAnEarlierExportFolder)
{
    auto buffer = Stored({1.0, 10.0});
    ASSERT_EQ(buffer->GetRecordCount(), 2u);
    const fs::path out = EarlierExport();

    UffConvertor job;
    SetStoredJob(job, *buffer, out);
    JobRun run(job);
    run.ToEnd();

    EXPECT_TRUE(run.questions.empty());
    const std::string first = "2022_06_18_04_26_45_000.uff"; // at(5)
    const std::string second = "2022_06_18_04_26_46_000.uff";
    EXPECT_EQ(Names(out), (std::set<std::string>{first, second}));
    EXPECT_EQ(Values(out / first), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(Values(out / second), (std::vector<double>{10, 11, 12, 13}));
    EXPECT_FALSE(fs::exists(dir / "export.tmp"));
    EXPECT_EQ(job.GetPercent(), 100);
}

TEST_F(UffExport, FailedStoredExportLeavesTheEarlierFolderWhole)
{
    auto buffer = Stored({1.0, 2.0});
    const fs::path out = EarlierExport();

    // The data file is cut inside the second record's values: it cannot be
    // loaded.
    const fs::path data = dir / "Data_00007.bin";
    fs::resize_file(data, fs::file_size(data) - 8);
    UffConvertor job;
    SetStoredJob(job, *buffer, out);
    JobRun run(job);
    run.ToEnd();

    EXPECT_EQ(run.questions, std::vector<std::wstring>{L"Data not loaded"});
    EXPECT_EQ(Names(out), std::set<std::string>{"old.uff"});
    EXPECT_EQ(kr7test::read_bytes(out / "old.uff"), "old");
    EXPECT_FALSE(fs::exists(dir / "export.tmp"));
}

TEST_F(UffExport, UnwritableFileIsReportedAndThePreviousOneKept)
{
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(commit_time(*buffer, 1.0, 5, false));
    const fs::path file = dir / "t.uff";
    kr7test::write_bytes(file, "previous");
    fs::create_directories(dir / "t.uff.tmp"); // the temporary file cannot be made

    UffConvertor job;
    job.SetJob(buffer.get(), file.wstring());
    JobRun run(job);
    run.ToEnd();

    ASSERT_EQ(run.questions.size(), 1u);
    EXPECT_EQ(run.questions[0], utils::InterfaceErrorText(26));
    EXPECT_EQ(kr7test::read_bytes(file), "previous");
    EXPECT_EQ(job.GetPercent(), 0);
}

TEST_F(UffExport, CancelledStoredExportIsAllOrNothing)
{
    auto buffer = Stored(std::vector<double>(20, 1.0));
    ASSERT_EQ(buffer->GetRecordCount(), 20u);
    const fs::path out = EarlierExport();

    UffConvertor job;
    SetStoredJob(job, *buffer, out);
    job.Start();
    job.Cancel();

    // However far the job had come: either the earlier export whole, or
    // all of the new one, and never the staging folder.
    const std::set<std::string> names = Names(out);
    if (names.count("old.uff")) {
        EXPECT_EQ(names.size(), 1u);
        EXPECT_EQ(kr7test::read_bytes(out / "old.uff"), "old");
    } else {
        EXPECT_EQ(names.size(), 20u);
    }
    EXPECT_FALSE(fs::exists(dir / "export.tmp"));
}
