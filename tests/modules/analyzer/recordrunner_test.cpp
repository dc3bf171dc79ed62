#include "modules/analyzer/recordrunner.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "device/instrument/instrument.h"
#include "device/instrument/instrumentsettings.h"
#include "device/instrument/modulsettings.h"
#include "dsp/coeffiles.h"
#include "engine/hwmodul.h"
#include "engine/measengine.h"
#include "engine/sources/recordmaker.h"
#include "engine/sources/signalsourcegenerator.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/densityhistogram.h"
#include "model/buffer/recordplayer.h"
#include "model/project/item.h"
#include "model/project/project.h"
#include "model/project/projectbufferlink.h"
#include "model/project/projectnames.h"
#include "model/project/projectrecorder.h"
#include "modules/analyzer/recordrundemo.h"
#include "platform/sys/codepage.h"
#include "platform/sys/namedlock.h"
#include "platform/sys/winerror.h"
#include "platform/sys/wintime.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

namespace
{

struct NoFacts : MachineFacts {
    bool ProcessorName(std::wstring&) const override { return false; }
    bool ComputerModel(std::wstring&, std::wstring&) const override { return false; }
};

// What the project's cells hold after a run: the newest record of each, by
// cell name.
struct Results {
    std::map<std::wstring, std::unique_ptr<k7700::DataBuffer>> cells;

    explicit Results(const std::wstring& folder)
    {
        k7700::ProjectAnalyser project;
        const std::filesystem::path path(folder);
        EXPECT_EQ(project.Load(path.parent_path().wstring(), path.filename().wstring(), true), 0);
        k7700::ProjectBufferLink link(project);
        for (uint32_t i = 0; i < project.Count(); ++i) {
            const k7700::k7700_item* item = project.ItemAt(i);
            if (item->data.kind != k7700::ItemKind::Meas)
                continue;
            const k7700::MeasItem meas = k7700::ProjectBufferLink::ToMeasItem(*item);
            std::unique_ptr<k7700::DataBuffer> buffer(k7700::DataBuffer::Create(&meas, nullptr));
            if (buffer && buffer->Open(k7700::project_data_dir(folder), folder) &&
                buffer->GetRecordCount() > 0 && buffer->LoadRecord(buffer->GetRecordCount() - 1))
                cells[meas.name] = std::move(buffer);
        }
    }
    k7700::DataBufferSpec* Spectrum(int channel)
    {
        return Get<k7700::DataBufferSpec>(L"Spectrum " + std::to_wstring(channel));
    }
    template <class Kind> Kind* Get(const std::wstring& name)
    {
        const auto it = cells.find(name);
        return it == cells.end() ? nullptr : dynamic_cast<Kind*>(it->second.get());
    }
};

class RecordRun : public ::testing::Test
{
  protected:
    RecordRun()
    {
        HwModul::InstallSourceFactory();
        instrument.InitCnt(1, 1);
        std::filesystem::create_directories(Recorder());
        std::filesystem::create_directories(dir.path() / "generators");
        std::filesystem::create_directories(dir.path() / "analyser");
    }
    ~RecordRun() override { KR7Device::SetSourceFactory(nullptr); }

    std::filesystem::path Recorder() const { return dir.path() / "KR7recorder"; }
    void MakeRecord(double seconds)
    {
        ASSERT_EQ(recordrundemo::MakeRecord((dir.path() / "generators").wstring(), Recorder().wstring(),
                                            L"rec", seconds),
                  0);
    }
    std::wstring MakeProject(const recordrundemo::CellPlan& plan = recordrundemo::CellPlan())
    {
        EXPECT_EQ(recordrundemo::MakeProject((dir.path() / "analyser").wstring(), L"demo", point, plan), 0);
        return (dir.path() / "analyser" / "demo").wstring();
    }
    int32_t Run(const std::wstring& record, const std::wstring& project, uint32_t id)
    {
        RecordRunner runner(record.c_str(), project.c_str(), id, &instrument, Recorder().wstring().c_str());
        runner.Run();
        endOfRecord = runner.IsEndOfRecord();
        message = runner.ErrorMessage();
        return runner.GetError();
    }
    MainLogCapture log;
    kr7test::TempDir dir;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    int32_t point = 0;
    bool endOfRecord = false;
    std::wstring message; // the last run's ErrorMessage
};

// Where each expected line stands in the log; -1 when it is missing.
std::vector<long> positions(const std::string& text, const std::vector<std::string>& expected)
{
    std::vector<long> at;
    size_t from = 0;
    for (const std::string& line : expected) {
        const size_t found = text.find(line, from);
        at.push_back(found == std::string::npos ? -1 : static_cast<long>(found));
        if (found != std::string::npos)
            from = found + line.size();
    }
    return at;
}

// Records the names the engine's preparation gets while it lives.
struct PreparedNames {
    PreparedNames()
    {
        MeasEngine::InstallPreparation([this](const std::wstring& name) { names.push_back(name); });
    }
    ~PreparedNames() { MeasEngine::InstallPreparation({}); }
    std::vector<std::wstring> names;
};

TEST_F(RecordRun, MeasuresTheGeneratedRecordIntoTheProject)
{
    MakeRecord(2.0);
    const std::wstring project = MakeProject();
    PreparedNames prepared;
    ASSERT_EQ(Run(L"rec", project, static_cast<uint32_t>(point)), 0);
    // The measurement was prepared under the project's name (the long-term
    // backups of that name are kept).
    EXPECT_EQ(prepared.names, std::vector<std::wstring>{L"demo"});
    // Four averages of a 400-line spectrum take far less than the record.
    EXPECT_FALSE(endOfRecord);

    Results results(project);
    ASSERT_EQ(results.cells.size(), 12u);
    const struct {
        int channel;
        double frequency;
        double amplitude;
    } tones[] = {{1, 640, 1.0}, {1, 1920, 0.5}, {2, 1280, 2.0}, {4, 3200, 0.8}};
    for (const auto& tone : tones) {
        SCOPED_TRACE(tone.frequency);
        k7700::DataBufferSpec* spec = results.Spectrum(tone.channel);
        ASSERT_NE(spec, nullptr);
        const double df = spec->currentHeader->resolution;
        ASSERT_DOUBLE_EQ(df, 64.0);
        const auto line = static_cast<size_t>(std::lround(tone.frequency / df));
        // Lines hold RMS values.
        EXPECT_NEAR(spec->values[line], tone.amplitude / std::sqrt(2.0), 0.02 * tone.amplitude);
        // A local maximum: the tone is a peak of its spectrum.
        EXPECT_GT(spec->values[line], 1.5 * spec->values[line - 2]);
        EXPECT_GT(spec->values[line], 1.5 * spec->values[line + 2]);
    }
    // The strongest line of channel 2 is its tone.
    k7700::DataBufferSpec* second = results.Spectrum(2);
    const uint32_t n = second->currentHeader->valueCount;
    EXPECT_EQ(std::max_element(second->values.begin(), second->values.begin() + n) - second->values.begin(),
              20);
    auto* overall = results.Get<k7700::DataBufferStatic>(L"Overall 2");
    ASSERT_NE(overall, nullptr);
    EXPECT_NEAR(overall->value, 2.0 / std::sqrt(2.0), 0.03);
    auto* time = results.Get<k7700::DataBufferTime>(L"Time 4");
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->currentHeader->valueCount, 1024u);
    EXPECT_NEAR(time->maximum, 0.8, 0.08);

    const std::string text = log.Text();
    const std::string project8 = sys::wide_to_utf8(project);
    std::vector<std::string> expected = {"Engine started (rec: rec; proj: " + project8 +
                                             "; id: " + std::to_string(point) + ")",
                                         "OpenRecord OK", "OpenProject OK", "LoadSet OK", "SetEnviroment OK"};
    for (int c = 1; c <= 4; ++c)
        for (const char* kind : {"Spectrum", "Time", "Overall"})
            expected.push_back("Meas OK: " + std::string(kind) + " " + std::to_string(c));
    for (const char* line : {"InitMeasEngine OK", "StartMeasuring OK", "MeasLoop OK", "SaveData OK"})
        expected.push_back(line);
    const std::vector<long> at = positions(text, expected);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_GE(at[i], 0) << "missing or out of order: " << expected[i];
    EXPECT_EQ(log.Count("END OF RECORD!!!"), 0);
    EXPECT_EQ(log.Count("Engine error"), 0);
}

TEST_F(RecordRun, AReadingLongerThanTheRecordEndsWithTheRecordAndIsSaved)
{
    // Longer than the filters' settling, which no reading sees.
    MakeRecord(3.0);
    recordrundemo::CellPlan plan;
    plan.time = plan.spectrum = false;
    plan.averages = 1000000;
    const std::wstring project = MakeProject(plan);
    ASSERT_EQ(Run(L"rec", project, static_cast<uint32_t>(point)), 0);
    EXPECT_TRUE(endOfRecord);
    EXPECT_GE(positions(log.Text(), {"MeasLoop OK", "END OF RECORD!!!", "SaveData OK"}).back(), 0);
    Results results(project);
    auto* overall = results.Get<k7700::DataBufferStatic>(L"Overall 2");
    ASSERT_NE(overall, nullptr);
    EXPECT_NEAR(overall->value, 2.0 / std::sqrt(2.0), 0.03);
}

// A replayed record is measured at the time it was recorded: every stored
// reading carries a time within the record, not the day of the run.
TEST_F(RecordRun, ReadingsCarryTheRecordsTimeNotTheDayOfTheRun)
{
    MakeRecord(2.0);
    k7700::RecordInfo info;
    ASSERT_EQ(k7700::ProjectRecorder::ReadHeaderFile(Recorder().wstring(), L"rec", info), 0);
    sys::SYSTEMTIME made{};
    made.wYear = 2019;
    made.wMonth = 3;
    made.wDay = 5;
    made.wHour = 14;
    ASSERT_TRUE(sys::SystemTimeToFileTime(made, info.header.startTime));
    ASSERT_EQ(k7700::ProjectRecorder::WriteHeaderFile(Recorder().wstring(), L"rec", info), 0);
    const std::wstring project = MakeProject();
    ASSERT_EQ(Run(L"rec", project, static_cast<uint32_t>(point)), 0);

    const uint64_t start = sys::filetime_to_u64(info.header.startTime);
    Results results(project);
    ASSERT_EQ(results.cells.size(), 12u);
    for (const auto& [name, buffer] : results.cells) {
        SCOPED_TRACE(sys::wide_to_utf8(name));
        const uint64_t time = sys::filetime_to_u64(buffer->currentHeader->time);
        EXPECT_GE(time, start);
        EXPECT_LE(time, start + 2 * 10'000'000ull);
    }
}

// The stored records of a record run, value by value, against the ones the
// program stored before its spectrum path was reworked
// (tests/fixtures/analyzer/recordrun_results.txt: per cell and array, the
// values at full precision). The record is the demo's signal without its
// noise, so that it is the same at every run. Each value must agree within
// 1e-12 of its own magnitude; a line far below its spectrum's top carries
// the transform's rounding, which is relative to the largest line, so the
// bound never falls below 1e-13 of the array's largest value.
// KR7_RECORDRUN_RESULTS_OUT=<file> writes the results instead of comparing.
TEST_F(RecordRun, StoredRecordsAreThoseOfTheReferenceRun)
{
    const std::string json = R"({
  "AC1": {"type": "sum", "generators": [
      {"type": "sine", "ampl": 100, "freq": 640},
      {"type": "sine", "ampl": 50, "freq": 1920}]},
  "AC2": {"type": "sum", "generators": [
      {"type": "sine", "ampl": 200, "freq": 1280},
      {"type": "sine", "ampl": 3, "freq": 7777}]},
  "AC3": {"type": "variable sine", "ampl": 150, "freq": 100,
      "freq variability generator": {"type": "steps", "steps": [{"length": 3, "end value": 900}]}},
  "AC4": {"type": "sine", "ampl": 80, "freq": 3200}
})";
    const std::filesystem::path generators = dir.path() / "generators";
    kr7test::write_bytes(generators / "clean.json", json);
    ModulSettings modul;
    modul.SetGeneratorSource(L"clean.json");
    SignalSourceGenerator generator;
    generator.SetGeneratorFolder(generators.wstring());
    ASSERT_EQ(
        RecordFromSource(generator, modul, Recorder().wstring(), L"rec", recordrundemo::kSampleRate, 24), 0);
    recordrundemo::CellPlan plan;
    plan.averages = 1000000; // every frame of the record
    const std::wstring project = MakeProject(plan);
    ASSERT_EQ(Run(L"rec", project, static_cast<uint32_t>(point)), 0);

    // name/array → values
    std::map<std::string, std::vector<double>> arrays;
    Results results(project);
    ASSERT_EQ(results.cells.size(), 12u);
    for (const auto& [name, buffer] : results.cells) {
        const std::string cell = sys::wide_to_utf8(name);
        const uint32_t n = buffer->currentHeader->valueCount;
        if (auto* spec = dynamic_cast<k7700::DataBufferSpec*>(buffer.get())) {
            arrays[cell + "/amplitude"].assign(spec->values.begin(), spec->values.begin() + n);
            arrays[cell + "/phase"].assign(spec->values2.begin(), spec->values2.begin() + n);
        } else if (auto* time = dynamic_cast<k7700::DataBufferTime*>(buffer.get())) {
            arrays[cell + "/samples"].assign(time->values.begin(), time->values.begin() + n);
        } else if (auto* value = dynamic_cast<k7700::DataBufferStatic*>(buffer.get())) {
            arrays[cell + "/value"] = {value->value};
        }
    }
    if (const char* out = std::getenv("KR7_RECORDRUN_RESULTS_OUT"); out != nullptr && *out != 0) {
        std::string text;
        char line[64];
        for (const auto& [key, values] : arrays) {
            text += key + " " + std::to_string(values.size()) + "\n";
            for (double v : values) {
                std::snprintf(line, sizeof line, "%.17g\n", v);
                text += line;
            }
        }
        kr7test::write_bytes(out, text);
        return;
    }
    std::istringstream reference(kr7test::read_bytes(kr7test::fixture("analyzer/recordrun_results.txt")));
    std::string line;
    size_t compared = 0;
    while (std::getline(reference, line) && !line.empty()) {
        // "<cell>/<array> <count>", then the values one a line.
        const size_t space = line.rfind(' ');
        ASSERT_NE(space, std::string::npos);
        const std::string key = line.substr(0, space);
        const size_t count = std::stoul(line.substr(space + 1));
        SCOPED_TRACE(key);
        std::vector<double> want(count);
        for (double& v : want) {
            ASSERT_TRUE(std::getline(reference, line));
            v = std::strtod(line.c_str(), nullptr);
        }
        const auto found = arrays.find(key);
        ASSERT_NE(found, arrays.end());
        const std::vector<double>& got = found->second;
        ASSERT_EQ(got.size(), count);
        double top = 0.0;
        for (double v : want)
            top = std::max(top, std::fabs(v));
        for (size_t i = 0; i < count; ++i)
            EXPECT_NEAR(got[i], want[i], std::max(1e-12 * std::fabs(want[i]), 1e-13 * top)) << "value " << i;
        ++compared;
    }
    EXPECT_EQ(compared, arrays.size());
}

// Points the program's shipped files at another assets folder while it
// lives (the coefficient folder is looked up again at the next use).
struct AssetsFolder {
    explicit AssetsFolder(const std::filesystem::path& folder)
    {
        if (const char* old = std::getenv("KR7_ASSETS"))
            saved = old;
        hadOld = std::getenv("KR7_ASSETS") != nullptr;
        ::setenv("KR7_ASSETS", folder.c_str(), 1);
        SetCoefDirectory(L"");
    }
    ~AssetsFolder()
    {
        if (hadOld)
            ::setenv("KR7_ASSETS", saved.c_str(), 1);
        else
            ::unsetenv("KR7_ASSETS");
        SetCoefDirectory(L"");
    }
    std::string saved;
    bool hadOld = false;
};

TEST_F(RecordRun, WithoutItsFilterCoefficientsTheRunFailsAndSavesNothing)
{
    MakeRecord(2.0);
    const std::wstring project = MakeProject();
    const std::filesystem::path empty = dir.path() / "empty assets";
    std::filesystem::create_directories(empty);
    {
        const AssetsFolder assets(empty);
        EXPECT_EQ(Run(L"rec", project, static_cast<uint32_t>(point)), RecordRunner::kStartFailed);
    }
    // The file looked for is named, the run ends with its error and the
    // cells hold nothing.
    const std::string looked = (empty / "KR7coef" / "hp.txt").string();
    EXPECT_GE(log.Count("ERROR READ FILTER COEFS " + looked), 1);
    EXPECT_GE(log.Count("set-up error: cannot read the filter coefficients " + looked), 1);
    EXPECT_EQ(log.Count("Engine error: Measuring could not be started"), 1);
    EXPECT_EQ(log.Count("MeasLoop OK"), 0);
    EXPECT_EQ(log.Count("SaveData OK"), 0);
    EXPECT_TRUE(Results(project).cells.empty());

    // With the shipped coefficients found again, the same run measures.
    EXPECT_EQ(Run(L"rec", project, static_cast<uint32_t>(point)), 0);
    Results results(project);
    EXPECT_EQ(results.cells.size(), 12u);
    auto* overall = results.Get<k7700::DataBufferStatic>(L"Overall 2");
    ASSERT_NE(overall, nullptr);
    EXPECT_NEAR(overall->value, 2.0 / std::sqrt(2.0), 0.03);
}

TEST_F(RecordRun, TheRunUpOfChannelThreeIsFollowedOverTheWholeRecord)
{
    // Channel 3 sweeps from 100 Hz to 1000 Hz over the record; its signal
    // is the point's speed.
    MakeRecord(20.0);
    recordrundemo::CellPlan plan;
    plan.spectrum = plan.time = false;
    plan.averages = 1000000;
    plan.runUpSeconds = 20;
    // The density counts in the classes its cell sets: ten a decade.
    plan.densityBase = 10;
    plan.densityClasses = 10;
    const std::wstring project = MakeProject(plan);
    ASSERT_EQ(Run(L"rec", project, static_cast<uint32_t>(point)), 0);
    EXPECT_TRUE(endOfRecord);

    Results results(project);
    auto* low = results.Get<k7700::DataBufferStatic>(L"Speed 3 min");
    auto* high = results.Get<k7700::DataBufferStatic>(L"Speed 3 max");
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    // In revolutions a minute: 100 Hz is 6000, 1000 Hz 60000. The speed
    // comes from the periods of the signal: the first one after the
    // module's filters have settled (about the first second of the 20 s),
    // the last one a block before the end.
    EXPECT_GE(low->value, 6000.0);
    EXPECT_LE(low->value, 12000.0);
    EXPECT_GE(high->value, 50000.0);
    EXPECT_LE(high->value, 60500.0);
    auto* density = results.Get<k7700::DataBufferDensity>(L"Speed 3 density");
    ASSERT_NE(density, nullptr);
    const k7700::DensityHistogram& histogram = density->histogram;
    ASSERT_GT(histogram.Total(), 0u);
    EXPECT_EQ(histogram.interval, 10u);
    EXPECT_EQ(histogram.bandsPerInterval, 10u);
    // The speeds counted span the run-up: the lowest band holds the start,
    // the highest the end.
    const k7700::DensityStep step(histogram);
    ASSERT_FALSE(histogram.positive.empty());
    EXPECT_LE(step.Edge(histogram.positive.begin()->first), low->value);
    EXPECT_GE(step.Edge(histogram.positive.rbegin()->first + 1), high->value);
    // Its seconds are the record's: the reading spans the record after the
    // filters have settled, however fast or slow the run went.
    const uint32_t seconds = density->currentHeader->secondsDone;
    EXPECT_GE(seconds, 18u);
    EXPECT_LE(seconds, 20u);
}

TEST_F(RecordRun, ARecordCellOfTheSetRecordsIntoTheProjectsRecordFolder)
{
    // Half a second of channel 1 beside an overall value.
    MakeRecord(2.0);
    recordrundemo::CellPlan plan;
    plan.spectrum = plan.time = false;
    plan.channels = 1;
    plan.recordSeconds = 0.5;
    const std::wstring project = MakeProject(plan);
    ASSERT_EQ(Run(L"rec", project, static_cast<uint32_t>(point)), 0) << sys::wide_to_utf8(message);
    EXPECT_EQ(log.Count("rec dir not specified"), 0);
    // One record folder of the cell, "Records_<id>", holding one record.
    std::vector<std::filesystem::path> records;
    const std::filesystem::path folder(k7700::project_records_dir(project));
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    for (const auto& cell : std::filesystem::directory_iterator(folder))
        for (const auto& record : std::filesystem::directory_iterator(cell.path()))
            records.push_back(record.path());
    ASSERT_EQ(records.size(), 1u);
    k7700::ProjectRecorder record;
    ASSERT_EQ(record.Open(records[0].parent_path().wstring(), records[0].filename().wstring()), 0);
    const k7700::RecordHeader& header = record.GetInfo().header;
    EXPECT_EQ(header.GetChannelCount(), 1);
    EXPECT_TRUE(header.IsChannelOn(0));
    ASSERT_GT(record.GetBlockDuration(), 0u);
    const uint64_t blocks = (5'000'000 + record.GetBlockDuration() - 1) / record.GetBlockDuration();
    EXPECT_EQ(record.GetBlockCount(), blocks);
    // The record's channel is the record run's: its 640 Hz and 1920 Hz
    // tones of 1 and 0.5 peak, within their sum.
    ASSERT_EQ(record.OpenPreview(), 0);
    float range[2] = {};
    ASSERT_TRUE(record.ReadPreview(range, 2));
    EXPECT_LT(range[0], -0.5f);
    EXPECT_GT(range[0], -1.6f);
    EXPECT_GT(range[1], 0.5f);
    EXPECT_LT(range[1], 1.6f);
}

TEST_F(RecordRun, EveryFailingStepEndsTheRunWithItsCode)
{
    MakeRecord(0.5);
    const std::wstring project = MakeProject();
    const std::wstring analyser = (dir.path() / "analyser").wstring();
    // A project whose point has no cells.
    recordrundemo::CellPlan none;
    none.spectrum = none.time = none.overall = false;
    int32_t emptyPoint = 0;
    ASSERT_EQ(recordrundemo::MakeProject(analyser, L"empty", emptyPoint, none), 0);
    // A project whose data folder is a file: nothing can be saved there.
    int32_t lockedPoint = 0;
    ASSERT_EQ(recordrundemo::MakeProject(analyser, L"locked", lockedPoint), 0);
    const std::filesystem::path data = dir.path() / "analyser" / "locked" / "data";
    std::filesystem::remove_all(data);
    kr7test::write_bytes(data, "not a folder");

    const auto id = static_cast<uint32_t>(point);
    const struct {
        const char* what;
        std::wstring record;
        std::wstring project;
        uint32_t id;
        int32_t code;
        const char* text;
    } cases[] = {
        {"no record path", L"", project, id, 1, "Record path empty"},
        {"no such record", L"missing", project, id, 2, "Record could not be opened"},
        {"no separator", L"rec", L"demo", id, 3, "Project path empty"},
        {"no project name", L"rec", L"/", id, 3, "Project path empty"},
        {"separators only", L"rec", L"//\\", id, 3, "Project path empty"},
        // Separators at the end (as completion writes a folder) name the
        // project: it opens, and only the set is missing.
        {"trailing separator", L"rec", project + L"/", 2, 5, "Set could not be loaded"},
        {"trailing separators", L"rec", project + L"//", 2, 5, "Set could not be loaded"},
        {"no such project", L"rec", analyser + L"/none", id, 4, "Project could not be opened"},
        {"not a point", L"rec", project, 2, 5, "Set could not be loaded"},
        {"no id", L"rec", project, 0xFFFFFFFF, 5, "Set could not be loaded"},
        {"no cells", L"rec", analyser + L"/empty", static_cast<uint32_t>(emptyPoint), 7,
         "Nothing to measure"},
        {"data folder unusable", L"rec", analyser + L"/locked", static_cast<uint32_t>(lockedPoint), 10,
         "Data could not be saved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string line = std::string("Engine error: ") + c.text;
        const int before = log.Count("Engine error: ");
        const int beforeLine = log.Count(line);
        EXPECT_EQ(Run(c.record, c.project, c.id), c.code);
        // Logged once, and no other error.
        EXPECT_EQ(log.Count("Engine error: "), before + 1);
        EXPECT_EQ(log.Count(line), beforeLine + 1);
    }
    EXPECT_EQ(log.Count("StartMeasuring OK"),
              1); // only the run whose save failed measured
}

// A save that fails says what its write met, in the run's message (which
// the program prints on stderr) and in the log; a step that met no system
// error says its text alone.
TEST_F(RecordRun, AFailedSaveNamesItsCause)
{
    MakeRecord(2.0);
    const std::wstring project = MakeProject();
    const auto id = static_cast<uint32_t>(point);
    ASSERT_EQ(Run(L"rec", project, id), RecordRunner::kNoError);
    EXPECT_EQ(message, L"");
    // The full disc: every data file the run wrote now leads to /dev/full.
    const std::filesystem::path data = k7700::project_data_dir(project);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        if (!entry.is_regular_file())
            continue;
        std::filesystem::remove(entry.path());
        std::filesystem::create_symlink("/dev/full", entry.path());
        ++files;
    }
    ASSERT_GT(files, 0);
    // A stale error from before must not stand for the cause.
    sys::SetLastError(sys::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Run(L"rec", project, id), RecordRunner::kSaveFailed);
    const std::wstring expected = L"Data could not be saved: There is not enough space on the disk.";
    EXPECT_EQ(message, expected);
    EXPECT_EQ(log.Count("Engine error: " + sys::wide_to_utf8(expected)), 1);

    EXPECT_EQ(Run(L"missing", project, id), RecordRunner::kRecordNotOpened);
    EXPECT_EQ(message, L"Record could not be opened");
}

// A read of the record's data that fails in its middle (a bad sector) is no
// end of the record: the blocks before it are measured and saved, and the
// run ends with its own code and words that name the block and the cause,
// without playing the record again from its start.
TEST_F(RecordRun, ARecordThatCannotBeReadAtABlockEndsTheRunWithItsOwnCode)
{
    MakeRecord(3.0);
    recordrundemo::CellPlan plan;
    plan.time = plan.spectrum = false;
    plan.averages = 1000000; // the whole record, were it readable
    const std::wstring project = MakeProject(plan);
    k7700::RecordInfo info = k7700::RecordInfo::Default();
    ASSERT_EQ(k7700::ProjectRecorder::ReadHeaderFile(Recorder().wstring(), L"rec", info), 0);
    const auto blockSize = static_cast<off_t>(k7700::RecordPlayer::BlockSize(info.header));
    const auto blocks = static_cast<long long>(std::filesystem::file_size(Recorder() / "rec" / "data") /
                                               static_cast<uint64_t>(blockSize));
    ASSERT_GT(blocks, 20);

    const struct {
        off_t block; // the block whose read fails, from 0
        const char* end;
    } cases[] = {{12, "measured up to the block before it"}, {0, "nothing was measured"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        int fromStart = 0; // reads that began at the record's first byte
        const k7700::RecordPlayer::ReadHook hook = [&](int fd, void* data, unsigned long count) -> long {
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            fromStart += at == 0 ? 1 : 0;
            if (at + static_cast<off_t>(count) > c.block * blockSize) {
                errno = EIO;
                return -1;
            }
            return ::read(fd, data, count);
        };
        const size_t mark = log.Text().size();
        k7700::RecordPlayer::SetReadHook(&hook);
        const int32_t code = Run(L"rec", project, static_cast<uint32_t>(point));
        k7700::RecordPlayer::SetReadHook(nullptr);
        const std::string added = log.Text().substr(mark);
        const auto count = [&added](const std::string& part) {
            int n = 0;
            for (size_t at = added.find(part); at != std::string::npos; at = added.find(part, at + 1))
                ++n;
            return n;
        };

        const std::wstring expected =
            L"Record \"rec\" could not be read at block " + std::to_wstring(c.block + 1) + L" of " +
            std::to_wstring(blocks) +
            L" (The request could not be performed because of an I/O device error.); " +
            sys::utf8_to_wide(c.end);
        EXPECT_EQ(code, RecordRunner::kRecordUnreadable);
        EXPECT_EQ(message, expected);
        EXPECT_EQ(count("Engine error: " + sys::wide_to_utf8(expected)), 1);
        EXPECT_FALSE(endOfRecord);
        EXPECT_EQ(count("END OF RECORD!!!"), 0);
        // Played once, not again from its start.
        EXPECT_EQ(fromStart, 1);
        EXPECT_EQ(count("MeasLoop BEGIN"), 1);
        if (c.block > 0) {
            // What the blocks before the failure held was saved: the
            // overall value of channel 2's 2 g peak tone.
            EXPECT_EQ(count("SaveData OK"), 1);
            Results results(project);
            auto* overall = results.Get<k7700::DataBufferStatic>(L"Overall 2");
            ASSERT_NE(overall, nullptr);
            EXPECT_NEAR(overall->value, 2.0 / std::sqrt(2.0), 0.03);
        }
    }
}

TEST_F(RecordRun, ASecondRunIntoTheSameProjectIsRefusedWithItsOwnCode)
{
    MakeRecord(0.5);
    const std::wstring project = MakeProject();
    // Another run holds the project, named by another spelling of its path.
    const std::wstring spelt = (dir.path() / "analyser" / "." / "demo").wstring() + L"/";
    EXPECT_EQ(RecordRunner::ProjectLockName(spelt), RecordRunner::ProjectLockName(project));
    {
        sys::SingleInstance other(RecordRunner::ProjectLockName(spelt));
        ASSERT_FALSE(other.AlreadyRunning());
        EXPECT_EQ(Run(L"rec", project, static_cast<uint32_t>(point)), RecordRunner::kProjectInUse);
        EXPECT_EQ(log.Count("Engine error: Project is used by another record run"), 1);
        EXPECT_EQ(log.Count("OpenProject OK"), 0);
    }
    // Once the other run has ended, the project is free again.
    EXPECT_EQ(Run(L"rec", project, static_cast<uint32_t>(point)), 0);
}

TEST_F(RecordRun, AnEngineWhoseWorkerCannotBeMadeEndsWithCodeNine)
{
    MakeRecord(0.5);
    const std::wstring project = MakeProject();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // No thread can be made any more: every new thread asks for a
            // stack larger than the address space.
            pthread_attr_t attr;
            pthread_attr_init(&attr);
            pthread_attr_setstacksize(&attr, size_t{1} << 52);
            pthread_setattr_default_np(&attr);
            const int32_t code = Run(L"rec", project, static_cast<uint32_t>(point));
            std::exit(
                code == 9 && log.Count("Engine error: Measuring could not be started") == 1 ? 0 : 100 + code);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
