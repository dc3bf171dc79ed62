// The CSV export job over real data buffers: the file layouts of a current
// record, of stored records appended into one file or written one file per
// record, of a trend and of a density; which buffers it skips; and what is
// left on disc when the export fails or is cancelled.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include <unistd.h>

#include "core/base/undef.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/instrumentname.h"
#include "files/csvconvertor.h"
#include "platform/sys/fakeclock.h"
#include "tests/files/jobrun_testutil.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

namespace fs = std::filesystem;
using namespace buftest;

namespace
{

// The three bytes of the UTF-8 byte-order mark, which every exported file is expected to start
// with.
constexpr const char* kBom = "\xEF\xBB\xBF";

// Names of the direct entries, files and folders alike, without their paths. As a set it compares
// equal whatever order the directory is read in, and a forgotten temporary file shows up as an
// extra name.
std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// The lines joined with CR LF, behind the byte-order mark.
std::string CsvFile(std::initializer_list<const char*> lines)
{
    std::string text = kBom;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    // The last line ends with CR LF as well, so a file that lacks its final line break does not
    // match.
    return text;
}

// A time signal of four samples at 4096 Hz on AC 1 (mm/s, one sensor of
// 100 mV / g).
DataCellTypeParam TimeType()
{
    return time_type();
}

// Commits a record of the values with tacho marks (bit 0 of the status
// byte) on samples 0 and 2; a speed of 0 is none.
bool CommitTime(DataBuffer& buffer, const std::vector<double>& values, int64_t seconds, double speed)
{
    // The cast to a reference throws std::bad_cast for a buffer of another kind, so a wrong call
    // fails at once.
    auto& t = dynamic_cast<DataBufferTime&>(buffer);
    // The lock is held from the allocation to the commit, so that no other thread sees the arrays
    // half filled.
    std::lock_guard guard(t.GetLock());
    // The arrays get their size here, before the loop below writes into them by index.
    t.Allocate(static_cast<uint32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        t.values[i] = values[i];
        // Even samples get 3 and odd ones 2, so bit 1 is set in all and bit 0 alternates. The
        // exports below show it as the tacho column 1, 0, 1, 0.
        t.statusBytes[i] = static_cast<uint8_t>(i % 2 == 0 ? 3 : 2);
    }
    // Starts from the buffer's own header, so the fields not set here keep what the buffer put
    // there.
    DataRecordHeader h = t.header;
    h.time = at(seconds);
    h.firstTime = at(seconds);
    h.readingsDone = 1;
    h.speed = speed;
    // Source 0 marks the speed as missing, which the export writes as "s:-" in place of a number.
    h.speedSource = speed > 0.0 ? 1 : 0;
    return t.CommitRecord(h, true, false);
}

// A frequency response of two lines up to 100 Hz, from a force (2.25 mV / N)
// to an acceleration (100 mV / g), whose current record holds the real and
// imaginary parts given, with coherences 1 and 0.5; null when the commit
// failed.
std::unique_ptr<DataBuffer> CommittedFrf(const std::vector<double>& re, const std::vector<double>& im)
{
    DataCellTypeParam type = type_record(DT_FRESP);
    type.params.fresp.lines = 2;
    type.params.fresp.fmax = 100.0f;
    type.params.fresp.frespResult = FRESP_RESULT_H1;
    auto buffer = make_buffer(type);
    auto& frf = dynamic_cast<DataBufferFrf&>(*buffer);
    // Declared after the buffer, the guard is destroyed first. On the early return the mutex is
    // thus released before the buffer that owns it goes away.
    std::lock_guard guard(frf.GetLock());
    // The order counts: the force comes first and the acceleration second, which gives the unit g
    // / N and the order of the sensors in the exported header.
    frf.sensors.sensors = {Sensor(false, 2.25f, units::N), Sensor(true, 100.0f, units::gAcc)};
    frf.BuildSignals(false);
    // Only the real and imaginary parts and the coherence are stored. Amplitude and phase in the
    // export are worked out from them, as 3 and 4 give 5 at 53.1301 degrees.
    frf.re.WriteValues(0) = re;
    frf.im.WriteValues(0) = im;
    frf.coh.WriteValues(0) = {1.0, 0.5};
    DataRecordHeader h = frf.header;
    h.time = at(9);
    h.readingsDone = 1;
    h.valueCount = 2;
    // The caller gets null and has to check it before using the buffer.
    if (!frf.CommitRecord(h, false, false))
        return nullptr;
    return buffer;
}

// Sets known export settings for each test and puts the program's own back afterwards. Tests build
// their buffers, pass them to Export and compare the files in the temporary folder byte by byte or
// in part.
class CsvExport : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The settings are global to the process. The whole struct is kept, so a test may change
        // any of them, such as the phase range, without affecting the tests after it.
        saved = GlobalSettings();
        GlobalSettings().csvExtension = L"csv";
        GlobalSettings().csvTrendFiles = false;
        GlobalSettings().csvInViewUnit = true;
        SetInstrumentGeneration(0);
        fs::create_directories(data);
    }
    void TearDown() override
    {
        GlobalSettings() = saved;
        SetInstrumentGeneration(-1);
    }

    // A buffer of the cell whose data file holds the given records.
    std::unique_ptr<DataBuffer> StoredTime(const std::vector<std::vector<double>>& records)
    {
        // Writes the records through one buffer and reads them back through another, so the
        // returned buffer knows them only from the data file. EXPECT is used since ASSERT cannot
        // return from a function with a result.
        auto writer = make_buffer(TimeType());
        EXPECT_TRUE(writer->OpenDataFileAppend(data.wstring()));
        // Record i is stamped 5 + i seconds, which appears in the exports as 04:26:45, 04:26:46
        // and so on. None of them has a speed.
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_TRUE(CommitTime(*writer, records[i], 5 + static_cast<int64_t>(i), 0.0));
        // Destroying the writer ends its use of the data file before the reader opens the same
        // folder.
        writer.reset();
        auto reader = make_buffer(TimeType());
        EXPECT_TRUE(reader->Open(data.wstring(), L""));
        return reader;
    }

    // Runs the export of the jobs; the questions it asked.
    std::vector<std::wstring> Export(bool currentOnly, std::vector<std::pair<DataBuffer*, fs::path>> jobs,
                                     std::string note = std::string())
    {
        CsvConvertor job(currentOnly, std::move(note));
        // A job is accepted even for a buffer with nothing to export. Such buffers are passed over
        // during the run, without a question.
        for (const auto& [buffer, path] : jobs)
            EXPECT_TRUE(job.AddJob(buffer, path.wstring()));
        JobRun run(job);
        // The questions are complete only once the job has ended. An empty list means that the
        // export went through without an error.
        run.ToEnd();
        return run.questions;
    }

    InstrumentGlobals saved;
    sys::FakeClock clock;
    sys::ScopedClock scoped{clock};
    MainLogCapture log;
    kr7test::TempDir dir;
    // Built from `dir`, so it has to be declared after it: members are initialised in the order of
    // their declaration.
    fs::path data = dir / "data";
};

} // namespace

TEST_F(CsvExport, OnlyBuffersWithDataOfAnExportedKindAreExported)
{
    auto empty = make_buffer(TimeType());
    auto current = make_buffer(TimeType());
    ASSERT_TRUE(CommitTime(*current, {1, 2, 3, 4}, 5, 0.0));
    auto stored = StoredTime({{1, 2, 3, 4}});
    // The stored record stays in the data file while the current one is marked as absent, so the
    // two export modes give different answers for the same buffer.
    stored->hasRecord = 0;
    auto overall = make_buffer(type_record(DT_WIDEBAND));
    // A value buffer is exported as a trend of its stored entries. Its current record therefore
    // does not count, and without trend entries there is nothing to write in the other mode
    // either.
    overall->hasRecord = 1;
    auto record = make_buffer(type_record(DT_RECORD));
    record->hasRecord = 1;

    // `currentOnly` selects what is looked for: the record now in the buffer when true, the stored
    // ones when false.
    struct Case {
        const char* name;
        DataBuffer* buffer;
        bool currentOnly;
        bool exported;
    } cases[] = {
        {"no buffer", nullptr, true, false},
        {"array without a current record", empty.get(), true, false},
        {"array with a current record", current.get(), true, true},
        {"array with a stored record", stored.get(), false, true},
        {"stored records but no current one", stored.get(), true, false},
        {"array without stored records", empty.get(), false, false},
        {"value buffer: never its current record", overall.get(), true, false},
        {"value buffer without trend entries", overall.get(), false, false},
        {"recorder buffer", record.get(), true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvConvertor::HasExportData(c.buffer, c.currentOnly), c.exported) << c.name;

    EXPECT_TRUE(
        Export(true, {{empty.get(), dir / "a"}, {overall.get(), dir / "b"}, {current.get(), ""}}).empty());
    // The run itself has to make the same choice as HasExportData: no empty file and no folder may
    // appear for a skipped buffer.
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"data"});
    EXPECT_TRUE(Export(false, {{current.get(), dir / "c"}}).empty()); // nothing stored
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"data"});
}

TEST_F(CsvExport, CurrentRecordOfATimeSignal)
{
    auto buffer = make_buffer(TimeType());
    // The values cover the number formats: zero, a plain number, an undefined value written as
    // "-", and a small one written with an exponent of -06. The times are multiples of 1 / 4096 s,
    // so sample 3 lies at 732.422e-06 s.
    ASSERT_TRUE(CommitTime(*buffer, {0.0, 2.5, undef_value(), 0.000123456}, 5, 25.0));

    EXPECT_TRUE(Export(true, {{buffer.get(), dir / "t"}}, "pump 1").empty());
    EXPECT_EQ(
        kr7test::read_bytes(dir / "t.csv"),
        CsvFile({"u:KR7;ch:AC 1;n:4;d:0.000244141;eu:mm/s;t:2022-06-18 04:26:45.000;s:25;sensor: 100 mV / g;"
                 "note: pump 1;",
                 "t[s];Y[mm/s];tacho;", "0;0.00000;1;", "244.141e-06;2.50000;0;", "488.281e-06;-;1;",
                 "732.422e-06;123.456e-06;0;"}));
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"data", "t.csv"}));
}

// With several records in one file the table is turned: the sample times form one row at the top,
// and each record adds a row of values led by its time stamp and a row of tacho marks. The header
// line is written once, with the time of the first record.
TEST_F(CsvExport, StoredRecordsAppendUnderTheHeaderOfTheFirst)
{
    auto buffer = StoredTime({{1, 2, 3, 4}, {5, 6, 7, 8}});
    // The extension comes from the settings and is added to the job's path, so "t" becomes t.txt.
    GlobalSettings().csvExtension = L"txt";

    EXPECT_TRUE(Export(false, {{buffer.get(), dir / "t"}}).empty());
    EXPECT_EQ(
        kr7test::read_bytes(dir / "t.txt"),
        CsvFile({"u:KR7;ch:AC 1;n:4;d:0.000244141;eu:mm/s;t:2022-06-18 04:26:45.000;s:-;sensor: 100 mV / g;",
                 "date / time;t[s];0;244.141e-06;488.281e-06;732.422e-06;",
                 "2022-06-18 04:26:45.000;Y[mm/s];1.00000;2.00000;3.00000;4.00000;", ";tacho;1;0;1;0;",
                 "2022-06-18 04:26:46.000;Y[mm/s];5.00000;6.00000;7.00000;8.00000;", ";tacho;1;0;1;0;"}));
}

TEST_F(CsvExport, OneFilePerStoredRecordReplacesTheEarlierFolder)
{
    auto buffer = StoredTime({{1, 2, 3, 4}, {5, 6, 7, 8}});
    // In this mode the job's path names a folder, and each record goes to a file named after its
    // time stamp down to the millisecond.
    GlobalSettings().csvTrendFiles = true;
    fs::create_directories(dir / "t");
    // A file from an earlier export that matches no record. It must be gone afterwards, as the new
    // folder takes the place of the old one as a whole.
    kr7test::write_bytes(dir / "t" / "old.csv", "old");

    EXPECT_TRUE(Export(false, {{buffer.get(), dir / "t"}}).empty());
    EXPECT_EQ(Names(dir / "t"),
              (std::set<std::string>{"2022_06_18_04_26_45_000.csv", "2022_06_18_04_26_46_000.csv"}));
    const std::string second = kr7test::read_bytes(dir / "t" / "2022_06_18_04_26_46_000.csv");
    EXPECT_EQ(second.substr(0, 3), kBom);
    // The last line of the second record: sample 3 at 3 / 4096 s, value 8, no tacho mark. One file
    // per record uses the upright layout of a current record.
    EXPECT_NE(second.find("\r\n732.422e-06;8.00000;0;\r\n"), std::string::npos);
    // No temporary folder may remain beside the finished one.
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"data", "t"}));
}

TEST_F(CsvExport, TrendOfStoredValuesWithTimeStamps)
{
    const DataCellTypeParam type = type_record(DT_APS);
    auto writer = make_buffer(type);
    ASSERT_TRUE(writer->OpenDataFileAppend(data.wstring()));
    auto& aps = dynamic_cast<DataBufferAps&>(*writer);
    const double amplitudes[2] = {2.0, 0.0};
    const double speeds[2] = {20.0, 30.0};
    for (int i = 0; i < 2; ++i) {
        // The guard lives for one pass of the loop, so the lock is free again before the writer is
        // destroyed below.
        std::lock_guard guard(aps.GetLock());
        aps.amplitude = amplitudes[i];
        aps.phase = 90.0;
        DataRecordHeader h = aps.header;
        // The two records are stamped 1 s and 2 s, which gives 04:26:41 and 04:26:42 in the file.
        h.time = at(i + 1);
        h.readingsDone = 1;
        h.speed = speeds[i];
        ASSERT_TRUE(aps.CommitRecord(h, true, false));
    }
    writer.reset();
    auto reader = make_buffer(type);
    ASSERT_TRUE(reader->Open(data.wstring(), L""));
    // Fills the trend from the data file, starting before the first record so that both are
    // included. Without trend entries a value buffer has nothing to export, as the first test of
    // this fixture shows.
    reader->RebuildTrendFrom(at(0));
    ASSERT_TRUE(CsvConvertor::HasExportData(reader.get(), false));

    EXPECT_TRUE(Export(false, {{reader.get(), dir / "aps"}}).empty());
    const std::string text = kr7test::read_bytes(dir / "aps.csv");
    // One column per trend series: amplitude, phase, speed, real and
    // imaginary part; no header line.
    EXPECT_EQ(text.substr(0, text.find("\r\n") + 2),
              std::string(kBom) + "date / time;A[g];P[\xC2\xB0];S[Hz];Re[g];Im[g];\r\n");
    // The leading line break ties the match to the start of a line. It ends after the speed, so
    // the values of the real and imaginary parts are not compared here.
    EXPECT_NE(text.find("\r\n2022-06-18 04:26:41.000;2.00000;90.0000;20.0000;"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n2022-06-18 04:26:42.000;0.00000;90.0000;30.0000;"), std::string::npos) << text;
}

TEST_F(CsvExport, DensityWritesItsOwnTextOneFilePerRecord)
{
    DataCellTypeParam type = type_record(DT_DENSITY, DT_WIDEBAND);
    auto writer = make_buffer(type);
    ASSERT_TRUE(writer->OpenDataFileAppend(data.wstring()));
    auto& d = dynamic_cast<DataBufferDensity&>(*writer);
    {
        // The inner block releases the lock before writer.reset() destroys the buffer and the
        // mutex in it.
        std::lock_guard guard(d.GetLock());
        d.histogram.interval = 10;
        d.histogram.bandsPerInterval = 1;
        // Class 1 with a count of 3. With an interval of 10 and one band per interval it reaches
        // from 10 to 100, hence the line "1;10;100;3;" and a total of 3.
        d.histogram.positive = {{1, 3}};
        DataRecordHeader h = d.header;
        h.time = at(7);
        h.readingsDone = 1;
        // Appears as "done [seconds]: 60;" in the file.
        h.secondsDone = 60;
        ASSERT_TRUE(d.CommitRecord(h, true, false));
    }
    writer.reset();
    auto reader = make_buffer(type);
    ASSERT_TRUE(reader->Open(data.wstring(), L""));

    // "csv trend files" is off: a density still gets one file per record.
    EXPECT_TRUE(Export(false, {{reader.get(), dir / "density"}}).empty());
    EXPECT_EQ(kr7test::read_bytes(dir / "density" / "2022_06_18_04_26_47_000.csv"),
              CsvFile({"interval: 10;", "bands per interval: 1;", "done [seconds]: 60;", "total: 3;",
                       "1;10;100;3;"}));
}

TEST_F(CsvExport, FrequencyResponseViewsAgainstFrequency)
{
    auto buffer = CommittedFrf({3.0, 0.0}, {4.0, -1.0});
    ASSERT_NE(buffer, nullptr);
    // Without the view units the phase stays in its stored range, so the negative angle is
    // expected as it is.
    GlobalSettings().csvInViewUnit = false;

    EXPECT_TRUE(Export(true, {{buffer.get(), dir / "frf"}}).empty());
    // The stored views: real and imaginary part, amplitude, phase and
    // coherence over the first view's frequencies.
    EXPECT_EQ(
        kr7test::read_bytes(dir / "frf.csv"),
        CsvFile({"u:KR7;ch:AC 1,AC 2;n:2;d:4;t:2022-06-18 04:26:49.000;s:-;sensor: 2.25 mV / N, 100 mV / g;",
                 "f[Hz];Re[g / N];Im[g / N];A[g / N];P;Coh;", "0;3.00000;4.00000;5.00000;53.1301;1.00000;",
                 "4;0.00000;-1.00000;1.00000;-90.0000;0.500000;"}));
}

// In the view units the export takes the program's display settings
// itself, as the graph does: a phase range of 0..360 shows the second line
// at 225 degrees, not -135, though no graph showed the buffer before.
TEST_F(CsvExport, FrequencyResponseViewsTakeTheDisplaySettings)
{
    // The second line -1 - 1i has amplitude 1.41421, the root of 2, and lies in the third
    // quadrant, where the two phase ranges give different numbers.
    auto buffer = CommittedFrf({3.0, -1.0}, {4.0, -1.0});
    ASSERT_NE(buffer, nullptr);
    GlobalSettings().csvInViewUnit = true;
    GlobalSettings().phaseRange = 1;

    EXPECT_TRUE(Export(true, {{buffer.get(), dir / "frf"}}).empty());
    EXPECT_EQ(
        kr7test::read_bytes(dir / "frf.csv"),
        CsvFile({"u:KR7;ch:AC 1,AC 2;n:2;d:4;t:2022-06-18 04:26:49.000;s:-;sensor: 2.25 mV / N, 100 mV / g;",
                 "f[Hz];Re[g / N];Im[g / N];A[g / N];P;Coh;", "0;3.00000;4.00000;5.00000;53.1301;1.00000;",
                 "4;-1.00000;-1.00000;1.41421;225.000;0.500000;"}));
}

TEST_F(CsvExport, AFailingDiscLeavesThePreviousFilesWhole)
{
    auto buffer = make_buffer(TimeType());
    ASSERT_TRUE(CommitTime(*buffer, {1, 2, 3, 4}, 5, 0.0));
    const fs::path out = dir / "out";
    // Each case breaks the disc in its own way and mends it again. A null `firstAfter` means that
    // a.csv was finished before the fault and must hold the new export. The second case puts a
    // folder where the temporary file of b.csv would go, so only the second job fails.
    struct Case {
        const char* name;
        bool needsNonRoot;
        std::function<void()> breakDisc;
        std::function<void()> mend;
        const char* firstAfter; // a.csv after the export
    } cases[] = {
        {"read-only folder", true,
         [&] { fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec); },
         [&] { fs::permissions(out, fs::perms::owner_all); }, "earlier a"},
        {"no room for the second file", false, [&] { fs::create_directories(out / "b.csv.tmp"); }, [] {},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && geteuid() == 0)
            continue; // root writes into read-only folders
        // Also removes the folder b.csv.tmp that the second case leaves behind.
        fs::remove_all(out);
        fs::create_directories(out);
        kr7test::write_bytes(out / "a.csv", "earlier a");
        kr7test::write_bytes(out / "b.csv", "earlier b");
        // Comes after the earlier files are written, which a read-only folder would no longer
        // allow.
        c.breakDisc();
        // Hides the fixture's log, so the count below covers this round alone.
        MainLogCapture log;
        const std::vector<std::wstring> questions =
            Export(true, {{buffer.get(), out / "a"}, {buffer.get(), out / "b"}, {buffer.get(), out / "c"}});
        // Done before any check, so that a failing ASSERT cannot leave a read-only folder that the
        // fixture is then unable to delete.
        c.mend();
        EXPECT_EQ(questions, std::vector<std::wstring>{L"Error while exporting csv"});
        // The main log says so in one line, with the file it failed on.
        EXPECT_EQ(log.Count("Export failed: Error while exporting csv: "), 1) << log.Text();
        const std::string text = log.Text();
        const std::size_t line = text.find("Export failed: Error while exporting csv: ");
        ASSERT_NE(line, std::string::npos) << text;
        // Cuts out the one log line, so a path elsewhere in the log does not count. If no line
        // break follows, the length is still huge and substr stops at the end of the text.
        EXPECT_NE(text.substr(line, text.find('\n', line) - line).find(out.string()), std::string::npos)
            << text;
        if (c.firstAfter != nullptr)
            EXPECT_EQ(kr7test::read_bytes(out / "a.csv"), c.firstAfter);
        else
            EXPECT_EQ(kr7test::read_bytes(out / "a.csv").substr(0, 5), std::string(kBom) + "u:");
        // The new content goes to a temporary file first, so the failure on b leaves its earlier
        // version untouched.
        EXPECT_EQ(kr7test::read_bytes(out / "b.csv"), "earlier b");
        EXPECT_FALSE(fs::exists(out / "c.csv")); // the export stopped at the error
        EXPECT_FALSE(fs::exists(out / "a.csv.tmp"));
    }
}

// Holding the buffer's lock keeps the job from finishing before the cancel has reached it, so the
// outcome does not depend on how the threads are scheduled.
TEST_F(CsvExport, ACancelledExportLeavesThePreviousFilesWhole)
{
    auto buffer = StoredTime({{1, 2, 3, 4}, {5, 6, 7, 8}});
    kr7test::write_bytes(dir / "t.csv", "earlier");
    CsvConvertor job(false, std::string());
    job.AddJob(buffer.get(), (dir / "t").wstring());
    // The job waits for the buffer's lock while the user cancels.
    std::thread cancel;
    {
        std::lock_guard guard(buffer->GetLock());
        // Started while the lock is held, so the job cannot read the records yet.
        job.Start();
        // Cancel gets a thread of its own because it may have to wait for the job, which in turn
        // waits for the lock held here. Called from this thread, the two could block each other.
        cancel = std::thread([&job] { job.Cancel(); });
        // The lock is given up only once the job has been told to stop. When the job then gets the
        // buffer, it already finds the cancel set.
        while (job.KeepGoing())
            std::this_thread::yield();
    }
    cancel.join();
    // Nothing waits between the join and this check, so Cancel must not return before the job has
    // ended.
    EXPECT_FALSE(job.IsRunning());
    EXPECT_EQ(kr7test::read_bytes(dir / "t.csv"), "earlier");
    // The cancelled job must also clear away its temporary file.
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"data", "t.csv"}));
}
