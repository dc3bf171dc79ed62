// The measuring path of the record run: 8 channels (two modules of four) of
// a stored record at 65536 samples a second, each channel measured by a
// 400-line spectrum, a 1024-sample time waveform and an overall value whose
// readings never finish, so that every run plays the whole record. The rate
// counter "signal_s_per_s" is seconds of signal measured per second of run
// time, over 4 runs of the record, every run timed whole. Each module
// measures on a thread of its own, as in the record run: scripts/bench runs
// it pinned to one core and to two, one for each module's thread. Its
// transform plans are the program's (programplans.h).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/pairedruns.h"
#include "bench/programplans.h"
#include "core/base/recordinfo.h"
#include "core/fs/pathutils.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/instrumentsettings.h"
#include "device/status/instrumentstatus.h"
#include "engine/hwmodul.h"
#include "engine/measengine.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/datacelltype.h"
#include "model/project/item.h"
#include "model/project/project.h"
#include "model/project/projectbufferlink.h"
#include "model/project/projectnames.h"
#include "model/project/projectrecorder.h"
#include "modules/analyzer/recordrundemo.h"
#include "modules/analyzer/recordrunner.h"
#include "platform/sys/codepage.h"

namespace
{

constexpr double kSeconds = 10.0;

struct NoFacts : MachineFacts {
    bool ProcessorName(std::wstring&) const override { return false; }
    bool ComputerModel(std::wstring&, std::wstring&) const override { return false; }
};

// The 8-channel record, made once per process for every repetition and
// removed at its end.
struct EightChannelRecord {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kr7_recordrun_bench_" + std::to_string(::getpid()));
    bool made = false;
    EightChannelRecord()
    {
        std::filesystem::create_directories(dir / "generators");
        made =
            recordrundemo::MakeRecord((dir / "generators").wstring(), dir.wstring(), L"rec", kSeconds) == 0;
    }
    ~EightChannelRecord() { std::filesystem::remove_all(dir); }
};

void BM_RecordRun(benchmark::State& state)
{
    static const EightChannelRecord record;
    const std::filesystem::path& dir = record.dir;
    if (!record.made) {
        state.SkipWithError("the record could not be made");
        return;
    }
    k7700::RecordInfo info;
    k7700::ProjectRecorder::ReadHeaderFile(dir.wstring(), L"rec", info);

    // The record run's settings: the record is measured as fast as it is
    // read, not replayed at its own pace as the window's replay may be.
    struct BatchSettings {
        InstrumentGlobals saved = GlobalSettings();
        BatchSettings() { GlobalSettings().SetBatchMode(); }
        ~BatchSettings() { GlobalSettings() = saved; }
    } batch;

    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(2, 2); // two boards at one position: both modules run at once
    HwModul::InstallSourceFactory();

    std::vector<std::unique_ptr<k7700::DataBuffer>> buffers;
    int32_t id = 1;
    for (uint8_t channel = 0; channel < 8; ++channel)
        for (k7700::DataType type : {k7700::DT_SPEC, k7700::DT_TIME, k7700::DT_WIDEBAND}) {
            k7700::MeasItem item;
            item.id = id++;
            // Readings that never finish: the record's end stops the run.
            item.typeParam = recordrundemo::CellRecord(type, channel, 100000000);
            buffers.emplace_back(k7700::DataBuffer::Create(&item, nullptr));
        }
    std::vector<k7700::DataBuffer*> set;
    for (auto& buffer : buffers)
        set.push_back(buffer.get());

    // The plans the program has (its stored plans when scripts/bench made
    // them).
    state.SetLabel(benchplans::use_program_plans());
    // One run of the record: the engine set up, started, run to the
    // record's end and closed.
    const auto run = [&]() -> bool {
        // Each module plays the record from its start.
        for (uint32_t m = 0; m < 2; ++m) {
            ModulSettings& modul = *instrument.GetModul(m);
            modul.sourceKind = SOURCE_RECORD;
            modul.recordPlayer = std::make_shared<k7700::RecordPlayer>();
            modul.recordPlayer->Open((dir / "rec").wstring(), info.header);
            modul.recordPlayer->SetStopMode(k7700::RECORD_FROM_START);
        }
        MeasEngine engine;
        engine.SetInstrument(&instrument);
        std::vector<CString> errors, warnings;
        engine.BeginInit(errors);
        for (k7700::DataBuffer* buffer : set) {
            int32_t code = 0;
            engine.AddMeas(buffer, set, code, errors, warnings);
        }
        if (!engine.EndInitialisation(errors) || !engine.Start(errors)) {
            state.SkipWithError("the engine did not start");
            return false;
        }
        while (engine.IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!engine.IsEndOfRecord()) {
            // A module whose set-up failed (its filter coefficients not
            // found) says why.
            std::string why = "the run ended before the record";
            for (const auto& status : engine.GetModuls()) {
                if (status->GetErrorCode() != 0) {
                    why += ": " + sys::wide_to_utf8(status->GetErrorText());
                    break;
                }
            }
            state.SkipWithError(why.c_str());
            return false;
        }
        engine.Close();
        return true;
    };
    // A first run outside the timing: every timed run is one after the
    // engine's first start in the process (its plans made, its filter
    // coefficients read).
    if (!run())
        return;
    for (auto _ : state) {
        if (!run())
            break;
    }
    state.counters["signal_s_per_s"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    KR7Device::SetSourceFactory(nullptr);
}
BENCHMARK(BM_RecordRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// The unattended record run as the program runs it: the whole `kr7
// -record:rec -proj:<project> -id:<point> -workdir:<work>` process, from its
// start to its exit, over the demo record of 60 s, 4 channels at 65536
// samples a second, with the demo cells (per channel a 400-line spectrum, a
// 1024-sample time waveform and an overall value) averaging over the whole
// record. The work folder holds the transform plans the program reads at
// start-up, made once by kr7_plans before any timing (scripts/bench runs it
// before its rounds; otherwise this benchmark does when they are missing).
// bench/peers/recordrun_peer.py does the same job in numpy/scipy on the same
// record (its folder is printed as the label) and compares its results with
// the program's stored ones, which this benchmark writes after its runs into
// "recordrun_results.json" of the bench folder. The counter
// "signal_s_per_s" is seconds of record per second, over 5 runs of the
// record (the project is made anew before each, outside the timing).
constexpr double kDemoSeconds = 60.0;

// The bench folder: $KR7_BENCH_DIR, kept for the peer and the next rounds
// (scripts/bench), or a temporary one. The program's work folder is its
// "work" folder.
struct DemoFolder {
    std::filesystem::path dir;
    bool keep = false;
    DemoFolder()
    {
        const char* given = std::getenv("KR7_BENCH_DIR");
        keep = given != nullptr && *given != 0;
        dir = keep ? std::filesystem::path(given)
                   : std::filesystem::temp_directory_path() /
                         ("kr7_demorun_bench_" + std::to_string(::getpid()));
    }
    ~DemoFolder()
    {
        if (!keep)
            std::filesystem::remove_all(dir);
    }
};

// Runs `argv` as its own process with `KR7_WORKDIR` and `KR7_ASSETS` set,
// its output thrown away; its exit code, or -1 when it did not start or
// exit normally.
int run_process(const std::vector<std::string>& argv, const std::filesystem::path& work)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (entry.rfind("KR7_WORKDIR=", 0) != 0 && entry.rfind("KR7_ASSETS=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("KR7_WORKDIR=" + work.string());
    env.push_back(std::string("KR7_ASSETS=") + KR7_ASSETS_PATH);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The record `name` of `seconds` of the demo signal in the work folder's
// recorder folder, made unless it is there, and the plans the program reads
// at its start, measured once as the program's own tool measures them
// unless they are there; false, with the state's error set, when either
// could not be made.
bool prepare_demo(benchmark::State& state, const DemoFolder& folder, const std::wstring& name, double seconds)
{
    const std::filesystem::path work = folder.dir / "work";
    const std::filesystem::path recorder = work / "data" / "KR7recorder";
    std::filesystem::create_directories(folder.dir / "generators");
    std::filesystem::create_directories(recorder);
    if (!std::filesystem::exists(recorder / name / "data") &&
        recordrundemo::MakeRecord((folder.dir / "generators").wstring(), recorder.wstring(), name, seconds) !=
            0) {
        state.SkipWithError("the record could not be made");
        return false;
    }
    if (!std::filesystem::exists(work / "data" / "fftw.wisdom") && run_process({KR7_PLANS_PATH}, work) != 0) {
        state.SkipWithError("kr7_plans failed");
        return false;
    }
    return true;
}

// The program's stored results of the record run, per channel the last
// record of its spectrum, time waveform and overall value, as JSON for the
// peer to compare with its own.
bool write_results(const std::wstring& project, const std::filesystem::path& file)
{
    const std::wstring root = k7700::GetParentDirectory(project);
    k7700::ProjectAnalyser analyser;
    if (analyser.Load(root, k7700::GetFileNamePart(project), true) != 0)
        return false;
    k7700::ProjectBufferLink link(analyser);
    std::ostringstream json;
    json.imbue(std::locale::classic());
    json.precision(17);
    json << "{";
    bool first = true;
    for (uint32_t i = 0; i < analyser.Count(); ++i) {
        const k7700::k7700_item* item = analyser.ItemAt(i);
        if (item->data.kind != k7700::ItemKind::Meas)
            continue;
        const k7700::MeasItem meas = k7700::ProjectBufferLink::ToMeasItem(*item);
        std::unique_ptr<k7700::DataBuffer> buffer(k7700::DataBuffer::Create(&meas, &link));
        if (!buffer || !buffer->Open(k7700::project_data_dir(project), project) ||
            buffer->GetRecordCount() == 0 || !buffer->LoadRecord(buffer->GetRecordCount() - 1))
            return false;
        const uint32_t n = buffer->currentHeader->valueCount;
        std::vector<double> values;
        if (auto* spec = dynamic_cast<k7700::DataBufferSpec*>(buffer.get()))
            values.assign(spec->values.begin(), spec->values.begin() + n);
        else if (auto* time = dynamic_cast<k7700::DataBufferTime*>(buffer.get()))
            values.assign(time->values.begin(), time->values.begin() + n);
        else if (auto* value = dynamic_cast<k7700::DataBufferStatic*>(buffer.get()))
            values.push_back(value->value);
        else
            continue;
        json << (first ? "" : ",") << "\n\"" << sys::wide_to_utf8(meas.name) << "\": [";
        for (size_t k = 0; k < values.size(); ++k)
            json << (k ? "," : "") << values[k];
        json << "]";
        first = false;
    }
    json << "\n}\n";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << json.str();
    return bool(out);
}

void BM_DemoRecordRun(benchmark::State& state)
{
    const DemoFolder folder;
    const std::filesystem::path work = folder.dir / "work";
    const std::filesystem::path recorder = work / "data" / "KR7recorder";
    const std::filesystem::path analyser = work / "data" / "KR7analyser";
    if (!prepare_demo(state, folder, L"rec", kDemoSeconds))
        return;
    recordrundemo::CellPlan plan;
    plan.averages = 100000000; // the whole record in one reading
    std::wstring project;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(analyser);
        std::filesystem::create_directories(analyser);
        int32_t point = 0;
        if (recordrundemo::MakeProject(analyser.wstring(), L"demo", point, plan) != 0) {
            state.SkipWithError("the project could not be made");
            ok = false;
            break;
        }
        project = (analyser / "demo").wstring();
        const std::vector<std::string> argv = {KR7_PROGRAM_PATH, "-record:rec",
                                               "-proj:" + sys::wide_to_utf8(project),
                                               "-id:" + std::to_string(point), "-workdir:" + work.string()};
        state.ResumeTiming();
        if (const int code = run_process(argv, work); code != 0) {
            state.SkipWithError(("kr7 -record: ended with code " + std::to_string(code)).c_str());
            ok = false;
            break;
        }
    }
    if (ok && !project.empty() && !write_results(project, folder.dir / "recordrun_results.json"))
        state.SkipWithError("the program's results could not be read");
    state.SetLabel((recorder / "rec").string());
    state.counters["signal_s_per_s"] = benchmark::Counter(
        kDemoSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(analyser);
}
BENCHMARK(BM_DemoRecordRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same `kr7 -record:` process over 1, 2, 3 and all 4 channels of one
// record of the demo signal, kChannelsSeconds long: the project's cells
// (the demo cells, averaging over the whole record) pick the channels. The
// filters work on groups of channels side by side, so a part of a group
// must cost no more than the whole group: the counters "chN_over_ch4" are
// the medians over the iterations of the N-channel run's time over the
// 4-channel run's within the same iteration, and "chN_s" the median times.
// Each iteration runs the four counts one after the other, starting from
// a different count each time (the first run finds the record in no
// cache the others warmed). The record is long enough that the work over
// it (filters, spectra, overall values) takes nearly all of each run: the
// process's start with its plans, about 0.04 s, is a twentieth of the
// 4-channel run; and short enough that an iteration stays within seconds (about 3 s for the four
// runs on one core of the bench machine, so about 15 s a round); it is made
// once into the bench folder beside the demo record ("channels", about
// 230 MB, some 13 s to make, kept for the next rounds when scripts/bench
// gives the folder).
constexpr double kChannelsSeconds = 300.0;

void BM_RecordRunOverChannels(benchmark::State& state)
{
    const DemoFolder folder;
    const std::filesystem::path work = folder.dir / "work";
    const std::filesystem::path analyser = work / "data" / "KR7analyser";
    std::filesystem::create_directories(analyser);
    if (!prepare_demo(state, folder, L"channels", kChannelsSeconds))
        return;
    constexpr int kCounts = recordrundemo::kChannels;
    // One run over `channels` channels, into a project made anew.
    const auto run = [&](int channels, double& seconds) -> bool {
        const std::wstring name = L"channels" + std::to_wstring(channels);
        std::filesystem::remove_all(analyser / name);
        recordrundemo::CellPlan plan;
        plan.averages = 100000000; // the whole record in one reading
        plan.channels = channels;
        int32_t point = 0;
        if (recordrundemo::MakeProject(analyser.wstring(), name, point, plan) != 0)
            return false;
        const std::vector<std::string> argv = {KR7_PROGRAM_PATH, "-record:channels",
                                               "-proj:" + sys::wide_to_utf8((analyser / name).wstring()),
                                               "-id:" + std::to_string(point), "-workdir:" + work.string()};
        bool ok = false;
        seconds = benchpairs::timed([&] { return run_process(argv, work) == 0; }, ok);
        std::filesystem::remove_all(analyser / name);
        return ok;
    };
    std::map<int, std::vector<double>> times, ratios;
    int first = 0;
    for (auto _ : state) {
        double took[kCounts + 1] = {};
        double whole = 0.0;
        for (int k = 0; k < kCounts; ++k) {
            const int channels = 1 + (first + k) % kCounts;
            if (!run(channels, took[channels])) {
                state.SkipWithError(
                    ("the record run over " + std::to_string(channels) + " channels failed").c_str());
                return;
            }
            whole += took[channels];
        }
        first = (first + 1) % kCounts;
        for (int channels = 1; channels <= kCounts; ++channels) {
            times[channels].push_back(took[channels]);
            ratios[channels].push_back(took[channels] / took[kCounts]);
        }
        state.SetIterationTime(whole);
    }
    for (int channels = 1; channels <= kCounts; ++channels) {
        const std::string n = std::to_string(channels);
        state.counters["ch" + n + "_s"] = benchpairs::median(times[channels]);
        if (channels < kCounts)
            state.counters["ch" + n + "_over_ch" + std::to_string(kCounts)] =
                benchpairs::median(ratios[channels]);
    }
}
BENCHMARK(BM_RecordRunOverChannels)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
